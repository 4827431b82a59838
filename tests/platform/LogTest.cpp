/*
 * Checks that the log formats its parts as a standard output stream does, keeps a bounded run of
 * recent lines, cuts overlong ones and does without the heap for usual lengths. Two helpers
 * produce the same text through a stream and through a log, so expected strings need not be
 * written by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "platform/core/Log.hpp"
#include "support/HeapCount.hpp"

namespace {

using platform::Log;
using platform::LogLevel;

template <class... Parts>
std::string Streamed(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// Uses a fresh log for each call and returns the text as a string of its own, since the log ends
// with the function.
template <class... Parts>
std::string Logged(const Parts&... parts) {
    Log log;
    log.Info(parts...);
    return log.Lines().back().text;
}

TEST(Log, WritesEachPartAsAStreamWould) {
    const std::string text = "text";
    const std::filesystem::path path = "dir/file.png";
    // As a run-state property holds its value: behind get() and a conversion.
    struct Held {
        int get() const { return 7; }
        operator int() const { return get(); }
    };
    struct Case {
        const char* what;
        std::string logged, streamed;
    };
    const Case cases[] = {
        {"literal and string", Logged("a ", text), Streamed("a ", text)},
        {"string view", Logged(std::string_view("view")), Streamed(std::string_view("view"))},
        {"negative int", Logged(-42), Streamed(-42)},
        {"largest 64-bit", Logged(std::numeric_limits<std::uint64_t>::max()),
         Streamed(std::numeric_limits<std::uint64_t>::max())},
        {"float", Logged(0.1f), Streamed(0.1f)},
        {"double", Logged(123456789.0), Streamed(123456789.0)},
        {"small double", Logged(-1.5e-7), Streamed(-1.5e-7)},
        {"bool", Logged(true, false), Streamed(true, false)},
        {"char", Logged('x', ':'), Streamed('x', ':')},
        {"path", Logged(path), Streamed(path)},
        {"held number", Logged("level ", Held{}), Streamed("level ", Held{})},
        {"mixed", Logged("level ", 3, " at ", 2.5f, "s"), Streamed("level ", 3, " at ", 2.5f, "s")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.logged, c.streamed) << c.what;
}

TEST(Log, KeepsTheLatestLinesOldestFirst) {
    Log log;
    const std::size_t written = Log::kKeptLines + 5;
    for (std::size_t i = 0; i < written; ++i) {
        if (i % 2) {
            log.Warning("line ", i);
        } else {
            log.Info("line ", i);
        }
    }
    ASSERT_EQ(log.Lines().size(), Log::kKeptLines);
    EXPECT_EQ(log.Lines().front().text, "line 5");
    EXPECT_EQ(log.Lines().back().text, Streamed("line ", written - 1));
    EXPECT_FALSE(log.Contains("line 0")) << "the oldest went first";
    // Odd numbers are warnings. Half is exact for an even capacity; with an odd one, a run
    // starting at 5 would hold one warning more.
    EXPECT_EQ(log.Count(LogLevel::Warning), Log::kKeptLines / 2);
    std::size_t i = 5;
    for (const platform::LogLine& line : log.Lines()) {
        EXPECT_EQ(line.text, Streamed("line ", i));
        EXPECT_EQ(line.level, i % 2 ? LogLevel::Warning : LogLevel::Info);
        ++i;
    }
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    log.Error("after");
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("after", LogLevel::Error));
}

TEST(Log, CutsALineAtTheLongestKept) {
    Log log;
    // The first part fills the line exactly, so nothing of the second may appear.
    log.Info(std::string(Log::kLongestLine, 'a'), "tail");
    EXPECT_EQ(log.Lines().back().text, std::string(Log::kLongestLine, 'a'));
}

TEST(Log, LinesOfUsualLengthNeedNoHeapEvenAsTheRingTurns) {
    if (!HeapAllocations()) GTEST_SKIP() << "allocations are counted in sanitizer builds only";
    Log log;
    const std::string message = "No fill";
    // Taken after the log and message exist, so their own construction is not counted.
    const std::size_t before = *HeapAllocations();
    // Two lines a round for three capacities turns the ring over six times, which covers reused
    // slots as well as new ones.
    for (int i = 0; i < 3 * static_cast<int>(Log::kKeptLines); ++i) {
        log.Info("ads: HandleFailedToReceiveAd event received with message: ", message);
        log.Warning("retry ", i, " in ", 60.0f, " s");
    }
    EXPECT_EQ(*HeapAllocations() - before, 0u);
}

}  // namespace
