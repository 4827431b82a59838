#include "platform/store/JsonCursor.hpp"

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `p`, or 0.
std::size_t Utf8Sequence(const char* at, const char* end) {
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    const std::size_t left = static_cast<std::size_t>(end - at);
    auto in = [&](std::size_t k, unsigned lo, unsigned hi) {
        return k < left && p[k] >= lo && p[k] <= hi;
    };
    const unsigned c = p[0];
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) {
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    }
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// The bytes among the eight at `p` that a string scan must look at ('"', '\\', below 0x20,
// above 0x7F), as the high bit of each; the lowest set bit is the first such byte exactly
// (borrows only ever mark bytes above a marked one).
std::uint64_t SpecialBytes(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // A byte below n sets its high bit in (x - n) & ~x, for n up to 0x80.
    auto below = [](std::uint64_t x, std::uint64_t n) { return (x - kOnes * n) & ~x & kHigh; };
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t backslash = word ^ (kOnes * '\\');
    return (word & kHigh) | below(word, 0x20) | below(quote, 1) | below(backslash, 1);
}

// Four hex digits at `p`, or -1.
long HexQuad(const char* p, const char* end) {
    if (end - p < 4) return -1;
    long value = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = p[k];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double strtod reads from a number's text, with the decimal point of the C locale in
// force (as nlohmann does).
double Strtod(const char* start, const char* end) {
    const std::lconv* locale = std::localeconv();
    const char point =
        locale && locale->decimal_point && *locale->decimal_point ? *locale->decimal_point : '.';
    std::string text(start, end);
    for (char& c : text) {
        if (c == '.') c = point;
    }
    return std::strtod(text.c_str(), nullptr);
}

// A whole number's magnitude, false when it needs more than 64 bits.
bool WholeMagnitude(const char* digits, const char* end, std::uint64_t& out) {
    std::uint64_t magnitude = 0;
    for (const char* d = digits; d < end; ++d) {
        const auto digit = static_cast<std::uint64_t>(*d - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    out = magnitude;
    return true;
}

}  // namespace

JsonCursor::JsonCursor(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {
    if (text.size() >= 1 && static_cast<unsigned char>(text[0]) == 0xEF) {
        if (text.size() >= 3 && static_cast<unsigned char>(text[1]) == 0xBB &&
            static_cast<unsigned char>(text[2]) == 0xBF) {
            at_ += 3;
        } else {
            Fail();
        }
    }
}

bool JsonCursor::Fail() {
    failed_ = true;
    at_ = end_;
    return false;
}

void JsonCursor::SkipSpace() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
}

bool JsonCursor::Take(char c) {
    if (failed_ || Peek() != c || c == '\0') return Fail();
    ++at_;
    return true;
}

bool JsonCursor::AtEnd() {
    return !failed_ && Peek() == '\0';
}

bool JsonCursor::NextKey(bool& first, std::string_view& key) {
    if (failed_) return false;
    const char c = Peek();
    if (c == '}') {
        ++at_;
        return false;
    }
    if (!first) {
        if (c != ',') return Fail();
        ++at_;
        Peek();
    }
    first = false;
    return String(key) && Take(':');
}

bool JsonCursor::NextItem(bool& first) {
    if (failed_) return false;
    const char c = Peek();
    if (c == ']') {
        // "[1,]" is refused: a ']' after a ',' means no item followed it.
        ++at_;
        return false;
    }
    if (!first) {
        if (c != ',') return Fail();
        ++at_;
        if (Peek() == ']') return Fail();
    }
    first = false;
    return true;
}

bool JsonCursor::String(std::string_view& out) {
    if (failed_ || Peek() != '"') return Fail();
    const char* start = ++at_;
    for (const char* p = start; p < end_;) {
        // Plain characters eight at a time, straight to the first that is not.
        if constexpr (std::endian::native == std::endian::little) {
            if (end_ - p >= 8) {
                const std::uint64_t special = SpecialBytes(p);
                if (special == 0) {
                    p += 8;
                    continue;
                }
                p += std::countr_zero(special) / 8;
            }
        }
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            out = std::string_view(start, static_cast<std::size_t>(p - start));
            at_ = p + 1;
            return true;
        }
        if (c == '\\') {
            if (!DecodeString(start)) return false;
            out = scratch_;
            return true;
        }
        if (c < 0x20) return Fail();
        if (c < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = Utf8Sequence(p, end_);
        if (n == 0) return Fail();
        p += n;
    }
    return Fail();
}

// The slow way, for a string with escapes: decoded into `scratch_`.
bool JsonCursor::DecodeString(const char* start) {
    scratch_.clear();
    for (const char* p = start; p < end_;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            at_ = p + 1;
            return true;
        }
        if (c < 0x20) return Fail();
        if (c >= 0x80) {
            const std::size_t n = Utf8Sequence(p, end_);
            if (n == 0) return Fail();
            scratch_.append(p, n);
            p += n;
            continue;
        }
        if (c != '\\') {
            scratch_ += static_cast<char>(c);
            ++p;
            continue;
        }
        if (++p == end_) return Fail();
        const char e = *p++;
        switch (e) {
            case '"':
            case '\\':
            case '/':
                scratch_ += e;
                break;
            case 'b':
                scratch_ += '\b';
                break;
            case 'f':
                scratch_ += '\f';
                break;
            case 'n':
                scratch_ += '\n';
                break;
            case 'r':
                scratch_ += '\r';
                break;
            case 't':
                scratch_ += '\t';
                break;
            case 'u': {
                long cp = HexQuad(p, end_);
                if (cp < 0) return Fail();
                p += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate needs its low half straight after.
                    if (end_ - p < 2 || p[0] != '\\' || p[1] != 'u') return Fail();
                    const long low = HexQuad(p + 2, end_);
                    if (low < 0xDC00 || low > 0xDFFF) return Fail();
                    p += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return Fail();
                }
                AppendUtf8(scratch_, static_cast<unsigned long>(cp));
                break;
            }
            default:
                return Fail();
        }
    }
    return Fail();
}

