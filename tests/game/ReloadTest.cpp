// A level reload runs on the slots, lists and meshes the level before left: what the new level
// holds and says must be what a fresh start of it holds and says, and nothing from before the
// reload may answer for something of the new level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "game/GameSnapshot.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/ObjectTable.hpp"
#include "platform/core/Random.hpp"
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

// Offline, so the ad kits kept across loads never retry a load: their routines would take
// the scheduler's slots at times of their own, which a fresh start cannot repeat.
platform::SceneHarness::Options Offline() {
    platform::SceneHarness::Options o = Seeded();
    o.reachable = false;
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

// Where the active pooled things of a kind stand, sorted (the pools hand out their copies in an
// order of their own).
template <class T>
void Places(std::ostream& out, const char* kind, const std::vector<T*>& pool) {
    std::vector<std::string> at;
    for (T* item : pool) {
        if (!item->gameObject().activeInHierarchy()) continue;
        const platform::Vector3 p = item->transform().position();
        const platform::Vector3 s = item->transform().localScale();
        std::ostringstream one;
        one << std::setprecision(9) << p.x << ',' << p.y << ',' << p.z << '*' << s.z;
        at.push_back(one.str());
    }
    std::sort(at.begin(), at.end());
    out << ' ' << kind;
    for (const std::string& a : at) out << ' ' << a;
    out << '\n';
}

// The first line where two traces part (with its number), empty when they agree.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lineA, lineB;
    for (int n = 1;; ++n) {
        const bool moreA = static_cast<bool>(std::getline(x, lineA));
        const bool moreB = static_cast<bool>(std::getline(y, lineB));
        if (!moreA && !moreB) return {};
        if (!moreA || !moreB || lineA != lineB) {
            return "line " + std::to_string(n) + ":\n  " + (moreA ? lineA : "(end)") + "\n  " +
                   (moreB ? lineB : "(end)");
        }
    }
}

// A level played frame by frame: its state, the ball, the wallet, and every half second where
// the track's pieces, blocks and pickups stand.
std::string PlayTrace(platform::SceneHarness& h, int frames) {
    std::ostringstream out;
    out << std::setprecision(9);
    for (int f = 0; f < frames; ++f) {
        h.Step();
        const GameSnapshot s = GameSnapshot::Take(h.engine());
        out << f << ' ' << s.stateName() << " level " << s.level << " ball " << s.ball.x << ','
            << s.ball.y << ',' << s.ball.z << " lane " << s.lane << " coins " << s.coins
            << " draws " << h.random().GetState().words[0] << '\n';
        GameManager* gm = GameManager::Instance();
        if (f % 30 != 0 || !gm) continue;
        Places(out, "pieces", gm->listPlatformControl);
        Places(out, "blocks", gm->listObstacleControl);
        Places(out, "coins", gm->listCoinControl);
        Places(out, "magnets", gm->listMagnetControl);
    }
    return out.str();
}

// A level reloaded after play lays out the same track and plays the same, frame by frame, as
// the same level opened as the first scene of a new run: the routines that lay the track out
// take their random draws in the order they would at a fresh start. The same again with the
// destroyed objects freed instead of kept for the next scene, so that the address sanitizer
// sees any pointer into the level before that the new level still follows.
TEST(LevelReload, PlaysAsTheSameLevelFirstOpened) {
    const GameContent content = AuthoredGameContent();
    constexpr int kFrames = 60 * 20;
    for (const float playSeconds : {2.0f, 25.0f}) {
        int walletAtReload = 0;
        std::string reloaded[2];
        for (const bool keepSpares : {true, false}) {
            platform::SceneHarness::Options options = Offline();
            options.keepSpares = keepSpares;
            platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = true}),
                                     std::move(options));
            h.Load("Gameplay");
            h.Step();
            GameManager::Instance()->PlayingGame();
            h.StepSeconds(playSeconds);
            walletAtReload = GameSnapshot::Take(h.engine()).coins;
            Reload(h);
            reloaded[keepSpares ? 0 : 1] = PlayTrace(h, kFrames);
        }
        platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = true}),
                                 Offline());
        h.prefs().SetInt(Quillmoor::CoinManager::PPK_COINS, walletAtReload);
        Reload(h);
        const std::string fresh = PlayTrace(h, kFrames);
        SCOPED_TRACE("played for " + std::to_string(playSeconds) + " s");
        EXPECT_EQ(FirstDifference(reloaded[0], fresh), "") << "with spares kept";
        EXPECT_EQ(FirstDifference(reloaded[1], fresh), "") << "with nothing kept";
    }
}

}  // namespace
