/*
 * Follows text from the font file to the canvas: glyph metrics and atlas first, then layout into
 * glyph quads, then the vertices and batches of the Text component. Layout tests call LayoutText
 * and MeasureText directly, while the component tests build a scene and read results after a Step.
 * Expected sizes mostly come from the font's own metrics or from a second measurement, with some
 * slack where the glyphs' shapes matter. A label holds only a pointer to its font, so each scene
 * test declares the font before the harness and it outlives the scene.
 */
#include "platform/ui/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Log.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/TextLayout.hpp"
#include "platform/ui/UiResources.hpp"
#include "support/UiScene.hpp"

namespace platform {
namespace {

// The build must define the macro as a string literal, since the two parts are joined at compile
// time.
const char* const kFontPath = ROLLWAY_SOURCE_ART_DIR "/fonts/GameFont.ttf";

// The game's font, baked for one test.
Font GameFont() {
    Font font;
    Log log;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure
    // the caller still gets a font, the one without the game's glyphs. The log is tested for lines
    // before back(), which needs at least one.
    EXPECT_TRUE(font.Load(kFontPath, log)) << (log.Lines().empty() ? "" : log.Lines().back().text);
    return font;
}

// Advances are in em units, so they are multiplied by the size. Kerning is left out, which makes
// this the yardstick for seeing its effect.
float AdvanceSum(const Font& font, std::u32string_view text, float size) {
    float x = 0;
    for (char32_t c : text) x += font.GetGlyph(c).advance * size;
    return x;
}

struct QuadBounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
QuadBounds BoundsOf(const std::vector<GlyphQuad>& quads) {
    QuadBounds b;
    for (const GlyphQuad& q : quads) {
        b.x0 = std::min(b.x0, q.x0);
        b.y0 = std::min(b.y0, q.y0);
        b.x1 = std::max(b.x1, q.x1);
        b.y1 = std::max(b.y1, q.y1);
    }
    return b;
}

TEST(Font, LoadsTheGameFont) {
    const Font font = GameFont();
    ASSERT_TRUE(font.loaded());
    EXPECT_EQ(font.pixelSize(), Font::kDefaultPixelSize);
    const Texture& atlas = font.atlas();
    EXPECT_GE(atlas.width, 256);
    EXPECT_EQ(atlas.rgba.size(), static_cast<std::size_t>(atlas.width * atlas.height * 4));
    EXPECT_TRUE(atlas.linearFilter);
    EXPECT_GT(font.ascent(), 0.5f);
    EXPECT_LT(font.descent(), 0);
    // Descent is negative, so the difference is the full height of a line; line height may equal
    // it but not fall below.
    EXPECT_GT(font.lineHeight(), font.ascent() - font.descent() - 1e-6f);
    for (char32_t c : {U'A', U'z', U'0', U'?', U'\u00e9', U'\u00fc', U'\u00a9'}) {
        EXPECT_TRUE(font.HasGlyph(c)) << static_cast<int>(c);
        // Comparing the code point shows that this is the character's own glyph and not the '?'
        // used for unknown ones.
        EXPECT_EQ(font.GetGlyph(c).codepoint, c);
    }
    const Glyph& a = font.GetGlyph(U'A');
    EXPECT_TRUE(a.visible);
    EXPECT_GT(a.advance, 0.5f);
    EXPECT_GT(a.y1, 0.6f);  // cap height, em units
    EXPECT_GT(a.u1, a.u0);
    EXPECT_GT(a.v1, a.v0);
    EXPECT_FALSE(font.GetGlyph(U' ').visible);
    // Kerning pulls A and V together.
    EXPECT_LT(font.Kerning(a, font.GetGlyph(U'V')), 0);
    // Outside Latin-1: the '?' glyph.
    EXPECT_FALSE(font.HasGlyph(U'\u6f22'));
    EXPECT_EQ(font.GetGlyph(U'\u6f22').codepoint, U'?');
}

TEST(Font, MissingOrBadFileLogsAndKeepsTheBoxFont) {
    Log log;
    Font font;
    EXPECT_FALSE(font.Load("/nonexistent/NoFont.ttf", log));
    EXPECT_TRUE(log.Contains("NoFont.ttf", LogLevel::Error));
    EXPECT_FALSE(font.loaded());
    const std::string junk = "definitely not a font, just some text bytes";
    EXPECT_FALSE(font.LoadFromMemory(
        std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()), log));
    // One error from the missing file and one from the junk bytes.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);

