/*
 * Replaces the global operator new and delete with versions over malloc and free that count
 * requests. Array forms call the single-object forms, so one request adds one. Deleting leaves the
 * count alone, so callers subtract two readings.
 */
#include "AllocationCounter.hpp"

#include <cstdlib>
#include <new>

// Counting only: the benchmark program is single-threaded where it reads this.
namespace {
std::size_t allocations = 0;
}

std::size_t HeapAllocations() {
    return allocations;
}

void* operator new(std::size_t size) {
    ++allocations;
    // malloc(0) may return null, which would look like exhausted memory here, so zero becomes one
    // byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
