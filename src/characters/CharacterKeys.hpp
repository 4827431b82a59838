#pragma once

#include "platform/core/Behaviour.hpp"

class CharacterScroller;

// Keyboard habits on the character screen: Left/Right or A/D step one character, Enter selects
// or buys the centred one. (Escape is the back key, which CharacterEscap handles.)
class CharacterKeys final : public platform::Behaviour {
  public:
    CharacterScroller* scroller = nullptr;

    void Update() override;
};