    // The box font still lays text out: one box per visible character.
    std::vector<GlyphQuad> quads;
    TextExtents e = LayoutText(font, "GO ON", 100, {}, 0, quads);
    EXPECT_EQ(quads.size(), 4u);
    EXPECT_GT(e.width, 200);
    EXPECT_EQ(e.lines, 1);
    // The character is laid out as a box, yet the font does not claim to have it.
    EXPECT_FALSE(font.HasGlyph(U'A'));
    EXPECT_GT(font.atlas().width, 0);
}

TEST(TextLayout, SingleLineHasTheGlyphsWidth) {
    const Font font = GameFont();
    std::vector<GlyphQuad> quads;
    TextExtents e =
        LayoutText(font, "Hello", 100, {HorizontalAlign::Left, VerticalAlign::Top}, 0, quads);
    EXPECT_EQ(quads.size(), 5u);
    EXPECT_EQ(e.lines, 1);
    // Close to the plain advances (kerning is small here), and a sensible size for 5 letters.
    EXPECT_NEAR(e.width, AdvanceSum(font, U"Hello", 100), 10);
    EXPECT_GT(e.width, 220);
    EXPECT_LT(e.width, 380);
    // A single line is as high as ascent to descent; line height counts only between lines.
    EXPECT_NEAR(e.height, (font.ascent() - font.descent()) * 100, 1e-3);
    // Left/top: from x = 0 rightwards, below y = 0.
    QuadBounds b = BoundsOf(quads);
    // A glyph's shape may stick out a little beyond its advance box, hence the slack at both ends.
    EXPECT_GE(b.x0, -1);
    EXPECT_LE(b.x1, e.width + 5);
    EXPECT_LE(b.y1, 1e-3);
    // Letters left to right.
    for (std::size_t i = 1; i < quads.size(); ++i) EXPECT_GT(quads[i].x0, quads[i - 1].x0);

    // Kerned pairs are narrower than their advances.
    TextExtents av = MeasureText(font, "AVAV", 100, 0);
    EXPECT_LT(av.width, AdvanceSum(font, U"AVAV", 100) - 1);
    // Size scales linearly.
    EXPECT_NEAR(MeasureText(font, "Hello", 50, 0).width, e.width / 2, 1e-3);
}

// The alignment says which point of the block sits on the origin. Centred text runs from minus
// half to plus half its width, and bottom-aligned text has its top a full block height above the
// origin.
TEST(TextLayout, AlignmentPlacesTheBlockAroundTheOrigin) {
    const Font font = GameFont();
    struct Case {
        TextAlignment alignment;
        float expectX0, expectX1;  // in units of the text's width
        float expectTop;           // in units of the block's height, from the origin
    };
    const Case cases[] = {
        {{HorizontalAlign::Left, VerticalAlign::Top}, 0, 1, 0},
        {{HorizontalAlign::Center, VerticalAlign::Middle}, -0.5f, 0.5f, 0.5f},
        {{HorizontalAlign::Right, VerticalAlign::Bottom}, -1, 0, 1},
    };
    std::vector<GlyphQuad> quads;
    for (const Case& c : cases) {
        TextExtents e = LayoutText(font, "LEVEL 12", 80, c.alignment, 0, quads);
        QuadBounds b = BoundsOf(quads);
        // A tenth of the size of 80 allows for the space between a glyph's shape and its advance
        // box.
        EXPECT_NEAR(b.x0, c.expectX0 * e.width, 8);
        EXPECT_NEAR(b.x1, c.expectX1 * e.width, 8);
        // Capitals reach close to the ascent line.
        float top = c.expectTop * e.height;
        EXPECT_LE(b.y1, top + 1e-3);
        EXPECT_GT(b.y1, top - 0.35f * 80);
    }
}

TEST(TextLayout, WrapsAtSpacesWithinTheWidth) {
    const Font font = GameFont();
    const std::string text = "tap to roll the ball along the lanes";
    const float size = 60;
    // Exactly the first three words and one unit more, so rounding cannot push the third onto the
    // next line. The whole text then needs at least three lines.
    const float maxWidth = MeasureText(font, "tap to roll", size, 0).width + 1;
    std::vector<GlyphQuad> quads;
    TextExtents e =
        LayoutText(font, text, size, {HorizontalAlign::Left, VerticalAlign::Top}, maxWidth, quads);
    EXPECT_GE(e.lines, 3);
    EXPECT_LE(e.width, maxWidth);
    QuadBounds b = BoundsOf(quads);
    EXPECT_LE(b.x1, maxWidth + 2);
    // The first line takes ascent to descent and each further one adds a line height.
    EXPECT_NEAR(e.height,
                (font.ascent() - font.descent()) * size +
                    static_cast<float>(e.lines - 1) * font.lineHeight() * size,
                1e-2);
    // Every non-space character is drawn once.
    std::size_t letters = std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; });
    // Spaces give no quads, including those at line breaks, so a letter lost or repeated by
    // wrapping would change the count.
    EXPECT_EQ(quads.size(), letters);

    // Explicit newlines, and a word too long for the width breaks between letters.
    EXPECT_EQ(MeasureText(font, "a\nb\n", size, 0).lines, 3);
    TextExtents longWord = MeasureText(font, "ABCDEFGHIJKLMNOP", size, 200);
    EXPECT_GE(longWord.lines, 4);
    EXPECT_LE(longWord.width, 200);
    EXPECT_EQ(MeasureText(font, "", size, 0).lines, 0);
}

