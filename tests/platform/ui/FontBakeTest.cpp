/*
 * Checks that a font baked to a metrics text and a picture stands in exactly for the font loaded
 * from its .ttf. The font's bytes and its full bake are made once and shared; tests turn the bake
 * into text and PNG, read that back or hand it to a Font, and compare the results without
 * tolerance. The tests of damage alter copies of the bake and expect a refusal that names the
 * problem and leaves the box font in use. A smaller bake is compared glyph by glyph with the full
 * one, matched by character because its slots and atlas positions differ.
 */
#include "platform/ui/FontBake.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Log.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/store/Files.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/TextLayout.hpp"
#include "support/Program.hpp"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The macro has to be a string literal, as it is joined to the rest of the path when compiled.
const char* const kFontPath = ROLLWAY_SOURCE_ART_DIR "/fonts/GameFont.ttf";

// The file is read on the first call and kept for the whole run. A failed read is therefore
// reported only in the test that calls first; later ones get the same bytes without a message. The
// check is an EXPECT because an ASSERT returns without a value, which this lambda cannot do.
const Bytes& GameFontFile() {
    static const Bytes bytes = [] {
        Bytes b;
        std::string error;
        EXPECT_TRUE(ReadFileBytes(kFontPath, b, error)) << error;
        return b;
    }();
    return bytes;
}

// Baked once like the bytes above. Callers share the object, so a test that wants to change it
// must take a copy.
const FontBake& GameFontBake() {
    static const FontBake bake = [] {
        FontBake b;
        std::string error;
        EXPECT_TRUE(BakeFont(GameFontFile(), Font::kDefaultPixelSize, "GameFont.ttf", b, error))
            << error;
        return b;
    }();
    return bake;
}

// The coverage as a picture the way a bake's file holds it (grey in every channel).
Bytes PictureOf(const FontBake& bake) {
    // Four bytes for each texel, all starting at 255 so that alpha stays opaque; the loop then
    // overwrites just the three colour bytes. A coverage of 128 becomes 128, 128, 128, 255.
    Bytes rgba(bake.coverage.size() * 4, 255);
    for (std::size_t i = 0; i < bake.coverage.size(); ++i) {
        std::memset(&rgba[i * 4], bake.coverage[i], 3);
    }
    Bytes png;
    std::string error;
    EXPECT_TRUE(EncodePng(bake.width, bake.height, rgba, png, error)) << error;
    return png;
}

Bytes TextBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Written bytes may still sit in the stream's buffer, so the result is taken after the flush,
    // when a full disk would show. A file that failed to open also ends up false here.
    return static_cast<bool>(out.flush());
}

