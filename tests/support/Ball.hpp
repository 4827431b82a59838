#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Screen.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Camera.hpp"
#include "player/CameraController.hpp"
#include "player/MobileInputSwipe.hpp"
#include "support/Gameplay.hpp"

// A straight track the ball rolls down untouched: no blocks, gaps or pickups, one speed.
inline LevelData PlainLevel(float speed = 9, float turnTime = 0.25f, int pieces = 200) {
    LevelData d = TestLevel(1, 1000, turnTime);
    d.MinBallSpeed = d.MaxBallSpeed = speed;
    d.MinPlatformNumber = d.MaxPlatformNumber = pieces;
    d.CoinFrequency = d.MagnetFrequency = 0;
    d.ObstacleData = {1, 1, 0, 0, 0, 0};
    d.PlatformSpaceData = {0, 0, 0};
    return d;
}

// The same with a gap of `length` after every two pieces; the first opens at z = 36.
inline LevelData GappedLevel(float speed, float length = 2) {
    LevelData d = PlainLevel(speed);
    d.PlatformSpaceData = {length, length, 1};
    return d;
}

// World x and y of a pointer as the ball reads it.
struct WorldXY {
    float x, y;
};

// Every change of the ball's state, with the frame it happened in.
class PlayerLog {
  public:
    explicit PlayerLog(platform::Time& time) : time_(time) {
        token_ = PlayerController::PlayerStateChanged.Subscribe([this](PlayerState s) {
            changes.push_back({s, time_.frameCount()});
        });
    }
    ~PlayerLog() { PlayerController::PlayerStateChanged.Unsubscribe(token_); }
    PlayerLog(const PlayerLog&) = delete;
    PlayerLog& operator=(const PlayerLog&) = delete;

    struct Change {
        PlayerState state;
        std::uint64_t frame;
    };
    std::vector<Change> changes;

    int Count(PlayerState s) const {
        int n = 0;
        for (const Change& c : changes) n += c.state == s;
        return n;
    }

  private:
    platform::Time& time_;
    platform::Event<PlayerState>::Token token_ = 0;
};

// The gameplay scene with one level, and drags measured in the world units the ball reads.
class BallRun {
  public:
    // The ball reads the pointer this far in front of the main camera.
    static constexpr float kPointerDepth = 10;
    // Blocks stand on the cells' tops, half the ball's height below its centre.
    static constexpr float kFloorY = -0.5f;

    explicit BallRun(LevelData level, std::uint64_t seed = 7)
        : g_(ContentWith({std::move(level)}), seed) {}

    // The level set up, then play pressed.
    void Play() {
        g_.Start();
        g_.manager().PlayingGame();
    }

    GameplayHarness& g() { return g_; }
    platform::SceneHarness& h() { return g_.h(); }
    GameManager& manager() { return g_.manager(); }
    PlayerController& ball() { return *PlayerController::Instance(); }
    platform::Vector3 pos() { return ball().transform().position(); }
    platform::Camera& camera() { return *platform::Camera::main(h().engine()); }
    CameraController& follow() { return *camera().gameObject().GetComponent<CameraController>(); }
    float dt() { return h().step(); }

    // The pixel whose pointer the ball reads at world (x, y), for the camera as it is now.
    platform::Vector3 PixelAt(WorldXY w) {
        // At a fixed depth the screen-to-world map is affine: solve it for the pixel.
        const platform::Camera& c = camera();
        constexpr float kSpan = 1000;
        platform::Vector3 o = c.ScreenToWorldPoint({0, 0, kPointerDepth});
        platform::Vector3 ax = c.ScreenToWorldPoint({kSpan, 0, kPointerDepth}) - o;
        platform::Vector3 ay = c.ScreenToWorldPoint({0, kSpan, kPointerDepth}) - o;
        double det = double(ax.x) * ay.y - double(ay.x) * ax.y;
        double rx = double(w.x) - o.x, ry = double(w.y) - o.y;
        double sx = (rx * ay.y - double(ay.x) * ry) / det * kSpan;
        double sy = (double(ax.x) * ry - rx * ax.y) / det * kSpan;
        return {static_cast<float>(sx), static_cast<float>(sy), 0};
    }

    // Presses at `from`, holds `holdFrames`, releases at `to`; runs through the release frame.
    void Drag(WorldXY from, WorldXY to, int holdFrames = 0) {
        platform::Vector3 a = PixelAt(from), b = PixelAt(to);
        h().input().Press(a.x, a.y).Wait(holdFrames).Release(b.x, b.y);
        h().Step(holdFrames + 2);
    }
    // A jump drag of `height` world units, high on the screen where y stays positive.
    void JumpDrag(float height) { Drag({0.5f, 1}, {0.5f, 1 + height}); }
    // A lane change drag outward on the side it heads for (never across the centre line).
    void SideDrag(int direction) {
        const float w = static_cast<float>(h().engine().screen().width);
        const float y = 0.6f * static_cast<float>(h().engine().screen().height);
        float from = direction < 0 ? 0.25f : 0.75f, to = direction < 0 ? 0.0f : 1.0f;
        h().input().Press(from * w, y).Release(to * w, y);
        h().Step(2);
    }

    // The speed the last release launched the ball with (one frame of pull undone).
    float Launch() { return ball().currentJumpVelocity - ball().fallingSpeed * dt(); }

    // A block from the track's pool standing in lane `x` with its centre at `z`.
    ObstacleController& Block(float x, float z) {
        return manager().CreateObstacle({x, kFloorY, z});
    }

  private:
    GameplayHarness g_;
};
