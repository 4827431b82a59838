/*
 * Hands out slot-and-generation handles for objects and turns them back into pointers. Freed slots
 * form a list through nextFree, which Add uses up before it grows the table.
 */
#include "platform/core/ObjectTable.hpp"

namespace platform {

ObjectHandle ObjectTable::Add(GameObject& object) {
    std::uint32_t index = freeHead_;
    if (index != ObjectHandle::kNone) {
        freeHead_ = slots_[index].nextFree;
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = &object;
    slot.nextFree = ObjectHandle::kNone;
    ++live_;
    return {index, slot.generation};
}

void ObjectTable::Remove(ObjectHandle handle) {
    if (!Resolve(handle)) return;
    Slot& slot = slots_[handle.slot];
    slot.object = nullptr;
    // Handles already given out stop matching, so a second Remove with the same one does nothing.
    ++slot.generation;
    slot.nextFree = freeHead_;
    freeHead_ = handle.slot;
    --live_;
}

GameObject* ObjectTable::Resolve(ObjectHandle handle) const {
    if (handle.slot >= slots_.size()) return nullptr;
    const Slot& slot = slots_[handle.slot];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

}  // namespace platform
