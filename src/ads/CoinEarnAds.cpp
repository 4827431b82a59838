/*
 * Holds the coin side of a rewarded video. AdsCoin raises adscod, which AdmobManagervideo checks
 * before it shows the marker and starts EndShow, and EndShow lowers it again.
 */
#include "ads/CoinEarnAds.hpp"

#include "ads/AdmobManagervideo.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Sequence.hpp"
#include "ui/CoinManager.hpp"

void CoinEarnAds::Start() {
    platform::ClaimLatest(*this);
}

void CoinEarnAds::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void CoinEarnAds::AdsCoin() {
    if (AdmobManagervideo* video = AdmobManagervideo::Instance()) video->ShowRewardAdd();
    engine().log().Info("ads: coin video asked for");
    adscod = true;
}

platform::Sequence CoinEarnAds::EndShow() {
    co_await platform::Seconds{3};
    // With no CoinManager nothing is paid, but the marker and the flag are still cleared.
    if (auto* wallet = Quillmoor::CoinManager::Instance()) wallet->AdsCoins();
    engine().log().Info("coin Add");
    if (AdsCoindobject) AdsCoindobject->SetActive(false);
    adscod = false;
}
