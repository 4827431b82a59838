/*
 * Turns a TrueType font into one coverage picture with glyph metrics, writes those metrics as JSON
 * text, and reads text and picture back into the same structure. Baking goes in a fixed order: the
 * font is checked, its glyphs are packed, the characters it has get slots, and only then is
 * kerning read, because pairs are stored by slot. Reading parses the metrics first, so the decoded
 * picture can be compared with the size they give, and ends with the range checks of
 * CheckFontBake. The key names and column orders are shared by the writer and the reader and must
 * change together.
 */
#include "platform/ui/FontBake.hpp"

#include <stb/stb_image.h>
#include <stb/stb_truetype.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "platform/store/JsonCursor.hpp"
#include "platform/ui/TrueTypeCheck.hpp"

namespace platform {

namespace {

// Sorted and without duplicates, so each character is packed once. With the default extra
// characters this gives 95 + 96 = 191 entries. The packed boxes come back in this same order.
std::vector<int> BakedCodepoints(std::u32string_view beyondAscii) {
    std::vector<int> cps;
    for (int c = 0x20; c <= 0x7E; ++c) cps.push_back(c);
    for (char32_t c : beyondAscii) cps.push_back(static_cast<int>(c));
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    return cps;
}

bool OpenFont(std::span<const std::uint8_t> ttf, const std::vector<int>& cps, stbtt_fontinfo& info,
              std::string& error) {
    // The TrueType reader trusts every offset in the file; they are all checked first.
    if (!CheckTrueTypeFont(ttf, cps, error)) return false;
    const unsigned char* data = ttf.data();
    // The size test comes first so that a buffer shorter than the 12-byte font header is never
    // handed to the offset lookup, which reads its opening bytes.
    if (ttf.size() < 12 || stbtt_GetFontOffsetForIndex(data, 0) < 0) {
        error = "not a TrueType font";
        return false;
    }
    // `info` keeps a pointer to `data` rather than a copy, so the font bytes must outlive each
    // later call that takes `info`.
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
    // Five sizes, the width doubling before the height: 512x512, 1024x512, 1024x1024, 2048x1024,
    // 2048x2048. For i = 3 the shifts are 2 and 1, giving 2048 by 1024.
    for (int i = 0; i < 5; ++i) {
        out.width = 512 << ((i + 1) / 2);
        out.height = 512 << (i / 2);
        // The packer draws straight into this buffer, so it must not be resized before PackEnd.
        // Each attempt starts again from zeros at its own size.
        out.coverage.assign(static_cast<std::size_t>(out.width * out.height), 0);
        stbtt_pack_context pc{};
        // A stride of 0 means rows without gaps, which the one-byte-a-pixel picture needs. The 2
        // is the padding in pixels between glyphs, which keeps filtering from picking up a
        // neighbour.
        if (!stbtt_PackBegin(&pc, out.coverage.data(), out.width, out.height, 0, 2, nullptr)) {
            return false;
        }
        stbtt_pack_range range{};
        // STBTT_POINT_SIZE makes the size count pixels per em instead of pixels from ascent to
        // descent. That agrees with `emPerUnit`, which is also measured on the em; with the plain
        // size, glyphs and kerning would scale differently.
        range.font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
        range.array_of_unicode_codepoints = cps.data();
        range.num_chars = static_cast<int>(cps.size());
        range.chardata_for_range = chars.data();
        // The result is kept and tested after PackEnd, so the packer's working memory is released
        // whether or not the glyphs fit.
        const bool packedAll = stbtt_PackFontRanges(&pc, data, 0, &range, 1) != 0;
        stbtt_PackEnd(&pc);
        if (packedAll) return true;
    }
    return false;
}

// Kerning comes either from the font's table, which names glyphs by index, or from asking about
// characters, which are looked up by code. Each way has its own map to slots, and both maps hold
// -1 where there is no slot.
void ReadKerning(const stbtt_fontinfo& info, const std::vector<int>& slotOfGlyphIndex,
                 const std::array<int, 256>& slotOf, FontBake& out) {
    auto addPair = [&](int left, int right, int units) {
        // The test must come before the narrowing below: a missing slot of -1 would turn into
        // 65535 as a 16-bit number. Pairs with no adjustment are dropped to keep the list short.
        if (left < 0 || right < 0 || units == 0) return;
        out.kerning.push_back(
            {static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right), units});
    };
    const int tableLength = stbtt_GetKerningTableLength(&info);
    if (tableLength > 0) {
        std::vector<stbtt_kerningentry> table(static_cast<std::size_t>(tableLength));
        stbtt_GetKerningTable(&info, table.data(), tableLength);
        // The table covers the whole font, so many of its glyphs were not baked. Those, and
        // indices outside the map, become -1 and addPair drops the pair.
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
    // The key holds the left slot in its upper 16 bits, so (1, 2) becomes 65538 and pairs order by
    // left, then right. The sort must be stable, and must come before `unique`, which drops only
    // adjacent repeats and keeps the first of them.
    std::stable_sort(out.kerning.begin(), out.kerning.end(),
                     [&](const auto& x, const auto& y) { return key(x) < key(y); });
    out.kerning.erase(std::unique(out.kerning.begin(), out.kerning.end(),
                                  [&](const auto& x, const auto& y) { return key(x) == key(y); }),
                      out.kerning.end());
}

// Besides NaN and infinity this refuses a magnitude of a million or more, far beyond any position
// in a picture of at most 4096 pixels a side.
bool Finite(float v) {
    return std::isfinite(v) && std::fabs(v) < 1e6f;
}

}  // namespace

bool BakeFont(std::span<const std::uint8_t> ttf, int pixelSize, std::string_view name,
              FontBake& out, std::string& error, std::u32string_view beyondAscii) {
    // Cleared before the first check, so a refused size, character or font leaves an empty bake
    // and not the caller's earlier one.
    out = FontBake{};
    if (pixelSize < 4 || pixelSize > 256) {
        error = "pixel size " + std::to_string(pixelSize) + " is out of range";
        return false;
    }
    for (char32_t c : beyondAscii) {
        // This limit is also what lets `slotOf` be indexed by codepoint without a bounds test
        // further down: no code above 0xFF gets past here.
        if (c < 0xA0 || c > 0xFF) {
            char named[32];
            std::snprintf(named, sizeof named, "U+%04X", static_cast<unsigned>(c));
            error = std::string(named) + " is not a Latin-1 character beyond ASCII";
            return false;
        }
    }
    std::vector<int> cps = BakedCodepoints(beyondAscii);
    stbtt_fontinfo info{};
    if (!OpenFont(ttf, cps, info, error)) return false;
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
    // Maps a codepoint to its slot. It is filled with -1 because 0 is a real slot, the first
    // glyph's.
    std::array<int, 256> slotOf;
    slotOf.fill(-1);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const int codepoint = cps[i];
        const int glyphIndex = stbtt_FindGlyphIndex(&info, codepoint);
        // Index 0 is the font's missing-glyph shape. The space is kept even then, so a bake has at
        // least one glyph, as CheckFontBake and the metrics text require.
        if (glyphIndex == 0 && codepoint != ' ') continue;  // not in the font
        const int slot = static_cast<int>(out.glyphs.size());
        slotOf[static_cast<std::size_t>(codepoint)] = slot;
        if (glyphIndex >= 0 && glyphIndex < static_cast<int>(slotOfGlyphIndex.size())) {
            slotOfGlyphIndex[static_cast<std::size_t>(glyphIndex)] = slot;
        }
        // The box is found by `i`, the place in `cps`, and not by `slot`. The two drift apart
        // after a skipped character: if '!' is missing, '"' has i = 2 but slot 1.
        const stbtt_packedchar& p = chars[i];
        out.glyphs.push_back({static_cast<char32_t>(codepoint), p.x0, p.y0, p.x1, p.y1, p.xoff,
                              p.yoff, p.xoff2, p.yoff2, p.xadvance});
    }
    ReadKerning(info, slotOfGlyphIndex, slotOf, out);
    stbtt_GetFontVMetrics(&info, &out.ascent, &out.descent, &out.lineGap);
    // The size of one font unit for an em of one pixel, so units * emPerUnit * pixelSize gives
    // pixels. In a font of 2048 units per em, 1024 units at size 16 come to 8 pixels.
    out.emPerUnit = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    return true;
}

