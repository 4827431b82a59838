#pragma once

#include <cstdint>

namespace platform {

// Names a value of type T in a SlotPool without owning it: the slot it sits in and the slot's
// generation when it was added. Generation 0 is never given out, so a default handle names
// nothing. Handles into pools of different types do not mix.
template <class T, class Generation = std::uint32_t>
struct SlotHandle {
    static constexpr std::uint32_t kNoSlot = 0xffffffffu;
    std::uint32_t slot = kNoSlot;
    Generation generation = 0;

    bool operator==(const SlotHandle&) const = default;
};

class GameObject;
class Drawable;

// A scene object (see ObjectTable) and a drawable in the draw registry (see DrawRegistry).
using ObjectHandle = SlotHandle<GameObject*>;
using DrawHandle = SlotHandle<Drawable*>;

}  // namespace platform
