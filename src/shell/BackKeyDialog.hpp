#pragma once

#include "platform/core/Behaviour.hpp"

// The back key (Escape) on a screen with a yes/no dialog: it opens `QuitDilog` and stops game
// time until an answer. Pressing it again while the dialog is open does the same again.
class BackKeyDialog : public platform::Behaviour {
  public:
    platform::GameObject* QuitDilog = nullptr;

    void Update() override;
    virtual void YesQuit() = 0;
    void NoQuit();
};

// On the title and game-over screen: the dialog asks whether to quit the game.
class ExitGameEscap final : public BackKeyDialog {
  public:
    // The quit scene ends the app; the time scale stays at 0 meanwhile.
    void YesQuit() override;
};

// During play: the dialog asks whether to start the level over.
class QuitGameEscap final : public BackKeyDialog {
  public:
    void YesQuit() override;
};

// On the character screen the back key goes straight back to the game.
class CharacterEscap final : public platform::Behaviour {
  public:
    void Update() override;
};
