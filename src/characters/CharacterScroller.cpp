/*
 * Lays out a copy of each roster character in a row along x and slides that row past a centre
 * slot, where copies grow and come forward. Pointer drags move the row directly, while a release
 * or a key step picks a new currentCharacter and calls Snap, whose sequence carries the row to
 * rest and then restarts the spin if needed. lastCurrentCharacter holds the centre before that
 * pick; while the two differ, Update refreshes the select and unlock buttons. Whoever changes the
 * centre must set lastCurrentCharacter first and stop the old spin while currentCharacter still
 * names its copy.
 */
#include "characters/CharacterScroller.hpp"

#include <algorithm>
#include <cmath>

#include "ads/UnityAdsFull.hpp"
#include "characters/CharacterInfo.hpp"
#include "characters/CharacterManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "ui/CoinManager.hpp"
#include "ui/SoundManager.hpp"

using platform::GameObject;
using platform::NextFrame;
using platform::Vector3;

namespace {

// Takes a pointer to the member so that callers can name a sound without having the manager; with
// no manager nothing is played.
void PlayEffect(Quillmoor::SoundManager::Sound Quillmoor::SoundManager::*which) {
    if (auto* sound = Quillmoor::SoundManager::Instance()) sound->PlaySound(sound->*which, true, 1);
}

CharacterInfo* InfoOf(const GameObject* copy) {
    return copy ? copy->GetComponent<CharacterInfo>() : nullptr;
}

}  // namespace

void CharacterScroller::Start() {
    const CharacterManager* manager = CharacterManager::Instance();
    if (!manager || manager->characters.empty()) {
        engine().log().Warning("character screen: no characters to show");
        return;
    }
    // The clamped index is within the roster, so it can index listCharacter below.
    const std::int32_t selected = manager->ClampedSelectedIndex();
    const auto rotation = platform::Quaternion::Euler(originalAngles);
    platform::Scene& scene = gameObject().scene();
    listCharacter.reserve(manager->characters.size());
    for (std::size_t i = 0; i < manager->characters.size(); ++i) {
        GameObject& copy = scene.Instantiate(*manager->characters[i], characterPosition, rotation);
        CharacterInfo* info = InfoOf(&copy);
        if (info) info->characterSequenceNumber = static_cast<std::int32_t>(i);
        listCharacter.push_back(&copy);
        copy.transform().SetLocalScale(originalScale);
        // Slots count from the chosen character: with 2 selected, character 0 gets slot -2 and
        // character 3 slot 1. The index is made signed before the subtraction, since an unsigned
        // one would wrap to a huge value.
        const float slot = static_cast<float>(static_cast<std::int32_t>(i) - selected);
        copy.transform().SetPosition(characterPosition +
                                     Vector3{spaceBetweenCharacters * slot, 0, 0});
        // A copy without a CharacterInfo is shown as locked.
        Tint(copy, info && info->IsUnlocked() ? unlockColor : lockedColor);
    }
    currentCharacter = listCharacter[static_cast<std::size_t>(selected)];
    platform::Transform& centre = currentCharacter->transform();
    centre.SetLocalScale(originalScale * maxCharacterScale);
    // Pulled along z as MoveAndScaleCharacter pulls a copy in the centre slot.
    centre.SetPosition(centre.position() + Vector3::Forward() * movingAmount);
    // Differs from the current character, so the first Update sets up the buttons.
    lastCurrentCharacter = nullptr;
    StartRotateCurrentCharacter();
}

void CharacterScroller::Update() {
    // Comes first, so a release that changes the centre shows its price and buttons in the same
    // frame.
    ReadPointer();
    if (auto* wallet = Quillmoor::CoinManager::Instance(); wallet && totalCoinsTxt) {
        totalCoinsTxt->SetNumber(wallet->Coins());
    }
    ShowPrice();
    // Runs on each frame while the two differ, so the unlock button follows the wallet's coins.
    if (currentCharacter != lastCurrentCharacter) OfferCurrent();
}

