/*
 * Checks the physics world's ray casts and trigger entries in headless scenes, partly with
 * hand-worked cases and partly against brute-force answers. Open builds a fresh scene whose
 * objects are recorded by name; a test then moves objects, steps the harness and asks the world
 * for hits, counts or storage. Trigger entries come back through probes that write to one shared
 * journal, so their order across objects can be compared too. A step is what looks for new
 * overlaps, so a moved object reports nothing until the next one.
 */
#include "platform/physics/Physics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Time.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace platform {
namespace {

constexpr float kEps = 1e-4f;
constexpr float kInf = std::numeric_limits<float>::infinity();

void ExpectNear(Vector3 actual, Vector3 expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Writes "self<-other" into a shared journal for every trigger entry it hears.
class TriggerProbe : public Behaviour {
  public:
    std::vector<std::string>* journal = nullptr;
    std::function<void(TriggerProbe&, Collider&)> onEnter;
    int entries = 0;

    void OnTriggerEnter(Collider& other) override {
        // Counted and written before onEnter runs, because that callback may deactivate or destroy
        // this very object.
        ++entries;
        if (journal) journal->push_back(gameObject().name() + "<-" + other.gameObject().name());
        if (onEnter) onEnter(*this, other);
    }
};

// Runs a test's code inside a frame.
class Script : public Behaviour {
  public:
    std::function<void()> update;
    void Update() override {
        if (update) update();
    }
};

BoxCollider& AddBox(GameObject& o, Vector3 size = Vector3::One(), bool trigger = false) {
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return box;
}

SphereCollider& AddSphere(GameObject& o, float radius = 0.5f, bool trigger = false) {
    auto& sphere = o.AddComponent<SphereCollider>();
    sphere.radius = radius;
    sphere.isTrigger = trigger;
    return sphere;
}

class PhysicsTest : public testing::Test {
  protected:
    // Loads a one-scene build; `build` may record objects with Keep.
    void Open(std::function<void(Scene&)> build) {
        // The old names and entries go before Load, since the builder fills objects_ while
        // loading. The previous harness is destroyed when harness_ is assigned, so references into
        // the earlier scene dangle from then on.
        objects_.clear();
        journal_.clear();
        SceneRegistry scenes;
        scenes.Add("Physics", 0, std::move(build));
        harness_ = std::make_unique<SceneHarness>(std::move(scenes));
        ASSERT_TRUE(harness_->Load("Physics"));
    }

    // Records the object under its name; a repeated name replaces the earlier entry, which is how
    // a second Load points the map at the new objects.
    GameObject& Make(Scene& s, const std::string& name, Vector3 position) {
        GameObject& o = s.CreateObject(name);
        o.transform().SetPosition(position);
        objects_[name] = &o;
        return o;
    }
    GameObject& MakeChild(GameObject& parent, const std::string& name, Vector3 localPosition) {
        GameObject& o = parent.CreateChild(name);
        o.transform().SetLocalPosition(localPosition);
        objects_[name] = &o;
        return o;
    }
    // Probes share one journal, so entries heard by different objects stand in the order they were
    // called. An object can carry more than one probe.
    TriggerProbe& Probe(GameObject& o) {
        auto& probe = o.AddComponent<TriggerProbe>();
        probe.journal = &journal_;
        return probe;
    }

    // Throws for an unknown name. The map isn't told about destroyed objects, so a name must not
    // be used once its object is gone.
    GameObject& Obj(const std::string& name) { return *objects_.at(name); }
    PhysicsWorld& physics() { return harness_->engine().physics(); }
    SceneHarness& harness() { return *harness_; }
    Scene& scene() { return harness_->scene(); }

    // The name of what the ray hits first, or "" for nothing.
    std::string HitName(Vector3 origin, Vector3 direction, float maxDistance = kInf) {
        RaycastHit hit;
        if (!physics().Raycast(origin, direction, maxDistance, hit)) return "";
        return hit.collider->gameObject().name();
    }

    // Swaps the journal out, so a check sees the entries made since the last one and leaves it
    // empty.
    std::vector<std::string> TakeJournal() {
        std::vector<std::string> out;
        out.swap(journal_);
        return out;
    }

    std::vector<std::string> journal_;
    std::map<std::string, GameObject*> objects_;
    // Being the last member it is destroyed first, while the journal that the scene's probes point
    // at still exists.
    std::unique_ptr<SceneHarness> harness_;
};

using Journal = std::vector<std::string>;

// --- Ray casts -------------------------------------------------------------------------------

TEST_F(PhysicsTest, RaycastHitsNearestOfSeveralBoxes) {
    Open([this](Scene& s) {
        AddBox(Make(s, "far", {0, 0, 15}));
        AddBox(Make(s, "near", {0, 0, 5}));
        AddBox(Make(s, "mid", {0, 0, 10}));
        AddBox(Make(s, "side", {3, 0, 2}));
    });
    // Before the first step the colliders are unsorted; after it the sorted path answers.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        RaycastHit hit;
        // The direction has length 2 but distances are in world units: the box at z = 5 has its
        // near face at 4.5.
        ASSERT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 2}, 100, hit));
        EXPECT_EQ(&hit.collider->gameObject(), &Obj("near"));
        EXPECT_EQ(&hit.transform(), &Obj("near").transform());
        EXPECT_NEAR(hit.distance, 4.5f, kEps);
        ExpectNear(hit.point, {0, 0, 4.5f});
        ExpectNear(hit.normal, {0, 0, -1});

        ASSERT_TRUE(physics().Raycast({0, 0, 30}, {0, 0, -1}, 100, hit));
        EXPECT_EQ(hit.collider->gameObject().name(), "far");
        EXPECT_NEAR(hit.distance, 14.5f, kEps);
        ExpectNear(hit.normal, {0, 0, 1});

        ASSERT_TRUE(physics().Raycast({3, 5, 2}, {0, -1, 0}, 100, hit));
        EXPECT_EQ(hit.collider->gameObject().name(), "side");
        EXPECT_NEAR(hit.distance, 4.5f, kEps);
        ExpectNear(hit.normal, {0, 1, 0});

        EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, 0}, 100));
        EXPECT_FALSE(physics().Raycast({0, 5, 0}, {0, 0, 1}, 100));
        harness().Step();
    }
    EXPECT_EQ(physics().colliderCount(), 4u);
}

