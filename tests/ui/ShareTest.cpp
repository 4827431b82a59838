/*
 * Exercises sharing from the moment a run ends to the request that reaches the platform. ShareRun
 * wraps the gameplay scene, gives it a temporary data folder and plays the part of the renderer,
 * so a death can leave a real PNG behind. A recording backend keeps the shares and opened
 * addresses instead of sending them, and the tests compare those records, the log and the visible
 * UI with exact expectations. Tests that need a screenshot or the game-over screen must advance
 * frames through ShareRun's own Step, because that is where captures are written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/Screen.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/services/Sharing.hpp"
#include "scenes/AppSettings.hpp"
#include "support/Gameplay.hpp"
#include "support/Screens.hpp"
#include "ui/ShareButton.hpp"
#include "ui/ShareManager.hpp"
#include "ui/ShareNote.hpp"
#include "ui/SharePreview.hpp"

namespace {

using platform::LogLevel;
using platform::RecordingShareBackend;
using Quillmoor::ShareManager;

// These sizes serve both as the screen size and as the size of the written PNG, so the preview
// texture can be checked against them. Width and height differ, which lets a swap of the two show
// up.
constexpr int kShotWidth = 90;
constexpr int kShotHeight = 160;

// The gameplay scene with a data folder of its own. When `draws` is set the test stands in
// for a backend that draws: it takes each capture request after the frame and writes a PNG of
// one flat colour, a new one per capture.
class ShareRun {
  public:
    // The default level has gaps for the ball to fall into, which DieAndReachGameOverScreen
    // depends on. Tests that stay on the title screen pass PlainLevel instead.
    explicit ShareRun(bool draws = true, LevelData level = GappedLevel(9))
        : run_(std::move(level)), draws_(draws) {
        // GoogleTest returns null here when no test is running, so a ShareRun has to be created
        // inside a test body.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs of the suite on one machine apart.
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("rollway-share-") + std::to_string(::getpid()) + "-" +
                test->test_suite_name() + "-" + test->name());
        // Clears whatever an earlier process with the same id may have left, so that a stale
        // screenshot cannot satisfy a test. Two ShareRun objects in one test share this folder
        // name and must not be alive together.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The folder, screen size and capture flag are set before Start, so the scene finds them
        // in place from its first frame.
        h().engine().SetDataFolder(dir_);
        h().engine().screen().width = kShotWidth;
        h().engine().screen().height = kShotHeight;
        h().engine().screen().canCapture = draws;
        run_.Start();
    }
    ~ShareRun() { std::filesystem::remove_all(dir_); }

    ScreensRun& run() { return run_; }
    platform::SceneHarness& h() { return run_.h(); }
    ShareManager& share() { return *ShareManager::Instance(); }
    RecordingShareBackend& recorded() {
        // The cast is unchecked: it holds only as long as the harness installs a
        // RecordingShareBackend.
        return static_cast<RecordingShareBackend&>(h().engine().sharing().backend());
    }
    const std::filesystem::path& dir() const { return dir_; }
    int captures() const { return captures_; }

    // Serves a capture request after every single frame. Stepping through h() directly skips that,
    // so no PNG is written during h().Step() or h().StepSeconds().
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            h().Step();
            TakeCapture();
        }
    }
    // Plays until the ball dies in the first gap, then until the game-over screen is up.
    void DieAndReachGameOverScreen() {
        run_.Play();
        // Stops at the first frame that shows the share button and gives up after 900. The
        // assertion below then reports the failure, but it ends only this helper and not the
        // calling test.
        for (int i = 0; i < 900 && !Shown(run_.ui().shareBtn); ++i) Step();
        ASSERT_TRUE(Shown(run_.ui().shareBtn));
    }

  private:
    void TakeCapture() {
        std::filesystem::path file;
        // The draws_ test comes first, so without drawing the request is not even taken. With
        // drawing, a frame that asked for no capture returns here and leaves the count alone.
        if (!draws_ || !h().engine().screen().TakeCapture(file)) return;
        ++captures_;
        // The first capture is filled with 40 and the second with 80, so their files differ. The
        // cast wraps at 256: a seventh capture would give 280 - 256 = 24.
        const auto shade = static_cast<std::uint8_t>(40 * captures_);
        std::vector<std::uint8_t> rgba(kShotWidth * kShotHeight * 4, shade);
        std::string error;
        ASSERT_TRUE(platform::WritePng(file, kShotWidth, kShotHeight, rgba, error)) << error;
    }

    ScreensRun run_;
    bool draws_;
    std::filesystem::path dir_;
    int captures_ = 0;
};

// A file that cannot be opened yields an empty vector and no error, so callers must check for
// emptiness before they compare contents. Binary mode and stream-buffer iterators keep every byte,
// whitespace included.
std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- The screenshot --------------------------------------------------------------------------

TEST(ShareScreenshot, AFallWritesTheDataFoldersScreenshotAndTheNextDeathOverwritesIt) {
    ShareRun s;
    EXPECT_EQ(s.share().ScreenshotPath(), "");
    s.DieAndReachGameOverScreen();
    const std::string path = (s.dir() / "screenshot.png").string();
    EXPECT_EQ(s.share().ScreenshotPath(), path);
    EXPECT_EQ(s.captures(), 1);
    const std::vector<std::uint8_t> first = Bytes(path);
    ASSERT_FALSE(first.empty());

    s.run().Tap(s.run().ui().restartBtn);
    // Steps through ShareRun so that the second death's request is answered with a file. The path
    // must stay the same while the bytes change, which means the old shot was replaced and not
    // kept beside a new one.
    for (int i = 0; i < 900 && s.captures() < 2; ++i) s.Step();
    EXPECT_EQ(s.captures(), 2) << "the second run died too";
    EXPECT_EQ(s.share().ScreenshotPath(), path);
    EXPECT_NE(Bytes(path), first);
}

TEST(ShareScreenshot, WithoutPixelsNothingIsWrittenAndThatIsSaidOnce) {
    ShareRun s(/*draws=*/false);
    s.DieAndReachGameOverScreen();
    // Asks for a screenshot again after the death already did, so the single log line expected
    // below covers repeated requests.
    s.share().CreateScreenshot();
    s.Step();
    EXPECT_FALSE(std::filesystem::exists(s.dir() / "screenshot.png"));
    int lines = 0;
    for (const platform::LogLine& line : s.h().log().Lines()) {
        lines += line.text.find("screen capture: no frame") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
}

