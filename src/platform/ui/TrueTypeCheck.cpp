/*
 * Checks that a TrueType font's tables, and the glyphs for the requested characters, can be read
 * without leaving the data. CheckTrueTypeFont builds one FontCheck, whose Run goes through the
 * table directory, fixed fields, glyph locations, character map and kerning, then follows each
 * codepoint to its outline and any parts it is composed of. The order matters: each stage relies
 * on table positions, counts and formats that earlier ones verified and stored. The first problem
 * stops the run and leaves its description in the caller's error string.
 */
#include "platform/ui/TrueTypeCheck.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Where a table lies in the file, from the directory.
struct Table {
    // The file stores 32-bit values; 64 bits here keep offset + length from wrapping in end().
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool present = false;
    std::uint64_t end() const { return offset + length; }
};

// Packs four characters in the file's big-endian order, so a tag compares directly with U32:
// "head" is 0x68656164. The fifth array element is the literal's terminating zero.
std::uint32_t Tag(const char (&name)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

// Walks the font the way the TrueType reader will, with every read checked first. Each check
// names what the reader would otherwise read past.
class FontCheck {
  public:
    // Keeps a view of the bytes and a reference to the string, so both must outlive the check.
    FontCheck(std::span<const std::uint8_t> ttf, std::string& error) : ttf_(ttf), error_(error) {}

    bool Run(std::span<const int> codepoints) {
        // FixedFields supplies numGlyphs_ and longOffsets_ to Locations, and CharacterMap supplies
        // map_ and format_ to FindGlyph. The short circuit keeps a stage from running on values
        // that were never verified.
        if (!Directory() || !FixedFields() || !Locations() || !CharacterMap() || !Kerning()) {
            return false;
        }
        if (!Glyph(0, 0)) return false;  // drawn for every character the font lacks
        for (int cp : codepoints) {
            const std::optional<std::int64_t> glyph = FindGlyph(cp);
            if (!glyph) return false;
            // Must come before Glyph, which indexes 'loca' and checked_ with this number. Formats
            // 12 and 13 can give a negative value, as their 32-bit glyph number is cast to signed.
            if (*glyph < 0 || *glyph >= numGlyphs_) {
                return Fail("the character map sends U+" + Hex(cp) + " to glyph " +
                            std::to_string(*glyph) + ", past the font's " +
                            std::to_string(numGlyphs_) + " glyphs");
            }
            if (!Glyph(static_cast<std::uint32_t>(*glyph), 0)) return false;
        }
        return true;
    }

  private:
    static constexpr int kMaxCompositeDepth = 8;

    // Always returns false, so a check can store its message and leave in one statement.
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    static std::string Hex(int cp) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(cp));
        return buffer;
    }

    // True if `count` bytes from `at` lie in the table and the table lies in the file. For a table
    // at 100 with length 20, four bytes at 116 pass and four at 117 do not. The operands come from
    // fields of at most 32 bits with small multipliers, so the 64-bit sums do not wrap.
    bool Has(std::uint64_t at, std::uint64_t count, const Table& within) const {
        return at >= within.offset && at + count <= within.end() && within.end() <= ttf_.size();
    }
    // These readers are big-endian and test nothing themselves; the range must have passed Has
    // first.
    std::uint32_t U8(std::uint64_t at) const { return ttf_[at]; }
    std::uint32_t U16(std::uint64_t at) const { return ttf_[at] << 8 | ttf_[at + 1]; }
    // The cast restores the sign: 0xFFFF becomes -1.
    std::int32_t S16(std::uint64_t at) const { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::uint64_t at) const { return U16(at) << 16 | U16(at + 2); }

    // --- The directory and the fixed fields --------------------------------------------------

    bool IsTrueType(std::uint64_t at) const {
        const std::uint32_t v = U32(at);
        return v == 0x00010000 || v == Tag("true") || v == 0x31000000;
    }

    bool Directory() {
        // Treats the whole file as one table, so Has can also check the directory itself.
        const Table file{0, ttf_.size(), true};
        if (!Has(0, 12, file)) return Fail("is too short for a font's table directory");
        std::uint64_t start = 0;
        // A collection lists the offsets of its fonts from byte 12; only the first font is
        // checked. Has(8, 8) covers both the font count and that first offset.
        if (U32(0) == Tag("ttcf")) {
            const std::uint32_t version = U32(4);
            if ((version != 0x00010000 && version != 0x00020000) || !Has(8, 8, file) ||
                U32(8) == 0) {
                return Fail("is a font collection with a broken header");
            }
            start = U32(12);
        }
        if (!Has(start, 12, file)) return Fail("its font starts past the end of the file");
        // Tested before the general signature check so that this common case gets its own message.
        if (U32(start) == Tag("OTTO")) return Fail("has CFF outlines, which are not supported");
        if (!IsTrueType(start)) return Fail("is not a TrueType font");

        // The 12-byte header is followed by 16 bytes per table: ten tables need 172 bytes from
        // `start`.
        const std::uint32_t count = U16(start + 4);
        if (count == 0 || !Has(start + 12, 16ull * count, file)) {
            return Fail("its table directory (" + std::to_string(count) +
                        " tables) runs past the end of the file");
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t record = start + 12 + 16ull * i;
            // Offsets count from the start of the file, not from `start`, also inside a
            // collection. Every listed table must fit in the file, including those this class has
            // no use for.
            const Table table{U32(record + 8), U32(record + 12), true};
            if (table.end() > ttf_.size()) {
                char tag[5] = {};
                for (int k = 0; k < 4; ++k) {
                    // Tag bytes can hold any value; those outside printable ASCII become '?' in
                    // the message.
                    const std::uint32_t c = U8(record + k);
                    tag[k] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
                }
                return Fail(std::string("its '") + tag + "' table (" +
                            std::to_string(table.offset) + " + " + std::to_string(table.length) +
                            " bytes) runs past the end of the file (" +
                            std::to_string(ttf_.size()) + " bytes)");
            }
            // The reader takes the first table of a name, so that is the one that counts.
            Table* known = Named(U32(record));
            if (known && !known->present) *known = table;
        }
        // 'kern' is left out because a font may lack it; Kerning() then accepts the font as it is.
        const std::pair<const char*, const Table*> required[] = {
            {"cmap", &cmap_}, {"head", &head_}, {"hhea", &hhea_}, {"hmtx", &hmtx_},
            {"maxp", &maxp_}, {"loca", &loca_}, {"glyf", &glyf_}};
        for (const auto& [name, table] : required) {
            if (!table->present) return Fail(std::string("has no '") + name + "' table");
        }
        return true;
    }

    // Maps a tag to the member that records its table, or null for a table the check does not use.
    Table* Named(std::uint32_t tag) {
        if (tag == Tag("cmap")) return &cmap_;
        if (tag == Tag("head")) return &head_;
        if (tag == Tag("hhea")) return &hhea_;
        if (tag == Tag("hmtx")) return &hmtx_;
        if (tag == Tag("maxp")) return &maxp_;
        if (tag == Tag("loca")) return &loca_;
        if (tag == Tag("glyf")) return &glyf_;
        if (tag == Tag("kern")) return &kern_;
        return nullptr;
    }

    bool FixedFields() {
        // Covers the fields read below: units per em at byte 18 and the location format at byte
        // 50.
        if (!Has(head_.offset, 54, head_)) return Fail("its 'head' table is too short");
        const std::uint32_t unitsPerEm = U16(head_.offset + 18);
        if (unitsPerEm < 16 || unitsPerEm > 16384) {
            return Fail("its units per em (" + std::to_string(unitsPerEm) + ") are out of range");
        }
        longOffsets_ = U16(head_.offset + 50) == 1;
        if (U16(head_.offset + 50) > 1) return Fail("its glyph location format is unknown");
        if (!Has(hhea_.offset, 36, hhea_)) return Fail("its 'hhea' table is too short");
        if (!Has(maxp_.offset, 6, maxp_)) return Fail("its 'maxp' table is too short");
        numGlyphs_ = U16(maxp_.offset + 4);
        // How many glyphs have a full entry in 'hmtx'; it may be fewer than the glyphs in the
        // font.
        const std::int64_t metrics = U16(hhea_.offset + 34);
        if (numGlyphs_ == 0 || metrics == 0) return Fail("has no glyphs or no glyph metrics");
        // A full entry takes 4 bytes, and each glyph beyond those takes 2. With 100 glyphs and 40
        // full entries that is 160 + 120 = 280 bytes. The condition keeps the second part from
        // going negative when there are more entries than glyphs.
        std::int64_t needed = 4 * metrics;
        if (numGlyphs_ > metrics) needed += 2 * (numGlyphs_ - metrics);
        if (!Has(hmtx_.offset, static_cast<std::uint64_t>(needed), hmtx_)) {
            return Fail("its 'hmtx' table is shorter than its glyphs need");
        }
        return true;
    }

    // Every glyph's outline lies inside 'glyf' and none starts after it ends.
    bool Locations() {
        // One entry more than there are glyphs, because a glyph ends where the next entry begins.
        const std::uint64_t entry = longOffsets_ ? 4 : 2;
        if (!Has(loca_.offset, entry * (numGlyphs_ + 1ull), loca_)) {
            return Fail("its 'loca' table is shorter than its glyphs need");
        }
        for (std::int64_t g = 0; g < numGlyphs_; ++g) {
            auto [from, to] = Outline(static_cast<std::uint32_t>(g));
            // Glyph later computes to - from without a sign, so a falling pair would turn into a
            // huge length. All glyphs are tested, since a composite can refer to any of them.
            if (from > to || to > glyf_.length) {
                return Fail("glyph " + std::to_string(g) + " lies outside the 'glyf' table");
            }
        }
        return true;
    }

    // Start and end of a glyph's outline, relative to 'glyf'; equal values mean an empty glyph.
    // The short format stores halved offsets, so entries 50 and 80 mean bytes 100 to 160. `glyph`
    // must be below numGlyphs_.
    std::pair<std::uint64_t, std::uint64_t> Outline(std::uint32_t glyph) const {
        if (longOffsets_) {
            return {U32(loca_.offset + 4ull * glyph), U32(loca_.offset + 4ull * glyph + 4)};
        }
        return {2ull * U16(loca_.offset + 2ull * glyph),
                2ull * U16(loca_.offset + 2ull * glyph + 2)};
    }

    // --- The character map -------------------------------------------------------------------

    bool CharacterMap() {
        if (!Has(cmap_.offset, 4, cmap_)) return Fail("its 'cmap' table is too short");
        const std::uint32_t count = U16(cmap_.offset + 2);
        if (!Has(cmap_.offset + 4, 8ull * count, cmap_)) {
            return Fail("its 'cmap' records run past the table");
        }
        // The reader keeps the last Unicode map it finds.
        std::optional<std::uint64_t> chosen;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t record = cmap_.offset + 4 + 8ull * i;
            const std::uint32_t platform = U16(record), encoding = U16(record + 2);
            // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 covers the basic
            // plane and 10 the full range.
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
                // There is no break, so a later match replaces an earlier one.
                chosen = cmap_.offset + U32(record + 4);
            }
        }
        if (!chosen) return Fail("has no Unicode character map");
        map_ = *chosen;
        if (!Has(map_, 2, cmap_)) return Fail("its character map starts outside 'cmap'");
        format_ = U16(map_);
        switch (format_) {
            // Nothing beyond the format number is checked for these three; FindGlyph tests each of
            // their reads as it makes it.
            case 0:
            case 6:
            case 4:
                return true;
            case 12:
            case 13:
                // The 16-byte header is tested first because the group count is read from it. Each
                // group takes 12 bytes.
                if (!Has(map_, 16, cmap_) || !Has(map_ + 16, 12ull * U32(map_ + 12), cmap_)) {
                    return Fail("its character map's groups run past 'cmap'");
                }
                return true;
            default:
                return Fail("its character map has format " + std::to_string(format_) +
                            ", which is not supported");
        }
    }

    // The reader's glyph lookup, read for read; none when a read would leave 'cmap'.
    std::optional<std::int64_t> FindGlyph(int cp) {
        // A read outside 'cmap' clears this flag and yields 0, so the lookup can carry on without
        // touching the bytes, and the failure is reported once at the end.
        bool inside = true;
        auto u16 = [&](std::uint64_t at) -> std::uint32_t {
            if (!Has(at, 2, cmap_)) {
                inside = false;
                return 0;
            }
            return U16(at);
        };
        auto u32 = [&](std::uint64_t at) -> std::uint32_t {
            if (!Has(at, 4, cmap_)) {
                inside = false;
                return 0;
            }
            return U32(at);
        };
        std::int64_t glyph = 0;
        if (format_ == 0) {
            // One glyph byte per character after a 6-byte header: a length of 262 covers
            // codepoints 0 to 255.
            const std::int32_t bytes = static_cast<std::int32_t>(u16(map_ + 2));
            if (inside && cp < bytes - 6) {
                if (Has(map_ + 6 + cp, 1, cmap_)) {
                    glyph = U8(map_ + 6 + cp);
                } else {
                    inside = false;
                }
            }
        } else if (format_ == 6) {
            const std::uint32_t first = u16(map_ + 6), count = u16(map_ + 8);
            const auto c = static_cast<std::uint32_t>(cp);
            // A dense run of 16-bit glyph numbers: first 32 and count 96 cover codepoints 32 to
            // 127. Others stay at glyph 0.
            if (inside && c >= first && c < first + count)
                glyph = u16(map_ + 10 + (c - first) * 2ull);
        } else if (format_ == 4) {
            // Format 4 holds 16-bit characters only, so anything above maps to glyph 0, the
            // missing glyph.
            if (cp > 0xffff) return 0;
            // The font stores this count and the search values below doubled, hence the halving.
            // The search values are taken from the font rather than computed, because wrong ones
            // would steer the reader's search in just this way.
            const std::uint32_t segments = u16(map_ + 6) >> 1;
            std::uint32_t range = u16(map_ + 8) >> 1;
            std::uint32_t selector = u16(map_ + 10);
            const std::uint32_t shift = u16(map_ + 12) >> 1;
            const std::uint64_t endCount = map_ + 14;
            std::uint64_t search = endCount;
            if (inside && static_cast<std::uint32_t>(cp) >= u16(search + shift * 2ull)) {
                search += shift * 2ull;
            }
            // Starts one entry before the candidates; the loop then moves past each segment end
            // that is below cp, and the += 2 after it lands on the first end not below cp. With
            // ends 7E, FF, 17F, FFFF, range 4, selector 2 and shift 0, U+00E9 stops at item 1,
            // whose end is FF.
            search -= 2;
            while (inside && selector != 0) {
                range = (range >> 1) & 0xffff;
                if (static_cast<std::uint32_t>(cp) > u16(search + range * 2ull))
                    search += range * 2ull;
                --selector;
            }
            search += 2;
            const std::uint64_t item = ((search - endCount) >> 1) & 0xffff;
            // After the ends come two bytes of padding, then the starts, deltas and range offsets,
            // each array 2 bytes per segment.
            const std::uint64_t starts = map_ + 14 + segments * 2ull + 2;
            const std::uint32_t start = u16(starts + 2 * item);
            const std::uint32_t last = u16(endCount + 2 * item);
            const auto c = static_cast<std::uint32_t>(cp);
            // The search looked only at segment ends, so a character in a gap before the segment's
            // start must still be rejected.
            if (inside && c >= start && c <= last) {
                const std::uint64_t offsets = map_ + 14 + segments * 6ull + 2 + 2 * item;
                const std::uint32_t offset = u16(offsets);
                if (offset == 0) {
                    // The sum is kept to 16 bits, so a delta may be negative: codepoint 65 with
                    // delta -29 gives glyph 36.
                    const std::int32_t delta =
                        static_cast<std::int16_t>(u16(map_ + 14 + segments * 4ull + 2 + 2 * item));
                    glyph = static_cast<std::uint16_t>(cp + delta);
                } else {
                    // The offset counts from its own slot in the offsets array, so that slot's
                    // address is part of the sum.
                    glyph = u16(offset + (c - start) * 2ull + offsets);
                }
            }
        } else {  // 12, 13; the groups were checked to lie inside
            const std::uint32_t groups = U32(map_ + 12);
            // Binary search over the half-open range [low, high), which expects the groups in
            // rising order. At 12 bytes each within a table of 32-bit length, their count fits a
            // signed 32-bit value.
            std::int32_t low = 0, high = static_cast<std::int32_t>(groups);
            const auto c = static_cast<std::uint32_t>(cp);
            while (low < high) {
                const std::int32_t mid = low + ((high - low) >> 1);
                const std::uint64_t group = map_ + 16 + 12ull * static_cast<std::uint32_t>(mid);
                const std::uint32_t first = u32(group), last = u32(group + 4);
                if (c < first) {
                    high = mid;
                } else if (c > last) {
                    low = mid + 1;
                } else {
                    const std::uint32_t startGlyph = u32(group + 8);
                    // Format 12 numbers a group's glyphs in sequence, while 13 gives the whole
                    // group one glyph. For a group from U+4E00 starting at glyph 500, U+4E05 is
                    // glyph 505 or 500.
                    glyph = format_ == 12 ? static_cast<std::int32_t>(startGlyph + c - first)
                                          : static_cast<std::int32_t>(startGlyph);
                    break;
                }
            }
        }
        // No value means a failed check, unlike glyph 0, which is a valid answer for a character
        // the font lacks.
        if (!inside) {
            Fail("looking up U+" + Hex(cp) + " reads outside its 'cmap' table");
            return std::nullopt;
        }
        return glyph;
    }

    // --- Outlines ----------------------------------------------------------------------------

    struct Box {
        std::int32_t xMin, yMin, xMax, yMax;
    };
    // The box follows the 2-byte contour count in a glyph's header; the caller must know that ten
    // bytes are there.
    Box HeaderBox(const Table& g) const {
        return {S16(g.offset + 2), S16(g.offset + 4), S16(g.offset + 6), S16(g.offset + 8)};
    }
    // The part's box corners moved as the reader moves its points (including its second
    // scaling by the matrix's column lengths), kept as 16-bit values, must stay in `outer`.
    static bool PlacedInside(const Box& part, const float (&mtx)[6], const Box& outer) {
        // Both lengths are 1 without scaling. At scale 0.5, x = 100 with offset 40 becomes 0.5 *
        // (50 + 40) = 45.
        const float m = std::sqrt(mtx[0] * mtx[0] + mtx[1] * mtx[1]);
        const float n = std::sqrt(mtx[2] * mtx[2] + mtx[3] * mtx[3]);
        // The mapping is affine, so its extremes fall on corners, and four tests cover every point
        // inside the part's box.
        for (std::int32_t x : {part.xMin, part.xMax}) {
            for (std::int32_t y : {part.yMin, part.yMax}) {
                const float fx =
                    m * (mtx[0] * static_cast<float>(x) + mtx[2] * static_cast<float>(y) + mtx[4]);
                const float fy =
                    n * (mtx[1] * static_cast<float>(x) + mtx[3] * static_cast<float>(y) + mtx[5]);
                // Allows one unit of slack on each side of the outer box.
                if (!(fx >= static_cast<float>(outer.xMin) - 1 &&
                      fx <= static_cast<float>(outer.xMax) + 1 &&
                      fy >= static_cast<float>(outer.yMin) - 1 &&
                      fy <= static_cast<float>(outer.yMax) + 1)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Depth-first walk over a glyph and its parts. A mark of 0 means not yet visited, and a
    // finished glyph is not checked again, so parts shared by many letters cost one pass. `glyph`
    // must be below numGlyphs_.
    bool Glyph(std::uint32_t glyph, int depth) {
        // The first call sizes the vector for all glyphs, so no resize happens during recursion
        // and `mark` stays valid.
        if (glyph >= checked_.size()) checked_.resize(static_cast<std::size_t>(numGlyphs_), 0);
        std::uint8_t& mark = checked_[glyph];
        if (mark == kChecked) return true;
        // Meeting a glyph that is still being checked means a cycle, such as 5 using 9 and 9 using
        // 5, which would recurse without end.
        if (mark == kOnPath) {
            return Fail("glyph " + std::to_string(glyph) + " contains itself");
        }
        // Depths 0 to 8 pass, which bounds the recursion of this function.
        if (depth > kMaxCompositeDepth) {
            return Fail("glyph " + std::to_string(glyph) + " nests too deep");
        }
        mark = kOnPath;
        auto [from, to] = Outline(glyph);
        const Table outline{glyf_.offset + from, to - from, true};
        // An empty outline, such as a space has, is accepted without a header. After a failure the
        // mark stays at kOnPath, which does not matter because the whole run stops.
        if (outline.length != 0 && !CheckOutline(glyph, outline, depth)) return false;
        checked_[glyph] = kChecked;
        return true;
    }

    // `g` is this glyph's own slice of 'glyf', so a read that strays into the next glyph's bytes
    // fails too.
    bool CheckOutline(std::uint32_t glyph, const Table& g, int depth) {
        auto bad = [&](const char* what) {
            return Fail("glyph " + std::to_string(glyph) + ": " + what);
        };
        if (!Has(g.offset, 10, g)) return bad("its header runs past its outline");
        // An inside-out box gives the rectangle packer a negative size, which it walks off.
        if (S16(g.offset + 2) > S16(g.offset + 6) || S16(g.offset + 4) > S16(g.offset + 8)) {
            return bad("its bounding box is inside out");
        }
        // A positive count is a simple outline, zero draws nothing and a negative one marks a
        // composite.
        const std::int32_t contours = S16(g.offset);
        if (contours > 0) {
            const std::uint64_t ends = g.offset + 10;
            // The extra two bytes are the instruction length that follows the contour ends.
            if (!Has(ends, 2ull * contours + 2, g)) return bad("its contour ends run past it");
            std::int64_t previous = -1;
            for (std::int32_t c = 0; c < contours; ++c) {
                const std::int64_t end = U16(ends + 2ull * c);
                // Starting from -1 allows a first end of 0. Strictly rising ends give each contour
                // at least one point and make the last end plus one the point count: ends 3 and 7
                // mean 8 points.
                if (end <= previous) return bad("its contour ends do not rise");
                previous = end;
            }
            const std::uint64_t points = static_cast<std::uint64_t>(previous) + 1;
            std::uint64_t at = ends + 2ull * contours;
            // May land beyond the outline; there is at least one point, so the first flag test
            // below catches that.
            at += 2 + U16(at);  // past the instructions
            // Flags, each perhaps repeated, then the x and y coordinates they size.
            std::vector<std::uint8_t>& flags = flags_;
            // The buffer is shared by all glyphs to save allocations. That works because this
            // branch never recurses into another glyph.
            flags.assign(points, 0);
            std::uint32_t repeat = 0;
            std::uint8_t flag = 0;
            for (std::uint64_t i = 0; i < points; ++i) {
                if (repeat == 0) {
                    if (!Has(at, 1, g)) return bad("its point flags run past it");
                    flag = static_cast<std::uint8_t>(U8(at++));
                    // Bit 8 says the next byte counts further points with the same flag: a count
                    // of 3 covers four points in all. A repeat that goes past the last point is
                    // cut off by the loop.
                    if (flag & 8) {
                        if (!Has(at, 1, g)) return bad("its point flags run past it");
                        repeat = U8(at++);
                    }
                } else {
                    --repeat;
                }
                flags[i] = flag;
            }
            std::uint64_t coordinates = 0;
            for (std::uint8_t f : flags) {
                // Bits 2 and 4 mark one-byte x and y steps. Without them, bits 16 and 32 mean the
                // coordinate is unchanged and takes no bytes; otherwise it takes two. Flag 0x12
                // thus needs 1 + 2 = 3 bytes.
                coordinates += (f & 2) ? 1 : (f & 16) ? 0 : 2;
                coordinates += (f & 4) ? 1 : (f & 32) ? 0 : 2;
            }
            // Covers both passes below, which read coordinates without testing again.
            if (!Has(at, coordinates, g)) return bad("its coordinates run past it");
            // The bitmap is sized from the header's box; a point outside it trips the
            // rasterizer. Coordinates are summed as the reader sums them, 16 bits kept.
            const Box box = HeaderBox(g);
            // All x steps are stored before all y steps, so `at` runs on from the first pass into
            // the second while the running sum restarts at 0.
            for (int axis = 0; axis < 2; ++axis) {
                const std::uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
                const std::int32_t low = axis == 0 ? box.xMin : box.yMin;
                const std::int32_t high = axis == 0 ? box.xMax : box.yMax;
                std::int32_t v = 0;
                for (std::uint8_t f : flags) {
                    if (f & shortBit) {
                        const std::int32_t d = static_cast<std::int32_t>(U8(at++));
                        // For a one-byte step the "same" bit carries the sign instead: byte 10 is
                        // +10 when it is set and -10 when clear.
                        v += (f & sameBit) ? d : -d;
                    } else if ((f & sameBit) == 0) {
                        v += S16(at);
                        at += 2;
                    }
                    const std::int16_t kept = static_cast<std::int16_t>(v);
                    if (kept < low || kept > high) return bad("its points lie outside its box");
                }
            }
            // The reader looks one point ahead of a contour that starts off the curve.
            const std::uint64_t lastStart =
                contours > 1 ? U16(ends + 2ull * (contours - 2)) + 1ull : 0;
            // Only the last contour matters, since the point after an earlier contour's start
            // still exists in the array. lastStart equals points - 1 just when that contour has a
            // single point.
            if (lastStart == points - 1 && (flags[lastStart] & 1) == 0) {
                return bad("its last contour is a single point off the curve");
            }
            return true;
        }
        if (contours == 0) return true;

        // A composite: parts placed by offsets, each another glyph.
        std::uint64_t at = g.offset + 10;
        // Each round consumes at least six checked bytes, so the loop ends even if every part
        // claims another follows.
        for (bool more = true; more;) {
            if (!Has(at, 4, g)) return bad("its parts run past it");
            const std::uint32_t partFlags = U16(at);
            const std::uint32_t part = U16(at + 2);
            at += 4;
            if ((partFlags & 2) == 0) return bad("places a part by matching points");
            // Bytes for the two offsets plus the optional scale: flags 1 and 8 together give 4 + 2
            // = 6.
            const std::uint64_t size = ((partFlags & 1) ? 4 : 2) + ((partFlags & 8)     ? 2
                                                                    : (partFlags & 64)  ? 4
                                                                    : (partFlags & 128) ? 8
                                                                                        : 0);
            if (!Has(at, size, g)) return bad("its parts run past it");
            // The part's placement, as the reader builds it.
            float mtx[6] = {1, 0, 0, 1, 0, 0};
            // Offsets are signed 16-bit values or signed bytes.
            if (partFlags & 1) {
                mtx[4] = static_cast<float>(S16(at));
                mtx[5] = static_cast<float>(S16(at + 2));
                at += 4;
            } else {
                mtx[4] = static_cast<float>(static_cast<std::int8_t>(U8(at)));
                mtx[5] = static_cast<float>(static_cast<std::int8_t>(U8(at + 1)));
                at += 2;
            }
            // Signed fixed point with 14 fraction bits: 16384 is 1.0 and 8192 is 0.5.
            auto scale = [&](std::uint64_t p) { return static_cast<float>(S16(p)) / 16384.0f; };
            if (partFlags & 8) {
                mtx[0] = mtx[3] = scale(at);
                at += 2;
            } else if (partFlags & 64) {
                mtx[0] = scale(at);
                mtx[3] = scale(at + 2);
                at += 4;
            } else if (partFlags & 128) {
                for (int k = 0; k < 4; ++k) mtx[k] = scale(at + 2ull * k);
                at += 8;
            }
            // Set before the `continue` statements below, because the loop condition reads it
            // after them.
            more = (partFlags & 32) != 0;
            // Parts past the last glyph draw nothing.
            if (part >= numGlyphs_) continue;
            // Must precede the HeaderBox call on the part, since this check proves that its ten
            // header bytes exist.
            if (!Glyph(part, depth + 1)) return false;
            auto [partFrom, partTo] = Outline(part);
            if (partFrom == partTo) continue;  // an empty part draws nothing
            if (!PlacedInside(HeaderBox({glyf_.offset + partFrom, partTo - partFrom, true}), mtx,
                              HeaderBox(g))) {
                return bad("places a part outside its box");
            }
        }
        return true;
    }

    // --- Kerning -----------------------------------------------------------------------------

    bool Kerning() {
        if (!kern_.present) return true;
        if (!Has(kern_.offset, 4, kern_)) return Fail("its 'kern' table is too short");
        // No subtables, so there is nothing further to read.
        if (U16(kern_.offset + 2) == 0) return true;
        if (!Has(kern_.offset, 12, kern_)) return Fail("its 'kern' table is too short");
        if (U16(kern_.offset + 8) != 1) return true;  // a kind the reader skips
        const std::uint64_t pairs = U16(kern_.offset + 10);
        // 4 bytes of table header and 14 of subtable header, then 6 bytes per pair: 100 pairs need
        // 618 bytes. Only the first subtable is examined.
        if (!Has(kern_.offset, 18 + 6 * pairs, kern_)) {
            return Fail("its 'kern' pairs run past the table");
        }
        return true;
    }

    // Marks held in checked_; see Glyph for how they change.
    static constexpr std::uint8_t kOnPath = 1;
    static constexpr std::uint8_t kChecked = 2;

    std::span<const std::uint8_t> ttf_;
    std::string& error_;
    Table cmap_, head_, hhea_, hmtx_, maxp_, loca_, glyf_, kern_;
    bool longOffsets_ = false;
    std::int64_t numGlyphs_ = 0;
    // Position of the chosen character map from the start of the file, not from 'cmap'.
    std::uint64_t map_ = 0;
    std::uint32_t format_ = 0;
    std::vector<std::uint8_t> checked_;
    std::vector<std::uint8_t> flags_;
};

}  // namespace

// `error` is written only when the result is false. No state survives the call, so each one checks
// the font afresh.
bool CheckTrueTypeFont(std::span<const std::uint8_t> ttf, std::span<const int> codepoints,
                       std::string& error) {
    return FontCheck(ttf, error).Run(codepoints);
}

}  // namespace platform
