// The character screen as authored: the roster's balls in a row on a stage, a camera looking at
// them, the coin balance, the centred character's name and price, and the unlock, select and back
// buttons.

#include "characters/CharacterKeys.hpp"
#include "characters/CharacterScroller.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/graphics/Meshes.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/RectTransform.hpp"
#include "scenes/GameScenes.hpp"
#include "scenes/ScreenWidgets.hpp"
#include "shell/BackKeyDialog.hpp"

using platform::GameObject;
using platform::IconKind;
using platform::Scene;
using platform::Vector3;
using screens::Hex;

namespace {

// The row lies along x at the origin; the camera looks along +z from in front of it, so the
// centred ball comes towards it along -z.
constexpr float kBallScale = 3.2f;
constexpr float kPullTowardsCamera = -3;
// The centre of the unlock and select buttons, as a share of the canvas.
constexpr platform::Vector2 kButtonAnchor{0.5f, 0.13f};
// Close enough that the neighbours peek in from the screen's edges.
constexpr float kSpacing = 6.5f;

void Show(GameObject& o, platform::Mesh& mesh, platform::Material& material) {
    o.AddComponent<platform::MeshFilter>().mesh = &mesh;
    o.AddComponent<platform::MeshRenderer>().SetSharedMaterial(&material);
}

void BuildCamera(Scene& scene) {
    GameObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 1.6f, -24});
    cameraObject.transform().SetLocalEulerAngles({3, 0, 0});
    auto& camera = cameraObject.AddComponent<platform::Camera>();
    camera.fieldOfView = 50;
    camera.backgroundColor = Hex(0xBFE6FF);
}

// A floor in the track's colours under the row, and a podium under the centre slot.
void BuildStage(Scene& scene) {
    auto& ground = scene.CreateMaterial("Ground", Hex(0x9FD8F2));
    auto& edge = scene.CreateMaterial("Edge", Hex(0x4A5A78));
    auto& podiumTop = scene.CreateMaterial("Podium", Hex(0xFFF3B0));
    auto& floorMesh = scene.AddMesh(platform::MakeRoundedBox("floor", {90, 0.6f, 12}, 0.3f, 2));
    auto& baseMesh = scene.AddMesh(platform::MakeCube("base", {90.4f, 0.8f, 12.4f}));
    auto& podiumMesh = scene.AddMesh(platform::MakeCylinder("podium", 3.4f, 0.5f, 48));
    auto& rimMesh = scene.AddMesh(platform::MakeCylinder("rim", 3.7f, 0.3f, 48));

    const float ballBottom = -0.5f * kBallScale * 1.5f;
    GameObject& floor = scene.CreateObject("Floor");
    floor.transform().SetPosition({0, ballBottom - 0.8f, 2});
    Show(floor, floorMesh, ground);
    GameObject& base = scene.CreateObject("FloorBase");
    base.transform().SetPosition({0, ballBottom - 1.3f, 2});
    Show(base, baseMesh, edge);
    GameObject& rim = scene.CreateObject("PodiumRim");
    rim.transform().SetPosition({0, ballBottom - 0.4f, kPullTowardsCamera});
    Show(rim, rimMesh, edge);
    GameObject& podium = scene.CreateObject("Podium");
    podium.transform().SetPosition({0, ballBottom - 0.2f, kPullTowardsCamera});
    Show(podium, podiumMesh, podiumTop);
}

