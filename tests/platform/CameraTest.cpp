/*
 * Checks how a camera maps between world space and an 800 by 600 pixel screen, how its view and
 * projection matrices agree with that mapping, and which camera counts as the main one. The
 * mapping tests build a one-camera scene through MakeHarness and compare points with ExpectNear,
 * while the two tests of Camera::main register their own scenes because they need several cameras
 * or a scene change. Tests hold plain pointers to components made inside the scene, so the harness
 * has to stay in scope while they are used. The two Matrix4 tests at the end need no scene.
 */
#include "platform/graphics/Camera.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Screen.hpp"
#include "platform/math/Matrix4.hpp"

namespace platform {
namespace {

constexpr float kEps = 1e-3f;

// The bound is absolute and applies to each axis separately, so a caller comparing large values,
// such as pixels, may need to pass a wider one.
void ExpectNear(Vector3 a, Vector3 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A scene with one main camera at `position`, rotated by `euler` degrees.
SceneHarness MakeHarness(Camera*& camera, Vector3 position, Vector3 euler) {
    SceneRegistry scenes;
    // The camera pointer is captured by reference because the component does not exist until this
    // builder runs; position and euler are copied into the lambda.
    scenes.Add("Camera", 0, [&camera, position, euler](Scene& s) {
        GameObject& o = s.CreateObject("Main Camera");
        o.SetTag("MainCamera");
        o.transform().SetPosition(position);
        o.transform().SetEulerAngles(euler);
        camera = &o.AddComponent<Camera>();
    });
    SceneHarness h(std::move(scenes));
    h.Load("Camera");
    // The size is set after the camera has been made, so the expected numbers hold only if the
    // camera reads the current screen size. The centre (400, 300) and the aspect of 4/3 used below
    // come from here.
    h.engine().screen().width = 800;
    h.engine().screen().height = 600;
    return h;
}

TEST(CameraTest, ScreenCentreAtDepthIsAlongForward) {
    Camera* cam = nullptr;
    SceneHarness h = MakeHarness(cam, {1, 2, 3}, {0, 0, 0});
    // The z of a screen point is depth along the camera's forward: 3 + 10 = 13. At depth 0 the
    // point falls on the camera itself.
    ExpectNear(cam->ScreenToWorldPoint({400, 300, 10}), Vector3{1, 2, 13});
    ExpectNear(cam->ScreenToWorldPoint({400, 300, 0}), Vector3{1, 2, 3});
}

TEST(CameraTest, CornersSpanTheFieldOfView) {
    Camera* cam = nullptr;
    SceneHarness h = MakeHarness(cam, {0, 0, 0}, {0, 0, 0});
    const float d = 5;
    // Half of a 60 degree vertical field of view, which the test leaves at its default. At depth 5
    // this gives halfH of about 2.887 and halfW of about 3.849.
    const float halfH = d * std::tan(30.0f * kDegToRad);
    const float halfW = halfH * 800.0f / 600.0f;
    // Pixel y grows upwards, so (0, 0) is the bottom left corner and (800, 600) the top right.
    ExpectNear(cam->ScreenToWorldPoint({0, 0, d}), Vector3{-halfW, -halfH, d});
    ExpectNear(cam->ScreenToWorldPoint({800, 600, d}), Vector3{halfW, halfH, d});
    ExpectNear(cam->ScreenToWorldPoint({0, 600, d}), Vector3{-halfW, halfH, d});
    ExpectNear(cam->ScreenToWorldPoint({800, 0, d}), Vector3{halfW, -halfH, d});
    EXPECT_NEAR(cam->aspect(), 800.0f / 600.0f, 1e-6f);
}

TEST(CameraTest, WorldToScreenGivesPixelsAndDepth) {
    Camera* cam = nullptr;
    SceneHarness h = MakeHarness(cam, {0, 1, -10}, {0, 0, 0});
    ExpectNear(cam->WorldToScreenPoint({0, 1, 0}), Vector3{400, 300, 10});
    // Depth keeps its sign behind the camera: -12 - (-10) = -2. This is how a caller can tell such
    // a point from a visible one.
    Vector3 behind = cam->WorldToScreenPoint({0, 1, -12});
    EXPECT_NEAR(behind.z, -2, kEps);
}

TEST(CameraTest, RoundTripThroughTheScreen) {
    Camera* cam = nullptr;
    // Turning about all three axes makes a wrong rotation order or sign in one direction of the
    // mapping show up. A mistake shared by both directions would cancel out here; the tests with
    // fixed expected points cover that.
    SceneHarness h = MakeHarness(cam, {3, 8, -6}, {25, -40, 5});
    for (Vector3 world : {Vector3{0, 0, 0}, Vector3{2, 1, 4}, Vector3{-5, 3, 1}}) {
        Vector3 screen = cam->WorldToScreenPoint(world);
        EXPECT_GT(screen.z, 0);
        ExpectNear(cam->ScreenToWorldPoint(screen), world);
    }
    for (Vector3 screen : {Vector3{10, 20, 1}, Vector3{790, 580, 50}, Vector3{400, 300, 7}}) {
        // The result is in pixels, so the tolerance is wider. At depth 1 one world unit spans
        // about 520 pixels (300 / tan 30), which magnifies a tiny rounding error in the world
        // point.
        ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(screen)), screen, 1e-2f);
    }
}

TEST(CameraTest, RotatedCameraLooksAlongItsForward) {
    Camera* cam = nullptr;
    // Turned right by 90 degrees: forward is +x, its right is -z.
    SceneHarness h = MakeHarness(cam, {0, 0, 0}, {0, 90, 0});
    ExpectNear(cam->ScreenToWorldPoint({400, 300, 4}), Vector3{4, 0, 0});
    // Half the view's width at depth 4 is about 3.08, so z should be near -3.08; the loose bound
    // of -1 just settles which side is right.
    Vector3 rightEdge = cam->ScreenToWorldPoint({800, 300, 4});
    EXPECT_NEAR(rightEdge.x, 4, kEps);
    EXPECT_LT(rightEdge.z, -1);

    // Pitched down by 30 degrees (a chase camera): the centre ray goes forward and down.
    cam->transform().SetEulerAngles({30, 0, 0});
    Vector3 centre = cam->ScreenToWorldPoint({400, 300, 2});
    // At depth 2 the centre ray drops 2 * sin 30 = 1 and advances 2 * cos 30 = 1.732. A positive
    // pitch therefore looks down.
    ExpectNear(centre, Vector3{0, -1, std::sqrt(3.0f)});
    ExpectNear(cam->transform().forward() * 2, centre);
}

TEST(CameraTest, ViewProjectionAgreesWithScreenPoints) {
    Camera* cam = nullptr;
    SceneHarness h = MakeHarness(cam, {1, 5, -8}, {20, 15, 0});
    Matrix4 vp = cam->ProjectionMatrix() * cam->ViewMatrix();
    for (Vector3 screen : {Vector3{100, 50, 3}, Vector3{700, 500, 30}, Vector3{400, 300, 1}}) {
        // MultiplyPoint has to divide by w for these numbers to come out. Pixel (100, 50) becomes
        // 100 / 400 - 1 = -0.75 and 50 / 300 - 1 = -0.833.
        Vector3 ndc = vp.MultiplyPoint(cam->ScreenToWorldPoint(screen));
        EXPECT_NEAR(ndc.x, screen.x / 400.0f - 1, kEps);
        EXPECT_NEAR(ndc.y, screen.y / 300.0f - 1, kEps);
    }
    // Depth: near plane to -1, far plane to +1; in front of the GL eye means negative z.
    Vector3 nearPoint = cam->ScreenToWorldPoint({400, 300, cam->nearClipPlane});
    Vector3 farPoint = cam->ScreenToWorldPoint({400, 300, cam->farClipPlane});
    EXPECT_NEAR(vp.MultiplyPoint(nearPoint).z, -1, kEps);
    EXPECT_NEAR(vp.MultiplyPoint(farPoint).z, 1, kEps);
    EXPECT_NEAR(cam->ViewMatrix().MultiplyPoint(nearPoint).z, -cam->nearClipPlane, kEps);
}

TEST(CameraTest, ViewMatrixKeepsScreenAxes) {
    Camera* cam = nullptr;
    SceneHarness h = MakeHarness(cam, {0, 0, 0}, {0, 0, 0});
    Matrix4 view = cam->ViewMatrix();
    // With no offset or rotation, the flip of z is all the view matrix does, so a mirrored x or y
    // cannot hide behind another transform.
    ExpectNear(view.MultiplyPoint({1, 2, 3}), Vector3{1, 2, -3});
}

TEST(CameraTest, Orthographic) {
    Camera* cam = nullptr;
    SceneHarness h = MakeHarness(cam, {0, 10, 0}, {90, 0, 0});  // looking straight down
    cam->orthographic = true;
    // The size is half the view's height in world units, so half the width is 3 * 800 / 600 = 4.
    // Looking down, the screen's up is world +z, which puts the top right corner at (4, 0, 3) on
    // the ground.
    cam->orthographicSize = 3;
    ExpectNear(cam->ScreenToWorldPoint({400, 300, 10}), Vector3{0, 0, 0});
    ExpectNear(cam->ScreenToWorldPoint({800, 600, 10}), Vector3{4, 0, 3});
    ExpectNear(cam->WorldToScreenPoint({4, 0, 3}), Vector3{800, 600, 10});
    Matrix4 vp = cam->ProjectionMatrix() * cam->ViewMatrix();
    // The expected z is taken from another point at the same depth, so the check pins x and y to
    // the corner and asks merely that depth is equal across the plane.
    ExpectNear(vp.MultiplyPoint({4, 0, 3}), Vector3{1, 1, vp.MultiplyPoint({0, 0, 0}).z});
}

TEST(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    Camera* tagged = nullptr;
    Camera* other = nullptr;
    Camera* second = nullptr;
    SceneRegistry scenes;
    scenes.Add("Cameras", 0, [&](Scene& s) {
        // This camera has no tag and is made first, so creation order alone would pick the wrong
        // one.
        other = &s.CreateObject("ui").AddComponent<Camera>();
        GameObject& a = s.CreateObject("a");
        a.SetTag("MainCamera");
        tagged = &a.AddComponent<Camera>();
        GameObject& b = s.CreateObject("b");
        b.SetTag("MainCamera");
        second = &b.AddComponent<Camera>();
    });
    scenes.Add("Empty", 1, [](Scene&) {});
    SceneHarness h(std::move(scenes));
    ASSERT_TRUE(h.Load("Cameras"));
    Engine& e = h.engine();
    EXPECT_EQ(Camera::main(e), tagged);
    // The screen's list counts untagged cameras too.
    EXPECT_EQ(e.screen().cameras().size(), 3u);

    // Two ways of leaving the choice are tried: disabling the component, then deactivating the
    // whole object. With both tagged cameras out, the result is null and does not fall back to the
    // untagged one.
    tagged->enabled = false;
    EXPECT_EQ(Camera::main(e), second);
    second->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(e), nullptr);
    second->gameObject().SetActive(true);
    EXPECT_EQ(Camera::main(e), second);
    (void)other;

