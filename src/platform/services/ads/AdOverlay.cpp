/*
 * Draws the state of the test ad network over the game on a canvas measured in screen pixels.
 * BuildAdOverlay creates the widget tree once, hidden, and hands its pointers to the AdOverlay
 * component. Each Update then polls the network: it places the banner strips when their layout key
 * changed, and shows, lays out and refreshes the full-screen ad while one is up. Data flows one
 * way, since nothing here changes the network. What was last laid out or written is remembered in
 * members, so unchanged frames skip the work.
 */
#include "platform/services/ads/AdOverlay.hpp"

#include <charconv>
#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/services/ads/TestAdNetwork.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"

namespace platform {

namespace {

const Color kBackdrop{0.08f, 0.09f, 0.16f, 0.96f};
const Color kCard{0.17f, 0.19f, 0.32f, 1};
const Color kAccent{1.0f, 0.78f, 0.24f, 1};
const Color kBannerAdmob{0.16f, 0.52f, 0.96f, 1};
const Color kBannerUnity{0.12f, 0.12f, 0.14f, 1};
const Color kBannerBand{0.2f, 0.22f, 0.3f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kMuted{1, 1, 1, 0.35f};

// A node placed in screen pixels: the overlay's canvas is one pixel per unit.
GameObject& Node(GameObject& parent, const char* name) {
    GameObject& o = parent.CreateChild(name);
    RectTransform& rt = RectTransform::Require(o);
    // Anchor and pivot both sit in the parent's lower left corner, so the rectangles given to
    // Place are offsets from that corner.
    rt.SetAnchor({0, 0});
    rt.pivot = {0, 0};
    return o;
}

// Expects an object made by Node, because the RectTransform is dereferenced without a check.
void Place(GameObject& o, Rect r) {
    RectTransform& rt = *o.GetComponent<RectTransform>();
    rt.anchoredPosition = r.min();
    rt.sizeDelta = r.size();
}

Image& Fill(GameObject& o, Color color) {
    auto& image = o.AddComponent<Image>();
    image.color = color;
    return image;
}

Text& Words(GameObject& o, const Font& font, std::string_view text, Color color) {
    auto& label = o.AddComponent<Text>();
    // The label keeps the address of the font, which is why the font has to outlive the overlay.
    label.font = &font;
    label.color = color;
    label.SetText(text);
    label.bestFit = true;
    label.wrap = false;
    return label;
}

// Accepts null, and touches the object only when its own active flag really changes.
void SetActive(GameObject* o, bool active) {
    if (o && o->activeSelf() != active) o->SetActive(active);
}

}  // namespace

void AdOverlay::Awake() {
    ClaimFirst(*this);
}

void AdOverlay::OnDestroy() {
    ReleaseInstance(*this);
}

void AdOverlay::Update() {
    const Screen& screen = engine().screen();
    const TestAdNetwork& ads = engine().testAds();
    // Laid out again only when the screen or a banner changes, which most frames neither does.
    const BannerLayout now{screen.width, screen.height, screen.safeInsets, ads.admobBannerShown(),
                           ads.unityBannerShown()};
    // The remembered width and height start at -1, which no real screen has, so the first Update
    // places the banners even when none is shown.
    if (!(now == laidBanners_)) {
        laidBanners_ = now;
        PlaceBanners(screen, ads);
    }
    ShowFullScreen();
}

void AdOverlay::PlaceBanners(const Screen& screen, const TestAdNetwork& ads) {
    // Making the reference resolution equal to the screen gives one unit per pixel. The
    // full-screen ad relies on this too, so this has to run before ShowFullScreen after a resize.
    if (auto* canvas = gameObject().GetComponent<Canvas>()) {
        canvas->referenceResolution = {static_cast<float>(screen.width),
                                       static_cast<float>(screen.height)};
    }
    const Rect banner = TestAdNetwork::BannerRect(screen);
    // Relative to the strip, as the labels are its children: 5% is left free on both sides. A
    // strip 400 wide gives a label from 20 to 380.
    const Rect inside{banner.width * 0.05f, 0, banner.width * 0.9f, banner.height};
    const Rect band = ads.bannerArea(screen);
    // bannerArea returns an empty rectangle when neither banner is up, so zero height is what
    // hides the band.
    SetActive(bannerBand, band.height > 0);
    if (bannerBand) Place(*bannerBand, band);
    SetActive(admobBanner, ads.admobBannerShown());
    SetActive(unityBanner, ads.unityBannerShown());
    for (GameObject* strip : {admobBanner, unityBanner}) {
        if (strip) Place(*strip, banner);
    }
    for (Text* label : {admobBannerLabel, unityBannerLabel}) {
        if (!label) continue;
        Place(label->gameObject(), inside);
        label->fontSize = banner.height * 0.45f;
    }
}

// Does nothing until the size differs from the last one laid out. It dereferences the widgets
// unchecked, so it needs the tree from BuildAdOverlay.
void AdOverlay::Layout(float w, float h) {
    if (w == laidWidth_ && h == laidHeight_) return;
    laidWidth_ = w;
    laidHeight_ = h;
    Screen screen;
    screen.width = static_cast<int>(w);
    screen.height = static_cast<int>(h);
    const float unit = std::min(w, h);
    Place(*fullScreen, {0, 0, w, h});
    // The card is centred and sized by the shorter side, so it fits both orientations. For
    // 1000x500 the unit is 500 and the card is 420x360 at (290, 70).
    const Rect c{w * 0.5f - unit * 0.42f, h * 0.5f - unit * 0.36f, unit * 0.84f, unit * 0.72f};
    Place(*card, c);
    // Children of the card are placed in the card's own pixels.
    Place(title->gameObject(),
          {c.width * 0.08f, c.height * 0.62f, c.width * 0.84f, c.height * 0.26f});
    title->fontSize = c.height * 0.22f;
    // The rows take separate bands of the card's height: bar 0.10 to 0.15, countdown 0.24 to 0.38,
    // detail 0.46 to 0.56, title 0.62 to 0.88.
    Place(detail->gameObject(),
          {c.width * 0.06f, c.height * 0.46f, c.width * 0.88f, c.height * 0.1f});
    detail->fontSize = c.height * 0.07f;
    Place(countdown->gameObject(),
          {c.width * 0.08f, c.height * 0.24f, c.width * 0.84f, c.height * 0.14f});
    countdown->fontSize = c.height * 0.11f;
    Place(progressBack->gameObject(),
          {c.width * 0.1f, c.height * 0.1f, c.width * 0.8f, c.height * 0.05f});
    // Same rectangle as progressBack; fillAmount decides how much of the bar covers it.
    Place(progress->gameObject(),
          {c.width * 0.1f, c.height * 0.1f, c.width * 0.8f, c.height * 0.05f});
    const Rect close = TestAdNetwork::CloseButtonRect(screen);
    Place(closeButton->gameObject(), close);
    Place(closeLabel->gameObject(), {0, 0, close.width, close.height});
    closeLabel->fontSize = close.height * 0.6f;
}

void AdOverlay::ShowFullScreen() {
    // Fetched anew each frame and not kept, because it points into the network's optional, which
    // is emptied when the ad is dismissed.
    const TestAdNetwork::FullScreen* ad = engine().testAds().showing();
    SetActive(fullScreen, ad != nullptr);
    if (!ad) {
        // No ad kind converts to -1, so the next ad rewrites its texts even if it is of the same
        // kind.
        shownKind_ = -1;
        return;
    }
    const Screen& screen = engine().screen();
    Layout(static_cast<float>(screen.width), static_cast<float>(screen.height));

    const int kind = static_cast<int>(ad->kind);
    // Rounded up, so 1.2 seconds left reads as 2 and zero appears only once the time has run out.
    const int seconds = static_cast<int>(std::ceil(ad->secondsLeft()));
    const bool closable = ad->closable();
    // Must come before shownKind_ is updated below, or the detail text would never change.
    if (kind != shownKind_) {
        switch (ad->kind) {
            case TestAdNetwork::Kind::Interstitial:
                detail->SetText("ADMOB interstitial");
                break;
            case TestAdNetwork::Kind::RewardedVideo:
                detail->SetText("ADMOB rewarded video");
                break;
            case TestAdNetwork::Kind::Placement:
                detail->SetText("UNITY video");
                break;
        }
    }
    // These three values decide everything written in this block, so the texts are rebuilt about
    // once a second and not every frame.
    if (kind != shownKind_ || seconds != shownSeconds_ || closable != shownClosable_) {
        // "Reward in 3", "Close in 1", "Reward earned": short texts that fit the reserved room.
        char buffer[48];
        const char* lead = ad->kind == TestAdNetwork::Kind::Interstitial    ? "Close in "
                           : ad->kind == TestAdNetwork::Kind::RewardedVideo ? "Reward in "
                                                                            : "Ends in ";
        std::string_view text;
        if (seconds > 0) {
            const std::size_t n = std::char_traits<char>::length(lead);
            std::char_traits<char>::copy(buffer, lead, n);
            // to_chars writes no terminating zero, so the length comes from the end pointer. The
            // longest lead has 10 characters and an int at most 11, well within the buffer.
            char* end = std::to_chars(buffer + n, buffer + sizeof buffer, seconds).ptr;
            text = {buffer, static_cast<std::size_t>(end - buffer)};
        } else {
            text = ad->kind == TestAdNetwork::Kind::RewardedVideo ? "Reward earned" : "Ad over";
        }
        countdown->SetText(text);
        // A placement shows a muted button through "Ends in 5" and "Ends in 4", then a white one
        // from "Ends in 3", when two seconds have passed.
        closeButton->color = closable ? kWhite : kMuted;
        closeLabel->color =
            closable ? kBackdrop : Color{kBackdrop.r, kBackdrop.g, kBackdrop.b, 0.5f};
        shownKind_ = kind;
        shownSeconds_ = seconds;
        shownClosable_ = closable;
    }
    // An interstitial has length 0, so its bar runs towards the moment it may close: 0.5 of 2
    // seconds fills a quarter. The check on total avoids dividing by zero, and min holds the bar
    // at full afterwards.
    const float total =
        ad->kind == TestAdNetwork::Kind::Interstitial ? ad->closableAfter : ad->length;
    progress->fillAmount = total > 0 ? std::min(1.0f, ad->elapsed / total) : 1.0f;
}

void BuildAdOverlay(Scene& scene, const Font& font) {
    GameObject& root = scene.CreateObject("AdOverlay");
    auto& canvas = root.AddComponent<Canvas>();
    canvas.sortOrder = AdOverlay::kSortOrder;
    canvas.matchWidthOrHeight = 0;
    auto& overlay = root.AddComponent<AdOverlay>();

    GameObject& band = Node(root, "BannerBand");
    Fill(band, kBannerBand);
    overlay.bannerBand = &band;
    // Starts hidden, like the strips and the full-screen ad; Update activates them from the
    // network's state.
    band.SetActive(false);
    for (bool unity : {false, true}) {
        GameObject& strip = Node(root, unity ? "UnityBanner" : "AdmobBanner");
        Fill(strip, unity ? kBannerUnity : kBannerAdmob);
        GameObject& label = Node(strip, "Label");
        Text& text = Words(
            label, font,
            unity ? "Test ad  \u00b7  UNITY banner" : "Test ad  \u00b7  ADMOB banner 468\u00d760",
            kWhite);
        (unity ? overlay.unityBanner : overlay.admobBanner) = &strip;
        (unity ? overlay.unityBannerLabel : overlay.admobBannerLabel) = &text;
        strip.SetActive(false);
    }

    GameObject& full = Node(root, "FullScreenAd");
    Fill(full, kBackdrop).raycastTarget = true;
    overlay.fullScreen = &full;
    GameObject& card = Node(full, "Card");
    Fill(card, kCard);
    overlay.card = &card;
    overlay.title = &Words(Node(card, "Title"), font, "Test ad", kAccent);
    // Empty until ShowFullScreen writes it, in the same call that makes the ad visible.
    overlay.detail = &Words(Node(card, "Detail"), font, "", kWhite);
    overlay.countdown = &Words(Node(card, "Countdown"), font, "", kWhite);
    overlay.progressBack = &Fill(Node(card, "ProgressBack"), Color{1, 1, 1, 0.15f});
    Image& bar = Fill(Node(card, "Progress"), kAccent);
    // Filled horizontally from the left, so raising fillAmount from 0 to 1 grows the bar to the
    // right.
    bar.type = Image::Filled;
    bar.fillMethod = Image::Horizontal;
    bar.fillOrigin = Image::kOriginLeft;
    overlay.progress = &bar;
    GameObject& close = Node(full, "Close");
    // Only a picture: no click handler is attached, because the network checks taps itself in
    // BeginFrame.
    overlay.closeButton = &Fill(close, kWhite);
    overlay.closeLabel = &Words(Node(close, "X"), font, "X", kBackdrop);
    full.SetActive(false);
}

}  // namespace platform
