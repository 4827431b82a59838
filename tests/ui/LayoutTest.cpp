/*
 * Checks that the widgets of each screen stay inside the window, apart from each other and clear
 * of a banner ad, at shapes from wide to tall. The later tests check what the screens say and
 * which colours they wear. LayoutRun sets the window's size and the ads before it starts the
 * scene, then compares the screen rectangles of named widgets. Rectangles are in pixels with y
 * growing upwards from the bottom edge, where the banner stands, so a widget is clear of it when
 * its yMin is at or above the band's yMax.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ads/AdTypes.hpp"
#include "platform/core/Screen.hpp"
#include "platform/services/ads/AdOverlay.hpp"
#include "platform/services/ads/TestAdNetwork.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Image.hpp"
#include "support/Screens.hpp"
#include "ui/SharePreview.hpp"

namespace {

using platform::GameObject;
using platform::Rect;

struct Shape {
    int width, height;
};

// From wide landscape windows to tall phones, the default window and the shapes players hit.
const Shape kShapes[] = {{1280, 720}, {1024, 768}, {700, 500}, {540, 960}, {400, 900}, {450, 1050}};

std::string Named(Shape s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Two rectangles overlap only if they share more than half a pixel both across and up. If one ends
// at x = 100 and the next begins at 99.6, the test 99.6 < 99.5 fails, so they count as touching.
bool Overlap(const Rect& a, const Rect& b) {
    constexpr float kSlack = 0.5f;  // pixels: touching edges are fine
    return a.xMin() < b.xMax() - kSlack && b.xMin() < a.xMax() - kSlack &&
           a.yMin() < b.yMax() - kSlack && b.yMin() < a.yMax() - kSlack;
}

// The screens of the gameplay scene at one window shape, with or without a banner ad shown.
class LayoutRun {
  public:
    // The size and the ad settings have to be in place before Start, because the scene is laid out
    // and asks for its banner from there on.
    explicit LayoutRun(Shape shape, bool banner = false) : shape_(shape) {
        run.h().engine().screen().width = shape.width;
        run.h().engine().screen().height = shape.height;
        if (banner) {
            run.content().ads.bannerAdType = Quillmoor::BannerAdType::ADMOB;
            platform::AdScript& s = run.h().ads().script();
            s.fill = true;
            // Equal bounds make the delay exactly 0.2 s, so the banner is there after the 0.3 s
            // stepped below.
            s.minLatency = s.maxLatency = 0.2f;
        }
        run.Start();
        if (banner) {
            run.h().StepSeconds(0.3f);
            band_ = run.h().engine().ads().bannerArea(run.h().engine().screen());
            // Reports a missing banner without stopping, as the ASSERT macros can't be used in a
            // constructor.
            EXPECT_GT(band_.height, 0) << "the banner shows";
        }
    }

    // The object must have a RectTransform, since the result is used without a check.
    Rect RectOf(const GameObject* o) {
        return o->GetComponent<platform::RectTransform>()->screenRect();
    }
    GameObject* Find(const char* name) { return run.h().scene().Find(name); }

    // Each shown widget lies wholly on screen and none overlaps another (but a widget named to
    // sit on another: the feed-post button on the screenshot card's edge).
    void ExpectLaidOut(const char* screen, std::vector<const GameObject*> widgets) {
        // The two widgets can come in either order in the list, so both orders are allowed.
        auto onPurpose = [](const GameObject* a, const GameObject* b) {
            return (a->name() == "ScreenshotCard" && b->name() == "FacebookBtn") ||
                   (a->name() == "FacebookBtn" && b->name() == "ScreenshotCard");
        };
        SCOPED_TRACE(screen);
        std::vector<const GameObject*> shown;
        for (const GameObject* w : widgets) {
            // Catches a name that Find didn't know. It ends this helper, not the test that called
            // it.
            ASSERT_NE(w, nullptr);
            // Hidden widgets are left out of the checks. A list may therefore name parts that show
            // only at times, but being in the list doesn't prove that a widget shows.
            if (Shown(w)) shown.push_back(w);
        }
        for (const GameObject* w : shown) {
            const Rect r = RectOf(w);
            // A height above zero means the run was made with a banner; without one this check is
            // skipped.
            if (band_.height > 0) {
                EXPECT_FALSE(Overlap(r, band_)) << w->name() << " under the banner";
            }
            EXPECT_GE(r.xMin(), -0.5f) << w->name();
            EXPECT_GE(r.yMin(), -0.5f) << w->name();
            EXPECT_LE(r.xMax(), static_cast<float>(shape_.width) + 0.5f) << w->name();
            EXPECT_LE(r.yMax(), static_cast<float>(shape_.height) + 0.5f) << w->name();
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Starting at i + 1 takes each pair once and never compares a widget with itself: four
            // shown widgets make six pairs.
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                if (onPurpose(shown[i], shown[j])) continue;
                EXPECT_FALSE(Overlap(RectOf(shown[i]), RectOf(shown[j])))
                    << shown[i]->name() << " and " << shown[j]->name();
            }
        }
    }
    // A layer over the whole window, behind every other part of the screen it belongs to.
    void ExpectBehindAndCoveringAll(const GameObject* layer, const GameObject* screen) {
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(Shown(layer));
        const Rect r = RectOf(layer);
        EXPECT_LE(r.xMin(), 0.5f);
        EXPECT_LE(r.yMin(), 0.5f);
        EXPECT_GE(r.xMax(), static_cast<float>(shape_.width) - 0.5f);
        EXPECT_GE(r.yMax(), static_cast<float>(shape_.height) - 0.5f);
        // The first child is drawn before its siblings and so lies behind them.
        EXPECT_EQ(&screen->transform().GetChild(0).gameObject(), layer) << "drawn first";
        const auto* image = layer->GetComponent<platform::Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_GE(image->color.a, 0.4f);
        EXPECT_FALSE(image->raycastTarget) << "the buttons over it take the taps";
    }
    // A row slid out of view is wholly off screen.
    void ExpectOffScreen(const char* row) {
        const Rect r = RectOf(Find(row));
        // Past the left or the right edge counts as out of view; a row moved up or down would not.
        const bool off = r.xMax() <= 0 || r.xMin() >= static_cast<float>(shape_.width);
        EXPECT_TRUE(off) << row << " shows at the edge";
    }

    // The list is built anew at each call from the current scene's UI, so it stays right after a
    // reload.
    std::vector<const GameObject*> Titled() {
        UIManager& ui = run.ui();
        return {&ui.gameNameTxt->gameObject(), ui.playBtn,     Find("Balance"), Find("SettingBtn"),
                Find("CharacterBtn"),          Find("RateBtn")};
    }
    // Includes the screenshot card and the button on its edge, the one pair that ExpectLaidOut
    // lets overlap.
    std::vector<const GameObject*> GameOver() {
        UIManager& ui = run.ui();
        return {ui.gameOverHeading,
                ui.restartBtn,
                &ui.restartLevelTxt->gameObject(),
                &ui.dailyRewardBtn->gameObject(),
                &ui.dailyRewardText->gameObject(),
                ui.shareBtn,
                Find("Balance"),
                Find("SettingBtn"),
                Find("CharacterBtn"),
                Find("RateBtn"),
                Find("InviteBtn"),
                Find("ScreenshotCard"),
                Find("FacebookBtn")};
    }

    ScreensRun run;

  private:
    Shape shape_;
    Rect band_;
};

TEST(Layout, TheTitleHoldsAtEveryWindowShape) {
    for (Shape shape : kShapes) {
        SCOPED_TRACE(Named(shape));
        // A new run for each shape, since the window's size is set before the scene starts.
        LayoutRun l(shape);
        l.ExpectLaidOut("title", l.Titled());
        l.ExpectOffScreen("Settings");
        EXPECT_FALSE(Shown(l.run.ui().gameOverDim)) << "the title has the sky behind it";

        l.run.Tap(l.Find("SettingBtn"));
        // Gives the two rows time to change places: the services row has to be off screen before
        // the settings row is checked.
        l.run.h().StepSeconds(0.6f);
        l.ExpectOffScreen("Services");
        l.ExpectLaidOut("settings", {&l.run.ui().gameNameTxt->gameObject(), l.run.ui().playBtn,
                                     l.Find("Balance"), l.run.ui().soundOnBtn,
                                     l.run.ui().musicOnBtn, l.Find("BackBtn")});
    }
}

TEST(Layout, EveryScreenKeepsClearOfAShownBanner) {
    for (Shape shape : kShapes) {
        SCOPED_TRACE(Named(shape));
        LayoutRun l(shape, true);
        l.ExpectLaidOut("title", l.Titled());

        l.run.Tap(l.Find("SettingBtn"));
        l.run.h().StepSeconds(0.6f);
        l.ExpectLaidOut("settings",
                        {l.run.ui().soundOnBtn, l.run.ui().musicOnBtn, l.Find("BackBtn")});
        l.run.Tap(l.Find("BackBtn"));
        // Waits for the settings row to slide back before play begins.
        l.run.h().StepSeconds(0.6f);

        l.run.Play();
        l.ExpectLaidOut("in play", {l.Find("Level"), l.Find("Coins"), l.run.ui().pauseBtn});
        l.run.EndRunToGameOverScreen();
        // Switched on by hand so that the card's place is checked too, though this run has no
        // screenshot to show on it.
        l.run.h().Find<SharePreview>()->card->SetActive(true);
        l.ExpectLaidOut("game over", l.GameOver());
    }
}

// The band a banner will take is kept from the first frame: a tap aimed at the bottom row
// as the banner arrives lands where the player saw the button.
TEST(Layout, NothingMovesWhenTheBannerArrives) {
    for (auto type : {Quillmoor::BannerAdType::ADMOB, Quillmoor::BannerAdType::UNITY}) {
        SCOPED_TRACE(static_cast<int>(type));
        ScreensRun run;
        run.h().engine().screen().width = 1080;
        run.h().engine().screen().height = 2400;
        run.content().ads.bannerAdType = type;
        platform::AdScript& script = run.h().ads().script();
        script.fill = true;
        // Long enough that the banner is not there right after Start, so the first rectangles are
        // measured without it; the four seconds stepped later are well past it.
        script.minLatency = script.maxLatency = 1.5f;
        run.Start();
        const platform::Screen& screen = run.h().engine().screen();
        ASSERT_EQ(run.h().engine().ads().bannerArea(screen).height, 0) << "not yet";
        std::vector<Rect> before;
        // The same objects are measured before and after, so the scene must not reload in between.
        const std::vector<const GameObject*> row = {
            run.ui().playBtn, run.h().scene().Find("SettingBtn"),
            run.h().scene().Find("CharacterBtn"), run.h().scene().Find("RateBtn")};
        for (const GameObject* w : row) {
            ASSERT_NE(w, nullptr);
            before.push_back(w->GetComponent<platform::RectTransform>()->screenRect());
        }
        run.h().StepSeconds(4);
        const Rect band = run.h().engine().ads().bannerArea(screen);
        ASSERT_GT(band.height, 0) << "the banner came";
        for (std::size_t i = 0; i < row.size(); ++i) {
            const Rect now = row[i]->GetComponent<platform::RectTransform>()->screenRect();
            // Compared with the place before the banner came: being clear of the band is not
            // enough if the button has moved.
            EXPECT_FLOAT_EQ(now.yMin(), before[i].yMin()) << row[i]->name();
            EXPECT_FLOAT_EQ(now.xMin(), before[i].xMin()) << row[i]->name();
            EXPECT_GE(now.yMin(), band.yMax() - 0.5f) << row[i]->name() << " under the banner";
        }
    }
}

// On a phone with a home bar the banner stands on the safe area, as a network's banner view
// does: its strip above the bottom inset, the band under it and the screens above it.
TEST(Layout, TheBannerStandsAboveTheHomeBar) {
    constexpr float kHomeBar = 90;  // pixels
    for (auto type : {Quillmoor::BannerAdType::ADMOB, Quillmoor::BannerAdType::UNITY}) {
        SCOPED_TRACE(static_cast<int>(type));
        ScreensRun run;
        platform::Screen& screen = run.h().engine().screen();
        screen.width = 1080;
        screen.height = 2400;
        // Both insets are set before Start, so the first layout already takes them into account.
        screen.safeInsets.bottom = kHomeBar;
        screen.safeInsets.top = 120;
        run.content().ads.bannerAdType = type;
        platform::AdScript& script = run.h().ads().script();
        script.fill = true;
        script.minLatency = script.maxLatency = 0.2f;
        run.Start();
        run.h().StepSeconds(1);
        const Rect band = run.h().engine().ads().bannerArea(screen);
        ASSERT_GT(band.height, 0) << "the banner came";
        const auto* overlay = run.h().Find<platform::AdOverlay>();
        ASSERT_NE(overlay, nullptr);
        // Each network has its own strip in the overlay, and the one that belongs to the type
        // under test has to be the active one.
        const GameObject* strip =
            type == Quillmoor::BannerAdType::ADMOB ? overlay->admobBanner : overlay->unityBanner;
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(strip->activeInHierarchy());
        const Rect drawn = strip->GetComponent<platform::RectTransform>()->screenRect();
        EXPECT_NEAR(drawn.yMin(), kHomeBar, 0.5f) << "the strip stands on the home bar's inset";
        EXPECT_GT(drawn.height, 0);
        EXPECT_NEAR(band.yMax(), drawn.yMax(), 0.5f) << "the band reaches the strip's top";
        // The band kept free in advance ends at the same height as the band of the shown banner.
        // If they differed, screens laid out for the first would not fit the second.
        EXPECT_EQ(band.yMax(), run.h().engine().ads().reservedBannerArea(screen).yMax());
        for (const char* name : {"SettingBtn", "CharacterBtn", "RateBtn"}) {
            const GameObject* button = run.h().scene().Find(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_GE(button->GetComponent<platform::RectTransform>()->screenRect().yMin(),
                      band.yMax() - 0.5f)
                << name << " under the banner";
        }
        // The insets change (the phone turned, a full-screen mode left): the strip follows.
        screen.safeInsets.bottom = 0;
        // One frame is enough, without a reload: the strip moves down from 90 to the window's
        // edge.
        run.h().Step();
        EXPECT_NEAR(strip->GetComponent<platform::RectTransform>()->screenRect().yMin(), 0, 0.5f);
    }
}

TEST(Layout, PlayAndGameOverHoldAtEveryWindowShape) {
    for (Shape shape : kShapes) {
        SCOPED_TRACE(Named(shape));
        LayoutRun l(shape);
        l.run.Play();
        UIManager& ui = l.run.ui();
        l.ExpectLaidOut("in play", {l.Find("Level"), l.Find("Coins"), ui.pauseBtn});

        l.run.manager().GameOver();
        // The game-over screen comes a second after the run ends, so 1.1 s is just past it.
        l.run.h().StepSeconds(1.1f);
        // The screenshot card shows when there is a death's screenshot.
        SharePreview* preview = l.run.h().Find<SharePreview>();
        ASSERT_NE(preview, nullptr);
        preview->card->SetActive(true);
        l.ExpectLaidOut("game over", l.GameOver());
        l.ExpectOffScreen("Settings");
        // The dimming layer has to be the first child of the game-over screen, or it would cover
        // the buttons.
        l.ExpectBehindAndCoveringAll(ui.gameOverDim, ui.endGameUI);
    }
}

TEST(Layout, TheOverlaysFitEveryWindowShape) {
    for (Shape shape : kShapes) {
        SCOPED_TRACE(Named(shape));
        LayoutRun l(shape);
        UIManager& ui = l.run.ui();
        // The overlays are switched on by hand over the title, so their places are checked without
        // playing up to them.
        ui.reviveUI->SetActive(true);
        l.ExpectLaidOut("revive", {l.Find("Card")});
        // The card's contents are checked in a list of their own, because they lie on the card and
        // would count as overlapping it.
        l.ExpectLaidOut("revive card", {l.Find("Title"), l.Find("Countdown"), l.Find("SkipBtn")});
        // Hidden again so that the revive offer is not up while the next overlays are checked.
        ui.reviveUI->SetActive(false);

        ui.checkpointNote->SetActive(true);
        l.ExpectLaidOut("checkpoint", {ui.checkpointNote});
        ui.rewardedCoinsControl->gameObject().SetActive(true);
        l.ExpectLaidOut("reward", {l.Find("Coin"), &l.run.reward().coinTxt->gameObject()});
    }
}

// --- What the screens tell and how they look -------------------------------------------------

TEST(ScreensTell, GameOverNamesTheLevelReachedAndTheRestartLevel) {
    ScreensRun run(PlainLevel());
    run.h().prefs().SetInt("MaxPassedLevel", 3);
    // The run is at level 5 with 3 as the highest level passed, so a screen that mixed up the two
    // numbers would fail one of the texts.
    run.StartLevel(5);
    UIManager& ui = run.ui();
    EXPECT_FALSE(Shown(ui.gameOverHeading));
    run.manager().GameOver();
    run.h().StepSeconds(1.1f);
    EXPECT_TRUE(Shown(ui.gameOverHeading));
    EXPECT_EQ(ui.levelReachedTxt->text, "Level 5");
    EXPECT_TRUE(Shown(ui.restartLevelTxt));
    EXPECT_EQ(ui.restartLevelTxt->text, "Restart from level 3");
    EXPECT_FALSE(Shown(ui.gameNameTxt)) << "the heading takes the title's place";
}

TEST(ScreensTell, TheTitleAndGameOverScreensShowTheBalance) {
    ScreensRun run;
    run.Start();
    run.wallet().AddCoins(42);
    run.h().Step();
    UIManager& ui = run.ui();
    EXPECT_TRUE(Shown(ui.balanceTxt));
    EXPECT_EQ(ui.balanceTxt->text, "42");
    EXPECT_FALSE(Shown(ui.restartLevelTxt));
    EXPECT_FALSE(Shown(ui.gameOverHeading));
    run.Play();
    EXPECT_FALSE(Shown(ui.balanceTxt)) << "in play the display has its own";
    // Added in play, where the balance text is hidden; the game-over screen has to show 43 and not
    // the 42 from the title.
    run.wallet().AddCoins(1);
    run.EndRunToGameOverScreen();
    EXPECT_TRUE(Shown(ui.balanceTxt));
    EXPECT_EQ(ui.balanceTxt->text, "43");
}

TEST(ScreensTell, PassingACheckpointLevelSaysSo) {
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        // The second list holds the checkpoint levels, here just level 3, so passing level 2 must
        // bring up no note.
        GameplayHarness g(ContentWith({PlainLevel()}, {3}));
        g.h().prefs().SetInt("MaxPassedLevel", 1);
        g.StartLevel(level);
        UIManager& ui = *UIManager::Instance();
        EXPECT_FALSE(Shown(ui.checkpointNote));
        g.manager().PassLevel();
        g.h().Step();
        EXPECT_EQ(Shown(ui.checkpointNote), level == 3);
    }
}

TEST(ScreensLook, TheShareButtonWearsNoBlocksColour) {
    std::string error;
    std::optional<GameContent> authored = LoadGameContent(DefaultContentDirectory(), error);
    // Without the levels there is nothing to compare, and the loop below reads them through the
    // optional.
    ASSERT_TRUE(authored) << error;
    ScreensRun run;
    run.Start();
    const platform::Color share = run.ui().shareBtn->GetComponent<platform::Image>()->color;
    for (const LevelData& d : authored->levels.levelsData) {
        for (const platform::Color& c : d.ObstacleColors) {
            // The sum of the differences in red, green and blue, with alpha left out. Colours that
            // differ by 0.1 in two channels are only 0.2 apart and would be too alike.
            const float distance =
                std::fabs(c.r - share.r) + std::fabs(c.g - share.g) + std::fabs(c.b - share.b);
            EXPECT_GT(distance, 0.3f) << "level " << d.MinLevelNumber;
        }
    }
}

TEST(ScreensLook, ADisabledGiftIsGreyAndTheRewardPanelHidesWhatIsBehind) {
    ScreensRun run;
    run.Start();
    run.Play();
    run.EndRunToGameOverScreen();
    UIManager& ui = run.ui();
    // The button's target graphic is a grey layer over the gift: its alpha is 0 while the button
    // can be pressed and 1 when it can't.
    const platform::Graphic* grey = ui.dailyRewardBtn->targetGraphic;
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->FinalColor(1).a, 0.0f) << "the gift's own colour while it can be pressed";
    run.Tap(ui.dailyRewardBtn);
    run.h().Step();
    ASSERT_FALSE(ui.dailyRewardBtn->interactable);
    EXPECT_EQ(grey->FinalColor(1).a, 1.0f) << "flat grey once taken";
    // Fully opaque, so nothing behind the panel shows through.
    EXPECT_EQ(ui.rewardedCoinsControl->gameObject().GetComponent<platform::Image>()->color.a, 1.0f);
}

}  // namespace