TEST(ShareScreenshot, TheGameOverScreenPreviewsTheShotBesideTheShareButton) {
    ShareRun s;
    auto* preview = s.h().Find<SharePreview>();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(Shown(preview->card)) << "no card on the title screen";
    EXPECT_FALSE(Shown(preview->postButton));
    s.DieAndReachGameOverScreen();
    s.Step();
    EXPECT_TRUE(Shown(preview->card));
    EXPECT_TRUE(Shown(preview->postButton));
    ASSERT_NE(preview->picture->texture, nullptr);
    // The loaded texture must have the size TakeCapture wrote, which ties the preview to that file
    // and not to some picture placed in the scene.
    EXPECT_EQ(preview->picture->texture->width, kShotWidth);
    EXPECT_EQ(preview->picture->texture->height, kShotHeight);
    EXPECT_FALSE(Shown(s.run().ui().shareImage)) << "the authored preview stays hidden";
}

TEST(ShareScreenshot, WithoutAShotTheGameOverScreenHasThePostButtonButNoCard) {
    ShareRun s(/*draws=*/false);
    s.DieAndReachGameOverScreen();
    s.Step();
    auto* preview = s.h().Find<SharePreview>();
    EXPECT_FALSE(Shown(preview->card));
    EXPECT_TRUE(Shown(preview->postButton));
}

