#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/SingleInstance.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

class Image;
class Scene;
class TestAdNetwork;
class Text;

// What the test-mode ad network puts on the screen, over everything the game draws: the
// full-screen ad with its "Test ad" label, countdown and close button, and the banner strips.
// A canvas of its own, laid out in screen pixels where the network places its close button and
// banner, kept across scene loads (one per app).
class AdOverlay final : public Behaviour, public SingleInstance<AdOverlay> {
  public:
    // After every game component, so it shows this frame's state.
    static constexpr int kExecutionOrder = 5000;
    static constexpr int kSortOrder = 32000;  // above every canvas of the game

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The widgets, built by BuildAdOverlay.
    GameObject* fullScreen = nullptr;
    GameObject* card = nullptr;
    Text* title = nullptr;
    Text* detail = nullptr;
    Text* countdown = nullptr;
    Image* progressBack = nullptr;
    Image* progress = nullptr;
    Image* closeButton = nullptr;
    Text* closeLabel = nullptr;
    GameObject* bannerBand = nullptr;  // the whole width behind a banner: the screens end above it
    GameObject* admobBanner = nullptr;
    GameObject* unityBanner = nullptr;
    Text* admobBannerLabel = nullptr;
    Text* unityBannerLabel = nullptr;

  private:
    struct BannerLayout {
        int width = -1, height = -1;
        Screen::Insets insets;
        bool admob = false, unity = false;
        friend bool operator==(const BannerLayout&, const BannerLayout&) = default;
    };

    void PlaceBanners(const Screen& screen, const TestAdNetwork& ads);
    void ShowFullScreen();
    void Layout(float width, float height);

    BannerLayout laidBanners_;
    float laidWidth_ = -1, laidHeight_ = -1;
    int shownSeconds_ = -1;
    int shownKind_ = -1;
    bool shownClosable_ = false;
};

// Adds the overlay to the scene (it moves itself to the persistent scene; a second copy removes
// itself). `font` must outlive it.
void BuildAdOverlay(Scene& scene, const Font& font);

}  // namespace platform
