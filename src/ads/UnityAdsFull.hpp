#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"
#include "platform/services/ads/AdKits.hpp"

// The full-screen ad of network UNITY, kept for the whole run of the app: shown when a
// character is chosen and when a rewarded video was asked for with none loaded. Its result
// only goes to the log.
class UnityAdsFull final : public platform::Behaviour,
                           public platform::SingleInstance<UnityAdsFull> {
  public:
    static constexpr std::string_view kAppIdKey = "U_Appid";
    static constexpr std::string_view kPlacementKey = "U_intid";

    std::string gameId;
    std::string placementId;
    bool testMode = true;
    // The build's game id, used while the store holds none.
    std::string defaultGameId;

    std::string U_Appid() const;
    void SetU_Appid(std::string_view value);
    std::string U_intid() const;
    void SetU_intid(std::string_view value);

    // Shows the placement (offline: initialises the network again instead). `afterwards`, when
    // given, hears the result; offline it hears Failed at once, since nothing will be shown.
    void ShowAd(std::function<void(platform::ShowResult)> afterwards = nullptr);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void HandleShowResult(platform::ShowResult result);
};