// --- The share sheet -------------------------------------------------------------------------

TEST(ShareSheet, TheShareButtonAttachesTheShotWithTheSubjectAndTheTextRunTogether) {
    ShareRun s;
    s.DieAndReachGameOverScreen();
    s.run().Tap(s.run().ui().shareBtn);
    ASSERT_EQ(s.recorded().shares.size(), 1u);
    const platform::ShareRequest& r = s.recorded().shares[0];
    EXPECT_EQ(r.file, s.dir() / "screenshot.png");
    EXPECT_EQ(r.subject, "Share Via");
    // Adjacent literals join into one string, so the expected text has no separator between the
    // message, the heading and the link. Adding a space or line break between them would fail
    // here.
    EXPECT_EQ(r.text,
              "Can you beat my score!!!Beat My Score"
              "https://play.google.com/store/apps/details?id=org.rollway.game");
    EXPECT_TRUE(s.h().log().Contains("share: sheet shown with https://play.google.com/"));
}

TEST(ShareSheet, WithNoShotTheShareHasSubjectAndTextOnlyAndAnErrorLine) {
    // The first pass shares before any screenshot was requested; the second requests one that is
    // never written because drawing is off. Both must still send exactly one share, without an
    // attachment. Each pass destroys its ShareRun before the next reuses the same folder.
    for (bool missingFile : {false, true}) {
        SCOPED_TRACE(missingFile ? "the file is gone" : "no screenshot yet");
        ShareRun s(/*draws=*/false, PlainLevel());
        if (missingFile) s.share().CreateScreenshot();
        s.share().NativeShare();
        ASSERT_EQ(s.recorded().shares.size(), 1u);
        EXPECT_TRUE(s.recorded().shares[0].file.empty());
        EXPECT_EQ(s.recorded().shares[0].subject, "Share Via");
        EXPECT_FALSE(s.recorded().shares[0].text.empty());
        EXPECT_TRUE(s.h().log().Contains("share: no file", LogLevel::Error));
    }
}

TEST(ShareSheet, ThePlatformsNoteShowsForTwoSecondsOfRealTimeEvenWithTimeStopped) {
    ShareRun s(/*draws=*/false, PlainLevel());
    s.recorded().note = "Copied to clipboard";  // as the desktop answers
    auto* note = s.h().Find<ShareNote>();
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(Shown(note->note));
    // Stopping scaled time before the share means a timer that counted scaled seconds would never
    // hide the note. It must still be up after 1.9 s and gone after a further 0.2 s, which
    // brackets the two seconds.
    s.h().time().SetTimeScale(0);
    s.share().NativeShare();
    s.Step();
    EXPECT_TRUE(Shown(note->note));
    EXPECT_EQ(note->label->text, "Copied to clipboard");
    s.h().StepSeconds(1.9f);
    EXPECT_TRUE(Shown(note->note));
    s.h().StepSeconds(0.2f);
    EXPECT_FALSE(Shown(note->note));

    // The same note again shows again.
    s.share().NativeShare();
    s.Step();
    EXPECT_TRUE(Shown(note->note));
}

TEST(ShareSheet, ABackendThatShowsItsOwnSheetRaisesNoNote) {
    ShareRun s(/*draws=*/false, PlainLevel());
    // Here the backend's note is left at its default, unlike in the test above, so a completed
    // share must leave the label hidden.
    s.share().NativeShare();
    s.Step();
    EXPECT_FALSE(Shown(s.h().Find<ShareNote>()->note));
}

// --- Addresses -------------------------------------------------------------------------------

