#pragma once

#include <cstddef>

// Heap allocations made by this benchmark program so far (the program replaces the global
// operator new to count them).
std::size_t HeapAllocations();
