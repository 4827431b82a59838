/*
 * Turns the ads JSON text into an AdContent, or into one message naming the first field at fault.
 * Each object gets its own Reader with its own path, but the Readers write to one shared error
 * string, which is also the success flag. After a problem the remaining fields are still read, the
 * list loops stop, and a single check at the end discards the half-filled result. Absent members
 * keep the defaults of AdContent and ShowAdConfig.
 */
#include "ads/AdContent.hpp"

#include <nlohmann/json.hpp>

#include "platform/store/Files.hpp"

namespace {

using Json = nlohmann::json;
using Quillmoor::BannerAdType;
using Quillmoor::InterstitialAdType;
using Quillmoor::RewardedAdType;

// Reads members of one object, remembering the first problem; absent members keep defaults.
class Reader {
  public:
    // Holds references to the object and the error string, so both must outlive the reader. The
    // string must start out empty, or ok() is false from the beginning.
    Reader(const Json& object, std::string path, std::string& error)
        : o_(object), path_(std::move(path)), error_(error) {}

    bool ok() const { return error_.empty(); }
    // Only the first problem is kept, so a later failure cannot hide the one that came before it.
    // A message reads like "ads.ids.unityGameId: must be a string".
    void Fail(std::string_view member, std::string_view what) {
        if (ok()) error_ = path_ + "." + std::string(member) + ": " + std::string(what);
    }
    // Null means absent. A member written as JSON null is found, and then fails the type check of
    // whichever method asked for it.
    const Json* Member(std::string_view name) {
        auto it = o_.find(name);
        return it == o_.end() ? nullptr : &*it;
    }
    void String(std::string_view name, std::string& out) {
        if (const Json* v = Member(name)) {
            if (v->is_string()) {
                out = v->get<std::string>();
            } else {
                Fail(name, "must be a string");
            }
        }
    }
    void Float(std::string_view name, float& out, float min) {
        if (const Json* v = Member(name)) {
            // Both ends are allowed: with min 0, the values 0 and 1000000 pass and -0.1 fails. The
            // test is made on the double, before narrowing to float.
            if (!v->is_number() || !(v->get<double>() >= min) || v->get<double>() > 1e6) {
                Fail(name, "must be a number from " + std::to_string(min));
            } else {
                out = static_cast<float>(v->get<double>());
            }
        }
    }
    void Int(std::string_view name, std::int32_t& out) {
        if (const Json* v = Member(name)) {
            // The unsigned test must come before the signed reads: 18446744073709551615 read as
            // int64 would turn into -1 and pass the range check. A number written as 3.0 is not an
            // integer here and is refused.
            if (!v->is_number_integer() ||
                (v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX) ||
                v->get<std::int64_t>() < INT32_MIN || v->get<std::int64_t>() > INT32_MAX) {
                Fail(name, "must be a 32-bit integer");
            } else {
                out = static_cast<std::int32_t>(v->get<std::int64_t>());
            }
        }
    }
    // As above with the caller's own bounds, both inclusive; `out` is untouched on failure.
    void Int(std::string_view name, std::int32_t& out, std::int32_t min, std::int32_t max) {
        if (const Json* v = Member(name)) {
            if (!v->is_number_integer() ||
                (v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX) ||
                v->get<std::int64_t>() < min || v->get<std::int64_t>() > max) {
                Fail(name, "must be an integer from " + std::to_string(min) + " to " +
                               std::to_string(max));
            } else {
                out = static_cast<std::int32_t>(v->get<std::int64_t>());
            }
        }
    }
    // Takes the value itself, not a member to look up, so entries of a list can be checked too;
    // `name` serves only the message. The spelling must match exactly, including case, and `out`
    // is written only when true is returned.
    template <class E>
    bool Enum(const Json& v, std::string_view name,
              std::initializer_list<std::pair<const char*, E>> names, E& out) {
        if (v.is_string()) {
            for (const auto& [text, value] : names) {
                if (v.get<std::string>() == text) {
                    out = value;
                    return true;
                }
            }
        }
        // A value that is no string and an unknown name both end here, with a message such as
        // "must be one of UNITY, ADMOB".
        std::string list;
        for (const auto& n : names) list += (list.empty() ? "" : ", ") + std::string(n.first);
        Fail(name, "must be one of " + list);
        return false;
    }

  private:
    const Json& o_;
    std::string path_;
    std::string& error_;
};

constexpr std::initializer_list<std::pair<const char*, GameState>> kStates = {
    {"Prepare", GameState::Prepare},   {"Playing", GameState::Playing},
    {"Pause", GameState::Pause},       {"Revive", GameState::Revive},
    {"GameOver", GameState::GameOver}, {"PassLevel", GameState::PassLevel}};

// An offer every million game-state changes is as good as none.
constexpr std::int32_t kMaxRuleCount = 1000000;

}  // namespace

