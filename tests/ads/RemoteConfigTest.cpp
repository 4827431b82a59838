/*
 * Follows the banner ids from a JSON document to the running banner. The cleaning and parsing
 * functions are checked on their own first, then the whole path is run with the real HTTP client
 * against a loopback server. The scene tests plant old ids in the preferences, so it is plain
 * whether downloaded or stored ids were used: a usable document replaces both the ids in use and
 * the stored ones, and a failed, malformed or slow download changes neither. Frames are stepped by
 * hand while the download runs in real time, so waiting loops must let real time pass too.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ads/RemoteConfig.hpp"
#include "platform/backends/desktop/CurlHttpClient.hpp"
#include "support/Ads.hpp"

namespace {

TEST(RemoteConfigValue, QuotesAreStrippedAtBothEndsAndEveryBackslashRemoved) {
    struct Case {
        const char* written;
        const char* cleaned;
    };
    // Raw literals keep the backslashes as real characters. Escapes are not decoded: \n loses its
    // backslash and leaves a plain n. With its backslashes gone the fourth value reads "say "hi"",
    // and both quotes at its end are dropped while the one before hi stays.
    const Case cases[] = {
        {R"("Banner")", "Banner"},
        {R"("a\/b\/c")", "a/b/c"},
        {R"("line\nbreak")", "linenbreak"},
        {R"("say \"hi\"")", R"(say "hi)"},  // quotes at the end go too
        {R"("")", ""},
        {R"("\u00e9")", "u00e9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanConfigValue(c.written), c.cleaned) << c.written;
    }
}

// Member names are found as the parser finds them, escapes in the names decoded; the values
// stay as written.
TEST(RemoteConfigDocument, MemberNamesWrittenWithEscapesAreFound) {
    struct Case {
        const char* document;
        const char* gameId;
        const char* placementId;
    };
    const Case cases[] = {
        {R"({"U_bannerGameID": "g1", "U_bannerid": "p1"})", "g1", "p1"},
        {R"({"U\u005fbannerGameID": "g2", "U\u005Fbannerid": "p2"})", "g2", "p2"},
        {R"({"\u0055_bannerGameID": "a\/b", "U_banner\u0069d": "p3"})", "a/b", "p3"},
        // The last of two spellings of one name counts, as in the parsed document.
        {R"({"U_bannerGameID": "g", "U_bannerid": "old", "U\u005fbannerid": "new"})", "g", "new"},
        // A different name stays different once decoded.
        {R"({"U_bannerGameID": "g", "U_bannerid": "p", "U\u005fbanneridx": "x"})", "g", "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        std::string why;
        std::optional<BannerConfig> ids = ParseBannerConfig(c.document, why);
        // Must be fatal, as the lines below dereference the optional; the reason given by the
        // parser is printed with it.
        ASSERT_TRUE(ids) << why;
        EXPECT_EQ(ids->gameId, c.gameId);
        EXPECT_EQ(ids->placementId, c.placementId);
    }
}

// A loopback server on a free port, answering from its own threads.
class ConfigServer {
  public:
    ConfigServer() {
        // Runs on a server thread, so the body is read under the lock that Serve takes to replace
        // it.
        server_.Get("/Zephyrine.php", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(body_, "application/json");
        });
        server_.Get("/missing.php", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/stall.php", [this](const httplib::Request&, httplib::Response& res) {
            // A unique_lock is needed because the wait releases the mutex while it sleeps. The
            // predicate also covers a stop that was signalled before the wait began.
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_; });
            res.set_content("{}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Started last, once the handlers are registered and the port is known, so Url is valid as
        // soon as the constructor returns.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Bound and listening already: connections queue until the thread accepts them.
    }
    ~ConfigServer() {
        {
            // The flag is set before the server is stopped, because a handler stalled in its wait
            // would otherwise keep the join from finishing. The inner block frees the mutex first,
            // as that handler must take it again to leave the wait.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop();
        thread_.join();
    }
    void Serve(std::string body) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }
    std::string Url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::string body_;
    int port_ = 0;
};

// The gameplay scene with the UNITY banner downloading through the real HTTP client.
class RemoteConfig : public ::testing::Test {
  protected:
    // Builds the run without starting it, so the stored ids are in place before the scene reads
    // them. The preference keys differ from the names in the document: U_bannerGameID is stored as
    // U_BannerAppid.
    std::unique_ptr<AdsRun> Run(const std::string& url) {
        AdContent ads = TestAdContent();
        ads.bannerAdType = Quillmoor::BannerAdType::UNITY;
        ads.configUrl = url;
        auto run = std::make_unique<AdsRun>(PlainLevel(), ads, platform::OpenCurlHttpClient(log));
        run->h().prefs().SetString("U_BannerAppid", "old-game");
        run->h().prefs().SetString("U_bannerid", "OldStrip");
        return run;
    }
    // Frames with a little real time between them, as the download runs in real time.
    static bool StepUntilStarted(AdsRun& run, float realSeconds = 15) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<int>(realSeconds * 1000));
        while (std::chrono::steady_clock::now() < end) {
            run.h().Step();
            // The instance may still be null in the first frames, so it is tested before it is
            // asked.
            if (UnityBanner::Instance() && UnityBanner::Instance()->started()) return true;
            // Yields to the client and server threads; without it the loop would spin through
            // frames faster than a download can progress.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // As fixture members, the log and the server outlive the run, which is local to the test body
    // and may still use both.
    platform::Log log;
    ConfigServer server;
};

TEST_F(RemoteConfig, TheDocumentsIdsAreCleanedUsedAndStored) {
    // 256 bytes is the longest id accepted; the next test shows 257 refused.
    const std::string id256(256, 'p');
    // Needs a name of its own, because the table keeps bare pointers into this string and into
    // id256.
    const std::string longest = R"({"U_bannerGameID": "g", "U_bannerid": ")" + id256 + "\"}";
    struct Case {
        const char* name;
        const char* body;
        const char* gameId;
        const char* placement;
    };
    // The "extra members" case combines several traps: the later top-level U_bannerid wins over
    // "early", the nested one is ignored, and the bracket inside a string does not end the list.
    const Case cases[] = {
        {"plain", R"({"U_bannerGameID": "game-42", "U_bannerid": "Strip"})", "game-42", "Strip"},
        {"escaped slashes", R"({"U_bannerGameID":"ids\/game\/7","U_bannerid":"a\/b"})",
         "ids/game/7", "a/b"},
        {"other escapes", R"({"U_bannerGameID":"tab\there","U_bannerid":"q\"x"})", "tabthere",
         "q\"x"},
        {"extra members",
         R"({"x": 1, "U_bannerid": "early", "nested": {"U_bannerid": "inner"},
             "U_bannerGameID": "g", "list": [1, {"a": "]"}], "U_bannerid": "last"})",
         "g", "last"},
        {"the longest id", longest.c_str(), "g", id256.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Serve(c.body);
        auto run = Run(server.Url("/Zephyrine.php"));
        run->Start();
        ASSERT_TRUE(StepUntilStarted(*run));
        EXPECT_EQ(UnityBanner::Instance()->gameId, c.gameId);
        EXPECT_EQ(UnityBanner::Instance()->placementId, c.placement);
        EXPECT_EQ(run->h().prefs().GetString("U_BannerAppid"), c.gameId);
        EXPECT_EQ(run->h().prefs().GetString("U_bannerid"), c.placement);
        // The log holds the document as received, before any cleaning.
        EXPECT_TRUE(run->h().log().Contains(std::string("STRING::::") + c.body));
    }
}

TEST_F(RemoteConfig, AFailedOrUnusableDownloadKeepsTheStoredIds) {
    const std::string tooLong =
        R"({"U_bannerGameID": ")" + std::string(257, 'g') + R"(", "U_bannerid": "p"})";
    struct Case {
        const char* name;
        const char* path;
        const char* body;
    };
    // The 404 path answers by itself, so its body goes unused, and the empty path selects the
    // closed port. The last case is an ordinary literal because a raw one would not turn \x7f into
    // a single byte.
    const Case cases[] = {
        {"404", "/missing.php", ""},
        {"not JSON", "/Zephyrine.php", "<html>maintenance</html>"},
        {"not an object", "/Zephyrine.php", R"(["U_bannerGameID", "U_bannerid"])"},
        {"a missing member", "/Zephyrine.php", R"({"U_bannerGameID": "g"})"},
        {"a member that is not a string", "/Zephyrine.php",
         R"({"U_bannerGameID": 42, "U_bannerid": "p"})"},
        {"no server", "", ""},
        // Ids no ad kit could use: too long, or with a control character in them.
        {"an id over 256 bytes", "/Zephyrine.php", tooLong.c_str()},
        {"a control character", "/Zephyrine.php",
         "{\"U_bannerGameID\": \"g\x7f\", \"U_bannerid\": \"p\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Serve(c.body);
        // A closed port on the loopback: the connection is refused at once.
        auto run = Run(*c.path ? server.Url(c.path) : std::string("http://127.0.0.1:1/x"));
        run->Start();
        ASSERT_TRUE(StepUntilStarted(*run));
        // A document is taken whole or not at all: with one member missing, the valid game id "g"
        // is not used either.
        EXPECT_EQ(UnityBanner::Instance()->gameId, "old-game");
        EXPECT_EQ(UnityBanner::Instance()->placementId, "OldStrip");
        EXPECT_EQ(run->h().prefs().GetString("U_BannerAppid"), "old-game");
        EXPECT_EQ(run->h().prefs().GetString("U_bannerid"), "OldStrip");
        EXPECT_TRUE(run->h().log().Contains("keeping the stored ids"));
    }
}

TEST_F(RemoteConfig, AServerThatNeverAnswersTimesOutAndTheStoredIdsAreUsed) {
    auto run = Run(server.Url("/stall.php"));
    // Load instead of Start, so the timeout can be shortened before the frames that wait for the
    // answer are stepped.
    run->g().Load();
    run->h().Find<UnityBanner>()->downloadTimeout = 1;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StepUntilStarted(*run, 8));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound proves that the one-second timeout was really waited for, with 0.1 s of
    // tolerance; the upper one leaves room for a slow machine.
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 5);
    EXPECT_EQ(UnityBanner::Instance()->gameId, "old-game");
    EXPECT_EQ(UnityBanner::Instance()->placementId, "OldStrip");
}

TEST_F(RemoteConfig, WithNoAddressSetNothingIsAskedAndTheStoredIdsAreUsed) {
    auto run = Run("");
    run->Start();
    ASSERT_TRUE(StepUntilStarted(*run, 2));
    EXPECT_EQ(UnityBanner::Instance()->gameId, "old-game");
    EXPECT_EQ(UnityBanner::Instance()->placementId, "OldStrip");
    // An empty address is not a failed download, so neither a refusal nor a received document may
    // be logged.
    EXPECT_FALSE(run->h().log().Contains("not used"));
    EXPECT_FALSE(run->h().log().Contains("STRING::::"));
}

TEST_F(RemoteConfig, AnOfflineStartUsesTheLastDownloadedIds) {
    server.Serve(R"({"U_bannerGameID": "fresh-game", "U_bannerid": "FreshStrip"})");
    auto run = Run(server.Url("/Zephyrine.php"));
    run->Start();
    ASSERT_TRUE(StepUntilStarted(*run));
    // A decoy: if the offline start downloaded after all, "never" would turn up in the checks.
    server.Serve(R"({"U_bannerGameID": "never", "U_bannerid": "never"})");
    run->h().reachability().Set(false);
    // Loads the scene again within the same run, which keeps the preferences written by the first
    // start. A new Run would put the old ids back.
    run->g().Load();
    run->h().Step();
    EXPECT_EQ(UnityBanner::Instance()->gameId, "fresh-game");
    EXPECT_EQ(UnityBanner::Instance()->placementId, "FreshStrip");
}

}  // namespace
