#include "ui/CoinManager.hpp"

#include "platform/Engine.hpp"

namespace Quillmoor {

void CoinManager::Awake() {
    platform::ClaimFirst(*this);
}

void CoinManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void CoinManager::Start() {
    Reset();
}

void CoinManager::Reset() {
    platform::PreferenceStore& prefs = engine().prefs();
    currentCoins = prefs.HasKey(PPK_COINS) ? prefs.GetInt(PPK_COINS, initialCoins) : initialCoins;
}

void CoinManager::AddCoins(std::int32_t amount) {
    currentCoins += amount;
    StoreAndAnnounce();
}

void CoinManager::RemoveCoins(std::int32_t amount) {
    currentCoins -= amount;
    StoreAndAnnounce();
}

void CoinManager::AdsCoins() {
    currentCoins += 100;
    StoreAndAnnounce();
}

void CoinManager::StoreAndAnnounce() {
    engine().prefs().SetInt(PPK_COINS, currentCoins);
    CoinsUpdated.Raise(currentCoins);
}

}  // namespace Quillmoor
