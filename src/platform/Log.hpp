#pragma once

#include <cstddef>
#include <deque>
#include <sstream>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The engine's trace log. Keeps the most recent lines so tests (and a debug overlay) can read
// them; optionally echoes to stderr.
class Log {
  public:
    static constexpr std::size_t kKeptLines = 512;

    template <class... Parts>
    void Info(const Parts&... parts) {
        Write(LogLevel::Info, Join(parts...));
    }
    template <class... Parts>
    void Warning(const Parts&... parts) {
        Write(LogLevel::Warning, Join(parts...));
    }
    template <class... Parts>
    void Error(const Parts&... parts) {
        Write(LogLevel::Error, Join(parts...));
    }

    void Write(LogLevel level, std::string text);

    const std::deque<LogLine>& Lines() const { return lines_; }
    // True when a kept line of at least `level` contains `fragment`.
    bool Contains(std::string_view fragment, LogLevel atLeast = LogLevel::Info) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { lines_.clear(); }

    void SetEcho(bool echo) { echo_ = echo; }
    void SetEchoLevel(LogLevel level) { echoLevel_ = level; }

  private:
    template <class... Parts>
    static std::string Join(const Parts&... parts) {
        if constexpr (sizeof...(parts) == 1 &&
                      (std::is_convertible_v<const Parts&, std::string_view> && ...)) {
            return std::string(std::string_view(parts...));
        } else {
            std::ostringstream out;
            (out << ... << parts);
            return out.str();
        }
    }

    std::deque<LogLine> lines_;
    bool echo_ = false;
    LogLevel echoLevel_ = LogLevel::Info;
};

const char* ToString(LogLevel level);

}  // namespace platform
