#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/Sharing.hpp"

// The app's identity and the addresses it shares to, as authored in content/app.json.
struct AppSettings {
    std::string packageIdentifier;
    std::string storeAppPage;  // followed by a package identifier: that app's store page
    std::string feedDialog;
    std::string facebookAppId;
    std::string feedPicture;  // may be empty
    std::string tweetComposer;

    // This app's own store page.
    std::string AppUrl() const { return storeAppPage + platform::QueryValue(packageIdentifier); }
    platform::AppIdentity Identity() const { return {packageIdentifier, storeAppPage}; }
};

// Every field but the picture is needed, and the addresses must be https: ones.
std::optional<AppSettings> ParseAppSettings(std::string_view text, std::string& error);
std::optional<AppSettings> LoadAppSettings(const std::filesystem::path& file, std::string& error);
