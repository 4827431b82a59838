/*
 * Compares a pull-style JSON reader with the nlohmann library on the same input. Whole texts are
 * checked for acceptance: a hand-picked list, then each truncation and many single-byte changes of
 * one document. Numbers are compared by kind and exact value, from chosen edge cases and generated
 * text, and strings by their decoded bytes. The last test walks an object with the calls a loader
 * would use and checks the order of what it reads.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/store/JsonCursor.hpp"

// The cursor stands in for nlohmann::json::parse in the loaders, so it is held to the same
// answers: the same texts accepted and refused, the same numbers read.
namespace {

using platform::JsonCursor;
using platform::JsonNumber;

bool CursorAccepts(std::string_view text) {
    // Skip passes over one value and AtEnd demands that no other text follows. Without the second
    // call "{} {}" would be accepted for its first half.
    JsonCursor in(text);
    return in.Skip() && in.AtEnd();
}

bool LibraryAccepts(std::string_view text) {
    return nlohmann::json::accept(text);
}

// The size is given because a constructor from `const char*` alone would stop at the first zero
// byte. It must not go past the end of the literal.
std::string Bytes(const char* text, std::size_t size) {
    return std::string(text, size);
}

TEST(JsonCursor, AcceptsWhatTheLibraryAccepts) {
    // No expected answers are listed; the library supplies them. Several entries are pairs on
    // either side of a limit: ED 9F BF encodes U+D7FF, the last code point before the surrogates,
    // and ED A0 80 would be the first surrogate; F4 8F BF BF is U+10FFFF and F4 90 80 80 lies
    // beyond it. The 5000 brackets test deep nesting, once closed and once not.
    const std::vector<std::string> texts = {
        "",
        " ",
        "{}",
        "[]",
        " \t\r\n[ ] ",
        "{\"a\":1}",
        "{\"a\":1,}",
        "[1,]",
        "[,1]",
        "{,}",
        "{\"a\" 1}",
        "{\"a\":}",
        "{1:2}",
        "[1 2]",
        "{}}",
        "[]]",
        "{} {}",
        "\"x\"",
        "x",
        "01",
        "-",
        "-0",
        "-01",
        "1.",
        ".5",
        "1.5",
        "1e",
        "1e+",
        "1E-2",
        "1e5x",
        "-1.5e+300",
        "1e400",
        "-1e309",
        "1e-400",
        "1.7976931348623159e308",
        "tru",
        "true",
        "truex",
        "false",
        "nul",
        "null",
        "[true,false,null]",
        "/* */{}",
        "{}//",
        "\"\\u00e9\"",
        "\"\\u00E9\"",
        "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"\\ud83d\\u0041\"",
        "\"\\ud83dx\"",
        "\"\\u12\"",
        "\"\\x\"",
        "\"\\/\\b\\f\\n\\r\\t\"",
        "\"\xC3\xA9\"",
        "\"\xC0\x80\"",
        "\"\xC1\xBF\"",
        "\"\xED\xA0\x80\"",
        "\"\xED\x9F\xBF\"",
        "\"\xE0\x9F\xBF\"",
        "\"\xE0\xA0\x80\"",
        "\"\xF0\x8F\xBF\xBF\"",
        "\"\xF0\x90\x80\x80\"",
        "\"\xF4\x8F\xBF\xBF\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF5\x80\x80\x80\"",
        "\"\xC3\"",
        "\"\xE2\x82\"",
        "\"\x80\"",
        "\"\xFF\"",
        "\"\x01\"",
        "\"\x1F\"",
        "\"\x7F\"",
        "\"\t\"",
        "\"abc",
        "\"\\",
        "\xEF\xBB\xBF{}",
        "\xEF\xBB{}",
        "\xEF{}",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\xEF\xBB\xBF{}",
        Bytes("{}\0garbage", 10),
        Bytes("{}\0", 3),
        Bytes("[\0]", 3),
        Bytes("\0", 1),
        Bytes("\"a\0\"", 4),
        Bytes("1\0", 2),
        std::string(5000, '[') + std::string(5000, ']'),
        std::string(5000, '[') + "]",
        "{\"a\":{\"b\":[1,{\"c\":[]}]},\"d\":\"e\"}",
    };
    for (const std::string& text : texts) {
        // Shortened because the nested texts would put thousands of brackets into a failure
        // message.
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(CursorAccepts(text), LibraryAccepts(text));
    }
}

