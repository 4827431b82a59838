#pragma once

#include <cmath>

// The track's shape, shared by the scene that builds it, the ball that rolls on it and the
// autopilot that reads it. x runs across the track, z along it.
namespace track {

inline constexpr int kLaneCount = 3;
inline constexpr float kLaneWidth = 2;  // between lane centres; the middle lane is at x = 0
inline constexpr float kOuterLaneX = kLaneWidth * (kLaneCount / 2);
inline constexpr float kLaneXs[kLaneCount] = {-kOuterLaneX, 0, kOuterLaneX};

// A track piece is rows of cells, one cell per lane.
inline constexpr int kRowsPerPiece = 3;
inline constexpr float kCellLength = 4;
inline constexpr float kPieceLength = kRowsPerPiece * kCellLength;
inline constexpr float kCellHeight = 0.5f;

inline constexpr float kBallRadius = 0.5f;

// The centre of the lane nearest to x, and of the lanes on either side of it.
inline float NearestLane(float x) {
    return std::round(x / kLaneWidth) * kLaneWidth;
}
// The lane x is in, counted from the middle: -1 left, 0 middle, 1 right.
inline int LaneOf(float x) {
    return static_cast<int>(std::lround(x / kLaneWidth));
}
inline float LaneAtOrLeftOf(float x) {
    return std::floor(x / kLaneWidth) * kLaneWidth;
}
inline float LaneAtOrRightOf(float x) {
    return std::ceil(x / kLaneWidth) * kLaneWidth;
}

}  // namespace track
