/*
 * Runs coroutine sequences on a headless engine and checks in which frame each part of them
 * executes. The fixture loads a scene with one Runner and steps once, so a test body begins in
 * frame 1, between steps. Starting a sequence runs it at once up to its first wait, and h.Step
 * then advances the frames that resume it. Runner's routines log entries such as "end@3", which
 * the tests compare with the expected order and frame numbers. A step lasts 1/60 of a second,
 * which is where the frame numbers in the timed tests come from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/SequenceScheduler.hpp"
#include "platform/core/Time.hpp"

using platform::EndOfFrame;
using platform::NextFrame;
using platform::RealSeconds;
using platform::Seconds;
using platform::Sequence;
using platform::Until;

namespace {

// Notes each step of its routines with the frame it ran in.
class Runner : public platform::Behaviour {
  public:
    std::vector<std::string> steps;

    void Note(const std::string& what) {
        steps.push_back(what + "@" + std::to_string(engine().time().frameCount()));
    }
    void Update() override {
        // Off by default, so that the per-frame entries do not clutter the lists the other tests
        // compare.
        if (noteUpdates) Note("update");
    }
    bool noteUpdates = false;

    Sequence WaitFrames(int n) {
        Note("begin");
        // Each pass costs one frame, so n waits started in frame 1 end in frame 1 + n.
        for (int i = 0; i < n; ++i) co_await NextFrame{};
        Note("end");
    }
    Sequence WaitSeconds(float s) {
        Note("begin");
        co_await Seconds{s};
        Note("end");
    }
    Sequence WaitReal(float s) {
        co_await RealSeconds{s};
        Note("real");
    }
    Sequence WaitEnd() {
        co_await EndOfFrame{};
        Note("endOfFrame");
    }
    // The name is taken by value, so the coroutine frame keeps its own copy for use after the
    // wait.
    Sequence Child(std::string name) {
        Note(name + ".begin");
        co_await NextFrame{};
        Note(name + ".end");
    }
    Sequence Parent() {
        Note("parent.begin");
        co_await Child("a");
        co_await Child("b");
        Note("parent.end");
    }
    bool flag = false;
    Sequence WaitFlag() {
        // The predicate reads flag through this at each check, so a test can change the outcome
        // between steps.
        co_await Until{[this] { return flag; }};
        Note("flag");
    }
    Sequence Immediate() {
        Note("immediate");
        // Without a co_return or co_await in the body this would be an ordinary function, not a
        // coroutine.
        co_return;
    }
    int counted = 0;
    Sequence CountOne() {
        ++counted;
        co_return;
    }
    Sequence CountNestedInOneFrame(int n) {
        for (int i = 0; i < n; ++i) co_await CountOne();
        Note("counted");
    }
    // Builds a chain of depth + 1 nested sequences in which just the innermost one waits, so a
    // single frame holds up the whole chain.
    Sequence Deep(int depth) {
        if (depth > 0) {
            co_await Deep(depth - 1);
        } else {
            co_await NextFrame{};
        }
    }
    Sequence DeepThenNote(int depth) {
        co_await Deep(depth);
        Note("deep");
    }

  protected:
    // Maps a name to a routine for the string form of StartSequence. std::get needs the exact
    // type, so "WaitSeconds" must be given a float such as 0.0f and "WaitFrames" an int. An
    // unknown name yields an empty Sequence, which StartSequence reports as an error.
    Sequence NamedSequence(std::string_view name, const platform::SequenceArg& arg) override {
        if (name == "WaitSeconds") return WaitSeconds(std::get<float>(arg));
        if (name == "WaitFrames") return WaitFrames(std::get<int>(arg));
        return {};
    }
};

class SequenceTest : public ::testing::Test {
  protected:
    SequenceTest() : h(Registry()) {
        h.Load("Test");
        h.Step();  // frame 1: everything started
        runner_ = h.Find<Runner>();
    }
    static platform::SceneRegistry Registry() {
        platform::SceneRegistry r;
        r.Add("Test", 0,
              [](platform::Scene& s) { s.CreateObject("runner").AddComponent<Runner>(); });
        return r;
    }
    Runner& runner() { return *runner_; }
    platform::SceneHarness h;
    // A plain pointer to a component in the scene. It must not be used once a test has destroyed
    // the runner's object.
    Runner* runner_ = nullptr;
};

using Steps = std::vector<std::string>;

TEST_F(SequenceTest, RunsAtOnceUpToItsFirstWaitThenOncePerFrame) {
    runner().StartSequence(runner().WaitFrames(2));
    EXPECT_EQ(runner().steps, (Steps{"begin@1"}));
    h.Step(2);
    EXPECT_EQ(runner().steps, (Steps{"begin@1", "end@3"}));
    EXPECT_EQ(h.engine().sequences().runningCount(), 0u);
}

// Within a frame, Update comes before the resumption of waiting sequences, so a sequence sees the
// results of that frame's updates.
TEST_F(SequenceTest, ResumesAfterUpdate) {
    runner().noteUpdates = true;
    runner().StartSequence(runner().WaitFrames(1));
    h.Step();
    EXPECT_EQ(runner().steps, (Steps{"begin@1", "update@2", "end@2"}));
}

TEST_F(SequenceTest, GameSecondsCountScaledTime) {
    runner().StartSequence(runner().WaitSeconds(1.0f));
    // After 59 steps 59/60 of a second has passed and just "begin" is logged; the 60th step
    // completes the second, in frame 61.
    h.Step(59);
    EXPECT_EQ(runner().steps.size(), 1u);
    h.Step();
    EXPECT_EQ(runner().steps.back(), "end@61");
}

TEST_F(SequenceTest, ZeroSecondsStillWaitsAFrame) {
    runner().StartSequence(runner().WaitSeconds(0));
    EXPECT_EQ(runner().steps.size(), 1u);
    h.Step();
    EXPECT_EQ(runner().steps.back(), "end@2");
}

TEST_F(SequenceTest, TimeScaleZeroHoldsGameWaitsButNotRealOnes) {
    runner().StartSequence(runner().WaitSeconds(0.5f));
    runner().StartSequence(runner().WaitReal(0.5f));
    // With the scale at 0 game time stands still, while 30 steps of real time still end the 0.5 s
    // real wait in frame 31. After 120 steps the frame is 121, and 30 more at normal scale finish
    // the game wait in frame 151.
    h.time().SetTimeScale(0);
    h.Step(120);
    EXPECT_EQ(runner().steps, (Steps{"begin@1", "real@31"}));
    h.time().SetTimeScale(1);
    h.Step(30);
    EXPECT_EQ(runner().steps.back(), "end@151");
}

TEST_F(SequenceTest, HalfTimeScaleDoublesAGameWait) {
    h.time().SetTimeScale(0.5f);
    runner().StartSequence(runner().WaitSeconds(0.5f));
    // At half scale a step adds 1/120 of a second, so 0.5 s takes 60 steps instead of 30.
    h.Step(59);
    EXPECT_EQ(runner().steps.size(), 1u);
    h.Step();
    EXPECT_EQ(runner().steps.back(), "end@61");
}

TEST_F(SequenceTest, EndOfFrameResumesInTheSameFrame) {
    // The start happens after frame 1 has already ended, so the next end of frame is that of frame
    // 2.
    runner().StartSequence(runner().WaitEnd());
    h.Step();
    EXPECT_EQ(runner().steps, (Steps{"endOfFrame@2"}));
}

TEST_F(SequenceTest, NestedSequencesRunInsideTheirCaller) {
    runner().StartSequence(runner().Parent());
    h.Step(2);
    // Handing control between parent and child costs no frame: "a" ends in frame 2, and "b" begins
    // in that same frame.
    EXPECT_EQ(runner().steps, (Steps{"parent.begin@1", "a.begin@1", "a.end@2", "b.begin@2",
                                     "b.end@3", "parent.end@3"}));
}

TEST_F(SequenceTest, UntilChecksFromTheNextFrame) {
    // The condition holds from the outset, yet the sequence still gives up the rest of frame 1 and
    // is first checked in frame 2.
    runner().flag = true;
    runner().StartSequence(runner().WaitFlag());
    EXPECT_TRUE(runner().steps.empty());
    h.Step();
    EXPECT_EQ(runner().steps, (Steps{"flag@2"}));

    runner().flag = false;
    runner().StartSequence(runner().WaitFlag());
    // Five steps from frame 2 reach frame 7 with the flag still false, so the step after it is set
    // is frame 8.
    h.Step(5);
    EXPECT_EQ(runner().steps.size(), 1u);
    runner().flag = true;
    h.Step();
    EXPECT_EQ(runner().steps.back(), "flag@8");
}

TEST_F(SequenceTest, StartByNameWithOneArgument) {
    runner().StartSequence("WaitFrames", 1);
    runner().StartSequence("WaitSeconds", 0.0f);
    h.Step();
    EXPECT_EQ(runner().steps, (Steps{"begin@1", "begin@1", "end@2", "end@2"}));
    EXPECT_FALSE(runner().StartSequence("Nope", {}).valid());
    EXPECT_TRUE(h.log().Contains("no routine named Nope", platform::LogLevel::Error));
}

TEST_F(SequenceTest, StopOneByHandleOrNameOrAll) {
    auto a = runner().StartSequence(runner().WaitFrames(1));
    runner().StartSequence(runner().WaitFrames(1), "named");
    // The one sequence left alone, which supplies the single "end@2" below.
    runner().StartSequence(runner().WaitSeconds(0));
    EXPECT_TRUE(runner().IsRunning(a));
    runner().StopSequence(a);
    EXPECT_FALSE(runner().IsRunning(a));
    runner().StopSequence("named");
    h.Step();
    EXPECT_EQ(runner().steps, (Steps{"begin@1", "begin@1", "begin@1", "end@2"}));

    runner().StartSequence(runner().WaitFrames(1));
    runner().StartSequence(runner().Parent());
    // Counted after the starts, since both sequences log their first entries at once.
    std::size_t before = runner().steps.size();
    runner().StopAllSequences();
    EXPECT_EQ(h.engine().sequences().runningCount(), 0u);
    h.Step(3);
    EXPECT_EQ(runner().steps.size(), before) << "nested ones stop with their parent";
}

TEST_F(SequenceTest, DeactivationStopsSequencesAndNoCodeAfterTheWaitRuns) {
    runner().StartSequence(runner().Parent());
    runner().StartSequence(runner().WaitSeconds(0.1f));
    runner().gameObject().SetActive(false);
    // The sequences are gone as soon as SetActive returns, with no step needed.
    EXPECT_EQ(h.engine().sequences().runningCount(), 0u);
    runner().gameObject().SetActive(true);  // reactivating does not bring them back
    // Much longer than the frame waits and the 0.1 s wait need, so any survivor would have logged
    // something.
    h.Step(30);
    EXPECT_EQ(runner().steps, (Steps{"parent.begin@1", "a.begin@1", "begin@1"}));
}

TEST_F(SequenceTest, DisablingTheComponentAloneKeepsSequencesRunning) {
    runner().StartSequence(runner().WaitFrames(1));
    // Sequences depend on the object being active, not on the component being enabled.
    runner().SetEnabled(false);
    h.Step();
    EXPECT_EQ(runner().steps.back(), "end@2");
}

TEST_F(SequenceTest, DestroyingTheComponentStopsItsSequences) {
    runner().StartSequence(runner().WaitFrames(3));
    h.scene().Destroy(runner().gameObject());
    EXPECT_EQ(h.engine().sequences().runningCount(), 0u);
    h.Step(5);  // nothing resumes into freed memory (ASan watches)
}

TEST_F(SequenceTest, InactiveObjectsCannotStartSequences) {
    runner().gameObject().SetActive(false);
    EXPECT_FALSE(runner().StartSequence(runner().WaitFrames(1)).valid());
    EXPECT_TRUE(h.log().Contains("is inactive", platform::LogLevel::Error));
}

TEST_F(SequenceTest, ASequenceThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
    struct SelfStopper : platform::Behaviour {
        int after = 0;
        Sequence Run() {
            // This stops the object's sequences while one of them is still executing. A coroutine
            // may be destroyed only while suspended, so its frame has to last until the co_await
            // below.
            gameObject().SetActive(false);
            co_await NextFrame{};
            ++after;
        }
    };
    auto& s = h.scene().CreateObject("s").AddComponent<SelfStopper>();
    s.StartSequence(s.Run());
    EXPECT_EQ(h.engine().sequences().runningCount(), 0u);
    h.Step(2);
    EXPECT_EQ(s.after, 0);
}

TEST_F(SequenceTest, CompletingSequencesReuseTheirFrames) {
    for (int i = 0; i < 10; ++i) runner().StartSequence(runner().WaitFrames(1));
    h.Step();
    // The first round fills the pool. Later rounds run the same routine with the same ten at a
    // time, so they should need no new heap memory.
    std::size_t warm = h.engine().sequences().framePool().heapAllocations();
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 10; ++i) runner().StartSequence(runner().WaitFrames(1));
        h.Step();
    }
    EXPECT_EQ(h.engine().sequences().framePool().heapAllocations(), warm);
}

// Control passes between caller and nested sequence through the scheduler, not down the call
// stack: a long run of nested calls in one frame must not grow the stack with each one.
TEST_F(SequenceTest, ManyNestedSequencesInOneFrameRunWithoutGrowingTheStack) {
    runner().StartSequence(runner().CountNestedInOneFrame(200000));
    // No step has been taken: the 200000 nested calls finish inside StartSequence.
    EXPECT_EQ(runner().counted, 200000);
    EXPECT_EQ(runner().steps, (Steps{"counted@1"}));
}

TEST_F(SequenceTest, DeeplyNestedSequencesWaitAndUnwindTogether) {
    runner().StartSequence(runner().DeepThenNote(50));
    EXPECT_TRUE(runner().steps.empty());
    // The innermost wait ends in frame 2, and the 51 Deep levels then return one after another
    // within that frame.
    h.Step();
    EXPECT_EQ(runner().steps, (Steps{"deep@2"}));
    EXPECT_EQ(h.engine().sequences().runningCount(), 0u);
}

TEST_F(SequenceTest, ImmediateSequenceFinishesInsideStart) {
    auto handle = runner().StartSequence(runner().Immediate());
    // The handle refers to a sequence that ended before StartSequence returned, so asking about it
    // must simply give false.
    EXPECT_FALSE(runner().IsRunning(handle));
    EXPECT_EQ(h.engine().sequences().runningCount(), 0u);
}

}  // namespace
