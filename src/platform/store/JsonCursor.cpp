#include "platform/store/JsonCursor.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>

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

// The decimal text's double as strtod gives it. Up to 2^53 in the digits and a power of ten
// up to 22 either way, one multiplication or division of two exact values rounds correctly
// and is the same number; anything else goes to strtod, with the decimal point of the
// C locale in force (as nlohmann does).
double DecimalToDouble(const char* start, const char* end) {
    const char* p = start;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int significant = 0;
    int exponent = 0;
    bool simple = true;
    for (; p < end && IsDigit(*p); ++p) {
        if (digits == 0 && *p == '0') continue;
        if (++significant > 19) simple = false;
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p) {
            --exponent;
            if (digits == 0 && *p == '0') continue;
            if (++significant > 19) simple = false;
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        int e = 0;
        for (; p < end && IsDigit(*p); ++p) {
            if (e < 100000) e = e * 10 + (*p - '0');
        }
        exponent += down ? -e : e;
    }
    if (simple && digits == 0) return negative ? -0.0 : 0.0;
    if (simple && digits <= (std::uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
        const double m = static_cast<double>(digits);
        const double v = exponent >= 0 ? m * kExactTens[exponent] : m / kExactTens[-exponent];
        return negative ? -v : v;
    }
    const std::lconv* locale = std::localeconv();
    const char point =
        locale && locale->decimal_point && *locale->decimal_point ? *locale->decimal_point : '.';
    std::string text(start, end);
    for (char& c : text) {
        if (c == '.') c = point;
    }
    return std::strtod(text.c_str(), nullptr);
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

char JsonCursor::Peek() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    return at_ < end_ ? *at_ : '\0';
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
    const char first = Peek();
    if (first != '-' && !IsDigit(first)) return Fail();
    const char* start = at_;
    const char* p = at_;
    if (*p == '-') ++p;
    if (p == end_ || !IsDigit(*p)) return Fail();
    // A leading 0 stands alone: "01" is the number 0 and then a stray 1.
    if (*p == '0') {
        ++p;
    } else {
        while (p < end_ && IsDigit(*p)) ++p;
    }
    const char* wholeEnd = p;
    bool whole = true;
    if (p < end_ && *p == '.') {
        whole = false;
        ++p;
        if (p == end_ || !IsDigit(*p)) return Fail();
        while (p < end_ && IsDigit(*p)) ++p;
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) {
        whole = false;
        ++p;
        if (p < end_ && (*p == '+' || *p == '-')) ++p;
        if (p == end_ || !IsDigit(*p)) return Fail();
        while (p < end_ && IsDigit(*p)) ++p;
    }
    at_ = p;
    if (whole) {
        // Whole numbers that fit 64 bits stay exact; bigger ones become floating point.
        const bool negative = *start == '-';
        std::uint64_t magnitude = 0;
        bool fits = true;
        for (const char* d = negative ? start + 1 : start; d < wholeEnd; ++d) {
            const auto digit = static_cast<std::uint64_t>(*d - '0');
            if (magnitude > (UINT64_MAX - digit) / 10) {
                fits = false;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        if (fits && !negative) {
            out.kind = JsonNumber::Kind::Unsigned;
            out.u = magnitude;
            return true;
        }
        if (fits && magnitude <= std::uint64_t{1} << 63) {
            out.kind = JsonNumber::Kind::Integer;
            out.i = magnitude == std::uint64_t{1} << 63 ? INT64_MIN
                                                        : -static_cast<std::int64_t>(magnitude);
            return true;
        }
    }
    out.kind = JsonNumber::Kind::Float;
    out.d = DecimalToDouble(start, p);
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
