// The gameplay scene as authored: managers, the ball, the camera, the track's templates, the
// end platform and the recycler.

#include <array>

#include "autopilot/Autopilot.hpp"
#include "game/EndPlatformController.hpp"
#include "game/FollowTarget.hpp"
#include "game/GameManager.hpp"
#include "game/ObjectReseter.hpp"
#include "game/PlatformController.hpp"
#include "game/TrackMeasures.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/graphics/Meshes.hpp"
#include "platform/graphics/TextLabel.hpp"
#include "platform/graphics/TrailRenderer.hpp"
#include "platform/math/Vector2.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "player/CameraController.hpp"
#include "player/DesktopControls.hpp"
#include "player/ItemController.hpp"
#include "player/MobileInputSwipe.hpp"
#include "player/ObstacleController.hpp"
#include "player/PlayerController.hpp"
#include "scenes/GameScenes.hpp"

using platform::Color;
using platform::GameObject;
using platform::Material;
using platform::Mesh;
using platform::Scene;
using platform::Vector3;

namespace {

using track::kCellHeight;
using track::kCellLength;
using track::kPieceLength;

Color Hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
            1};
}

constexpr Vector3 kCellSize{1.9f, kCellHeight, 3.9f};
constexpr float kCellRadius = 0.12f;
// Where the plainer far cell takes over: the fog has begun there, and the rounding is a couple of
// pixels.
constexpr Vector3 kFarCellSize{kCellSize.x, kCellHeight, kCellLength};
constexpr float kFarCellDistance = 45;
constexpr Vector3 kBaseSize{6.3f, 0.4f, kPieceLength};
constexpr float kEndLength = 40;
constexpr Vector3 kEndFloorSize{5.9f, kCellHeight, kEndLength - 0.1f};

// Where a rounded cell of this size, centred at x and z, stands on the base: its bottom face,
// inside the rounding.
platform::TopArea Footprint(platform::Vector2 center, platform::Vector2 size) {
    const float x = size.x * 0.5f - kCellRadius;
    const float z = size.y * 0.5f - kCellRadius;
    return {center.x - x, center.x + x, center.y - z, center.y + z};
}

// The same mesh moved so that its origin sits where the object stands (a cell's top, an
// obstacle's foot).
std::unique_ptr<Mesh> Shifted(std::unique_ptr<Mesh> mesh, Vector3 by) {
    std::vector<platform::Vertex> vertices = mesh->vertices();
    for (platform::Vertex& v : vertices) v.position += by;
    std::vector<std::uint32_t> indices = mesh->indices();
    auto shifted = std::make_unique<Mesh>(mesh->name(), std::move(vertices), std::move(indices));
    shifted->SetFaceted(mesh->faceted());
    return shifted;
}

platform::MeshRenderer& Show(GameObject& o, Mesh& mesh, Material& material) {
    o.AddComponent<platform::MeshFilter>().mesh = &mesh;
    auto& renderer = o.AddComponent<platform::MeshRenderer>();
    renderer.SetSharedMaterial(&material);
    return renderer;
}

struct Look {
    Material* ground;
    Material* edge;
    Material* obstacle;
    Material* coin;
    Material* magnet;
    Material* metal;
    Material* ball;
    Material* wall;
    Material* label;
    Mesh* cell;
    Mesh* base;
    Mesh* block;
    Mesh* coinDisc;
    Mesh* horseshoe;
    Mesh* tip;
    Mesh* sphere;
    Mesh* endBase;
    Mesh* endCells;
    Mesh* finishLine;
    Mesh* post;
    Mesh* banner;
};

}  // namespace

// The track's meshes: they never change, so they are made at the first load and kept for the
// run; every reload shows the same ones (and a renderer keeps them on the GPU).
struct TrackMeshes {
    std::unique_ptr<Mesh> cell, cellFar, base, block, coinDisc, horseshoe, tip, sphere, endBase,
        endCells, finishLine, post, banner;
};

