#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdTypes.hpp"

// The product's ad identifiers: build settings, authored with the rest of the content.
struct AdIds {
    std::string admobAppId;
    std::string admobInterstitialId;
    std::string admobBannerId;
    std::string admobRewardedId;
    std::string unityGameId;
};

// What content/ads.json authors: the ids, the ad policy's rules, which banner the gameplay scene
// carries and where the banner's remote configuration is downloaded from.
struct AdContent {
    AdIds ids;
    Quillmoor::BannerAdType bannerAdType = Quillmoor::BannerAdType::NONE;
    float showingBannerAdDelay = 0.5f;
    std::vector<Quillmoor::ShowAdConfig> listShowInterstitialAdConfig;
    float showingRewardedVideoAdDelay = 0.2f;
    std::vector<Quillmoor::RewardedAdType> listRewardedAdType;
    std::int32_t minRewardedCoins = 40;
    std::int32_t maxRewardedCoins = 80;
    float rewardDelay = 0.2f;
    std::string configUrl;
};

// Parses the document; on failure returns nothing and names the field at fault in `error`.
std::optional<AdContent> ParseAdContent(std::string_view json, std::string& error);
std::optional<AdContent> LoadAdContent(const std::filesystem::path& file, std::string& error);
