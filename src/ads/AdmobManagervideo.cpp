/*
 * Carries a rewarded video from the button to its outcome. ShowRewardAdd and ShowRewardAdd2 differ
 * only in the Adschek value they leave behind, which the reward handler reads to choose what the
 * reward is. That handler also sets reward, and the close handler then reads it to tell a rewarded
 * video from one left early.
 */
#include "ads/AdmobManagervideo.hpp"

#include "ads/AdTypes.hpp"
#include "ads/CoinEarnAds.hpp"
#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/store/Preferences.hpp"
#include "ui/UIManager.hpp"

void AdmobManagervideo::Awake() {
    platform::ClaimLatest(*this);
}

void AdmobManagervideo::OnDestroy() {
    RewardedVideoComponent::OnDestroy();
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
    Attach(Appid(), G_videoid());
}

void AdmobManagervideo::ShowRewardAdd() {
    Show(true);
}

void AdmobManagervideo::ShowRewardAdd2() {
    Show(false);
}

void AdmobManagervideo::Show(bool forRevive) {
    // Adschek changes only when a video will really be shown. With none loaded the fall-back ad
    // runs, and its result never reaches the reward handler, so the flag is left alone.
    if (VideoLoaded()) Adschek = forRevive;
    ShowLoadedOrFallBack();
}

void AdmobManagervideo::HandleRewardBasedVideoRewarded() {
    reward = true;
    GameManager* gm = GameManager::Instance();
    if (Adschek) {
        // Adschek alone is not enough: the run continues only while the game is still in Revive,
        // and in any other state the reward becomes coins.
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
    // Depends on the reward event coming before the close event; in the other order a rewarded
    // video would be treated as abandoned.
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
    // Cleared after the test above, so that this video's reward cannot count for the next one.
    reward = false;
    RequestIfReachable();
}