TEST_F(PhysicsTest, RaycastIgnoresTriggersAndDisabledColliders) {
    Open([this](Scene& s) {
        AddBox(Make(s, "trigger", {0, 0, 3}), Vector3::One(), true);
        AddBox(Make(s, "disabled", {0, 0, 5})).enabled = false;
        AddBox(Make(s, "solid", {0, 0, 8}));
    });
    harness().Step();
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "solid");
    // Takes effect from the next query, without a step.
    Obj("disabled").GetComponent<BoxCollider>()->enabled = true;
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "disabled");
}

TEST_F(PhysicsTest, RaycastRespectsMaxDistance) {
    struct Case {
        float maxDistance;
        bool hit;
    };
    // The near face is 4.5 away from both origins below, so the first two limits straddle it.
    // Zero, a negative limit and NaN reach nothing here, while infinity means no limit.
    const Case cases[] = {{4.49f, false}, {4.51f, true}, {0, false},
                          {-1, false},    {kInf, true},  {std::nanf(""), false}};
    Open([this](Scene& s) { AddBox(Make(s, "box", {0, 0, 5})); });
    harness().Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDistance);
        EXPECT_EQ(physics().Raycast({0, 0, 0}, Vector3::Forward(), c.maxDistance), c.hit);
        EXPECT_EQ(physics().Raycast({0, 0, 10}, -Vector3::Forward(), c.maxDistance), c.hit);
    }
    // A face right at the origin is at distance 0, which counts.
    EXPECT_TRUE(physics().Raycast({0, 0, 4.5f}, Vector3::Forward(), 0));
}

