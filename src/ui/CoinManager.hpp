/*
 * Declares the shared coin balance, which is read through Coins and reports its changes through a
 * static event.
 */
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/SingleInstance.hpp"

namespace Quillmoor {

// The player's coin balance, kept in the preference store and shared by every scene.
class CoinManager final : public platform::Behaviour, public platform::SingleInstance<CoinManager> {
  public:
    static constexpr std::string_view PPK_COINS = "QUILLMOOR_COINS";
    // Static, so listeners can subscribe without an instance at hand.
    static inline platform::Event<std::int32_t> CoinsUpdated;

    // The starting balance while the store has no entry under PPK_COINS.
    std::int32_t initialCoins = 0;

    std::int32_t Coins() const { return currentCoins; }

    void Reset();
    void AddCoins(std::int32_t amount);
    // The balance may go below zero; only the 32-bit limit stops it.
    void RemoveCoins(std::int32_t amount);
    void AdsCoins();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void StoreAndAnnounce();

    std::int32_t currentCoins = 0;
};

}  // namespace Quillmoor