// Stops at the first problem. The order matters: the picture's size is settled before the glyph
// boxes are held against it, and the glyph count before kerning slots are.
bool CheckFontBake(const FontBake& bake, std::string& error) {
    if (bake.pixelSize < 4 || bake.pixelSize > 256) {
        error = "pixel size " + std::to_string(bake.pixelSize) + " is out of range";
        return false;
    }
    // The sides are limited before they are multiplied, and the cast makes the product a size_t,
    // so the largest accepted picture is 16777216 bytes.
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
        // Boxes are half-open: x1 may equal the picture's width, and x0 may equal x1, which leaves
        // room for a glyph with no pixels such as the space.
        const bool inside = g.x0 >= 0 && g.y0 >= 0 && g.x0 <= g.x1 && g.y0 <= g.y1 &&
                            g.x1 <= bake.width && g.y1 <= bake.height;
        const bool finite = Finite(g.xoff) && Finite(g.yoff) && Finite(g.xoff2) &&
                            Finite(g.yoff2) && Finite(g.xadvance);
        // The range test stands before `seen[g.codepoint]` because it guards that index. A
        // codepoint listed a second time is refused here too.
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

// The layout is built by hand to keep one glyph to a line. The coverage is not part of the text;
// only the width and height that the picture must match are.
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
    // The comma after the column heading relies on at least one glyph following; with none the
    // text would not be valid JSON. CheckFontBake requires that glyph.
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
        // The separator goes before each pair, so the heading alone still closes correctly when
        // there is no kerning. A new line starts at pairs 0, 8, 16 and so on.
        text += i % 8 == 0 ? ",\n    " : ", ";
        text += "[" + std::to_string(k.left) + ", " + std::to_string(k.right) + ", " +
                std::to_string(k.units) + "]";
    }
    text += "\n  ]\n}\n";
    return text;
}