namespace {

const TrackMeshes& MakeTrackMeshes(const GameContent& content) {
    if (content.trackMeshes) return *content.trackMeshes;
    auto m = std::make_shared<TrackMeshes>();
    // The camera follows the ball from behind and above: a cell's back and bottom never face it,
    // and a rasterizer pays for every triangle it has to turn away.
    constexpr unsigned kCellSides =
        platform::kAllSides & ~(platform::kSideBack | platform::kSideBottom);
    m->cell = Shifted(platform::MakeRoundedBox("cell", kCellSize, kCellRadius, 2, kCellSides),
                      {0, -kCellHeight * 0.5f, 0});
    // The base's top shows beside the cells, along the grooves between the lanes (seen along
    // their length) and in front of the first row (where the track starts). Under a lane's
    // cells it is never seen: under their footprints (their bottoms, inside the rounding) nor
    // across the view in the narrow grooves between rows and pieces.
    std::array<platform::TopArea, track::kLaneCount> lanes{};
    std::size_t n = 0;
    for (float x : track::kLaneXs) {
        const float z = kCellLength * 0.5f - kPieceLength * 0.5f;
        platform::TopArea lane = Footprint({x, z}, {kCellSize.x, kCellSize.z});
        lane.maxZ = kBaseSize.z * 0.5f;
        lanes[n++] = lane;
    }
    m->base = platform::MakeBoxUnder("base", kBaseSize, lanes);
    // With its cells on it, no view gets through it: the sky behind need not be drawn.
    m->base->SetSolid(true);
    m->cell->SetGround(true);
    // From afar a lane's cells read as one strip, their row grooves a pixel or less: plain
    // boxes a whole row long, which leave no groove and have 8 triangles instead of 72.
    m->cellFar = Shifted(platform::MakeRoundedBox("cellFar", kFarCellSize, 0, 0, kCellSides),
                         {0, -kCellHeight * 0.5f, 0});
    m->cell->SetFarDetail(m->cellFar.get(), kFarCellDistance);
    m->base->SetGround(true);
    m->block =
        Shifted(platform::MakeRoundedBox("block", {1.6f, 1.2f, 1.0f}, 0.15f, 2), {0, 0.6f, 0});
    m->coinDisc = platform::MakeCylinder("coin", 0.35f, 0.08f, 24);
    m->horseshoe = platform::MakeTorus("horseshoe", 0.3f, 0.1f, 16, 8, 180);
    m->tip = platform::MakeCube("tip", {0.2f, 0.16f, 0.2f});
    m->sphere = platform::MakeSphere("ball", 0.5f, 16, 24);
    const std::array<platform::TopArea, 1> endFootprint{
        Footprint({0, 0}, {kEndFloorSize.x, kEndFloorSize.z})};
    m->endBase =
        platform::MakeBoxUnder("endBase", {kBaseSize.x, kBaseSize.y, kEndLength}, endFootprint);
    m->endBase->SetSolid(true);
    m->endBase->SetGround(true);
    m->endCells = Shifted(platform::MakeRoundedBox("endFloor", kEndFloorSize, kCellRadius, 2),
                          {0, -kCellHeight * 0.5f, 0});
    m->endCells->SetGround(true);
    m->finishLine = platform::MakeCube("finishLine", {5.9f, 0.02f, 0.6f});
    m->post = platform::MakeCylinder("post", 0.18f, 4.2f, 16);
    m->banner = platform::MakeRoundedBox("banner", {7.2f, 1.2f, 0.4f}, 0.15f, 2);
    content.trackMeshes = m;
    return *m;
}

// Materials are the scene's own: a level recolours the ground and the obstacles.
Look MakeLook(Scene& scene, const GameContent& content) {
    Look l{};
    l.ground = &scene.CreateMaterial("Ground", Hex(0x9FD8F2));
    l.edge = &scene.CreateMaterial("Edge", Hex(0x4A5A78));
    l.obstacle = &scene.CreateMaterial("Obstacle", Hex(0xF25C54));
    l.coin = &scene.CreateMaterial("Coin", Hex(0xFFC93C));
    l.coin->SetEmission({0.35f, 0.25f, 0.02f, 1});
    l.magnet = &scene.CreateMaterial("Magnet", Hex(0xE63946));
    l.metal = &scene.CreateMaterial("Metal", Hex(0xE8EEF2));
    l.ball = &scene.CreateMaterial("Ball", Hex(0xFFFFFF));
    l.wall = &scene.CreateMaterial("EndWall", Hex(0xFFF3B0));
    l.label = &scene.CreateMaterial("Label", Hex(0x3D405B));

    const TrackMeshes& m = MakeTrackMeshes(content);
    l.cell = m.cell.get();
    l.base = m.base.get();
    l.block = m.block.get();
    l.coinDisc = m.coinDisc.get();
    l.horseshoe = m.horseshoe.get();
    l.tip = m.tip.get();
    l.sphere = m.sphere.get();
    l.endBase = m.endBase.get();
    l.endCells = m.endCells.get();
    l.finishLine = m.finishLine.get();
    l.post = m.post.get();
    l.banner = m.banner.get();
    return l;
}

void BuildPlatformPiece(GameObject& root, const Look& l) {
    auto& piece = root.AddComponent<PlatformController>();
    constexpr int kCells = track::kRowsPerPiece * track::kLaneCount;
    root.transform().ReserveChildren(kCells + 2);
    piece.grounds.reserve(kCells);
    // First child: its length along z is the piece's length.
    GameObject& base = root.CreateChild("Base");
    base.transform().SetLocalPosition({0, -kCellHeight - 0.2f, kPieceLength * 0.5f});
    Show(base, *l.base, *l.edge);
    for (int row = 0; row < track::kRowsPerPiece; ++row) {
        for (int lane = -1; lane <= 1; ++lane) {
            GameObject& cell = root.CreateChild("Ground");
            cell.transform().SetLocalPosition({static_cast<float>(lane) * track::kLaneWidth, 0,
                                               kCellLength * (static_cast<float>(row) + 0.5f)});
            piece.grounds.push_back(&Show(cell, *l.cell, *l.ground));
        }
    }
    // The floor the ball's ray finds, and what the recycler recognises a piece by.
    GameObject& floor = root.CreateChild("Floor");
    floor.SetTag("Respawn");
    auto& box = floor.AddComponent<platform::BoxCollider>();
    box.center = {0, -0.45f, kPieceLength * 0.5f};
    box.size = {6, 0.9f, kPieceLength};
}

void BuildObstacle(GameObject& root, const Look& l) {
    root.SetTag("Finish");
    root.AddComponent<ObstacleController>();
    Show(root, *l.block, *l.obstacle);
    auto& box = root.AddComponent<platform::BoxCollider>();
    box.center = {0, 0.6f, 0};
    box.size = {1.6f, 1.2f, 1.0f};
}

// A collectible: the item and the trigger the ball touches, centred at ball height.
void BuildItem(GameObject& root, ItemType type, float radius) {
    root.AddComponent<ItemController>().itemType = type;
    auto& trigger = root.AddComponent<platform::SphereCollider>();
    trigger.isTrigger = true;
    trigger.center = {0, 0.3f, 0};
    trigger.radius = radius;
}

void BuildCoin(GameObject& root, const Look& l) {
    BuildItem(root, ItemType::COIN, 0.45f);
    GameObject& model = root.CreateChild("Model");
    model.transform().SetLocalPosition({0, 0.3f, 0});
    model.transform().SetLocalEulerAngles({90, 0, 0});  // face the ball
    Show(model, *l.coinDisc, *l.coin);
}

void BuildMagnet(GameObject& root, const Look& l) {
    BuildItem(root, ItemType::MAGNET, 0.5f);
    GameObject& model = root.CreateChild("Model");
    model.transform().SetLocalPosition({0, 0.25f, 0});
    model.transform().SetLocalEulerAngles({0, 0, 180});  // open end down
    Show(model, *l.horseshoe, *l.magnet);
    for (float x : {-0.3f, 0.3f}) {
        GameObject& tip = model.CreateChild("Tip");
        tip.transform().SetLocalPosition({x, -0.05f, 0});
        Show(tip, *l.tip, *l.metal);
    }
}

// A one-shot burst: `count` particles living `lifetime` seconds (the multiplier the game waits).
struct BurstLook {
    float lifetime;
    float speedMin, speedMax;
    float sizeMin, sizeMax;
    Color color;
    float gravity;
    int count;
};

platform::ParticleSystem& AddBurst(GameObject& o, const BurstLook& b) {
    auto& p = o.AddComponent<platform::ParticleSystem>();
    p.main.startLifetimeMin = p.main.startLifetimeMax = 1;
    p.main.startLifetimeMultiplier = b.lifetime;
    p.main.startSpeedMin = b.speedMin;
    p.main.startSpeedMax = b.speedMax;
    p.main.startSizeMin = b.sizeMin;
    p.main.startSizeMax = b.sizeMax;
    p.main.startColor = b.color;
    p.main.gravityModifier = b.gravity;
    p.main.maxParticles = b.count + b.count / 2;
    p.emission.burstCount = b.count;
    return p;
}

void BuildCoinBurst(GameObject& root) {
    auto& p = AddBurst(root, {0.5f, 2.5f, 4.5f, 0.08f, 0.16f, Hex(0xFFD65C), 0.6f, 16});
    p.shape.kind = platform::ParticleSystem::Shape::Sphere;
    p.shape.radius = 0.15f;
}

// The finish: a long floor (the ball rolls on while the screen fades), a gate across it whose
// invisible wall the ball's ray meets (a ball that jumps over it passes at its plane), and the
// next level's number on the gate's banner.
EndPlatformController& BuildEndPlatform(Scene& scene, const Look& l) {
    constexpr float kLength = kEndLength;
    constexpr float kGateZ = 8;
    GameObject& root = scene.CreateObject("EndPlatform");
    auto& end = root.AddComponent<EndPlatformController>();
    GameObject& base = root.CreateChild("Base");
    base.transform().SetLocalPosition({0, -kCellHeight - 0.2f, kLength * 0.5f});
    Show(base, *l.endBase, *l.edge);
    GameObject& floor = root.CreateChild("Floor");
    floor.transform().SetLocalPosition({0, 0, kLength * 0.5f});
    Show(floor, *l.endCells, *l.ground);
    auto& ground = floor.AddComponent<platform::BoxCollider>();
    ground.center = {0, -0.45f, 0};
    ground.size = {6, 0.9f, kLength};

    GameObject& line = root.CreateChild("FinishLine");
    line.transform().SetLocalPosition({0, 0.01f, kGateZ});
    Show(line, *l.finishLine, *l.wall);

    GameObject& wall = root.CreateChild("Wall");
    wall.SetTag("EndWall");
    wall.transform().SetLocalPosition({0, 1.5f, kGateZ});
    auto& wallBox = wall.AddComponent<platform::BoxCollider>();
    wallBox.size = {7, 4, 0.3f};
    end.endWall = &wallBox;

    for (float x : {-3.4f, 3.4f}) {
        GameObject& post = root.CreateChild("Post");
        post.transform().SetLocalPosition({x, 1.6f, kGateZ});
        Show(post, *l.post, *l.wall);
    }
    GameObject& banner = root.CreateChild("Banner");
    banner.transform().SetLocalPosition({0, 3.4f, kGateZ});
    Show(banner, *l.banner, *l.wall);

    GameObject& label = root.CreateChild("Label");
    label.transform().SetLocalPosition({0, 3.4f, kGateZ - 0.35f});
    auto& text = label.AddComponent<platform::TextLabel>();
    text.color = l.label->color();
    text.fontSize = 0.9f;
    end.nextLevelText = &text;
    return end;
}

PlayerController& BuildBall(Scene& scene, const Look& l) {
    GameObject& root = scene.CreateObject("Player");
    root.SetTag("Player");
    auto& ball = root.AddComponent<PlayerController>();
    root.AddComponent<platform::SphereCollider>().radius = 0.5f;
    root.AddComponent<platform::Rigidbody>();

    GameObject& model = root.CreateChild("Model");
    Show(model, *l.sphere, *l.ball);
    ball.meshRender = model.GetComponent<platform::MeshRenderer>();
    ball.meshFilter = model.GetComponent<platform::MeshFilter>();

    GameObject& magnet = root.CreateChild("MagnetVisual");
    magnet.transform().SetLocalPosition({0, 1.0f, 0});
    magnet.transform().SetLocalEulerAngles({0, 0, 180});
    Show(magnet, *l.horseshoe, *l.magnet);
    ball.magnet = &magnet;

    // Along the ground, so the ribbon trails behind the ball instead of covering it.
    GameObject& trail = root.CreateChild("Trail");
    trail.transform().SetLocalPosition({0, -0.45f, 0});
    auto& ribbon = trail.AddComponent<platform::TrailRenderer>();
    ribbon.startWidth = 0.7f;
    ribbon.startColor = {1, 1, 1, 0.6f};
    ball.trail = &trail;

    GameObject& explode = root.CreateChild("Explode");
    auto& burst = AddBurst(explode, {1, 3, 7, 0.12f, 0.25f, l.ball->color(), 1, 32});
    ball.playerExplode = &burst;
    return ball;
}

}  // namespace

