#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/ui/Text.hpp"

// The coin-reward panel: counts a bulk reward into the wallet coin by coin, then spins its
// sunburst for three seconds and hides itself.
class RewardedCoinsController final : public platform::Behaviour {
  public:
    static constexpr float kCoinInterval = 0.05f;
    static constexpr float kSpinTime = 3.0f;
    static constexpr float kSpinSpeed = 100;  // degrees per second

    platform::GameObject* sunbrust = nullptr;
    platform::Text* coinTxt = nullptr;

    void StartReward(int coinAmount);
    platform::Sequence Rewarding(int amount);

    // Coins of running counts not yet in the wallet.
    int uncredited() const { return uncredited_; }

    // A count cut short (the scene unloads, the panel is hidden) pays the rest at once: the
    // reward was drawn and its timer already spent.
    void OnDisable() override;

  private:
    int uncredited_ = 0;
};
