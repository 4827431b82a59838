// The real program under faults a player's machine can hand it: a second copy on the same data
// folder, a store it may read but not write, bad options, a network whose timing varies.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/desktop/SqlitePreferenceStore.hpp"
#include "platform/core/Log.hpp"
#include "scenes/GameContent.hpp"
#include "support/Program.hpp"

namespace {

namespace fs = std::filesystem;

#define REQUIRE_PROGRAM()                                                \
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set"; \
    static_assert(true)

std::size_t Occurrences(const std::string& text, std::string_view fragment) {
    std::size_t n = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) {
        ++n;
    }
    return n;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> MovedAside(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".bad-") != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// --- One copy per data folder ----------------------------------------------------------------

TEST(ProgramDataFolder, ASecondCopyOnTheSameFolderSaysSoAndExitsWithOne) {
    REQUIRE_PROGRAM();
    TempFolder data("lock");
    const std::string dir = data.path().string();
    ProgramRun first({"--headless", "--autoplay", "--levels", "100000", "--data-dir", dir});
    ASSERT_TRUE(first.WaitForOutput("rollway: headless")) << first.seen();

    ProgramResult second = RunProgram({"--headless", "--frames", "10", "--data-dir", dir});
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_NE(second.output.find("already running with the data folder " + dir), std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("frames, level"), std::string::npos) << "it must not play";

    // The lock goes with the first copy, however it ends.
    ::kill(first.pid(), SIGKILL);
    first.Wait();
    ProgramResult third = RunProgram({"--headless", "--frames", "10", "--data-dir", dir});
    EXPECT_EQ(third.exitCode, 0) << third.output;
}

TEST(ProgramDataFolder, CopiesOnDifferentFoldersRunSideBySide) {
    REQUIRE_PROGRAM();
    TempFolder a("lock-a"), b("lock-b");
    ProgramRun first(
        {"--headless", "--autoplay", "--levels", "100000", "--data-dir", a.path().string()});
    ASSERT_TRUE(first.WaitForOutput("rollway: headless")) << first.seen();
    ProgramResult second =
        RunProgram({"--headless", "--frames", "10", "--data-dir", b.path().string()});
    EXPECT_EQ(second.exitCode, 0) << second.output;
}

// Links planted in the data folder in the store's and the lock's places are not followed: the
// game plays, says which file it did not follow, and creates nothing where they point.
TEST(ProgramDataFolder, LinksInTheStoresAndTheLocksPlacesAreNotFollowed) {
    REQUIRE_PROGRAM();
    TempFolder data("symlinks"), outside("symlink-targets");
    fs::create_symlink(outside / "prefs.db", data / "prefs.db");
    fs::create_symlink(outside / "rollway.lock", data / "rollway.lock");
    ProgramResult run =
        RunProgram({"--headless", "--frames", "30", "--data-dir", data.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find((data / "prefs.db").string() + " is a symbolic link"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find((data / "rollway.lock").string() + ": a symbolic link"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::is_empty(outside.path())) << run.output;
}

// --- A store that can be read but not written ------------------------------------------------

// The program and its content copied where another user reaches them: the build may sit in a
// private folder (a home folder of mode 0700, a mktemp -d folder) that user cannot enter.
class ReachableProgram {
  public:
    ReachableProgram() : folder_("reachable") {
        std::error_code ec;
        fs::permissions(folder_.path(), fs::perms(0755), ec);
        const fs::path program = folder_ / "rollway";
        fs::copy_file(ProgramPath(), program, ec);
        fs::permissions(program, fs::perms(0755), ec);
        fs::copy(DefaultContentDirectory(), folder_ / "content", fs::copy_options::recursive, ec);
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "content", ec)) {
            fs::permissions(entry.path(), fs::perms(entry.is_directory() ? 0755 : 0644), ec);
        }
        ok_ = !ec;
    }

    bool ok() const { return ok_; }
    // Runs the copy as `uid`; the copied content counts as the program's own, so it is checked
    // against the manifest built into the program.
    ProgramRun::Options As(uid_t uid) const {
        ProgramRun::Options options;
        options.uid = uid;
        options.executable = (folder_ / "rollway").string();
        options.env = {"ROLLWAY_CONTENT_DIR=" + (folder_ / "content").string()};
        return options;
    }

  private:
    TempFolder folder_;
    bool ok_ = false;
};

TEST(ProgramReadOnlyStore, ProgressLoadsTheGamePlaysAndOneWarningSaysNothingIsSaved) {
    REQUIRE_PROGRAM();
    // As root every file is writable; the program then runs as an unused user instead.
    ProgramRun::Options asUser;
    std::optional<ReachableProgram> copy;
    if (::geteuid() == 0) {
        copy.emplace();
        ASSERT_TRUE(copy->ok());
        asUser = copy->As(kSpareUid);
    }

    struct Case {
        const char* name;
        bool fileReadOnly;
        bool folderReadOnly;
    };
    const Case cases[] = {
        {"read-only file", true, false},
        {"read-only folder", false, true},
        {"both read-only", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data("readonly");
        const fs::path prefs = data / "prefs.db";
        {
            platform::Log log;
            auto store = platform::OpenPreferenceStore(prefs, log);
            store->SetInt("MaxPassedLevel", 7);
            store->SetInt("QUILLMOOR_COINS", 1234);
            store->Save();
        }
        if (asUser.uid) {
            for (const auto& entry : fs::recursive_directory_iterator(data.path())) {
                ASSERT_EQ(::chown(entry.path().c_str(), *asUser.uid, *asUser.uid), 0);
            }
            ASSERT_EQ(::chown(data.path().c_str(), *asUser.uid, *asUser.uid), 0);
        }
        if (c.fileReadOnly) fs::permissions(prefs, fs::perms(0444));
        if (c.folderReadOnly) fs::permissions(data.path(), fs::perms(0555));
        const std::string before = ReadAll(prefs);

        ProgramResult run = RunProgram(
            {"--headless", "--frames", "30", "--data-dir", data.path().string()}, asUser);
        if (run.exitCode == 126) GTEST_SKIP() << "cannot drop root to uid " << kSpareUid;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("level 7"), std::string::npos) << "progress loads\n"
                                                                 << run.output;
        EXPECT_EQ(Occurrences(run.output, "nothing will be saved"), 1u) << run.output;
        EXPECT_EQ(Occurrences(run.output, "[warning]"), 1u) << "no other warning\n" << run.output;
        EXPECT_EQ(Occurrences(run.output, "[error]"), 0u) << run.output;
        EXPECT_TRUE(MovedAside(data.path()).empty()) << run.output;
        EXPECT_TRUE(ReadAll(prefs) == before) << "the store is left as it was";
        fs::permissions(data.path(), fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST(ProgramReadOnlyStore, AReadOnlyFolderWithNoStoreYetPlaysFromMemory) {
    REQUIRE_PROGRAM();
    ProgramRun::Options asUser;
    std::optional<ReachableProgram> copy;
    if (::geteuid() == 0) {
        copy.emplace();
        ASSERT_TRUE(copy->ok());
        asUser = copy->As(kSpareUid);
    }
    TempFolder data("readonly-empty");
    if (asUser.uid) {
        ASSERT_EQ(::chown(data.path().c_str(), *asUser.uid, *asUser.uid), 0);
    }
    fs::permissions(data.path(), fs::perms(0555));

    ProgramResult run =
        RunProgram({"--headless", "--frames", "30", "--data-dir", data.path().string()}, asUser);
    if (run.exitCode == 126) GTEST_SKIP() << "cannot drop root to uid " << kSpareUid;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("in memory only"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("is not a regular file"), std::string::npos)
        << "nothing is there, so nothing is odd about it\n"
        << run.output;
}

// --- Options ---------------------------------------------------------------------------------

TEST(ProgramOptions, BadValuesAreRefusedWithTheReason) {
    REQUIRE_PROGRAM();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--headless", "--data-dir", ""}, "--data-dir takes a folder name"},
        {{"--size", "100000x100000"}, "each side 1 to 16384 pixels"},
        {{"--size", "20000x20000"}, "each side 1 to 16384 pixels"},
        {{"--size", "0x500"}, "each side 1 to 16384 pixels"},
        // Options of the report mean nothing without it.
        {{"--headless", "--seeds", "5"}, "--seeds goes with --report"},
        {{"--headless", "--out", "chart.png"}, "--out goes with --report"},
        {{"--headless", "--jobs", "4"}, "--jobs goes with --report"},
        // With --autoplay, --levels counts attempts: a range is refused, not read as one.
        {{"--headless", "--autoplay", "--levels", "1-3"},
         "a range of levels goes with --report; with --autoplay, --levels N plays N level "
         "attempts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ProgramResult run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

TEST(ProgramOptions, AHeadlessScreenshotSaysItIsNotWritten) {
    REQUIRE_PROGRAM();
    TempFolder data("shot");
    const fs::path shot = data / "shot.png";
    ProgramResult run = RunProgram({"--headless", "--frames", "5", "--screenshot", shot.string(),
                                    "--data-dir", (data / "d").string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("--screenshot " + shot.string() + " is not written"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(shot));
}

TEST(ProgramOptions, TheAutopilotsOwnTemporaryFolderIsRemovedAtExit) {
    REQUIRE_PROGRAM();
    TempFolder tmp("tmpdir");
    ProgramRun::Options options;
    options.env = {"TMPDIR=" + tmp.path().string()};
    ProgramResult run =
        RunProgram({"--headless", "--autoplay", "--levels", "1", "--seed", "3"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("data in " + tmp.path().string()), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(tmp.path())) << run.output;
}

}  // namespace

// --- A headless run repeats for its seed -----------------------------------------------------

// A port on the loopback that takes connections and never answers: it tells whether the program
// tried to download.
class SilentServer {
  public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/Zephyrine.php";
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    const std::string& url() const { return url_; }
    // Takes every connection made so far; true when there was one.
    bool WasCalled() {
        bool called = false;
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const int connection = ::accept(fd_, nullptr, nullptr);
            if (connection < 0) break;
            ::close(connection);
            called = true;
        }
        return called;
    }

  private:
    int fd_ = -1;
    std::string url_;
};

// The network's timing would decide the frame the banner's configuration arrives on, and with it
// the run: a headless run downloads only what --config-url names.
TEST(ProgramHeadless, DownloadsNothingUnlessAskedSoASeedRepeats) {
    REQUIRE_PROGRAM();
    SilentServer server;
    ASSERT_FALSE(server.url().empty());
    TempFolder folder("headless-net");
    const std::vector<std::string> run = {"--headless", "--frames", "120", "--seed", "7"};

    std::vector<std::string> asked = run;
    asked.insert(asked.end(),
                 {"--config-url", server.url(), "--data-dir", (folder / "asked").string()});
    ProgramResult withUrl = RunProgram(asked);
    ASSERT_EQ(withUrl.exitCode, 0) << withUrl.output;
    if (!server.WasCalled()) GTEST_SKIP() << "this machine counts as offline: nothing downloads";

    // The same address as the content's own, with no --config-url.
    const fs::path content = folder / "content";
    fs::copy(ROLLWAY_CONTENT_DIR, content, fs::copy_options::recursive);
    std::string ads = ReadAll(content / "ads.json");
    const std::string key = "\"configUrl\": \"";
    const std::size_t at = ads.find(key);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = ads.find('"', at + key.size());
    ads.replace(at + key.size(), end - at - key.size(), server.url());
    std::ofstream(content / "ads.json", std::ios::trunc) << ads;

    std::vector<std::string> own = run;
    own.insert(own.end(),
               {"--content-dir", content.string(), "--data-dir", (folder / "own").string()});
    ProgramResult withContent = RunProgram(own);
    ASSERT_EQ(withContent.exitCode, 0) << withContent.output;
    EXPECT_FALSE(server.WasCalled());
}

// An attempt's line is printed once its frame is over: a "passed" the player saw for a checkpoint
// is already in the store, however soon after it the program ends. The second run ends at its
// very next write, the checkpoint's line, as a closed terminal or a killed reader ends it.
TEST(ProgramHeadless, APrintedPassIsAlreadyInTheStore) {
    REQUIRE_PROGRAM();
    TempFolder folder("printed-pass");
    const std::vector<std::string> play = {"--headless", "--autoplay", "--levels",
                                           "6",          "--seed",     "5"};
    std::vector<std::string> args = play;
    args.insert(args.end(), {"--data-dir", (folder / "whole").string()});
    ProgramResult whole = RunProgram(args);
    ASSERT_EQ(whole.exitCode, 0) << whole.output;

    // The first checkpoint passed, and the line before it.
    const std::vector<int> checkpoints = {3, 6};
    std::string before, checkpointLine;
    int checkpoint = 0;
    std::size_t at = 0;
    for (std::size_t end; (end = whole.output.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = whole.output.substr(at, end - at + 1);
        int level = 0;
        char word[8] = {};
        if (std::sscanf(line.c_str(), "level %d: %7s", &level, word) != 2) continue;
        if (std::string(word) == "passed" &&
            std::find(checkpoints.begin(), checkpoints.end(), level) != checkpoints.end()) {
            checkpoint = level;
            checkpointLine = line;
            break;
        }
        before = line;
    }
    ASSERT_NE(checkpoint, 0) << "the autopilot passes a checkpoint with this seed\n"
                             << whole.output;
    ASSERT_FALSE(before.empty()) << whole.output;

    const fs::path data = folder / "cut";
    args = play;
    args.insert(args.end(), {"--data-dir", data.string()});
    ProgramRun::Options stdoutOnly;
    stdoutOnly.errorsTo = "/dev/null";
    ProgramRun cut(args, stdoutOnly);
    ASSERT_TRUE(cut.WaitForOutput(before)) << cut.seen();
    cut.StopReading();
    ProgramResult ended = cut.Wait();
    EXPECT_EQ(ended.signal, SIGPIPE) << "it ended writing " << checkpointLine;

    platform::Log log;
    auto store = platform::OpenPreferenceStore(data / "prefs.db", log);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("MaxPassedLevel", 0), checkpoint);
}
