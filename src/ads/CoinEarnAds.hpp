#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"

// A button that asks for a coin video, with a marker object shown while an ad coin reward is
// on its way. The last one started is the instance.
class CoinEarnAds final : public platform::Behaviour, public platform::SingleInstance<CoinEarnAds> {
  public:
    platform::GameObject* AdsCoindobject = nullptr;
    bool adscod = false;

    void AdsCoin();
    // Pays the fixed ad coins three seconds later and hides the marker.
    platform::Sequence EndShow();

    void Start() override;
    void OnDestroy() override;
};
