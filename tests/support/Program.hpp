#pragma once

// The real rollway program, started from tests without a shell, and scratch folders for it.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
  public:
    explicit TempFolder(std::string_view tag) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("rollway-" + std::string(tag) + "-XXXXXX"))
                .string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        // Folders a test made read-only must open up again to be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The program under test, as ctest names it; empty when the tests run on their own.
inline std::string ProgramPath() {
    const char* bin = std::getenv("ROLLWAY_BIN");
    return bin ? bin : "";
}

// How a finished run ended: `exitCode` when it exited, `signal` when it was killed.
struct ProgramResult {
    std::optional<int> exitCode;
    int signal = 0;
    std::string output;  // stdout and stderr together
};

// One run of the program, started at once; Wait() collects it.
class ProgramRun {
  public:
    struct Options {
        std::optional<uid_t> uid;      // run as this user and group (needs root)
        std::vector<std::string> env;  // NAME=value pairs added to the environment
        std::string executable;        // another program, found on PATH, instead of rollway
        std::string errorsTo;          // a file for standard error; empty: with the output
    };

    ProgramRun(const std::vector<std::string>& args, Options options = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv{options.executable.empty() ? ProgramPath()
                                                                 : options.executable};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            if (options.errorsTo.empty()) {
                ::dup2(fds[1], 2);
            } else {
                ::dup2(::open(options.errorsTo.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600), 2);
            }
            // A write to a closed pipe ends the program, as from a shell, whatever the test's own
            // process chose.
            ::signal(SIGPIPE, SIG_DFL);
            for (std::string& pair : options.env) ::putenv(pair.data());
            if (options.uid && (::setgroups(0, nullptr) != 0 || ::setgid(*options.uid) != 0 ||
                                ::setuid(*options.uid) != 0)) {
                ::_exit(126);
            }
            ::execvp(raw[0], raw.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~ProgramRun() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) ::close(out_);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }

    // Reads the output until the program closes it, then reaps it.
    ProgramResult Wait() {
        ProgramResult result;
        result.output = seen_;
        char buffer[4096];
        for (ssize_t n; out_ >= 0 && (n = ::read(out_, buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        }
        waited_ = true;
        return result;
    }

    // Reads output until `fragment` shows (true), or the program ends or stays silent for
    // `seconds` (false).
    bool WaitForOutput(std::string_view fragment, int seconds = 60) {
        char c;
        while (seen_.find(fragment) == std::string::npos) {
            pollfd ready{out_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, seconds * 1000);
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return false;
            const ssize_t n = ::read(out_, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            seen_.push_back(c);
        }
        return true;
    }
    const std::string& seen() const { return seen_; }

    // Closes the reading end: the program's next write to its output ends it.
    void StopReading() {
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool waited_ = false;
    std::string seen_;
};

inline ProgramResult RunProgram(const std::vector<std::string>& args,
                                ProgramRun::Options options = {}) {
    ProgramRun run(args, options);
    return run.Wait();
}

// Running as root passes every permission check; a test of a read-only file then runs as this
// otherwise unused user instead.
constexpr uid_t kSpareUid = 64123;
