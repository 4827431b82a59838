#include "support/HeapCount.hpp"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define ROLLWAY_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROLLWAY_HEAP_HOOKS 1
#endif
#endif

#ifdef ROLLWAY_HEAP_HOOKS

// The sanitizer runtime's own entry point; not every compiler ships the header declaring it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*,
                                                                            std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

// The hooks run inside the allocator, on any thread: an atomic and nothing else.
std::atomic<std::size_t> allocations{0};

void OnAllocate(const volatile void*, std::size_t) {
    allocations.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}

}  // namespace

std::optional<std::size_t> HeapAllocations() {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&OnAllocate, &OnFree) != 0;
    if (!installed) return std::nullopt;
    return allocations.load(std::memory_order_relaxed);
}

#else

std::optional<std::size_t> HeapAllocations() {
    return std::nullopt;
}

#endif
