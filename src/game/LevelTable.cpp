#include "game/LevelTable.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/store/Files.hpp"
#include "platform/store/JsonCursor.hpp"

namespace {

using platform::JsonCursor;
using platform::JsonNumber;

// One field as read from the text: what the checks need to know of it.
struct Value {
    enum class Kind : std::uint8_t { Missing, Number, Other };
    Kind kind = Kind::Missing;
    JsonNumber number;

    bool present() const { return kind != Kind::Missing; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isInteger() const { return isNumber() && number.kind != JsonNumber::Kind::Float; }
};

// A field that holds an object or an array of strings.
enum class Shape : std::uint8_t { Missing, Other, Fine, BadItem };

// Checks fields in a fixed order, remembering the first problem and naming it with where the
// field sits ("levels[3].ObstacleData"). The text is gone by now: only values are checked.
class FieldReader {
  public:
    // The table's own fields.
    explicit FieldReader(std::string& error) : error_(error) {}
    // A record's, or (with `nested`) those of an object inside it.
    FieldReader(std::size_t record, const char* nested, std::string& error)
        : record_(record), nested_(nested), error_(error) {}

    FieldReader Nested(const char* name) const { return FieldReader(record_, name, error_); }

    bool ok() const { return error_.empty(); }

    bool Has(const char* name, bool present) {
        if (!ok()) return false;
        if (!present) Fail(name, "is missing");
        return ok();
    }

    void Float(const char* name, const Value& v, float& out) {
        if (!Has(name, v.present())) return;
        if (!v.isNumber()) return Fail(name, "must be a number");
        // 1e39 is a finite double but no float: it would turn into infinity.
        const double d = v.number.AsDouble();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
            return Fail(name, "must be a finite number");
        }
        out = static_cast<float>(d);
    }

    // From `min` to `max`, both included.
    void Within(const char* name, const Value& v, float& out, float min, float max) {
        Float(name, v, out);
        if (ok() && !(out >= min && out <= max)) {
            Fail(name, "must lie from " + Number(min) + " to " + Number(max));
        }
    }
    // Above zero, at most `max`: times and scales the game divides by or needs to be there.
    void AboveZero(const char* name, const Value& v, float& out, float max) {
        Float(name, v, out);
        if (ok() && !(out > 0 && out <= max)) {
            Fail(name, "must be greater than 0 and at most " + Number(max));
        }
    }

    void Int(const char* name, const Value& v, std::int32_t& out) {
        if (!Has(name, v.present())) return;
        if (!ReadInt32(v, out)) return Fail(name, IntProblem(v));
    }

    void Count(const char* name, const Value& v, std::int32_t& out, std::int32_t max) {
        Int(name, v, out);
        if (ok() && (out < 0 || out > max)) Fail(name, "must lie from 0 to " + std::to_string(max));
    }