TEST(TextLayout, Utf8AndUnknownCharacters) {
    const Font font = GameFont();
    std::vector<GlyphQuad> quads;
    LayoutText(font, "Caf\xc3\xa9", 50, {}, 0, quads);
    // Five bytes but four characters, as the accented letter takes two.
    EXPECT_EQ(quads.size(), 4u);

    // `i` is both input and output: decoding starts there and moves it past the bytes used.
    std::size_t i = 0;
    EXPECT_EQ(DecodeUtf8("\xc3\xa9", i), U'\u00e9');
    EXPECT_EQ(i, 2u);
    i = 0;
    EXPECT_EQ(DecodeUtf8("\xe6\xbc\xa2", i), U'\u6f22');
    EXPECT_EQ(i, 3u);
    i = 0;
    EXPECT_EQ(DecodeUtf8("\xf0\x9f\x8e\xb2", i), U'\U0001f3b2');
    // Malformed: a stray continuation byte, a truncated sequence, an overlong form.
    for (std::string_view bad : {"\x80", "\xe6\xbc", "\xc0\xaf"}) {
        i = 0;
        EXPECT_EQ(DecodeUtf8(bad, i), U'\ufffd');
        // Bad input uses up just one byte, so decoding goes on at the next one and a valid
        // character after it is not swallowed.
        EXPECT_EQ(i, 1u);
    }
    // Unknown characters draw the '?' glyph.
    std::vector<GlyphQuad> question;
    LayoutText(font, "?", 50, {}, 0, question);
    LayoutText(font, "\xe6\xbc\xa2", 50, {}, 0, quads);
    ASSERT_EQ(quads.size(), 1u);
    // The same left edge in the atlas means the same glyph. LayoutText replaces what `quads` held,
    // so the four from before are gone.
    EXPECT_EQ(quads[0].u0, question[0].u0);
    LayoutText(font, "\xff", 50, {}, 0, quads);
    EXPECT_EQ(quads.size(), 1u);
    // A tab is a space; other control characters take no room.
    LayoutText(font, "a\tb\r\x01", 50, {}, 0, quads);
    EXPECT_EQ(quads.size(), 2u);
    EXPECT_NEAR(MeasureText(font, "a\tb\r\x01", 50, 0).width, MeasureText(font, "a b", 50, 0).width,
                1e-3);
}

