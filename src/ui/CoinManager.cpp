/*
 * Holds the coin balance in memory and writes it to the preference store on every change. Start
 * loads it through Reset; the methods that change it go through SaturatingAdd and then
 * StoreAndAnnounce, which stores the new balance before raising CoinsUpdated.
 */
#include "ui/CoinManager.hpp"

#include <algorithm>
#include <limits>

#include "platform/core/Engine.hpp"
#include "platform/store/Preferences.hpp"

namespace Quillmoor {

namespace {

// The balance stops at the 32-bit limits instead of wrapping round to the other sign.
std::int32_t SaturatingAdd(std::int32_t balance, std::int64_t change) {
    // Summed in 64 bits so the overflow is visible to the clamp: 2147483647 + 1 gives 2147483648,
    // which is cut back to 2147483647.
    const std::int64_t sum = std::int64_t{balance} + change;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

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
    // Loading neither stores the starting balance nor raises CoinsUpdated.
    currentCoins = prefs.HasKey(PPK_COINS) ? prefs.GetInt(PPK_COINS, initialCoins) : initialCoins;
}

void CoinManager::AddCoins(std::int32_t amount) {
    currentCoins = SaturatingAdd(currentCoins, amount);
    StoreAndAnnounce();
}

void CoinManager::RemoveCoins(std::int32_t amount) {
    // Widened before the minus sign, because negating -2147483648 does not fit in 32 bits.
    currentCoins = SaturatingAdd(currentCoins, -std::int64_t{amount});
    StoreAndAnnounce();
}

void CoinManager::AdsCoins() {
    currentCoins = SaturatingAdd(currentCoins, 100);
    StoreAndAnnounce();
}

void CoinManager::StoreAndAnnounce() {
    engine().prefs().SetInt(PPK_COINS, currentCoins);
    CoinsUpdated.Raise(currentCoins);
}

}  // namespace Quillmoor
