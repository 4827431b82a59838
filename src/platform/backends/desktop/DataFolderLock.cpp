#include "platform/backends/desktop/DataFolderLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string file = (folder / "rollway.lock").string();
    // A link in the lock's place is not followed: it could create a file anywhere.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    const int createError = errno;
    // A read-only folder may still hold the file from an earlier run; a lock needs no writing.
    if (fd_ < 0 && createError != ELOOP)
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        const bool readOnly = createError == EACCES || createError == EROFS;
        state_ = readOnly ? State::ReadOnly : State::Unavailable;
        reason_ =
            file + ": " +
            (createError == ELOOP ? "a symbolic link, not followed" : std::strerror(createError));
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Held;
        return;
    }
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
        state_ = State::InUse;
        reason_ = file + " is locked by another process";
    } else {
        reason_ = file + ": " + std::strerror(error);
    }
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
