/*
 * Loads a painted page, which is a picture plus a JSON list of named rectangles, and gives out
 * single pictures from it. LoadArtAtlas reads both files and checks each rectangle against the
 * decoded picture's real size, and only then marks the atlas loaded. After that Find looks a
 * region up by name and Cut copies its pixels out. LookKey writes a look down as text, to be
 * compared with the key stored beside its region.
 */
#include "scenes/ArtAtlas.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/graphics/Image.hpp"
#include "platform/store/Files.hpp"

using nlohmann::json;

// With duplicate names the first region wins. The pointer goes into `regions`, so it dangles once
// that vector changes.
const ArtAtlas::Region* ArtAtlas::Find(std::string_view name) const {
    for (const Region& r : regions) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

// There is no bounds check here: the region must lie inside this atlas's page, as ReadRegions
// makes sure for loaded ones.
platform::Texture ArtAtlas::Cut(const Region& region, std::string name) const {
    platform::Texture t;
    t.name = std::move(name);
    t.width = region.width;
    t.height = region.height;
    // Row by row onto the end: no zeroing first of what the rows fill anyway.
    t.rgba.reserve(static_cast<std::size_t>(region.width) * region.height * 4);
    const std::size_t rowBytes = static_cast<std::size_t>(region.width) * 4;
    for (int row = 0; row < region.height; ++row) {
        // Four bytes per pixel: on a page 256 wide, a region at x 10, y 2 has its first row at
        // byte (2 * 256 + 10) * 4 = 2088.
        const std::size_t from =
            (static_cast<std::size_t>(region.y + row) * page.width + region.x) * 4;
        const std::uint8_t* start = page.rgba.data() + from;
        t.rgba.insert(t.rgba.end(), start, start + rowBytes);
    }
    return t;
}

namespace {

// Regions read before a bad one stay in `out`; the caller clears them.
bool ReadRegions(const json& root, int width, int height, std::vector<ArtAtlas::Region>& out,
                 std::string& error) {
    if (root.is_discarded()) {
        error = "is not valid JSON";
        return false;
    }
    // The contains test must come first, because [] on a const json object may not be given a
    // missing key.
    const json* list = root.is_object() && root.contains("regions") ? &root["regions"] : nullptr;
    if (!list || !list->is_array()) {
        error = "has no \"regions\" list";
        return false;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& r = (*list)[i];
        ArtAtlas::Region region;
        auto number = [&r](const char* field, int& v) {
            if (!r.contains(field) || !r[field].is_number_integer()) return false;
            const auto n = r[field].get<std::int64_t>();
            // The limit is 32768, so x + width below is at most 65536 and cannot overflow an int.
            if (n < 0 || n > 1 << 15) return false;
            v = static_cast<int>(n);
            return true;
        };
        // is_object leads the chain, since the later tests look up fields. A fractional number
        // such as 12.0 is refused, not rounded.
        const bool ok = r.is_object() && r.contains("name") && r["name"].is_string() &&
                        number("x", region.x) && number("y", region.y) &&
                        number("w", region.width) && number("h", region.height) &&
                        (!r.contains("key") || r["key"].is_string());
        if (!ok) {
            error = "regions[" + std::to_string(i) + "] is not {name, x, y, w, h}";
            return false;
        }
        region.name = r["name"].get<std::string>();
        if (r.contains("key")) region.key = r["key"].get<std::string>();
        if (region.width == 0 || region.height == 0 || region.x + region.width > width ||
            region.y + region.height > height) {
            error = "region \"" + region.name + "\" is not inside the " + std::to_string(width) +
                    "x" + std::to_string(height) + " page";
            return false;
        }
        out.push_back(std::move(region));
    }
    return true;
}

}  // namespace

bool LoadArtAtlas(const std::filesystem::path& contentDirectory, const ArtPage& page,
                  ArtAtlas& atlas, std::string& error) {
    // Starting from an empty atlas keeps `loaded` false and drops old regions on every failure
    // path.
    atlas = ArtAtlas{};
    const std::filesystem::path regionsFile = contentDirectory / page.regions;
    const std::filesystem::path pageFile = contentDirectory / page.picture;
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadFileBytes(regionsFile, bytes, error)) return false;
    // As text, as every other content file is parsed: the module then holds one parser.
    const json root = json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), nullptr,
        /*allow_exceptions=*/false);
    // The buffer can be used again because the parsed json owns its strings. Bad JSON is reported
    // only after the picture is decoded, as ReadRegions does both checks.
    if (!platform::ReadFileBytes(pageFile, bytes, error)) return false;
    if (!platform::DecodeImage(bytes, atlas.page, error)) {
        error = pageFile.string() + ": " + error;
        return false;
    }
    if (!ReadRegions(root, atlas.page.width, atlas.page.height, atlas.regions, error)) {
        error = regionsFile.string() + ": " + error;
        atlas.regions.clear();
        return false;
    }
    atlas.loaded = true;
    return true;
}

bool HasArtPage(const std::filesystem::path& contentDirectory, const ArtPage& page) {
    // With an error code, a failing lookup counts as an absent file and does not throw.
    std::error_code ec;
    return std::filesystem::exists(contentDirectory / page.regions, ec) &&
           std::filesystem::exists(contentDirectory / page.picture, ec);
}

std::string LookRegionName(const CharacterEntry& entry) {
    return "look:" + entry.name;
}

// Each colour becomes eight hex digits, so (1, 0.5, 0, 1) gives " ff8000ff", 127.5 being rounded
// to 128. Changes too small to move a byte leave the key the same. The pattern goes in as its enum
// value, so reordering the enum changes keys.
std::string LookKey(const CharacterLook& look) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key = "pattern " + std::to_string(static_cast<int>(look.pattern));
    for (const platform::Color& c : look.colors) {
        key += ' ';
        for (float v : {c.r, c.g, c.b, c.a}) {
            const auto byte = static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            key += kHex[byte >> 4];
            key += kHex[byte & 15];
        }
    }
    // Only the pool ball paints its number, so a changed number on another pattern must not make
    // its key differ.
    if (look.pattern == LookPattern::PoolBall) key += " number " + std::to_string(look.number);
    return key;
}
