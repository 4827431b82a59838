// A level reload runs on the slots, lists and meshes the level before left: what the new level
// holds and says must be what a fresh start of it holds and says, and nothing from before the
// reload may answer for something of the new level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "game/GameSnapshot.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/ObjectTable.hpp"
#include "platform/core/Scene.hpp"
#include "platform/graphics/DrawRegistry.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/ui/Text.hpp"
#include "support/Gameplay.hpp"

namespace {

constexpr int kLevelAfterReload = 3;
constexpr int kFramesAfterReload = 150;

// Every object of a scene, depth first in creation order.
template <class Visit>
void EachObjectIn(platform::Scene& scene, Visit&& visit) {
    scene.AnyRoot([&](platform::GameObject& root) {
        std::vector<platform::Transform*> stack{&root.transform()};
        while (!stack.empty()) {
            platform::GameObject& o = stack.back()->gameObject();
            stack.pop_back();
            visit(o);
            for (int i = o.transform().childCount() - 1; i >= 0; --i) {
                stack.push_back(&o.transform().GetChild(i));
            }
        }
        return false;
    });
}

// The same for the active scene and the one kept across loads.
template <class Visit>
void EachObject(platform::Engine& engine, Visit&& visit) {
    EachObjectIn(engine.activeScene(), visit);
    EachObjectIn(engine.scenes().persistentScene(), visit);
}

// How many of a kind the engine's lists hold against how many the scenes hold: a collider, a
// drawable, a component or an object left over from the level before shows as a difference.
struct Count {
    const char* what;
    std::size_t listed;
    std::size_t held;
};

std::vector<Count> Ledger(platform::Engine& engine) {
    std::size_t objects = 0, colliders = 0, drawn = 0, named = 0, behaviours = 0;
    EachObject(engine, [&](platform::GameObject& o) {
        ++objects;
        for (const auto& c : o.components()) {
            if (o.activeInHierarchy() && dynamic_cast<platform::Collider*>(c.get())) ++colliders;
            if (auto* d = dynamic_cast<platform::Drawable*>(c.get())) {
                if (engine.drawables().Resolve(d->drawHandle()) == d) ++named;
                if (o.activeInHierarchy()) ++drawn;
            }
            if (c->AsBehaviour()) ++behaviours;
        }
    });
    return {{"objects", engine.objects().liveCount(), objects},
            {"colliders", engine.physics().colliderCount(), colliders},
            {"drawn", engine.drawables().drawableCount(), drawn},
            {"drawables", engine.drawables().handleCount(), named},
            {"components", engine.components().count(), behaviours}};
}

void ExpectBalanced(platform::Engine& engine) {
    for (const Count& c : Ledger(engine)) EXPECT_EQ(c.listed, c.held) << c.what;
}

// What the new level is made of and says, apart from where the track put things: each root
// object with what hangs under it, their parts, the meshes they show and every text, the roots
// in sorted order (the track takes pooled copies in the order it lays them out).
std::string Structure(platform::Engine& engine) {
    std::vector<std::string> roots;
    engine.activeScene().AnyRoot([&](platform::GameObject& root) {
        std::ostringstream out;
        std::vector<platform::Transform*> stack{&root.transform()};
        while (!stack.empty()) {
            platform::GameObject& o = stack.back()->gameObject();
            stack.pop_back();
            out << o.name() << " tag " << o.tag() << " parts " << o.components().size();
            if (auto* text = o.GetComponent<platform::Text>())
                out << " text '" << text->text << "'";
            if (auto* filter = o.GetComponent<platform::MeshFilter>(); filter && filter->mesh) {
                out << " mesh " << filter->mesh->name();
            }
            out << '\n';
            for (int i = o.transform().childCount() - 1; i >= 0; --i) {
                stack.push_back(&o.transform().GetChild(i));
            }
        }
        roots.push_back(out.str());
        return false;
    });
    std::sort(roots.begin(), roots.end());
    const GameSnapshot s = GameSnapshot::Take(engine);
    std::ostringstream all;
    all << "scene " << s.scene << " level " << s.level << " coins " << s.coins << '\n';
    for (const std::string& root : roots) all << root;
    return all.str();
}

// Into the next level as the game goes after a pass or a retry, from the same random draws in
// either run.
void Reload(platform::SceneHarness& h) {
    h.engine().random().Seed(2024);
    ASSERT_TRUE(EnterLevel(h.engine(), kLevelAfterReload));
}

platform::SceneHarness::Options Seeded() {
    platform::SceneHarness::Options o;
    o.seed = 11;
    return o;
}

// The handles of everything in the active scene.
struct SceneHandles {
    std::vector<platform::ObjectHandle> objects;
    std::vector<platform::DrawHandle> drawables;
};

SceneHandles HandlesOf(platform::Scene& scene) {
    SceneHandles handles;
    EachObjectIn(scene, [&](platform::GameObject& o) {
        handles.objects.push_back(o.handle());
        for (const auto& c : o.components()) {
            auto* d = dynamic_cast<platform::Drawable*>(c.get());
            if (d && d->drawHandle().slot != platform::DrawHandle::kNoSlot) {
                handles.drawables.push_back(d->drawHandle());
            }
        }
    });
    return handles;
}

// A level reloaded after play (coins taken, obstacles and pickups laid out, touched and passed,
// the screens changed, perhaps a death), twice, so the second reload runs on the lists the
// first left: no handle of the level before names anything, the engine's lists hold what the
// scenes hold and no more, and the new level is made of and says what the same level opened
// straight after a fresh start with the same wallet is made of and says.
TEST(LevelReload, LeavesNothingOfTheLevelBefore) {
    const GameContent content = AuthoredGameContent();
    for (const float playSeconds : {3.0f, 12.0f, 40.0f}) {
        SCOPED_TRACE("played for " + std::to_string(playSeconds) + " s");
        std::string reloaded;
        std::string fresh;
        int walletAtReload = 0;
        {
            platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = true}),
                                     Seeded());
            h.Load("Gameplay");
            for (int round = 0; round < 2; ++round) {
                h.Step();
                ASSERT_NE(GameManager::Instance(), nullptr);
                GameManager::Instance()->PlayingGame();
                h.StepSeconds(playSeconds);
                ExpectBalanced(h.engine());

                const SceneHandles before = HandlesOf(h.scene());
                ASSERT_FALSE(before.objects.empty());
                ASSERT_FALSE(before.drawables.empty());
                walletAtReload = GameSnapshot::Take(h.engine()).coins;
                Reload(h);
                // Slots are reused, but no handle of the old level names anything now.
                std::size_t objectsNamed = 0, drawablesNamed = 0;
                for (platform::ObjectHandle handle : before.objects) {
                    if (h.engine().objects().Resolve(handle)) ++objectsNamed;
                }
                for (platform::DrawHandle handle : before.drawables) {
                    if (h.engine().drawables().Resolve(handle)) ++drawablesNamed;
                }
                EXPECT_EQ(objectsNamed, 0u);
                EXPECT_EQ(drawablesNamed, 0u);
                for (int frames : {1, kFramesAfterReload}) {
                    h.Step(frames);
                    ExpectBalanced(h.engine());
                }
            }
            reloaded = Structure(h.engine());
        }
        {
            platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = true}),
                                     Seeded());
            h.prefs().SetInt(Quillmoor::CoinManager::PPK_COINS, walletAtReload);
            h.Load("Gameplay");
            h.Step();
            Reload(h);
            h.Step(1 + kFramesAfterReload);
            fresh = Structure(h.engine());
        }
        EXPECT_EQ(reloaded, fresh);
    }
}

}  // namespace
