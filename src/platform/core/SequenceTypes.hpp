#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace platform {

// The one argument a routine started by name may take.
using SequenceArg = std::variant<std::monostate, int, float, bool, std::string>;

// Identifies a started sequence; stays safe to use after the sequence ended.
struct SequenceHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    bool valid() const { return generation != 0; }
};

}  // namespace platform
