#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A number as JSON text gives it: a whole number without a sign, one with a minus, or one
// with a fraction or exponent (or too big for 64 bits).
struct JsonNumber {
    enum class Kind : std::uint8_t { Unsigned, Integer, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;

    double AsDouble() const {
        return kind == Kind::Unsigned  ? static_cast<double>(u)
               : kind == Kind::Integer ? static_cast<double>(i)
                                       : d;
    }
};

// Reads JSON text front to back without building a tree, so a loader can put each value
// straight where it belongs. It accepts exactly what nlohmann::json::parse accepts (strict
// RFC 8259: no comments, no trailing commas, well-formed UTF-8, an optional byte order mark,
// the text ending at its end or at a NUL) and reads numbers as it does. Once a call has
// failed, every later call fails too; the caller reports the text as not valid JSON.
class JsonCursor {
  public:
    explicit JsonCursor(std::string_view text);

    bool failed() const { return failed_; }

    // The first character of the next token after white space: '{', '[', '"', '-', a digit,
    // 't', 'f', 'n', ',', ':', ']', '}', or '\0' at the end. Moves past the white space only.
    char Peek() {
        // Compact text has no white space: most calls end here.
        if (at_ != end_ && static_cast<unsigned char>(*at_) > 0x20) return *at_;
        SkipSpace();
        return at_ < end_ ? *at_ : '\0';
    }

    // Steps over the next token if it is `c` (one of "{}[],:").
    bool Take(char c);

    // Members of an object, after its '{' was taken: true with the next key (and its ':'
    // taken), false at the closing '}' or on a fault. `first` starts true and is kept by the
    // caller. The key stays valid until the next string is read.
    bool NextKey(bool& first, std::string_view& key);
    // Items of an array, after its '[' was taken: true when an item follows.
    bool NextItem(bool& first);

    // A string, decoded; valid until the next string is read.
    bool String(std::string_view& out);
    bool Number(JsonNumber& out);
    // Any one value, of any depth, without recursion.
    bool Skip();

    // True when only white space is left (or a NUL).
    bool AtEnd();

  private:
    bool Fail();
    void SkipSpace();
    bool Literal(std::string_view word);
    bool Scalar();
    bool DecodeString(const char* start);

    const char* at_;
    const char* end_;
    bool failed_ = false;
    std::string scratch_;  // strings with escapes, decoded
};

}  // namespace platform
