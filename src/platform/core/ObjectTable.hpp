#pragma once

#include <cstdint>

#include "platform/core/SlotPool.hpp"

namespace platform {

class GameObject;

// The engine's live objects by handle. Slots are reused, so it stops growing once warm. A
// handle resolves to its object while the object lives and to null once it is destroyed, even
// when a later object takes its slot (or its memory): the slot's generation has moved on. Keep
// a handle, not a pointer, across frames.
class ObjectTable {
  public:
    ObjectHandle Add(GameObject& object) { return slots_.Add(&object); }
    // The object is going: its handles resolve to null from now on.
    void Remove(ObjectHandle handle) { slots_.Remove(handle); }
    GameObject* Resolve(ObjectHandle handle) const {
        GameObject* const* object = slots_.Get(handle);
        return object ? *object : nullptr;
    }
    std::size_t liveCount() const { return slots_.liveCount(); }

  private:
    SlotPool<GameObject*> slots_;
};

}  // namespace platform
