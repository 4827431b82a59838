#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/CharacterInfo.hpp"
#include "characters/CharacterManager.hpp"
#include "characters/CharacterScroller.hpp"
#include "platform/core/Screen.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/Gameplay.hpp"
#include "ui/CoinManager.hpp"
#include "ui/SoundManager.hpp"

// The authored content (levels and roster) with the tests' shared art. The characters' looks
// are made once for every test, as the art is.
inline GameContent AuthoredContent() {
    static const GameContent loaded = [] {
        GameContent c = AuthoredGameContent();
        platform::Log log;
        c.Looks(log);
        return c;
    }();
    return loaded;
}

// The authored content with another roster (looked at afresh).
inline GameContent ContentWithRoster(CharacterRoster roster) {
    GameContent c = AuthoredContent();
    c.characters = std::move(roster);
    c.looks = nullptr;
    return c;
}

// A roster of plain balls: (name, price, free) each.
struct TestCharacter {
    const char* name;
    std::int32_t price;
    bool free;
};
inline CharacterRoster TestRoster(const std::vector<TestCharacter>& list) {
    CharacterRoster roster;
    for (const TestCharacter& t : list) {
        CharacterEntry e;
        e.name = t.name;
        e.price = t.price;
        e.free = t.free;
        e.look.colors = {{1, 1, 1, 1}};
        roster.characters.push_back(e);
    }
    return roster;
}

// The real character scene in the headless harness. Stored values (coins, the selection,
// bought flags) go in before Start, as a player's earlier runs left them.
class CharacterRun {
  public:
    explicit CharacterRun(GameContent content = AuthoredContent())
        : content_(std::move(content)), harness_(MakeGameScenes(content_)) {
        GameManager::CurrentLevel = 0;
        GameManager::IsRestart = false;
    }

    // Loads the character scene and runs its first frame (the row is laid out there).
    void Start() {
        harness_.Load("Character");
        harness_.Step();
    }

    platform::SceneHarness& h() { return harness_; }
    GameContent& content() { return content_; }
    CharacterScroller& scroller() { return *harness_.Find<CharacterScroller>(); }
    CharacterManager& manager() { return *CharacterManager::Instance(); }
    Quillmoor::CoinManager& wallet() { return *Quillmoor::CoinManager::Instance(); }
    Quillmoor::SoundManager& sound() { return *Quillmoor::SoundManager::Instance(); }

    const std::vector<platform::GameObject*>& row() { return scroller().listCharacter; }
    platform::GameObject& current() { return *scroller().currentCharacter; }
    CharacterInfo& info(const platform::GameObject& copy) {
        return *copy.GetComponent<CharacterInfo>();
    }
    int currentIndex() { return info(current()).characterSequenceNumber; }
    float centreX() { return scroller().characterPosition.x; }
    float x(const platform::GameObject& copy) { return copy.transform().position().x; }

    // A horizontal drag across the middle of the screen, away from the buttons.
    void Drag(float fromX, float toX, int frames) {
        const float y = static_cast<float>(h().engine().screen().height) * 0.6f;
        h().input().Drag({fromX, y, 0}, {toX, y, 0}, frames);
        h().Step(frames + 1);
    }
    // Taps the centre of a widget as drawn now and runs the frame that takes the tap.
    void Tap(const platform::GameObject* widget) {
        if (!widget || !widget->activeInHierarchy()) {
            ADD_FAILURE() << "tapping a widget that is not shown";
            return;
        }
        platform::Vector2 c =
            widget->GetComponent<platform::RectTransform>()->screenRect().center();
        h().input().Tap(c.x, c.y);
        h().Step();
    }
    // Lets snaps and spins settle.
    void Settle(float seconds = 0.5f) { h().StepSeconds(seconds); }

    // The colour a copy is drawn in (its own material's, once tinted).
    static platform::Color Tint(const platform::GameObject& copy) {
        const auto* r = copy.GetComponent<platform::MeshRenderer>();
        return r->drawnMaterial()->color();
    }

    // A clip of `seconds` of silence, so plays can be counted.
    platform::AudioClip* Clip(const char* name, float seconds) {
        return h().engine().audio().CreateClip(
            name, 1000, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 1000), 0));
    }

  private:
    GameContent content_;
    platform::SceneHarness harness_;
};

inline bool SameColor(platform::Color a, platform::Color b) {
    return std::fabs(a.r - b.r) < 1e-6f && std::fabs(a.g - b.g) < 1e-6f &&
           std::fabs(a.b - b.b) < 1e-6f && std::fabs(a.a - b.a) < 1e-6f;
}