// Everything a text's look is made of: the atlas's pixels, every glyph, the kerning between
// every pair of printable ASCII characters, the vertical metrics and the quads of a laid-out
// line.
void ExpectSameFont(const Font& a, const Font& b) {
    EXPECT_EQ(a.loaded(), b.loaded());
    EXPECT_EQ(a.name(), b.name());
    EXPECT_EQ(a.pixelSize(), b.pixelSize());
    EXPECT_EQ(a.atlas().name, b.atlas().name);
    EXPECT_EQ(a.atlas().width, b.atlas().width);
    EXPECT_EQ(a.atlas().height, b.atlas().height);
    // Compared inside EXPECT_TRUE so that a difference prints the short message and not the pixel
    // data.
    EXPECT_TRUE(a.atlas().rgba == b.atlas().rgba) << "the glyph pictures differ";
    EXPECT_EQ(a.atlas().linearFilter, b.atlas().linearFilter);
    EXPECT_EQ(a.ascent(), b.ascent());
    EXPECT_EQ(a.descent(), b.descent());
    EXPECT_EQ(a.lineHeight(), b.lineHeight());
    // The range runs past 0xFF, the last character a bake may hold, and takes in the control
    // characters too, so the glyph returned for a missing character is compared as well as the
    // real ones.
    for (char32_t c = 0; c < 0x110; ++c) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(a.HasGlyph(c), b.HasGlyph(c));
        const Glyph& x = a.GetGlyph(c);
        const Glyph& y = b.GetGlyph(c);
        EXPECT_EQ(x.codepoint, y.codepoint);
        EXPECT_EQ(x.slot, y.slot);
        EXPECT_EQ(x.visible, y.visible);
        // The fields are gathered in the same order on both sides. In a failure message field 0 is
        // the advance, 1 to 4 are the box and 5 to 8 the texture coordinates.
        const float fx[] = {x.advance, x.x0, x.y0, x.x1, x.y1, x.u0, x.v0, x.u1, x.v1};
        const float fy[] = {y.advance, y.x0, y.y0, y.x1, y.y1, y.u0, y.v0, y.u1, y.v1};
        for (std::size_t i = 0; i < std::size(fx); ++i) EXPECT_EQ(fx[i], fy[i]) << "field " << i;
    }
    // Counts the pairs with a non-zero kerning among the 94 * 94 = 8836 tried. If there were none,
    // the comparison would pass without having tested any kerning data.
    int kerned = 0;
    for (char32_t l = 0x21; l <= 0x7E; ++l) {
        for (char32_t r = 0x21; r <= 0x7E; ++r) {
            const float k = a.Kerning(a.GetGlyph(l), a.GetGlyph(r));
            EXPECT_EQ(k, b.Kerning(b.GetGlyph(l), b.GetGlyph(r)));
            kerned += k != 0;
        }
    }
    EXPECT_GT(kerned, 0) << "a font without kerning proves little";
    std::vector<GlyphQuad> qa, qb;
    // The capitals bring kerning into the line, and the escapes are the UTF-8 bytes of two
    // characters beyond ASCII, so decoding and the upper half of Latin-1 take part too. The size
    // 83 is not the baked one, so the quads are also scaled.
    const std::string text = "AVATAR Wave, 1234 coins! Caf\xc3\xa9 \xc2\xa9";
    const TextExtents ea = LayoutText(a, text, 83, {}, 400, qa);
    const TextExtents eb = LayoutText(b, text, 83, {}, 400, qb);
    EXPECT_EQ(ea.width, eb.width);
    EXPECT_EQ(ea.lines, eb.lines);
    // Must stop the function on a mismatch, because the loop below indexes both lists by the
    // length of the first.
    ASSERT_EQ(qa.size(), qb.size());
    for (std::size_t i = 0; i < qa.size(); ++i) {
        // Compares the raw bytes, which is stricter than comparing floats: 0 and -0 would differ.
        // It relies on the quad having no padding that could hold stray values.
        EXPECT_EQ(std::memcmp(&qa[i], &qb[i], sizeof(GlyphQuad)), 0) << "quad " << i;
    }
}