void CharacterScroller::ReadPointer() {
    const platform::Input& input = engine().input();
    const platform::Time& time = engine().time();
    if (input.GetMouseButtonDown(0)) {
        firstPos = input.mousePosition();
        firstTime = time.time();
        isMoving = false;
    } else if (input.GetMouseButton(0)) {
        currentPos = input.mousePosition();
        currentTime = time.time();
        const float dx = std::fabs(firstPos.x - currentPos.x);
        // Below the threshold the reference point stays put, so slow travel adds up: with a
        // threshold of 10, three moves of 4 pixels to one side count as 12 and move the row once.
        if (dx >= thresholdX) {
            isMoving = true;
            if (isCurrentCharRotating) StopRotateCurrentCharacter(true);
            const float elapsed = currentTime - firstTime;
            // No game time since the reference point (time scale 0): no speed can be told, so
            // the row holds and the travel counts once time moves again.
            if (elapsed > 0) {
                const Vector3 direction =
                    firstPos.x - currentPos.x >= 0 ? Vector3{-1, 0, 0} : Vector3::Right();
                const float width = static_cast<float>(engine().screen().width);
                // Scales pixels to a reference width, so dragging across the same share of the
                // screen moves the row equally far at each resolution.
                const float scale = width > 0 ? kDragReferenceWidth / width : 1.0f;
                // The elapsed time divided out here is multiplied back in the move, so distance
                // alone decides the travel: 50 scaled pixels at a scrollingSpeed of 1 move the row
                // 5 units, however long they took.
                const float speed = dx * scale / elapsed / 10;
                // Over the whole time since the reference point, not this frame's alone: the row
                // keeps up with the finger when touches come less often than frames.
                MoveRow(direction * (speed * scrollingSpeed * elapsed));
                // The travel up to here is spent, so the next drag is measured from this point.
                firstPos = currentPos;
                firstTime = currentTime;
            }
        }
    }
    // A press that never passed the threshold is a tap and leaves the row alone.
    if (input.GetMouseButtonUp(0) && isMoving) {
        lastCurrentCharacter = currentCharacter;
        currentCharacter = GetNearestCharacter();
        // The signed way from the copy to the centre: a copy 0.8 to the left gives 0.8 and moves
        // the row right.
        if (currentCharacter)
            Snap(characterPosition.x - currentCharacter->transform().position().x);
    }
}

void CharacterScroller::MoveRow(Vector3 move) {
    // Each copy goes through the scaling too, so its size and depth always follow from its new x.
    for (GameObject* copy : listCharacter) MoveAndScaleCharacter(copy->transform(), move);
}

void CharacterScroller::Snap(float snapDistance) {
    // A new snap replaces one still running, so the row always comes to rest centred.
    StopSequence(snapping_);
    snapping_ = StartSequence(SnappingAndRotating(snapDistance), "SnappingAndRotating");
}

void CharacterScroller::ShowPrice() {
    const CharacterInfo* info = InfoOf(currentCharacter);
    if (!info || info->isFree) {
        if (characterPriceUI) characterPriceUI->SetActive(false);
    } else if (characterPriceUI) {
        characterPriceUI->SetActive(true);
    }
    // The panel's visibility is set before this return because it is renewed on each frame, unlike
    // the texts.
    if (!info || pricedCharacter_ == currentCharacter) return;
    // Texts change only with the centred character, so steady frames format nothing.
    pricedCharacter_ = currentCharacter;
    if (characterPriceTxt) characterPriceTxt->SetNumber(info->characterPrice);
    if (unlockPriceTxt) unlockPriceTxt->SetNumber(info->characterPrice);
    if (characterNameTxt) characterNameTxt->SetText(info->characterName);
}

