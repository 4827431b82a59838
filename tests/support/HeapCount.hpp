#pragma once

#include <cstddef>
#include <optional>

// Heap allocations made by this process so far, counted through the address sanitizer's
// allocator hooks (so its own checks of new and delete stay on). Empty in a build without it:
// tests that need the count skip there.
std::optional<std::size_t> HeapAllocations();