// A bake written out (metrics text and picture) and read back makes the very font the .ttf
// makes: text drawn from it looks the same, pixel for pixel.
TEST(FontBake, TheFontFromItsBakeIsTheFontFromTheFile) {
    Log log;
    Font fromFile;
    ASSERT_TRUE(fromFile.Load(kFontPath, log));
    FontBake read;
    std::string error;
    ASSERT_TRUE(ReadFontBake(TextBytes(FontBakeMetrics(GameFontBake())), PictureOf(GameFontBake()),
                             read, error))
        << error;
    // Writing the bake that was read must give the same text again, which shows that no number
    // lost precision on its way through the text.
    EXPECT_EQ(FontBakeMetrics(read), FontBakeMetrics(GameFontBake()));
    EXPECT_TRUE(read.coverage == GameFontBake().coverage);
    Font fromBake;
    ASSERT_TRUE(fromBake.LoadBake(read, log));
    ExpectSameFont(fromFile, fromBake);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    // As the web build writes it: no layout, whole floats without their ".0".
    std::string compact;
    // Newlines go, and so do spaces after a comma, a colon or another space, so "pixelSize": 64
    // loses its gap. A single space between words inside a string follows a letter and is kept.
    for (char c : FontBakeMetrics(GameFontBake())) {
        if (c == '\n' || (c == ' ' && !compact.empty() &&
                          (compact.back() == ',' || compact.back() == ':' ||
                           compact.back() == ' ' || compact.back() == '\n')))
            continue;
        compact += c;
    }
    // Erasing two characters leaves the comma or bracket in place: 12.0, becomes 12, while 0.50,
    // does not match. Each pass removes one match, so the search ends when none is left.
    for (std::size_t at; (at = compact.find(".0,")) != std::string::npos;) compact.erase(at, 2);
    for (std::size_t at; (at = compact.find(".0]")) != std::string::npos;) compact.erase(at, 2);
    FontBake readCompact;
    ASSERT_TRUE(ReadFontBake(TextBytes(compact), PictureOf(GameFontBake()), readCompact, error))
        << error;
    // The compact text is compared after being read and written again, so the reader must take a
    // whole number where a float is meant and arrive at the same value.
    EXPECT_EQ(FontBakeMetrics(readCompact), FontBakeMetrics(GameFontBake()));

    // The same bake once more by way of real files, which also covers LoadBaked opening and
    // pairing the two.
    TempFolder folder("font-bake");
    const std::string metrics = FontBakeMetrics(GameFontBake());
    const Bytes picture = PictureOf(GameFontBake());
    ASSERT_TRUE(Write(folder / "f.json", TextBytes(metrics)));
    ASSERT_TRUE(Write(folder / "f.png", picture));
    Font fromFiles;
    ASSERT_TRUE(fromFiles.LoadBaked(folder / "f.json", folder / "f.png", log));
    ExpectSameFont(fromFile, fromFiles);
}

