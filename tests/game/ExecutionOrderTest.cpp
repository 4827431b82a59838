// The frame's execution order: the engine's and the game's tables against the components.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "autopilot/Autopilot.hpp"
#include "game/ExecutionOrder.hpp"
#include "game/FollowTarget.hpp"
#include "platform/core/ExecutionOrder.hpp"
#include "platform/graphics/TrailRenderer.hpp"
#include "platform/services/ads/AdOverlay.hpp"
#include "platform/ui/Animator.hpp"
#include "platform/ui/Canvas.hpp"
#include "player/CameraController.hpp"
#include "player/DesktopControls.hpp"
#include "player/MobileInputSwipe.hpp"
#include "support/Gameplay.hpp"
#include "ui/UIManager.hpp"

namespace {

struct Declared {
    // Matched by text against the component column of the tables, so both spellings must agree
    // letter for letter.
    std::string_view component;
    int order;  // its kExecutionOrder
};

// Every component that names its place in the frame.
const Declared kDeclared[] = {
    {"Autopilot", Autopilot::kExecutionOrder},
    {"DesktopControls", DesktopControls::kExecutionOrder},
    {"MobileInputSwipe", MobileInputSwipe::kExecutionOrder},
    {"PlayerController", PlayerController::kExecutionOrder},
    {"UIManager", UIManager::kExecutionOrder},
    {"CameraController", CameraController::kExecutionOrder},
    {"FollowTarget", FollowTarget::kExecutionOrder},
    {"GameManager", GameManager::kExecutionOrder},
    {"Animator", platform::Animator::kExecutionOrder},
    {"Canvas", platform::Canvas::kExecutionOrder},
    {"AdOverlay", platform::AdOverlay::kExecutionOrder},
    {"TrailRenderer", platform::TrailRenderer::kExecutionOrder},
};

// Copies the game's rows and appends the engine's, so a test can look up a component or an order
// in one list without caring which side owns it.
std::vector<platform::order::Entry> BothTables() {
    std::vector<platform::order::Entry> all(std::begin(game_order::kGameTable),
                                            std::end(game_order::kGameTable));
    all.insert(all.end(), std::begin(platform::order::kEngineTable),
               std::end(platform::order::kEngineTable));
    return all;
}

// Holds the tables to the constants in the classes. The equal sizes catch a row or a constant
// added on one side; the loop then looks each row up by name and compares the numbers. A new
// component therefore needs both a row in its table and an entry in kDeclared.
TEST(FrameTable, EveryComponentRunsWhereItsTableSays) {
    const std::vector<platform::order::Entry> table = BothTables();
    ASSERT_EQ(table.size(), std::size(kDeclared))
        << "a component without a row, or a row without one";
    for (const platform::order::Entry& entry : table) {
        SCOPED_TRACE(entry.component);
        const Declared* found = nullptr;
        for (const Declared& d : kDeclared) {
            if (d.component == entry.component) found = &d;
        }
        // Stops at a name without a match, since the next line reads through the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->order, entry.order);
    }
}

TEST(FrameTable, TheGameRunsInsideItsBandAndTheEngineAfterIt) {
    for (const platform::order::Entry& e : game_order::kGameTable) {
        SCOPED_TRACE(e.component);
        EXPECT_TRUE(platform::order::InGameBand(e.order));
    }
    for (const platform::order::Entry& e : platform::order::kEngineTable) {
        SCOPED_TRACE(e.component);
        EXPECT_TRUE(platform::order::InEngineBand(e.order));
    }
    // Components without an order of their own run among the game's, so kUnnamed has to lie inside
    // that band.
    EXPECT_TRUE(platform::order::InGameBand(platform::order::kUnnamed));
}

// A component added to the game with an order of its own that the tables lack shows up here.
TEST(FrameTable, TheGamesScenesRunOnlyOrdersTheTablesName) {
    const std::vector<platform::order::Entry> table = BothTables();
    auto named = [&](int order) {
        // The unnamed order is accepted before the search, so it needs no row.
        if (order == platform::order::kUnnamed) return true;
        for (const platform::order::Entry& e : table) {
            if (e.order == order) return true;
        }
        return false;
    };
    // The autopilot brings a component with an order of its own, so the scenes are built both
    // without and with it.
    for (bool autopilot : {false, true}) {
        GameContent content = AuthoredGameContent();
        platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = autopilot}));
        for (const char* scene : {"Splash", "Gameplay", "Character"}) {
            SCOPED_TRACE(scene);
            ASSERT_TRUE(h.Load(scene));
            h.Step(2);
            std::size_t seen = 0;
            // Objects may also live in the persistent scene, outside the one just loaded, so both
            // are walked from their roots down.
            for (platform::Scene* s : {&h.scene(), &h.engine().scenes().persistentScene()}) {
                for (platform::GameObject* root : s->RootObjects()) {
                    std::vector<platform::Behaviour*> behaviours;
                    root->GetComponentsInChildren(behaviours, true);
                    for (const platform::Behaviour* b : behaviours) {
                        ++seen;
                        EXPECT_TRUE(named(b->executionOrder())) << b->executionOrder();
                    }
                }
            }
            // Without this count an empty walk would pass, since the check above sits in the
            // innermost loop.
            EXPECT_GT(seen, 0u);
        }
    }
}

}  // namespace
