/*
 * Runs the game in a test harness and checks how the track is chained from pieces, filled with
 * blocks, coins and magnets, and recycled behind the ball. A test adjusts a level, hands it to
 * StartWith, then either steps frames or calls the manager and the recycler directly, and reads
 * the result from the manager's object lists by world position. Those lists hold switched-off
 * objects as well, so counts filter on activity. Frames matter to the results: a layout sets down
 * one object per frame, and slides, pick-ups and bursts advance only as the harness steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "game/ObjectReseter.hpp"
#include "platform/physics/Collider.hpp"
#include "support/Gameplay.hpp"

namespace {

using platform::Vector3;

constexpr float kPiece = 12;  // the authored piece length

// A level whose only randomness left is what a test wants to see.
LevelData TrackLevel() {
    LevelData d = TestLevel(1, 100);
    // Equal bounds pin the length to 40 pieces, so tests can check platformCount exactly: 40 - 9 =
    // 31 left after the start.
    d.MinPlatformNumber = d.MaxPlatformNumber = 40;
    d.ObstacleData = {1, 1, 0, 2, 2, 0};
    d.CoinFrequency = 0;
    d.MagnetFrequency = 0;
    // Gaps would be 2 to 3 units wide, but the last value, the frequency, is zero, so a test gets
    // none until it raises SpacingPlatformFrequency.
    d.PlatformSpaceData = {2, 3, 0};
    return d;
}

// A test must call StartWith before it uses g(), gm() or PieceZ(), since these dereference g_,
// which is empty until then.
class TrackTest : public ::testing::Test {
  protected:
    // The default seed is fixed, so a test that draws random values starts from the same seed in
    // each run. The level is taken by value so that it can be moved into the content.
    void StartWith(LevelData level, std::uint64_t seed = 11) {
        g_ = std::make_unique<GameplayHarness>(ContentWith({std::move(level)}), seed);
        g_->Start();
    }
    GameplayHarness& g() { return *g_; }
    GameManager& gm() { return g_->manager(); }
    PlayerController& ball() { return *PlayerController::Instance(); }

    // Counts the active objects whose z lies in the half-open range [z0, z1). With pieces end to
    // end, an object exactly on a border belongs to the later piece alone: z = 48 counts for the
    // piece from 48 to 60, not for the one from 36 to 48.
    template <class T>
    static int ActiveIn(const std::vector<T*>& pool, float z0, float z1) {
        int n = 0;
        for (T* t : pool) {
            float z = t->transform().position().z;
            n += t->gameObject().activeInHierarchy() && z >= z0 && z < z1 ? 1 : 0;
        }
        return n;
    }
    // The index is a place in the pool, which matches the order along the track only until a piece
    // is recycled. After that, piece 0 can be the farthest one. at() throws on an index outside
    // the pool.
    float PieceZ(std::size_t i) { return gm().listPlatformControl.at(i)->transform().position().z; }

    std::unique_ptr<GameplayHarness> g_;
};

TEST_F(TrackTest, StartBuildsEmptyPiecesThenLaidOutOnesEndToEnd) {
    LevelData d = TrackLevel();
    d.ObstacleData.ObstacleFrequency = 1;
    StartWith(d);
    g().h().Step(20);  // layouts place one object per frame
    ASSERT_EQ(gm().listPlatformControl.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(PieceZ(i), kPiece * static_cast<float>(i));
    EXPECT_FLOAT_EQ(gm().listPlatformControl[0]->transform().position().y, -0.5f)
        << "the track starts at the ball's lowest point";
    // platformCount holds the pieces still to be created, so it falls by one for each piece
    // placed.
    EXPECT_EQ(gm().platformCount, 40 - 9);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ActiveIn(gm().listObstacleControl, PieceZ(i), PieceZ(i) + kPiece), 0)
            << "start piece " << i << " is empty";
    }
    for (std::size_t i = 3; i < 9; ++i) {
        EXPECT_EQ(ActiveIn(gm().listObstacleControl, PieceZ(i), PieceZ(i) + kPiece), 9)
            << "every cell of piece " << i << " holds a block";
    }
}

TEST_F(TrackTest, GapsOnlyAfterTwoLaidOutPiecesAndThePieceBehindIsBare) {
    LevelData d = TrackLevel();
    d.PlatformSpaceData.SpacingPlatformFrequency = 1;
    // With coins certain wherever a layout runs, an empty piece behind a gap shows that the layout
    // was skipped, not that chance left it bare.
    d.CoinFrequency = 1;
    StartWith(d);
    g().h().Step(20);
    // gap, bare piece, two laid-out pieces, gap, bare piece, ...
    const bool gapBefore[] = {false, false, false, true, false, false, true, false, false};
    for (std::size_t i = 1; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Measured from the far end of the previous piece, so touching pieces give 0. If piece 2
        // starts at 24 and piece 3 at 38.5, the space is 38.5 - 36 = 2.5.
        float space = PieceZ(i) - (PieceZ(i - 1) + kPiece);
        if (gapBefore[i]) {
            EXPECT_GE(space, 2.0f);
            EXPECT_LE(space, 3.0f);
            EXPECT_EQ(ActiveIn(gm().listCoinControl, PieceZ(i), PieceZ(i) + kPiece) +
                          ActiveIn(gm().listObstacleControl, PieceZ(i), PieceZ(i) + kPiece),
                      0);
        } else {
            // A gap of random width shifts the later pieces off whole multiples of 12, so rounding
            // needs a small tolerance here.
            EXPECT_NEAR(space, 0.0f, 1e-4f);
        }
    }
    // Matches the two true entries above, at pieces 3 and 6.
    EXPECT_EQ(gm().spaceCount, 2);
}

TEST_F(TrackTest, NoGapsWhenTheFrequencyIsZero) {
    StartWith(TrackLevel());
    for (std::size_t i = 1; i < 9; ++i) EXPECT_FLOAT_EQ(PieceZ(i), PieceZ(i - 1) + kPiece);
}

TEST_F(TrackTest, EndPlatformFollowsTheLastPieceWithTheNextLevelsNumber) {
    LevelData d = TrackLevel();
    d.MinPlatformNumber = d.MaxPlatformNumber = 4;  // one more than the empty start pieces
    StartWith(d);
    EndPlatformController& end = *gm().endPlatformControl;
    ASSERT_EQ(gm().listPlatformControl.size(), 4u);
    EXPECT_TRUE(end.gameObject().activeInHierarchy());
    // Four pieces of 12 units starting at 0 put the end platform at 48.
    EXPECT_FLOAT_EQ(end.transform().position().z, PieceZ(3) + kPiece);
    EXPECT_EQ(end.nextLevelText->text, "LEVEL 2");

    // With no pieces left, a further request must neither add a piece nor push the count below
    // zero.
    gm().CreateNextPlatform();  // what the recycler asks for later
    EXPECT_EQ(gm().listPlatformControl.size(), 4u);
    EXPECT_EQ(gm().platformCount, 0);
}

TEST_F(TrackTest, PoolsReuseFreeObjectsAndGrowOnlyWhenAllAreBusy) {
    StartWith(TrackLevel());
    // The level lays no coins itself, so these two are the busy ones. They lie 30 units ahead, out
    // of the ball's reach.
    ItemController& a = gm().CreateCoin({0, 0, 30});
    ItemController& b = gm().CreateCoin({0, 0, 31});
    EXPECT_NE(&a, &b);
    std::size_t size = gm().listCoinControl.size();
    b.gameObject().SetActive(false);
    ItemController& c = gm().GetCoinControl();
    EXPECT_EQ(&c, &b) << "the free one is handed out again";
    EXPECT_FALSE(c.gameObject().activeSelf()) << "the caller places and activates it";
    EXPECT_EQ(gm().listCoinControl.size(), size);
    // c was handed out but not activated, so it still counts as free and this call takes it
    // without growing the pool. The next call finds no free coin and adds exactly one.
    gm().CreateCoin({0, 0, 32});
    gm().CreateCoin({0, 0, 33});
    EXPECT_EQ(gm().listCoinControl.size(), size + 1);
}

TEST_F(TrackTest, LayoutPlacesOneObjectPerFrameAndPerCell) {
    LevelData d = TrackLevel();
    d.MinPlatformNumber = d.MaxPlatformNumber = 60;
    d.CoinFrequency = 1;
    // Coins and magnets are both certain, so they compete for the same nine cells and the coins
    // win them all.
    d.MagnetFrequency = 1;
    StartWith(d);
    // Lets the layouts from the start finish before the new piece is requested and counted.
    g().h().Step(20);
    const std::size_t coinsBefore = gm().listCoinControl.size();
    // Read before the call below, because this is where the new piece will start; the counts look
    // at z to z + 12.
    const float z = gm().nextPlatformPos.z;
    gm().CreateNextPlatform();
    // The coins go down one per frame: the first at once, then one each frame.
    for (int frame = 1; frame <= 9; ++frame) {
        // Checked before the step, so frame 1 sees the coin placed by the call itself and frame 9
        // sees the last cell filled.
        EXPECT_EQ(ActiveIn(gm().listCoinControl, z, z + kPiece), frame);
        g().h().Step();
    }
    EXPECT_EQ(ActiveIn(gm().listCoinControl, z, z + kPiece), 9);
    EXPECT_EQ(ActiveIn(gm().listMagnetControl, z, z + kPiece), 0)
        << "no cell was left for a magnet";
    std::set<std::pair<int, int>> cells;
    for (ItemController* coin : gm().listCoinControl) {
        Vector3 p = coin->transform().position();
        if (!coin->gameObject().activeInHierarchy() || p.z < z || p.z >= z + kPiece) continue;
        EXPECT_FLOAT_EQ(p.y, -0.5f + 0.2f);
        // A cell is a rounded lane x and a row 4 units deep. The filter above keeps p.z at or past
        // z, so the cast rounds down: an offset of 6 gives 6 / 4 = 1.5, row 1. Two coins in one
        // cell would collapse into one entry and leave fewer than nine.
        cells.insert({static_cast<int>(std::lround(p.x)), static_cast<int>((p.z - z) / 4)});
    }
    EXPECT_EQ(cells.size(), 9u) << "each coin on a cell of its own";
    (void)coinsBefore;
}

TEST_F(TrackTest, ObstaclesSlideToTheNeighbouringLaneAndBack) {
    LevelData d = TrackLevel();
    d.ObstacleData.MovingObstacleFrequency = 1;
    // Equal bounds fix the speed at 4, so the 2 units between lanes take 0.5 s.
    d.ObstacleData.MinObstacleMovingSpeed = d.ObstacleData.MaxObstacleMovingSpeed = 4;
    StartWith(d);
    struct Case {
        float lane;
        float low, high;  // the sweep
    };
    // The outer lanes have one neighbour, so their sweep is known beforehand; the middle lane is
    // tested separately below.
    for (Case c : {Case{-2, -2, 0}, Case{2, 0, 2}}) {
        SCOPED_TRACE(c.lane);
        ObstacleController& o = gm().CreateObstacle({c.lane, -0.5f, 60});
        float lo = c.lane, hi = c.lane;
        // The 90 frames hold three passes, out, back and out again, so both ends are reached.
        for (int i = 0; i < 90; ++i) {  // 1.5 s: one pass takes 0.5 s
            g().h().Step();
            lo = std::min(lo, o.transform().position().x);
            hi = std::max(hi, o.transform().position().x);
        }
        EXPECT_NEAR(lo, c.low, 1e-3f);
        EXPECT_NEAR(hi, c.high, 1e-3f);
        EXPECT_FLOAT_EQ(o.transform().position().z, 60) << "only x moves";
        o.gameObject().SetActive(false);
    }
    // The middle lane goes either way, both about equally often.
    int right = 0;
    for (int i = 0; i < 40; ++i) {
        ObstacleController& o = gm().CreateObstacle({0, -0.5f, 60});
        g().h().Step(10);
        // The sign of x is enough to tell the direction, so ten frames do and the pass need not
        // finish.
        right += o.transform().position().x > 0 ? 1 : 0;
        o.gameObject().SetActive(false);
    }
    // Of 40 blocks about 20 should go right; 9 to 31 pass, which rejects a one-sided choice
    // without demanding an even split.
    EXPECT_GT(right, 8);
    EXPECT_LT(right, 32);
}

TEST_F(TrackTest, PauseHoldsASlideWhereItIs) {
    LevelData d = TrackLevel();
    d.ObstacleData.MovingObstacleFrequency = 1;
    StartWith(d);
    gm().PlayingGame();
    // A ball that stands still cannot reach the block or the end of the track while the slide is
    // watched.
    ball().SetMovingSpeed(0);
    ObstacleController& o = gm().CreateObstacle({-2, -0.5f, 60});
    g().h().Step(12);
    gm().PauseGame();
    float held = o.transform().position().x;
    EXPECT_GT(held, -2.0f);
    g().h().Step(60);
    // Exact equality is meant: a paused block must not creep even by a rounding step.
    EXPECT_EQ(o.transform().position().x, held);
    gm().UnPauseGame();
    g().h().Step();
    // A restart would put the block back near -2, below the held position. The check relies on the
    // block still being on its outward pass after 12 frames, since x falls after the turn.
    EXPECT_GT(o.transform().position().x, held) << "goes on from the same point";
}

TEST_F(TrackTest, SlidingNeedsCurvesAndASpeedOtherwiseBlocksStandStill) {
    LevelData d = TrackLevel();
    d.ObstacleData.MovingObstacleFrequency = 1;
    d.ObstacleData.MinObstacleMovingSpeed = d.ObstacleData.MaxObstacleMovingSpeed = 0;
    StartWith(d);
    // The warning is logged during the start, before a block exists.
    EXPECT_TRUE(g().h().log().Contains("stand still", platform::LogLevel::Warning));
    ObstacleController& o = gm().CreateObstacle({-2, -0.5f, 60});
    g().h().Step(60);
    EXPECT_EQ(o.transform().position().x, -2.0f);
}

// A speed no table can hold any more (it is rejected at load) still never hangs the frame loop.
TEST_F(TrackTest, ABlockTooFastToSeeSlidingStillGivesBackEveryFrame) {
    LevelData d = TrackLevel();
    d.ObstacleData.MovingObstacleFrequency = 1;
    d.ObstacleData.MinObstacleMovingSpeed = 1;
    d.ObstacleData.MaxObstacleMovingSpeed = std::numeric_limits<float>::infinity();
    StartWith(d);
    ObstacleController& o = gm().CreateObstacle({-2, -0.5f, 60});
    // A pass at this speed takes no time, yet it must still give up the frame, or Step() would not
    // return. The set keeps just the distinct positions, so six frames leave the two ends and
    // nothing between them.
    std::set<float> seen;
    for (int i = 0; i < 6; ++i) {
        g().h().Step();
        seen.insert(o.transform().position().x);
    }
    EXPECT_EQ(seen, (std::set<float>{-2, 0})) << "one end per frame";
}

TEST_F(TrackTest, TheRecyclerLeavesTheEndPlatformInPlace) {
    StartWith(TrackLevel());
    ObjectReseter& recycler = *g().h().Find<ObjectReseter>();
    platform::GameObject& end = gm().endPlatformControl->gameObject();
    std::vector<platform::Collider*> colliders;
    end.GetComponentsInChildren(colliders, true);
    // Without this check, an end platform with no colliders would let the loop pass having tested
    // nothing.
    ASSERT_FALSE(colliders.empty());
    for (platform::Collider* c : colliders) {
        recycler.OnTriggerEnter(*c);
        EXPECT_TRUE(c->gameObject().activeSelf()) << c->gameObject().name();
    }
}

TEST_F(TrackTest, TheRecyclerTakesEachPieceBackOnceAndSwitchesOffAnythingElse) {
    StartWith(TrackLevel());
    ObjectReseter& recycler = *g().h().Find<ObjectReseter>();
    // The ball moves ahead; the recycler trails it and meets the first piece's floor.
    ball().transform().SetPosition({0, 0, 20.2f});
    g().h().Step(2);
    // Taken back, then handed out again as the new piece at the far end.
    EXPECT_FLOAT_EQ(PieceZ(0), 9 * kPiece);
    EXPECT_FLOAT_EQ(PieceZ(1), kPiece) << "the next piece is still in place";
    EXPECT_EQ(gm().platformCount, 40 - 10) << "one new piece for the one taken back";
    EXPECT_EQ(gm().listPlatformControl.size(), 9u) << "the freed piece was reused";

    // The same piece's floor again: nothing more.
    auto* floor = gm().listPlatformControl[2]->transform().Find("Floor");
    auto& collider = *floor->gameObject().GetComponent<platform::BoxCollider>();
    int count = gm().platformCount;
    // Calling the trigger directly stands for two contacts with one piece. The recycler remembers
    // the piece in currentObject, so the second call asks for no new one.
    recycler.OnTriggerEnter(collider);
    recycler.OnTriggerEnter(collider);
    EXPECT_EQ(gm().platformCount, count - 1) << "replaced once";
    EXPECT_EQ(recycler.currentObject, &gm().listPlatformControl[2]->gameObject());
    count = gm().platformCount;

    ObstacleController& block = gm().CreateObstacle({0, -0.5f, 80});
    recycler.OnTriggerEnter(*block.gameObject().GetComponent<platform::BoxCollider>());
    // A block is just switched off and goes back to its pool; only a piece is replaced by a new
    // one.
    EXPECT_FALSE(block.gameObject().activeSelf());
    EXPECT_EQ(gm().platformCount, count);
}

TEST_F(TrackTest, ACoinAddsOneToTheWalletAndItsBurstIsFreedAfterItsLifetime) {
    StartWith(TrackLevel());
    auto& wallet = *Quillmoor::CoinManager::Instance();
    int before = wallet.Coins();
    gm().CreateCoin({0, -0.3f, 0.2f});  // on the ball
    g().h().Step();
    EXPECT_EQ(wallet.Coins(), before + 1);
    EXPECT_EQ(g().h().prefs().GetInt("QUILLMOOR_COINS"), before + 1);
    ASSERT_EQ(gm().listCoinExplode.size(), 1u);
    platform::ParticleSystem& burst = *gm().listCoinExplode[0];
    EXPECT_TRUE(burst.gameObject().activeSelf());
    EXPECT_GT(burst.particleCount(), 0u);
    // The extra 0.05 s is three frames past the burst's lifetime, so the check does not land on
    // the very frame it ends.
    g().h().StepSeconds(burst.main.startLifetimeMultiplier + 0.05f);
    EXPECT_FALSE(burst.gameObject().activeSelf()) << "back in its pool";
    gm().CreateCoin({0, -0.3f, 0.2f});
    g().h().Step();
    EXPECT_EQ(gm().listCoinExplode.size(), 1u) << "the burst is reused";
}

TEST_F(TrackTest, MagnetModePullsCoinsUpToSevenUnitsAheadAndNeverBehind) {
    StartWith(TrackLevel());
    gm().PlayingGame();
    ball().SetMovingSpeed(0);
    ball().EnableMagnetMode();
    struct Case {
        float ahead;
        bool pulled;
    };
    // The ball stays at z = 0, so these are distances ahead of it. The range is open at 0 and
    // closed at 7: a coin level with the ball stays, one at exactly 7 is pulled.
    const Case cases[] = {
        {7.0f, true}, {7.01f, false}, {3.0f, true}, {0.0f, false}, {-2.0f, false}};
    std::vector<std::pair<ItemController*, Case>> coins;
    // The side lane keeps the coins off the ball, so one that moves or vanishes has been pulled.
    for (Case c : cases) coins.push_back({&gm().CreateCoin({2, -0.3f, c.ahead}), c});
    std::vector<Vector3> start;
    for (auto& [coin, c] : coins) start.push_back(coin->transform().position());
    g().h().Step(3);
    for (std::size_t i = 0; i < coins.size(); ++i) {
        SCOPED_TRACE(coins[i].second.ahead);
        ItemController* coin = coins[i].first;
        // A coin that was already picked up is switched off, so that counts as moved too.
        bool moved =
            !coin->gameObject().activeSelf() || coin->transform().position().z != start[i].z;
        EXPECT_EQ(moved, coins[i].second.pulled);
    }
    // Taken after three frames, when neither pulled coin has arrived yet; the coins at 7 and 3
    // then make up the two added below.
    int before = Quillmoor::CoinManager::Instance()->Coins();
    g().h().Step(30);  // the pulled ones reach the ball from the side lane
    EXPECT_EQ(Quillmoor::CoinManager::Instance()->Coins(), before + 2);
}

TEST_F(TrackTest, AFlyingCoinVanishesUncountedWhenPlayStops) {
    StartWith(TrackLevel());
    gm().PlayingGame();
    ball().SetMovingSpeed(0);
    ball().EnableMagnetMode();
    ItemController& coin = gm().CreateCoin({2, -0.3f, 6});
    g().h().Step(3);
    // The coin must still be in flight here, or the pause would have nothing to cancel.
    ASSERT_TRUE(coin.gameObject().activeSelf());
    int before = Quillmoor::CoinManager::Instance()->Coins();
    gm().PauseGame();
    g().h().Step();
    EXPECT_FALSE(coin.gameObject().activeSelf());
    // Half a second more shows that the cancelled coin is not credited late.
    g().h().Step(30);
    EXPECT_EQ(Quillmoor::CoinManager::Instance()->Coins(), before);
}

TEST_F(TrackTest, ItemsSpinAtTheirOwnSpeedWithinTheBounds) {
    StartWith(TrackLevel());
    std::set<float> speeds;
    for (int i = 0; i < 8; ++i) {
        ItemController& item = i % 2 ? gm().CreateMagnet({-2, -0.3f, 40.0f + static_cast<float>(i)})
                                     : gm().CreateCoin({-2, -0.3f, 40.0f + static_cast<float>(i)});
        g().h().Step();
        EXPECT_GE(item.rotatingSpeed, 150);
        EXPECT_LE(item.rotatingSpeed, 250);
        speeds.insert(item.rotatingSpeed);
    }
    // At least seven of the eight speeds must differ, which leaves room for one chance repeat but
    // not for a shared speed.
    EXPECT_GT(speeds.size(), 6u);
}

TEST_F(TrackTest, AMagnetPickUpStartsMagnetModeOnTheBall) {
    StartWith(TrackLevel());
    EXPECT_FALSE(ball().IsOnMagnetMode());
    ItemController& magnet = gm().CreateMagnet({0, -0.3f, 0.2f});
    g().h().Step();
    EXPECT_TRUE(ball().IsOnMagnetMode());
    EXPECT_FALSE(magnet.gameObject().activeSelf());
    EXPECT_TRUE(ball().magnet->activeSelf());
}

}  // namespace