    // A destroyed camera leaves the list; a persistent one is found after a load.
    h.scene().Destroy(second->gameObject());
    // The two left are "ui" and "a". The latter is still disabled here, so being disabled does not
    // take a camera off the list. From here on, second must not be used.
    EXPECT_EQ(e.screen().cameras().size(), 2u);
    tagged->enabled = true;
    e.scenes().DontDestroyOnLoad(tagged->gameObject());
    // Loading drops the "ui" camera with its scene and leaves the persistent one, which had to be
    // enabled again to be chosen as main.
    ASSERT_TRUE(h.Load("Empty"));
    EXPECT_EQ(e.screen().cameras().size(), 1u);
    EXPECT_EQ(Camera::main(e), tagged);
}

TEST(CameraTest, MainPrefersTheActiveScene) {
    Camera* kept = nullptr;
    Camera* local = nullptr;
    SceneRegistry scenes;
    scenes.Add("First", 0, [&](Scene& s) {
        GameObject& o = s.CreateObject("kept");
        o.SetTag("MainCamera");
        kept = &o.AddComponent<Camera>();
    });
    scenes.Add("Second", 1, [&](Scene& s) {
        GameObject& o = s.CreateObject("local");
        o.SetTag("MainCamera");
        local = &o.AddComponent<Camera>();
    });
    SceneHarness h(std::move(scenes));
    h.Load("First");
    // This must come before the next load; otherwise the first camera would go with its scene and
    // the check below would have no rival to choose against.
    h.engine().scenes().DontDestroyOnLoad(kept->gameObject());
    h.Load("Second");
    EXPECT_EQ(Camera::main(h.engine()), local);
}

