/*
 * Turns the roster's JSON text into a CharacterRoster, or into one error message and no roster.
 * The outer shape is checked first, then the entries are read in order, then the names are
 * compared with each other and with the game's store keys, and last the first character must be
 * free. All these steps share one error string: the first problem fills it, and a non-empty string
 * makes the later steps stand down. Loading from a file adds the reading of the bytes and puts the
 * file's name before the message.
 */
#include "characters/CharacterRoster.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "ads/AdmobManagervideo.hpp"
#include "ads/UnityAdsFull.hpp"
#include "ads/UnityBanner.hpp"
#include "characters/CharacterManager.hpp"
#include "game/GameManager.hpp"
#include "platform/store/Files.hpp"
#include "ui/CoinManager.hpp"
#include "ui/DailyRewardManager.hpp"
#include "ui/SoundManager.hpp"

namespace {

using nlohmann::json;

constexpr std::size_t kMaxCharacters = 256;

struct PatternName {
    LookPattern pattern;
    std::string_view name;
    int colors;
};

// Name parsing, colour counts and the list of names in the pattern error all come from this table,
// so a pattern without a row cannot be written in a roster. Keep the array size equal to the rows:
// a spare row would have an empty name, which an empty pattern string would match.
constexpr std::array<PatternName, 11> kPatterns{{
    {LookPattern::Plain, "plain", 1},
    {LookPattern::Stripes, "stripes", 2},
    {LookPattern::Football, "football", 2},
    {LookPattern::PoolBall, "pool", 2},
    {LookPattern::BeachBall, "beach", 4},
    {LookPattern::Tennis, "tennis", 2},
    {LookPattern::Fruit, "fruit", 3},
    {LookPattern::Face, "face", 3},
    {LookPattern::Panda, "panda", 3},
    {LookPattern::Planet, "planet", 3},
    {LookPattern::Disco, "disco", 2},
}};

// "#RRGGBB" only: the roster's colours are opaque.
bool ReadHexColor(const json& value, platform::Color& out) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned rgb = 0;
    const char* first = text.data() + 1;
    const char* last = text.data() + text.size();
    // Parsing stops at the first character that is not a hex digit, so "#12345G" ends before last
    // and is refused.
    auto [end, ec] = std::from_chars(first, last, rgb, 16);
    if (ec != std::errc{} || end != last) return false;
    // "#FF8000" gives 255, 128 and 0, which become 1, about 0.502 and 0.
    auto channel = [rgb](int shift) { return static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f; };
    out = {channel(16), channel(8), channel(0), 1};
    return true;
}

// The problem with one character, as "characters[i]: "field" problem".
class EntryReader {
  public:
    // Keeps references to the entry and the error string, so both must outlive the reader. The
    // string has to arrive empty, since text in it already counts as a failure.
    EntryReader(const json& entry, std::size_t index, std::string& error)
        : entry_(entry), where_("characters[" + std::to_string(index) + "]"), error_(error) {}

    bool failed() const { return !error_.empty(); }

    void Fail(std::string_view field, std::string_view problem) {
        // The first problem is the one reported; later ones must not overwrite it.
        if (failed()) return;
        error_ = where_ + ": \"" + std::string(field) + "\" " + std::string(problem);
    }

    // The member, or null after saying it is missing.
    const json* Member(const json& object, std::string_view field) {
        // After a failure each further lookup gives null, so callers skip their remaining fields
        // without testing for errors themselves.
        if (failed()) return nullptr;
        auto it = object.find(field);
        if (it == object.end()) {
            Fail(field, "is missing");
            return nullptr;
        }
        // Points into the parsed document and is good only as long as that document lives.
        return &*it;
    }
    const json* Member(std::string_view field) { return Member(entry_, field); }

  private:
    const json& entry_;
    std::string where_;
    std::string& error_;
};