TEST(Text, SetTextReusesItsBufferAndTheLayout) {
    const Font font = GameFont();
    Text* label = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        label = &root.CreateChild("score").AddComponent<Text>();
        label->font = &font;
        label->rectTransform().sizeDelta = {600, 120};
    });
    // The room is reserved before any text is set, so short texts need no allocation later.
    EXPECT_GE(label->text.capacity(), Text::kReservedCharacters);
    label->SetText("SCORE 000000");
    h.Step();
    // Taken after the first step, once both buffers have been filled. If either is reallocated in
    // the loop, its address changes and the comparison fails.
    const char* buffer = label->text.data();
    const GlyphQuad* quads = label->quads().data();
    const std::size_t quadCapacity = label->quads().capacity();
    for (int score = 0; score < 300; score += 7) {
        label->SetText("SCORE ");
        // Always six digits, so each text has 12 characters and 11 visible glyphs, like the first
        // one.
        label->text += std::to_string(100000 + score);  // same length, under the reserve
        h.Step();
        EXPECT_EQ(label->text.data(), buffer);
        EXPECT_EQ(label->quads().data(), quads);
        EXPECT_EQ(label->quads().capacity(), quadCapacity);
    }
    label->SetNumber(-1234567);
    EXPECT_EQ(label->text, "-1234567");
    EXPECT_EQ(label->text.data(), buffer);
    h.Step();
    // Seven digits and the minus sign each draw a quad.
    EXPECT_EQ(label->quads().size(), 8u);
}

TEST(Text, DrawsGlyphsWithOutlineAndShadowInTheAtlasBatch) {
    const Font font = GameFont();
    Text* label = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        label = &root.CreateChild("title").AddComponent<Text>();
        label->font = &font;
        label->SetText("ROLL");
        label->rectTransform().sizeDelta = {800, 200};
        label->color = {1, 0.8f, 0, 1};
    });
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].texture, &font.atlas());
    EXPECT_EQ(list.indices.size(), 4u * 6u);
    // Centred in its rect, which is centred on the canvas.
    float x0 = 1e9f, x1 = -1e9f;
    for (const UiVertex& v : list.vertices) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
    }
    // The glyphs' shapes need not be symmetric within the text's width, so their middle may be a
    // few units off.
    EXPECT_NEAR((x0 + x1) * 0.5f, 540, 6);

    label->outlineWidth = 4;
    label->shadowOffset = {3, -3};
    h.Step();
    // The shadow, then each glyph and its outline in one quad, grown by the outline's width.
    EXPECT_EQ(list.indices.size(), 4u * 6u * 2u);
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_TRUE(list.batches[0].outlined);
    EXPECT_EQ(list.vertices.back().color, label->color);
    EXPECT_EQ(list.vertices.back().outline, label->outlineColor);
    EXPECT_EQ(list.vertices.front().color, label->shadowColor);
    EXPECT_EQ(list.vertices.front().outline.a, 0);  // the shadow has no outline
    float outlinedX0 = 1e9f, outlinedX1 = -1e9f;
    // Skips the shadow: four glyphs of four vertices each.
    for (std::size_t i = 4 * 4; i < list.vertices.size(); ++i) {
        outlinedX0 = std::min(outlinedX0, list.vertices[i].x);
        outlinedX1 = std::max(outlinedX1, list.vertices[i].x);
    }
    EXPECT_NEAR(outlinedX0, x0 - 4, 0.01f);
    EXPECT_NEAR(outlinedX1, x1 + 4, 0.01f);
    // Each quad's texture rectangle is grown as far, around the glyph's own box.
    const GlyphQuad& last = label->quads().back();
    const UiVertex& corner = list.vertices.back();
    // min and max make the box independent of which way the glyph's texture coordinates run.
    EXPECT_FLOAT_EQ(corner.boxU0, std::min(last.u0, last.u1));
    EXPECT_FLOAT_EQ(corner.boxV1, std::max(last.v0, last.v1));
    // The outline's 4 units converted to texture units, by the ratio of the glyph's width in the
    // atlas to its width on the canvas.
    EXPECT_NEAR(corner.reachU, std::fabs(last.u1 - last.u0) / (last.x1 - last.x0) * 4, 1e-6f);
    EXPECT_LT(corner.u, corner.boxU0 + 1e-6f);  // the top-left corner, outside the box
    EXPECT_LT(corner.v, corner.boxV0 + 1e-6f);

    label->outlineWidth = 0;
    h.Step();
    EXPECT_EQ(list.indices.size(), 4u * 6u * 2u);  // shadow and text
    // With the width back at 0, the batch must also lose its mark, not just the larger quads.
    EXPECT_FALSE(list.batches[0].outlined);
}

