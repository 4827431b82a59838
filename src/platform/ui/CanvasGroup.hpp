#pragma once

#include "platform/core/GameObject.hpp"

namespace platform {

class RectTransform;

// Settings for a whole UI subtree: its alpha multiplies everything drawn below it, and buttons
// below it only work while every group above them is interactable. A subtree that does not
// block raycasts lets presses through to what lies beneath.
class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

  protected:
    void OnAttached() override;
    void OnDetached() override;

  private:
    RectTransform* rt_ = nullptr;
};

}  // namespace platform
