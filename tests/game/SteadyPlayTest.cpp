#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

#include "support/Ball.hpp"
#include "support/Gameplay.hpp"
#include "support/HeapCount.hpp"
#include "ui/DailyRewardManager.hpp"

namespace {

// A track that never ends or kills, thick with coins and with a magnet now and then.
LevelData EndlessPickups() {
    LevelData d = PlainLevel(9, 0.25f, 1 << 30);
    d.CoinFrequency = 0.35f;
    d.MagnetFrequency = 0.05f;
    return d;
}

struct PoolSizes {
    std::size_t obstacles, coins, magnets, bursts;
    explicit PoolSizes(const GameManager& gm)
        : obstacles(gm.listObstacleControl.size()),
          coins(gm.listCoinControl.size()),
          magnets(gm.listMagnetControl.size()),
          bursts(gm.listCoinExplode.size()) {}
    friend bool operator==(const PoolSizes&, const PoolSizes&) = default;
};

// Minutes of rolling once the pools are full: no pool grows, and in a build that counts them,
// the frames ask nothing of the heap.
TEST(SteadyPlay, RollingOnAFullTrackNeedsNoNewObjectsAndNoHeap) {
    BallRun run(EndlessPickups());
    run.Play();
    run.h().StepSeconds(5);
    GameManager& gm = *GameManager::Instance();
    const GameManager::PoolTargets& targets = gm.poolTargets();
    EXPECT_GT(targets.coins, 0u);
    EXPECT_GT(targets.magnets, 0u);
    EXPECT_GT(targets.bursts, 0u);
    EXPECT_EQ(targets.obstacles, 0u) << "the level has none";
    const PoolSizes filled(gm);
    EXPECT_EQ(filled.coins, targets.coins);
    EXPECT_EQ(filled.magnets, targets.magnets);
    EXPECT_EQ(filled.bursts, targets.bursts);

    const int coinsBefore = Quillmoor::CoinManager::Instance()->Coins();
    const std::optional<std::size_t> before = HeapAllocations();
    run.h().StepSeconds(3 * 60);
    const std::optional<std::size_t> after = HeapAllocations();

    ASSERT_EQ(PlayerController::Instance()->PlayerState(), PlayerState::Living);
    EXPECT_GT(Quillmoor::CoinManager::Instance()->Coins(), coinsBefore + 100) << "coins picked";
    EXPECT_TRUE(PoolSizes(gm) == filled) << "a pool grew in play";
    if (before) {
        EXPECT_EQ(*after - *before, 0u);
    }
}

// A player who has taken a daily reward has its due moment stored; the screens ask for it every
// frame, which must not copy it onto the heap each time.
TEST(SteadyPlay, AStoredDailyRewardTimeCostsNoHeapPerFrame) {
    if (!HeapAllocations()) GTEST_SKIP() << "allocations are counted in sanitizer builds only";
    GameplayHarness g(ContentWith({PlainLevel()}));
    g.Start();
    auto& daily = *Quillmoor::DailyRewardManager::Instance();
    daily.ResetNextRewardTime();  // due in one interval: the screens count it down
    ASSERT_GT(g.h().prefs().GetString(Quillmoor::DailyRewardManager::NextRewardTimePPK).size(), 15u)
        << "longer than a string keeps without the heap";
    g.h().Step(10);
    const std::size_t before = *HeapAllocations();
    g.h().Step(600);
    EXPECT_EQ(*HeapAllocations() - before, 0u);
    EXPECT_FALSE(daily.CanRewardNow());
}

}  // namespace