    // Integers out of 32-bit range are rejected rather than wrapped.
    static bool ReadInt32(const Value& v, std::int32_t& out) {
        if (!v.isInteger()) return false;
        if (v.number.kind == JsonNumber::Kind::Unsigned) {
            if (v.number.u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return false;
            out = static_cast<std::int32_t>(v.number.u);
            return true;
        }
        const std::int64_t i = v.number.i;
        if (i < std::numeric_limits<std::int32_t>::min() ||
            i > std::numeric_limits<std::int32_t>::max())
            return false;
        out = static_cast<std::int32_t>(i);
        return true;
    }
    static const char* IntProblem(const Value& v) {
        return v.isInteger() ? "must lie within the 32-bit integer range" : "must be an integer";
    }

    void Chance(const char* name, const Value& v, float& out) {
        Float(name, v, out);
        if (ok() && (out < 0 || out > 1)) Fail(name, "must lie in [0, 1]");
    }

    void Fail(const char* name, const std::string& problem) {
        if (ok()) error_ = where() + ": \"" + name + "\" " + problem;
    }

    static std::string Number(float v) {
        std::string text = std::to_string(v);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }

    // Made only for a message: most records have nothing to report.
    std::string where() const {
        if (record_ == kTable) return "table";
        std::string where = "levels[" + std::to_string(record_) + "]";
        if (nested_) where = where + "." + nested_;
        return where;
    }

  private:
    static constexpr std::size_t kTable = SIZE_MAX;
    std::size_t record_ = kTable;
    const char* nested_ = nullptr;
    std::string& error_;
};

// "#RRGGBB" or "#RRGGBBAA".
bool ParseColor(std::string_view s, platform::Color& out) {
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

// A curve by its name, as ParseLerpType finds it, without measuring every name each time.
bool CurveNamed(std::string_view name, LerpType& out) {
    static const std::vector<std::pair<std::string_view, LerpType>> kNames = [] {
        std::vector<std::pair<std::string_view, LerpType>> names;
        for (auto id = static_cast<std::int32_t>(LerpType::Liner);
             id <= static_cast<std::int32_t>(LerpType::EaseInOutElastic); ++id) {
            names.emplace_back(ToString(static_cast<LerpType>(id)), static_cast<LerpType>(id));
        }
        return names;
    }();
    for (const auto& [text, type] : kNames) {
        if (text == name) {
            out = type;
            return true;
        }
    }
    return false;
}

// Reads the next value into `v`: a number keeps its value, anything else only its kind.
bool ReadValue(JsonCursor& in, Value& v) {
    const char c = in.Peek();
    if (c == '-' || (c >= '0' && c <= '9')) {
        v.kind = Value::Kind::Number;
        return in.Number(v.number);
    }
    v.kind = Value::Kind::Other;
    return in.Skip();
}

// Reads an object's members, giving each key to `member`, which must read its value.
template <typename Member>
bool ReadObject(JsonCursor& in, Member&& member) {
    if (!in.Take('{')) return false;
    bool first = true;
    std::string_view key;
    while (in.NextKey(first, key)) {
        if (!member(key)) return false;
    }
    return !in.failed();
}

// An array of strings, each turned into a value by `parse`; a value that is no string, or a
// string `parse` refuses, marks the list bad.
template <typename T, typename Parse>
bool ReadStrings(JsonCursor& in, Shape& shape, std::vector<T>& out, Parse&& parse) {
    out.clear();
    if (in.Peek() != '[') {
        shape = Shape::Other;
        return in.Skip();
    }
    in.Take('[');
    shape = Shape::Fine;
    bool first = true;
    while (in.NextItem(first)) {
        if (shape == Shape::Fine && in.Peek() == '"') {
            std::string_view text;
            if (!in.String(text)) return false;
            T item;
            if (parse(text, item)) {
                out.push_back(item);
            } else {
                shape = Shape::BadItem;
            }
        } else {
            shape = Shape::BadItem;
            if (!in.Skip()) return false;
        }
    }
    return !in.failed();
}

// A named set of number fields (an object's, or a nested object's).
template <std::size_t N>
struct Fields {
    Value values[N];

    // Reads the value of `key` into its field, or skips it when the key is not one of `names`.
    bool Read(JsonCursor& in, std::string_view key, const std::string_view (&names)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            if (key == names[i]) return ReadValue(in, values[i]);
        }
        return in.Skip();
    }
};

constexpr std::string_view kRecordNumbers[] = {
    "MinLevelNumber",    "MaxLevelNumber",    "MinBallSpeed",  "MaxBallSpeed",   "BallTurnTime",
    "MinPlatformNumber", "MaxPlatformNumber", "CoinFrequency", "MagnetFrequency"};
constexpr std::string_view kObstacleNumbers[] = {
    "MinObstacleZScale",      "MaxObstacleZScale",      "ObstacleFrequency",
    "MinObstacleMovingSpeed", "MaxObstacleMovingSpeed", "MovingObstacleFrequency"};
constexpr std::string_view kSpaceNumbers[] = {"MinPlatformSpace", "MaxPlatformSpace",
                                              "SpacingPlatformFrequency"};

// A nested object of number fields.
template <std::size_t N>
struct Nested {
    Shape shape = Shape::Missing;
    Fields<N> fields;

    bool Read(JsonCursor& in, const std::string_view (&names)[N]) {
        fields = {};  // a repeated key replaces the whole object, as the last one wins
        if (in.Peek() != '{') {
            shape = Shape::Other;
            return in.Skip();
        }
        shape = Shape::Fine;
        return ReadObject(in, [&](std::string_view key) { return fields.Read(in, key, names); });
    }
};

// One record of "levels" as read, before its checks.
struct RawRecord {
    bool isObject = false;
    Fields<9> numbers;
    Nested<6> obstacle;
    Nested<3> space;
    Shape groundColors = Shape::Missing;
    Shape obstacleColors = Shape::Missing;
    Shape curves = Shape::Missing;
    // The lists as read; kept from record to record so their storage is reused.
    std::vector<platform::Color> ground;
    std::vector<platform::Color> obstacleColours;
    std::vector<LerpType> curveTypes;

    // Ready for the next record, keeping the lists' storage.
    void Reset() {
        isObject = false;
        numbers = {};
        obstacle = {};
        space = {};
        groundColors = obstacleColors = curves = Shape::Missing;
        ground.clear();
        obstacleColours.clear();
        curveTypes.clear();
    }

