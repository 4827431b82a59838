#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// SHA-256 of a byte string, as 64 lowercase hex digits (what `sha256sum` and CMake print).
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// The digests of several byte strings, each as Sha256Hex gives it. Without the CPU's SHA
// instructions four are hashed side by side in the lanes of a vector, which takes far fewer
// instructions than one after another.
std::vector<std::string> Sha256HexEach(std::span<const std::span<const std::uint8_t>> messages);

// True where the CPU's SHA instructions do the work (x86-64 with the SHA extensions); the
// digests are the same either way.
bool Sha256InHardware();
// The digest without the SHA instructions, for tests to hold the two ways together.
std::string Sha256HexPortable(std::span<const std::uint8_t> bytes);
// Sha256HexEach without the SHA instructions: in vector lanes where there is a vector unit.
std::vector<std::string> Sha256HexEachPortable(
    std::span<const std::span<const std::uint8_t>> messages);

}  // namespace platform
