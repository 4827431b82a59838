#include "platform/ui/Font.hpp"

#include <stb/stb_truetype.h>

#include <algorithm>

#include "platform/store/Files.hpp"
#include "platform/ui/TrueTypeCheck.hpp"

namespace platform {

namespace {

constexpr int kBoxSize = 16;
constexpr int kBoxLine = 2;

// The characters baked: printable ASCII and Latin-1.
std::vector<int> BakedCodepoints() {
    std::vector<int> cps;
    for (int c = 0x20; c <= 0x7E; ++c) cps.push_back(c);
    for (int c = 0xA0; c <= 0xFF; ++c) cps.push_back(c);
    return cps;
}

}  // namespace

Font::Font() {
    MakeBoxFont();
}

void Font::MakeBoxFont() {
    name_ = "box";
    loaded_ = false;
    pixelSize_ = kBoxSize;
    ascent_ = 0.8f;
    descent_ = -0.2f;
    lineGap_ = 0;
    std::uint32_t version = atlas_.version + 1;
    atlas_ = Texture{};
    atlas_.name = "font:box";
    atlas_.width = atlas_.height = kBoxSize;
    atlas_.rgba.assign(static_cast<std::size_t>(kBoxSize * kBoxSize * 4), 255);
    for (int y = 0; y < kBoxSize; ++y) {
        for (int x = 0; x < kBoxSize; ++x) {
            bool edge = x < kBoxLine || y < kBoxLine || x >= kBoxSize - kBoxLine ||
                        y >= kBoxSize - kBoxLine;
            atlas_.rgba[static_cast<std::size_t>((y * kBoxSize + x) * 4 + 3)] = edge ? 255 : 0;
        }
    }
    atlas_.version = version;

    glyphs_.clear();
    Glyph space;
    space.codepoint = U' ';
    space.advance = 0.3f;
    Glyph box;
    box.codepoint = U'?';
    box.slot = 1;
    box.advance = 0.6f;
    box.x0 = 0.06f;
    box.x1 = 0.54f;
    box.y0 = 0;
    box.y1 = 0.7f;
    box.u0 = box.v0 = 0;
    box.u1 = box.v1 = 1;
    box.visible = true;
    glyphs_.push_back(space);
    glyphs_.push_back(box);
    slotOf_.fill(1);
    slotOf_[' '] = 0;
    slotOf_[0xA0] = 0;
    fallbackSlot_ = 1;
    kerning_.clear();
}

bool Font::Load(const std::filesystem::path& path, Log& log, int pixelSize) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, error)) {
        log.Error("font: ", error, "; using the box font");
        return false;
    }
    return LoadFromMemory(bytes, log, pixelSize, path.filename().string());
}

namespace {

// The glyphs packed into the smallest atlas that holds them all.
struct PackedAtlas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> coverage;   // one byte a pixel
    std::vector<stbtt_packedchar> chars;  // one per baked codepoint
};

bool OpenFont(std::span<const std::uint8_t> ttf, std::string_view name, Log& log,
              stbtt_fontinfo& info) {
    // The TrueType reader trusts every offset in the file; they are all checked first.
    std::string problem;
    if (!CheckTrueTypeFont(ttf, BakedCodepoints(), problem)) {
        log.Error("font '", name, "': ", problem, "; using the box font");
        return false;
    }
    const unsigned char* data = ttf.data();
    if (ttf.size() < 12 || stbtt_GetFontOffsetForIndex(data, 0) < 0) {
        log.Error("font '", name, "': not a TrueType font; using the box font");
        return false;
    }
    if (!stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
        log.Error("font '", name, "': cannot read its tables; using the box font");
        return false;
    }
    // Pair positioning is not among what was checked, so it is never read; the kern table is.
    info.gpos = 0;
    return true;
}

bool PackAtlas(const unsigned char* data, int pixelSize, std::vector<int>& cps, PackedAtlas& out) {
    out.chars.assign(cps.size(), stbtt_packedchar{});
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
        range.chardata_for_range = out.chars.data();
        const bool packedAll = stbtt_PackFontRanges(&pc, data, 0, &range, 1) != 0;
        stbtt_PackEnd(&pc);
        if (packedAll) return true;
    }
    return false;
}

// A packed character as a glyph in em units and atlas coordinates.
Glyph ToGlyph(const stbtt_packedchar& p, int codepoint, int pixelSize, const PackedAtlas& atlas) {
    const float px = static_cast<float>(pixelSize);
    const float w = static_cast<float>(atlas.width), h = static_cast<float>(atlas.height);
    Glyph g;
    g.codepoint = static_cast<char32_t>(codepoint);
    g.advance = p.xadvance / px;
    g.x0 = p.xoff / px;
    g.x1 = p.xoff2 / px;
    g.y0 = -p.yoff2 / px;
    g.y1 = -p.yoff / px;
    g.u0 = p.x0 / w;
    g.v0 = p.y0 / h;
    g.u1 = p.x1 / w;
    g.v1 = p.y1 / h;
    g.visible = p.x1 > p.x0 && p.y1 > p.y0;
    return g;
}

}  // namespace