TEST(ShareAddresses, TheFeedDialogJoinsItsEncodedPartsWithThePictureOnlyWhenSet) {
    ShareRun s(/*draws=*/false, PlainLevel());
    // The expected address is split where the optional picture parameter goes, between link and
    // caption. The link is a whole address used as one value, so its own colon, slashes, question
    // mark and equals sign are encoded too.
    const std::string start =
        "https://www.facebook.com/dialog/feed?app_id=0"
        "&link=https%3A%2F%2Fplay.google.com%2Fstore%2Fapps%2Fdetails%3Fid%3Dorg.rollway.game";
    // One escape is split across two literals: "with%" and "20friends" join into "with%20friends".
    // Editing either line alone can break it.
    const std::string end =
        "&caption=Check%20out%20My%20New%20Score%3A%20"
        "&description=Enjoy%20Fun%2C%20free%20games%21%20Challenge%20yourself%20or%20share%20with%"
        "20friends.%20Fun%20and%20easy%20to%20use%20games.";
    EXPECT_EQ(s.share().FacebookAddress(), start + end);
    s.share().pictureUrl = "https://rollway.example/ball.png";
    EXPECT_EQ(s.share().FacebookAddress(),
              start + "&picture=https%3A%2F%2Frollway.example%2Fball.png" + end);

    s.share().FacebookShare();
    ASSERT_EQ(s.recorded().opened.size(), 1u);
    EXPECT_EQ(s.recorded().opened[0], s.share().FacebookAddress());
}

// No value put into a query can add to it, end it or cut the address short.
TEST(ShareAddresses, EveryValueInAQueryIsPercentEncoded) {
    struct Case {
        std::string in, out;
    };
    // This encoding uses upper-case hex and turns a space into %20, while letters, digits and -._~
    // pass through. The explicit length 9 is needed because building the string from the literal
    // alone would stop at the zero byte and leave "cut". The accented letter is two UTF-8 bytes,
    // hence two escapes.
    const std::vector<Case> cases = {
        {"org.rollway.game", "org.rollway.game"},
        {"az AZ 09-._~", "az%20AZ%2009-._~"},
        {"a&b=c#d?e/f+g%h", "a%26b%3Dc%23d%3Fe%2Ff%2Bg%25h"},
        {"line\nbreak\r\t", "line%0Abreak%0D%09"},
        {std::string("cut\0short", 9), "cut%00short"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::QueryValue(c.in), c.out) << c.in;

    ShareRun s(/*draws=*/false, PlainLevel());
    // The id holds characters that would start a new parameter, a fragment or a gap. Three routes
    // to the store page must encode it alike: RateUs, the rate button and AppSettings::AppUrl.
    const std::string id = "org.x&y=1#top z";
    const std::string page = "https://play.google.com/store/apps/details?id=";
    const std::string encoded = "org.x%26y%3D1%23top%20z";
    s.h().engine().sharing().SetApp({id, page});
    s.h().Find<ShareButton>()->RateUs();
    s.run().Tap("RateBtn");
    ASSERT_EQ(s.recorded().opened.size(), 2u);
    EXPECT_EQ(s.recorded().opened[0], page + encoded) << "the store app's address";
    EXPECT_EQ(s.recorded().opened[1], page + encoded) << "the rate button";

    AppSettings app = TestAppSettings();
    app.packageIdentifier = id;
    EXPECT_EQ(app.AppUrl(), page + encoded);

    // Left raw, this value would add a redirect_uri parameter of its own. Encoded, its & and =
    // become %26 and %3D, so it stays inside app_id, as the search further down confirms.
    s.share().fbAppID = "12&redirect_uri=x";
    s.share().appUrl = app.AppUrl();
    s.share().caption = "#1 score";
    const std::string feed = s.share().FacebookAddress();
    EXPECT_EQ(feed.find('#'), std::string::npos) << feed;
    EXPECT_EQ(feed.find(' '), std::string::npos) << feed;
    EXPECT_NE(feed.find("?app_id=12%26redirect_uri%3Dx&link="), std::string::npos) << feed;
    EXPECT_NE(feed.find("&caption=%231%20score&"), std::string::npos) << feed;
}

TEST(ShareAddresses, TheTweetTextIsEscapedByteByByte) {
    // Tweet text follows different rules from QueryValue: a space becomes + and hex digits are
    // lower case, so a colon is %3a here but %3A in the feed address. The two escapers cannot be
    // swapped without failing these tests.
    EXPECT_EQ(ShareManager::EscapeTweetText("Hey Guys! Check out my score: "),
              "Hey+Guys%21+Check+out+my+score%3a+");
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"@&;:<>=?", "%40%26%3b%3a%3c%3e%3d%3f"},
        {"\"'/\\!#%+", "%22%27%2f%5c%21%23%25%2b"},
        {"$,{}|^[]`", "%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {"az AZ 09-._~*()", "az+AZ+09-._~*()"},
        {"\t\n\x1f\x7f", "%09%0a%1f%7f"},
        {"caf\xc3\xa9", "caf%c3%a9"},  // é as UTF-8
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareManager::EscapeTweetText(c.in), c.out) << c.in;
}