void ReadLook(EntryReader& r, const json& look, CharacterLook& out) {
    if (!look.is_object()) return r.Fail("look", "must be an object");
    if (const json* pattern = r.Member(look, "pattern")) {
        // The type is tested first because get_ref throws on a value that is not a string.
        if (!pattern->is_string() ||
            !ParseLookPattern(pattern->get_ref<const std::string&>(), out.pattern)) {
            std::string known;
            for (const PatternName& p : kPatterns) {
                known += known.empty() ? "" : ", ";
                known += p.name;
            }
            return r.Fail("look.pattern", "must be one of " + known);
        }
    }
    if (const json* colors = r.Member(look, "colors")) {
        if (!colors->is_array()) return r.Fail("look.colors", "must be an array of \"#RRGGBB\"");
        for (const json& c : *colors) {
            platform::Color color;
            if (!ReadHexColor(c, color)) {
                return r.Fail("look.colors", "holds a colour that is not \"#RRGGBB\"");
            }
            out.colors.push_back(color);
        }
        // The count depends on the pattern, so the pattern has to be read before the colours.
        // "beach" with three colours fails, as it needs four; colours beyond the need are kept.
        const int needed = ColorsOf(out.pattern);
        if (static_cast<int>(out.colors.size()) < needed) {
            return r.Fail("look.colors", "needs " + std::to_string(needed) + " colours here");
        }
    }
    // The number may be left out and then stays 0. The lookup bypasses Member, which would report
    // its absence, so it has to ask failed() itself.
    if (auto it = look.find("number"); it != look.end() && !r.failed()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
            it->get<std::int64_t>() > 99) {
            return r.Fail("look.number", "must be an integer from 0 to 99");
        }
        out.number = static_cast<std::int32_t>(it->get<std::int64_t>());
    }
}

// Fills out field by field, so after a failure it may be half read; the parser then drops the
// whole roster.
void ReadEntry(const json& entry, std::size_t index, CharacterEntry& out, std::string& error) {
    EntryReader r(entry, index, error);
    if (!entry.is_object()) return r.Fail("character", "must be an object");
    if (const json* name = r.Member("name")) {
        if (!name->is_string() || name->get_ref<const std::string&>().empty()) {
            return r.Fail("name", "must be a non-empty string");
        }
        out.name = name->get<std::string>();
    }
    if (const json* price = r.Member("price")) {
        constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
        // A literal too large for signed 64 bits turns negative in the conversion and is refused
        // by the same test. A price written as 5.0 is a floating-point value in JSON terms here
        // and is refused too.
        if (!price->is_number_integer() || price->get<std::int64_t>() < 0 ||
            price->get<std::int64_t>() > kMax) {
            return r.Fail("price", "must be a whole number of coins from 0 to 2147483647");
        }
        out.price = static_cast<std::int32_t>(price->get<std::int64_t>());
    }
    if (const json* free = r.Member("free")) {
        if (!free->is_boolean()) return r.Fail("free", "must be true or false");
        out.free = free->get<bool>();
    }
    if (const json* look = r.Member("look")) ReadLook(r, *look, out.look);
}

