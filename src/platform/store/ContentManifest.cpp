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
    // Read up to the first file that is missing or of the wrong size, then hash what was read
    // together (several files at once are far cheaper than one after another); the first problem
    // in the manifest's order is the one named.
    std::vector<std::vector<std::uint8_t>> files;
    files.reserve(entries.size());
    std::string readError;
    for (const ContentManifestEntry& entry : entries) {
        const std::filesystem::path file = folder / entry.path;
        // A little over the listed size is enough to tell a longer file apart.
        // Capped to what a size_t holds (32 bits on wasm); no real content file comes near it.
        const std::uint64_t cap = std::min<std::uint64_t>(entry.size + 1, SIZE_MAX);
        std::vector<std::uint8_t> bytes;
        if (!ReadFileBytes(file, bytes, readError, static_cast<std::size_t>(cap))) {
            if (readError.find("more than the") != std::string::npos) {
                readError = file.string() + ": is longer than the " + std::to_string(entry.size) +
                            " bytes it shipped with";
            }
            break;
        }
        if (bytes.size() != entry.size) {
            readError = file.string() + ": is " + std::to_string(bytes.size()) +
                        " bytes, not the " + std::to_string(entry.size) + " it shipped with";
            break;
        }
        files.push_back(std::move(bytes));
    }
    const std::vector<std::span<const std::uint8_t>> messages(files.begin(), files.end());
    const std::vector<std::string> digests = Sha256HexEach(messages);
    for (std::size_t i = 0; i < digests.size(); ++i) {
        if (digests[i] != entries[i].sha256) {
            error = (folder / entries[i].path).string() +
                    ": its contents are not what shipped (SHA-256 differs)";
            return false;
        }
    }
    if (files.size() < entries.size()) {
        error = readError;
        return false;
    }
    return true;
}

}  // namespace platform
