/*
 * Hands addresses to an external opener program and puts shared text on the clipboard through the
 * window. Open starts a child process and returns at once, keeping its pid in children_ until Reap
 * finds it ended. Share and ShareText both end in Copy, whose outcome is empty when there was no
 * window to copy through.
 */
#include "platform/backends/desktop/DesktopSharing.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/backends/desktop/Window.hpp"
#include "platform/core/Log.hpp"

extern char** environ;

namespace platform {

DesktopShareBackend::DesktopShareBackend(std::string opener) : opener_(std::move(opener)) {}

DesktopShareBackend::~DesktopShareBackend() {
    Reap();
}

void DesktopShareBackend::Reap() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        // With WNOHANG, 0 means still running. An ended child gives its pid and an unknown one -1,
        // and both are forgotten.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

void DesktopShareBackend::Open(const std::string& address, Log& log) {
    Reap();
    // An argument vector, never a command line: the address cannot become shell syntax.
    std::string program = opener_;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value, not errno, and pid is used only on success.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        log.Warning("open address: cannot start ", opener_, ": ", std::strerror(error));
        return;
    }
    children_.push_back(pid);
}

ShareOutcome DesktopShareBackend::Copy(const std::string& text, Log& log) {
    if (!Window::SetClipboardText(text)) {
        log.Warning("share: no window is open, so nothing was copied");
        return {};
    }
    log.Info("share: text copied to the clipboard");
    return {"Copied to clipboard"};
}

ShareOutcome DesktopShareBackend::Share(const ShareRequest& request, Log& log) {
    if (!request.file.empty()) log.Info("share: the screenshot is at ", request.file.string());
    return Copy(request.text, log);
}

ShareOutcome DesktopShareBackend::ShareText(const TextShare& share, Log& log) {
    return Copy(share.text, log);
}

}  // namespace platform
