/*
 * Turns the configuration text into two banner ids in two passes. The JSON parser first proves
 * that the text is an object holding both members as strings; RawObject then walks the same text
 * to cut out the values undecoded, and relies on that proof because it checks little itself. Each
 * slice is cleaned and then tested before the config is returned.
 */
#include "ads/RemoteConfig.hpp"

#include <nlohmann/json.hpp>

namespace {

// Walks a document that has already parsed as a JSON object and returns the text of a
// top-level member's value exactly as written (the last one, if the name repeats, as the parser
// keeps the last).
class RawObject {
  public:
    explicit RawObject(std::string_view text) : t_(text) {}

    // Starts again from the beginning on each call, so members can be asked for in any order. The
    // result is a view into the text given to the constructor and lives only as long as that text.
    std::optional<std::string_view> Member(std::string_view name) {
        std::optional<std::string_view> found;
        i_ = 0;
        Skip();
        if (i_ >= t_.size() || t_[i_] != '{') return std::nullopt;
        ++i_;
        for (;;) {
            Skip();
            if (i_ >= t_.size() || t_[i_] == '}') break;
            const std::string_view key = StringToken();
            Skip();
            ++i_;  // ':'
            Skip();
            const std::size_t start = i_;
            Value();
            // Names are compared decoded, as the parser compares them: "U\u005fbannerid" is
            // the member "U_bannerid".
            if (NameIs(key, name)) found = t_.substr(start, i_ - start);
            Skip();
            if (i_ < t_.size() && t_[i_] == ',') ++i_;
        }
        return found;
    }

  private:
    static bool NameIs(std::string_view written, std::string_view name) {
        if (written.find('\\') == std::string_view::npos) {
            return written.size() >= 2 && written.substr(1, written.size() - 2) == name;
        }
        const nlohmann::json decoded = nlohmann::json::parse(written, nullptr, false);
        return decoded.is_string() && decoded.get_ref<const std::string&>() == name;
    }
    void Skip() {
        while (i_ < t_.size() &&
               (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) {
            ++i_;
        }
    }
    // An escape is stepped over as two characters, so an escaped quote does not end the token:
    // "a\"b" is returned whole, all six characters with its outer quotes. The min keeps the slice
    // inside the text if the last step went past the end.
    std::string_view StringToken() {
        const std::size_t start = i_;
        ++i_;  // opening quote
        while (i_ < t_.size() && t_[i_] != '"') i_ += t_[i_] == '\\' ? 2 : 1;
        ++i_;  // closing quote
        return t_.substr(start, std::min(i_, t_.size()) - start);
    }
    // Moves past one value. For [1,{"a":2}] depth goes 1, 2, 1, 0 and the walk stops just after
    // the last bracket; the commas inside are passed because depth is not 0. Strings are skipped
    // whole, so brackets in them do not count.
    void Value() {
        int depth = 0;
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '"') {
                StringToken();
                if (depth == 0) return;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                // This bracket closes the enclosing object, not the value. It is left unread so
                // that the loop in Member finds it and ends.
                if (depth == 0) return;
                --depth;
            }
            if (c == ',' && depth == 0) return;
            ++i_;
            if (depth == 0 && (c == '}' || c == ']')) return;
        }
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

// An ad kit's id is a short printable name; anything else is no id the kit can use.
constexpr std::size_t kMaxIdBytes = 256;

// Returns the end of a sentence that the caller starts with the member's name, or null for a
// usable id. Exactly 256 bytes still passes.
const char* UnusableId(const std::string& id) {
    if (id.size() > kMaxIdBytes) return "is longer than 256 bytes";
    for (const char c : id) {
        // Where char is signed, a UTF-8 byte of 0x80 or more would be negative and pass for a
        // control character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return "holds a control character";
    }
    return nullptr;
}

}  // namespace

std::string CleanConfigValue(std::string_view written) {
    while (!written.empty() && written.front() == '"') written.remove_prefix(1);
    while (!written.empty() && written.back() == '"') written.remove_suffix(1);
    std::string out;
    out.reserve(written.size());
    for (char c : written) {
        if (c != '\\') out.push_back(c);
    }
    return out;
}

std::optional<BannerConfig> ParseBannerConfig(std::string_view text, std::string& why) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        why = "the document is not a JSON object";
        return std::nullopt;
    }
    for (const char* name : {"U_bannerGameID", "U_bannerid"}) {
        auto it = doc.find(name);
        if (it == doc.end() || !it->is_string()) {
            why = std::string("member \"") + name + "\" is missing or not a string";
            return std::nullopt;
        }
    }
    RawObject raw(text);
    std::optional<std::string_view> gameId = raw.Member("U_bannerGameID");
    std::optional<std::string_view> placementId = raw.Member("U_bannerid");
    // Can happen even after a good parse: the parser skips a leading UTF-8 byte order mark, while
    // RawObject wants the brace first.
    if (!gameId || !placementId) {
        why = "the members could not be read as written";
        return std::nullopt;
    }
    BannerConfig config{CleanConfigValue(*gameId), CleanConfigValue(*placementId)};
    for (const auto& [name, id] :
         {std::pair<const char*, const std::string&>{"U_bannerGameID", config.gameId},
          {"U_bannerid", config.placementId}}) {
        if (const char* problem = UnusableId(id)) {
            why = std::string("member \"") + name + "\" " + problem;
            return std::nullopt;
        }
    }
    return config;
}
