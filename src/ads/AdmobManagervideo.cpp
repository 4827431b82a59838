#include "ads/AdmobManagervideo.hpp"

#include "ads/AdTypes.hpp"
#include "ads/CoinEarnAds.hpp"
#include "ads/UnityAdsFull.hpp"
#include "game/GameManager.hpp"
#include "platform/Engine.hpp"
#include "ui/UIManager.hpp"

void EndRunStrandedInRevive(platform::ShowResult) {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->GameState() != GameState::Revive) return;
    if (UIManager* ui = UIManager::Instance()) {
        ui->SkipBtn();
    } else {
        gm->GameOver();
    }
}

void AdmobManagervideo::Awake() {
    platform::ClaimLatest(*this);
}

void AdmobManagervideo::OnDestroy() {
    if (rewardBasedVideo) {
        rewardBasedVideo->OnAdLoaded.Unsubscribe(loaded_);
        rewardBasedVideo->OnAdOpening.Unsubscribe(opened_);
        rewardBasedVideo->OnAdFailedToLoad.Unsubscribe(failed_);
        rewardBasedVideo->OnAdClosed.Unsubscribe(closed_);
        rewardBasedVideo->OnAdRewarded.Unsubscribe(rewarded_);
    }
    platform::ReleaseInstance(*this);
}

std::string AdmobManagervideo::Appid() const {
    return engine().prefs().GetString(kAppIdKey, defaultAppId);
}
void AdmobManagervideo::SetAppid(std::string_view value) {
    engine().prefs().SetString(kAppIdKey, value);
}
std::string AdmobManagervideo::G_videoid() const {
    return engine().prefs().GetString(kVideoIdKey, defaultVideoId);
}
void AdmobManagervideo::SetG_videoid(std::string_view value) {
    engine().prefs().SetString(kVideoIdKey, value);
}

void AdmobManagervideo::Start() {
    appId = Appid();
    rewardId = G_videoid();
    platform::AdmobKit& admob = engine().ads().admob();
    admob.Initialize(appId);
    rewardBasedVideo = &admob.rewardBasedVideo();
    // Only to know that loading works again.
    loaded_ = rewardBasedVideo->OnAdLoaded.Subscribe([this] { backoff_.Reset(); });
    opened_ = rewardBasedVideo->OnAdOpening.Subscribe([this] { HandleRewardBasedVideoOpened(); });
    failed_ = rewardBasedVideo->OnAdFailedToLoad.Subscribe(
        [this](const std::string& message) { HandleRewardBasedVideoFailedToLoad(message); });
    closed_ = rewardBasedVideo->OnAdClosed.Subscribe([this] { HandleRewardBasedVideoClosed(); });
    rewarded_ =
        rewardBasedVideo->OnAdRewarded.Subscribe([this] { HandleRewardBasedVideoRewarded(); });
    if (engine().reachability().reachable()) RequestRewardBasedVideo();
}

void AdmobManagervideo::RequestRewardBasedVideo() {
    if (rewardBasedVideo) rewardBasedVideo->LoadAd(platform::AdRequest{}, rewardId);
}

void AdmobManagervideo::ShowRewardAdd() {
    Show(true);
}

void AdmobManagervideo::ShowRewardAdd2() {
    Show(false);
}

void AdmobManagervideo::Show(bool forRevive) {
    if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
        Adschek = forRevive;
        rewardBasedVideo->Show();
        return;
    }
    RequestRewardBasedVideo();
    if (UnityAdsFull* full = UnityAdsFull::Instance()) {
        full->ShowAd(&EndRunStrandedInRevive);
    } else {
        engine().log().Warning("ads: no video loaded and no UNITY full-screen ad to fall back on");
        EndRunStrandedInRevive(platform::ShowResult::Failed);
    }
}

void AdmobManagervideo::HandleRewardBasedVideoOpened() {
    reward = false;
}

void AdmobManagervideo::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    reward = false;
    engine().log().Info("ads: rewarded video failed to load: ", message);
    if (engine().reachability().reachable()) {
        StartSequence(RetryAfter(backoff_.Next()), "RetryAfter");
    }
}

platform::Sequence AdmobManagervideo::RetryAfter(float seconds) {
    co_await platform::RealSeconds{seconds};
    if (engine().reachability().reachable()) RequestRewardBasedVideo();
}

void AdmobManagervideo::HandleRewardBasedVideoRewarded() {
    reward = true;
    GameManager* gm = GameManager::Instance();
    if (Adschek) {
        if (gm && gm->GameState() == GameState::Revive) {
            engine().time().SetTimeScale(1);
            gm->SetContinueGame();
            return;
        }
        const std::int32_t amount = Quillmoor::DownToStepOfFive(engine().random().Range(50, 100));
        if (UIManager* ui = UIManager::Instance()) ui->StartReward(0.2f, amount);
        return;
    }
    CoinEarnAds* coins = CoinEarnAds::Instance();
    if (coins && coins->adscod) {
        if (coins->AdsCoindobject) coins->AdsCoindobject->SetActive(true);
        StartSequence(coins->EndShow(), "EndShow");
    }
}

void AdmobManagervideo::HandleRewardBasedVideoClosed() {
    if (!reward) {
        GameManager* gm = GameManager::Instance();
        if (gm) {
            if (gm->IsRevived()) {
                gm->GameOver();
            } else {
                gm->Revive();
            }
        }
        if (UIManager* ui = UIManager::Instance()) ui->SkipBtn();
    }
    reward = false;
    if (engine().reachability().reachable()) RequestRewardBasedVideo();
}
