#include "game/LevelTable.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/store/Files.hpp"

namespace {

using nlohmann::json;

// Reads fields of one JSON object, remembering the first problem. The parser never throws:
// every access checks the type first.
class FieldReader {
  public:
    FieldReader(const json& object, std::string where, std::string& error)
        : object_(object), where_(std::move(where)), error_(error) {}

    bool ok() const { return error_.empty(); }

    const json* Get(const char* name) {
        if (!ok()) return nullptr;
        auto it = object_.find(name);
        if (it == object_.end()) {
            Fail(name, "is missing");
            return nullptr;
        }
        return &*it;
    }

    void Float(const char* name, float& out) {
        const json* v = Get(name);
        if (!v) return;
        if (!v->is_number()) return Fail(name, "must be a number");
        // 1e39 is a finite double but no float: it would turn into infinity.
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
            return Fail(name, "must be a finite number");
        }
        out = static_cast<float>(d);
    }

    // From `min` to `max`, both included.
    void Within(const char* name, float& out, float min, float max) {
        Float(name, out);
        if (ok() && !(out >= min && out <= max)) {
            Fail(name, "must lie from " + Number(min) + " to " + Number(max));
        }
    }
    // Above zero, at most `max`: times and scales the game divides by or needs to be there.
    void AboveZero(const char* name, float& out, float max) {
        Float(name, out);
        if (ok() && !(out > 0 && out <= max)) {
            Fail(name, "must be greater than 0 and at most " + Number(max));
        }
    }

    void Int(const char* name, std::int32_t& out) {
        const json* v = Get(name);
        if (!v) return;
        if (!ReadInt32(*v, out)) return Fail(name, IntProblem(*v));
    }

    void Count(const char* name, std::int32_t& out, std::int32_t max) {
        Int(name, out);
        if (ok() && (out < 0 || out > max)) Fail(name, "must lie from 0 to " + std::to_string(max));
    }

    // Integers out of 32-bit range are rejected rather than wrapped.
    static bool ReadInt32(const json& v, std::int32_t& out) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return false;
            out = static_cast<std::int32_t>(u);
            return true;
        }
        if (!v.is_number_integer()) return false;
        const auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<std::int32_t>::min() ||
            i > std::numeric_limits<std::int32_t>::max())
            return false;
        out = static_cast<std::int32_t>(i);
        return true;
    }
    static const char* IntProblem(const json& v) {
        return v.is_number_integer() ? "must lie within the 32-bit integer range"
                                     : "must be an integer";
    }

    void Chance(const char* name, float& out) {
        Float(name, out);
        if (ok() && (out < 0 || out > 1)) Fail(name, "must lie in [0, 1]");
    }

    void Fail(const char* name, const std::string& problem) {
        if (ok()) error_ = where_ + ": \"" + name + "\" " + problem;
    }

    static std::string Number(float v) {
        std::string text = std::to_string(v);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }

    const std::string& where() const { return where_; }

  private:
    const json& object_;
    std::string where_;
    std::string& error_;
};

// "#RRGGBB" or "#RRGGBBAA".
bool ParseColor(const json& v, platform::Color& out) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned value = 0;
        for (std::size_t k = 1 + i * 2; k < 3 + i * 2; ++k) {
            char c = s[k];
            unsigned digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                return false;
            }
            value = value * 16 + digit;
        }
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

void ReadColors(FieldReader& r, const char* name, std::vector<platform::Color>& out) {
    const json* v = r.Get(name);
    if (!v) return;
    if (!v->is_array()) return r.Fail(name, "must be an array of \"#RRGGBB\" colours");
    for (const json& item : *v) {
        platform::Color c;
        if (!ParseColor(item, c)) return r.Fail(name, "holds a colour that is not \"#RRGGBB\"");
        out.push_back(c);
    }
}

void ReadCurves(FieldReader& r, const char* name, std::vector<LerpType>& out) {
    const json* v = r.Get(name);
    if (!v) return;
    if (!v->is_array()) return r.Fail(name, "must be an array of curve names");
    for (const json& item : *v) {
        LerpType type;
        if (!item.is_string() || !ParseLerpType(item.get_ref<const std::string&>(), type)) {
            return r.Fail(name, "holds an unknown curve name");
        }
        out.push_back(type);
    }
}

