#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One shipped content file: its path inside the content folder, size and SHA-256.
struct ContentManifestEntry {
    std::string path;  // relative, with '/' between folders
    std::uint64_t size = 0;
    std::string sha256;  // 64 lowercase hex digits
};

// Reads a manifest: one "<sha256> <size> <path>" line per file, '#' lines are comments. A path
// must stay inside the folder (relative, no ".."). Null, with the line named, when malformed.
std::optional<std::vector<ContentManifestEntry>> ParseContentManifest(std::string_view text,
                                                                      std::string& error);

// Checks each listed file under `folder` against its size and digest. False, naming the first
// missing or damaged file and what is wrong with it. Files the manifest does not list are not
// looked at.
bool CheckContent(const std::filesystem::path& folder,
                  std::span<const ContentManifestEntry> entries, std::string& error);

}  // namespace platform
