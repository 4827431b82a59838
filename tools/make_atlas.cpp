// Paints the screens' pictures and the characters' looks once and packs them into the art
// atlas the game reads: two pages, each a PNG and its regions in JSON (content/art/atlas.* for
// the screens, content/art/looks.* for the characters, which the web brings after the first
// frame), and bakes the screens' font into its glyph picture and metrics
// (content/fonts/GameFont.png and .json) from its .ttf in source-art/fonts, which does not ship.
// Run it (`make atlas`) after changing a painter, a look in characters.json, the font or its
// size:
//   build/release/make_atlas content source-art
// The painters and the baker are deterministic, so the same sources give the same files byte
// for byte; tests paint and bake again and compare with the shipped ones.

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
#include "platform/store/Files.hpp"
#include "platform/ui/FontBake.hpp"
#include "scenes/ArtAtlas.hpp"
#include "scenes/ArtPainting.hpp"
#include "scenes/GameArt.hpp"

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

// Rows of 1 to 4 channels (grey, grey and alpha, RGB, RGBA) with no filter, deflated at zlib's
// best: the art's flat areas pack smaller so than with per-row filters, and a start decodes
// unfiltered rows fastest.
bool EncodePage(int width, int height, int channels, const std::vector<std::uint8_t>& pixels,
                std::vector<std::uint8_t>& png) {
    static constexpr std::uint8_t kColourType[] = {0, 0, 4, 2, 6};
    if (channels < 1 || channels > 4) return false;
    std::vector<std::uint8_t> rows;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                    pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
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
    // 8 bits, the colour type, deflate, no filter choice, no interlace
    header.insert(header.end(), {8, kColourType[channels], 0, 0, 0});
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return true;
}

// RGBA pixels in the fewest channels that keep every value: grey when red, green and blue
// agree, without alpha when it is opaque. A decoder that asks for RGBA gets the same pixels
// back, and the page has fewer bytes to send and to inflate.
int Narrow(std::vector<std::uint8_t>& pixels) {
    bool grey = true, opaque = true;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        grey = grey && pixels[i] == pixels[i + 1] && pixels[i] == pixels[i + 2];
        opaque = opaque && pixels[i + 3] == 255;
    }
    const int channels = (grey ? 1 : 3) + (opaque ? 0 : 1);
    std::size_t out = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[out++] = pixels[i];
        if (!grey) {
            pixels[out++] = pixels[i + 1];
            pixels[out++] = pixels[i + 2];
        }
        if (!opaque) pixels[out++] = pixels[i + 3];
    }
    pixels.resize(out);
    return channels;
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

bool WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) {
        std::fprintf(stderr, "make_atlas: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool WritePage(const std::filesystem::path& content, const ArtPage& file,
               const std::vector<AtlasPicture>& pictures) {
    for (const AtlasPicture& p : pictures) {
        if (p.picture.width > kPageWidth) {
            std::fprintf(stderr, "make_atlas: %s is wider than the page\n", p.region.c_str());
            return false;
        }
    }
    int height = 0;
    const std::vector<Placed> placed = Pack(pictures, height);

    // What no picture covers is opaque black: a page of opaque pictures then needs no alpha.
    std::vector<std::uint8_t> page(static_cast<std::size_t>(kPageWidth) * height * 4, 0);
    for (std::size_t i = 3; i < page.size(); i += 4) page[i] = 255;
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

    std::vector<std::uint8_t> png;
    const int channels = Narrow(page);
    if (!EncodePage(kPageWidth, height, channels, page, png)) {
        std::fprintf(stderr, "make_atlas: cannot compress the page\n");
        return false;
    }
    if (!WriteFile(content / file.picture, png.data(), png.size()) ||
        !WriteFile(content / file.regions, regions.data(), regions.size())) {
        return false;
    }
    std::printf("make_atlas: %zu pictures on a %dx%d page of %d channels (%s)\n", placed.size(),
                kPageWidth, height, channels, std::string(file.picture).c_str());
    return true;
}

// The screens' font, baked at the game's size: its glyphs' coverage as a grey picture.
bool WriteFontBake(const std::filesystem::path& content, const std::filesystem::path& sourceArt) {
    std::vector<std::uint8_t> ttf;
    std::string error;
    platform::FontBake bake;
    const std::filesystem::path source = sourceArt / GameArt::kFontSource;
    if (!platform::ReadFileBytes(source, ttf, error) ||
        !platform::BakeFont(ttf, GameArt::kFontPixelSize, source.filename().string(), bake, error,
                            GameArt::kFontBeyondAscii)) {
        std::fprintf(stderr, "make_atlas: %s: %s\n", source.string().c_str(), error.c_str());
        return false;
    }
    std::vector<std::uint8_t> png;
    if (!EncodePage(bake.width, bake.height, 1, bake.coverage, png)) {
        std::fprintf(stderr, "make_atlas: cannot compress the font's glyphs\n");
        return false;
    }
    const std::string metrics = platform::FontBakeMetrics(bake);
    if (!WriteFile(content / GameArt::kFontPicture, png.data(), png.size()) ||
        !WriteFile(content / GameArt::kFontMetrics, metrics.data(), metrics.size())) {
        return false;
    }
    std::printf("make_atlas: %zu glyphs of %s at %d px on a %dx%d picture, %zu kerning pairs\n",
                bake.glyphs.size(), bake.name.c_str(), bake.pixelSize, bake.width, bake.height,
                bake.kerning.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_atlas CONTENT_DIR SOURCE_ART_DIR\n");
        return 2;
    }
    const std::filesystem::path content = argv[1];
    const std::filesystem::path sourceArt = argv[2];
    std::string error;
    std::optional<CharacterRoster> roster = LoadCharacterRoster(content / "characters.json", error);
    if (!roster) {
        std::fprintf(stderr, "make_atlas: %s\n", error.c_str());
        return 1;
    }
    const bool written = WritePage(content, kScreensPage, PaintScreenPictures()) &&
                         WritePage(content, kLooksPage, PaintLookPictures(*roster)) &&
                         WriteFontBake(content, sourceArt);
    return written ? 0 : 1;
}
