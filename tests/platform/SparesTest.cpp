// A scene loaded again is made in the memory the last one left: its objects and components come
// from the spares, and each starts exactly as a new one would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"

using platform::GameObject;
using platform::Scene;
using platform::SceneHarness;
using platform::SceneRegistry;

namespace {

class Tally final : public platform::Behaviour {
  public:
    int count = 0;
    std::vector<int> seen;
    int awakes = 0;
    void Awake() override { ++awakes; }
};

// Where the last build put each part, and whether it started as new.
struct Built {
    Tally* tally = nullptr;
    platform::Text* text = nullptr;
    platform::Button* button = nullptr;
    GameObject* child = nullptr;
};

SceneHarness MakeHarness(Built& built, bool keepSpares) {
    SceneRegistry scenes;
    scenes.Add("Test", 0, [&built](Scene& s) {
        GameObject& root = s.CreateObject("a root with a name longer than the small buffer");
        built.tally = &root.AddComponent<Tally>();
        built.child = &root.CreateChild("child");
        built.text = &built.child->AddComponent<platform::Text>();
        built.button = &root.AddComponent<platform::Button>();
    });
    SceneHarness::Options options;
    options.keepSpares = keepSpares;
    return SceneHarness(std::move(scenes), std::move(options));
}

// Leaves marks on everything the build made, the way play would.
void Use(const Built& b) {
    b.tally->count = 7;
    b.tally->seen.assign(100, 1);
    b.text->SetText(std::string(300, 'x'));
    for (int i = 0; i < 20; ++i) b.button->onClick.Subscribe([] {});
}

TEST(Spares, AReloadedSceneStartsAsNewInTheLastOnesMemory) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "spares kept" : "nothing kept");
        Built b;
        SceneHarness h = MakeHarness(b, keep);
        h.Load("Test");
        h.Step();
        Use(b);
        h.Load("Test");  // the first load's objects become spares
        h.Step();
        const Built before = b;
        const std::size_t textRoom = b.text->text.capacity();
        Use(b);
        h.Load("Test");
        h.Step();

        EXPECT_EQ(b.tally->count, 0);
        EXPECT_TRUE(b.tally->seen.empty());
        EXPECT_EQ(b.tally->awakes, 1);
        EXPECT_TRUE(b.text->text.empty());
        EXPECT_EQ(b.button->onClick.HandlerCount(), 0u);
        EXPECT_EQ(b.child->transform().parent(), &h.scene().RootObjects().front()->transform());
        EXPECT_EQ(h.scene().RootObjects().front()->name(),
                  "a root with a name longer than the small buffer");
        if (keep) {
            // The same memory, the grown text kept.
            EXPECT_EQ(b.tally, before.tally);
            EXPECT_EQ(b.text, before.text);
            EXPECT_EQ(b.button, before.button);
            EXPECT_GE(b.text->text.capacity(), 300u);
            EXPECT_GE(textRoom, 300u);
        }
    }
}

// A scene built otherwise than the last one: an object that adds other parts than it had lets
// its own go to the objects made after it, which take them as they would a fresh spare.
TEST(Spares, PartsAnObjectDoesNotTakeBackServeTheNextOnes) {
    platform::Text* firstText = nullptr;
    platform::Text* laterText = nullptr;
    platform::Button* laterButton = nullptr;
    SceneRegistry scenes;
    scenes.Add("Texts", 0, [&](Scene& s) {
        firstText = &s.CreateObject("text").AddComponent<platform::Text>();
    });
    scenes.Add("Buttons", 1, [&](Scene& s) {
        laterButton = &s.CreateObject("button").AddComponent<platform::Button>();
        laterText = &s.CreateObject("text").AddComponent<platform::Text>();
    });
    SceneHarness h(std::move(scenes));
    h.Load("Texts");
    h.Step();
    firstText->SetText(std::string(300, 'x'));
    h.Load("Buttons");
    h.Step();
    EXPECT_EQ(laterText, firstText);  // from the button's object, built otherwise
    EXPECT_TRUE(laterText->text.empty());
    EXPECT_NE(static_cast<void*>(laterButton), static_cast<void*>(firstText));
}

}  // namespace
