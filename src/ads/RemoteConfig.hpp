#pragma once

#include <optional>
#include <string>
#include <string_view>

// The banner's ids as the remote configuration document gives them.
struct BannerConfig {
    std::string gameId;       // member "U_bannerGameID"
    std::string placementId;  // member "U_bannerid"
};

// Reads the document: a JSON object whose two members are strings. Each value is taken as
// written in the document (escapes undecoded), double quotes are stripped from both ends and
// every backslash is removed, so "a\/b" gives a/b. Nothing, with the reason in `why`, when the
// text is not a JSON object or a member is missing or not a string.
std::optional<BannerConfig> ParseBannerConfig(std::string_view text, std::string& why);

// The cleaning step on its own: the member's text with its quotes, as written.
std::string CleanConfigValue(std::string_view written);
