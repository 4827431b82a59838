#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class GameObject;

// Names a scene object without owning it. It resolves to the object while the object lives and
// to null once it is destroyed, even when a later object takes its slot (or its memory): the
// slot's generation has moved on. Keep one of these, not a pointer, across frames.
struct ObjectHandle {
    static constexpr std::uint32_t kNone = 0xffffffffu;
    std::uint32_t slot = kNone;
    std::uint32_t generation = 0;

    bool operator==(const ObjectHandle&) const = default;
};

// The engine's live objects by handle. Slots are reused, so it stops growing once warm.
class ObjectTable {
  public:
    ObjectHandle Add(GameObject& object);
    // The object is going: its handles resolve to null from now on.
    void Remove(ObjectHandle handle);
    GameObject* Resolve(ObjectHandle handle) const;
    std::size_t liveCount() const { return live_; }

  private:
    struct Slot {
        GameObject* object = nullptr;
        std::uint32_t generation = 0;
        std::uint32_t nextFree = ObjectHandle::kNone;
    };
    std::vector<Slot> slots_;
    std::uint32_t freeHead_ = ObjectHandle::kNone;
    std::size_t live_ = 0;
};

}  // namespace platform
