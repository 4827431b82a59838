#pragma once

namespace platform {
class Camera;
class Screen;
}  // namespace platform

// What the picture shows of the track, for anyone who plays or judges it from the screen.

// How far ahead of `ballZ` the track shows: where the top of the picture meets the floor at
// height `floorY`, or the far end of the view.
float VisibleTrackDistance(const platform::Camera& camera, const platform::Screen& screen,
                           float ballZ, float floorY);

// The longest vertical drag the screen allows, measured as the ball measures it: between the
// world points at depth 10 under the bottom and the top row.
float LongestVerticalDrag(const platform::Camera& camera, const platform::Screen& screen);
