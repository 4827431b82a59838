#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

// A value that hands out a number through get() (a run-state property): logged as that number,
// without a stream (which would link the whole locale machinery into the web module).
template <class T>
concept HoldsNumber = requires(const T& t) {
    requires std::is_arithmetic_v<decltype(t.get())>;
};

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

// The engine's trace log. Keeps the most recent lines so tests (and a debug overlay) can read
// them; optionally echoes to stderr.
//
// The kept lines are a ring whose storage is reserved up front: a line is written straight into
// the slot of the oldest one, so logging in steady play (an ad load that keeps failing) needs no
// heap. Text and numbers are formatted in place; other types go through a stream.
class Log {
  public:
    static constexpr std::size_t kKeptLines = 512;
    // Room each kept line has from the start; a longer line grows its slot once.
    static constexpr std::size_t kLineReserve = 160;
    // Lines are cut here, so the kept storage stays bounded.
    static constexpr std::size_t kLongestLine = 4096;

    // The kept lines, oldest first.
    class LineView {
      public:
        class iterator {
          public:
            using value_type = LogLine;
            using difference_type = std::ptrdiff_t;
            using reference = const LogLine&;
            using pointer = const LogLine*;
            using iterator_category = std::forward_iterator_tag;

            iterator() = default;
            reference operator*() const { return log_->At(index_); }
            pointer operator->() const { return &log_->At(index_); }
            iterator& operator++() {
                ++index_;
                return *this;
            }
            iterator operator++(int) {
                iterator before = *this;
                ++index_;
                return before;
            }
            bool operator==(const iterator& other) const { return index_ == other.index_; }

          private:
            friend class LineView;
            iterator(const Log* log, std::size_t index) : log_(log), index_(index) {}
            const Log* log_ = nullptr;
            std::size_t index_ = 0;
        };

        iterator begin() const { return {log_, 0}; }
        iterator end() const { return {log_, log_->count_}; }
        std::size_t size() const { return log_->count_; }
        bool empty() const { return log_->count_ == 0; }
        const LogLine& front() const { return log_->At(0); }
        const LogLine& back() const { return log_->At(log_->count_ - 1); }

      private:
        friend class Log;
        explicit LineView(const Log* log) : log_(log) {}
        const Log* log_;
    };

    Log();

    template <class... Parts>
    void Info(const Parts&... parts) {
        Write(LogLevel::Info, parts...);
    }
    template <class... Parts>
    void Warning(const Parts&... parts) {
        Write(LogLevel::Warning, parts...);
    }
    template <class... Parts>
    void Error(const Parts&... parts) {
        Write(LogLevel::Error, parts...);
    }

    LineView Lines() const { return LineView(this); }
    // True when a kept line of at least `level` contains `fragment`.
    bool Contains(std::string_view fragment, LogLevel atLeast = LogLevel::Info) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { first_ = count_ = 0; }

    void SetEcho(bool echo) { echo_ = echo; }
    void SetEchoLevel(LogLevel level) { echoLevel_ = level; }

  private:
    template <class... Parts>
    void Write(LogLevel level, const Parts&... parts) {
        LogLine& line = Begin(level);
        (Append(line.text, parts), ...);
        End(line);
    }

    // The slot the next line goes into (the oldest line's once all are taken), emptied.
    LogLine& Begin(LogLevel level);
    void End(const LogLine& line) const;
    const LogLine& At(std::size_t index) const { return ring_[(first_ + index) % kKeptLines]; }

    static void AppendText(std::string& out, std::string_view text);

    template <class T>
    static void Append(std::string& out, const T& part) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            AppendText(out, std::string_view(part));
        } else if constexpr (std::is_same_v<T, bool>) {
            AppendText(out, part ? "1" : "0");  // as a stream prints it
        } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                             std::is_same_v<T, unsigned char>) {
            const char c = static_cast<char>(part);
            AppendText(out, std::string_view(&c, 1));
        } else if constexpr (std::is_integral_v<T>) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, part).ptr;
            AppendText(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
        } else if constexpr (std::is_floating_point_v<T>) {
            // "%g" is what a stream prints for a float or double by default.
            char digits[64];
            const int n = std::snprintf(digits, sizeof digits, "%g", static_cast<double>(part));
            if (n > 0) AppendText(out, std::string_view(digits, static_cast<std::size_t>(n)));
        } else if constexpr (HoldsNumber<T>) {
            Append(out, part.get());
        } else {
            std::ostringstream stream;
            stream << part;
            AppendText(out, stream.str());
        }
    }

    std::vector<LogLine> ring_;
    std::size_t first_ = 0;  // the oldest kept line
    std::size_t count_ = 0;
    bool echo_ = false;
    LogLevel echoLevel_ = LogLevel::Info;
};

const char* ToString(LogLevel level);

}  // namespace platform
