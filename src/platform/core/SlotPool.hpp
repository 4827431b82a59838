#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Handles.hpp"

namespace platform {

// Values in reusable slots, each named by a handle that goes stale when its value is removed,
// even after a later value takes the slot: the slot's generation has moved on. Freed slots are
// reused last-freed first, so once warm the pool stops growing. A slot whose generation has
// come to its last value is retired rather than reused, so no stale handle ever names a new
// value. Slots keep their index for as long as their value is in; the storage may move as the
// pool grows, so hold handles or indices across additions, not references.
template <class T, class Generation = std::uint32_t>
class SlotPool {
  public:
    using Handle = SlotHandle<T, Generation>;
    static constexpr std::uint32_t kNoSlot = Handle::kNoSlot;

    void reserve(std::size_t slots) { slots_.reserve(slots); }

    // Puts the value in the last freed slot, else in a new one.
    Handle Add(T value) {
        const Handle handle = Claim();
        slots_[handle.slot].value = std::move(value);
        return handle;
    }

    // Takes the last freed slot, else a new one, and leaves its value as the last one there
    // left it (see Remove), for a caller that sets every field itself.
    Handle Claim() {
        std::uint32_t index = freeHead_;
        if (index != kNoSlot) {
            freeHead_ = slots_[index].nextFree;
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.nextFree = kNoSlot;
        slot.live = true;
        ++live_;
        return {index, slot.generation};
    }

    // Takes the value out: the handle and its copies go stale. A value that owns anything is
    // reset at once; plain data stays until the slot is taken again. False when the handle
    // already was stale.
    bool Remove(Handle handle) {
        if (!Get(handle)) return false;
        Slot& slot = slots_[handle.slot];
        if constexpr (!std::is_trivially_destructible_v<T>) slot.value = T{};
        slot.live = false;
        --live_;
        if (slot.generation == kLastGeneration) return true;  // retired: never reused
        ++slot.generation;
        slot.nextFree = freeHead_;
        freeHead_ = handle.slot;
        return true;
    }

    // Lines the free slots up to be taken lowest first, as a new pool hands its slots out: what
    // is added from now on takes slots in the order of a pool that never freed one.
    void ReuseLowestFirst() {
        freeHead_ = kNoSlot;
        for (std::size_t i = slots_.size(); i-- > 0;) {
            Slot& slot = slots_[i];
            if (slot.live || slot.generation == kLastGeneration) continue;
            slot.nextFree = freeHead_;
            freeHead_ = static_cast<std::uint32_t>(i);
        }
    }

    // The value the handle names, or null once it has gone.
    T* Get(Handle handle) {
        if (handle.slot >= slots_.size()) return nullptr;
        Slot& slot = slots_[handle.slot];
        return slot.live && slot.generation == handle.generation ? &slot.value : nullptr;
    }
    const T* Get(Handle handle) const { return const_cast<SlotPool*>(this)->Get(handle); }

    // By index, for walks over every slot in index order (free ones included: see live()).
    std::uint32_t slotCount() const { return static_cast<std::uint32_t>(slots_.size()); }
    bool live(std::uint32_t index) const { return slots_[index].live; }
    T& operator[](std::uint32_t index) { return slots_[index].value; }
    const T& operator[](std::uint32_t index) const { return slots_[index].value; }
    // The handle of a live slot's value.
    Handle HandleAt(std::uint32_t index) const { return {index, slots_[index].generation}; }

    std::size_t liveCount() const { return live_; }
    std::size_t capacity() const { return slots_.capacity(); }
    // Bytes reserved for the slots.
    std::size_t capacityBytes() const { return slots_.capacity() * sizeof(Slot); }

  private:
    static constexpr Generation kLastGeneration = std::numeric_limits<Generation>::max();

    struct Slot {
        T value{};
        Generation generation = 1;
        std::uint32_t nextFree = kNoSlot;
        bool live = false;
    };

    std::vector<Slot> slots_;
    std::uint32_t freeHead_ = kNoSlot;
    std::size_t live_ = 0;
};

}  // namespace platform
