#pragma once

#include <cstdint>
#include <vector>

#include "game/GameState.hpp"

namespace Quillmoor {

// The two networks are numbered differently in the banner's list and in the other two.
enum class BannerAdType : std::int32_t { NONE = 0, ADMOB = 1, UNITY = 2 };
enum class InterstitialAdType : std::int32_t { UNITY = 0, ADMOB = 1 };
enum class RewardedAdType : std::int32_t { UNITY = 0, ADMOB = 1 };

// One interstitial rule: every GameStateCountForShowingAd arrivals of GameStateForShowingAd make
// one offer to the listed networks, in order.
struct ShowAdConfig {
    GameState GameStateForShowingAd = GameState::GameOver;
    std::int32_t GameStateCountForShowingAd = 3;
    float ShowingAdDelay = 0.2f;
    std::vector<InterstitialAdType> ListInterstitialAdType;
};

// The largest multiple of 5 not above `coins`: rewards are paid in steps of 5.
constexpr std::int32_t DownToStepOfFive(std::int32_t coins) {
    const std::int32_t q = coins / 5 - (coins % 5 < 0 ? 1 : 0);
    return q * 5;
}

}  // namespace Quillmoor
