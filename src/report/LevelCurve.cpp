/*
 * Compares a difficulty report with the level table. ReadDesignedCurve takes the intended move
 * rates straight from the table's JSON, and ApplyDesignedCurve writes them into the report's rows,
 * which must exist by then. CheckLevelCurve needs neither: it works on the parsed table and turns
 * rows with too few passable seeds, uncovered levels and long stretches of equal tuning into lines
 * of text.
 */
#include "report/LevelCurve.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/store/Files.hpp"

using nlohmann::json;

std::vector<DesignedSpan> ReadDesignedCurve(const std::filesystem::path& levelsFile) {
    std::vector<DesignedSpan> spans;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!platform::ReadFileBytes(levelsFile, bytes, error)) return spans;
    // With exceptions off, malformed JSON parses to a discarded value, which is not an object, so
    // the next check returns the empty list instead of throwing.
    const json j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!j.is_object() || !j.contains("levels") || !j["levels"].is_array()) return spans;
    for (const json& r : j["levels"]) {
        // value() throws on anything but an object, hence this check first. A missing key yields
        // null, which fails the type tests below, so a record without a design is skipped and the
        // others still count.
        if (!r.is_object()) continue;
        const json &lo = r.value("MinLevelNumber", json()), &hi = r.value("MaxLevelNumber", json());
        const json& moves = r.value("DesignedMoves", json());
        if (!lo.is_number_integer() || !hi.is_number_integer() || !moves.is_number()) continue;
        spans.push_back({lo.get<int>(), hi.get<int>(), static_cast<float>(moves.get<double>())});
    }
    return spans;
}

void ApplyDesignedCurve(const std::vector<DesignedSpan>& curve, Report& report) {
    for (LevelRow& row : report.rows) {
        // Reset first, so a row that no span covers keeps no value from an earlier call. Ends are
        // exclusive: with spans 1 to 5 and 5 to 9, level 5 takes the second.
        row.designed = -1;
        for (const DesignedSpan& s : curve) {
            if (s.first <= row.level && row.level < s.end) {
                row.designed = s.moves;
                break;
            }
        }
    }
}

namespace {

// Whether two records play alike: everything but their ranges is the same.
bool PlaysTheSame(const LevelData& a, const LevelData& b) {
    auto same = [](const platform::Color& x, const platform::Color& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    const ObstacleData &p = a.ObstacleData, &q = b.ObstacleData;
    const PlatformSpaceData &u = a.PlatformSpaceData, &v = b.PlatformSpaceData;
    // A tuning field added to LevelData must be added here too, or records that differ just in it
    // count as the same. This form of std::equal also compares lengths, so colour lists of
    // different sizes differ.
    return a.MinBallSpeed == b.MinBallSpeed && a.MaxBallSpeed == b.MaxBallSpeed &&
           a.BallTurnTime == b.BallTurnTime && a.MinPlatformNumber == b.MinPlatformNumber &&
           a.MaxPlatformNumber == b.MaxPlatformNumber && a.CoinFrequency == b.CoinFrequency &&
           a.MagnetFrequency == b.MagnetFrequency && p.MinObstacleZScale == q.MinObstacleZScale &&
           p.MaxObstacleZScale == q.MaxObstacleZScale &&
           p.ObstacleFrequency == q.ObstacleFrequency &&
           p.MinObstacleMovingSpeed == q.MinObstacleMovingSpeed &&
           p.MaxObstacleMovingSpeed == q.MaxObstacleMovingSpeed &&
           p.MovingObstacleFrequency == q.MovingObstacleFrequency &&
           u.MinPlatformSpace == v.MinPlatformSpace && u.MaxPlatformSpace == v.MaxPlatformSpace &&
           u.SpacingPlatformFrequency == v.SpacingPlatformFrequency &&
           std::equal(a.GroundColors.begin(), a.GroundColors.end(), b.GroundColors.begin(),
                      b.GroundColors.end(), same) &&
           std::equal(a.ObstacleColors.begin(), a.ObstacleColors.end(), b.ObstacleColors.begin(),
                      b.ObstacleColors.end(), same) &&
           a.ObstacleMovingTypes == b.ObstacleMovingTypes;
}

}  // namespace

std::vector<std::string> CheckLevelCurve(const LevelTable& table, const Report& report) {
    std::vector<std::string> problems;
    for (const LevelRow& r : report.rows) {
        if (r.human < r.seeds) {
            problems.push_back("level " + std::to_string(r.level) + ": " + std::to_string(r.human) +
                               " of " + std::to_string(r.seeds) +
                               " seeds passable with human reactions");
        }
    }
    // Levels in the order the game reaches them, each with the record it plays.
    const std::vector<LevelData>& records = table.levelsData;
    if (records.empty()) return problems;
    const LevelData* cap = &records.back();
    for (const LevelData& r : records) {
        if (r.MaxLevelNumber > cap->MaxLevelNumber) cap = &r;
    }
    // Walks the levels covered from level 1 to the cap's first level record by record.
    int level = 1;
    int stretchStart = 1;
    const LevelData* stretch = FindLevelRecord(records, 1);
    while (stretch && level < cap->MinLevelNumber) {
        const LevelData* here = FindLevelRecord(records, level);
        if (!here) {
            problems.push_back("level " + std::to_string(level) + " has no tuning record");
            break;
        }
        // A stretch can run on over several records; each is compared with the stretch's first
        // one.
        if (here != stretch && !PlaysTheSame(*here, *stretch)) {
            stretch = here;
            stretchStart = level;
        }
        // The rest of this record's range plays as it does.
        const int next = std::min(here->MaxLevelNumber, cap->MinLevelNumber);
        // next is exclusive, so the difference counts levels: from 1, a next of 6 is five levels
        // and is accepted, while 7 is six levels and is reported as 1-6.
        if (next - stretchStart > kLongestSameStretch && here != cap) {
            problems.push_back("levels " + std::to_string(stretchStart) + "-" +
                               std::to_string(next - 1) + " play the same (one tuning record)");
            // Reported once; go on after it.
            stretchStart = next;
        }
        // Moves on by at least one level, so a record that ends at or before this level cannot
        // hold the loop in place.
        level = std::max(next, level + 1);
    }
    return problems;
}
