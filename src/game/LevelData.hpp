#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/math/Math.hpp"
#include "player/EasyType.hpp"

// Obstacle tuning of a level.
struct ObstacleData {
    float MinObstacleZScale = 0;
    float MaxObstacleZScale = 0;
    float ObstacleFrequency = 0;
    float MinObstacleMovingSpeed = 0;
    float MaxObstacleMovingSpeed = 0;
    float MovingObstacleFrequency = 0;
};

// Gap tuning of a level.
struct PlatformSpaceData {
    float MinPlatformSpace = 0;
    float MaxPlatformSpace = 0;
    float SpacingPlatformFrequency = 0;
};

// How the levels in [MinLevelNumber, MaxLevelNumber) look and play. A value record: the empty
// record (all zero, no colours) is what a level without a matching record gets.
struct LevelData {
    std::int32_t MinLevelNumber = 0;
    std::int32_t MaxLevelNumber = 0;
    float MinBallSpeed = 0;
    float MaxBallSpeed = 0;
    float BallTurnTime = 0;
    std::int32_t MinPlatformNumber = 0;
    std::int32_t MaxPlatformNumber = 0;
    float CoinFrequency = 0;
    float MagnetFrequency = 0;
    ::ObstacleData ObstacleData;
    ::PlatformSpaceData PlatformSpaceData;
    std::vector<platform::Color> GroundColors;
    std::vector<platform::Color> ObstacleColors;
    std::vector<LerpType> ObstacleMovingTypes;

    bool Covers(std::int32_t level) const {
        return MinLevelNumber <= level && level < MaxLevelNumber;
    }
};

// The first record whose range holds `level`, or null.
const LevelData* FindLevelRecord(std::span<const LevelData> table, std::int32_t level);
// The level closest to `level` that some record covers (`level` itself when covered), or
// nothing when the table covers no level at all.
std::optional<std::int32_t> NearestCoveredLevel(std::span<const LevelData> table,
                                                std::int32_t level);
