#include "platform/ui/FontBake.hpp"

#include <stb/stb_image.h>
#include <stb/stb_truetype.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/ui/TrueTypeCheck.hpp"

namespace platform {

namespace {

// The characters baked: printable ASCII and Latin-1.
std::vector<int> BakedCodepoints() {
    std::vector<int> cps;
    for (int c = 0x20; c <= 0x7E; ++c) cps.push_back(c);
    for (int c = 0xA0; c <= 0xFF; ++c) cps.push_back(c);
    return cps;
}

bool OpenFont(std::span<const std::uint8_t> ttf, stbtt_fontinfo& info, std::string& error) {
    // The TrueType reader trusts every offset in the file; they are all checked first.
    if (!CheckTrueTypeFont(ttf, BakedCodepoints(), error)) return false;
    const unsigned char* data = ttf.data();
    if (ttf.size() < 12 || stbtt_GetFontOffsetForIndex(data, 0) < 0) {
        error = "not a TrueType font";
        return false;
    }
    if (!stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
        error = "cannot read its tables";
        return false;
    }
    // Pair positioning is not among what was checked, so it is never read; the kern table is.
    info.gpos = 0;
    return true;
}

// The glyphs packed into the smallest picture that holds them all.
bool Pack(const unsigned char* data, int pixelSize, std::vector<int>& cps, FontBake& out,
          std::vector<stbtt_packedchar>& chars) {
    chars.assign(cps.size(), stbtt_packedchar{});
    for (int i = 0; i < 5; ++i) {
        out.width = 512 << ((i + 1) / 2);
        out.height = 512 << (i / 2);
        out.coverage.assign(static_cast<std::size_t>(out.width * out.height), 0);
        stbtt_pack_context pc{};
        if (!stbtt_PackBegin(&pc, out.coverage.data(), out.width, out.height, 0, 2, nullptr)) {
            return false;
        }
        stbtt_pack_range range{};
        range.font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
        range.array_of_unicode_codepoints = cps.data();
        range.num_chars = static_cast<int>(cps.size());
        range.chardata_for_range = chars.data();
        const bool packedAll = stbtt_PackFontRanges(&pc, data, 0, &range, 1) != 0;
        stbtt_PackEnd(&pc);
        if (packedAll) return true;
    }
    return false;
}

void ReadKerning(const stbtt_fontinfo& info, const std::vector<int>& slotOfGlyphIndex,
                 const std::array<int, 256>& slotOf, FontBake& out) {
    auto addPair = [&](int left, int right, int units) {
        if (left < 0 || right < 0 || units == 0) return;
        out.kerning.push_back(
            {static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right), units});
    };
    const int tableLength = stbtt_GetKerningTableLength(&info);
    if (tableLength > 0) {
        std::vector<stbtt_kerningentry> table(static_cast<std::size_t>(tableLength));
        stbtt_GetKerningTable(&info, table.data(), tableLength);
        auto slot = [&](int glyphIndex) {
            return glyphIndex >= 0 && glyphIndex < static_cast<int>(slotOfGlyphIndex.size())
                       ? slotOfGlyphIndex[static_cast<std::size_t>(glyphIndex)]
                       : -1;
        };
        for (const stbtt_kerningentry& e : table)
            addPair(slot(e.glyph1), slot(e.glyph2), e.advance);
    } else {
        // No classic kerning table: ask the font for ASCII pairs.
        for (int a = 0x21; a <= 0x7E; ++a) {
            for (int b = 0x21; b <= 0x7E; ++b) {
                addPair(slotOf[static_cast<std::size_t>(a)], slotOf[static_cast<std::size_t>(b)],
                        stbtt_GetCodepointKernAdvance(&info, a, b));
            }
        }
    }
    // A pair listed twice keeps its first amount.
    auto key = [](const FontBake::KernPair& p) { return std::uint32_t{p.left} << 16 | p.right; };
    std::stable_sort(out.kerning.begin(), out.kerning.end(),
                     [&](const auto& x, const auto& y) { return key(x) < key(y); });
    out.kerning.erase(std::unique(out.kerning.begin(), out.kerning.end(),
                                  [&](const auto& x, const auto& y) { return key(x) == key(y); }),
                      out.kerning.end());
}

bool Finite(float v) {
    return std::isfinite(v) && std::fabs(v) < 1e6f;
}

}  // namespace

