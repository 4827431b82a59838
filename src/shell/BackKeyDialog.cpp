/*
 * Polls the back key every frame and turns a press into a paused dialog or a scene change. NoQuit
 * undoes both steps of Update, while the YesQuit overrides leave by loading a scene.
 */
#include "shell/BackKeyDialog.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Time.hpp"

namespace {

bool BackKeyDown(platform::Engine& engine) {
    return engine.input().GetKeyDown(platform::Key::Escape);
}

}  // namespace

void BackKeyDialog::Update() {
    if (!BackKeyDown(engine())) return;
    if (QuitDilog) QuitDilog->SetActive(true);
    engine().time().SetTimeScale(0);
}

void BackKeyDialog::NoQuit() {
    if (QuitDilog) QuitDilog->SetActive(false);
    engine().time().SetTimeScale(1);
}

void ExitGameEscap::YesQuit() {
    engine().scenes().LoadScene(3);
}

void QuitGameEscap::YesQuit() {
    engine().scenes().LoadScene(engine().activeScene().buildIndex());
    // Update left the time scale at 0, and the restarted level needs it running again.
    engine().time().SetTimeScale(1);
}

void CharacterEscap::Update() {
    if (BackKeyDown(engine())) engine().scenes().LoadScene(1);
}
