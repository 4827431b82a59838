#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/services/Sharing.hpp"

namespace platform {

// Sharing on a Linux desktop. Addresses open in the user's browser through `xdg-open`, started
// directly with the address as its one argument (no shell sees it). There is no share sheet, so
// a share puts its text on the clipboard and the game says so; an attached screenshot stays in
// the data folder and its path is logged.
class DesktopShareBackend final : public ShareBackend {
  public:
    // `opener` is the program given the address, looked up on PATH.
    explicit DesktopShareBackend(std::string opener = "xdg-open");
    ~DesktopShareBackend() override;

    void Open(const std::string& address, Log& log) override;
    ShareOutcome Share(const ShareRequest& request, Log& log) override;
    ShareOutcome ShareText(const TextShare& share, Log& log) override;

    // Openers still running (they are reaped without waiting).
    std::size_t running() const { return children_.size(); }
    void Reap();

  private:
    ShareOutcome Copy(const std::string& text, Log& log);

    std::string opener_;
    std::vector<pid_t> children_;
};

}  // namespace platform
