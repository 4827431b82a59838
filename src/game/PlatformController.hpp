#pragma once

#include <array>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/graphics/MeshRenderer.hpp"

// One platform piece: lays obstacles, coins and magnets out on its ground cells, one object
// per frame, taking them from the game manager's pools.
class PlatformController final : public platform::Behaviour {
  public:
    static constexpr std::size_t kMaxCells = 32;

    std::vector<platform::MeshRenderer*> grounds;

    // What a spare piece hands the next one made in its place: its cell list's storage.
    struct Room {
        std::vector<platform::MeshRenderer*> grounds;
    };
    PlatformController() = default;
    explicit PlatformController(Room room) : grounds(std::move(room.grounds)) { grounds.clear(); }
    Room TakeRoom() { return Room{std::move(grounds)}; }

    void HandlePlatform(float obstacleFrequency, float coinFrequency, float magnetFrequency,
                        float obstacleZScale);
    // Still putting down what it carries, one object a frame.
    bool laying() const { return IsRunning(layout_); }
    platform::Sequence HandlingPlatform(float obstacleFrequency, float coinFrequency,
                                        float magnetFrequency, float obstacleZScale);

  private:
    // The free cells of the layout in progress; fixed storage so laying out never allocates.
    struct FreeCells {
        std::array<platform::Vector3, kMaxCells> positions{};
        std::size_t count = 0;
        void RemoveAt(std::size_t i) {
            for (std::size_t k = i + 1; k < count; ++k) positions[k - 1] = positions[k];
            --count;
        }
    };
    platform::Sequence PlaceItems(FreeCells& cells, float frequency, float zGroundSize,
                                  bool magnets);

    platform::SequenceHandle layout_;
};
