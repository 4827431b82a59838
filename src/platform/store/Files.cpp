/*
 * Reads a regular file into memory through POSIX calls. The path is opened once, and the type
 * check, the size check and the reads all go through that descriptor, so they concern the same
 * file even if the path is replaced meanwhile. Each refusal returns false with a message that
 * starts with the path.
 */
#include "platform/store/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

}  // namespace

bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& error, std::size_t maxBytes) {
    const std::string name = path.string();
    // Non-blocking, so a FIFO with no writer is refused instead of hanging the frame.
    Descriptor fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        // Saved before the string building below, which may change errno.
        const int e = errno;
        error = e == ENOENT ? name + ": does not exist"
                            : name + ": cannot be opened: " + std::strerror(e);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = name + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = name + ": is " + KindOf(info.st_mode) + ", not a file";
        return false;
    }
    // Checked before the resize, so an oversized file costs no allocation; a size equal to
    // maxBytes still passes.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        error = name + ": is " + std::to_string(info.st_size) + " bytes, more than the " +
                std::to_string(maxBytes) + " this reader takes";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before any byte came, so the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = name + ": cannot be read: " + std::strerror(errno);
            bytes.clear();
            return false;
        }
        if (n == 0) break;  // shrank while being read: keep what is there
        done += static_cast<std::size_t>(n);
    }
    // Drops the zero-filled tail after an early end: 100 bytes expected and 60 read leaves 60.
    bytes.resize(done);
    return true;
}

}  // namespace platform
