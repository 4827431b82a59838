/*
 * Breaks UTF-8 text into lines and places a quad for each visible glyph, or only measures the
 * result. LayoutText and MeasureText both run Layout, which asks FindLine for one line at a time
 * and then walks that line's bytes again to place glyphs. Both walks decode, skip and kern in the
 * same way, and must go on doing so, or the measured widths would no longer match the drawn lines.
 */
#include "platform/ui/TextLayout.hpp"

#include <algorithm>

namespace platform {

// `index` must be below text.size(), as the lead byte is read unchecked. Each path advances at
// least one byte, which is what lets the callers' loops end.
char32_t DecodeUtf8(std::string_view text, std::size_t& index) {
    constexpr char32_t kReplacement = 0xFFFD;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the number of continuation bytes, and each of those adds six
    // bits. E2 82 AC starts as 0x02, becomes 0x82 and ends as 0x20AC.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07u;
    } else {
        ++index;
        return kReplacement;
    }
    // index + extra is the sequence's last byte, so this catches text cut off in mid-character.
    if (index + static_cast<std::size_t>(extra) >= text.size()) {
        ++index;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(index + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++index;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // The smallest codepoint that needs each length, indexed by `extra`. It rejects overlong
    // forms: C0 80 decodes to 0, below 0x80. Surrogates and values past 0x10FFFF are refused too.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++index;
        return kReplacement;
    }
    index += static_cast<std::size_t>(extra) + 1;
    return cp;
}

namespace {

// Bytes between `end` and `next` (the newline, or the spaces at a wrap) belong to no line.
struct LineSpan {
    std::size_t end = 0;   // one past the line's last byte drawn
    std::size_t next = 0;  // where the next line starts
    float width = 0;
    bool newline = false;  // ended by '\n'
};

bool IsSpace(char32_t cp) {
    return cp == U' ' || cp == U'\t' || cp == 0xA0;
}

// Control characters other than tab (drawn as a space) and newline take no room.
bool IsSkipped(char32_t cp) {
    return (cp < 0x20 && cp != U'\t' && cp != U'\n') || cp == 0x7F;
}

const Glyph& GlyphOf(const Font& font, char32_t cp) {
    return font.GetGlyph(cp == U'\t' ? U' ' : cp);
}

// Greedy: as many characters from `begin` as fit `maxWidth`, breaking at the last space.
LineSpan FindLine(const Font& font, std::string_view text, std::size_t begin, float size,
                  float maxWidth) {
    constexpr float kSlack = 1e-4f;
    const std::size_t npos = std::string_view::npos;
    // `x` is the pen with spaces included; `content` is where the last non-space ended, so
    // trailing spaces never widen a line.
    float x = 0, content = 0;
    const Glyph* prev = nullptr;
    bool hasContent = false;
    std::size_t lastBreak = npos;
    float widthAtBreak = 0;
    std::size_t i = begin;
    while (i < text.size()) {
        const std::size_t at = i;
        const char32_t cp = DecodeUtf8(text, i);
        if (cp == U'\n') return {at, i, content, true};
        if (IsSkipped(cp)) continue;
        const Glyph& g = GlyphOf(font, cp);
        const float advance = ((prev ? font.Kerning(*prev, g) : 0.0f) + g.advance) * size;
        if (IsSpace(cp)) {
            // Leading spaces are no break point, since breaking there would give an empty line.
            if (hasContent) {
                lastBreak = at;
                widthAtBreak = content;
            }
        } else if (maxWidth > 0 && hasContent && x + advance > maxWidth + kSlack) {
            // The line already has content here, so every wrap uses up at least one character,
            // even if a single glyph is wider than maxWidth.
            if (lastBreak != npos) {
                // With advances of 1, no kerning and maxWidth 4, "ab cd" overflows at 'd': the
                // line ends at byte 2 with width 2 and the next starts at byte 3.
                std::size_t next = lastBreak;
                while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
                return {lastBreak, next, widthAtBreak, false};
            }
            return {at, at, content, false};
        }
        x += advance;
        prev = &g;
        if (!IsSpace(cp)) {
            content = x;
            hasContent = true;
        }
    }
    return {text.size(), text.size(), content, false};
}

TextExtents Layout(const Font& font, std::string_view text, float size, TextAlignment alignment,
                   float maxWidth, float lineSpacing, std::vector<GlyphQuad>* out) {
    if (out) out->clear();
    TextExtents extents;
    if (text.empty() || size <= 0) return extents;
    const float advanceY = font.lineHeight() * size * lineSpacing;
    std::size_t begin = 0;
    int line = 0;
    for (;;) {
        const LineSpan span = FindLine(font, text, begin, size, maxWidth);
        extents.width = std::max(extents.width, span.width);
        if (out) {
            float pen = alignment.horizontal == HorizontalAlign::Left     ? 0.0f
                        : alignment.horizontal == HorizontalAlign::Center ? -span.width * 0.5f
                                                                          : -span.width;
            const float baseline = -static_cast<float>(line) * advanceY;
            const Glyph* prev = nullptr;
            for (std::size_t i = begin; i < span.end;) {
                const char32_t cp = DecodeUtf8(text, i);
                // `prev` is left alone, so kerning applies across a skipped character.
                if (IsSkipped(cp)) continue;
                const Glyph& g = GlyphOf(font, cp);
                if (prev) pen += font.Kerning(*prev, g) * size;
                if (g.visible) {
                    out->push_back(GlyphQuad{pen + g.x0 * size, baseline + g.y0 * size,
                                             pen + g.x1 * size, baseline + g.y1 * size, g.u0, g.v0,
                                             g.u1, g.v1});
                }
                pen += g.advance * size;
                prev = &g;
            }
        }
        ++line;
        // A final newline still opens an empty line: "a\n" counts as two.
        if (span.next >= text.size() && !span.newline) break;
        begin = span.next;
    }
    extents.lines = line;
    // Descent is added, so it is negative below the baseline. With top 8 and bottom -14 the height
    // is 22, and middle alignment shifts the quads by 3 to span 11 to -11.
    const float top = font.ascent() * size;
    const float bottom = -static_cast<float>(line - 1) * advanceY + font.descent() * size;
    extents.height = top - bottom;
    if (out) {
        // The shift waits until here because the bottom depends on the line count.
        const float dy = alignment.vertical == VerticalAlign::Top      ? -top
                         : alignment.vertical == VerticalAlign::Middle ? -(top + bottom) * 0.5f
                                                                       : -bottom;
        for (GlyphQuad& q : *out) {
            q.y0 += dy;
            q.y1 += dy;
        }
    }
    return extents;
}

}  // namespace

TextExtents LayoutText(const Font& font, std::string_view utf8, float size, TextAlignment alignment,
                       float maxWidth, std::vector<GlyphQuad>& out, float lineSpacing) {
    return Layout(font, utf8, size, alignment, maxWidth, lineSpacing, &out);
}

TextExtents MeasureText(const Font& font, std::string_view utf8, float size, float maxWidth,
                        float lineSpacing) {
    // Alignment moves quads but does not change extents, so the default will do.
    return Layout(font, utf8, size, TextAlignment{}, maxWidth, lineSpacing, nullptr);
}

}  // namespace platform