bool BakeFont(std::span<const std::uint8_t> ttf, int pixelSize, std::string_view name,
              FontBake& out, std::string& error) {
    out = FontBake{};
    if (pixelSize < 4 || pixelSize > 256) {
        error = "pixel size " + std::to_string(pixelSize) + " is out of range";
        return false;
    }
    stbtt_fontinfo info{};
    if (!OpenFont(ttf, info, error)) return false;
    std::vector<int> cps = BakedCodepoints();
    std::vector<stbtt_packedchar> chars;
    if (!Pack(ttf.data(), pixelSize, cps, out, chars)) {
        out = FontBake{};
        error = "glyphs do not fit an atlas";
        return false;
    }
    out.name = std::string(name);
    out.pixelSize = pixelSize;

    // Only the characters the font has get a slot; a kerning pair names glyphs by slot.
    std::vector<int> slotOfGlyphIndex(static_cast<std::size_t>(std::max(info.numGlyphs, 1)), -1);
    std::array<int, 256> slotOf;
    slotOf.fill(-1);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const int codepoint = cps[i];
        const int glyphIndex = stbtt_FindGlyphIndex(&info, codepoint);
        if (glyphIndex == 0 && codepoint != ' ') continue;  // not in the font
        const int slot = static_cast<int>(out.glyphs.size());
        slotOf[static_cast<std::size_t>(codepoint)] = slot;
        if (glyphIndex >= 0 && glyphIndex < static_cast<int>(slotOfGlyphIndex.size())) {
            slotOfGlyphIndex[static_cast<std::size_t>(glyphIndex)] = slot;
        }
        const stbtt_packedchar& p = chars[i];
        out.glyphs.push_back({static_cast<char32_t>(codepoint), p.x0, p.y0, p.x1, p.y1, p.xoff,
                              p.yoff, p.xoff2, p.yoff2, p.xadvance});
    }
    ReadKerning(info, slotOfGlyphIndex, slotOf, out);
    stbtt_GetFontVMetrics(&info, &out.ascent, &out.descent, &out.lineGap);
    out.emPerUnit = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    return true;
}

bool CheckFontBake(const FontBake& bake, std::string& error) {
    if (bake.pixelSize < 4 || bake.pixelSize > 256) {
        error = "pixel size " + std::to_string(bake.pixelSize) + " is out of range";
        return false;
    }
    if (bake.width < 1 || bake.height < 1 || bake.width > 4096 || bake.height > 4096 ||
        bake.coverage.size() != static_cast<std::size_t>(bake.width) * bake.height) {
        error = "its picture is not " + std::to_string(bake.width) + "x" +
                std::to_string(bake.height) + " pixels of at most 4096x4096";
        return false;
    }
    constexpr int kUnits = 1 << 16;
    if (std::abs(bake.ascent) > kUnits || std::abs(bake.descent) > kUnits ||
        std::abs(bake.lineGap) > kUnits || !Finite(bake.emPerUnit) || bake.emPerUnit <= 0) {
        error = "its vertical metrics are out of range";
        return false;
    }
    if (bake.glyphs.empty() || bake.glyphs.size() > 256) {
        error = "it has " + std::to_string(bake.glyphs.size()) + " glyphs, not 1 to 256";
        return false;
    }
    std::array<bool, 256> seen{};
    for (std::size_t i = 0; i < bake.glyphs.size(); ++i) {
        const FontBake::Glyph& g = bake.glyphs[i];
        const bool inside = g.x0 >= 0 && g.y0 >= 0 && g.x0 <= g.x1 && g.y0 <= g.y1 &&
                            g.x1 <= bake.width && g.y1 <= bake.height;
        const bool finite = Finite(g.xoff) && Finite(g.yoff) && Finite(g.xoff2) &&
                            Finite(g.yoff2) && Finite(g.xadvance);
        if (g.codepoint >= seen.size() || seen[g.codepoint] || !inside || !finite) {
            error = "glyph " + std::to_string(i) + " is not a Latin-1 character of its own " +
                    "inside the picture";
            return false;
        }
        seen[g.codepoint] = true;
    }
    for (std::size_t i = 0; i < bake.kerning.size(); ++i) {
        const FontBake::KernPair& k = bake.kerning[i];
        if (k.left >= bake.glyphs.size() || k.right >= bake.glyphs.size() ||
            std::abs(k.units) > kUnits) {
            error = "kerning pair " + std::to_string(i) + " is not between two of its glyphs";
            return false;
        }
    }
    return true;
}

std::string FontBakeMetrics(const FontBake& bake) {
    using nlohmann::json;
    // Floats go through double, whose shortest form reads back as the same float.
    auto number = [](float v) { return json(static_cast<double>(v)).dump(); };
    std::string text = "{\n  \"font\": " + json(bake.name).dump() +
                       ", \"pixelSize\": " + std::to_string(bake.pixelSize) +
                       ", \"width\": " + std::to_string(bake.width) +
                       ", \"height\": " + std::to_string(bake.height) + ",\n" +
                       "  \"ascent\": " + std::to_string(bake.ascent) +
                       ", \"descent\": " + std::to_string(bake.descent) +
                       ", \"lineGap\": " + std::to_string(bake.lineGap) +
                       ", \"emPerUnit\": " + number(bake.emPerUnit) + ",\n";
    text += "  \"glyphs\": [\n";
    text += "    \"codepoint x0 y0 x1 y1 xoff yoff xoff2 yoff2 advance\",\n";
    for (std::size_t i = 0; i < bake.glyphs.size(); ++i) {
        const FontBake::Glyph& g = bake.glyphs[i];
        text += "    [" + std::to_string(g.codepoint) + ", " + std::to_string(g.x0) + ", " +
                std::to_string(g.y0) + ", " + std::to_string(g.x1) + ", " + std::to_string(g.y1) +
                ", " + number(g.xoff) + ", " + number(g.yoff) + ", " + number(g.xoff2) + ", " +
                number(g.yoff2) + ", " + number(g.xadvance) + "]" +
                (i + 1 < bake.glyphs.size() ? ",\n" : "\n");
    }
    text += "  ],\n  \"kerning\": [\n    \"left right units\"";
    for (std::size_t i = 0; i < bake.kerning.size(); ++i) {
        const FontBake::KernPair& k = bake.kerning[i];
        text += i % 8 == 0 ? ",\n    " : ", ";
        text += "[" + std::to_string(k.left) + ", " + std::to_string(k.right) + ", " +
                std::to_string(k.units) + "]";
    }
    text += "\n  ]\n}\n";
    return text;
}

namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

bool ReadMetrics(const nlohmann::json& root, FontBake& out, std::string& error) {
    using nlohmann::json;
    if (root.is_discarded() || !root.is_object()) {
        error = "is not a JSON object";
        return false;
    }
    auto integer = [](const json& v, int& value) {
        if (!v.is_number_integer()) return false;
        const auto n = v.get<std::int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
            return false;
        }
        value = static_cast<int>(n);
        return true;
    };
    auto real = [](const json& v, float& value) {
        if (!v.is_number()) return false;
        value = static_cast<float>(v.get<double>());
        return true;
    };
    auto field = [&root](const char* name) -> const json& {
        static const json kNone;
        const auto it = root.find(name);
        return it == root.end() ? kNone : *it;
    };
    if (!field("font").is_string() || !integer(field("pixelSize"), out.pixelSize) ||
        !integer(field("width"), out.width) || !integer(field("height"), out.height) ||
        !integer(field("ascent"), out.ascent) || !integer(field("descent"), out.descent) ||
        !integer(field("lineGap"), out.lineGap) || !real(field("emPerUnit"), out.emPerUnit)) {
        error = "needs font, pixelSize, width, height, ascent, descent, lineGap and emPerUnit";
        return false;
    }
    out.name = field("font").get<std::string>();
    const json& glyphs = field("glyphs");
    const json& kerning = field("kerning");
    if (!glyphs.is_array() || !kerning.is_array()) {
        error = "needs glyphs and kerning lists";
        return false;
    }
    // Each list opens with the text naming its columns.
    for (std::size_t i = 1; i < glyphs.size(); ++i) {
        const json& g = glyphs[i];
        FontBake::Glyph glyph;
        int codepoint = 0;
        if (!g.is_array() || g.size() != 10 || !integer(g[0], codepoint) || codepoint < 0 ||
            !integer(g[1], glyph.x0) || !integer(g[2], glyph.y0) || !integer(g[3], glyph.x1) ||
            !integer(g[4], glyph.y1) || !real(g[5], glyph.xoff) || !real(g[6], glyph.yoff) ||
            !real(g[7], glyph.xoff2) || !real(g[8], glyph.yoff2) || !real(g[9], glyph.xadvance)) {
            error = "glyphs[" + std::to_string(i) + "] is not ten numbers";
            return false;
        }
        glyph.codepoint = static_cast<char32_t>(codepoint);
        out.glyphs.push_back(glyph);
    }
    for (std::size_t i = 1; i < kerning.size(); ++i) {
        const json& k = kerning[i];
        int left = 0, right = 0, units = 0;
        if (!k.is_array() || k.size() != 3 || !integer(k[0], left) || !integer(k[1], right) ||
            !integer(k[2], units) || left < 0 || right < 0 || left > 0xFFFF || right > 0xFFFF) {
            error = "kerning[" + std::to_string(i) + "] is not three whole numbers";
            return false;
        }
        out.kerning.push_back(
            {static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right), units});
    }
    return true;
}

}  // namespace

bool ReadFontBake(std::span<const std::uint8_t> metrics, std::span<const std::uint8_t> png,
                  FontBake& out, std::string& error) {
    out = FontBake{};
    const nlohmann::json root =
        nlohmann::json::parse(metrics.begin(), metrics.end(), nullptr, /*allow_exceptions=*/false);
    if (!ReadMetrics(root, out, error)) {
        out = FontBake{};
        return false;
    }
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, StbFree> pixels;
    if (!png.empty() && png.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        pixels.reset(stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                           &height, &channels, 1));
    }
    if (!pixels) {
        const char* reason = png.empty() ? "no image data" : stbi_failure_reason();
        error = std::string("cannot decode its picture: ") + (reason ? reason : "unknown format");
        out = FontBake{};
        return false;
    }
    if (width != out.width || height != out.height) {
        error = "its picture is " + std::to_string(width) + "x" + std::to_string(height) +
                ", not " + std::to_string(out.width) + "x" + std::to_string(out.height);
        out = FontBake{};
        return false;
    }
    out.coverage.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height);
    if (!CheckFontBake(out, error)) {
        out = FontBake{};
        return false;
    }
    return true;
}

}  // namespace platform