void ReadRecord(const json& object, std::size_t index, LevelData& d, std::string& error) {
    FieldReader r(object, "levels[" + std::to_string(index) + "]", error);
    if (!object.is_object()) return r.Fail("record", "must be an object");
    r.Int("MinLevelNumber", d.MinLevelNumber);
    r.Int("MaxLevelNumber", d.MaxLevelNumber);
    namespace b = level_bounds;
    r.Within("MinBallSpeed", d.MinBallSpeed, b::kMinBallSpeed, b::kMaxBallSpeed);
    r.Within("MaxBallSpeed", d.MaxBallSpeed, b::kMinBallSpeed, b::kMaxBallSpeed);
    r.AboveZero("BallTurnTime", d.BallTurnTime, b::kMaxTurnTime);
    r.Count("MinPlatformNumber", d.MinPlatformNumber, b::kMaxPlatforms);
    r.Count("MaxPlatformNumber", d.MaxPlatformNumber, b::kMaxPlatforms);
    r.Chance("CoinFrequency", d.CoinFrequency);
    r.Chance("MagnetFrequency", d.MagnetFrequency);

    if (const json* o = r.Get("ObstacleData")) {
        if (!o->is_object()) return r.Fail("ObstacleData", "must be an object");
        FieldReader ro(*o, r.where() + ".ObstacleData", error);
        ro.AboveZero("MinObstacleZScale", d.ObstacleData.MinObstacleZScale, b::kMaxObstacleZScale);
        ro.AboveZero("MaxObstacleZScale", d.ObstacleData.MaxObstacleZScale, b::kMaxObstacleZScale);
        ro.Chance("ObstacleFrequency", d.ObstacleData.ObstacleFrequency);
        // 0 is allowed: such blocks stand still.
        ro.Within("MinObstacleMovingSpeed", d.ObstacleData.MinObstacleMovingSpeed, 0,
                  b::kMaxObstacleMovingSpeed);
        ro.Within("MaxObstacleMovingSpeed", d.ObstacleData.MaxObstacleMovingSpeed, 0,
                  b::kMaxObstacleMovingSpeed);
        ro.Chance("MovingObstacleFrequency", d.ObstacleData.MovingObstacleFrequency);
    }
    if (const json* o = r.Get("PlatformSpaceData")) {
        if (!o->is_object()) return r.Fail("PlatformSpaceData", "must be an object");
        FieldReader rs(*o, r.where() + ".PlatformSpaceData", error);
        rs.Within("MinPlatformSpace", d.PlatformSpaceData.MinPlatformSpace, 0, b::kMaxGap);
        rs.Within("MaxPlatformSpace", d.PlatformSpaceData.MaxPlatformSpace, 0, b::kMaxGap);
        rs.Chance("SpacingPlatformFrequency", d.PlatformSpaceData.SpacingPlatformFrequency);
    }
    ReadColors(r, "GroundColors", d.GroundColors);
    ReadColors(r, "ObstacleColors", d.ObstacleColors);
    ReadCurves(r, "ObstacleMovingTypes", d.ObstacleMovingTypes);
    if (!r.ok()) return;
    if (d.MaxLevelNumber <= d.MinLevelNumber)
        r.Fail("MaxLevelNumber", "must exceed MinLevelNumber");
}

// The ranges together must hold every level from 1 up to the highest, so that any level the
// player can reach has a record.
void CheckCoverage(const std::vector<LevelData>& levels, std::string& error) {
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return levels[a].MinLevelNumber < levels[b].MinLevelNumber;
    });
    std::int64_t next = 1;  // the lowest level not yet covered
    for (std::size_t i : order) {
        const LevelData& d = levels[i];
        if (d.MaxLevelNumber <= next) continue;
        if (d.MinLevelNumber > next) {
            const std::string where = "levels[" + std::to_string(i) + "]";
            if (next == 1) {
                error = where + ": \"MinLevelNumber\" " + std::to_string(d.MinLevelNumber) +
                        ": no record covers level 1";
            } else {
                error = where + ": \"MinLevelNumber\" " + std::to_string(d.MinLevelNumber) +
                        " leaves levels " + std::to_string(next) + " to " +
                        std::to_string(d.MinLevelNumber - 1) + " without a record";
            }
            return;
        }
        next = d.MaxLevelNumber;
    }
    if (next == 1) error = "levels: no record covers level 1";
}

}  // namespace

std::optional<LevelTable> ParseLevelTable(std::string_view text, std::string& error) {
    error.clear();
    json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = "the top level must be an object";
        return std::nullopt;
    }
    LevelTable table;
    FieldReader top(root, "table", error);
    const json* levels = top.Get("levels");
    if (levels && !levels->is_array()) top.Fail("levels", "must be an array");
    if (levels && levels->is_array()) {
        if (levels->empty()) top.Fail("levels", "must hold at least one record");
        for (std::size_t i = 0; error.empty() && i < levels->size(); ++i) {
            LevelData record;
            ReadRecord((*levels)[i], i, record, error);
            table.levelsData.push_back(std::move(record));
        }
    }
    if (const json* saved = top.Get("savedLevels")) {
        if (!saved->is_array()) {
            top.Fail("savedLevels", "must be an array of level numbers");
        } else {
            for (const json& v : *saved) {
                std::int32_t level = 0;
                if (!FieldReader::ReadInt32(v, level)) {
                    top.Fail("savedLevels", v.is_number_integer()
                                                ? "holds a level beyond the 32-bit integer range"
                                                : "must hold integers only");
                    break;
                }
                table.savedLevels.push_back(level);
            }
        }
    }
    // Optional: 0 (or absent) plays the stored progress.
    if (error.empty() && root.contains("testingLevel")) top.Int("testingLevel", table.testingLevel);
    if (error.empty()) CheckCoverage(table.levelsData, error);
    if (!error.empty()) return std::nullopt;
    return table;
}

std::optional<LevelTable> LoadLevelTable(const std::filesystem::path& file, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadFileBytes(file, bytes, error)) return std::nullopt;
    std::optional<LevelTable> table = ParseLevelTable(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
    if (!table) error = file.string() + ": " + error;
    return table;
}
