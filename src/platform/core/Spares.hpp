#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace platform {

class Component;
class GameObject;

// What destroyed objects leave for the ones made after them: the objects, emptied, each with
// the components it had, whose storage the next component of that type takes (remade in place,
// so it starts as a new one). A reloaded scene is then built on the last one's memory.
//
// The objects of the last frame that let any go are handed out first, the oldest of them first:
// a scene made again in the same order gets each object from the one that had its place, with
// a child list of the size it needs and its components where it adds them again. Older spares
// wait below them. A component its object has not taken back by the end of the frame it was
// taken in goes to its type's bin, for any object.
class Spares {
  public:
    // Without keeping, what is handed in is let go at once and nothing is handed out: the
    // address sanitizer then sees every use of a destroyed object.
    explicit Spares(bool keep) : keep_(keep) {}
    Spares(const Spares&) = delete;
    Spares& operator=(const Spares&) = delete;

    bool keeping() const { return keep_; }

    // An object whose frame has ended: it keeps its components for its next life.
    void Keep(std::unique_ptr<GameObject> object);
    // The oldest spare object, or null.
    std::unique_ptr<GameObject> TakeObject();
    // At the end of a frame: what the objects taken in it did not take back goes to the bins.
    void Settle();
    // A spare component of exactly this type for `object`: one it had itself when it can,
    // else one from the type's bin, else null.
    std::unique_ptr<Component> TakeComponent(GameObject& object, const std::type_info& type);

    // Counts the making of an object: spares go out in this order.
    std::uint64_t NextSerial() { return ++lastSerial_; }

    std::size_t objectCount() const { return objects_.size(); }
    std::size_t componentCount() const;

  private:
    struct Kept {
        std::uint64_t serial;  // the object's, beside it so ordering reads no object
        std::unique_ptr<GameObject> object;
    };
    struct Bin {
        const std::type_info* type;
        std::vector<std::unique_ptr<Component>> parts;
    };
    Bin& BinOf(const std::type_info& type);
    void ToBins(GameObject& object);

    bool keep_;
    bool sorted_ = true;
    std::size_t batchStart_ = 0;  // where the objects let go since the last take begin
    std::uint64_t lastSerial_ = 0;
    // Taken from the back: the last batch, newest made first, so its oldest is at the back.
    std::vector<Kept> objects_;
    std::vector<GameObject*> taken_;          // this frame's, with parts they may take back
    std::vector<Bin> bins_;                   // sorted by type record
    std::array<std::uint16_t, 64> recent_{};  // bin index + 1 by the record's address, or 0
};

}  // namespace platform
