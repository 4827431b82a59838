#pragma once

#include <cstdint>
#include <vector>

// What the gameplay scene laid out for one level and seed, read from the running scene frame by
// frame: the floor, the blocks with where each one was at every frame, the end wall, and the
// ball's own numbers. Frames count the engine's steps since the scene loaded; the ball's update
// of frame f sees the blocks where frame f - 1 left them.
struct TrackRecord {
    struct Floor {
        float z0 = 0, z1 = 0;  // along the track
        float halfWidth = 3;   // across it, around x = 0
        float top = -0.5f;     // y of the surface
        int appearFrame = 0;   // first frame it stood in the scene
    };
    struct Block {
        float z0 = 0, z1 = 0;    // the collider's extent along the track
        float y0 = 0, y1 = 0;    // and its height
        float halfWidth = 0.8f;  // across the track, around its centre
        int firstFrame = 0;      // first frame (end of) it stood at this place
        int goneFrame = -1;      // the frame it went back to the pool; -1: it stayed
        std::vector<float> x;    // centre x at the end of each frame from firstFrame on
        bool sliding = false;    // its x changed while it stood
        int lastFrame() const { return firstFrame + static_cast<int>(x.size()) - 1; }
        // Centre x at the end of frame f (clamped to the recorded frames).
        float XAt(int f) const {
            if (x.empty()) return 0;
            int i = f - firstFrame;
            if (i < 0) i = 0;
            if (i >= static_cast<int>(x.size())) i = static_cast<int>(x.size()) - 1;
            return x[static_cast<std::size_t>(i)];
        }
    };

    int level = 0;
    std::uint64_t seed = 0;

    // The ball as the level set it up.
    float speed = 0;          // units per second along z
    float turnTime = 0;       // seconds of one lane change
    float startZ = 0;         // z at the end of frame playFrame - 1
    int playFrame = 1;        // first frame the ball rolls
    float dt = 1.0f / 60.0f;  // the fixed step
    float probeLength = 0.6f;
    float fallingSpeed = -50;
    float jumpVelocity = 10;  // per world unit of vertical drag
    float minJumpSpeed = 1;   // the smallest drag that jumps
    float maxJumpSpeed = 35;  // the cap, or the longest drag the screen allows
    float laneWidth = 2;
    // How far ahead of the ball the camera shows the track.
    float visibleDistance = 0;

    std::vector<Floor> floors;
    std::vector<Block> blocks;
    bool hasEndWall = false;
    float endWallZ = 0;  // the wall's near face
    float endWallY0 = 0, endWallY1 = 0;
    float endWallHalfWidth = 0;
    int endWallAppearFrame = 0;
    // The recording stopped before the end wall was built or reached.
    bool complete = false;
    int frames = 0;
};
