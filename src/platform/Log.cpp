/*
 * Stores log lines up to a fixed number and searches them, so Contains and Count know nothing of
 * lines already dropped. Write echoes a line before moving its text into the list.
 */
#include "platform/Log.hpp"

#include <cstdio>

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

void Log::Write(LogLevel level, std::string text) {
    if (echo_ && level >= echoLevel_) {
        std::fprintf(stderr, "[%s] %s\n", ToString(level), text.c_str());
    }
    // Makes room first, so the 513th line pushes out the first and the list never exceeds
    // kKeptLines.
    if (lines_.size() == kKeptLines) lines_.pop_front();
    lines_.push_back(LogLine{level, std::move(text)});
}

bool Log::Contains(std::string_view fragment, LogLevel atLeast) const {
    for (const LogLine& line : lines_) {
        if (line.level >= atLeast && line.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

std::size_t Log::Count(LogLevel level) const {
    std::size_t n = 0;
    for (const LogLine& line : lines_) n += line.level == level ? 1 : 0;
    return n;
}

}  // namespace platform