TEST(ShareAddresses, TheTweetComposerGetsTheEscapedTextAndLanguage) {
    ShareRun s(/*draws=*/false, PlainLevel());
    s.share().TwitterShare();
    ASSERT_EQ(s.recorded().opened.size(), 1u);
    // The message ends in a space, which survives as the + right before &lang=en.
    EXPECT_EQ(s.recorded().opened[0],
              "https://twitter.com/intent/tweet?text=Hey+Guys%21+Check+out+my+score%3a+&lang=en");
}

TEST(ShareAddresses, OnlyWebAndStoreAddressesOpenAndTheStoreAppOneBecomesItsWebPage) {
    ShareRun s(/*draws=*/false, PlainLevel());
    platform::Sharing& sharing = s.h().engine().sharing();
    struct Case {
        const char* address;
        const char* opened;  // null: refused
    };
    const std::vector<Case> cases = {
        {"https://rollway.example/a?b=c", "https://rollway.example/a?b=c"},
        {"HTTP://rollway.example/", "HTTP://rollway.example/"},
        {"market://details?id=org.rollway.game",
         "https://play.google.com/store/apps/details?id=org.rollway.game"},
        {"market://search?q=ball", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"-https://rollway.example/", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Both records are emptied for each case, so an address opened or a warning logged by an
        // earlier one cannot count for this one.
        s.recorded().opened.clear();
        s.h().log().Clear();
        EXPECT_EQ(sharing.OpenAddress(c.address), c.opened != nullptr);
        if (c.opened) {
            ASSERT_EQ(s.recorded().opened.size(), 1u);
            EXPECT_EQ(s.recorded().opened[0], c.opened);
        } else {
            EXPECT_TRUE(s.recorded().opened.empty());
            EXPECT_TRUE(s.h().log().Contains("open address: refused", LogLevel::Warning));
        }
    }
}

TEST(ShareAddresses, TheRateButtonOpensThisAppsStorePage) {
    ShareRun s(/*draws=*/false, PlainLevel());
    s.run().Tap("RateBtn");
    ASSERT_EQ(s.recorded().opened.size(), 1u);
    EXPECT_EQ(s.recorded().opened[0],
              "https://play.google.com/store/apps/details?id=org.rollway.game");
    EXPECT_TRUE(s.h().log().Contains("ui: rate org.rollway.game"));
}

TEST(ShareAddresses, TheFeedPostButtonOpensTheFeedDialog) {
    ShareRun s(/*draws=*/false);
    s.DieAndReachGameOverScreen();
    s.Step();
    s.run().Tap("FacebookBtn");
    ASSERT_EQ(s.recorded().opened.size(), 1u);
    EXPECT_EQ(s.recorded().opened[0], s.share().FacebookAddress());
}

// The pill is slimmer than a finger: a tap just off it, on its touch area, presses it; one on the
// card further up does not.
TEST(ShareAddresses, TheFeedPostButtonTakesATapJustOffItsPill) {
    ShareRun s(/*draws=*/false);
    // Replaces the 90 by 160 size set in the constructor, before the game-over screen is reached
    // and its rectangles are read.
    s.h().engine().screen().width = 1080;  // a phone's pixels, not the small capture's
    s.h().engine().screen().height = 2400;
    s.DieAndReachGameOverScreen();
    s.Step();
    const platform::GameObject* post = s.h().scene().Find("FacebookBtn");
    ASSERT_TRUE(post && post->activeInHierarchy());
    const platform::GameObject* face = s.h().scene().Find("Face");
    ASSERT_NE(face, nullptr);
    const platform::Rect touch = post->GetComponent<platform::RectTransform>()->screenRect();
    const platform::Rect pill = face->GetComponent<platform::RectTransform>()->screenRect();
    // Guarantees room between the two top edges, so the midpoint used below lies at least 4 pixels
    // from either of them.
    ASSERT_GT(touch.yMax(), pill.yMax() + 8);
    s.h().input().Tap(pill.center().x, touch.yMax() + 30);
    s.Step();
    EXPECT_TRUE(s.recorded().opened.empty()) << "the card above is not the button";
    // Halfway between the edges is above the pill yet inside the touch area. With tops at 100 and
    // 120 this taps at 110, while the earlier tap, 30 beyond the touch area, would be at 150.
    s.h().input().Tap(pill.center().x, (touch.yMax() + pill.yMax()) * 0.5f);
    s.Step();
    ASSERT_EQ(s.recorded().opened.size(), 1u);
    EXPECT_EQ(s.recorded().opened[0], s.share().FacebookAddress());
}

// --- The text share button -------------------------------------------------------------------

TEST(ShareButtonText, TheInviteButtonSharesTheStoreLinkAtTheEndOfTheFrame) {
    ShareRun s(/*draws=*/false, PlainLevel());
    auto* button = s.h().Find<ShareButton>();
    ASSERT_NE(button, nullptr);
    button->OnAndroidTextSharingClick();
    EXPECT_TRUE(s.recorded().textShares.empty()) << "waits for the end of the frame";
    s.Step();
    ASSERT_EQ(s.recorded().textShares.size(), 1u);
    const platform::TextShare& t = s.recorded().textShares[0];
    EXPECT_EQ(t.subject, "Challenge You");
    EXPECT_EQ(t.text, "https://play.google.com/store/apps/details?id=org.rollway.game");
    EXPECT_EQ(t.chooserTitle, "Share Via");

    // No Step follows this tap, although the share waits for the end of a frame, so Tap itself has
    // to carry the game that far.
    s.run().Tap("Button");  // the invite button's face
    EXPECT_EQ(s.recorded().textShares.size(), 2u);
}

TEST(ShareButtonText, RateUsAsksForTheStoreAppPageWhichOpensOnTheWeb) {
    ShareRun s(/*draws=*/false, PlainLevel());
    s.h().Find<ShareButton>()->RateUs();
    ASSERT_EQ(s.recorded().opened.size(), 1u);
    EXPECT_EQ(s.recorded().opened[0],
              "https://play.google.com/store/apps/details?id=org.rollway.game");
}

// --- One manager for the app -----------------------------------------------------------------

TEST(ShareManagerLife, TheFirstManagerSurvivesReloadsAndKeepsTheShotsPath) {
    ShareRun s;
    ShareManager* first = &s.share();
    s.DieAndReachGameOverScreen();
    const std::string path = s.share().ScreenshotPath();
    s.run().Tap(s.run().ui().restartBtn);
    s.Step(40);
    // Without a confirmed reload the checks below would pass trivially, since the same manager
    // would still be in its first scene.
    ASSERT_TRUE(s.run().SceneReloaded());
    EXPECT_EQ(ShareManager::Instance(), first);
    EXPECT_EQ(s.share().ScreenshotPath(), path);
    EXPECT_EQ(s.share().AppUrl(), "https://play.google.com/store/apps/details?id=org.rollway.game");
}

}  // namespace
