#include "game/LevelData.hpp"

#include <algorithm>
#include <cstdlib>

const LevelData* FindLevelRecord(std::span<const LevelData> table, std::int32_t level) {
    // Lower index wins where ranges overlap.
    for (const LevelData& record : table) {
        if (record.Covers(level)) return &record;
    }
    return nullptr;
}

std::optional<std::int32_t> NearestCoveredLevel(std::span<const LevelData> table,
                                                std::int32_t level) {
    std::optional<std::int32_t> best;
    std::int64_t bestDistance = 0;
    for (const LevelData& record : table) {
        if (record.MaxLevelNumber <= record.MinLevelNumber) continue;
        const std::int32_t nearest =
            std::clamp(level, record.MinLevelNumber, record.MaxLevelNumber - 1);
        const std::int64_t distance = std::abs(std::int64_t{nearest} - level);
        // On a tie the lower level: it is the one the player has surely reached.
        if (!best || distance < bestDistance || (distance == bestDistance && nearest < *best)) {
            best = nearest;
            bestDistance = distance;
        }
    }
    return best;
}