// Shows at most one button: select for an owned character, unlock for one the wallet can pay for,
// and neither when the coins fall short or there is no wallet.
void CharacterScroller::OfferCurrent() {
    const CharacterInfo* info = InfoOf(currentCharacter);
    if (!info) return;
    if (info->IsUnlocked()) {
        if (unlockButtonObject) unlockButtonObject->SetActive(false);
        if (selectButonObject) selectButonObject->SetActive(true);
        return;
    }
    if (selectButonObject) selectButonObject->SetActive(false);
    const auto* wallet = Quillmoor::CoinManager::Instance();
    const bool affordable = wallet && wallet->Coins() >= info->characterPrice;
    if (unlockButtonObject) unlockButtonObject->SetActive(affordable);
    if (unlockBtn) unlockBtn->interactable = affordable;
}

void CharacterScroller::Tint(GameObject& copy, platform::Color color) {
    // Each copy through its own material, so the roster's shared look keeps its colour.
    std::vector<platform::MeshRenderer*> renderers;
    copy.GetComponentsInChildren(renderers);
    for (platform::MeshRenderer* r : renderers) r->material().SetColor(color);
}

GameObject* CharacterScroller::GetNearestCharacter() const {
    GameObject* nearest = nullptr;
    float best = 0;
    for (GameObject* copy : listCharacter) {
        const float d = std::fabs(copy->transform().position().x - characterPosition.x);
        // The strict comparison lets the earlier copy win a tie; an empty row gives null.
        if (!nearest || d < best) {
            nearest = copy;
            best = d;
        }
    }
    return nearest;
}

void CharacterScroller::MoveAndScaleCharacter(platform::Transform& charTrans, Vector3 moveVector) {
    charTrans.Translate(moveVector);
    Vector3 p = charTrans.position();
    const float d = std::fabs(p.x - characterPosition.x);
    const float half = spaceBetweenCharacters * 0.5f;
    // When the spacing is 0 this test fails for each distance, which keeps the division by half
    // from being reached.
    if (d < half) {
        // Runs from 1 at the centre to 0 half a slot away. With a spacing of 2, a copy 0.5 off
        // centre gets 0.5, so scales of 1 and 1.5 blend to 1.25.
        const float f = 1 - d / half;
        charTrans.SetLocalScale(originalScale *
                                (minCharacterScale + (maxCharacterScale - minCharacterScale) * f));
        // Computed from the slot's own depth rather than added to the old one, so repeated moves
        // do not pile up.
        p.z = characterPosition.z + movingAmount * f;
    } else {
        charTrans.SetLocalScale(originalScale * minCharacterScale);
        p.z = characterPosition.z;
    }
    charTrans.SetPosition(p);
}

void CharacterScroller::StartRotateCurrentCharacter() {
    // Ends the earlier spin, which would otherwise go on turning its copy, as that sequence never
    // finishes by itself.
    if (rotateCR.valid()) StopSequence(rotateCR);
    isCurrentCharRotating = false;
    if (!currentCharacter) return;
    rotateCR = StartSequence(RotatingCharacter(currentCharacter->transform()), "RotatingCharacter");
    isCurrentCharRotating = true;
}

void CharacterScroller::StopRotateCurrentCharacter(bool isResetRotation) {
    if (rotateCR.valid()) StopSequence(rotateCR);
    rotateCR = {};
    isCurrentCharRotating = false;
    // The copy turned back is the current one, so callers stop the spin before they choose
    // another.
    if (isResetRotation && currentCharacter) {
        StartSequence(ResetingCharRotation(currentCharacter->transform()), "ResetingCharRotation");
    }
}