std::optional<AdContent> ParseAdContent(std::string_view json, std::string& error) {
    error.clear();
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches together with documents that are not objects.
    Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    AdContent c;
    Reader r(doc, "ads", error);
    if (const Json* ids = r.Member("ids")) {
        if (!ids->is_object()) {
            r.Fail("ids", "must be an object");
        } else {
            Reader i(*ids, "ads.ids", error);
            i.String("admobAppId", c.ids.admobAppId);
            i.String("admobInterstitialId", c.ids.admobInterstitialId);
            i.String("admobBannerId", c.ids.admobBannerId);
            i.String("admobRewardedId", c.ids.admobRewardedId);
            i.String("unityGameId", c.ids.unityGameId);
        }
    }
    if (const Json* banner = r.Member("bannerAdType")) {
        r.Enum<BannerAdType>(*banner, "bannerAdType",
                             {{"NONE", BannerAdType::NONE},
                              {"ADMOB", BannerAdType::ADMOB},
                              {"UNITY", BannerAdType::UNITY}},
                             c.bannerAdType);
    }
    r.Float("showingBannerAdDelay", c.showingBannerAdDelay, 0);
    r.Float("showingRewardedVideoAdDelay", c.showingRewardedVideoAdDelay, 0);
    r.Float("rewardDelay", c.rewardDelay, 0);
    r.Int("minRewardedCoins", c.minRewardedCoins);
    r.Int("maxRewardedCoins", c.maxRewardedCoins);
    r.String("configUrl", c.configUrl);
    if (const Json* rules = r.Member("interstitialRules")) {
        if (!rules->is_array()) r.Fail("interstitialRules", "must be a list");
        // The array test comes first so that anything but a list is never indexed, and r.ok() ends
        // the loop at the first bad rule.
        for (std::size_t n = 0; rules->is_array() && n < rules->size() && r.ok(); ++n) {
            const Json& rule = (*rules)[n];
            const std::string path = "ads.interstitialRules[" + std::to_string(n) + "]";
            if (!rule.is_object()) {
                r.Fail("interstitialRules", "entries must be objects");
                break;
            }
            // Shares `error` with the outer reader, so a failure in this rule also makes r.ok()
            // false.
            Reader e(rule, path, error);
            Quillmoor::ShowAdConfig config;
            if (const Json* s = e.Member("gameState")) {
                e.Enum<GameState>(*s, "gameState", kStates, config.GameStateForShowingAd);
            }
            // A count of 1 or less offers at every change; a countdown from far below that
            // would run past the integer's end.
            e.Int("count", config.GameStateCountForShowingAd, -kMaxRuleCount, kMaxRuleCount);
            e.Float("delay", config.ShowingAdDelay, 0);
            if (const Json* list = e.Member("networks")) {
                if (!list->is_array()) e.Fail("networks", "must be a list");
                for (std::size_t k = 0; list->is_array() && k < list->size() && e.ok(); ++k) {
                    // Appended only on a match, so the list keeps the document's order, repeated
                    // names included.
                    InterstitialAdType t{};
                    if (e.Enum<InterstitialAdType>((*list)[k], "networks",
                                                   {{"UNITY", InterstitialAdType::UNITY},
                                                    {"ADMOB", InterstitialAdType::ADMOB}},
                                                   t)) {
                        config.ListInterstitialAdType.push_back(t);
                    }
                }
            }
            // A rule that failed is still appended, but it never reaches the caller because the
            // final check drops the whole content.
            c.listShowInterstitialAdConfig.push_back(std::move(config));
        }
    }
    if (const Json* list = r.Member("rewardedNetworks")) {
        if (!list->is_array()) r.Fail("rewardedNetworks", "must be a list");
        for (std::size_t k = 0; list->is_array() && k < list->size() && r.ok(); ++k) {
            RewardedAdType t{};
            if (r.Enum<RewardedAdType>(
                    (*list)[k], "rewardedNetworks",
                    {{"UNITY", RewardedAdType::UNITY}, {"ADMOB", RewardedAdType::ADMOB}}, t)) {
                c.listRewardedAdType.push_back(t);
            }
        }
    }
    // Compared after both are read, so defaults count too: a minimum of 100 with no maximum given
    // fails against the default 80. Equal values pass.
    if (r.ok() && c.maxRewardedCoins < c.minRewardedCoins) {
        r.Fail("maxRewardedCoins", "must not be below minRewardedCoins");
    }
    if (!r.ok()) return std::nullopt;
    return c;
}

// Parse errors get the file's path in front; a read error is passed on as ReadFileBytes left it.
// The text is a view into `bytes`, which has to live until parsing is done.
std::optional<AdContent> LoadAdContent(const std::filesystem::path& file, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadFileBytes(file, bytes, error)) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::optional<AdContent> content = ParseAdContent(text, error);
    if (!content) error = file.string() + ": " + error;
    return content;
}
