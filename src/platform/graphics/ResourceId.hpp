#pragma once

#include <cstdint>

namespace platform {

// A number no other mesh or texture of the run has had, unlike an address, which a later one
// may take: what a renderer keys its GPU copies by, so they can outlive a scene load and never
// stand for a newer value. Every value made, copied, moved or assigned takes a new number.
class ResourceId {
  public:
    ResourceId() noexcept : value_(++last_) {}
    ResourceId(const ResourceId&) noexcept : ResourceId() {}
    ResourceId& operator=(const ResourceId&) noexcept {
        value_ = ++last_;
        return *this;
    }

    std::uint64_t value() const { return value_; }

  private:
    // The program's count of ids handed out; ids only need to differ, so nothing else reads it.
    static inline std::uint64_t last_ = 0;
    std::uint64_t value_;
};

}  // namespace platform
