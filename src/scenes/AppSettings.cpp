/*
 * Reads the app's settings from JSON text and hands them back only when every check passes.
 * ParseAppSettings pulls the fields out one by one, then looks at the addresses; the first failure
 * ends the work and leaves its message in the error string. LoadAppSettings feeds it a file's
 * bytes and puts the file's path before a parse message.
 */
#include "scenes/AppSettings.hpp"

#include <nlohmann/json.hpp>

#include "platform/store/Files.hpp"

using nlohmann::json;

namespace {

// An absent optional field counts as success and leaves `out` untouched, but one that is present
// must still be a string: null is refused.
bool Read(const json& root, const char* name, bool required, std::string& out, std::string& error) {
    auto it = root.find(name);
    if (it == root.end()) {
        if (required) error = std::string(name) + " is missing";
        return !required;
    }
    if (!it->is_string()) {
        error = std::string(name) + " must be a string";
        return false;
    }
    out = it->get<std::string>();
    for (const char c : out) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fail the test
        // below.
        const auto byte = static_cast<unsigned char>(c);
        // A line break, tab or NUL would travel into addresses and texts as it stands.
        if (byte < 0x20 || byte == 0x7f) {
            error = std::string(name) + " must not hold control characters";
            return false;
        }
    }
    if (required && out.empty()) {
        error = std::string(name) + " must not be empty";
        return false;
    }
    return true;
}

bool Secure(std::string_view address, const char* name, std::string& error) {
    // Empty passes for the optional picture's sake; Read has already refused empty required
    // addresses. The match is case-sensitive.
    if (address.empty() || address.substr(0, 8) == "https://") return true;
    error = std::string(name) + " must be an https:// address";
    return false;
}

}  // namespace

std::optional<AppSettings> ParseAppSettings(std::string_view text, std::string& error) {
    error.clear();
    json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    AppSettings s;
    // && stops at the first failure, so a later check cannot overwrite its message.
    const bool ok = Read(root, "packageIdentifier", true, s.packageIdentifier, error) &&
                    Read(root, "storeAppPage", true, s.storeAppPage, error) &&
                    Read(root, "feedDialog", true, s.feedDialog, error) &&
                    Read(root, "facebookAppId", true, s.facebookAppId, error) &&
                    Read(root, "feedPicture", false, s.feedPicture, error) &&
                    Read(root, "tweetComposer", true, s.tweetComposer, error) &&
                    Secure(s.storeAppPage, "storeAppPage", error) &&
                    Secure(s.feedDialog, "feedDialog", error) &&
                    Secure(s.feedPicture, "feedPicture", error) &&
                    Secure(s.tweetComposer, "tweetComposer", error);
    if (!ok) return std::nullopt;
    return s;
}

std::optional<AppSettings> LoadAppSettings(const std::filesystem::path& file, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadFileBytes(file, bytes, error)) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::optional<AppSettings> settings = ParseAppSettings(text, error);
    if (!settings) error = file.string() + ": " + error;
    return settings;
}
