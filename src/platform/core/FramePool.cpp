/*
 * Serves blocks by size class from slabs threaded into free lists, with larger requests going
 * straight to the heap. Slabs are returned in the destructor, so pooled blocks must not be used
 * after the pool is gone.
 */
#include "platform/core/FramePool.hpp"

#include <algorithm>
#include <new>

namespace platform {

namespace {
// Rounds up to whole granules: 1 to 64 bytes give class 1, 100 bytes give 2. Zero bytes also give
// 1, so class 0 stays unused.
std::size_t ClassOf(std::size_t bytes) {
    return std::max<std::size_t>(1, (bytes + FramePool::kGranule - 1) / FramePool::kGranule);
}
}  // namespace

FramePool::~FramePool() {
    while (slabs_) {
        Slab* next = slabs_->next;
        slabs_->~Slab();
        ::operator delete(static_cast<void*>(slabs_));
        slabs_ = next;
    }
}

void FramePool::Grow(std::size_t c) {
    SizeClass& sizeClass = classes_[c];
    // Slabs of 8, 8, 16 and 32 blocks bring the class to 8, 16, 32 and 64.
    const std::size_t count = std::max(kFirstSlab, sizeClass.blocks);
    const std::size_t blockBytes = c * kGranule;
    void* memory = ::operator new(sizeof(Slab) + count * blockBytes);
    ++heapAllocations_;
    slabs_ = new (memory) Slab{slabs_};
    char* first = static_cast<char*>(memory) + sizeof(Slab);
    // Threaded back to front, so blocks are handed out in address order.
    for (std::size_t i = count; i-- > 0;) {
        sizeClass.free = new (first + i * blockBytes) FreeBlock{sizeClass.free};
    }
    sizeClass.blocks += count;
}

void* FramePool::Allocate(std::size_t bytes) {
    const std::size_t c = ClassOf(bytes);
    if (c >= kClasses) {
        ++heapAllocations_;
        return ::operator new(bytes);
    }
    if (!classes_[c].free) Grow(c);
    FreeBlock* block = classes_[c].free;
    classes_[c].free = block->next;
    return block;
}

// `bytes` must match the size passed to Allocate, since it alone picks the list or the heap.
void FramePool::Release(void* block, std::size_t bytes) noexcept {
    const std::size_t c = ClassOf(bytes);
    if (c >= kClasses) {
        ::operator delete(block);
        return;
    }
    classes_[c].free = new (block) FreeBlock{classes_[c].free};
}

}  // namespace platform
