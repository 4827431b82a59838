/*
 * Holds what text layout needs from a font: an atlas picture, glyph metrics in em units, a table
 * from codepoint to glyph slot, and kerning pairs. A font file is baked first and a ready bake is
 * read from disk, but both routes end in LoadBake, which checks the bake before it changes any
 * member. The constructor fills the same tables with a hollow box, so lookups work before any
 * load. Each new atlas carries a version one higher than the last.
 */
#include "platform/ui/Font.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/store/Files.hpp"

namespace platform {

namespace {

constexpr int kBoxSize = 16;
constexpr int kBoxLine = 2;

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
    // Read before the Texture is replaced, so the count carries on instead of starting over with
    // the new object.
    std::uint32_t version = atlas_.version + 1;
    atlas_ = Texture{};
    atlas_.name = "font:box";
    atlas_.width = atlas_.height = kBoxSize;
    atlas_.rgba.assign(static_cast<std::size_t>(kBoxSize * kBoxSize * 4), 255);
    for (int y = 0; y < kBoxSize; ++y) {
        for (int x = 0; x < kBoxSize; ++x) {
            // With a size of 16 and a line of 2, rows and columns 0, 1, 14 and 15 are opaque and
            // the middle 12 by 12 pixels are clear.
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
    // Every codepoint in the table leads to the box in slot 1, except the space and the no-break
    // space, which share the invisible glyph in slot 0.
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

bool Font::LoadFromMemory(std::span<const std::uint8_t> ttf, Log& log, int pixelSize,
                          std::string_view name) {
    FontBake bake;
    std::string error;
    if (!BakeFont(ttf, pixelSize, name, bake, error)) {
        log.Error("font '", name, "': ", error, "; using the box font");
        return false;
    }
    return LoadBake(bake, log);
}

bool Font::LoadBaked(const std::filesystem::path& metrics, const std::filesystem::path& picture,
                     Log& log) {
    std::vector<std::uint8_t> metricsBytes, pictureBytes;
    std::string error;
    if (!ReadFileBytes(metrics, metricsBytes, error) ||
        !ReadFileBytes(picture, pictureBytes, error)) {
        log.Error("font: ", error, "; using the box font");
        return false;
    }
    FontBake bake;
    if (!ReadFontBake(metricsBytes, pictureBytes, bake, error)) {
        log.Error("font '", metrics.filename().string(), "': ", error, "; using the box font");
        return false;
    }
    return LoadBake(bake, log);
}

namespace {

// A baked glyph in em units and atlas coordinates.
Glyph ToGlyph(const FontBake::Glyph& p, std::uint16_t slot, const FontBake& bake) {
    const float px = static_cast<float>(bake.pixelSize);
    const float w = static_cast<float>(bake.width), h = static_cast<float>(bake.height);
    Glyph g;
    g.codepoint = p.codepoint;
    g.slot = slot;
    g.advance = p.xadvance / px;
    g.x0 = p.xoff / px;
    g.x1 = p.xoff2 / px;
    // Baked offsets grow downwards while glyph boxes grow upwards, so the signs flip and the two
    // ends trade places. At 64 pixels per em, offsets of -48 and 16 give a top of 0.75 and a
    // bottom of -0.25.
    g.y0 = -p.yoff2 / px;
    g.y1 = -p.yoff / px;
    g.u0 = static_cast<float>(p.x0) / w;
    g.v0 = static_cast<float>(p.y0) / h;
    g.u1 = static_cast<float>(p.x1) / w;
    g.v1 = static_cast<float>(p.y1) / h;
    // A glyph with an empty atlas box, such as a space, still has its advance but nothing to draw.
    g.visible = p.x1 > p.x0 && p.y1 > p.y0;
    return g;
}

}  // namespace

// Keeps the atlas, the glyph table, the kerning and the vertical metrics; a bad bake leaves the
// font as it was.
bool Font::LoadBake(const FontBake& bake, Log& log) {
    std::string error;
    // Has to come first: the code below indexes slotOf_ by codepoint without a range test, and
    // returning here leaves the current font whole.
    if (!CheckFontBake(bake, error)) {
        log.Error("font '", bake.name, "': ", error, "; using the box font");
        return false;
    }
    StoreAtlas(bake);
    glyphs_.clear();
    glyphs_.reserve(bake.glyphs.size());
    slotOf_.fill(-1);
    for (const FontBake::Glyph& baked : bake.glyphs) {
        const auto slot = static_cast<std::uint16_t>(glyphs_.size());
        slotOf_[baked.codepoint] = static_cast<std::int16_t>(slot);
        glyphs_.push_back(ToGlyph(baked, slot, bake));
    }
    // A bake without '?' has -1 here, which the maximum turns into slot 0, so the fallback becomes
    // the first glyph.
    fallbackSlot_ = static_cast<std::uint16_t>(std::max<std::int16_t>(slotOf_['?'], 0));
    const float emPerUnit = bake.emPerUnit;
    kerning_.clear();
    kerning_.reserve(bake.kerning.size());
    for (const FontBake::KernPair& k : bake.kerning) {
        // Packs both slots into one number that sorts by left and then right: slots 3 and 5 give 3
        // * 65536 + 5 = 196613.
        kerning_.push_back(
            KernPair{static_cast<std::uint32_t>(k.left) << 16 | static_cast<std::uint32_t>(k.right),
                     static_cast<float>(k.units) * emPerUnit});
    }
    // Kerning() finds pairs by binary search, which needs this order.
    std::sort(kerning_.begin(), kerning_.end(),
              [](const KernPair& x, const KernPair& y) { return x.key < y.key; });

    name_ = bake.name;
    loaded_ = true;
    pixelSize_ = bake.pixelSize;
    ascent_ = static_cast<float>(bake.ascent) * emPerUnit;
    descent_ = static_cast<float>(bake.descent) * emPerUnit;
    lineGap_ = static_cast<float>(bake.lineGap) * emPerUnit;
    // A font without a no-break space borrows the ordinary space's glyph. If that is absent too,
    // the entry stays -1 and GetGlyph falls back.
    if (slotOf_[0xA0] < 0) slotOf_[0xA0] = slotOf_[' '];
    return true;
}

void Font::StoreAtlas(const FontBake& bake) {
    const std::uint32_t version = atlas_.version + 1;
    atlas_ = Texture{};
    atlas_.name = "font:" + bake.name;
    atlas_.width = bake.width;
    atlas_.height = bake.height;
    // White glyphs whose alpha is the coverage, a whole pixel at a time (a loop the compiler
    // turns into vector instructions; byte by byte it was a fifth of the font's start).
    static_assert(std::endian::native == std::endian::little);
    const std::size_t count = bake.coverage.size();
    atlas_.rgba.resize(count * 4);
    std::uint8_t* out = atlas_.rgba.data();
    const std::uint8_t* coverage = bake.coverage.data();
    for (std::size_t i = 0; i < count; ++i) {
        // The coverage goes in the top byte, which little-endian memory stores last, where RGBA
        // keeps alpha: a coverage of 0x80 is written as FF FF FF 80.
        const std::uint32_t pixel = 0x00FFFFFFu | std::uint32_t{coverage[i]} << 24;
        std::memcpy(out + i * 4, &pixel, 4);
    }
    atlas_.version = version;
    atlas_.linearFilter = true;
}

// Answers false for everything while the box font is in use, even though GetGlyph still returns a
// glyph then.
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
    // Built from slots rather than codepoints, so a no-break space that borrowed the space's glyph
    // also gets its kerning.
    const std::uint32_t key = static_cast<std::uint32_t>(left.slot) << 16 | right.slot;
    auto it = std::lower_bound(kerning_.begin(), kerning_.end(), key,
                               [](const KernPair& p, std::uint32_t k) { return p.key < k; });
    // The search stops at the first key not below the wanted one, which may belong to another
    // pair, so equality is tested before the amount is used.
    return it != kerning_.end() && it->key == key ? it->amount : 0;
}

}  // namespace platform