// Every cut of a document, and every byte of it replaced by each of a set that matters to a
// scanner: the cursor agrees with the library on all of them.
TEST(JsonCursor, AgreesOnEveryCutAndEveryChangedByte) {
    const std::string document =
        "\xEF\xBB\xBF{\"levels\": [ {\"a\": -12.5e-3, \"b\": [\"#FF00AA\", \"\\u00e9\\n\"],"
        " \"c\": {\"d\": 0, \"e\": true, \"f\": null}, \"g\": false},\r\n 7, [], {} ],"
        " \"long text, read eight characters at a time\": \"abcdefghijklmnopqrstuvwxyz0123456789\","
        " \"h\\\"\": 18446744073709551616, \"\xC3\xA9\": \"\xF0\x9F\x98\x80\"}\n";
    // The document must be valid for both before it is damaged, or the checks below could agree
    // merely by refusing everything.
    ASSERT_TRUE(LibraryAccepts(document));
    ASSERT_TRUE(CursorAccepts(document));
    // Starts with the empty text and stops one byte short of the whole. The longest cut loses just
    // the final newline and is still valid, so both answers occur.
    for (std::size_t size = 0; size < document.size(); ++size) {
        const std::string cut = document.substr(0, size);
        EXPECT_EQ(CursorAccepts(cut), LibraryAccepts(cut)) << "cut at " << size;
    }
    // Structural characters, pieces of numbers and escapes, a space, and control bytes including
    // zero.
    const char replacements[] = {'\0', ' ', '"', '\\', ',', ':', '[', ']', '{',    '}',
                                 '0',  '9', '-', '+',  '.', 'e', 'u', 'x', '\x01', '\x7F'};
    // Bytes that matter in UTF-8: 0x80 and 0xBF are the lowest and highest continuation bytes,
    // 0xC2 to 0xF4 start sequences of two to four bytes, and 0xFF never occurs.
    const unsigned char high[] = {0x80, 0xBF, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xFF};
    for (std::size_t at = 0; at < document.size(); ++at) {
        // A new copy for each position. Within a position the next byte overwrites the last one,
        // so a text never differs from the document in more than one place.
        std::string changed = document;
        auto check = [&](char c) {
            changed[at] = c;
            // The message prints the byte's value; going through unsigned char keeps 0xFF at 255
            // where plain char is signed.
            EXPECT_EQ(CursorAccepts(changed), LibraryAccepts(changed))
                << "byte " << at << " made " << static_cast<int>(static_cast<unsigned char>(c));
        };
        for (char c : replacements) check(c);
        for (unsigned char c : high) check(static_cast<char>(c));
    }
}

// Reads one number with both parsers and requires the same kind as well as the same value. `text`
// has to be a number the library accepts.
void ExpectSameNumber(const std::string& text) {
    SCOPED_TRACE(text);
    // The last argument turns exceptions off, so a refused text gives a discarded value, which the
    // next line catches.
    const nlohmann::json expected = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(expected.is_discarded());
    JsonCursor in(text);
    JsonNumber n;
    ASSERT_TRUE(in.Number(n));
    EXPECT_TRUE(in.AtEnd());
    // Unsigned is asked first because the library's is_number_integer is also true for unsigned
    // values. So "7" is Unsigned, "-7" is Integer, and 18446744073709551616, one too large for 64
    // bits, is Float.
    if (expected.is_number_unsigned()) {
        ASSERT_EQ(n.kind, JsonNumber::Kind::Unsigned);
        EXPECT_EQ(n.u, expected.get<std::uint64_t>());
    } else if (expected.is_number_integer()) {
        ASSERT_EQ(n.kind, JsonNumber::Kind::Integer);
        EXPECT_EQ(n.i, expected.get<std::int64_t>());
    } else {
        ASSERT_EQ(n.kind, JsonNumber::Kind::Float);
        // The very same double, the sign of a zero included.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(n.d),
                  std::bit_cast<std::uint64_t>(expected.get<double>()))
            << n.d << " against " << expected.get<double>();
    }
}

