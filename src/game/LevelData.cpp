#include "game/LevelData.hpp"

const LevelData* FindLevelRecord(const std::vector<LevelData>& table, std::int32_t level) {
    // Lower index wins where ranges overlap.
    for (const LevelData& record : table) {
        if (record.Covers(level)) return &record;
    }
    return nullptr;
}
