#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/Animator.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RawImage.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"
#include "support/Ball.hpp"
#include "ui/CoinManager.hpp"
#include "ui/RewardedCoinsController.hpp"
#include "ui/SoundManager.hpp"
#include "ui/UIManager.hpp"

// Whether a widget would be drawn now.
inline bool Shown(const platform::GameObject* o) {
    return o && o->activeInHierarchy();
}
inline bool Shown(const platform::Component* c) {
    return c && Shown(&c->gameObject());
}

// The gameplay scene on a long straight track (nothing ends a run by itself), played through
// its screens. Widgets are always read through UIManager::Instance(): a reload replaces them.
class ScreensRun {
  public:
    explicit ScreensRun(LevelData level = PlainLevel()) : g_(ContentWith({std::move(level)})) {}

    // The first frame: the title, or straight into play when IsRestart is set.
    void Start() {
        g_.Start();
        MarkScene();
    }
    // The first frame of `level`, entered as after passing the one before.
    void StartLevel(int level) {
        g_.StartLevel(level);
        MarkScene();
    }

    platform::SceneHarness& h() { return g_.h(); }
    // What the scene is built from; changes count until Start.
    GameContent& content() { return g_.content(); }
    GameManager& manager() { return g_.manager(); }
    GameState state() { return g_.manager().GameState(); }
    UIManager& ui() { return *UIManager::Instance(); }
    Quillmoor::CoinManager& wallet() { return *Quillmoor::CoinManager::Instance(); }
    Quillmoor::SoundManager& sound() { return *Quillmoor::SoundManager::Instance(); }
    RewardedCoinsController& reward() { return *ui().rewardedCoinsControl; }

    // Taps the centre of a widget as drawn now and runs the frame its canvas takes the tap in.
    void Tap(const platform::GameObject* widget) {
        if (!Shown(widget)) {
            ADD_FAILURE() << "tapping a widget that is not shown";
            return;
        }
        platform::Vector2 c =
            widget->GetComponent<platform::RectTransform>()->screenRect().center();
        h().input().Tap(c.x, c.y);
        h().Step();
    }
    void Tap(const platform::Component* widget) { Tap(widget ? &widget->gameObject() : nullptr); }
    void Tap(std::string_view name) { Tap(h().scene().Find(name)); }

    // From the title into play, as a player does.
    void Play() { Tap(ui().playBtn); }
    // The run ends and the game-over screen comes up a second later.
    void EndRunToGameOverScreen() {
        manager().GameOver();
        h().StepSeconds(1.1f);
    }

    // A plain object in the current scene; gone once any load has replaced the scene.
    void MarkScene() { h().scene().CreateObject("TestSceneMarker"); }
    bool SceneReloaded() { return h().scene().Find("TestSceneMarker") == nullptr; }

    // A clip of `seconds` of silence, so a play stays counted for 0.7 of that.
    platform::AudioClip* Clip(const char* name, float seconds) {
        return h().engine().audio().CreateClip(
            name, 1000, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 1000), 0));
    }

  private:
    GameplayHarness g_;
};