TEST(JsonCursor, ReadsNumbersAsTheLibraryDoes) {
    // Many of these lie at a limit. 9007199254740993 is 2^53 + 1, which a double cannot hold: it
    // stays exact as an integer, but with ".0" it is a Float and rounds to 9007199254740992.
    // Others sit at the ends of the 64-bit integers, near the smallest and largest doubles, or
    // halfway between two doubles.
    for (const char* text : {"0",
                             "-0",
                             "7",
                             "-7",
                             "0.25",
                             "8.0",
                             "-0.0",
                             "0e0",
                             "-0e5",
                             "1e22",
                             "1e23",
                             "1e-22",
                             "1e-23",
                             "9007199254740992",
                             "9007199254740993",
                             "9007199254740993.0",
                             "18446744073709551615",
                             "18446744073709551616",
                             "-9223372036854775808",
                             "-9223372036854775809",
                             "123456789012345678901234567890",
                             "0.1",
                             "0.3",
                             "2.2250738585072014e-308",
                             "4.9e-324",
                             "2e-324",
                             "1.7976931348623157e308",
                             "1e-400",
                             "3.4028235e38",
                             "3.4028236e38",
                             "0.000000000000000000000000000001",
                             "1.00000000000000011102230246251565404236316680908203125",
                             "1.00000000000000011102230246251565404236316680908203124",
                             "1E+2",
                             "1e00000000000002",
                             "0.10000000000000000555",
                             "123.456e-7",
                             "4294967301",
                             "-2147483649"}) {
        ExpectSameNumber(text);
    }
    // Many more, made from a fixed seed: digits of every length around the exact ones, with
    // and without fractions and exponents.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // A xorshift generator, reduced to a value below `bound`. The state must not be zero, since it
    // would then stay zero; with the same start, a failing text comes up again on the next run.
    auto next = [&](std::uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % bound;
    };
    for (int n = 0; n < 4000; ++n) {
        std::string text = next(4) == 0 ? "-" : "";
        // One to 20 digits. The largest unsigned 64-bit value has 20, so the longest numbers fall
        // on both sides of the change to Float.
        const std::uint64_t wholeDigits = 1 + next(20);
        // The first digit is 1 to 9, as JSON allows no leading zero; the loop below therefore
        // starts at k = 1.
        text += static_cast<char>('1' + next(9));
        for (std::uint64_t k = 1; k < wholeDigits; ++k) text += static_cast<char>('0' + next(10));
        if (next(3) != 0) {
            text += '.';
            const std::uint64_t fractionDigits = 1 + next(20);
            for (std::uint64_t k = 0; k < fractionDigits; ++k) {
                text += static_cast<char>('0' + next(10));
            }
        }
        if (next(3) == 0) {
            text += next(2) ? "e-" : "e";
            // The exponent is at most 39, so with 20 whole digits the value stays below 1e59 and
            // cannot overflow a double.
            text += std::to_string(next(40));
        }
        ExpectSameNumber(text);
    }
}

TEST(JsonCursor, DecodesStrings) {
    struct Case {
        std::string text;
        std::string value;
    };
    const Case cases[] = {
        {"\"plain\"", "plain"},
        {"\"a\\\"b\\\\c\\/d\"", "a\"b\\c/d"},
        {"\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
        {"\"\\u0023FF0000\"", "#FF0000"},
        {"\"\\u00e9\\u20AC\"", "\xC3\xA9\xE2\x82\xAC"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\u0000\"", std::string(1, '\0')},
        {"\"\xC3\xA9 \\n\"", "\xC3\xA9 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonCursor in(c.text);
        std::string_view value;
        ASSERT_TRUE(in.String(value));
        EXPECT_EQ(std::string(value), c.value);
        // The library decodes the same text, which also checks the values written by hand above.
        EXPECT_EQ(std::string(value), nlohmann::json::parse(c.text).get<std::string>());
    }
}

TEST(JsonCursor, ReadsMembersAndItemsInOrder) {
    JsonCursor in(R"({"a": [1, 2], "b": {}, "c": "x"})");
    ASSERT_TRUE(in.Take('{'));
    // The flag lives with the caller and is passed to each NextKey call, so each open object or
    // array needs its own; the inner loop uses `firstItem` for that.
    bool first = true;
    std::string_view key;
    std::vector<std::string> keys;
    std::vector<std::uint64_t> items;
    while (in.NextKey(first, key)) {
        // Copied into a string of its own, because `key` is overwritten in the next round.
        keys.emplace_back(key);
        if (key == "a") {
            ASSERT_TRUE(in.Take('['));
            bool firstItem = true;
            while (in.NextItem(firstItem)) {
                JsonNumber n;
                ASSERT_TRUE(in.Number(n));
                // The kind is not looked at: 1 and 2 are read as Unsigned, so `u` is the field
                // that holds them.
                items.push_back(n.u);
            }
        } else {
            // A value that is not wanted still has to be passed over, or the next NextKey would
            // find the value where it looks for a comma or the closing brace.
            ASSERT_TRUE(in.Skip());
        }
    }
    // The loop's end alone does not tell a finished object from a broken one, so failed() is asked
    // afterwards.
    EXPECT_FALSE(in.failed());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(items, (std::vector<std::uint64_t>{1, 2}));
}

}  // namespace
