#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// SHA-256 of a byte string, as 64 lowercase hex digits (what `sha256sum` and CMake print).
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// The digests of several byte strings, each as Sha256Hex gives it. Four are hashed side by side
// in the lanes of a vector, which takes far fewer instructions than one after another.
std::vector<std::string> Sha256HexEach(std::span<const std::span<const std::uint8_t>> messages);

}  // namespace platform