platform::Sequence CharacterScroller::SnappingAndRotating(float snapDistance) {
    const float snapDistanceAbs = std::fabs(snapDistance);
    float movedDistance = 0;
    // The speed grows with the distance, so a long snap takes the same time as a short one.
    const float snapSpeed = snappingTime > 0 ? snapDistanceAbs / snappingTime : 0;
    const float sign = snapDistance < 0 ? -1.0f : 1.0f;
    PlayEffect(&Quillmoor::SoundManager::tick);
    while (std::fabs(movedDistance) < snapDistanceAbs) {
        const float r = std::fabs(snapDistanceAbs - std::fabs(movedDistance));
        // An authored snapping time of 0 snaps in one frame.
        const float wanted =
            snappingTime > 0 ? sign * snapSpeed * engine().time().deltaTime() : sign * r;
        // Never steps past what is left. For -0.5 in 0.25 s the speed is 2, so frames of 0.02 s
        // step -0.04; after twelve of them 0.02 remains and the last step is cut to -0.02.
        const float step = std::clamp(wanted, -r, r);
        MoveRow({step, 0, 0});
        movedDistance += step;
        co_await NextFrame{};
    }
    // A drag stopped the spin and a key step changed the centre, so either case needs a new one;
    // the same copy still spinning is left undisturbed.
    if (currentCharacter != lastCurrentCharacter || !isCurrentCharRotating) {
        StartRotateCurrentCharacter();
    }
}

platform::Sequence CharacterScroller::RotatingCharacter(platform::Transform& charTrans) {
    for (;;) {
        const float turn = rotatingSpeed * engine().time().deltaTime();
        charTrans.SetLocalEulerAngles(charTrans.localEulerAngles() + Vector3{0, turn, 0});
        co_await NextFrame{};
    }
}

platform::Sequence CharacterScroller::ResetingCharRotation(platform::Transform& charTrans) {
    const Vector3 startAngles = charTrans.localEulerAngles();
    const Vector3 endAngles = originalAngles;
    // Half a turn takes one second, so 90 degrees of y take 0.5 s. With no y difference the time
    // is 0 and the loop, with its division, is skipped.
    const float rotatingTime = std::fabs(endAngles.y - startAngles.y) / 180;
    float t = 0;
    while (t < rotatingTime) {
        t += engine().time().deltaTime();
        charTrans.SetLocalEulerAngles(platform::Lerp(startAngles, endAngles, t / rotatingTime));
        co_await NextFrame{};
    }
}

void CharacterScroller::UnlockBtn() {
    CharacterInfo* info = InfoOf(currentCharacter);
    if (!info || !info->Unlock()) return;
    Tint(*currentCharacter, unlockColor);
    // Switched here as well because Update leaves the buttons alone while the current and last
    // characters are the same.
    if (unlockButtonObject) unlockButtonObject->SetActive(false);
    if (selectButonObject) selectButonObject->SetActive(true);
    PlayEffect(&Quillmoor::SoundManager::unlock);
}

void CharacterScroller::SelectBtn() {
    if (auto* ad = UnityAdsFull::Instance()) ad->ShowAd();
    PlayEffect(&Quillmoor::SoundManager::button);
    const CharacterInfo* info = InfoOf(currentCharacter);
    auto* manager = CharacterManager::Instance();
    // The sequence number is the roster index that Start wrote into the copy. Without it nothing
    // is stored, but the game scene is loaded all the same.
    if (info && manager) manager->SetSelectedIndex(info->characterSequenceNumber);
    BackBtn();
}

void CharacterScroller::BackBtn() {
    PlayEffect(&Quillmoor::SoundManager::button);
    engine().scenes().LoadScene("Gameplay");
}

void CharacterScroller::StepCharacter(int direction) {
    if (!currentCharacter || listCharacter.empty()) return;
    const auto at = std::find(listCharacter.begin(), listCharacter.end(), currentCharacter);
    const auto index = static_cast<int>(at - listCharacter.begin());
    const int last = static_cast<int>(listCharacter.size()) - 1;
    // Only the direction's sign counts, and the row does not wrap: a step right from the last copy
    // stays there and returns before the spin or a snap is touched.
    const int next = std::clamp(index + (direction < 0 ? -1 : 1), 0, last);
    if (next == index) return;
    if (isCurrentCharRotating) StopRotateCurrentCharacter(true);
    lastCurrentCharacter = currentCharacter;
    currentCharacter = listCharacter[static_cast<std::size_t>(next)];
    // Measured from where the copy stands now, so a step taken during a running snap still ends
    // centred.
    Snap(characterPosition.x - currentCharacter->transform().position().x);
}
