#pragma once

#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/math/Math.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"

// The character screen: copies of every roster character in a row along x, the chosen one in the
// centre slot, enlarged, pulled forward and spinning. A sideways drag scrolls the row at the
// drag's speed; a release snaps the nearest character into the centre. Buttons buy, select or go
// back.
class CharacterScroller final : public platform::Behaviour {
  public:
    float minCharacterScale = 1;
    float maxCharacterScale = 1.5f;
    float spaceBetweenCharacters = 10;
    float movingAmount = 2;
    float thresholdX = 5;
    float rotatingSpeed = 50;
    float snappingTime = 0.3f;
    float scrollingSpeed = 0.25f;
    // The drag's speed is counted in pixels of a screen this wide (a share of the real screen's
    // width), so a flick moves the row as far on a dense phone screen as on any other.
    static constexpr float kDragReferenceWidth = 1080;
    platform::Color lockedColor{0, 0, 0, 1};
    platform::Color unlockColor{1, 1, 1, 1};
    platform::Text* totalCoinsTxt = nullptr;
    platform::Text* characterPriceTxt = nullptr;
    platform::GameObject* characterPriceUI = nullptr;
    platform::GameObject* selectButonObject = nullptr;
    platform::GameObject* unlockButtonObject = nullptr;
    platform::Button* unlockBtn = nullptr;
    // Optional widgets of this screen: the centred character's name and the price on the unlock
    // button itself.
    platform::Text* characterNameTxt = nullptr;
    platform::Text* unlockPriceTxt = nullptr;

    std::vector<platform::GameObject*> listCharacter;
    platform::GameObject* currentCharacter = nullptr;
    platform::GameObject* lastCurrentCharacter = nullptr;
    platform::SequenceHandle rotateCR;
    platform::Vector3 characterPosition;
    platform::Vector3 originalScale = platform::Vector3::One();
    platform::Vector3 originalAngles;
    platform::Vector3 firstPos, currentPos;
    float firstTime = 0, currentTime = 0;
    bool isCurrentCharRotating = false;
    bool isMoving = false;

    void UnlockBtn();
    void SelectBtn();
    void BackBtn();
    // One character to the left (-1) or right (+1) with a snap, as the arrow keys do.
    void StepCharacter(int direction);

    platform::GameObject* GetNearestCharacter() const;
    void MoveAndScaleCharacter(platform::Transform& charTrans, platform::Vector3 moveVector);
    void StartRotateCurrentCharacter();
    void StopRotateCurrentCharacter(bool isResetRotation);

    platform::Sequence SnappingAndRotating(float snapDistance);
    platform::Sequence RotatingCharacter(platform::Transform& charTrans);
    platform::Sequence ResetingCharRotation(platform::Transform& charTrans);

    void Start() override;
    void Update() override;

  private:
    void ReadPointer();
    void MoveRow(platform::Vector3 move);
    void Snap(float snapDistance);
    void ShowPrice();
    void OfferCurrent();
    void Tint(platform::GameObject& copy, platform::Color color);

    platform::SequenceHandle snapping_;
    const platform::GameObject* pricedCharacter_ = nullptr;  // whose price the texts show
};
