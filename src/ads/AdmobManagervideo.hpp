#pragma once

#include <string>
#include <string_view>

#include "ads/RewardedVideoComponent.hpp"
#include "platform/core/SingleInstance.hpp"

// The rewarded video the game uses, on network ADMOB's one shared video object: the revive
// offer asks it whether a video is loaded, and the revive and free-coins buttons show one. A
// reward during the revive offer continues the run, elsewhere it pays coins; a video closed
// before its reward ends the run. With no video loaded it falls back to the full-screen ad of
// network UNITY. The last one created is the instance; it lives with its scene.
class AdmobManagervideo final : public RewardedVideoComponent,
                                public platform::SingleInstance<AdmobManagervideo> {
  public:
    static constexpr std::string_view kAppIdKey = "Appid";
    static constexpr std::string_view kVideoIdKey = "G_videoid";

    // The build's ids, used while the store holds none.
    std::string defaultAppId;
    std::string defaultVideoId;

    std::string Appid() const;
    void SetAppid(std::string_view value);
    std::string G_videoid() const;
    void SetG_videoid(std::string_view value);

    void ShowRewardAdd();
    void ShowRewardAdd2();
    bool adschek() const { return Adschek; }

    void HandleRewardBasedVideoClosed() override;
    void HandleRewardBasedVideoRewarded() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void Show(bool forRevive);

    bool Adschek = false;
};