namespace {

// Lets a unique_ptr give the decoder's buffer back through the decoder's own function, on each way
// out of ReadFontBake.
struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// A number next, read; anything else is left for the caller to name.
bool NumberNext(JsonCursor& in, JsonNumber& n) {
    // Looking before reading means a wrong kind of value is not handed to the number parser. The
    // caller can then tell a misplaced value from broken JSON by asking `failed()`.
    const char c = in.Peek();
    return (c == '-' || (c >= '0' && c <= '9')) && in.Number(n);
}

// A row of numbers, `[a, b, ...]`, of exactly `count` items.
bool ReadRow(JsonCursor& in, JsonNumber* row, std::size_t count) {
    if (in.Peek() != '[' || !in.Take('[')) return false;
    bool first = true;
    std::size_t n = 0;
    while (in.NextItem(first)) {
        // The count is tested before `row[n++]` is used, so an item too many is refused and never
        // written past the end. For a count of 3, the fourth item finds n == 3.
        if (n == count || !NumberNext(in, row[n++])) return false;
    }
    // NextItem also ends the loop when the text is broken, so the end of the loop alone does not
    // prove a complete row.
    return !in.failed() && n == count;
}

bool Whole(const JsonNumber& n, int& value) {
    if (n.kind == JsonNumber::Kind::Float) return false;
    // An unsigned number is cut to 2^40 before the cast. Without that, 18446744073709551615 would
    // turn into -1 and pass the range test; cut, it is still too big for an int and is refused.
    const std::int64_t v =
        n.kind == JsonNumber::Kind::Unsigned
            ? static_cast<std::int64_t>(std::min<std::uint64_t>(n.u, std::uint64_t{1} << 40))
            : n.i;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(v);
    return true;
}

// A list that opens with the text naming its columns, then a row of numbers for each item.
template <typename Take>
bool ReadRows(JsonCursor& in, std::size_t columns, const char* name, std::string& error,
              Take&& take) {
    std::string_view heading;
    if (!in.Take('[') || in.Peek() != '"' || !in.String(heading)) {
        error = std::string("needs a ") + name + " list";
        return false;
    }
    // Room for the widest row, a glyph's ten columns; `columns` must not exceed it.
    JsonNumber row[10];
    // Counting starts at 1 because the heading is item 0 of the JSON list, so the number in an
    // error is the real index there.
    for (std::size_t i = 1; in.Peek() == ','; ++i) {
        // `take` runs only on a complete row, and may still refuse it for its values. Rows
        // accepted earlier stay in the bake; ReadFontBake throws them away on failure.
        if (!in.Take(',') || !ReadRow(in, row, columns) || !take(row)) {
            if (in.failed() || in.Peek() == '\0') {  // broken, or cut short
                error = "is not valid JSON";
            } else {
                error = std::string(name) + "[" + std::to_string(i) + "] is not " +
                        (columns == 10 ? "ten numbers" : "three whole numbers");
            }
            return false;
        }
    }
    if (!in.Take(']')) {
        error = std::string("its ") + name + " list is not valid JSON";
        return false;
    }
    return true;
}

// The metrics text, read in one pass straight into the bake.
bool ReadMetrics(std::string_view text, FontBake& out, std::string& error) {
    JsonCursor in(text);
    if (in.Peek() != '{' || !in.Take('{')) {
        error = "is not a JSON object";
        return false;
    }
    // One bit for each required key. Together the ten bits make 1023, so a single comparison at
    // the end shows whether one was missing.
    enum : unsigned {
        kFont = 1,
        kSize = 2,
        kWidth = 4,
        kHeight = 8,
        kAscent = 16,
        kDescent = 32,
        kGap = 64,
        kScale = 128,
        kGlyphs = 256,
        kKerning = 512,
        kAll = 1023
    };
    unsigned seen = 0;
    const struct {
        std::string_view key;
        int* value;
        unsigned field;
    } wholes[] = {{"pixelSize", &out.pixelSize, kSize}, {"width", &out.width, kWidth},
                  {"height", &out.height, kHeight},     {"ascent", &out.ascent, kAscent},
                  {"descent", &out.descent, kDescent},  {"lineGap", &out.lineGap, kGap}};
    bool first = true;
    std::string_view key;
    // `error` is both the result and the loop's stop signal, so it must be empty on entry.
    while (error.empty() && in.NextKey(first, key)) {
        const std::string named(key);  // the key's text may go with the next string read
        bool ok = true;
        unsigned field = 0;
        // The six whole-number fields share one path through this table, whose pointers write
        // straight into `out`.
        const auto whole = std::find_if(std::begin(wholes), std::end(wholes),
                                        [&key](const auto& w) { return w.key == key; });
        if (whole != std::end(wholes)) {
            JsonNumber n;
            ok = NumberNext(in, n) && Whole(n, *whole->value);
            field = whole->field;
        } else if (key == "font") {
            std::string_view font;
            ok = in.Peek() == '"' && in.String(font);
            out.name = std::string(font);
            field = kFont;
        } else if (key == "emPerUnit") {
            JsonNumber n;
            ok = NumberNext(in, n);
            out.emPerUnit = static_cast<float>(n.AsDouble());
            field = kScale;
        } else if (key == "glyphs") {
            field = kGlyphs;
            ok = ReadRows(in, 10, "glyphs", error, [&out](const JsonNumber* n) {
                FontBake::Glyph g;
                int codepoint = 0;
                // A negative codepoint is refused before it becomes an unsigned char32_t. The
                // upper limit and repeats are left to CheckFontBake.
                if (!Whole(n[0], codepoint) || codepoint < 0 || !Whole(n[1], g.x0) ||
                    !Whole(n[2], g.y0) || !Whole(n[3], g.x1) || !Whole(n[4], g.y1)) {
                    return false;
                }
                g.codepoint = static_cast<char32_t>(codepoint);
                // Columns 5 to 9, in the order FontBakeMetrics writes them.
                float* reals[] = {&g.xoff, &g.yoff, &g.xoff2, &g.yoff2, &g.xadvance};
                for (int i = 0; i < 5; ++i) *reals[i] = static_cast<float>(n[5 + i].AsDouble());
                out.glyphs.push_back(g);
                return true;
            });
        } else if (key == "kerning") {
            field = kKerning;
            ok = ReadRows(in, 3, "kerning", error, [&out](const JsonNumber* n) {
                int left = 0, right = 0, units = 0;
                // Both slots must fit 16 bits before they are narrowed, or 65536 would quietly
                // become slot 0. Whether the slots exist is checked once all glyphs are known,
                // since the keys may come in either order.
                if (!Whole(n[0], left) || !Whole(n[1], right) || !Whole(n[2], units) || left < 0 ||
                    right < 0 || left > 0xFFFF || right > 0xFFFF) {
                    return false;
                }
                out.kerning.push_back(
                    {static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right), units});
                return true;
            });
        } else {
            // An unknown key is stepped over and sets no bit, so extra keys do no harm.
            ok = in.Skip();
        }
        // ReadRows may already have named the exact row; its message is kept over this general
        // one.
        if (!ok && error.empty()) {
            error = in.failed() ? "is not valid JSON" : "its \"" + named + "\" is not a number";
        }
        seen |= field;
    }
    // The loop also ends on broken text, and text after the closing brace is refused as well.
    if (error.empty() && (in.failed() || !in.AtEnd())) error = "is not valid JSON";
    if (error.empty() && seen != kAll) {
        error =
            "needs font, pixelSize, width, height, ascent, descent, lineGap, emPerUnit, "
            "glyphs and kerning";
    }
    return error.empty();
}

}  // namespace