// Must fold names just as CharacterInfo::Awake does, or the clash check would compare other keys
// than the ones the flags are stored under.
std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// A character's bought flag is kept under its name in upper case: that key must be its own,
// neither another character's nor one the game keeps anything else under.
void CheckKeys(const CharacterRoster& roster, std::string& error) {
    const std::pair<std::string_view, const char*> kGameKeys[] = {
        {GameManager::MaxPassedLevel_PPK, "the stored progress"},
        {Quillmoor::CoinManager::PPK_COINS, "the wallet's coins"},
        {Quillmoor::DailyRewardManager::NextRewardTimePPK, "the daily reward's time"},
        {Quillmoor::SoundManager::MUTE_PREF_KEY, "the sound switch"},
        {Quillmoor::SoundManager::MUSIC_PREF_KEY, "the music switch"},
        {CharacterManager::Selected_Character_Key, "the selected character"},
        {AdmobManagervideo::kAppIdKey, "an ad id"},
        {AdmobManagervideo::kVideoIdKey, "an ad id"},
        {UnityAdsFull::kAppIdKey, "an ad id"},
        {UnityAdsFull::kPlacementKey, "an ad id"},
        {UnityBanner::kAppIdKey, "an ad id"},
        {UnityBanner::kPlacementKey, "an ad id"},
    };
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < roster.characters.size(); ++i) {
        const std::string& name = roster.characters[i].name;
        const std::string key = UpperAscii(name);
        const std::string where = "characters[" + std::to_string(i) + "]: \"name\" " + name;
        for (const auto& [gameKey, what] : kGameKeys) {
            // Both sides are folded, so a name clashes whatever case the game's key is written in.
            if (key == UpperAscii(gameKey)) {
                error = where + " is the store's key of " + what;
                return;
            }
        }
        // emplace leaves an existing entry alone, so at->second is the earlier character: "Panda"
        // at 0 and "PANDA" at 3 report characters[3] against characters[0].
        const auto [at, added] = seen.emplace(key, i);
        if (!added) {
            error = where + " is the same key as characters[" + std::to_string(at->second) +
                    "] (names are kept in upper case)";
            return;
        }
    }
}

}  // namespace

// The match is exact, case included, and an unknown name leaves out as it was.
bool ParseLookPattern(std::string_view name, LookPattern& out) {
    for (const PatternName& p : kPatterns) {
        if (p.name == name) {
            out = p.pattern;
            return true;
        }
    }
    return false;
}

int ColorsOf(LookPattern pattern) {
    for (const PatternName& p : kPatterns) {
        if (p.pattern == pattern) return p.colors;
    }
    return 1;
}

std::optional<CharacterRoster> ParseCharacterRoster(std::string_view text, std::string& error) {
    error.clear();
    // With exceptions off, malformed text comes back as a discarded value, which has to be tested
    // before anything is looked up in it.
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    // A root that is not an object is reported like a missing list.
    auto list = root.is_object() ? root.find("characters") : root.end();
    if (!root.is_object() || list == root.end()) {
        error = "\"characters\" is missing";
        return std::nullopt;
    }
    // Refusing an empty list here is what allows front() to be read further down.
    if (!list->is_array() || list->empty()) {
        error = "\"characters\" must be an array of at least one character";
        return std::nullopt;
    }
    // Each character is drawn at start: thousands would take seconds and gigabytes.
    if (list->size() > kMaxCharacters) {
        error = "\"characters\" holds " + std::to_string(list->size()) + " characters; at most " +
                std::to_string(kMaxCharacters) + " are played with";
        return std::nullopt;
    }
    CharacterRoster roster;
    roster.characters.resize(list->size());
    // Stops at the first faulty entry; the entries after it stay at their defaults and are never
    // returned.
    for (std::size_t i = 0; i < list->size() && error.empty(); ++i) {
        ReadEntry((*list)[i], i, roster.characters[i], error);
    }
    if (error.empty()) CheckKeys(roster, error);
    // A new player plays as the first character, before buying anything.
    if (error.empty() && !roster.characters.front().free) {
        error =
            "characters[0]: \"free\" must be true: the first character is every new "
            "player's choice";
    }
    if (!error.empty()) return std::nullopt;
    return roster;
}

std::optional<CharacterRoster> LoadCharacterRoster(const std::filesystem::path& file,
                                                   std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadFileBytes(file, bytes, error)) {
        error = file.string() + ": cannot be read (" + error + ")";
        return std::nullopt;
    }
    // The view borrows the buffer, which stays alive through the parse; the roster holds its own
    // strings.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::optional<CharacterRoster> roster = ParseCharacterRoster(text, error);
    if (!roster) error = file.string() + ": " + error;
    return roster;
}