TEST_F(PhysicsTest, RaycastFromInsideABoxSkipsItAndHitsTheNext) {
    Open([this](Scene& s) {
        AddBox(Make(s, "around", {0, 0, 0}), {2, 2, 2});
        AddBox(Make(s, "next", {0, 0, 5}));
    });
    harness().Step();
    RaycastHit hit;
    // The origin lies inside the first box, whose exit face at z = 1 isn't reported. The next face
    // is at 4.5, so the distance is 4.5 - 0.5 = 4.
    ASSERT_TRUE(physics().Raycast({0, 0, 0.5f}, Vector3::Forward(), 100, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "next");
    EXPECT_NEAR(hit.distance, 4.0f, kEps);
    EXPECT_FALSE(physics().Raycast({0, 0, 0.5f}, -Vector3::Forward(), 100));
    EXPECT_FALSE(physics().Raycast({0, 0, 0}, Vector3::Up(), 100));
    // From outside it is hit like any box.
    EXPECT_EQ(HitName({0, 0, -5}, Vector3::Forward()), "around");
}

TEST_F(PhysicsTest, RaycastHitsRotatedAndScaledBoxesOnTheirFaces) {
    struct Case {
        const char* name;
        Vector3 parentEuler, parentScale, euler, scale, size, center;
    };
    const Case cases[] = {
        {"yaw 45", {}, {1, 1, 1}, {0, 45, 0}, {1, 1, 1}, {1, 1, 1}, {}},
        {"tilted, stretched", {}, {1, 1, 1}, {30, 60, 10}, {2, 1, 3}, {1, 1, 1}, {}},
        {"parent turned and scaled", {0, 90, 0}, {2, 2, 2}, {}, {1, 1, 0.5f}, {1, 2, 1}, {}},
        {"parent stretched along z", {}, {1, 1, 4}, {}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0.25f}},
        {"off-centre box, turned", {}, {1, 1, 1}, {0, 0, 90}, {1, 2, 1}, {2, 1, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open([&](Scene& s) {
            GameObject& parent = Make(s, "parent", {1, 2, 10});
            parent.transform().SetLocalEulerAngles(c.parentEuler);
            parent.transform().SetLocalScale(c.parentScale);
            // With the parent stretched 4 times along z, the child's 0.5 becomes 2 and its centre
            // 0.25 becomes 1, so the box centre lies at 10 + 2 + 1 = 13. Its half depth is 2,
            // which puts the face at z = 11 and the ray's origin at z = 6.
            GameObject& box = MakeChild(parent, "box", {0, 0, 0.5f});
            box.transform().SetLocalEulerAngles(c.euler);
            box.transform().SetLocalScale(c.scale);
            AddBox(box, c.size).center = c.center;
        });
        harness().Step();
        const Transform& t = Obj("box").transform();
        // The centre of the box's local -z face, and that face's outward normal. None of
        // these transforms shear, so the normal is the rotation of the local one.
        Vector3 face = t.TransformPoint(c.center - Vector3{0, 0, c.size.z * 0.5f});
        Vector3 normal = t.rotation() * -Vector3::Forward();
        Vector3 origin = face + normal * 5.0f;
        RaycastHit hit;
        ASSERT_TRUE(physics().Raycast(origin, -normal, 100, hit));
        EXPECT_EQ(&hit.collider->gameObject(), &Obj("box"));
        EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
        ExpectNear(hit.point, face, 1e-3f);
        ExpectNear(hit.normal, normal, 1e-3f);
        // Just past the face's side edge the ray misses.
        Vector3 edge = t.TransformPoint(c.center + Vector3{c.size.x * 0.5f, 0, 0}) -
                       t.TransformPoint(c.center);
        // edge runs from the box centre to its +x face in world space. Going 0.05 further misses;
        // 0.9 of that must hit, which needs a half width above 0.45: (0.5 + 0.05) * 0.9 = 0.495 is
        // just inside. A new case has to keep to that.
        Vector3 beside = edge + Normalized(edge) * 0.05f;
        EXPECT_FALSE(physics().Raycast(origin + beside, -normal, 100));
        EXPECT_TRUE(physics().Raycast(origin + beside * 0.9f, -normal, 100));
    }
}

TEST_F(PhysicsTest, RaycastMeetsTheEdgeOfABoxTurnedAcrossTheRay) {
    Open([this](Scene& s) {
        Make(s, "box", {0, 0, 0}).transform().SetLocalEulerAngles({0, 45, 0});
        AddBox(Obj("box"));
    });
    harness().Step();
    RaycastHit hit;
    // Turned by 45 degrees, the box shows the ray an edge, half a diagonal from its centre:
    // sqrt(0.5) = 0.707, so the distance is about 9.293.
    ASSERT_TRUE(physics().Raycast({0, 0, -10}, Vector3::Forward(), 100, hit));
    EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(0.5f), 1e-4f);
    // Diagonal rays along its faces: one through the corner of its world box, which the
    // turned box does not fill, and one just inside the face.
    Vector3 diagonal{1, 0, 1};
    // The rays run parallel to two faces that lie 0.5 from the centre. Through (0.4, -0.4) the ray
    // keeps 0.8 / sqrt(2) = 0.566 away and misses; through (0.3, -0.3) it is 0.424 away and hits.
    // Both points are inside the world box, which reaches 0.707.
    EXPECT_FALSE(physics().Raycast(Vector3{0.4f, 0, -0.4f} - diagonal * 5, diagonal, 100));
    EXPECT_TRUE(physics().Raycast(Vector3{0.3f, 0, -0.3f} - diagonal * 5, diagonal, 100));
}

TEST_F(PhysicsTest, RaycastHitsSpheres) {
    struct Case {
        const char* name;
        Vector3 parentScale, scale;
        float radius;
        Vector3 origin, direction;
        bool hit;
        float distance;
        Vector3 normal;
    };
    const Vector3 one = Vector3::One();
    // A sphere stays round under uneven scale: its radius is multiplied by the largest absolute
    // scale. Scale (1, 3, 2) gives 1.5 and a distance of 8.5; -4 gives 2 and 8. The oblique ray
    // starts 5 from the centre along (3, 0, 4), so a radius of 1 leaves 4.
    const Case cases[] = {
        {"plain", one, one, 0.5f, {0, 0, 0}, {0, 0, 1}, true, 9.5f, {0, 0, -1}},
        {"largest scale wins", one, {1, 3, 2}, 0.5f, {0, 0, 0}, {0, 0, 1}, true, 8.5f, {0, 0, -1}},
        {"negative scale", one, {-4, 1, 1}, 0.5f, {0, 0, 0}, {0, 0, 1}, true, 8.0f, {0, 0, -1}},
        {"parent scale", {2, 2, 2}, one, 0.5f, {0, 0, 0}, {0, 0, 1}, true, 9.0f, {0, 0, -1}},
        {"oblique", one, one, 1.0f, {-3, 0, 6}, {3, 0, 4}, true, 4.0f, {-0.6f, 0, -0.8f}},
        {"passes beside", one, one, 0.5f, {0.6f, 0, 0}, {0, 0, 1}, false, 0, {}},
        {"origin inside", one, one, 0.5f, {0, 0.2f, 10}, {0, 0, 1}, false, 0, {}},
        {"behind", one, one, 0.5f, {0, 0, 12}, {0, 0, 1}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open([&](Scene& s) {
            GameObject& parent = Make(s, "parent", {0, 0, 10});
            parent.transform().SetLocalScale(c.parentScale);
            GameObject& ball = MakeChild(parent, "ball", {});
            ball.transform().SetLocalScale(c.scale);
            AddSphere(ball, c.radius);
        });
        harness().Step();
        RaycastHit hit;
        ASSERT_EQ(physics().Raycast(c.origin, c.direction, 100, hit), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        ExpectNear(hit.normal, c.normal);
        ExpectNear(hit.point, c.origin + Normalized(c.direction) * c.distance);
    }
}

TEST_F(PhysicsTest, RaycastFromInsideASphereHitsTheNextCollider) {
    Open([this](Scene& s) {
        AddSphere(Make(s, "ball", {0, 0, 0}), 1.0f);
        AddBox(Make(s, "ground", {0, -2, 0}), {3, 1, 3});
    });
    harness().Step();
    RaycastHit hit;
    // The ball's own surface at 1 is passed over; the ground box, 1 high and centred at -2, has
    // its top at -1.5.
    ASSERT_TRUE(physics().Raycast({0, 0, 0}, Vector3::Down(), 10, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "ground");
    EXPECT_NEAR(hit.distance, 1.5f, kEps);
}

TEST_F(PhysicsTest, RaycastDropsADeactivatedObjectAtOnceAndFindsItAgainWhenActive) {
    std::vector<std::string> seen;
    Open([&](Scene& s) {
        AddBox(Make(s, "a", {0, 0, 5}));
        AddBox(Make(s, "b", {0, 0, 10}));
        GameObject& parent = Make(s, "parent", {0, 0, 20});
        AddBox(MakeChild(parent, "child", {}));
        // Within one frame: deactivate, then cast.
        Make(s, "script", {}).AddComponent<Script>().update = [&] {
            // Frame 2 is the second step below. Limiting the script to it lets the first step show
            // "a" as hit, and keeps seen to a single entry through the later steps.
            if (harness().time().frameCount() != 2) return;
            Obj("a").SetActive(false);
            seen.push_back(HitName({0, 0, 0}, Vector3::Forward()));
        };
    });
    harness().Step();
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "a");
    harness().Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"b"}));
    EXPECT_EQ(physics().colliderCount(), 2u);
    Obj("a").SetActive(true);
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "a");
    harness().Step();
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "a");
    EXPECT_EQ(physics().colliderCount(), 3u);

    // An inactive parent takes its children out.
    EXPECT_EQ(HitName({0, 0, 15}, Vector3::Forward()), "child");
    Obj("parent").SetActive(false);
    EXPECT_EQ(HitName({0, 0, 15}, Vector3::Forward()), "");
    Obj("parent").SetActive(true);
    EXPECT_EQ(HitName({0, 0, 15}, Vector3::Forward()), "child");

    // Destroyed objects leave at once too.
    scene().Destroy(Obj("a"));
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "b");
    EXPECT_EQ(physics().colliderCount(), 2u);
    harness().Step(2);
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "b");
}