// A damaged or hostile bake is refused with its problem named; the font stays what it was (the
// box font), so text still shows.
TEST(FontBake, ADamagedBakeIsNamedAndTheBoxFontKept) {
    struct Case {
        const char* what;
        std::function<void(std::string& metrics, Bytes& picture)> damage;
        std::string says;
    };
    // The assertion keeps a case honest: if the writer's format changed and the text were no
    // longer found, the bake would go undamaged. An ASSERT only returns from this lambda, so the
    // case carries on after the failure is recorded. Only the first occurrence is replaced.
    auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // A glyph's row opens with its code point, so the edits at [65 and [66 hit the rows of A and
    // B. Turning [66 into [65 gives A twice, and putting an extra 1 after 65 makes a row of eleven
    // numbers.
    const std::vector<Case> cases = {
        {"not JSON", [](std::string& m, Bytes&) { m = "{"; }, "is not valid JSON"},
        {"not an object", [](std::string& m, Bytes&) { m = "[1]"; }, "is not a JSON object"},
        {"a size in words",
         [&](std::string& m, Bytes&) { replace(m, "\"pixelSize\": 64", "\"pixelSize\": \"big\""); },
         "its \"pixelSize\" is not a number"},
        {"no size", [&](std::string& m, Bytes&) { replace(m, "\"pixelSize\"", "\"size\""); },
         "needs font, pixelSize"},
        {"a glyph of eleven numbers",
         [&](std::string& m, Bytes&) { replace(m, "[65, ", "[65, 1, "); }, "is not ten numbers"},
        {"a picture of another size",
         [&](std::string& m, Bytes&) { replace(m, "\"height\": 512", "\"height\": 256"); },
         "its picture is 1024x512, not 1024x256"},
        {"a character beyond Latin-1",
         [&](std::string& m, Bytes&) { replace(m, "[65, ", "[300, "); }, "not a Latin-1 character"},
        {"a character twice", [&](std::string& m, Bytes&) { replace(m, "[66, ", "[65, "); },
         "not a Latin-1 character of its own"},
        {"kerning past the glyphs",
         [&](std::string& m, Bytes&) {
             // The digits are put in front of the first pair's left slot, so a slot 3 would become
             // 993. That is past the end for any slot, since a bake has at most 256 characters.
             replace(m, "\"left right units\",\n    [", "\"left right units\",\n    [99");
         },
         "is not between two of its glyphs"},
        {"pixel size zero",
         [&](std::string& m, Bytes&) { replace(m, "\"pixelSize\": 64", "\"pixelSize\": 0"); },
         "pixel size 0 is out of range"},
        {"no picture", [](std::string&, Bytes& p) { p.clear(); }, "cannot decode its picture"},
        {"a picture cut short", [](std::string&, Bytes& p) { p.resize(p.size() / 2); },
         "cannot decode its picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Text and picture are made afresh for each case, so one case's damage cannot reach the
        // next.
        std::string metrics = FontBakeMetrics(GameFontBake());
        Bytes picture = PictureOf(GameFontBake());
        c.damage(metrics, picture);
        FontBake read;
        std::string error;
        EXPECT_FALSE(ReadFontBake(TextBytes(metrics), picture, read, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // A refused read must hand back nothing, even when the fault is found late, such as in the
        // kerning after the glyphs.
        EXPECT_TRUE(read.glyphs.empty() && read.coverage.empty());

        TempFolder folder("font-bake");
        ASSERT_TRUE(Write(folder / "f.json", TextBytes(metrics)));
        ASSERT_TRUE(Write(folder / "f.png", picture));
        Log log;
        Font font;
        // The same damage again through the files. Here the reason must reach the log, along with
        // the metrics file's name and the fallback to the box font.
        EXPECT_FALSE(font.LoadBaked(folder / "f.json", folder / "f.png", log));
        EXPECT_TRUE(log.Contains("font 'f.json': ", LogLevel::Error));
        EXPECT_TRUE(log.Contains(c.says, LogLevel::Error));
        EXPECT_TRUE(log.Contains("using the box font", LogLevel::Error));
        EXPECT_FALSE(font.loaded());
        EXPECT_EQ(font.name(), "box");
    }
}

// A bake of fewer characters packs them into a smaller picture, but each glyph it holds is the
// full bake's, pixel for pixel and in every measure, and so is each kerning pair between them;
// a character beyond Latin-1 is refused.
TEST(FontBake, ABakeOfSomeCharactersHoldsTheSameGlyphs) {
    FontBake some;
    std::string error;
    // The characters given are added to printable ASCII, not used in place of it. That makes 0x7F
    // - 0x20 = 95 characters plus these two, 97 glyphs in all.
    ASSERT_TRUE(BakeFont(GameFontFile(), Font::kDefaultPixelSize, "GameFont.ttf", some, error,
                         U"\u00b7\u00d7"))
        << error;
    const FontBake& all = GameFontBake();
    EXPECT_LT(some.width * some.height, all.width * all.height);
    ASSERT_EQ(some.glyphs.size(), 0x7Fu - 0x20u + 2u);
    // Slots are numbered by position in each bake, so the same character may have different slots
    // in the two. This finds the full bake's slot by code point; 256 entries are enough for
    // Latin-1, and -1 marks a character it lacks.
    std::vector<int> slotInAll(256, -1);
    for (std::size_t i = 0; i < all.glyphs.size(); ++i) {
        slotInAll[all.glyphs[i].codepoint] = static_cast<int>(i);
    }
    for (const FontBake::Glyph& g : some.glyphs) {
        SCOPED_TRACE(static_cast<int>(g.codepoint));
        // Has to stop the test, since a -1 would become a huge index in the next line.
        ASSERT_GE(slotInAll[g.codepoint], 0);
        const FontBake::Glyph& h = all.glyphs[static_cast<std::size_t>(slotInAll[g.codepoint])];
        // Only the extent is compared, because the packer may put the glyph elsewhere in the
        // smaller atlas. The offsets and the advance do not depend on that place and must match
        // exactly.
        EXPECT_EQ(g.x1 - g.x0, h.x1 - h.x0);
        EXPECT_EQ(g.y1 - g.y0, h.y1 - h.y0);
        EXPECT_EQ(g.xoff, h.xoff);
        EXPECT_EQ(g.yoff, h.yoff);
        EXPECT_EQ(g.xoff2, h.xoff2);
        EXPECT_EQ(g.yoff2, h.yoff2);
        EXPECT_EQ(g.xadvance, h.xadvance);
        // With the packer's margin around it: what linear filtering reads at its edges.
        for (int y = -1; y <= g.y1 - g.y0; ++y) {
            // Runs one texel past the box on both sides: a glyph 10 wide is read from -1 to 10,
            // twelve columns.
            for (int x = -1; x <= g.x1 - g.x0; ++x) {
                auto at = [](const FontBake& b, int px, int py) -> int {
                    // The margin of a glyph at the atlas's edge may fall outside the picture; it
                    // counts as empty there.
                    if (px < 0 || py < 0 || px >= b.width || py >= b.height) return 0;
                    return b.coverage[static_cast<std::size_t>(py) * b.width + px];
                };
                ASSERT_EQ(at(some, g.x0 + x, g.y0 + y), at(all, h.x0 + x, h.y0 + y))
                    << "at " << x << "," << y;
            }
        }
    }
    // The pairs between ASCII characters, by character.
    auto asciiPairs = [](const FontBake& b) {
        // The pairs are stored by slot, so they are turned into characters before comparing. Pairs
        // with a character beyond ASCII are dropped, as the small bake has just two of those. The
        // lists are compared in order, so both bakes must also store their pairs in the same
        // sequence.
        std::vector<std::tuple<char32_t, char32_t, int>> out;
        for (const FontBake::KernPair& p : b.kerning) {
            const char32_t l = b.glyphs[p.left].codepoint, r = b.glyphs[p.right].codepoint;
            if (l < 0x7F && r < 0x7F) out.emplace_back(l, r, p.units);
        }
        return out;
    };
    EXPECT_EQ(asciiPairs(some), asciiPairs(all));

    FontBake refused;
    // U+0100 is the first character after Latin-1, so it tests the limit itself.
    EXPECT_FALSE(BakeFont(GameFontFile(), Font::kDefaultPixelSize, "GameFont.ttf", refused, error,
                          U"\u0100"));
    EXPECT_NE(error.find("U+0100"), std::string::npos) << error;
}

// A bake made in code is held to the same checks as one read from files.
TEST(FontBake, ABakeOutOfRangeIsRefusedByTheFont) {
    struct Case {
        const char* what;
        std::function<void(FontBake&)> damage;
        std::string says;
    };
    // Each entry breaks one rule and leaves the rest of the bake valid, so the message can only
    // come from that rule. The coverage is one byte short of width times height, and the glyph's
    // box ends a single texel past the picture.
    const std::vector<Case> cases = {
        {"coverage short", [](FontBake& b) { b.coverage.pop_back(); }, "its picture is not"},
        {"no glyphs", [](FontBake& b) { b.glyphs.clear(); }, "it has 0 glyphs"},
        {"a box past the right edge", [](FontBake& b) { b.glyphs[5].x1 = b.width + 1; },
         "glyph 5 is not"},
        {"an endless advance",
         [](FontBake& b) { b.glyphs[3].xadvance = std::numeric_limits<float>::infinity(); },
         "glyph 3 is not"},
        {"no scale", [](FontBake& b) { b.emPerUnit = 0; }, "vertical metrics"},
        {"a kerning slot past the glyphs",
         [](FontBake& b) {
             // Slot 0 exists, so only the right-hand slot is out of range and both ends of a pair
             // have to be checked.
             b.kerning.push_back({0, 999, -40});
         },
         "kerning pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the damage would otherwise spread to the other tests through the shared
        // bake.
        FontBake bake = GameFontBake();
        c.damage(bake);
        Log log;
        Font font;
        EXPECT_FALSE(font.LoadBake(bake, log));
        EXPECT_TRUE(log.Contains(c.says, LogLevel::Error)) << log.Lines().back().text;
        EXPECT_FALSE(font.loaded());
    }
}

}  // namespace
}  // namespace platform
