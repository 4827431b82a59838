// The scenes around the game: the splash that opens the app and the scene that quits it.

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/ui/Canvas.hpp"
#include "scenes/GameScenes.hpp"
#include "scenes/ScreenWidgets.hpp"
#include "shell/ReloadExit.hpp"
#include "shell/Rotatimg.hpp"
#include "shell/SplashScreen.hpp"

using platform::GameObject;
using namespace screens;

namespace {

constexpr platform::Color kSky = Hex(0xBFE6FF);

// A camera that only clears to the sky, and a canvas over it with the sky as its floor.
GameObject& SkyCanvas(platform::Scene& scene) {
    GameObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.AddComponent<platform::Camera>().backgroundColor = kSky;
    GameObject& canvas = scene.CreateObject("Canvas");
    auto& layout = canvas.AddComponent<platform::Canvas>();
    layout.screenMatchMode = platform::Canvas::ScreenMatchMode::Expand;
    layout.landscapeReferenceResolution = {1920, 1080};
    layout.keepClearOfBanner = true;
    layout.keepInSafeArea = true;
    return canvas;
}

// The game's mark: its name on the orange banner, at `y` (`landscapeY` on a landscape screen).
void Banner(GameObject& canvas, const GameArt& kit, float y, float landscapeY) {
    GameObject& banner = Node(canvas, "Banner", {0.5f, 0.5f}, {0, y}, {900, 300});
    InLandscape(banner, {0.5f, 0.5f}, {0, landscapeY}, 0.9f);
    Panel(banner, kit, kOrange, false);
    GameObject& name = Node(banner, "Text", {0.5f, 0.5f}, {0, 20}, {820, 200});
    Label(name, kit, "ROLLWAY", 170, kWhite, 8);
    GameObject& tagline = Node(banner, "Tagline", {0.5f, 0}, {0, 55}, {800, 70});
    Label(tagline, kit, "roll, dodge, collect", 54, kCream, 0);
}

}  // namespace

void BuildSplashScene(platform::Scene& scene, const GameContent& content) {
    const GameArt& kit = content.Art(scene.engine().log());
    GameObject& canvas = SkyCanvas(scene);
    Banner(canvas, kit, 420, 220);

    // A ball rolling on the spot: a white ball with teal wedges, spun by Rotatimg.
    GameObject& shadow = Node(canvas, "BallShadow", {0.5f, 0.5f}, {0, -420}, {330, 60});
    InLandscape(shadow, {0.5f, 0.5f}, {0, -400});
    Picture(shadow, kit.circle, Hex(0x000000, 0.14f));
    GameObject& ball = Node(canvas, "Ball", {0.5f, 0.5f}, {0, -230}, {340, 340});
    InLandscape(ball, {0.5f, 0.5f}, {0, -200});
    Picture(ball, kit.circle, kWhite);
    GameObject& wedges = Stretched(ball, "Wedges");
    Picture(wedges, kit.sunburst, kTeal);
    GameObject& shine = Node(ball, "Shine", {0.5f, 0.5f}, {-70, 80}, {90, 90});
    Picture(shine, kit.glow, {1, 1, 1, 0.8f});
    ball.AddComponent<Rotatimg>();

    scene.CreateObject("SplashScreen").AddComponent<SplashScreen>();
}

void BuildQuitScene(platform::Scene& scene, const GameContent& content) {
    const GameArt& kit = content.Art(scene.engine().log());
    GameObject& canvas = SkyCanvas(scene);
    Banner(canvas, kit, 260, 160);
    GameObject& thanks = Node(canvas, "Thanks", {0.5f, 0.5f}, {0, -120}, {900, 140});
    InLandscape(thanks, {0.5f, 0.5f}, {0, -140});
    Label(thanks, kit, "Thanks for playing", 90, kInk, 0);
    scene.CreateObject("ReloadExit").AddComponent<ReloadExit>();
}
