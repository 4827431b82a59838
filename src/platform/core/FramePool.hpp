#pragma once

#include <array>
#include <cstddef>

namespace platform {

// Recycles coroutine frames by size class, so routines started in steady play reuse memory
// instead of asking the heap. Single-threaded, like everything in the frame loop.
//
// A free block holds the link to the next free one, so giving a frame back never allocates. A
// class that runs dry takes a slab of blocks at once, as many as it has already (eight at
// first): a new peak of routines alive together asks the heap once per doubling, not once per
// frame.
class FramePool {
  public:
    static constexpr std::size_t kGranule = 64;
    static constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled
    static constexpr std::size_t kFirstSlab = 8;

    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool();

    void* Allocate(std::size_t bytes);
    void Release(void* block, std::size_t bytes) noexcept;

    std::size_t heapAllocations() const { return heapAllocations_; }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };
    // Heads every slab, padded to a granule so the blocks after it keep their alignment.
    struct alignas(kGranule) Slab {
        Slab* next;
    };
    struct SizeClass {
        FreeBlock* free = nullptr;
        std::size_t blocks = 0;  // in all of its slabs
    };

    void Grow(std::size_t sizeClass);

    std::array<SizeClass, kClasses> classes_{};
    Slab* slabs_ = nullptr;
    std::size_t heapAllocations_ = 0;
};

}  // namespace platform