    bool Read(JsonCursor& in) {
        if (in.Peek() != '{') return in.Skip();
        isObject = true;
        return ReadObject(in, [&](std::string_view key) {
            if (key == "ObstacleData") return obstacle.Read(in, kObstacleNumbers);
            if (key == "PlatformSpaceData") return space.Read(in, kSpaceNumbers);
            if (key == "GroundColors") {
                return ReadStrings(in, groundColors, ground, ParseColor);
            }
            if (key == "ObstacleColors") {
                return ReadStrings(in, obstacleColors, obstacleColours, ParseColor);
            }
            if (key == "ObstacleMovingTypes") {
                return ReadStrings(in, curves, curveTypes, CurveNamed);
            }
            return numbers.Read(in, key, kRecordNumbers);
        });
    }
};

void CheckList(FieldReader& r, const char* name, Shape shape, const char* notArray,
               const char* badItem) {
    if (!r.Has(name, shape != Shape::Missing)) return;
    if (shape == Shape::Other) return r.Fail(name, notArray);
    if (shape == Shape::BadItem) return r.Fail(name, badItem);
}

// The record's checks, in the order their problems are reported.
void CheckRecord(const RawRecord& raw, std::size_t index, LevelData& d, std::string& error) {
    FieldReader r(index, nullptr, error);
    if (!raw.isObject) return r.Fail("record", "must be an object");
    const Value* n = raw.numbers.values;
    r.Int("MinLevelNumber", n[0], d.MinLevelNumber);
    r.Int("MaxLevelNumber", n[1], d.MaxLevelNumber);
    namespace b = level_bounds;
    r.Within("MinBallSpeed", n[2], d.MinBallSpeed, b::kMinBallSpeed, b::kMaxBallSpeed);
    r.Within("MaxBallSpeed", n[3], d.MaxBallSpeed, b::kMinBallSpeed, b::kMaxBallSpeed);
    r.AboveZero("BallTurnTime", n[4], d.BallTurnTime, b::kMaxTurnTime);
    r.Count("MinPlatformNumber", n[5], d.MinPlatformNumber, b::kMaxPlatforms);
    r.Count("MaxPlatformNumber", n[6], d.MaxPlatformNumber, b::kMaxPlatforms);
    r.Chance("CoinFrequency", n[7], d.CoinFrequency);
    r.Chance("MagnetFrequency", n[8], d.MagnetFrequency);

    if (r.Has("ObstacleData", raw.obstacle.shape != Shape::Missing)) {
        if (raw.obstacle.shape != Shape::Fine) return r.Fail("ObstacleData", "must be an object");
        FieldReader ro = r.Nested("ObstacleData");
        const Value* o = raw.obstacle.fields.values;
        ::ObstacleData& od = d.ObstacleData;
        ro.AboveZero("MinObstacleZScale", o[0], od.MinObstacleZScale, b::kMaxObstacleZScale);
        ro.AboveZero("MaxObstacleZScale", o[1], od.MaxObstacleZScale, b::kMaxObstacleZScale);
        ro.Chance("ObstacleFrequency", o[2], od.ObstacleFrequency);
        // 0 is allowed: such blocks stand still.
        ro.Within("MinObstacleMovingSpeed", o[3], od.MinObstacleMovingSpeed, 0,
                  b::kMaxObstacleMovingSpeed);
        ro.Within("MaxObstacleMovingSpeed", o[4], od.MaxObstacleMovingSpeed, 0,
                  b::kMaxObstacleMovingSpeed);
        ro.Chance("MovingObstacleFrequency", o[5], od.MovingObstacleFrequency);
    }
    if (r.Has("PlatformSpaceData", raw.space.shape != Shape::Missing)) {
        if (raw.space.shape != Shape::Fine) return r.Fail("PlatformSpaceData", "must be an object");
        FieldReader rs = r.Nested("PlatformSpaceData");
        const Value* s = raw.space.fields.values;
        ::PlatformSpaceData& sd = d.PlatformSpaceData;
        rs.Within("MinPlatformSpace", s[0], sd.MinPlatformSpace, 0, b::kMaxGap);
        rs.Within("MaxPlatformSpace", s[1], sd.MaxPlatformSpace, 0, b::kMaxGap);
        rs.Chance("SpacingPlatformFrequency", s[2], sd.SpacingPlatformFrequency);
    }
    constexpr const char* kNotColours = "must be an array of \"#RRGGBB\" colours";
    constexpr const char* kBadColour = "holds a colour that is not \"#RRGGBB\"";
    CheckList(r, "GroundColors", raw.groundColors, kNotColours, kBadColour);
    CheckList(r, "ObstacleColors", raw.obstacleColors, kNotColours, kBadColour);
    CheckList(r, "ObstacleMovingTypes", raw.curves, "must be an array of curve names",
              "holds an unknown curve name");
    if (!r.ok()) return;
    d.GroundColors.assign(raw.ground.begin(), raw.ground.end());
    d.ObstacleColors.assign(raw.obstacleColours.begin(), raw.obstacleColours.end());
    d.ObstacleMovingTypes.assign(raw.curveTypes.begin(), raw.curveTypes.end());
    if (d.MaxLevelNumber <= d.MinLevelNumber)
        r.Fail("MaxLevelNumber", "must exceed MinLevelNumber");
}

// The whole table as read: the records checked as each ends (the first problem kept), the rest
// kept for the checks in their order once the text is known to be JSON.
struct RawTable {
    bool isObject = false;
    Shape levels = Shape::Missing;
    std::size_t records = 0;
    std::string recordError;
    Shape saved = Shape::Missing;
    bool savedBeyondRange = false;  // the first bad checkpoint is an integer too big
    Value testing;
    LevelTable table;

