#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// SHA-256 of a byte string, as 64 lowercase hex digits (what `sha256sum` and CMake print).
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace platform