TEST_F(PhysicsTest, TemplatesStayOutAndCopiesJoinWhereTheyArePlaced) {
    GameObject* templ = nullptr;
    Open([&](Scene& s) { templ = &s.CreateTemplate("crate", [](GameObject& o) { AddBox(o); }); });
    EXPECT_EQ(physics().colliderCount(), 0u);
    harness().Step();
    // The template itself is not part of the world. Its copy counts as soon as it is instantiated
    // and is found at its new place even before a step has run.
    scene().Instantiate(*templ, {0, 0, 20});
    EXPECT_EQ(physics().colliderCount(), 1u);
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "crate");
    harness().Step();
    EXPECT_EQ(HitName({0, 0, 0}, Vector3::Forward()), "crate");
    EXPECT_EQ(HitName({0, 0, 40}, -Vector3::Forward()), "crate");
}

TEST_F(PhysicsTest, RaycastSeesObjectsMovedByTriggerCallbacksAndAfterSyncTransforms) {
    Open([this](Scene& s) {
        GameObject& recycler = Make(s, "recycler", {0, 0, 0});
        AddBox(recycler, {4, 4, 1}, true);
        recycler.AddComponent<Rigidbody>();
        // Moves the whole piece, not just the cell that was touched, from inside the step. The ray
        // cast after that step must find the cell at z = 100, so poses read before the callbacks
        // are not enough.
        Probe(recycler).onEnter = [](TriggerProbe&, Collider& other) {
            other.transform().root().SetPosition({0, 0, 100});
        };
        GameObject& piece = Make(s, "piece", {0, 0, 50});
        AddBox(MakeChild(piece, "cell", {}));
        AddBox(Make(s, "crate", {0, 0, 60}));
    });
    harness().Step();
    Obj("piece").transform().SetPosition({0, 0, 0});
    harness().Step();
    EXPECT_EQ(TakeJournal(), (Journal{"recycler<-cell"}));
    EXPECT_EQ(HitName({0, 5, 100}, Vector3::Down()), "cell");

    Obj("crate").transform().SetPosition({0, 0, 200});
    // Without a step in between, SyncTransforms is what brings the crate's move into the world
    // before the cast.
    physics().SyncTransforms();
    EXPECT_EQ(HitName({0, 5, 200}, Vector3::Down()), "crate");
}