bool ReadFontBake(std::span<const std::uint8_t> metrics, std::span<const std::uint8_t> png,
                  FontBake& out, std::string& error) {
    out = FontBake{};
    const std::string_view text(reinterpret_cast<const char*>(metrics.data()), metrics.size());
    if (!ReadMetrics(text, out, error)) {
        out = FontBake{};
        return false;
    }
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, StbFree> pixels;
    // The decoder takes its length as an int, so a larger buffer is not passed on; the cast would
    // change its size.
    if (!png.empty() && png.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        // The final 1 asks for a single channel, giving one byte a pixel whatever the file stores.
        // `channels` receives the file's own count and is not used.
        pixels.reset(stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                           &height, &channels, 1));
    }
    if (!pixels) {
        const char* reason = png.empty() ? "no image data" : stbi_failure_reason();
        error = std::string("cannot decode its picture: ") + (reason ? reason : "unknown format");
        out = FontBake{};
        return false;
    }
    // Both sizes must agree before the copy, because glyph boxes are in pixels of the picture the
    // metrics describe.
    if (width != out.width || height != out.height) {
        error = "its picture is " + std::to_string(width) + "x" + std::to_string(height) +
                ", not " + std::to_string(out.width) + "x" + std::to_string(out.height);
        out = FontBake{};
        return false;
    }
    // The pixels are copied into the bake, so the decoder's buffer can go when the function
    // returns.
    out.coverage.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height);
    if (!CheckFontBake(out, error)) {
        out = FontBake{};
        return false;
    }
    return true;
}

}  // namespace platform
