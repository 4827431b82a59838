#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Reads a whole regular file. Never throws: a missing file, a directory, a FIFO, an unreadable
// or oversized file gives false and `error` naming the file and what is wrong with it.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& error, std::size_t maxBytes = std::size_t{256} << 20);

}  // namespace platform
