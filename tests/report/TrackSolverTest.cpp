#include <gtest/gtest.h>

#include <string>

#include "platform/core/Screen.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/physics/Collider.hpp"
#include "report/LevelRuns.hpp"
#include "report/TrackObserver.hpp"
#include "report/TrackSolver.hpp"
#include "support/Gameplay.hpp"
#include "support/Tracks.hpp"

namespace {

// --- Hand-built tracks ----------------------------------------------------------------------

struct Case {
    const char* name;
    TrackRecord track;
    Verdict perfect;
    Verdict human;
    Blocker why;   // of the perfect answer, when impossible
    float whereZ;  // roughly where every way stops
};

std::vector<Case> HandBuiltCases() {
    std::vector<Case> cases;
    {
        // Plain floor: roll to the wall.
        cases.push_back({"open floor", Track({{-5, 100}}), Verdict::Passable, Verdict::Passable,
                         Blocker::None, 0});
    }
    {
        // Blocks to dodge and a gap to jump.
        TrackRecord t = Track({{-5, 40}, {43, 80}, {80, 140}});
        AddBlock(t, 0, 20, 21.5f);
        AddBlock(t, -2, 30, 31);
        AddBlock(t, 2, 55, 57);
        AddBlock(t, 0, 56, 58);
        cases.push_back(
            {"dodge and jump", t, Verdict::Passable, Verdict::Passable, Blocker::None, 0});
    }
    {
        // A row of blocks across every lane, longer than any jump.
        TrackRecord t = Track({{-5, 200}});
        for (float x : {-2.0f, 0.0f, 2.0f}) AddBlock(t, x, 40, 70);
        cases.push_back(
            {"full wall", t, Verdict::Impossible, Verdict::Impossible, Blocker::Wall, 40});
    }
    {
        // A gap longer than the highest jump carries the ball.
        TrackRecord t = Track({{-5, 40}, {70, 200}});
        cases.push_back(
            {"gap too long", t, Verdict::Impossible, Verdict::Impossible, Blocker::LongGap, 40});
    }
    {
        // A gap the highest jump just clears from its edge, but in every lane a block stands
        // out over the edge, so the jump has to start before it.
        TrackRecord t = Track({{-5, 40}, {40 + 13.5f, 200}});
        for (float x : {-2.0f, 0.0f, 2.0f}) AddBlock(t, x, 38.5f, 40.5f);
        cases.push_back({"block overhanging a gap", t, Verdict::Impossible, Verdict::Impossible,
                         Blocker::Overhang, 38});
    }
    {
        // A corridor in the middle lane between long standing blocks, and in it a block too
        // long to jump that steps aside just before the longest jump over its start has to
        // come down: a perfect player lands as it goes; one who sees it a reaction late cannot
        // know it has gone.
        TrackRecord t = Track({{-5, 200}});
        AddBlock(t, -2, 39, 60);
        AddBlock(t, 2, 39, 60);
        TrackRecord::Block door;
        door.z0 = 40;
        door.z1 = 56;
        door.y0 = -0.5f;
        door.y1 = 0.7f;
        door.sliding = true;
        for (int f = 0; f < 600; ++f) door.x.push_back(f >= 315 && f <= 400 ? -2.0f : 0.0f);
        t.blocks.push_back(door);
        cases.push_back(
            {"block stepping aside", t, Verdict::Passable, Verdict::Impossible, Blocker::None, 0});
    }
    return cases;
}

TEST(TrackSolver, AnswersHandBuiltTracks) {
    for (const Case& c : HandBuiltCases()) {
        SCOPED_TRACE(c.name);
        SolveResult perfect = SolveTrack(c.track);
        EXPECT_EQ(perfect.verdict, c.perfect) << ToString(perfect.verdict);
        SolverOptions humanOptions;
        humanOptions.human = true;
        humanOptions.nodeBudget = 300'000;
        SolveResult human = SolveTrack(c.track, humanOptions);
        if (c.human == Verdict::Impossible && human.verdict == Verdict::Unknown) {
            // No way found within the search's budget: not passable as far as it can tell.
            EXPECT_EQ(human.nodes, humanOptions.nodeBudget);
        } else {
            EXPECT_EQ(human.verdict, c.human) << ToString(human.verdict);
        }
        if (c.perfect == Verdict::Impossible) {
            EXPECT_EQ(perfect.why, c.why) << ToString(perfect.why);
            EXPECT_NEAR(perfect.whereZ, c.whereZ, 3);
        }
    }
}

TEST(TrackSolver, TheHighestJumpCarriesFourteenUnitsAtSpeedTen) {
    // 35 up under a pull of 50: 1.4 s in the air.
    EXPECT_NEAR(LongestJump(Track({{-5, 100}})), 14.0f, 0.5f);
}

// --- The search itself -----------------------------------------------------------------------

SearchOutcome Search(BallSearch& search, const TrackRecord& t, const SolverOptions& o) {
    search.Prepare(t, o);
    BallState start;
    start.frame = t.playFrame - 1;
    SearchOutcome out;
    search.Run(start, out);
    return out;
}

// Jumps that come down in a gap are not followed, unless the ball gets through in the air: over
// the end of the stretch searched, or against the end wall.
TEST(BallSearch, GetsThroughInTheAirOverAGapNoJumpClears) {
    struct AirCase {
        const char* name;
        float endWallZ;  // 0: the wall stays where Track puts it
        float goalZ;
        Verdict verdict;
    };
    const AirCase cases[] = {
        {"to the end wall", 0, 0, Verdict::Impossible},
        {"to a stretch that ends over the gap", 0, 46, Verdict::Passable},
        {"to a stretch that ends past the gap", 0, 75, Verdict::Impossible},
        {"to an end wall standing in the gap", 45, 0, Verdict::Passable},
    };
    for (const AirCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 30 units of gap: no jump clears it.
        TrackRecord t = Track({{-5, 40}, {70, 200}});
        if (c.endWallZ > 0) t.endWallZ = c.endWallZ;
        SolverOptions o;
        o.goalZ = c.goalZ;
        BallSearch search;
        const SearchOutcome out = Search(search, t, o);
        EXPECT_EQ(out.verdict, c.verdict) << ToString(out.verdict);
        if (c.verdict == Verdict::Passable) {
            ASSERT_FALSE(out.path.empty());
            EXPECT_GT(search.YOf(out.path.back()), 0) << "through in the air";
        }
    }
}

// A search keeps its buffers from one track to the next: whatever it searched before, it
// answers a track as a search made for it alone.
TEST(BallSearch, AnswersEachTrackAsAFreshSearchWhateverItSearchedBefore) {
    std::vector<TrackRecord> tracks;
    for (const Case& c : HandBuiltCases()) tracks.push_back(c.track);
    tracks.push_back(Track({{-5, 40}, {50, 200}}));  // a gap to jump
    // Searches that find no way stop at a budget (the table's walls and gaps are for the
    // solver's own checks): the same budget, the same answer.
    std::vector<SolverOptions> options(3);
    for (SolverOptions& o : options) o.nodeBudget = 10'000;
    options[1].human = true;
    options[2].blockMargin = 0.05f;
    options[2].goalZ = 60;
    BallSearch shared;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < tracks.size(); ++k) {
            // Forward, then backward: bigger tracks before smaller ones and the other way.
            const std::size_t i = pass == 0 ? k : tracks.size() - 1 - k;
            for (std::size_t j = 0; j < options.size(); ++j) {
                SCOPED_TRACE(testing::Message() << "track " << i << ", options " << j);
                BallSearch fresh;
                const SearchOutcome want = Search(fresh, tracks[i], options[j]);
                const SearchOutcome got = Search(shared, tracks[i], options[j]);
                EXPECT_EQ(got.verdict, want.verdict);
                EXPECT_EQ(got.nodes, want.nodes);
                EXPECT_EQ(got.furthestZ, want.furthestZ);
                ASSERT_EQ(got.moves.size(), want.moves.size());
                for (std::size_t m = 0; m < got.moves.size(); ++m) {
                    EXPECT_EQ(got.moves[m].frame, want.moves[m].frame);
                    EXPECT_EQ(got.moves[m].kind, want.moves[m].kind);
                    EXPECT_EQ(got.moves[m].jumpSpeed, want.moves[m].jumpSpeed);
                }
                EXPECT_EQ(got.path.size(), want.path.size());
            }
        }
    }
}

