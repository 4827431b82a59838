// Every screen a player meets, on the displays players hold: each button a finger can reach is
// at least 44 CSS pixels across, each label at least 14 CSS pixels tall, all of it on screen,
// inside the safe area (clear of a notch and rounded corners), clear of the banner's band, and
// no two buttons share a spot. Every label, the test ads' too, has a glyph in its font for each
// of its characters (the screens' font is baked for the characters the texts use).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/PixelRatio.hpp"
#include "platform/core/Screen.hpp"
#include "platform/services/ads/AdOverlay.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/TextLayout.hpp"
#include "support/Ads.hpp"
#include "support/Characters.hpp"
#include "ui/SharePreview.hpp"

namespace {

using platform::Button;
using platform::Canvas;
using platform::GameObject;
using platform::Rect;
using platform::RectTransform;
using platform::Text;

constexpr float kFingerCss = 44;
constexpr float kLabelCss = 14;

// Whether the label's font has a glyph for each of its characters (it draws a '?' for one not).
bool InItsFont(const Text& t) {
    for (std::size_t i = 0; i < t.text.size();) {
        if (!t.font || !t.font->HasGlyph(platform::DecodeUtf8(t.text, i))) return false;
    }
    return true;
}

// A display as the game gets it: a canvas of a CSS size on a page (backing store at the device
// pixel ratio within the page's pixel budget) or a desktop window (pixels times its content
// scale).
struct Display {
    int cssWidth, cssHeight;
    double deviceScale;
    bool web;
    // What a notch, rounded corners or the home bar cover in full-screen mode, CSS pixels.
    platform::Screen::Insets safeInsets{};

    std::string Name() const {
        char text[96];
        std::snprintf(text, sizeof text, "%s %dx%d at %.1f, insets %g %g %g %g",
                      web ? "page" : "window", cssWidth, cssHeight, deviceScale, safeInsets.left,
                      safeInsets.bottom, safeInsets.right, safeInsets.top);
        return text;
    }
    void ApplyTo(platform::Screen& screen) const {
        const double ratio =
            web ? platform::CanvasPixelRatio(cssWidth, cssHeight, deviceScale) : deviceScale;
        screen.width = static_cast<int>(std::lround(cssWidth * ratio));
        screen.height = static_cast<int>(std::lround(cssHeight * ratio));
        screen.cssPixelScale = static_cast<float>(ratio);
        const auto px = static_cast<float>(ratio);
        screen.safeInsets = {safeInsets.left * px, safeInsets.bottom * px, safeInsets.right * px,
                             safeInsets.top * px};
    }
};

// A phone held upright and turned, a tablet, a desktop window; each at the scales they come in.
const Display kDisplays[] = {
    {412, 915, 2.6, true},
    {412, 915, 3.0, true},
    {412, 915, 1.0, true},
    {915, 412, 2.6, true},
    {915, 412, 3.0, true},
    {915, 412, 2.0, true},
    {768, 1024, 2.0, true},
    {1024, 768, 2.0, true},
    {1280, 720, 1.0, true},
    {1280, 720, 1.0, false},
    {1280, 720, 1.5, false},
    {540, 960, 1.0, false},
    {360, 800, 3.0, true},
    {375, 667, 2.0, true},
    {390, 844, 3.0, true},
    {800, 360, 3.0, true},
    {667, 375, 2.0, true},
    {844, 390, 3.0, true},
    // Full screen on a notched phone and on one with a camera hole, held either way (the
    // insets left, bottom, right, top).
    {390, 844, 3.0, true, {0, 34, 0, 47}},
    {844, 390, 3.0, true, {47, 21, 47, 0}},
    {412, 915, 2.6, true, {0, 0, 0, 32}},
    {915, 412, 2.6, true, {32, 0, 0, 0}},
};

bool Overlap(const Rect& a, const Rect& b) {
    constexpr float kSlack = 0.5f;  // pixels: touching edges are fine
    return a.xMin() < b.xMax() - kSlack && b.xMin() < a.xMax() - kSlack &&
           a.yMin() < b.yMax() - kSlack && b.yMin() < a.yMax() - kSlack;
}

// How much a placement scales its units on screen (the square root of its area scale).
float LinearScale(const platform::Affine2& m) {
    return std::sqrt(std::fabs(m.Determinant()));
}

// Checks what is on screen now against a display's measures.
class Reach {
  public:
    explicit Reach(platform::Engine& engine) : engine_(engine) {}

