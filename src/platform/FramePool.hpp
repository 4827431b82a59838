#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace platform {

// Recycles coroutine frames by size class, so routines started in steady play reuse memory
// instead of asking the heap. Single-threaded, like everything in the frame loop.
class FramePool {
  public:
    static constexpr std::size_t kGranule = 64;
    static constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled

    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool();

    void* Allocate(std::size_t bytes);
    void Release(void* block, std::size_t bytes) noexcept;

    std::size_t heapAllocations() const { return heapAllocations_; }

  private:
    std::array<std::vector<void*>, kClasses> free_{};
    std::size_t heapAllocations_ = 0;
};

}  // namespace platform
