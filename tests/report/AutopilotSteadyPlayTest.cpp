#include <gtest/gtest.h>

#include <string>

#include "autopilot/Autopilot.hpp"
#include "support/Gameplay.hpp"
#include "support/HeapCount.hpp"

// The autopilot at work for minutes on an authored level that never ends: it looks ahead and
// searches again and again, and once its buffers are made it asks nothing of the heap.

namespace {

TEST(AutopilotSteadyPlay, LooksAheadForMinutesWithoutTheHeap) {
    if (!HeapAllocations()) GTEST_SKIP() << "allocations are counted in sanitizer builds only";
    std::string error;
    std::optional<GameContent> content = LoadGameContent(DefaultContentDirectory(), error);
    ASSERT_TRUE(content) << error;
    content->art = SharedTestArt();
    for (LevelData& d : content->levels.levelsData) {
        d.MinPlatformNumber = d.MaxPlatformNumber = 1 << 30;
    }
    platform::SceneHarness::Options options;
    options.buildUi = false;
    platform::SceneHarness h(MakeGameScenes(*content, SceneOptions{.autopilot = true}),
                             std::move(options));
    // Blocks, sliding blocks and gaps of the last record of the table.
    EnterLevel(h.engine(), 90);
    PlayerController* ball = PlayerController::Instance();
    ASSERT_TRUE(ball);
    ball->isFlashing = true;  // nothing kills it: the play goes on
    h.Step(60 * 60);
    const Autopilot* pilot = h.Find<Autopilot>();
    ASSERT_TRUE(pilot);
    ASSERT_EQ(GameManager::Instance()->GameState(), GameState::Playing);

    const int plans = pilot->plans, jumps = pilot->jumps, lanes = pilot->lanesChanged;
    const std::size_t before = *HeapAllocations();
    h.Step(3 * 60 * 60);
    const std::size_t after = *HeapAllocations();

    EXPECT_GT(pilot->plans - plans, 100) << "it kept looking ahead";
    EXPECT_GT(pilot->jumps - jumps, 10);
    EXPECT_GT(pilot->lanesChanged - lanes, 10);
    EXPECT_EQ(after - before, 0u);
}

}  // namespace