    bool ReadLevels(JsonCursor& in) {
        // A repeated key replaces the first one's records.
        table.levelsData.clear();
        records = 0;
        recordError.clear();
        if (in.Peek() != '[') {
            levels = Shape::Other;
            return in.Skip();
        }
        in.Take('[');
        levels = Shape::Fine;
        bool first = true;
        RawRecord raw;
        while (in.NextItem(first)) {
            raw.Reset();
            if (!raw.Read(in)) return false;
            if (recordError.empty()) {
                LevelData record;
                CheckRecord(raw, records, record, recordError);
                table.levelsData.push_back(std::move(record));
            }
            ++records;
        }
        return !in.failed();
    }

    bool ReadSaved(JsonCursor& in) {
        table.savedLevels.clear();
        savedBeyondRange = false;
        if (in.Peek() != '[') {
            saved = Shape::Other;
            return in.Skip();
        }
        in.Take('[');
        saved = Shape::Fine;
        bool first = true;
        while (in.NextItem(first)) {
            Value v;
            if (!ReadValue(in, v)) return false;
            std::int32_t level = 0;
            if (saved != Shape::Fine) continue;
            if (FieldReader::ReadInt32(v, level)) {
                table.savedLevels.push_back(level);
            } else {
                saved = Shape::BadItem;
                savedBeyondRange = v.isInteger();
            }
        }
        return !in.failed();
    }

    bool Read(JsonCursor& in) {
        if (in.Peek() != '{') return in.Skip() && in.AtEnd();
        isObject = true;
        return ReadObject(in,
                          [&](std::string_view key) {
                              if (key == "levels") return ReadLevels(in);
                              if (key == "savedLevels") return ReadSaved(in);
                              if (key == "testingLevel") return ReadValue(in, testing);
                              return in.Skip();
                          }) &&
               in.AtEnd();
    }
};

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
    // One pass over the text straight into the records: no tree of it is built.
    RawTable raw;
    JsonCursor in(text);
    if (!raw.Read(in)) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!raw.isObject) {
        error = "the top level must be an object";
        return std::nullopt;
    }
    LevelTable& table = raw.table;
    FieldReader top(error);
    if (top.Has("levels", raw.levels != Shape::Missing)) {
        if (raw.levels != Shape::Fine) {
            top.Fail("levels", "must be an array");
        } else if (raw.records == 0) {
            top.Fail("levels", "must hold at least one record");
        } else {
            error = raw.recordError;
        }
    }
    if (top.Has("savedLevels", raw.saved != Shape::Missing)) {
        if (raw.saved == Shape::Other) {
            top.Fail("savedLevels", "must be an array of level numbers");
        } else if (raw.saved == Shape::BadItem) {
            top.Fail("savedLevels", raw.savedBeyondRange
                                        ? "holds a level beyond the 32-bit integer range"
                                        : "must hold integers only");
        }
    }
    // Optional: 0 (or absent) plays the stored progress.
    if (error.empty() && raw.testing.present())
        top.Int("testingLevel", raw.testing, table.testingLevel);
    if (error.empty()) CheckCoverage(table.levelsData, error);
    if (!error.empty()) return std::nullopt;
    return std::move(table);
}

std::optional<LevelTable> LoadLevelTable(const std::filesystem::path& file, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadFileBytes(file, bytes, error)) return std::nullopt;
    std::optional<LevelTable> table = ParseLevelTable(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
    if (!table) error = file.string() + ": " + error;
    return table;
}
