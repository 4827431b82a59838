/*
 * Runs small scenes through a headless harness and checks the order in which the engine calls
 * components, when destruction takes effect, how scene loads are timed and how single-instance
 * claims play out. Most tests hand a build lambda to the harness, load "Test", then drive frames
 * with Step. Recorders append "label.Event" lines to a journal owned by the test, which compares
 * it with an expected list and clears it between phases. Journals and counters are declared before
 * the harness, so they outlive the components that point to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/ObjectTable.hpp"
#include "platform/core/SingleInstance.hpp"
#include "support/Recorder.hpp"

using platform::GameObject;
using platform::Scene;
using platform::SceneHarness;
using platform::SceneRegistry;
using Journal = std::vector<std::string>;

namespace {

// The journal and label are set after AddComponent returns. Inside a scene build that is early
// enough, since Awake waits until the build is done; on an active object in a running scene, Awake
// and OnEnable would already have run without them.
template <class T>
T& AddRecorder(GameObject& o, Journal& journal, std::string label) {
    T& r = o.AddComponent<T>();
    r.journal = &journal;
    r.label = std::move(label);
    return r;
}

// Builds "Test" from a lambda so each test sets up its own scene.
SceneHarness MakeHarness(std::function<void(Scene&)> build) {
    // The lambda runs at each load of "Test", not here, so whatever it captures by reference must
    // live as long as the harness. "Other" at index 1 gives tests a second scene to switch to by
    // name or by number.
    SceneRegistry scenes;
    scenes.Add("Test", 0, std::move(build));
    scenes.Add("Other", 1, [](Scene& s) { s.CreateObject("other"); });
    return SceneHarness(std::move(scenes));
}

// Awake and OnEnable come as a pair for each component before the next component wakes, rather
// than all Awakes first. Start is held back until the first Step.
TEST(Lifecycle, SceneBuildRunsAwakeAndEnableInExecutionOrderThenStartBeforeFirstUpdate) {
    Journal j;
    SceneHarness h = MakeHarness([&](Scene& s) {
        // Created late-first on purpose: execution order, not creation, decides.
        AddRecorder<LateRecorder>(s.CreateObject("gm"), j, "late");
        AddRecorder<Recorder>(s.CreateObject("b"), j, "mid");
        AddRecorder<EarlyRecorder>(s.CreateObject("a"), j, "early");
    });
    h.Load("Test");
    EXPECT_EQ(j, (Journal{"early.Awake", "early.OnEnable", "mid.Awake", "mid.OnEnable",
                          "late.Awake", "late.OnEnable"}));
    // Without this the next check would see the wake-up lines again as well as the Starts.
    j.clear();
    h.Step();
    EXPECT_EQ(j, (Journal{"early.Start", "mid.Start", "late.Start"}));
}

TEST(Lifecycle, AuthoredFieldsAreSetBeforeAwake) {
    struct Reader : platform::Behaviour {
        int value = 0;
        // Three outcomes can be told apart: -1 means Awake never ran, 0 that it ran before the
        // field was authored, 42 that it ran after.
        int seenInAwake = -1;
        void Awake() override { seenInAwake = value; }
    };
    // Filled in when Load runs the build lambda, so it stays null until then.
    Reader* reader = nullptr;
    SceneHarness h = MakeHarness([&](Scene& s) {
        reader = &s.CreateObject("r").AddComponent<Reader>();
        reader->value = 42;
    });
    h.Load("Test");
    EXPECT_EQ(reader->seenInAwake, 42);
}

TEST(Lifecycle, UpdateFollowsExecutionOrderThenCreation) {
    Journal j;
    SceneHarness h = MakeHarness([&](Scene& s) {
        // The braces are evaluated left to right, which fixes the creation order as 1, 2, 3. The
        // cast is needed because a braced list in a range-for must hold one type, and the late
        // recorder's pointer has another.
        for (auto* r :
             {&AddRecorder<Recorder>(s.CreateObject("1"), j, "first"),
              static_cast<Recorder*>(&AddRecorder<LateRecorder>(s.CreateObject("2"), j, "late")),
              &AddRecorder<Recorder>(s.CreateObject("3"), j, "second")}) {
            r->logUpdates = true;
        }
    });
    h.Load("Test");
    // The first frame also logs the Starts; clearing after it leaves the second frame with updates
    // alone.
    h.Step();
    j.clear();
    h.Step();
    EXPECT_EQ(j, (Journal{"first.Update", "second.Update", "late.Update"}));
}

TEST(Lifecycle, InactiveObjectsSleepUntilActivatedAndActivationRunsDownTheHierarchy) {
    Journal j;
    GameObject* parent = nullptr;
    SceneHarness h = MakeHarness([&](Scene& s) {
        parent = &s.CreateObject("parent");
        AddRecorder<Recorder>(*parent, j, "p");
        AddRecorder<Recorder>(parent->CreateChild("child"), j, "c");
        // Put to sleep before the build ends, so neither object has woken yet when the scene
        // begins.
        parent->SetActive(false);
    });
    h.Load("Test");
    h.Step();
    EXPECT_TRUE(j.empty());
    GameObject& child = parent->transform().GetChild(0).gameObject();
    // Deactivating the parent leaves the child's own flag on; just the combined state through its
    // ancestors turns off.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());

    // Activation takes effect inside the call: the journal is checked with no Step in between. The
    // parent finishes Awake and OnEnable before the child begins.
    parent->SetActive(true);
    EXPECT_EQ(j, (Journal{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    j.clear();
    parent->SetActive(false);
    EXPECT_EQ(j, (Journal{"p.OnDisable", "c.OnDisable"}));
    j.clear();
    parent->SetActive(true);  // Awake only once
    EXPECT_EQ(j, (Journal{"p.OnEnable", "c.OnEnable"}));
    j.clear();
    // Start was still owed after the on, off, on sequence, and is paid once in the next frame.
    h.Step();
    EXPECT_EQ(j, (Journal{"p.Start", "c.Start"}));
}

// Awake depends on the object being active, while OnEnable, Start and Update also need the
// component enabled. Here the object is active and the component is off.
TEST(Lifecycle, DisabledComponentAwakesButGetsNoEnableStartOrUpdate) {
    Journal j;
    Recorder* r = nullptr;
    SceneHarness h = MakeHarness([&](Scene& s) {
        r = &AddRecorder<Recorder>(s.CreateObject("o"), j, "r");
        r->SetEnabled(false);
    });
    h.Load("Test");
    h.Step(2);
    EXPECT_EQ(j, (Journal{"r.Awake"}));
    EXPECT_EQ(r->updates, 0);
    r->SetEnabled(true);
    // Start and the first Update fall in the same frame, so one Step after enabling brings the
    // update count to 1.
    h.Step();
    EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.Start"}));
    EXPECT_EQ(r->updates, 1);
}

TEST(Lifecycle, DestroyAtOnceRunsDisableAndDestroyForTheWholeTree) {
    Journal j;
    GameObject* parent = nullptr;
    SceneHarness h = MakeHarness([&](Scene& s) {
        parent = &s.CreateObject("parent");
        AddRecorder<Recorder>(*parent, j, "p");
        AddRecorder<Recorder>(parent->CreateChild("child"), j, "c");
    });
    h.Load("Test");
    h.Step();
    j.clear();
    // Destroy calls the callbacks before it returns, and the names can no longer be found from
    // then on. Each object gets OnDisable and OnDestroy together, the parent ahead of its child.
    h.scene().Destroy(*parent);
    EXPECT_EQ(j, (Journal{"p.OnDisable", "p.OnDestroy", "c.OnDisable", "c.OnDestroy"}));
    EXPECT_EQ(h.scene().Find("parent"), nullptr);
    EXPECT_EQ(h.scene().Find("child"), nullptr);
    h.Step();  // memory goes at the frame's end; nothing else runs
    EXPECT_EQ(j.size(), 4u);
}

TEST(Lifecycle, DestroyAtEndOfFrameWaitsForTheFrameToFinish) {
    Journal j;
    struct SelfDestroyer : Recorder {
        void Update() override {
            // The base call comes first because it advances the update count tested on the next
            // line; in the first frame it goes from 0 to 1 and the request is made.
            Recorder::Update();
            if (updates == 1) engine().DestroyAtEndOfFrame(gameObject());
        }
    };
    Recorder* other = nullptr;
    SceneHarness h = MakeHarness([&](Scene& s) {
        AddRecorder<SelfDestroyer>(s.CreateObject("a"), j, "a");
        // Created after "a" with the same execution order, so its Update comes after the request
        // and shows whether the frame carried on.
        other = &AddRecorder<Recorder>(s.CreateObject("b"), j, "b");
    });
    h.Load("Test");
    h.Step();
    EXPECT_EQ(other->updates, 1) << "the frame went on after the request";
    EXPECT_EQ(h.scene().Find("a"), nullptr);
    EXPECT_EQ(j.back(), "a.OnDestroy");
}

// Queues another object for the end of the frame from its OnDestroy, as a component tidying up
// after itself might.
struct QueuesPartnerOnDestroy : platform::Behaviour {
    // Not owned. Left null, the component queues nothing.
    GameObject* partner = nullptr;
    void OnDestroy() override {
        if (partner) engine().DestroyAtEndOfFrame(*partner);
    }
};

// The counter must be set before the object is destroyed, as OnDestroy uses the pointer unchecked.
struct CountsDestroys : platform::Behaviour {
    int* destroys = nullptr;
    void OnDestroy() override { ++*destroys; }
};

TEST(Lifecycle, AnObjectQueuedWhileItsSceneUnloadsIsSkippedWhenTheQueueIsFlushed) {
    int partnerDestroys = 0;
    SceneHarness h = MakeHarness([&](Scene& s) {
        // Created before its partner, so the unload reaches it while the partner is still alive
        // and can be queued.
        auto& first = s.CreateObject("first").AddComponent<QueuesPartnerOnDestroy>();
        GameObject& partner = s.CreateObject("partner");
        partner.AddComponent<CountsDestroys>().destroys = &partnerDestroys;
        first.partner = &partner;
    });
    h.Load("Test");
    h.Step();
    // The unload destroys "first", which queues "partner"; the unload then destroys "partner"
    // too and its memory is freed at the end of that frame. The next flush must not touch it.
    h.engine().scenes().LoadScene("Other");
    h.Step();
    EXPECT_EQ(partnerDestroys, 1);
    // This frame's flush is the one that meets the stale entry; a count of 2 would mean the
    // partner had been destroyed again.
    h.Step();
    EXPECT_EQ(partnerDestroys, 1);
    EXPECT_NE(h.scene().Find("other"), nullptr);
}

TEST(Lifecycle, AQueuedObjectDestroyedAtOnceLeavesItsSuccessorAlone) {
    SceneHarness h = MakeHarness([](Scene& s) { s.CreateObject("doomed"); });
    h.Load("Test");
    GameObject& doomed = *h.scene().Find("doomed");
    // Copied while the object is alive, because the reference must not be used once the Step below
    // has freed it.
    const platform::ObjectHandle old = doomed.handle();
    h.engine().DestroyAtEndOfFrame(doomed);
    // The object is now both queued and destroyed. Its handle stops resolving here, before the
    // memory is released.
    h.scene().Destroy(doomed);
    EXPECT_EQ(h.engine().objects().Resolve(old), nullptr);
    h.Step();  // frees "doomed"; a new object may take its slot and its memory
    GameObject& successor = h.scene().CreateObject("successor");
    // Even if the new object sits in the same slot, the old handle must not find it; otherwise the
    // leftover queue entry could destroy the successor.
    EXPECT_EQ(h.engine().objects().Resolve(old), nullptr);
    const platform::ObjectHandle next = successor.handle();
    EXPECT_EQ(h.engine().objects().Resolve(next), &successor);
    h.engine().DestroyAtEndOfFrame(successor);
    h.engine().DestroyAtEndOfFrame(successor);  // once is enough
    h.Step();
    EXPECT_EQ(h.scene().Find("successor"), nullptr);
    EXPECT_EQ(h.engine().objects().Resolve(next), nullptr);
}

TEST(Lifecycle, ComponentsCreatedDuringUpdateStartNextFrame) {
    Journal j;
    struct Spawner : platform::Behaviour {
        Journal* journal = nullptr;
        bool done = false;
        void Update() override {
            // Spawns once; without the guard the second Step would make another object.
            if (done) return;
            done = true;
            // The scene is running, so the recorder wakes inside AddComponent while its journal is
            // still null. That is why "s.Awake" and "s.OnEnable" never show up and Start is the
            // first line logged.
            auto& r = gameObject().scene().CreateObject("spawned").AddComponent<Recorder>();
            r.journal = journal;
            r.label = "s";
        }
    };
    SceneHarness h =
        MakeHarness([&](Scene& s) { s.CreateObject("x").AddComponent<Spawner>().journal = &j; });
    h.Load("Test");
    h.Step();
    EXPECT_TRUE(j.empty()) << "awake at once, but no Start in the frame it was made";
    h.Step();
    EXPECT_EQ(j, (Journal{"s.Start"}));
}

TEST(Lifecycle, TemplatesStayAsleepAndCopiesWakeOnceBuilt) {
    Journal j;
    const GameObject* templ = nullptr;
    SceneHarness h = MakeHarness([&](Scene& s) {
        // This lambda fills the template itself. The copy later logs under "coin" to the same
        // journal, so both fields are carried over before the copy wakes.
        templ = &s.CreateTemplate("Coin", [&j](GameObject& root) {
            root.SetTag("Coin");
            root.CreateChild("model").transform().SetLocalPosition({0, 1, 0});
            AddRecorder<Recorder>(root, j, "coin");
        });
    });
    h.Load("Test");
    EXPECT_TRUE(j.empty()) << "a template is inactive";
    ASSERT_NE(templ->transform().Find("model"), nullptr);

    // The position given is the root's. The model keeps its local offset of (0, 1, 0), so its
    // world position is (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
    GameObject& copy = h.scene().Instantiate(*templ, {1, 2, 3});
    EXPECT_EQ(j, (Journal{"coin.Awake", "coin.OnEnable"}));
    EXPECT_EQ(copy.name(), "Coin");
    EXPECT_EQ(copy.tag(), "Coin");
    EXPECT_EQ(copy.transform().position(), (platform::Vector3{1, 2, 3}));
    EXPECT_EQ(copy.transform().Find("model")->position(), (platform::Vector3{1, 3, 3}));
}

// --- Scene loading ---------------------------------------------------------------------------

TEST(SceneLoading, LoadRequestedDuringAFrameHappensAtItsEnd) {
    Journal j;
    struct Loader : Recorder {
        void Update() override {
            Recorder::Update();
            // Requests the switch in the middle of the frame; the late recorder updates after this
            // one and would be missing from the journal if the load happened at once.
            engine().scenes().LoadScene("Other");
        }
    };
    LateRecorder* late = nullptr;
    SceneHarness h = MakeHarness([&](Scene& s) {
        AddRecorder<Loader>(s.CreateObject("loader"), j, "loader");
        late = &AddRecorder<LateRecorder>(s.CreateObject("late"), j, "late");
        // Update logging is turned on for this recorder alone, which is why the expected list has
        // no "loader.Update".
        late->logUpdates = true;
    });
    h.Load("Test");
    EXPECT_EQ(h.scene().name(), "Test");
    j.clear();
    h.Step();
    // The rest of the frame still ran in the old scene, then the old scene ended.
    EXPECT_EQ(j, (Journal{"loader.Start", "late.Start", "late.Update", "loader.OnDisable",
                          "loader.OnDestroy", "late.OnDisable", "late.OnDestroy"}));
    EXPECT_EQ(h.scene().name(), "Other");
    EXPECT_EQ(h.scene().buildIndex(), 1);
    EXPECT_NE(h.scene().Find("other"), nullptr);
}

TEST(SceneLoading, ByIndexAndUnknownScenes) {
    SceneHarness h = MakeHarness([](Scene& s) { s.CreateObject("test"); });
    h.Load("Test");
    h.engine().scenes().LoadScene(1);
    h.Step();
    EXPECT_EQ(h.scene().name(), "Other");
    // Neither request matches a registered scene, since the indexes are 0 and 1. Each leaves an
    // error in the log and the current scene stays loaded.
    h.engine().scenes().LoadScene("Nowhere");
    h.engine().scenes().LoadScene(7);
    h.Step();
    EXPECT_EQ(h.scene().name(), "Other");
    EXPECT_TRUE(h.log().Contains("'Nowhere' is not in the build", platform::LogLevel::Error));
    EXPECT_TRUE(h.log().Contains("build index 7", platform::LogLevel::Error));
}

// The three single-instance manners, through reloads.
class AppWide : public platform::Behaviour, public platform::SingleInstance<AppWide> {
  public:
    // Tells the original from later copies, which are otherwise alike.
    int id = 0;
    void Awake() override { platform::ClaimFirst(*this); }
    // Copies that lose the claim pass through here too, and the first instance must stay
    // registered when they do.
    void OnDestroy() override { platform::ReleaseInstance(*this); }
};
// A new claim destroys the older holder's object at once, and the older one's release must not
// clear the new holder.
class PerScene : public platform::Behaviour, public platform::SingleInstance<PerScene> {
  public:
    void Awake() override { platform::ClaimNewest(*this); }
    void OnDestroy() override { platform::ReleaseInstance(*this); }
};
// A new claim only moves the registration; the older component and its object stay in the scene.
class Latest : public platform::Behaviour, public platform::SingleInstance<Latest> {
  public:
    void Awake() override { platform::ClaimLatest(*this); }
    void OnDestroy() override { platform::ReleaseInstance(*this); }
};

TEST(SingleInstances, FirstSurvivesReloadsAndLaterCopiesDestroyThemselves) {
    int nextId = 1;
    // The id is given during the build, before Awake claims: the first manager gets 1 and the
    // three reloads make 2, 3 and 4, which never become the instance.
    SceneHarness h = MakeHarness(
        [&](Scene& s) { s.CreateObject("manager").AddComponent<AppWide>().id = nextId++; });
    h.Load("Test");
    ASSERT_NE(AppWide::Instance(), nullptr);
    EXPECT_EQ(AppWide::Instance()->id, 1);
    for (int reload = 0; reload < 3; ++reload) {
        h.engine().scenes().LoadScene("Test");
        h.Step();
        EXPECT_EQ(AppWide::Instance()->id, 1);
        EXPECT_EQ(h.scene().Find("manager"), nullptr) << "the copy destroyed itself";
    }
    // The survivor has moved out of the loaded scene, which is how it outlives reloads and why the
    // search for "manager" above finds nothing.
    EXPECT_EQ(&AppWide::Instance()->gameObject().scene(), &h.engine().scenes().persistentScene());
}

TEST(SingleInstances, NewestReplacesOlderAndLatestJustTakesOver) {
    SceneHarness h = MakeHarness([](Scene& s) {
        s.CreateObject("a").AddComponent<PerScene>();
        s.CreateObject("l1").AddComponent<Latest>();
    });
    h.Load("Test");
    PerScene* first = PerScene::Instance();
    ASSERT_NE(first, nullptr);
    // Awake runs inside AddComponent here, so the claim is settled before the next line, with no
    // Step needed.
    auto& second = h.scene().CreateObject("b").AddComponent<PerScene>();
    EXPECT_EQ(PerScene::Instance(), &second);
    EXPECT_EQ(h.scene().Find("a"), nullptr) << "older instance's object destroyed at once";

    Latest* l1 = Latest::Instance();
    auto& l2 = h.scene().CreateObject("l2").AddComponent<Latest>();
    EXPECT_EQ(Latest::Instance(), &l2);
    EXPECT_NE(h.scene().Find("l1"), nullptr) << "the older one lives on";
    (void)l1;

    h.engine().scenes().LoadScene("Other");
    h.Step();
    EXPECT_EQ(PerScene::Instance(), nullptr) << "ends with its scene";
}

}  // namespace
