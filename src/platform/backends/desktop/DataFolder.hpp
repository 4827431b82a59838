#pragma once

#include <filesystem>

namespace platform {

// Where the game keeps player data: $XDG_DATA_HOME/rollway when that is an absolute path, else
// $HOME/.local/share/rollway, else ./rollway-data.
std::filesystem::path DefaultDataFolder();

}  // namespace platform
