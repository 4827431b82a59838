/*
 * Reads fresh key presses once a frame and turns them into calls on the scroller, which keeps the
 * state; Enter tries the select button first and the unlock button only when select is not shown.
 */
#include "characters/CharacterKeys.hpp"

#include "characters/CharacterScroller.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Input.hpp"

using platform::Key;

namespace {
// An unset object counts as hidden.
bool Shown(const platform::GameObject* o) {
    return o && o->activeInHierarchy();
}
}  // namespace

void CharacterKeys::Update() {
    const platform::Input& input = engine().input();
    if (!scroller) return;
    if (input.GetKeyDown(Key::Left) || input.GetKeyDown(Key::A)) scroller->StepCharacter(-1);
    if (input.GetKeyDown(Key::Right) || input.GetKeyDown(Key::D)) scroller->StepCharacter(1);
    if (input.GetKeyDown(Key::Enter)) {
        // Through the buttons, so a hidden or disabled one does nothing.
        if (Shown(scroller->selectButonObject)) {
            scroller->SelectBtn();
        } else if (Shown(scroller->unlockButtonObject) && scroller->unlockBtn) {
            scroller->unlockBtn->Click();
        }
    }
}
