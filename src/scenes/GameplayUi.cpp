// The gameplay scene's screens as authored: a 1080×1920 portrait canvas (1920×1080 on a
// landscape screen, where the screens spread to the sides of the track) with the in-game
// display, the title and game-over screen, the revive offer, the pause countdown, the level
// fade and the coin-reward panel. Shapes and icons are drawn by code, so no image files ship.

#include <functional>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/ui/Animator.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RawImage.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Shapes.hpp"
#include "platform/ui/Text.hpp"
#include "scenes/GameScenes.hpp"
#include "scenes/ScreenWidgets.hpp"
#include "shell/BackKeyDialog.hpp"
#include "ui/RewardedCoinsController.hpp"
#include "ui/ShareButton.hpp"
#include "ui/ShareNote.hpp"
#include "ui/SharePreview.hpp"
#include "ui/UIManager.hpp"

using platform::Color;
using platform::GameObject;
using platform::IconKind;
using platform::Texture;
using platform::Vector2;

namespace {

using screens::Backdrop;
using screens::Hex;
using screens::InLandscape;
using screens::kBlue;
using screens::kCream;
using screens::kGold;
using screens::kInk;
using screens::kOrange;
using screens::kPurple;
using screens::kTeal;
using screens::kWhite;
using screens::Label;
using screens::Node;
using screens::Panel;
using screens::Picture;
using screens::Stretched;
using screens::WhenDisabled;

// The game-over screen's top: the heading on the left, the death's screenshot card on the right.
constexpr float kHeadingX = -235;
constexpr float kHeadingWidth = 520;
constexpr float kCardX = 280;

// On a landscape screen the track runs up the middle: the button column stands at the left edge,
// the screenshot card left of the track, the big button and the reward row on the right, the
// headings above the track's far end.
constexpr Vector2 kLeft{0, 0.5f};
constexpr Vector2 kRight{1, 0.5f};
constexpr Vector2 kTop{0.5f, 1};
constexpr Vector2 kCentre{0.5f, 0.5f};
constexpr float kColumnX = 130;            // the button column's centre from the left edge
constexpr float kCardFromLeft = 480;       // the screenshot card's centre from the left edge
constexpr float kBigButtonX = -340;        // the play and restart button from the right edge
constexpr float kRewardRowY = -340;        // the reward row below the middle
constexpr float kHeadingsY = -200;         // title and heading centres below the top
constexpr float kRoundButtonGrow = 1.15f;  // the corner buttons, a little larger for a thumb

// The pause button's side: 44 CSS pixels even where a narrow phone's width or a short one's
// height above the banner makes a canvas unit a third of a CSS pixel.
constexpr float kCornerButton = 150;

using Kit = GameArt;

// A round button with an icon; every press also plays the button sound.
platform::Button& RoundButton(GameObject& parent, UIManager& ui, const Kit& kit,
                              std::string_view name, Vector2 anchor, Vector2 position, float size,
                              Color color, IconKind icon, std::function<void()> onClick,
                              WhenDisabled disabledLook = WhenDisabled::Dimmed) {
    auto& button =
        screens::RoundButton(parent, kit, name, anchor, position, size, color, icon, disabledLook);
    button.onClick.Subscribe([&ui] { ui.PlayButtonSound(); });
    button.onClick.Subscribe(std::move(onClick));
    return button;
}

// A wide rounded button with a text.
platform::Button& PillButton(GameObject& parent, UIManager& ui, const Kit& kit,
                             std::string_view name, Vector2 anchor, Vector2 position, Vector2 size,
                             Color color, std::string_view text, std::function<void()> onClick,
                             Vector2 touch = {}, float raise = 0) {
    auto& button =
        screens::PillButton(parent, kit, name, anchor, position, size, color, text, touch, raise);
    button.onClick.Subscribe([&ui] { ui.PlayButtonSound(); });
    button.onClick.Subscribe(std::move(onClick));
    return button;
}

void BuildHud(GameObject& canvas, UIManager& ui, const Kit& kit) {
    GameObject& hud = Stretched(canvas, "GameplayUI");
    ui.gameplayUI = &hud;

    GameObject& level = Node(hud, "Level", {0.5f, 1}, {0, -130}, {340, 110});
    Panel(level, kit, Hex(0x000000, 0.22f), false);
    GameObject& levelText = Stretched(level, "Text");
    ui.levelTxt = &Label(levelText, kit, "Level: 1", 64);

    ui.coinsTxt = &screens::CoinCounter(hud, kit, "Coins");

    ui.pauseBtn = &RoundButton(hud, ui, kit, "PauseBtn", {0, 1}, {120, -130}, kCornerButton,
                               kPurple, IconKind::Pause, [&ui] { ui.PauseBtn(); })
                       .gameObject();
    ui.unPauseBtn = &RoundButton(hud, ui, kit, "UnPauseBtn", {0, 1}, {120, -130}, kCornerButton,
                                 kTeal, IconKind::Play, [&ui] { ui.UnPauseBtn(); })
                         .gameObject();
    for (GameObject* b : {ui.pauseBtn, ui.unPauseBtn}) {
        InLandscape(*b, {0, 1}, {130, -130}, kRoundButtonGrow);
    }
}

void BuildRevive(GameObject& canvas, UIManager& ui, const Kit& kit) {
    GameObject& revive = Backdrop(canvas, "ReviveUI");
    Picture(revive, kit.solid, Hex(0x000000, 0.55f), true);
    ui.reviveUI = &revive;
    GameObject& card = Node(revive, "Card", {0.5f, 0.5f}, {0, 60}, {820, 980});
    InLandscape(card, kCentre, {0, 20}, {1200, 780});  // the countdown beside the skip button
    Panel(card, kit, kCream);
    GameObject& title = Node(card, "Title", {0.5f, 1}, {0, -120}, {700, 130});
    Label(title, kit, "Continue?", 96, kInk, 0);

    GameObject& ring = Node(card, "Countdown", {0.5f, 0.5f}, {0, 10}, {460, 460});
    InLandscape(ring, kCentre, {-250, -60});
    Picture(ring, kit.ring, Hex(0x000000, 0.08f));
    GameObject& fill = Stretched(ring, "Fill");
    auto& cover = Picture(fill, kit.ring, kOrange);
    cover.type = platform::Image::Filled;
    cover.fillMethod = platform::Image::Radial360;
    cover.fillOrigin = platform::Image::kRadialTop;
    ui.reviveCoverImg = &cover;
    RoundButton(ring, ui, kit, "ReviveBtn", {0.5f, 0.5f}, {0, 0}, 300, kOrange, IconKind::Video,
                [&ui] { ui.ReviveBtn(); });

    auto& skip = PillButton(card, ui, kit, "SkipBtn", {0.5f, 0}, {0, 130}, {460, 140},
                            Hex(0x9AA0B5), "No thanks", [&ui] { ui.SkipBtn(); });
    InLandscape(skip.gameObject(), kCentre, {300, -60}, 1.2f);
}

// A group of round buttons in a row, slid in and out by its animator: `row` fills its place and
// moves by the animator's offsets from it.
platform::Animator& ButtonRow(GameObject& row, const std::string& show, const std::string& hide,
                              Vector2 shown, Vector2 hidden) {
    auto& anim = row.AddComponent<platform::Animator>();
    anim.AddState(show, 0.35f)
        .AnchoredPosition(hidden, shown, platform::Ease::OutBack)
        .FromCurrent();
    anim.AddState(hide, 0.3f)
        .AnchoredPosition(shown, hidden, platform::Ease::InCubic)
        .FromCurrent();
    return anim;
}

// The last death's screenshot as a snapshot card where the title stood, beside the game-over
// heading, with the feed-post button on its lower edge; both show with the share button (the
// card only when there is a screenshot).
void BuildSharePreview(GameObject& end, UIManager& ui, const Kit& kit) {
    GameObject& holder = Stretched(end, "SharePreviewHolder");
    auto& preview = holder.AddComponent<SharePreview>();
    GameObject& card = Node(holder, "ScreenshotCard", {0.5f, 1}, {kCardX, -500}, {360, 600});
    InLandscape(card, kLeft, {kCardFromLeft, 60});
    card.transform().SetLocalEulerAngles({0, 0, -4});
    GameObject& shadow = Node(card, "Shadow", {0.5f, 0.5f}, {0, -12}, {360, 600});
    Panel(shadow, kit, Hex(0x000000, 0.2f), false);
    Panel(card, kit, kCream, false);
    GameObject& shot = Node(card, "Shot", {0.5f, 1}, {0, -262}, {300, 484});
    preview.picture = &shot.AddComponent<platform::RawImage>();
    preview.picture->raycastTarget = false;
    preview.card = &card;
    preview.shownWith = ui.shareBtn;
    // Slim on the card's edge; its touch area reaches past the pill, mostly into the card.
    constexpr float kRaise = 23;
    preview.postButton =
        &PillButton(
             holder, ui, kit, "FacebookBtn", {0.5f, 1}, {kCardX, -772}, {300, 96}, Hex(0x1877F2),
             "Facebook", [&ui] { ui.FacebookShareBtn(); }, {300, 150}, kRaise)
             .gameObject();
    InLandscape(*preview.postButton, kLeft, {kCardFromLeft, 60 - 272 + kRaise * kRoundButtonGrow},
                kRoundButtonGrow);
}

void BuildEndGame(GameObject& canvas, UIManager& ui, const Kit& kit, const AppSettings& app) {
    GameObject& end = Stretched(canvas, "EndGameUI");
    ui.endGameUI = &end;
    // First, so it lies behind everything the screen shows; it lets taps through.
    GameObject& dim = Backdrop(end, "GameOverDim");
    Picture(dim, kit.solid, Hex(0x141627, 0.55f), false);
    dim.SetActive(false);  // shown with the game-over screen only
    ui.gameOverDim = &dim;

    GameObject& title = Node(end, "Title", {0.5f, 1}, {0, -420}, {900, 300});
    InLandscape(title, kTop, {0, kHeadingsY}, 0.9f);
    ui.gameNameTxt = &Panel(title, kit, kOrange, false);
    GameObject& titleText = Node(title, "Text", {0.5f, 0.5f}, {0, 20}, {820, 200});
    Label(titleText, kit, "ROLLWAY", 170, kWhite, 8);
    GameObject& tagline = Node(title, "Tagline", {0.5f, 0}, {0, 55}, {800, 70});
    Label(tagline, kit, "roll, dodge, collect", 54, kCream, 0);

    // The game-over heading takes the title's place, beside the screenshot card.
    GameObject& heading =
        Node(end, "GameOverHeading", {0.5f, 1}, {kHeadingX, -440}, {kHeadingWidth, 300});
    InLandscape(heading, kTop, {0, kHeadingsY});
    Panel(heading, kit, kInk, false);
    GameObject& headingText =
        Node(heading, "Text", {0.5f, 0.5f}, {0, 40}, {kHeadingWidth - 50, 130});
    Label(headingText, kit, "Game over", 92, kWhite, 5);
    GameObject& reached =
        Node(heading, "LevelReached", {0.5f, 0}, {0, 62}, {kHeadingWidth - 60, 76});
    ui.levelReachedTxt = &Label(reached, kit, "Level 1", 60, kGold, 0);
    ui.gameOverHeading = &heading;

    // The wallet, where the in-game display keeps it.
    ui.balanceTxt = &screens::CoinCounter(end, kit, "Balance");

    auto& play = RoundButton(end, ui, kit, "PlayBtn", {0.5f, 0.5f}, {0, -40}, 380, kTeal,
                             IconKind::Play, [&ui] { ui.PlayBtn(); });
    auto& pulse = play.gameObject().AddComponent<platform::Animator>();
    pulse.AddState("Pulse", 1.2f, true)
        .Scale({1, 1, 1}, {1.07f, 1.07f, 1}, platform::Ease::InOutQuad)
        .Timed(0, 0.6f)
        .Scale({1.07f, 1.07f, 1}, {1, 1, 1}, platform::Ease::InOutQuad)
        .Timed(0.6f, 0.6f);
    pulse.Play("Pulse");
    ui.playBtn = &play.gameObject();
    ui.restartBtn = &RoundButton(end, ui, kit, "RestartBtn", {0.5f, 0.5f}, {0, -40}, 340, kOrange,
                                 IconKind::Restart, [&ui] { ui.RestartBtn(0.5f); })
                         .gameObject();
    for (GameObject* big : {ui.playBtn, ui.restartBtn}) {
        InLandscape(*big, kRight, {kBigButtonX, 10});
    }

    GameObject& restartFrom = Node(end, "RestartLevel", {0.5f, 0.5f}, {0, -262}, {800, 76});
    InLandscape(restartFrom, kRight, {kBigButtonX, -200}, {640, 70});
    ui.restartLevelTxt = &Label(restartFrom, kit, "Restart from level 1", 54, kWhite, 4);

    // The reward row under the big button.
    auto& daily = RoundButton(
        end, ui, kit, "DailyRewardBtn", {0.5f, 0.5f}, {-300, -420}, 200, kGold, IconKind::Gift,
        [&ui] { ui.DailyRewardBtn(); }, WhenDisabled::GreyedOut);
    ui.dailyRewardBtn = &daily;
    InLandscape(daily.gameObject(), kRight, {kBigButtonX - 240, kRewardRowY});
    GameObject& dailyText = Node(daily.gameObject(), "Text", {0.5f, 0}, {0, -50}, {320, 80});
    ui.dailyRewardText = &Label(dailyText, kit, "Grap", 52);
    ui.shareBtn = &RoundButton(end, ui, kit, "ShareBtn", {0.5f, 0.5f}, {0, -420}, 200, kBlue,
                               IconKind::Share, [&ui] { ui.NativeShareBtn(); })
                       .gameObject();
    ui.freeCoinsBtn = &RoundButton(end, ui, kit, "FreeCoinsBtn", {0.5f, 0.5f}, {300, -420}, 200,
                                   kOrange, IconKind::Video, [&ui] { ui.FreeCoinsBtn(); })
                           .gameObject();
    InLandscape(*ui.shareBtn, kRight, {kBigButtonX, kRewardRowY});
    InLandscape(*ui.freeCoinsBtn, kRight, {kBigButtonX + 240, kRewardRowY});

    // Services and settings share the bottom row (the left edge's column on a landscape
    // screen); one slides out as the other slides in. A hidden row waits beyond the side of the
    // widest window.
    constexpr float kOffSide = 3200;
    // The rows' places; each row fills its place and slides from it.
    GameObject& servicesPlace = Node(end, "ServicesPlace", {0.5f, 0}, {0, 190}, {900, 180});
    InLandscape(servicesPlace, kLeft, {kColumnX, 0}, {180, 900});
    GameObject& settingsPlace = Node(end, "SettingsPlace", {0.5f, 0}, {0, 190}, {900, 180});
    InLandscape(settingsPlace, kLeft, {kColumnX, 0}, {180, 900});
    GameObject& services = Stretched(servicesPlace, "Services");
    ui.servicesAnim =
        &ButtonRow(services, ui.servicesBtns_Show, ui.servicesBtns_Hide, {0, 0}, {kOffSide, 0});
    // Along the row, or down the column.
    InLandscape(RoundButton(services, ui, kit, "SettingBtn", {0.5f, 0.5f}, {-330, 0}, 160, kInk,
                            IconKind::Gear, [&ui] { ui.SettingBtn(); })
                    .gameObject(),
                kCentre, {0, 330});
    InLandscape(RoundButton(services, ui, kit, "CharacterBtn", {0.5f, 0.5f}, {-110, 0}, 160, kInk,
                            IconKind::Heart, [&ui] { ui.CharacterBtn(); })
                    .gameObject(),
                kCentre, {0, 110});
    InLandscape(RoundButton(services, ui, kit, "RateBtn", {0.5f, 0.5f}, {110, 0}, 160, kInk,
                            IconKind::Star, [&ui] { ui.RateAppBtn(); })
                    .gameObject(),
                kCentre, {0, -110});
    // Tells a friend about the game: the store link as a text share.
    GameObject& invite = Node(services, "InviteBtn", {0.5f, 0.5f}, {330, 0}, {160, 160});
    InLandscape(invite, kCentre, {0, -330});
    auto& textShare = invite.AddComponent<ShareButton>();
    textShare.body = app.AppUrl();
    RoundButton(invite, ui, kit, "Button", {0.5f, 0.5f}, {0, 0}, 160, kInk, IconKind::Share,
                [&textShare] { textShare.OnAndroidTextSharingClick(); });

    GameObject& settings = Stretched(settingsPlace, "Settings");
    ui.settingAnim =
        &ButtonRow(settings, ui.settingBtns_Show, ui.settingBtns_Hide, {0, 0}, {-kOffSide, 0});
    settings.GetComponent<platform::RectTransform>()->anchoredPosition = {-kOffSide, 0};  // hidden
    ui.soundOnBtn = &RoundButton(settings, ui, kit, "SoundOnBtn", {0.5f, 0.5f}, {-260, 0}, 160,
                                 kTeal, IconKind::Speaker, [&ui] { ui.ToggleSound(); })
                         .gameObject();
    ui.soundOffBtn = &RoundButton(settings, ui, kit, "SoundOffBtn", {0.5f, 0.5f}, {-260, 0}, 160,
                                  Hex(0x9AA0B5), IconKind::SpeakerOff, [&ui] { ui.ToggleSound(); })
                          .gameObject();
    ui.musicOnBtn = &RoundButton(settings, ui, kit, "MusicOnBtn", {0.5f, 0.5f}, {0, 0}, 160, kTeal,
                                 IconKind::Music, [&ui] { ui.ToggleMusic(); })
                         .gameObject();
    ui.musicOffBtn = &RoundButton(settings, ui, kit, "MusicOffBtn", {0.5f, 0.5f}, {0, 0}, 160,
                                  Hex(0x9AA0B5), IconKind::MusicOff, [&ui] { ui.ToggleMusic(); })
                          .gameObject();
    auto& back = RoundButton(settings, ui, kit, "BackBtn", {0.5f, 0.5f}, {260, 0}, 160, kInk,
                             IconKind::Close, [&ui] { ui.BackBtn(); });
    for (GameObject* b : {ui.soundOnBtn, ui.soundOffBtn}) InLandscape(*b, kCentre, {0, 220});
    for (GameObject* b : {ui.musicOnBtn, ui.musicOffBtn}) InLandscape(*b, kCentre, {0, 0});
    InLandscape(back.gameObject(), kCentre, {0, -220});

    GameObject& preview = Node(end, "SharePreview", {0.5f, 0.5f}, {0, 0}, {540, 960});
    ui.shareImage = &preview.AddComponent<platform::RawImage>();
    ui.shareImage->raycastTarget = false;
    preview.SetActive(false);  // authored hidden; nothing shows it

    BuildSharePreview(end, ui, kit);
}

void BuildOverlays(GameObject& canvas, UIManager& ui, const Kit& kit) {
    GameObject& panel = Backdrop(canvas, "Panel");
    ui.panelImage = &Picture(panel, kit.solid, Hex(0x141627, 0), true);

    // Over the level's fade, so it is read as the screen darkens.
    GameObject& checkpoint = Node(canvas, "CheckpointNote", {0.5f, 0.5f}, {0, 300}, {760, 200});
    Panel(checkpoint, kit, kTeal, false);
    GameObject& checkpointText = Stretched(checkpoint, "Text");
    Label(checkpointText, kit, "Checkpoint", 110, kWhite, 6);
    ui.checkpointNote = &checkpoint;

    GameObject& count = Node(canvas, "UnPauseCountDown", {0.5f, 0.5f}, {0, 80}, {600, 400});
    ui.unPauseCountDownTxt = &Label(count, kit, "3", 320, kWhite, 10);

    GameObject& reward = Backdrop(canvas, "RewardedCoins");
    // Opaque: the screen behind must not show through the coin.
    Picture(reward, kit.solid, Hex(0x1B1D33), true);
    auto& controller = reward.AddComponent<RewardedCoinsController>();
    GameObject& burst = Node(reward, "Sunburst", {0.5f, 0.5f}, {0, 120}, {1100, 1100});
    Picture(burst, kit.sunburst, Hex(0xFFE08A, 0.55f));
    controller.sunbrust = &burst;
    GameObject& glow = Node(reward, "Glow", {0.5f, 0.5f}, {0, 120}, {700, 700});
    Picture(glow, kit.glow, Hex(0xFFD166, 0.8f));
    GameObject& coin = Node(reward, "Coin", {0.5f, 0.5f}, {0, 120}, {320, 320});
    Picture(coin, kit.Icon(IconKind::Coin), kGold);
    GameObject& text = Node(reward, "Count", {0.5f, 0.5f}, {0, -160}, {700, 180});
    controller.coinTxt = &Label(text, kit, "0", 150, kWhite, 8);
    ui.rewardedCoinsControl = &controller;

    GameObject& notes = Stretched(canvas, "ShareNotes");
    auto& shareNote = notes.AddComponent<ShareNote>();
    // Along the top, left of the wallet: clear of every screen's heading and buttons.
    GameObject& pill = Node(notes, "Note", {0.5f, 1}, {-90, -130}, {520, 110});
    InLandscape(pill, {1, 1}, {-300, -260});  // under the wallet, clear of the headings
    Panel(pill, kit, Hex(0x2D3047, 0.92f), false);
    GameObject& noteText = Stretched(pill, "Text");
    shareNote.label = &Label(noteText, kit, "Copied to clipboard", 50, kWhite, 0);
    shareNote.note = &pill;
}

// A question over the dimmed screen with yes and no, hidden until the back key asks it.
GameObject& YesNoDialog(GameObject& canvas, UIManager& ui, const Kit& kit, std::string_view name,
                        std::string_view question, std::function<void()> yes,
                        std::function<void()> no) {
    GameObject& dialog = Backdrop(canvas, name);
    Picture(dialog, kit.solid, Hex(0x000000, 0.55f), true);
    GameObject& card = Node(dialog, "Card", {0.5f, 0.5f}, {0, 40}, {840, 560});
    InLandscape(card, kCentre, {0, 40}, 1.15f);  // the answers a thumb's width on a short screen
    Panel(card, kit, kCream);
    GameObject& text = Node(card, "Question", {0.5f, 1}, {0, -160}, {740, 140});
    Label(text, kit, question, 88, kInk, 0);
    PillButton(card, ui, kit, "YesBtn", {0.5f, 0}, {-195, 140}, {330, 140}, kOrange, "Yes",
               std::move(yes));
    PillButton(card, ui, kit, "NoBtn", {0.5f, 0}, {195, 140}, {330, 140}, kTeal, "No",
               std::move(no));
    dialog.SetActive(false);
    return dialog;
}

// The back key: on the title and game-over screen it asks to quit, in play to restart.
void BuildBackKeyDialogs(GameObject& canvas, UIManager& ui, const Kit& kit) {
    auto& exit = ui.endGameUI->AddComponent<ExitGameEscap>();
    exit.QuitDilog = &YesNoDialog(
        canvas, ui, kit, "QuitDialog", "Quit the game?", [&exit] { exit.YesQuit(); },
        [&exit] { exit.NoQuit(); });
    auto& restart = ui.gameplayUI->AddComponent<QuitGameEscap>();
    restart.QuitDilog = &YesNoDialog(
        canvas, ui, kit, "RestartDialog", "Restart the level?", [&restart] { restart.YesQuit(); },
        [&restart] { restart.NoQuit(); });
}

}  // namespace

UIManager& BuildGameplayUi(platform::Scene& scene, const GameContent& content) {
    GameObject& canvasObject = scene.CreateObject("Canvas");
    // Every screen holds from wide landscape windows to tall phones.
    auto& canvas = canvasObject.AddComponent<platform::Canvas>();
    canvas.screenMatchMode = platform::Canvas::ScreenMatchMode::Expand;
    canvas.landscapeReferenceResolution = {1920, 1080};
    canvas.keepClearOfBanner = true;
    canvas.keepInSafeArea = true;
    const Kit& kit = content.Art(scene.engine().log());

    GameObject& managerObject = scene.CreateObject("UIManager");
    auto& ui = managerObject.AddComponent<UIManager>();
    BuildHud(canvasObject, ui, kit);
    BuildEndGame(canvasObject, ui, kit, content.app);
    BuildRevive(canvasObject, ui, kit);
    BuildOverlays(canvasObject, ui, kit);
    BuildBackKeyDialogs(canvasObject, ui, kit);
    return ui;
}
