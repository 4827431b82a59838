#pragma once

#include <filesystem>
#include <string>

namespace platform {

// An exclusive lock on a data folder, held for as long as the object lives, so that two copies
// of the game never write their own totals over each other's. The lock is the operating
// system's (flock on "rollway.lock"): it goes with the process, however the process ends.
class DataFolderLock {
  public:
    enum class State {
        Held,         // ours until destruction
        InUse,        // another process holds it
        ReadOnly,     // the folder cannot be written, so no copy can save into it either
        Unavailable,  // cannot be had here (no lock support, say): see reason()
    };

    // Creates the folder if needed, then tries once, without waiting.
    explicit DataFolderLock(const std::filesystem::path& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const { return state_; }
    const std::string& reason() const { return reason_; }

  private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string reason_;
};

}  // namespace platform