    // `pressable`: the screen offers at least one button.
    void Check(const std::string& screen, bool pressable = true) {
        SCOPED_TRACE(screen);
        const platform::Screen& s = engine_.screen();
        const float css = s.cssPixelScale;
        const float band = engine_.ads().reservedBannerArea(s).yMax();
        const Rect safe = s.safeArea();
        const float bottom = std::max(band, safe.yMin());
        const Rect free{safe.xMin(), bottom, safe.width, safe.yMax() - bottom};
        std::vector<Canvas*> canvases;
        Canvas::CollectCanvases(engine_, canvases);
        std::vector<const Button*> buttons, adButtons;
        std::vector<const Text*> labels, adLabels;
        for (Canvas* c : canvases) {
            // The ad network's own views (its banner, its full-screen ads) are not the game's.
            if (!c->gameObject().GetComponent<platform::AdOverlay>()) {
                Collect(c->gameObject(), true, buttons, labels);
            } else {
                Collect(c->gameObject(), true, adButtons, adLabels);
            }
        }
        for (const std::vector<const Text*>* list : {&labels, &adLabels}) {
            for (const Text* t : *list) {
                EXPECT_TRUE(InItsFont(*t))
                    << "\"" << t->text << "\" has a character its font lacks";
            }
        }

        std::vector<std::pair<const Button*, Rect>> reached;
        for (const Button* b : buttons) {
            const Rect r = b->rectTransform().screenRect();
            const Rect whole{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
            if (!Overlap(r, whole)) continue;                      // slid out of view
            if (TopButtonAt(canvases, r.center()) != b) continue;  // under a dialog or a panel
            reached.emplace_back(b, r);
            const std::string& name = b->gameObject().name();
            const float side = std::min(r.width, r.height) / css;
            EXPECT_GE(side, kFingerCss - 0.01f) << name << " is too small for a finger";
            ExpectInside(r, free, name);
        }
        if (pressable) {
            EXPECT_FALSE(reached.empty()) << "a screen with nothing to press";
        }
        for (std::size_t i = 0; i < reached.size(); ++i) {
            for (std::size_t j = i + 1; j < reached.size(); ++j) {
                EXPECT_FALSE(Overlap(reached[i].second, reached[j].second))
                    << reached[i].first->gameObject().name() << " and "
                    << reached[j].first->gameObject().name() << " share a spot";
            }
        }
        for (const Text* t : labels) {
            const platform::UiPlacement pl = t->rectTransform().placement();
            const float size = t->renderedFontSize() * LinearScale(pl.toScreen) / css;
            EXPECT_GE(size, kLabelCss - 0.01f) << "\"" << t->text << "\" is too small to read";
            ExpectInside(t->rectTransform().screenRect(), free, "\"" + t->text + "\"");
        }
    }

  private:
    static void ExpectInside(const Rect& r, const Rect& free, const std::string& what) {
        constexpr float kSlack = 0.5f;
        EXPECT_TRUE(r.xMin() >= free.xMin() - kSlack && r.xMax() <= free.xMax() + kSlack &&
                    r.yMin() >= free.yMin() - kSlack && r.yMax() <= free.yMax() + kSlack)
            << what << " leaves the free screen: " << r.xMin() << "," << r.yMin() << " to "
            << r.xMax() << "," << r.yMax() << " of " << free.xMin() << "," << free.yMin() << " to "
            << free.xMax() << "," << free.yMax();
    }

    // The shown buttons and labels of one canvas's tree (a nested canvas is its own).
    static void Collect(const GameObject& o, bool root, std::vector<const Button*>& buttons,
                        std::vector<const Text*>& labels) {
        if (!o.activeSelf()) return;
        if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
            if (!root && rt->ownCanvas()) return;
            if (const Button* b = rt->button(); b && b->isActiveAndEnabled()) buttons.push_back(b);
        }
        if (const Text* t = o.GetComponent<Text>();
            t && t->enabled && !t->text.empty() && t->FinalColor(1).a > 0) {
            labels.push_back(t);
        }
        const platform::Transform& tr = o.transform();
        for (int i = 0; i < tr.childCount(); ++i) {
            Collect(tr.GetChild(i).gameObject(), false, buttons, labels);
        }
    }

    // The button a tap at `pixel` would press: the topmost canvas's hit.
    static const Button* TopButtonAt(const std::vector<Canvas*>& canvases, platform::Vector2 p) {
        const Button* top = nullptr;
        for (const Canvas* c : canvases) {
            const Canvas::Hit hit = c->Raycast({p.x, p.y, 0});
            if (hit.hit) top = hit.button;
        }
        return top;
    }

    platform::Engine& engine_;
};

GameObject* Child(GameObject* parent, const char* name) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->transform().childCount(); ++i) {
        GameObject& c = parent->transform().GetChild(i).gameObject();
        if (c.name() == name) return &c;
    }
    return nullptr;
}

