// Paints the screens' pictures and the characters' looks once and packs them into the art
// atlas the game reads at start: content/art/atlas.png and its regions, content/art/atlas.json.
// Run it (`make atlas`) after changing a painter or a look in characters.json:
//   build/release/make_atlas content
// The painters are deterministic, so the same sources give the same atlas byte for byte; a test
// paints again and compares with the shipped one.

#include <zlib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "characters/CharacterRoster.hpp"
#include "scenes/ArtAtlas.hpp"
#include "scenes/ArtPainting.hpp"

namespace {

constexpr int kPageWidth = 1024;

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
    PutWord(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutWord(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// RGBA rows with no filter, deflated at zlib's best: the art's flat areas pack smaller so than
// with per-row filters, and a start decodes unfiltered rows fastest.
bool EncodePage(int width, int height, const std::vector<std::uint8_t>& rgba,
                std::vector<std::uint8_t>& png) {
    std::vector<std::uint8_t> rows;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), rgba.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                    rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) !=
        Z_OK) {
        return false;
    }
    packed.resize(packedSize);
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.assign(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header;
    PutWord(header, static_cast<std::uint32_t>(width));
    PutWord(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(),
                  {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return true;
}

struct Placed {
    const AtlasPicture* picture;
    int x, y;
};

// Shelves: the tallest pictures first, left to right, a new shelf when a row is full.
std::vector<Placed> Pack(const std::vector<AtlasPicture>& pictures, int& height) {
    std::vector<const AtlasPicture*> order;
    for (const AtlasPicture& p : pictures) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const AtlasPicture* a, const AtlasPicture* b) {
        return a->picture.height > b->picture.height;
    });
    std::vector<Placed> placed;
    int x = 0, y = 0, shelf = 0;
    for (const AtlasPicture* p : order) {
        if (x + p->picture.width > kPageWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        placed.push_back({p, x, y});
        x += p->picture.width;
        shelf = std::max(shelf, p->picture.height);
    }
    height = y + shelf;
    return placed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_atlas CONTENT_DIR\n");
        return 2;
    }
    const std::filesystem::path content = argv[1];
    std::string error;
    std::optional<CharacterRoster> roster = LoadCharacterRoster(content / "characters.json", error);
    if (!roster) {
        std::fprintf(stderr, "make_atlas: %s\n", error.c_str());
        return 1;
    }
    const std::vector<AtlasPicture> pictures = PaintAtlasPictures(*roster);
    for (const AtlasPicture& p : pictures) {
        if (p.picture.width > kPageWidth) {
            std::fprintf(stderr, "make_atlas: %s is wider than the page\n", p.region.c_str());
            return 1;
        }
    }
    int height = 0;
    const std::vector<Placed> placed = Pack(pictures, height);

    std::vector<std::uint8_t> page(static_cast<std::size_t>(kPageWidth) * height * 4, 0);
    std::string regions = "{\n  \"width\": " + std::to_string(kPageWidth) +
                          ", \"height\": " + std::to_string(height) + ",\n  \"regions\": [\n";
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const platform::Texture& t = placed[i].picture->picture;
        const std::size_t rowBytes = static_cast<std::size_t>(t.width) * 4;
        for (int row = 0; row < t.height; ++row) {
            std::memcpy(
                page.data() +
                    (static_cast<std::size_t>(placed[i].y + row) * kPageWidth + placed[i].x) * 4,
                t.rgba.data() + row * rowBytes, rowBytes);
        }
        regions += "    {\"name\": " + nlohmann::json(placed[i].picture->region).dump();
        if (!placed[i].picture->key.empty()) {
            regions += ", \"key\": " + nlohmann::json(placed[i].picture->key).dump();
        }
        regions += ", \"x\": " + std::to_string(placed[i].x) +
                   ", \"y\": " + std::to_string(placed[i].y) +
                   ", \"w\": " + std::to_string(t.width) + ", \"h\": " + std::to_string(t.height) +
                   "}" + (i + 1 < placed.size() ? ",\n" : "\n");
    }
    regions += "  ]\n}\n";

    std::filesystem::create_directories((content / kAtlasPage).parent_path());
    std::vector<std::uint8_t> png;
    if (!EncodePage(kPageWidth, height, page, png)) {
        std::fprintf(stderr, "make_atlas: cannot compress the page\n");
        return 1;
    }
    std::ofstream pageOut(content / kAtlasPage, std::ios::binary);
    pageOut.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
    if (!pageOut.flush()) {
        std::fprintf(stderr, "make_atlas: cannot write %s\n",
                     (content / kAtlasPage).string().c_str());
        return 1;
    }
    std::ofstream out(content / kAtlasRegions, std::ios::binary);
    out << regions;
    if (!out.flush()) {
        std::fprintf(stderr, "make_atlas: cannot write %s\n",
                     (content / kAtlasRegions).string().c_str());
        return 1;
    }
    std::printf("make_atlas: %zu pictures on a %dx%d page\n", placed.size(), kPageWidth, height);
    return 0;
}