// fontSize is the largest size best fit may use and minFontSize the smallest. Short text stays at
// 80, and the long line must shrink because wrapping is off.
TEST(Text, BestFitShrinksLongTextToItsRect) {
    const Font font = GameFont();
    Text* label = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        label = &root.CreateChild("tip").AddComponent<Text>();
        label->font = &font;
        label->fontSize = 80;
        label->bestFit = true;
        label->wrap = false;
        label->rectTransform().sizeDelta = {300, 100};
    });
    label->SetText("OK");
    h.Step();
    EXPECT_FLOAT_EQ(label->renderedFontSize(), 80);
    label->SetText("SWIPE TO CHANGE LANES");
    h.Step();
    EXPECT_LT(label->renderedFontSize(), 40);
    EXPECT_GE(label->renderedFontSize(), label->minFontSize);
    // The width must fill most of the 300 units without passing them, so a size that is merely
    // small enough fails the next check.
    EXPECT_LE(label->extents().width, 300.01f);
    EXPECT_GT(label->extents().width, 250);  // shrunk just enough
    // The text stays the same, so changing this field alone has to bring about a new layout.
    label->bestFit = false;
    h.Step();
    EXPECT_FLOAT_EQ(label->renderedFontSize(), 80);
    EXPECT_GT(label->extents().width, 300);
}

// References handed out early must survive later additions, because images and labels keep plain
// pointers to them. Forty textures give a container that moves its elements ample chance to do so,
// and the first one's address would then no longer match.
TEST(Text, ResourcesKeepFontsAndTexturesAtStableAddresses) {
    Log log;
    UiResources resources;
    // A failed load still returns a font, which is kept and counted.
    Font& missing = resources.LoadFont("/nonexistent/x.ttf", log);
    EXPECT_FALSE(missing.loaded());
    std::vector<const Texture*> added;
    for (int i = 0; i < 40; ++i) {
        Texture t;
        t.name = "t" + std::to_string(i);
        added.push_back(&resources.Add(std::move(t)));
    }
    EXPECT_EQ(resources.FindTexture("t0"), added[0]);
    EXPECT_EQ(resources.FindTexture("t39"), added[39]);
    EXPECT_EQ(resources.FindTexture("nope"), nullptr);
    EXPECT_EQ(resources.fontCount(), 1u);
    EXPECT_EQ(resources.textureCount(), 40u);
}

}  // namespace
}  // namespace platform
