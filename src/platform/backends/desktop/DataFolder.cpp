#include "platform/backends/desktop/DataFolder.hpp"

#include <cstdlib>

namespace platform {

std::filesystem::path DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) {
        // The XDG rules say a relative value is invalid and must be ignored.
        const std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / "rollway";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "rollway";
    }
    return std::filesystem::path(".") / "rollway-data";
}

}  // namespace platform
