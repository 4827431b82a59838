// A seeded, bounded fuzz loop over the font loader: damaged copies of the shipped font either
// load or are refused with a reason, and never make the TrueType reader leave the buffer. The
// test suite runs under AddressSanitizer, which turns any such read into a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/store/Files.hpp"
#include "platform/ui/Font.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ROLLWAY_FONT_FUZZ_SEED and ROLLWAY_FONT_FUZZ_ROUNDS run other or more cases by hand.
constexpr std::uint64_t kSeed = 20261223;

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}
// Small glyphs keep a case fast; the reads the reader makes do not depend on the size.
constexpr int kPixelSize = 12;

Bytes ShippedFont() {
    Bytes bytes;
    std::string error;
    platform::ReadFileBytes(ROLLWAY_SOURCE_ART_DIR "/fonts/GameFont.ttf", bytes, error);
    return bytes;
}

std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

struct Table {
    std::size_t record;  // where its directory entry is
    std::uint32_t offset, length;
};

std::vector<Table> Tables(const Bytes& font) {
    std::vector<Table> tables;
    const std::size_t count = std::size_t{font[4]} << 8 | font[5];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        tables.push_back({record, Get32(font, record + 8), Get32(font, record + 12)});
    }
    return tables;
}

// The kinds of damage, each a function of the shipped font and the shared generator.
class Damage {
  public:
    Damage(const Bytes& font, platform::Random& random)
        : font_(font), tables_(Tables(font)), random_(random) {}

    std::uint32_t Below(std::size_t n) {
        return static_cast<std::uint32_t>(random_.Range(0, static_cast<std::int32_t>(n)));
    }
    std::uint32_t Any32() { return random_.NextU32(); }

    Bytes Truncated(std::size_t length) const {
        return Bytes(font_.begin(), font_.begin() + static_cast<std::ptrdiff_t>(length));
    }

    // One field of one directory entry (or the table count) set to a value near a limit or
    // to noise.
    Bytes Directory() {
        Bytes b = font_;
        const std::uint32_t size = static_cast<std::uint32_t>(b.size());
        const std::uint32_t values[] = {
            0,           1,           size - 1, size,        size + 1,
            0xFFFFFFFFu, 0x80000000u, Any32(),  Below(size), size - Below(64)};
        const std::uint32_t value = values[Below(std::size(values))];
        const Table& t = tables_[Below(tables_.size())];
        switch (Below(4)) {
            case 0:
                Put32(b, t.record + 8, value);  // offset
                break;
            case 1:
                Put32(b, t.record + 12, value);  // length
                break;
            case 2:
                Put32(b, t.record, Get32(font_, tables_[Below(tables_.size())].record));  // tag
                break;
            default:
                b[4] = static_cast<std::uint8_t>(value >> 8);
                b[5] = static_cast<std::uint8_t>(value);
                break;
        }
        return b;
    }

    // A few bytes inside one table's first 64, where the fixed fields and headers are.
    Bytes TableHeads() {
        Bytes b = font_;
        const int changes = 1 + static_cast<int>(Below(6));
        for (int i = 0; i < changes; ++i) {
            const Table& t = tables_[Below(tables_.size())];
            const std::size_t at = t.offset + Below(std::min<std::uint32_t>(t.length, 64));
            b[at] = static_cast<std::uint8_t>(Below(2) ? Any32() : b[at] ^ (1u << Below(8)));
        }
        return b;
    }

