#pragma once

#include <initializer_list>
#include <utility>

#include "autopilot/TrackRecord.hpp"

// A hand-built straight track from z = 0 with the ball's numbers of an early level: `floors` are
// the stretches of floor, the end wall stands 10 units before the end of the last one, and
// nothing farther than `sight` ahead is on screen yet.
inline TrackRecord Track(std::initializer_list<std::pair<float, float>> floors, float speed = 10,
                         float sight = 80) {
    TrackRecord t;
    t.speed = speed;
    t.turnTime = 0.22f;
    t.startZ = 0;
    t.playFrame = 1;
    t.visibleDistance = sight;
    for (auto [z0, z1] : floors) t.floors.push_back({z0, z1, 3, -0.5f, 0});
    t.hasEndWall = true;
    t.endWallZ = t.floors.back().z1 - 10;
    t.endWallY0 = -1;
    t.endWallY1 = 3;
    t.endWallHalfWidth = 3.5f;
    t.complete = true;
    t.frames = 100000;
    return t;
}

// A standing block on lane x over [z0, z1].
inline void AddBlock(TrackRecord& t, float x, float z0, float z1) {
    TrackRecord::Block b;
    b.z0 = z0;
    b.z1 = z1;
    b.y0 = -0.5f;
    b.y1 = 0.7f;
    b.x = {x};
    t.blocks.push_back(b);
}
