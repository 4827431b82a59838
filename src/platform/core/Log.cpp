/*
 * Stores log lines in a fixed ring of slots and, with echo on, prints finished ones to stderr. A
 * write takes a slot from Begin, appends its parts through AppendText, which caps the length, and
 * passes the line to End. The queries walk only the lines still kept.
 */
#include "platform/core/Log.hpp"

#include <algorithm>

namespace platform {

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

Log::Log() : ring_(kKeptLines) {
    for (LogLine& line : ring_) line.text.reserve(kLineReserve);
}

LogLine& Log::Begin(LogLevel level) {
    std::size_t slot;
    if (count_ < kKeptLines) {
        slot = (first_ + count_) % kKeptLines;
        ++count_;
    } else {
        // With first_ at 511, slot 511 is rewritten and slot 0 becomes the oldest.
        slot = first_;
        first_ = (first_ + 1) % kKeptLines;
    }
    LogLine& line = ring_[slot];
    line.level = level;
    line.text.clear();
    return line;
}

void Log::End(const LogLine& line) const {
    if (echo_ && line.level >= echoLevel_) {
        std::fprintf(stderr, "[%s] %s\n", ToString(line.level), line.text.c_str());
    }
}

void Log::AppendText(std::string& out, std::string_view text) {
    // The min stops the unsigned subtraction from wrapping: 4090 characters leave room for 6.
    const std::size_t room = kLongestLine - std::min(out.size(), kLongestLine);
    out.append(text.substr(0, room));
}

bool Log::Contains(std::string_view fragment, LogLevel atLeast) const {
    for (const LogLine& line : Lines()) {
        if (line.level >= atLeast && line.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

std::size_t Log::Count(LogLevel level) const {
    std::size_t n = 0;
    for (const LogLine& line : Lines()) n += line.level == level ? 1 : 0;
    return n;
}

}  // namespace platform