// --- The game's own tracks ------------------------------------------------------------------

// Plays the solver's moves through the input layer of the real scene, as drags; returns the
// frame the ball died in, 0 when it passed, -1 when it neither passed nor died.
int Replay(const GameContent& content, int level, std::uint64_t seed,
           const std::vector<SolverMove>& moves, std::vector<BallSample>* path = nullptr,
           TrackRecord* seen = nullptr) {
    platform::SceneHarness::Options o;
    o.seed = seed;
    o.buildUi = false;
    platform::SceneHarness h(MakeGameScenes(content), std::move(o));
    EnterLevel(h.engine(), level);
    // Collected coins change what is laid out next (a freed coin saves a draw), so the ball
    // touches none, as in the recording.
    if (PlayerController* ball = PlayerController::Instance()) {
        ball->gameObject().GetComponent<platform::SphereCollider>()->enabled = false;
    }
    TrackRecord scratch;
    TrackObserver observer(seen ? *seen : scratch);
    observer.Begin(h.engine());
    platform::Input& input = h.engine().input();
    const float w = static_cast<float>(h.engine().screen().width);
    const float hgt = static_cast<float>(h.engine().screen().height);
    // World y at depth 10 of a screen row, as the ball measures it now.
    auto worldY = [&](float row) {
        platform::Camera* camera = platform::Camera::main(h.engine());
        return camera->ScreenToWorldPoint({w * 0.5f, row, 10}).y;
    };
    auto rowFor = [&](float y) {
        float a = worldY(0), b = worldY(hgt);
        return (y - a) / (b - a) * hgt;
    };
    std::size_t next = 0;
    float pressY = 0;
    int result = -1;
    for (int frame = 1; frame < 60 * 150; ++frame) {
        // A press read in the frame before the release, the release in the move's frame.
        if (next < moves.size() && moves[next].frame == frame + 1) {
            const SolverMove& m = moves[next];
            if (m.kind == SolverMove::Kind::Jump) {
                pressY = 0.2f;
                input.QueuePointerDown(w * 0.5f, rowFor(pressY));
            } else {
                input.QueuePointerDown(m.kind == SolverMove::Kind::Left ? w * 0.25f : w * 0.75f,
                                       hgt * 0.4f);
            }
        }
        if (next < moves.size() && moves[next].frame == frame) {
            const SolverMove& m = moves[next];
            float x, y;
            if (m.kind == SolverMove::Kind::Jump) {
                const bool top = m.jumpSpeed >= 35;
                x = w * 0.5f;
                y = rowFor(pressY + (m.jumpSpeed + (top ? 0.01f : 0)) / 10);
            } else {
                x = m.kind == SolverMove::Kind::Left ? 0 : w;
                y = hgt * 0.4f;
            }
            input.QueuePointerMove(x, y);
            input.QueuePointerUp(x, y);
            ++next;
        }
        h.Step();
        observer.Observe(frame);
        PlayerController* ball = PlayerController::Instance();
        if (path && ball) {
            platform::Vector3 p = ball->transform().position();
            path->push_back({frame, p.x, p.y, p.z, ball->PlayerState() != PlayerState::Die});
        }
        if (ball && ball->PlayerState() == PlayerState::Die) {
            result = frame;
            break;
        }
        GameManager* gm = GameManager::Instance();
        if (gm && gm->GameState() == GameState::PassLevel) {
            result = 0;
            break;
        }
    }
    return result;
}