void BuildGameplayScene(Scene& scene, const GameContent& content, const SceneOptions& options) {
    BuildAppManagers(scene, content);
    Look look = MakeLook(scene, content);

    PlayerController& ball = BuildBall(scene, look);

    GameObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 4.2f, -6.5f});
    cameraObject.transform().SetLocalEulerAngles({20, 0, 0});
    auto& camera = cameraObject.AddComponent<platform::Camera>();
    camera.backgroundColor = Hex(0xBFE6FF);
    cameraObject.AddComponent<CameraController>();

    GameObject& inputObject = scene.CreateObject("Input");
    inputObject.AddComponent<MobileInputSwipe>();
    inputObject.AddComponent<DesktopControls>();
    if (options.autopilot) inputObject.AddComponent<Autopilot>();

    GameObject& recycler = scene.CreateObject("Recycler");
    recycler.transform().SetPosition({0, 0, -20});
    recycler.AddComponent<ObjectReseter>();
    auto& volume = recycler.AddComponent<platform::BoxCollider>();
    volume.isTrigger = true;
    volume.size = {40, 30, 1};
    recycler.AddComponent<platform::Rigidbody>();
    recycler.AddComponent<FollowTarget>().target = &ball.transform();

    BuildGameplayUi(scene, content);
    BuildGameplayAds(scene, content);

    GameObject& managerObject = scene.CreateObject("GameManager");
    auto& manager = managerObject.AddComponent<GameManager>();
    manager.levelsData = content.levels.levelsData;
    manager.savedLevels = content.levels.savedLevels;
    manager.testingLevel = content.levels.testingLevel;
    manager.groundMaterial = look.ground;
    manager.obstacleMaterial = look.obstacle;
    manager.player = &ball.transform();
    manager.endPlatformControl = &BuildEndPlatform(scene, look);
    manager.platformPrefab =
        &scene.CreateTemplate("Platform", [look](GameObject& o) { BuildPlatformPiece(o, look); });
    manager.obstaclePrefab =
        &scene.CreateTemplate("Obstacle", [look](GameObject& o) { BuildObstacle(o, look); });
    manager.coinPrefab =
        &scene.CreateTemplate("Coin", [look](GameObject& o) { BuildCoin(o, look); });
    manager.magnetPrefab =
        &scene.CreateTemplate("Magnet", [look](GameObject& o) { BuildMagnet(o, look); });
    manager.coinExplodePrefab =
        &scene.CreateTemplate("CoinExplode", [](GameObject& o) { BuildCoinBurst(o); });
}
