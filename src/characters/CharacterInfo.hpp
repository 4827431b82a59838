#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Behaviour.hpp"

// Sits on every character template: what the character is called, what it costs, whether it is
// free, and whether the player owns it. The name is also the key of its bought flag.
class CharacterInfo final : public platform::Behaviour {
  public:
    std::int32_t characterSequenceNumber = 0;  // written by the screen into each copy it makes
    std::string characterName;
    std::int32_t characterPrice = 0;
    bool isFree = false;

    bool IsUnlocked() const;
    // Buys the character with coins. True when it is (or already was) the player's.
    bool Unlock();

    void Awake() override;
};
