#pragma once

#include "platform/services/Sharing.hpp"

namespace platform {

// Sharing in a browser. Addresses open in a new tab without handing it this page. A share
// goes to the system's share sheet through the Web Share API, with the screenshot attached
// where the browser takes files; without that API its text goes to the clipboard and the game
// says so.
class WebShareBackend final : public ShareBackend {
  public:
    void Open(const std::string& address, Log& log) override;
    ShareOutcome Share(const ShareRequest& request, Log& log) override;
    ShareOutcome ShareText(const TextShare& share, Log& log) override;
};

}  // namespace platform