// The gameplay scene with a banner and a loaded video: title, settings, the quit question,
// play, pause and its countdown, the restart question, the revive offer, game over, the daily
// reward's panel.
TEST(TouchTargets, EveryGameplayScreenFitsAFingerAndAnEye) {
    for (const Display& d : kDisplays) {
        SCOPED_TRACE(d.Name());
        AdContent ads = TestAdContent();
        ads.bannerAdType = Quillmoor::BannerAdType::ADMOB;
        AdsRun run(PlainLevel(), ads);
        d.ApplyTo(run.h().engine().screen());
        run.Start();
        run.h().StepSeconds(AdsRun::kLatency + 0.1f);
        ASSERT_GT(run.h().engine().ads().bannerArea(run.h().engine().screen()).height, 0);
        Reach reach(run.h().engine());
        UIManager& ui = run.ui();
        GameObject* canvas = run.h().scene().Find("Canvas");

        reach.Check("title");
        run.Tap(run.h().scene().Find("SettingBtn"));
        run.h().StepSeconds(0.6f);
        reach.Check("settings");
        run.Tap(run.h().scene().Find("BackBtn"));
        run.h().StepSeconds(0.6f);

        run.h().input().Key(platform::Key::Escape);
        run.h().Step(2);
        reach.Check("quit question");
        run.Tap(Child(Child(Child(canvas, "QuitDialog"), "Card"), "NoBtn"));

        run.Tap(ui.playBtn);
        ASSERT_EQ(run.state(), GameState::Playing);
        reach.Check("in play");
        run.Tap(ui.pauseBtn);
        reach.Check("paused");
        run.Tap(ui.unPauseBtn);
        run.h().Step();
        reach.Check("resume countdown", false);
        run.h().StepSeconds(4.2f);

        run.h().input().Key(platform::Key::Escape);
        run.h().Step(2);
        reach.Check("restart question");
        run.Tap(Child(Child(Child(canvas, "RestartDialog"), "Card"), "NoBtn"));

        ASSERT_TRUE(run.videoLoaded());
        run.manager().Revive();
        run.h().StepSeconds(1.1f);
        ASSERT_TRUE(Shown(ui.reviveUI));
        reach.Check("revive offer");
        run.Tap(run.h().scene().Find("SkipBtn"));
        run.h().StepSeconds(1.1f);
        ASSERT_TRUE(Shown(ui.restartBtn));
        // The card shows with a death's screenshot, which a headless run does not take.
        run.h().Find<SharePreview>()->card->SetActive(true);
        run.h().Step();
        reach.Check("game over");
        run.Tap(run.h().scene().Find("SettingBtn"));
        run.h().StepSeconds(0.6f);
        reach.Check("game-over settings");
        run.Tap(run.h().scene().Find("BackBtn"));
        run.h().StepSeconds(0.6f);

        run.Tap(&ui.dailyRewardBtn->gameObject());
        run.h().StepSeconds(0.7f);
        ASSERT_TRUE(Shown(ui.rewardedCoinsControl));
        reach.Check("daily reward", false);
    }
}

// A checkpoint passed: the note over the fading screen; and the splash and the quit scene.
TEST(TouchTargets, TheLevelPassedAndTheShellScenesAreReadable) {
    for (const Display& d : kDisplays) {
        SCOPED_TRACE(d.Name());
        GameplayHarness g(ContentWith({PlainLevel()}, {2}));
        d.ApplyTo(g.h().engine().screen());
        g.h().prefs().SetInt(GameManager::MaxPassedLevel_PPK, 1);
        g.StartLevel(2);
        Reach reach(g.h().engine());
        g.manager().PassLevel();
        g.h().StepSeconds(0.3f);
        ASSERT_TRUE(Shown(UIManager::Instance()->checkpointNote));
        reach.Check("level passed", false);
        for (int scene : {SceneIndex::Splash, SceneIndex::Quit}) {
            g.h().Load(scene);
            g.h().Step();
            reach.Check(scene == SceneIndex::Splash ? "splash" : "quit", false);
        }
    }
}

TEST(TouchTargets, TheCharacterScreenFitsAFingerAndAnEye) {
    for (const Display& d : kDisplays) {
        SCOPED_TRACE(d.Name());
        CharacterRun run;
        d.ApplyTo(run.h().engine().screen());
        run.h().prefs().SetInt(Quillmoor::CoinManager::PPK_COINS, 100000);
        run.Start();
        Reach reach(run.h().engine());
        reach.Check("the chosen character");
        for (int i = 0; i < 2; ++i) {  // the first two are free
            run.h().input().Key(platform::Key::Right);
            run.Settle();
        }
        ASSERT_TRUE(Shown(run.scroller().unlockButtonObject));
        reach.Check("a locked character");
    }
}

}  // namespace
