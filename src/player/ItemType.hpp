/*
 * The pickup kinds that ItemController tells apart when touched.
 */
#pragma once

#include <cstdint>

enum class ItemType : std::int32_t { COIN = 0, MAGNET = 1 };