// Random unrotated boxes, checked against a plain slab test over all of them.
TEST_F(PhysicsTest, RaycastAgreesWithTestingEveryBox) {
    Random random(7);
    std::vector<Bounds> boxes;
    Open([&](Scene& s) {
        for (int i = 0; i < 80; ++i) {
            Vector3 p{random.Range(-3.0f, 3.0f), random.Range(-1.0f, 1.0f),
                      random.Range(0.0f, 60.0f)};
            Vector3 size{random.Range(0.2f, 2.0f), random.Range(0.2f, 2.0f),
                         random.Range(0.2f, 6.0f)};
            AddBox(Make(s, "box" + std::to_string(i), p), size);
            boxes.push_back({p, size * 0.5f});
        }
    });
    harness().Step();
    // Clips the ray against the three pairs of planes: it is in the box from the latest entry to
    // the earliest exit. The entry distance goes to t, which stays unset when a parallel axis
    // rules the box out, so a caller may read it only after a true result.
    auto slab = [](const Bounds& b, Vector3 o, Vector3 d, float& t) {
        float enter = -kInf, exit = kInf;
        const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
        const float lo[3] = {b.min().x, b.min().y, b.min().z};
        const float hi[3] = {b.max().x, b.max().y, b.max().z};
        for (int i = 0; i < 3; ++i) {
            // A ray parallel to this pair of planes cannot cross them; dividing by 0 could give
            // NaN for an origin right on a plane.
            if (ds[i] == 0) {
                if (os[i] < lo[i] || os[i] > hi[i]) return false;
                continue;
            }
            float t1 = (lo[i] - os[i]) / ds[i], t2 = (hi[i] - os[i]) / ds[i];
            enter = std::max(enter, std::min(t1, t2));
            exit = std::min(exit, std::max(t1, t2));
        }
        t = enter;
        // A negative entry means that the origin is inside the box or past it. From the middle of
        // a box 1 wide enter is -0.5 and exit 0.5, which counts as a miss, as it does in Raycast.
        return enter <= exit && enter >= 0;
    };
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        Vector3 o{random.Range(-4.0f, 4.0f), random.Range(-2.0f, 2.0f), random.Range(-5.0f, 65.0f)};
        Vector3 d = Normalized(
            {random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)});
        // Half of the rays get a direction with one or two zero parts, which random numbers would
        // hardly give: i % 4 == 0 runs across z, i % 4 == 1 straight along it.
        if (i % 4 == 0) d = Normalized({d.x, d.y, 0});
        if (i % 4 == 1) d = Normalized({0, 0, d.z});
        float maxDistance = i % 3 == 0 ? kInf : random.Range(1.0f, 30.0f);
        // Starting from the limit makes one comparison do two jobs: boxes beyond maxDistance drop
        // out, and among the rest the nearest stays.
        float best = maxDistance;
        bool expected = false;
        for (const Bounds& b : boxes) {
            float t;
            if (slab(b, o, d, t) && t <= best) {
                best = t;
                expected = true;
            }
        }
        SCOPED_TRACE(i);
        RaycastHit hit;
        ASSERT_EQ(physics().Raycast(o, d, maxDistance, hit), expected);
        if (expected) {
            ++hits;
            EXPECT_NEAR(hit.distance, best, 1e-3f);
        }
    }
    EXPECT_GT(hits, 50);
}

// --- Trigger entries -------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerEnterReportsOnceOnBothSidesPerOverlap) {
    Open([this](Scene& s) {
        GameObject& ball = Make(s, "ball", {0, 0, 0});
        AddSphere(ball);
        ball.AddComponent<Rigidbody>();
        Probe(ball);
        GameObject& coin = Make(s, "coin", {0, 0, 5});
        AddSphere(coin, 0.5f, true);
        Probe(coin);
    });
    harness().Step();
    EXPECT_TRUE(TakeJournal().empty());

    // Two radii of 0.5 meet at a distance below 1. From 4.2 to the coin at 5 is 0.8, so this is an
    // entry; 4.8 below is the same overlap going on and stays silent.
    Obj("ball").transform().SetPosition({0, 0, 4.2f});
    harness().Step();
    EXPECT_EQ(TakeJournal(), (Journal{"ball<-coin", "coin<-ball"}));
    EXPECT_EQ(physics().overlapCount(), 1u);
    harness().Step(3);
    Obj("ball").transform().SetPosition({0, 0, 4.8f});
    harness().Step();
    EXPECT_TRUE(TakeJournal().empty());

    Obj("ball").transform().SetPosition({0, 0, 0});
    harness().Step();
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(physics().overlapCount(), 0u);

    // Leaving reported nothing but ended the overlap, so coming back counts as a new entry.
    Obj("ball").transform().SetPosition({0, 0, 5});
    harness().Step();
    EXPECT_EQ(TakeJournal(), (Journal{"ball<-coin", "coin<-ball"}));
}

