// The character screen and the ball wearing a character as a player sees them in the desktop
// window: runs the real scenes in fixed 1/60 s steps with scripted keys, drags and taps, writes
// the picture and checks it where the row, its buttons and the ball are drawn.
//
//   character_screens SCENARIO FILE.png
//   SCENARIO: rest | drag | locked | bought | wear
//   wear writes FILE-N.png (FILE without its .png) for each worn character N.

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "WindowShots.hpp"
#include "characters/CharacterInfo.hpp"
#include "characters/CharacterManager.hpp"
#include "characters/CharacterScroller.hpp"
#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/EngineConfig.hpp"
#include "platform/core/Screen.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/ui/RectTransform.hpp"
#include "player/PlayerController.hpp"
#include "scenes/GameScenes.hpp"
#include "ui/CoinManager.hpp"

using platform::GameObject;
using platform::Key;
using platform::Rect;
using platform::Vector3;
using Colour = std::array<double, 3>;

namespace {

// Wear runs through Wear(), which loads the gameplay scene once per character in kWorn. The other
// four share Carousel(), which sets up the character scene once and branches on the value twice:
// before the picture to feed input, and after it to pick the checks.
enum class Scenario { Rest, Drag, Locked, Bought, Wear };

// Priced and bright, so its locked tint and its own look tell apart.
constexpr int kOnSale = 6;
// Three looks far apart in colour: stripes, a pool ball, a ringed planet.
constexpr std::array<int, 3> kWorn = {1, 4, 9};

// The inner part of a drawn ball, where only the ball shows.
Rect DrawnRect(platform::Engine& engine, const platform::MeshRenderer* renderer) {
    // Projects the centre of the bounds and the point straight above it at the top; their distance
    // in y is the ball's radius on screen. Half a side is 0.6 of that, so the corners lie at about
    // 0.85 of the radius, still inside the disc. With the centre at y 700 and the top at 800 the
    // square is 120 px wide, and Mean trims 2 px more from each side.
    const platform::Camera* camera = platform::Camera::main(engine);
    // An empty rectangle holds no pixels, so Mean gives black for it rather than an error.
    if (!renderer || !camera) return {};
    const platform::Bounds b = renderer->bounds();
    const Vector3 c = camera->WorldToScreenPoint(b.center);
    const Vector3 top = camera->WorldToScreenPoint(b.center + Vector3{0, b.extents.y, 0});
    const float r = std::fabs(top.y - c.y) * 0.6f;
    return {c.x - r, c.y - r, 2 * r, 2 * r};
}

const platform::MeshRenderer* Drawn(const GameObject& copy) {
    return copy.GetComponent<platform::MeshRenderer>();
}

// A null widget, or one without a RectTransform, gives an empty rectangle.
Rect WidgetRect(const GameObject* widget) {
    const auto* rect = widget ? widget->GetComponent<platform::RectTransform>() : nullptr;
    return rect ? rect->screenRect() : Rect{};
}

// Asks for the state in the hierarchy, so a widget under an inactive parent counts as hidden, and
// so does a null one.
bool Shown(const GameObject* o) {
    return o && o->activeInHierarchy();
}

// The select button's teal against the sky, the stage and the unlock button's orange.
bool Teal(const Colour& c) {
    // Green and blue must both lead red by more than 60: (40, 180, 170) leads by 140 and 130 and
    // passes, while any grey leads by 0.
    return c[1] - c[0] > 60 && c[2] - c[0] > 60;
}
bool Orange(const Colour& c) {
    // Red must lead blue by more than 80. Teal needs blue ahead of red, so no colour passes both
    // tests.
    return c[0] - c[2] > 80;
}
// The locked tint, lit.
bool Dark(const Colour& c) {
    // Every channel must be low: a deep red such as (200, 30, 30) is not dark.
    return c[0] < 80 && c[1] < 80 && c[2] < 80;
}

// Writes the frame of the last Step and loads it back, so the checks judge the file itself, not
// the frame in memory.
bool Shoot(shots::WindowRun& run, const std::string& path, shots::Pixels& shot) {
    std::string error;
    if (!run.Write(path.c_str(), error) || !shot.Load(path.c_str())) {
        std::fprintf(stderr, "character_screens: no picture %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

// Lets the row settle, keeps a picture and the widget places at rest, plays the scenario's input,
// takes the picture and only then checks. No step runs between the picture and the checks of the
// game's state, except in Rest, which steps once more after its first checks.
int Carousel(Scenario scenario, platform::Engine& engine, shots::WindowRun& run,
             const std::string& path) {
    engine.scenes().LoadNow(*engine.scenes().registry().Find(SceneIndex::Character));
    run.Steps(40);  // laid out, the centred ball spinning
    GameObject* screenObject = engine.activeScene().Find("CharacterScroller");
    CharacterScroller* scroller =
        screenObject ? screenObject->GetComponent<CharacterScroller>() : nullptr;
    auto* wallet = Quillmoor::CoinManager::Instance();
    // Index kOnSale is read below, so the roster needs at least 7 characters.
    if (!scroller || !wallet || scroller->listCharacter.size() <= kOnSale) {
        std::fprintf(stderr, "character_screens: no character screen with its roster\n");
        return 1;
    }
    const float width = static_cast<float>(engine.screen().width);
    const float height = static_cast<float>(engine.screen().height);
    shots::Pixels rest, before, shot;
    // Taken before any input: Drag and Locked compare their pictures with this one.
    run.Read(rest);
    // These three rectangles stay fixed for the whole run. Later checks look at the same places
    // after the row has moved or a widget was hidden, so they must be measured while the first
    // character is centred.
    const Rect centre = DrawnRect(engine, Drawn(*scroller->currentCharacter));
    const Rect price = WidgetRect(scroller->characterPriceUI);
    const Rect button = WidgetRect(scroller->selectButonObject);
    shots::Checks checks;

    GameObject& onSale = *scroller->listCharacter[kOnSale];
    CharacterInfo& sale = *onSale.GetComponent<CharacterInfo>();
    // Noted before the price is added, so in Bought an equal balance at the end means exactly the
    // price was spent.
    const std::int32_t coins = wallet->Coins();
    if (scenario == Scenario::Drag) {
        // A finger pressed in the middle and moved left, still down: the row moves by the
        // finger's travel as a share of the window's width, here about half the space between
        // two characters.
        const float x = width * 0.65f, y = height * 0.6f;
        // Scales 11 units of the reference width to this window's pixels; the 12 moves add up to
        // 132 such units at any window width.
        const float step = 11.0f * width / CharacterScroller::kDragReferenceWidth;
        run.script.Press(x, y);
        for (int k = 1; k <= 12; ++k) run.script.Move(x - step * static_cast<float>(k), y);
        // One frame for the press and one for each of the 12 moves. No release is scripted, so the
        // button is still down when the checks ask for it.
        run.Steps(13);
    }
    if (scenario == Scenario::Locked || scenario == Scenario::Bought) {
        // Earned in earlier runs: exactly its price.
        if (scenario == Scenario::Bought) wallet->AddCoins(sale.characterPrice);
        // One press per character from the first to kOnSale, with a wait after each so the row can
        // follow.
        for (int i = 0; i < kOnSale; ++i) run.script.Key(Key::Right).Wait(20);
        // 22 frames for each press, the 20 waited and two over, then 40 for the row to settle: 6 *
        // 22 + 40 = 172.
        run.Steps(kOnSale * 22 + 40);
    }
    if (scenario == Scenario::Bought) {
        // Must come before the tap: Read gives only the last frame drawn, and the checks need the
        // look before the purchase.
        run.Read(before);
        checks.Expect(scroller->currentCharacter == &onSale && Shown(scroller->unlockButtonObject),
                      "with the price in the wallet the unlock button is offered");
        const platform::Vector2 tap = WidgetRect(scroller->unlockButtonObject).center();
        run.script.Tap(tap.x, tap.y);
        run.Steps(40);
    }
    if (!Shoot(run, path, shot)) return 1;

    switch (scenario) {
        case Scenario::Rest: {
            checks.Expect(Shown(scroller->selectButonObject) && !Shown(scroller->characterPriceUI),
                          "a free character is centred with the select button and no price");
            checks.Expect(Teal(shot.Mean(button)), "the select button is drawn under the row");
            // The same frame without the centred copy: the ball is what fills the centre.
            scroller->currentCharacter->SetActive(false);
            // Hiding the copy shows only in a newly drawn frame, so a step is needed before
            // reading. The picture in the file is already taken and keeps the ball.
            run.Step();
            shots::Pixels without;
            run.Read(without);
            scroller->currentCharacter->SetActive(true);
            checks.Expect(shots::ColourDistance(shot.Mean(centre), without.Mean(centre)) > 40,
                          "the centred character is drawn in the centre of the row");
            break;
        }
        case Scenario::Drag: {
            const GameObject* nearest = scroller->GetNearestCharacter();
            // Distance of the nearest character from the centre position, as a share of the
            // spacing: 2 units off with a spacing of 4 gives 0.5. With no nearest character it is
            // 0, which fails the range check below.
            const float off =
                nearest
                    ? std::fabs(nearest->transform().position().x - scroller->characterPosition.x) /
                          scroller->spaceBetweenCharacters
                    : 0;
            checks.Expect(scroller->isMoving && engine.input().GetMouseButton(0),
                          "the row is being dragged");
            checks.Expect(off > 0.3f && off < 0.7f, "the row stands between two characters");
            checks.Expect(shots::ColourDistance(shot.Mean(centre), rest.Mean(centre)) > 40,
                          "the centre of the row has moved on from the picture at rest");
            break;
        }
        case Scenario::Locked: {
            checks.Expect(scroller->currentCharacter == &onSale && !sale.IsUnlocked(),
                          "a locked character is centred");
            checks.Expect(
                Shown(scroller->characterPriceUI) && !Shown(scroller->unlockButtonObject) &&
                    !scroller->unlockBtn->interactable && !Shown(scroller->selectButonObject),
                "its price is shown; below the price no button is offered");
            // Measured afresh from the copy now centred, as the rectangle taken at rest belongs to
            // the first character.
            checks.Expect(Dark(shot.Mean(DrawnRect(engine, Drawn(onSale)))),
                          "the centred copy is drawn in the locked tint");
            checks.Expect(shots::ColourDistance(shot.Mean(price), rest.Mean(price)) > 20,
                          "the price tag is drawn, where a free character has none");
            checks.Expect(!Teal(shot.Mean(button)) && !Orange(shot.Mean(button)),
                          "no button is drawn under the row");
            break;
        }
        case Scenario::Bought: {
            checks.Expect(sale.IsUnlocked() && wallet->Coins() == coins,
                          "the tap bought the character with its price");
            checks.Expect(Shown(scroller->selectButonObject) &&
                              !Shown(scroller->unlockButtonObject) &&
                              Shown(scroller->characterPriceUI),
                          "the select button replaces the unlock button; the price stays");
            // One rectangle serves both pictures, since the row had settled on this character
            // before the tap.
            const Rect ball = DrawnRect(engine, Drawn(onSale));
            checks.Expect(Dark(before.Mean(ball)) && !Dark(shot.Mean(ball)),
                          "the copy turns from the locked tint to its own look");
            // Both buttons are looked for in the select button's rectangle, so this also relies on
            // the unlock button covering that place.
            checks.Expect(Orange(before.Mean(button)) && Teal(shot.Mean(button)),
                          "the orange unlock button is drawn, then the teal select button");
            break;
        }
        // main sends Wear elsewhere; the case only keeps the switch complete.
        case Scenario::Wear:
            break;
    }
    return checks.ok() ? 0 : 1;
}

// Plays a fresh run for each worn character in the same engine and window, saves a picture of
// each, and compares the ball's colours once all are known.
int Wear(platform::Engine& engine, shots::WindowRun& run, const std::string& path) {
    shots::Checks checks;
    std::array<Colour, kWorn.size()> worn{};
    for (std::size_t i = 0; i < kWorn.size(); ++i) {
        // The choice as the character screen stores it, read when the gameplay scene starts.
        engine.prefs().SetInt(CharacterManager::Selected_Character_Key, kWorn[i]);
        engine.scenes().LoadNow(*engine.scenes().registry().Find(SceneIndex::Gameplay));
        run.Steps(10);
        run.script.Key(Key::Enter);  // the title's play button
        run.Steps(60);
        const auto* manager = CharacterManager::Instance();
        const PlayerController* ball = PlayerController::Instance();
        const GameManager* game = GameManager::Instance();
        // The last entry of kWorn stands for the largest index, so that list must stay in
        // ascending order; with 9 last the roster needs at least 10 characters.
        if (!manager || !ball || !game ||
            manager->characters.size() <= static_cast<std::size_t>(kWorn.back())) {
            std::fprintf(stderr, "character_screens: no gameplay scene with its roster\n");
            return 1;
        }
        const GameObject& look = *manager->characters[static_cast<std::size_t>(kWorn[i])];
        // Puts the number before the extension and keeps the directory: out/ball.png becomes
        // out/ball-4.png for character 4.
        std::filesystem::path file(path);
        file.replace_filename(file.stem().string() + "-" + std::to_string(kWorn[i]) +
                              file.extension().string());
        shots::Pixels shot;
        if (!Shoot(run, file.string(), shot)) return 1;
        checks.Expect(game->GameState() == GameState::Playing, "the run is in play");
        // Compares the shared material itself, so this holds or fails apart from light and colour,
        // which the picture covers.
        checks.Expect(ball->meshRender->sharedMaterial() ==
                          look.GetComponent<platform::MeshRenderer>()->sharedMaterial(),
                      "the ball wears the stored character");
        worn[i] = shot.Mean(DrawnRect(engine, ball->meshRender));
        std::printf("character %d: ball %.0f %.0f %.0f\n", kWorn[i], worn[i][0], worn[i][1],
                    worn[i][2]);
    }
    bool apart = true;
    // Visits each pair once, for three characters (0,1), (0,2) and (1,2); a single pair too close
    // in colour fails the check.
    for (std::size_t a = 0; a < worn.size(); ++a) {
        for (std::size_t b = a + 1; b < worn.size(); ++b) {
            apart = apart && shots::ColourDistance(worn[a], worn[b]) > 25;
        }
    }
    checks.Expect(apart, "the ball is drawn in each character's colours");
    return checks.ok() ? 0 : 1;
}

// Names must match exactly; anything else gives no value, which main answers with the usage text.
std::optional<Scenario> Parse(std::string_view name) {
    if (name == "rest") return Scenario::Rest;
    if (name == "drag") return Scenario::Drag;
    if (name == "locked") return Scenario::Locked;
    if (name == "bought") return Scenario::Bought;
    if (name == "wear") return Scenario::Wear;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it is there; too few arguments and
    // an unknown name end in the same usage message.
    const std::optional<Scenario> scenario = argc >= 3 ? Parse(argv[1]) : std::nullopt;
    if (!scenario) {
        std::fprintf(stderr, "usage: character_screens rest|drag|locked|bought|wear FILE.png\n");
        return 2;
    }
    std::string error;
    std::optional<GameContent> content = LoadGameContent(DefaultContentDirectory(), error);
    if (!content) {
        std::fprintf(stderr, "character_screens: %s\n", error.c_str());
        return 2;
    }
    platform::EngineConfig config;
    config.scenes = MakeGameScenes(*content);
    platform::Engine engine(std::move(config));
    engine.log().SetEcho(true);
    engine.log().SetEchoLevel(platform::LogLevel::Warning);

    // Declared after the engine so that it is destroyed first: its destructor still calls the
    // engine to remove the frame drawer.
    shots::WindowRun run(engine);
    if (!run.Open(error)) {
        std::fprintf(stderr, "character_screens: %s\n", error.c_str());
        return 1;
    }
    // Exit status 0 means every check held and 1 a failed check, window, scene or picture; 2 is
    // kept for bad arguments and content that does not load.
    return *scenario == Scenario::Wear ? Wear(engine, run, argv[2])
                                       : Carousel(*scenario, engine, run, argv[2]);
}
