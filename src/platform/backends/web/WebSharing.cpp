#include "platform/backends/web/WebSharing.hpp"

#include <cstdint>
#include <vector>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/core/Log.hpp"
#include "platform/store/Files.hpp"

namespace platform {

namespace {

// The browser's side, in JavaScript. Left as written: the C++ formatter would break it.
// clang-format off

// With noopener the browser hands back no window, opened or blocked alike, so there is nothing
// to check; a blocked tab is the browser's to tell the player about.
EM_JS(void, rollway_open_address, (const char* address), {
    window.open(UTF8ToString(address), "_blank", "noopener,noreferrer");
});

// 1: the share sheet was asked for; 2: the text went to the clipboard; 0: neither is there.
// The sheet answers later: a player who closes it is no error, a refusal falls back to the
// clipboard.
EM_JS(int, rollway_share, (const char* subject, const char* text, const char* fileName,
                           const unsigned char* bytes, int size), {
    const title = UTF8ToString(subject);
    const body = UTF8ToString(text);
    const copy = () => {
        if (!navigator.clipboard || !navigator.clipboard.writeText) return false;
        navigator.clipboard.writeText(body).catch((e) => console.warn("rollway: nothing copied: " + e));
        return true;
    };
    if (navigator.share) {
        const data = {title: title, text: body};
        if (size > 0 && typeof File === "function") {
            const file = new File([HEAPU8.slice(bytes, bytes + size)], UTF8ToString(fileName), {type: "image/png"});
            if (navigator.canShare && navigator.canShare({files: [file]})) data.files = [file];
        }
        navigator.share(data).catch((e) => {
            if (e && e.name === "AbortError") return;  // the player closed the sheet
            console.warn("rollway: no share sheet (" + e + "); copying the text instead");
            copy();
        });
        return 1;
    }
    return copy() ? 2 : 0;
});

// clang-format on

ShareOutcome Answer(int how, Log& log) {
    if (how == 1) return {};
    if (how == 2) {
        log.Info("share: text copied to the clipboard");
        return {"Copied to clipboard"};
    }
    log.Warning("share: this browser has neither a share sheet nor a clipboard");
    return {};
}

}  // namespace

void WebShareBackend::Open(const std::string& address, Log& log) {
    rollway_open_address(address.c_str());
    log.Info("open address: ", address, " in a new tab");
}

ShareOutcome WebShareBackend::Share(const ShareRequest& request, Log& log) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!request.file.empty() && !ReadFileBytes(request.file, bytes, error)) {
        log.Warning("share: the screenshot is left out: ", error);
        bytes.clear();
    }
    const std::string name = request.file.filename().string();
    return Answer(rollway_share(request.subject.c_str(), request.text.c_str(), name.c_str(),
                                bytes.data(), static_cast<int>(bytes.size())),
                  log);
}

ShareOutcome WebShareBackend::ShareText(const TextShare& share, Log& log) {
    return Answer(rollway_share(share.subject.c_str(), share.text.c_str(), "", nullptr, 0), log);
}

}  // namespace platform