    // Bytes in the outlines of the first glyphs, where the Latin letters lie.
    Bytes Outlines() {
        Bytes b = font_;
        const Table* glyf = nullptr;
        for (const Table& t : tables_) {
            if (Get32(font_, t.record) == 0x676C7966) glyf = &t;  // 'glyf'
        }
        const int changes = 1 + static_cast<int>(Below(8));
        for (int i = 0; glyf && i < changes; ++i) {
            const std::size_t at =
                glyf->offset + Below(std::min<std::uint32_t>(glyf->length, 60'000));
            b[at] = static_cast<std::uint8_t>(Below(2) ? Any32() : b[at] ^ (1u << Below(8)));
        }
        return b;
    }

    // Bytes anywhere in the file.
    Bytes Anywhere() {
        Bytes b = font_;
        const int changes = 1 + static_cast<int>(Below(32));
        for (int i = 0; i < changes; ++i) b[Below(b.size())] = static_cast<std::uint8_t>(Any32());
        return b;
    }

  private:
    const Bytes& font_;
    std::vector<Table> tables_;
    platform::Random& random_;
};

struct Tally {
    int cases = 0;
    int loaded = 0;
    std::map<std::string, int> refusals;  // by the reason's first words

    void Add(const platform::Font& font, const platform::Log& log) {
        ++cases;
        if (font.loaded()) {
            ++loaded;
            return;
        }
        const std::string line = log.Lines().empty() ? "?" : log.Lines().back().text;
        // The reason without its numbers, sizes and the box-font remark.
        std::string reason;
        int depth = 0;
        for (std::size_t i = line.find("': ") + 3; i < line.size() && line[i] != ';'; ++i) {
            const char c = line[i];
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (depth > 0 || c == ')') continue;
            if (std::isdigit(static_cast<unsigned char>(c))) {
                if (reason.empty() || reason.back() != 'N') reason += 'N';
                continue;
            }
            if (c == ' ' && !reason.empty() && reason.back() == ' ') continue;
            reason += c;
        }
        ++refusals[reason];
    }
};

TEST(FontFuzz, DamagedCopiesOfTheShippedFontLoadOrAreRefusedWithoutReadingOutside) {
    const Bytes font = ShippedFont();
    ASSERT_GT(font.size(), 100'000u) << "the shipped font is missing";
    const std::uint64_t seed = FromEnvironment("ROLLWAY_FONT_FUZZ_SEED", kSeed);
    const int rounds = static_cast<int>(FromEnvironment("ROLLWAY_FONT_FUZZ_ROUNDS", 1));
    platform::Random random(seed);
    Damage damage(font, random);

    struct Kind {
        const char* name;
        int cases;
        std::function<Bytes(int)> make;
    };
    const Kind kinds[] = {
        {"every length up to 64 bytes", 65, [&](int i) { return damage.Truncated(i); }},
        {"cut every 4 KB", static_cast<int>(font.size() / 4096),
         [&](int i) { return damage.Truncated(1024 + 4096 * static_cast<std::size_t>(i)); }},
        {"cut anywhere", 100 * rounds,
         [&](int) { return damage.Truncated(damage.Below(font.size())); }},
        {"directory fields", 300 * rounds, [&](int) { return damage.Directory(); }},
        {"table headers", 300 * rounds, [&](int) { return damage.TableHeads(); }},
        {"glyph outlines", 300 * rounds, [&](int) { return damage.Outlines(); }},
        {"bytes anywhere", 200 * rounds, [&](int) { return damage.Anywhere(); }},
    };
    Tally all;
    for (const Kind& kind : kinds) {
        Tally tally;
        for (int i = 0; i < kind.cases; ++i) {
            const Bytes bytes = kind.make(i);
            platform::Log log;
            platform::Font loaded;
            loaded.LoadFromMemory(bytes, log, kPixelSize, "fuzz");
            tally.Add(loaded, log);
            all.Add(loaded, log);
            if (loaded.loaded()) {
                // What loads still lays text out with finite metrics.
                const platform::Glyph& g = loaded.GetGlyph(U'A');
                EXPECT_TRUE(std::isfinite(g.advance) && std::isfinite(loaded.lineHeight()));
            }
        }
        std::printf("font fuzz: %-28s %4d cases, %4d loaded, %4d refused\n", kind.name, tally.cases,
                    tally.loaded, tally.cases - tally.loaded);
    }
    std::printf("font fuzz: seed %llu, %d cases, %d loaded, %d refused; reasons:\n",
                static_cast<unsigned long long>(seed), all.cases, all.loaded,
                all.cases - all.loaded);
    for (const auto& [reason, count] : all.refusals) {
        std::printf("font fuzz:   %5d  %s\n", count, reason.c_str());
    }
    EXPECT_GT(all.loaded, 0) << "harmless damage still loads";
    EXPECT_GT(all.cases - all.loaded, 0);
}

// The cuts from the fault report: each is refused with the table that no longer fits named.
TEST(FontFuzz, ATruncatedFontNamesTheTableThatRunsPastTheEnd) {
    const Bytes font = ShippedFont();
    ASSERT_GT(font.size(), 600'000u);
    for (std::size_t length :
         {std::size_t{1024}, std::size_t{90'000}, std::size_t{180'000}, std::size_t{600'000}}) {
        SCOPED_TRACE(length);
        platform::Log log;
        platform::Font loaded;
        EXPECT_FALSE(loaded.LoadFromMemory(Bytes(font.begin(), font.begin() + length), log));
        EXPECT_TRUE(log.Contains("runs past the end of the file", platform::LogLevel::Error));
        EXPECT_FALSE(loaded.loaded());
    }
}

}  // namespace