TEST_F(PhysicsTest, TriggerEnterNeedsARigidbodyOnEitherSide) {
    enum Body { kNone, kOnBall, kOnCoin, kOnBoth, kOnBallParent, kOnCoinParent };
    struct Case {
        const char* name;
        Body body;
        bool ballIsTrigger;
        bool coinIsTrigger;
        bool reports;
    };
    // The shapes overlap in each case, the coin being 0.5 from the ball, so the outcome rests on
    // two conditions: a trigger on at least one side, and a Rigidbody on either object or its
    // parent.
    const Case cases[] = {
        {"no body", kNone, false, true, false},
        {"body on the ball", kOnBall, false, true, true},
        {"body on the coin", kOnCoin, false, true, true},
        {"bodies on both", kOnBoth, false, true, true},
        {"body on the ball's parent", kOnBallParent, false, true, true},
        {"body on the coin's parent", kOnCoinParent, false, true, true},
        {"two triggers", kOnBall, true, true, true},
        {"two solids", kOnBoth, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open([&](Scene& s) {
            GameObject& rig = Make(s, "rig", {0, 0, 0});
            GameObject& ball = MakeChild(rig, "ball", {});
            AddSphere(ball, 0.5f, c.ballIsTrigger);
            Probe(ball);
            GameObject& holder = Make(s, "holder", {0, 0, 0.5f});
            GameObject& coin = MakeChild(holder, "coin", {});
            AddBox(coin, Vector3::One(), c.coinIsTrigger);
            Probe(coin);
            if (c.body == kOnBall || c.body == kOnBoth) ball.AddComponent<Rigidbody>();
            if (c.body == kOnCoin || c.body == kOnBoth) coin.AddComponent<Rigidbody>();
            if (c.body == kOnBallParent) rig.AddComponent<Rigidbody>();
            if (c.body == kOnCoinParent) holder.AddComponent<Rigidbody>();
        });
        harness().Step();
        EXPECT_EQ(TakeJournal(), c.reports ? (Journal{"ball<-coin", "coin<-ball"}) : (Journal{}));
    }
}

TEST_F(PhysicsTest, TriggerEnterIgnoresCollidersOfTheSameBody) {
    Open([this](Scene& s) {
        GameObject& ball = Make(s, "ball", {0, 0, 0});
        AddSphere(ball);
        ball.AddComponent<Rigidbody>();
        Probe(ball);
        // The sensor box covers z from 0 to 1 and overlaps the ball, but both belong to the ball's
        // Rigidbody. The coin at 1.2 reaches down to 0.7: into the sensor, yet 1.2 from the ball,
        // more than the 1.0 of both radii.
        GameObject& sensor = MakeChild(ball, "sensor", {0, 0, 0.5f});
        AddBox(sensor, Vector3::One(), true);
        Probe(sensor);
        GameObject& coin = Make(s, "coin", {0, 0, 1.2f});
        AddSphere(coin, 0.5f, true);
    });
    harness().Step();
    EXPECT_EQ(TakeJournal(), (Journal{"sensor<-coin"}));
}

TEST_F(PhysicsTest, TriggerOverlapUsesTheShapesNotOnlyTheirBoxes) {
    struct Case {
        const char* name;
        ColliderShape other;
        Vector3 otherEuler;
        Vector3 ballPosition;
        bool reports;
    };
    // At (0.9, 0.9) the ball's centre is 0.566 from the box corner, outside its radius of 0.5; at
    // 0.95 it is 0.45 from the face. The turned box's face looks along the diagonal: (0.8, 0.8) is
    // 1.131 - 0.5 = 0.631 away, (0.6, 0.6) just 0.349. Sphere centres are compared with 1.0: 1.061
    // is apart, 0.919 touches.
    const Case cases[] = {
        // Near a corner: inside both world boxes, yet apart.
        {"sphere by a box corner", ColliderShape::Box, {}, {0.9f, 0.9f, 0}, false},
        {"sphere on a box face", ColliderShape::Box, {}, {0.95f, 0, 0}, true},
        {"sphere by a turned box's corner", ColliderShape::Box, {0, 45, 0}, {0.8f, 0, 0.8f}, false},
        {"sphere on a turned box's face", ColliderShape::Box, {0, 45, 0}, {0.6f, 0, 0.6f}, true},
        {"spheres diagonal, apart", ColliderShape::Sphere, {}, {0.75f, 0.75f, 0}, false},
        {"spheres diagonal, touching", ColliderShape::Sphere, {}, {0.65f, 0.65f, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open([&](Scene& s) {
            GameObject& zone = Make(s, "zone", {0, 0, 0});
            zone.transform().SetLocalEulerAngles(c.otherEuler);
            if (c.other == ColliderShape::Box) {
                AddBox(zone, Vector3::One(), true);
            } else {
                AddSphere(zone, 0.5f, true);
            }
            Probe(zone);
            GameObject& ball = Make(s, "ball", c.ballPosition);
            AddSphere(ball);
            ball.AddComponent<Rigidbody>();
        });
        harness().Step();
        EXPECT_EQ(TakeJournal(), c.reports ? (Journal{"zone<-ball"}) : (Journal{}));
    }
}

TEST_F(PhysicsTest, TriggerEnterOrderFollowsJoinOrder) {
    Open([this](Scene& s) {
        // Placed against their creation order along z.
        for (int i = 0; i < 3; ++i) {
            // c0 gets z = 0.6, c1 0.3 and c2 0, so a walk along z would report them the other way
            // round. All three are within 1.0 of the ball.
            GameObject& coin = Make(s, "c" + std::to_string(i), {0, 0, 0.6f - 0.3f * float(i)});
            AddSphere(coin, 0.5f, true);
            Probe(coin);
        }
        GameObject& ball = Make(s, "ball", {0, 0, 0});
        AddSphere(ball);
        ball.AddComponent<Rigidbody>();
        Probe(ball);
    });
    harness().Step();
    // The coins joined before the ball, so in each pair the coin is told first and the ball
    // second.
    EXPECT_EQ(TakeJournal(),
              (Journal{"c0<-ball", "ball<-c0", "c1<-ball", "ball<-c1", "c2<-ball", "ball<-c2"}));
}

TEST_F(PhysicsTest, TriggerDisabledColliderTakesNoPartUntilEnabled) {
    Open([this](Scene& s) {
        GameObject& ball = Make(s, "ball", {0, 0, 0});
        AddSphere(ball);
        ball.AddComponent<Rigidbody>();
        GameObject& coin = Make(s, "coin", {0, 0, 0.5f});
        AddSphere(coin, 0.5f, true).enabled = false;
        Probe(coin);
    });
    harness().Step(2);
    EXPECT_TRUE(TakeJournal().empty());
    Obj("coin").GetComponent<SphereCollider>()->enabled = true;
    harness().Step();
    EXPECT_EQ(TakeJournal(), (Journal{"coin<-ball"}));
    // Disabling ends the overlap: enabling again is a new entry.
    Obj("coin").GetComponent<SphereCollider>()->enabled = false;
    // The step taken while the collider is off is where the overlap ends; the next one then finds
    // a new pair.
    harness().Step();
    Obj("coin").GetComponent<SphereCollider>()->enabled = true;
    harness().Step();
    EXPECT_EQ(TakeJournal(), (Journal{"coin<-ball"}));
}

TEST_F(PhysicsTest, TriggerSkipsBehavioursThatAreNotActiveAndEnabled) {
    Open([this](Scene& s) {
        GameObject& ball = Make(s, "ball", {0, 0, 0});
        AddSphere(ball);
        ball.AddComponent<Rigidbody>();
        // Two probes would write the same journal line: a single entry means that the disabled one
        // was passed over.
        Probe(ball).SetEnabled(false);
        Probe(ball);
        GameObject& coin = Make(s, "coin", {0, 0, 0.5f});
        AddSphere(coin, 0.5f, true);
    });
    harness().Step();
    EXPECT_EQ(TakeJournal(), (Journal{"ball<-coin"}));
}

TEST_F(PhysicsTest, TriggerCallbackThatDeactivatesItsOwnObjectIsSafe) {
    struct Case {
        bool ballFirst;
        Journal expected;
    };
    // Each side is checked before each call: once a coin has gone, the ball no longer hears it.
    const Case cases[] = {
        {true, {"ball<-c0", "c0<-ball", "ball<-c1", "c1<-ball", "ball<-c2", "c2<-ball"}},
        {false, {"c0<-ball", "c1<-ball", "c2<-ball"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ballFirst);
        Open([&](Scene& s) {
            // Called before or after the coins, because creation order sets which side of a pair
            // is told first.
            auto makeBall = [&] {
                GameObject& ball = Make(s, "ball", {0, 0, -5});
                AddSphere(ball);
                ball.AddComponent<Rigidbody>();
                Probe(ball);
            };
            if (c.ballFirst) makeBall();
            for (int i = 0; i < 3; ++i) {
                GameObject& coin = Make(s, "c" + std::to_string(i), {0, 0, 0.2f * float(i)});
                AddSphere(coin, 0.5f, true);
                Probe(coin).onEnter = [](TriggerProbe& self, Collider&) {
                    self.gameObject().SetActive(false);
                };
            }
            if (!c.ballFirst) makeBall();
        });
        harness().Step();
        EXPECT_EQ(physics().colliderCount(), 4u);
        // Among the coins at 0, 0.2 and 0.4, so all three pairs fall into one step. The step
        // before, with the ball at -5, let the colliders join without an entry.
        Obj("ball").transform().SetPosition({0, 0, 0.2f});
        harness().Step();
        EXPECT_EQ(TakeJournal(), c.expected);
        EXPECT_EQ(physics().colliderCount(), 1u);
        EXPECT_FALSE(Obj("c1").activeSelf());

        // Back while still overlapping: it left the world, so this is a new entry.
        // It rejoined after the ball, so now the ball hears it first.
        Obj("c1").SetActive(true);
        harness().Step();
        EXPECT_EQ(TakeJournal(), (Journal{"ball<-c1", "c1<-ball"}));
    }
}

TEST_F(PhysicsTest, TriggerCallbackThatDestroysObjectsIsSafe) {
    // c0 destroys the ball: the ball's other pending pair is dropped, ball2's still reports.
    Open([this](Scene& s) {
        for (int i = 0; i < 2; ++i) {
            GameObject& coin = Make(s, "c" + std::to_string(i), {0, 0, 0.1f * float(i)});
            AddSphere(coin, 0.5f, true);
            // The collider that touched sits on a child, so the coin destroys the ball from its
            // root. The pair with c1 is still pending at that point and must not reach its probe.
            Probe(coin).onEnter = [this](TriggerProbe&, Collider& other) {
                scene().Destroy(other.transform().root().gameObject());
            };
        }
        GameObject& far = Make(s, "c2", {0, 0, 20});
        AddSphere(far, 0.5f, true);
        Probe(far);
        for (const char* name : {"ball", "ball2"}) {
            // name[4] is the terminating zero for "ball" and '2' for "ball2", which puts the first
            // at z = 0 and the second at 20, by c2.
            GameObject& ball = Make(s, name, {0, 0, name[4] ? 20.0f : 0.0f});
            AddSphere(MakeChild(ball, std::string(name) + "-shape", {}));
            ball.AddComponent<Rigidbody>();
        }
    });
    harness().Step();
    EXPECT_EQ(TakeJournal(), (Journal{"c0<-ball-shape", "c2<-ball2-shape"}));
    EXPECT_EQ(physics().colliderCount(), 4u);
    // Looked up in the scene because objects_ still holds a pointer to the destroyed ball.
    EXPECT_EQ(scene().Find("ball"), nullptr);
    harness().Step(3);
    EXPECT_TRUE(TakeJournal().empty());

    // The ball destroys what it touches, including a second coin later in the same step.
    Open([this](Scene& s) {
        GameObject& ball = Make(s, "ball", {0, 0, 0});
        AddSphere(ball);
        ball.AddComponent<Rigidbody>();
        Probe(ball).onEnter = [this](TriggerProbe&, Collider& other) {
            scene().Destroy(other.gameObject());
        };
        for (int i = 0; i < 2; ++i) {
            GameObject& coin = Make(s, "c" + std::to_string(i), {0, 0, 0.2f * float(i)});
            AddSphere(coin, 0.5f, true);
            Probe(coin);
        }
    });
    harness().Step();
    // The ball joined first and is told first; by the time the coin's turn comes it is destroyed,
    // so the coins' probes write nothing.
    EXPECT_EQ(TakeJournal(), (Journal{"ball<-c0", "ball<-c1"}));
    EXPECT_EQ(physics().colliderCount(), 1u);
    harness().Step(2);
}

// Random boxes moving about, against the overlaps of their world boxes taken pair by pair.
TEST_F(PhysicsTest, TriggerBroadPhaseAgreesWithTestingEveryPair) {
    constexpr int kCount = 60;
    Random random(11);
    std::vector<GameObject*> objects;
    std::vector<int> expected(kCount, 0);
    Open([&](Scene& s) {
        for (int i = 0; i < kCount; ++i) {
            GameObject& o = Make(s, "o" + std::to_string(i), {});
            o.transform().SetLocalEulerAngles({0, random.Range(0.0f, 90.0f), 0});
            // Half of the boxes are triggers and two thirds have a body, so pairs that may report
            // and pairs that may not both come up.
            AddBox(o, {random.Range(0.3f, 2.0f), 1, random.Range(0.3f, 4.0f)}, i % 2 == 0);
            if (i % 3 != 2) o.AddComponent<Rigidbody>();
            Probe(o);
            objects.push_back(&o);
        }
    });
    // Makes either a small move, so that overlaps can last for several steps, or a jump to a
    // random place, which upsets the order along z.
    auto place = [&](GameObject& o, bool teleport) {
        Vector3 p = o.transform().position();
        if (teleport) {
            p = {random.Range(-2.0f, 2.0f), random.Range(-0.5f, 0.5f), random.Range(0.0f, 40.0f)};
        } else {
            p += {random.Range(-0.3f, 0.3f), 0, random.Range(-1.0f, 1.0f)};
        }
        o.transform().SetPosition(p);
    };
    for (GameObject* o : objects) place(*o, true);
    std::vector<std::vector<bool>> before(kCount, std::vector<bool>(kCount, false));
    for (int step = 0; step < 30; ++step) {
        std::vector<std::vector<bool>> now(kCount, std::vector<bool>(kCount, false));
        for (int i = 0; i < kCount; ++i) {
            for (int j = i + 1; j < kCount; ++j) {
                auto* a = objects[i]->GetComponent<BoxCollider>();
                auto* b = objects[j]->GetComponent<BoxCollider>();
                // Follows the world's rule for a pair: a trigger, a body and overlapping world
                // boxes. Two boxes are judged by their world boxes even when turned. Whether both
                // share one body isn't asked, as no object here has a parent.
                bool counts = (a->isTrigger || b->isTrigger) &&
                              (a->attachedRigidbody() || b->attachedRigidbody()) &&
                              a->bounds().Intersects(b->bounds());
                now[i][j] = counts;
                // An entry is a pair that counts now and didn't in the last step; it is heard on
                // both sides, so both totals go up.
                if (counts && !before[i][j]) {
                    ++expected[i];
                    ++expected[j];
                }
            }
        }
        before = now;
        // The answer is worked out before the step from the positions it will see, and objects
        // move after it, so both look at the same state.
        harness().Step();
        for (GameObject* o : objects) place(*o, random.Value() < 0.1f);
    }
    int total = 0;
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i]->GetComponent<TriggerProbe>()->entries, expected[i]);
        total += expected[i];
    }
    EXPECT_GT(total, 40);
}

// A ball running a loop of coins that it collects and that come back: once warm, the world's
// storage stays as it is.
TEST_F(PhysicsTest, TriggerStepsKeepTheirStorageOnceWarm) {
    Open([this](Scene& s) {
        for (int i = 0; i < 30; ++i) {
            AddBox(Make(s, "cell" + std::to_string(i), {0, -1, float(i)}), {3, 1, 1});
            GameObject& coin = Make(s, "coin" + std::to_string(i), {0, 0, float(i) + 0.5f});
            AddSphere(coin, 0.3f, true);
            Probe(coin).onEnter = [](TriggerProbe& self, Collider&) {
                self.gameObject().SetActive(false);
            };
        }
        GameObject& ball = Make(s, "ball", {});
        AddSphere(ball);
        ball.AddComponent<Rigidbody>();
    });
    auto lap = [&] {
        // On the first lap the coins are still active from the build; from the second on they
        // rejoin the world, which is why two laps come before the measurement.
        for (int i = 0; i < 30; ++i) Obj("coin" + std::to_string(i)).SetActive(true);
        for (int f = 0; f < 150; ++f) {
            // The ball goes 0.2 per frame up to z = 29.8. It is put back at 0 before the first
            // step of a lap, so the coin near the end isn't taken early.
            Obj("ball").transform().SetPosition({0, 0, 0.2f * float(f)});
            harness().Step();
            physics().Raycast(Obj("ball").transform().position(), Vector3::Down(), 2);
        }
    };
    lap();
    lap();
    std::size_t warm = physics().capacityBytes();
    TakeJournal();
    for (int i = 0; i < 3; ++i) lap();
    EXPECT_EQ(physics().capacityBytes(), warm);
    // 30 coins on 3 laps, one entry per coin; the ball has no probe. The journal was emptied after
    // the warm-up.
    EXPECT_EQ(TakeJournal().size(), 90u);
}

TEST_F(PhysicsTest, WorldFollowsSceneLoadsAndDestruction) {
    Open([this](Scene& s) {
        AddBox(Make(s, "a", {}));
        AddSphere(Make(s, "b", {}));
    });
    harness().Step();
    EXPECT_EQ(physics().colliderCount(), 2u);
    // The builder runs a second time. The count stays at 2 because the old scene's colliders
    // leave, and Make has put the new objects into the map, so Obj("a") is the live one.
    ASSERT_TRUE(harness().Load("Physics"));
    EXPECT_EQ(physics().colliderCount(), 2u);
    harness().engine().scenes().activeScene().Destroy(Obj("a"));
    EXPECT_EQ(physics().colliderCount(), 1u);
}

}  // namespace
}  // namespace platform