bool JsonCursor::Number(JsonNumber& out) {
    if (failed_) return false;
    Peek();
    const char* start = at_;
    const char* p = at_;
    const bool negative = p < end_ && *p == '-';
    if (negative) ++p;
    if (p == end_ || !IsDigit(*p)) return Fail();
    // The significant digits, as many as 64 bits hold (19), and the power of ten they are
    // scaled by, read in the same pass that checks the grammar.
    constexpr int kHeld = 19;
    std::uint64_t digits = 0;
    int significant = 0;
    int exponent = 0;
    const char* wholeStart = p;
    // A leading 0 stands alone: "01" is the number 0 and then a stray 1.
    if (*p == '0') {
        ++p;
    } else {
        for (; p < end_ && IsDigit(*p); ++p) {
            if (++significant <= kHeld) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        }
    }
    const char* wholeEnd = p;
    bool whole = true;
    if (p < end_ && *p == '.') {
        whole = false;
        ++p;
        if (p == end_ || !IsDigit(*p)) return Fail();
        for (; p < end_ && IsDigit(*p); ++p) {
            if (significant == 0 && *p == '0') {
                --exponent;
            } else if (++significant <= kHeld) {
                digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
                --exponent;
            }
        }
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) {
        whole = false;
        ++p;
        const bool down = p < end_ && *p == '-';
        if (p < end_ && (*p == '+' || *p == '-')) ++p;
        if (p == end_ || !IsDigit(*p)) return Fail();
        int e = 0;
        for (; p < end_ && IsDigit(*p); ++p) {
            if (e < 100000) e = e * 10 + (*p - '0');
        }
        exponent += down ? -e : e;
    }
    at_ = p;
    if (whole) {
        // Whole numbers that fit 64 bits stay exact; bigger ones become floating point.
        std::uint64_t magnitude = digits;
        if (significant <= kHeld || WholeMagnitude(wholeStart, wholeEnd, magnitude)) {
            if (!negative) {
                out.kind = JsonNumber::Kind::Unsigned;
                out.u = magnitude;
                return true;
            }
            if (magnitude <= std::uint64_t{1} << 63) {
                out.kind = JsonNumber::Kind::Integer;
                out.i = magnitude == std::uint64_t{1} << 63 ? INT64_MIN
                                                            : -static_cast<std::int64_t>(magnitude);
                return true;
            }
        }
    }
    out.kind = JsonNumber::Kind::Float;
    if (significant == 0) {
        out.d = negative ? -0.0 : 0.0;
    } else if (significant <= kHeld && digits <= std::uint64_t{1} << 53 && exponent >= -22 &&
               exponent <= 22) {
        // Both exact, so one multiplication or division rounds correctly: strtod's number.
        const double m = static_cast<double>(digits);
        const double v = exponent >= 0 ? m * kExactTens[exponent] : m / kExactTens[-exponent];
        out.d = negative ? -v : v;
    } else {
        out.d = Strtod(start, p);
    }
    // Too big for a double is refused, not read as infinity.
    if (!std::isfinite(out.d)) return Fail();
    return true;
}

bool JsonCursor::Literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word) {
        return Fail();
    }
    at_ += word.size();
    return true;
}

// A value that holds no other: a string, number or literal.
bool JsonCursor::Scalar() {
    switch (Peek()) {
        case '"': {
            std::string_view ignored;
            return String(ignored);
        }
        case 't':
            return Literal("true");
        case 'f':
            return Literal("false");
        case 'n':
            return Literal("null");
        default: {
            JsonNumber ignored;
            return Number(ignored);
        }
    }
}

bool JsonCursor::Skip() {
    // The closers of the open containers, innermost last.
    std::string open;
    for (;;) {
        // A value starts here.
        const char c = Peek();
        if (c == '{' || c == '[') {
            ++at_;
            open += c == '{' ? '}' : ']';
            if (Peek() == open.back()) {
                ++at_;
                open.pop_back();
            } else {
                if (c == '{') {
                    std::string_view key;
                    if (!String(key) || !Take(':')) return false;
                }
                continue;
            }
        } else if (!Scalar()) {
            return false;
        }
        // After a value: close what ends here, or go on to the next member or item.
        for (;;) {
            if (open.empty()) return true;
            const char next = Peek();
            if (next == open.back()) {
                ++at_;
                open.pop_back();
                continue;
            }
            if (next != ',') return Fail();
            ++at_;
            if (open.back() == '}') {
                std::string_view key;
                if (!String(key) || !Take(':')) return false;
            }
            break;
        }
    }
}

}  // namespace platform
