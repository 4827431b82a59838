/*
 * Tests opening an address and sharing on a desktop, with a small shell script standing in for the
 * system's opener program. The fixture writes the script into a folder made for the test, the
 * backend starts it as a separate process, and Args reads the file it leaves behind. As that
 * process runs on its own time, the tests poll for its output and its end, with a limit. Warnings
 * are looked up in the log handed to the backend.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "platform/backends/desktop/DesktopSharing.hpp"
#include "platform/core/Log.hpp"

namespace {

namespace fs = std::filesystem;

// An opener that writes how many arguments it got and each one on its own line.
class FakeOpener : public ::testing::Test {
  protected:
    // The process id and the test's name keep runs at the same time out of each other's folders. A
    // leftover folder of that name is removed first, so an old args file cannot be taken for a new
    // one.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("rollway-opener-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        script_ = dir_ / "opener";
        // The script writes to args.tmp and then renames it, so args appears only once it is
        // complete and a reader cannot catch it half written.
        std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" +
                                      (dir_ / "args.tmp").string() + "\"\nmv \"" +
                                      (dir_ / "args.tmp").string() + "\" \"" +
                                      (dir_ / "args").string() + "\"\n";
        // Adds the execute permission, without which the script could not be started.
        fs::permissions(script_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // What the opener wrote, once it has.
    std::string Args() {
        // Waits at most 5 seconds (500 times 10 ms). If the file never comes, the result is an
        // empty text and the comparison fails instead of hanging.
        for (int i = 0; i < 500 && !fs::exists(dir_ / "args"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(dir_ / "args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    fs::path script_;
    platform::Log log_;
};

TEST_F(FakeOpener, TheAddressArrivesAsOneUntouchedArgumentWithNoShellBetween) {
    platform::DesktopShareBackend backend(script_.string());
    // This file would come into being if a shell ran either touch command inside the address.
    const fs::path marker = dir_ / "pwned";
    const std::string address = "https://rollway.example/?a=1&b=$(touch " + marker.string() +
                                ");`touch " + marker.string() + "` 'q' \"d\" | x > y";
    backend.Open(address, log_);
    // The leading 1 is the argument count, so an address split at its spaces would fail even if
    // its pieces were all there.
    EXPECT_EQ(Args(), "1\n" + address + "\n");
    EXPECT_FALSE(fs::exists(marker));
    // The script's output can appear before the process has ended, so this goes on for up to 2
    // seconds. Reap has to be called for the running count to fall.
    for (int i = 0; i < 200 && backend.running() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        backend.Reap();
    }
    EXPECT_EQ(backend.running(), 0u) << "the finished opener is reaped";
}

TEST_F(FakeOpener, AMissingOpenerIsLoggedAndNothingElseHappens) {
    platform::DesktopShareBackend backend((dir_ / "no-such-opener").string());
    backend.Open("https://rollway.example/", log_);
    // A failed start shows up as a warning in the log, and no process is left in the running
    // count.
    EXPECT_TRUE(log_.Contains("open address: cannot start", platform::LogLevel::Warning));
    EXPECT_EQ(backend.running(), 0u);
}

TEST_F(FakeOpener, WithoutAWindowAShareCopiesNothingAndRaisesNoNote) {
    // The opener here does work, so a failure to start it cannot be the cause of the warning
    // expected below.
    platform::DesktopShareBackend backend(script_.string());
    platform::ShareOutcome outcome = backend.Share({dir_ / "screenshot.png", "s", "t"}, log_);
    EXPECT_TRUE(outcome.note.empty());
    EXPECT_TRUE(log_.Contains("nothing was copied", platform::LogLevel::Warning));
    // The log also has to name the picture's path, so a reader can tell which file was not copied.
    EXPECT_TRUE(log_.Contains((dir_ / "screenshot.png").string()));
}

}  // namespace