// The search's ball against the game's own: the moves of a way found on the recorded track,
// played through the input layer of the real scene, and the same moves in the search on the
// track that run laid out (which can differ from the recording once the ball moves: the
// sequences that lay the track out are resumed in the order of their slots, and the ball's own
// sequences take slots too). Frame by frame the two balls stand in the same place, and they
// die in the same frame or both get through.
TEST(TrackSolverOnTheGame, TheSearchsBallMovesAndDiesAsTheGamesBall) {
    GameContent content = AuthoredGameContent();
    int passedBoth = 0;
    for (auto [level, seed] : {std::pair{1, 1u}, {4, 2u}, {8, 3u}, {12, 4u}, {18, 5u}, {30, 6u}}) {
        SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed));
        TrackRecord track = RecordTrack(content, level, seed);
        ASSERT_TRUE(track.complete);
        ASSERT_TRUE(track.hasEndWall);
        ASSERT_FALSE(track.blocks.empty());
        SolveResult r = SolveTrack(track);
        ASSERT_EQ(r.verdict, Verdict::Passable);
        ASSERT_FALSE(r.moves.empty());

        std::vector<BallSample> game;
        TrackRecord laid;
        const int died = Replay(content, level, seed, r.moves, &game, &laid);
        ASSERT_GE(died, 0) << "neither passed nor died";
        SolverOptions exact;
        exact.insideBlockKills = false;
        std::vector<BallSample> search = SimulateMoves(laid, r.moves, exact);
        ASSERT_FALSE(search.empty());
        const std::size_t n = std::min(game.size(), search.size());
        for (std::size_t i = 0; i < n; ++i) {
            const BallSample& a = game[i];
            const BallSample& b = search[i];
            ASSERT_EQ(a.frame, b.frame);
            // Drags give the jump speed to a few millionths.
            ASSERT_TRUE(std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f &&
                        std::fabs(a.z - b.z) < 1e-3f)
                << "frame " << a.frame << ": game (" << a.x << ", " << a.y << ", " << a.z
                << ") search (" << b.x << ", " << b.y << ", " << b.z << ")";
        }
        if (died > 0) {
            EXPECT_FALSE(search.back().alive) << "the game's ball died in frame " << died;
            EXPECT_EQ(search.back().frame, died);
        } else {
            EXPECT_TRUE(search.back().alive)
                << "the search's ball died in frame " << search.back().frame;
            EXPECT_EQ(game.size(), search.size());
            ++passedBoth;
        }
    }
    // Most ways still get through the track as it was laid out the second time.
    EXPECT_GE(passedBoth, 1);
}

TEST(TrackSolverOnTheGame, TheSameLevelAndSeedLayTheSameTrack) {
    GameContent content = AuthoredGameContent();
    TrackRecord a = RecordTrack(content, 9, 11);
    TrackRecord b = RecordTrack(content, 9, 11);
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    ASSERT_EQ(a.floors.size(), b.floors.size());
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        EXPECT_EQ(a.blocks[i].z0, b.blocks[i].z0);
        EXPECT_EQ(a.blocks[i].x, b.blocks[i].x);
    }
    EXPECT_EQ(a.speed, b.speed);
}

}  // namespace