// Opens the font, packs its glyphs, then keeps the atlas, the glyph table, the kerning and the
// vertical metrics; a failure at any stage leaves the font as it was.
bool Font::LoadFromMemory(std::span<const std::uint8_t> ttf, Log& log, int pixelSize,
                          std::string_view name) {
    if (pixelSize < 4 || pixelSize > 256) {
        log.Error("font '", name, "': pixel size ", pixelSize, " is out of range");
        return false;
    }
    stbtt_fontinfo info{};
    if (!OpenFont(ttf, name, log, info)) return false;
    std::vector<int> cps = BakedCodepoints();
    PackedAtlas packed;
    if (!PackAtlas(ttf.data(), pixelSize, cps, packed)) {
        log.Error("font '", name, "': glyphs do not fit an atlas; using the box font");
        return false;
    }

    StoreAtlas(name, packed.width, packed.height, packed.coverage);
    std::vector<Glyph> baked;
    baked.reserve(cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        baked.push_back(ToGlyph(packed.chars[i], cps[i], pixelSize, packed));
    }
    const std::vector<int> slotOfGlyphIndex = MapGlyphs(info, baked);
    const float emPerUnit = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    ReadKerning(info, slotOfGlyphIndex, emPerUnit);

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    name_ = std::string(name);
    loaded_ = true;
    pixelSize_ = pixelSize;
    ascent_ = static_cast<float>(ascent) * emPerUnit;
    descent_ = static_cast<float>(descent) * emPerUnit;
    lineGap_ = static_cast<float>(lineGap) * emPerUnit;
    if (slotOf_[0xA0] < 0) slotOf_[0xA0] = slotOf_[' '];
    return true;
}

void Font::StoreAtlas(std::string_view name, int width, int height,
                      const std::vector<std::uint8_t>& coverage) {
    const std::uint32_t version = atlas_.version + 1;
    atlas_ = Texture{};
    atlas_.name = "font:" + std::string(name);
    atlas_.width = width;
    atlas_.height = height;
    atlas_.rgba.assign(static_cast<std::size_t>(width * height * 4), 255);
    for (std::size_t i = 0; i < coverage.size(); ++i) atlas_.rgba[i * 4 + 3] = coverage[i];
    atlas_.version = version;
    atlas_.linearFilter = true;
}

std::vector<int> Font::MapGlyphs(const stbtt_fontinfo& info, const std::vector<Glyph>& baked) {
    glyphs_.clear();
    slotOf_.fill(-1);
    std::vector<int> slotOfGlyphIndex(static_cast<std::size_t>(std::max(info.numGlyphs, 1)), -1);
    for (Glyph g : baked) {
        const int codepoint = static_cast<int>(g.codepoint);
        const int glyphIndex = stbtt_FindGlyphIndex(&info, codepoint);
        if (glyphIndex == 0 && codepoint != ' ') continue;  // not in the font
        g.slot = static_cast<std::uint16_t>(glyphs_.size());
        slotOf_[static_cast<std::size_t>(codepoint)] = static_cast<std::int16_t>(g.slot);
        if (glyphIndex >= 0 && glyphIndex < static_cast<int>(slotOfGlyphIndex.size())) {
            slotOfGlyphIndex[static_cast<std::size_t>(glyphIndex)] = g.slot;
        }
        glyphs_.push_back(g);
    }
    fallbackSlot_ = static_cast<std::uint16_t>(std::max<std::int16_t>(slotOf_['?'], 0));
    return slotOfGlyphIndex;
}

void Font::ReadKerning(const stbtt_fontinfo& info, const std::vector<int>& slotOfGlyphIndex,
                       float emPerUnit) {
    kerning_.clear();
    auto addPair = [&](int left, int right, float amount) {
        if (left < 0 || right < 0 || amount == 0) return;
        kerning_.push_back(KernPair{
            static_cast<std::uint32_t>(left) << 16 | static_cast<std::uint32_t>(right), amount});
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
        for (const stbtt_kerningentry& e : table) {
            addPair(slot(e.glyph1), slot(e.glyph2), static_cast<float>(e.advance) * emPerUnit);
        }
    } else {
        // No classic kerning table: ask the font (its positioning table) for ASCII pairs.
        for (char32_t a = 0x21; a <= 0x7E; ++a) {
            for (char32_t b = 0x21; b <= 0x7E; ++b) {
                int k =
                    stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b));
                addPair(slotOf_[a], slotOf_[b], static_cast<float>(k) * emPerUnit);
            }
        }
    }
    std::sort(kerning_.begin(), kerning_.end(),
              [](const KernPair& x, const KernPair& y) { return x.key < y.key; });
}

bool Font::HasGlyph(char32_t codepoint) const {
    return loaded_ && codepoint < slotOf_.size() && slotOf_[codepoint] >= 0;
}

const Glyph& Font::GetGlyph(char32_t codepoint) const {
    if (codepoint < slotOf_.size() && slotOf_[codepoint] >= 0) {
        return glyphs_[static_cast<std::size_t>(slotOf_[codepoint])];
    }
    return glyphs_[fallbackSlot_];
}

float Font::Kerning(const Glyph& left, const Glyph& right) const {
    if (kerning_.empty()) return 0;
    const std::uint32_t key = static_cast<std::uint32_t>(left.slot) << 16 | right.slot;
    auto it = std::lower_bound(kerning_.begin(), kerning_.end(), key,
                               [](const KernPair& p, std::uint32_t k) { return p.key < k; });
    return it != kerning_.end() && it->key == key ? it->amount : 0;
}

}  // namespace platform
