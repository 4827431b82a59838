#pragma once

#include <unordered_map>
#include <vector>

#include "autopilot/TrackRecord.hpp"
#include "game/GameSnapshot.hpp"

namespace platform {
class Engine;
class Collider;
}  // namespace platform

// Writes down what a running gameplay scene lays out, frame by frame: every piece of floor,
// every block with its place in each frame, the end wall. It reads the scene and changes
// nothing in it.
class TrackObserver {
  public:
    explicit TrackObserver(TrackRecord& record) : record_(&record) {}

    // The ball's and the camera's numbers; after the scene loaded, before its first frame.
    void Begin(platform::Engine& engine);
    // After every frame, with the number of frames stepped since the scene loaded.
    void Observe(int frame);
    // The game as the last Begin or Observe read it.
    const GameSnapshot& game() const { return game_; }

    // The block of the record that `collider` is, or -1.
    int BlockOf(const platform::Collider* collider) const;

  private:
    struct Tracked {
        int block = -1;  // index into record_->blocks, -1 while in the pool
        float z0 = 0;
    };

    TrackRecord* record_;
    platform::Engine* engine_ = nullptr;
    GameSnapshot game_;
    std::unordered_map<const void*, Tracked> obstacles_;
    std::unordered_map<const void*, float> pieces_;  // active piece -> its z when recorded
    bool endSeen_ = false;
};
