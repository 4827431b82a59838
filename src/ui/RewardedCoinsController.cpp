/*
 * Pays out a reward in a sequence, one coin per step, and then runs the closing spin. The part not
 * yet paid is kept in uncredited_, which OnDisable settles if the count is cut short.
 */
#include "ui/RewardedCoinsController.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "ui/CoinManager.hpp"
#include "ui/SoundManager.hpp"

void RewardedCoinsController::StartReward(int coinAmount) {
    StartSequence(Rewarding(coinAmount), "Rewarding");
}

platform::Sequence RewardedCoinsController::Rewarding(int amount) {
    auto* sound = Quillmoor::SoundManager::Instance();
    if (sunbrust) sunbrust->SetActive(false);
    // Added, not assigned, so a second count started during the first does not wipe out what that
    // one still owes.
    if (amount > 0) uncredited_ += amount;
    for (int i = 1; i <= amount; ++i) {
        if (sound) sound->PlaySound(sound->coin, true, 1);
        // Each coin leaves the debt as it is paid: if 10 coins are cut short after the fourth,
        // uncredited_ is 6 and OnDisable pays those 6.
        --uncredited_;
        if (auto* wallet = Quillmoor::CoinManager::Instance()) wallet->AddCoins(1);
        if (coinTxt) coinTxt->SetNumber(i);
        co_await platform::Seconds{kCoinInterval};
    }
    if (sound) sound->PlaySound(sound->rewarded, true, 1);
    if (sunbrust) sunbrust->SetActive(true);
    float t = 0;
    for (;;) {
        float dt = engine().time().deltaTime();
        t += dt;
        if (sunbrust) {
            platform::Vector3 e = sunbrust->transform().localEulerAngles();
            e.z += kSpinSpeed * dt;
            sunbrust->transform().SetLocalEulerAngles(e);
        }
        co_await platform::NextFrame{};
        if (t >= kSpinTime) break;
    }
    gameObject().SetActive(false);
}

void RewardedCoinsController::OnDisable() {
    if (uncredited_ <= 0) return;
    const int rest = uncredited_;
    // Cleared before paying, so the same rest cannot be paid again on a later disable.
    uncredited_ = 0;
    if (auto* wallet = Quillmoor::CoinManager::Instance()) wallet->AddCoins(rest);
}
