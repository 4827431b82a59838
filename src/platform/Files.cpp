/*
 * Reads a whole file into memory, putting the path in front of the reason when it fails.
 */
#include "platform/Files.hpp"

#include <fstream>

namespace platform {

bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
    // Opening at the end lets tellg give the size; the seek below returns to the start.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = path.string() + ": cannot be opened";
        return false;
    }
    std::streamoff size = in.tellg();
    if (size < 0) {
        error = path.string() + ": cannot be read";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    // An empty file skips the read and succeeds with no bytes.
    if (size > 0 &&
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = path.string() + ": cannot be read";
        return false;
    }
    return true;
}

}  // namespace platform
