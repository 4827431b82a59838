#include "platform/FramePool.hpp"

#include <new>

namespace platform {

namespace {
std::size_t ClassOf(std::size_t bytes) {
    return (bytes + FramePool::kGranule - 1) / FramePool::kGranule;
}
}  // namespace

FramePool::~FramePool() {
    for (auto& list : free_) {
        for (void* block : list) ::operator delete(block);
    }
}

void* FramePool::Allocate(std::size_t bytes) {
    std::size_t c = ClassOf(bytes);
    if (c < kClasses && !free_[c].empty()) {
        void* block = free_[c].back();
        free_[c].pop_back();
        return block;
    }
    ++heapAllocations_;
    return ::operator new(c < kClasses ? c * kGranule : bytes);
}

void FramePool::Release(void* block, std::size_t bytes) noexcept {
    std::size_t c = ClassOf(bytes);
    if (c < kClasses) {
        // The free list keeps the capacity it reached; growing it is the only allocation here.
        free_[c].push_back(block);
        return;
    }
    ::operator delete(block);
}

}  // namespace platform