TEST(Matrix4Test, RotationMatchesQuaternion) {
    Quaternion q = Quaternion::Euler({30, -50, 70});
    Matrix4 r = Matrix4::Rotate(q);
    // The x and y axes read out the first two columns of the matrix, and the mixed vector brings
    // in the third.
    for (Vector3 v : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0.3f, -2, 5}}) {
        ExpectNear(r.MultiplyVector(v), q * v, 1e-5f);
    }
}

TEST(Matrix4Test, InverseAndProducts) {
    // The uneven scale matters: a transpose would invert a pure rotation, but not this matrix.
    Matrix4 m = Matrix4::TRS({1, -2, 3}, Quaternion::Euler({10, 20, 30}), {2, 3, 0.5f});
    Matrix4 inv;
    ASSERT_TRUE(m.Inverse(inv));
    Matrix4 id = m * inv;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    }
    Vector3 p{4, 5, 6};
    ExpectNear(inv.MultiplyPoint(m.MultiplyPoint(p)), p, 1e-4f);
    // The origin is unaffected by rotation and scale, so it lands exactly on the translation.
    ExpectNear(m.MultiplyPoint3x4({0, 0, 0}), Vector3{1, -2, 3}, 1e-6f);
    // A default matrix cannot be inverted, and the return value is what reports it, so callers
    // have to look at it before using the output.
    EXPECT_FALSE(Matrix4{}.Inverse(inv));
    EXPECT_EQ(m.Transposed().Transposed(), m);
    // Column-major storage, as OpenGL expects: the translation sits in elements 12..14.
    EXPECT_EQ(Matrix4::Translate({7, 8, 9}).data()[12], 7.0f);
    EXPECT_EQ(Matrix4::Translate({7, 8, 9}).data()[14], 9.0f);
}

}  // namespace
}  // namespace platform
