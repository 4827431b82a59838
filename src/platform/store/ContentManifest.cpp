#include "platform/store/ContentManifest.hpp"

#include <algorithm>
#include <cstdint>

#include <charconv>

#include "platform/store/Files.hpp"
#include "platform/store/Sha256.hpp"

namespace platform {

namespace {

bool IsDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Relative, and no part of it climbs out of the folder.
bool StaysInside(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (const auto& part : std::filesystem::path(path)) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<ContentManifestEntry>> ParseContentManifest(std::string_view text,
                                                                      std::string& error) {
    std::vector<ContentManifestEntry> entries;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const std::size_t firstSpace = line.find(' ');
        const std::size_t secondSpace =
            firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
        ContentManifestEntry entry;
        bool ok = secondSpace != std::string_view::npos;
        if (ok) {
            const std::string_view digest = line.substr(0, firstSpace);
            const std::string_view size = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
            entry.path = std::string(line.substr(secondSpace + 1));
            entry.sha256 = std::string(digest);
            auto [at, ec] = std::from_chars(size.data(), size.data() + size.size(), entry.size);
            ok = IsDigest(digest) && ec == std::errc{} && at == size.data() + size.size() &&
                 StaysInside(entry.path);
        }
        if (!ok) {
            error = "line " + std::to_string(lineNumber) +
                    " is not \"<sha256> <size> <path inside the folder>\"";
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        error = "it lists no files";
        return std::nullopt;
    }
    return entries;
}

bool CheckContent(const std::filesystem::path& folder,
                  std::span<const ContentManifestEntry> entries, std::string& error) {
    std::vector<std::uint8_t> bytes;
    for (const ContentManifestEntry& entry : entries) {
        const std::filesystem::path file = folder / entry.path;
        // A little over the listed size is enough to tell a longer file apart.
        // Capped to what a size_t holds (32 bits on wasm); no real content file comes near it.
        const std::uint64_t cap = std::min<std::uint64_t>(entry.size + 1, SIZE_MAX);
        if (!ReadFileBytes(file, bytes, error, static_cast<std::size_t>(cap))) {
            if (error.find("more than the") != std::string::npos) {
                error = file.string() + ": is longer than the " + std::to_string(entry.size) +
                        " bytes it shipped with";
            }
            return false;
        }
        if (bytes.size() != entry.size) {
            error = file.string() + ": is " + std::to_string(bytes.size()) + " bytes, not the " +
                    std::to_string(entry.size) + " it shipped with";
            return false;
        }
        if (Sha256Hex(bytes) != entry.sha256) {
            error = file.string() + ": its contents are not what shipped (SHA-256 differs)";
            return false;
        }
    }
    return true;
}

}  // namespace platform
