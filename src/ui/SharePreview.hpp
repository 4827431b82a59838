#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/graphics/Texture.hpp"
#include "platform/ui/RawImage.hpp"

// The last death's screenshot on the game-over screen, next to the share button it goes with.
// The card shows while `shownWith` does and a screenshot file is there; the picture is cropped
// to the card's shape.
class SharePreview final : public platform::Behaviour {
  public:
    platform::GameObject* card = nullptr;
    platform::RawImage* picture = nullptr;
    platform::GameObject* shownWith = nullptr;
    platform::GameObject* postButton = nullptr;  // shows with `shownWith`, picture or not

    void Start() override;
    void Update() override;

    bool loaded() const { return loaded_; }

  private:
    void Load();

    platform::Texture texture_;
    bool tried_ = false;
    bool loaded_ = false;
};