void BuildWidgets(Scene& scene, const GameArt& art, CharacterScroller& scroller) {
    using screens::Label;
    using screens::Node;
    using screens::Panel;
    using screens::Picture;
    using screens::Stretched;

    GameObject& canvas = scene.CreateObject("Canvas");
    // Expanded, the canvas keeps the reference's height share at every shape, as the camera's
    // vertical field of view keeps the row's; the gameplay scene's banner stays up here.
    auto& layout = canvas.AddComponent<platform::Canvas>();
    layout.screenMatchMode = platform::Canvas::ScreenMatchMode::Expand;
    // On a landscape screen the headings move up over the row, which the camera shows smaller.
    layout.landscapeReferenceResolution = {1920, 1080};
    layout.keepClearOfBanner = true;
    layout.keepInSafeArea = true;

    auto& back = screens::RoundButton(canvas, art, "BackBtn", {0, 1}, {120, -130}, 150,
                                      screens::kInk, IconKind::Home);
    back.onClick.Subscribe([&scroller] { scroller.BackBtn(); });
    screens::InLandscape(back.gameObject(), {0, 1}, {130, -130}, 1.15f);

    scroller.totalCoinsTxt = &screens::CoinCounter(canvas, art, "Coins");

    GameObject& title = Node(canvas, "Title", {0.5f, 1}, {0, -300}, {900, 140});
    Label(title, art, "Characters", 110, screens::kWhite, 6);
    screens::InLandscape(title, {0.5f, 1}, {0, -100});

    // Under the title: who is in the centre and what it costs.
    GameObject& name = Node(canvas, "Name", {0.5f, 1}, {0, -450}, {860, 130});
    scroller.characterNameTxt = &Label(name, art, "", 96, screens::kWhite, 6);
    screens::InLandscape(name, {0.5f, 1}, {0, -237});

    GameObject& price = Node(canvas, "Price", {0.5f, 1}, {0, -570}, {300, 100});
    screens::InLandscape(price, {0.5f, 1}, {0, -362});
    Panel(price, art, Hex(0x000000, 0.22f), false);
    GameObject& priceIcon = Node(price, "Icon", {0, 0.5f}, {58, 0}, {76, 76});
    Picture(priceIcon, art.Icon(IconKind::Coin), screens::kGold);
    GameObject& priceText = Node(price, "Text", {0.5f, 0.5f}, {30, 0}, {190, 90});
    scroller.characterPriceTxt = &Label(priceText, art, "0", 60);
    scroller.characterPriceUI = &price;

    // The big unlock button shows the price it asks. It and the select button sit at a share of
    // the height, as the camera's row does (its field of view is vertical), so they stay under
    // the podium from tall phones to landscape windows.
    GameObject& unlock = Node(canvas, "UnlockBtn", kButtonAnchor, {0, 0}, {640, 180});
    Panel(unlock, art, screens::kOrange);
    GameObject& lock = Node(unlock, "Lock", {0, 0.5f}, {100, 0}, {110, 110});
    Picture(lock, art.Icon(IconKind::Lock), screens::kWhite);
    GameObject& unlockCoin = Node(unlock, "Coin", {1, 0.5f}, {-100, 0}, {100, 100});
    Picture(unlockCoin, art.Icon(IconKind::Coin), screens::kGold);
    GameObject& unlockText = Node(unlock, "Text", {0.5f, 0.5f}, {0, 0}, {340, 140});
    scroller.unlockPriceTxt = &Label(unlockText, art, "0", 96);
    auto& unlockButton = unlock.AddComponent<platform::Button>();
    unlockButton.pressedScale = 0.95f;
    unlockButton.onClick.Subscribe([&scroller] { scroller.UnlockBtn(); });
    scroller.unlockButtonObject = &unlock;
    scroller.unlockBtn = &unlockButton;

    auto& select = screens::PillButton(canvas, art, "SelectBtn", kButtonAnchor, {0, 0}, {640, 180},
                                       screens::kTeal, "Select");
    select.onClick.Subscribe([&scroller] { scroller.SelectBtn(); });
    scroller.selectButonObject = &select.gameObject();
}

}  // namespace

void BuildCharacterScene(Scene& scene, const GameContent& content) {
    BuildAppManagers(scene, content);
    BuildCamera(scene);
    BuildStage(scene);

    GameObject& screen = scene.CreateObject("CharacterScroller");
    auto& scroller = screen.AddComponent<CharacterScroller>();
    scroller.originalScale = Vector3::One() * kBallScale;
    scroller.movingAmount = kPullTowardsCamera;
    scroller.spaceBetweenCharacters = kSpacing;
    scroller.lockedColor = Hex(0x1B1D2A);
    screen.AddComponent<CharacterKeys>().scroller = &scroller;
    screen.AddComponent<CharacterEscap>();

    const GameArt& art = content.Art(scene.engine().log());
    BuildWidgets(scene, art, scroller);
    // Select asks for this ad.
    BuildUnityFullScreenAd(scene, content.ads, art);
}
