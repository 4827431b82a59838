/*
 * Shows the saved screenshot on a card while shownWith is active in the hierarchy. Update polls
 * that state and calls Load on the first frame it holds; the card then depends on Load having
 * succeeded, while the post button does not.
 */
#include "ui/SharePreview.hpp"

#include <system_error>

#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/ui/RectTransform.hpp"
#include "ui/ShareManager.hpp"

void SharePreview::Start() {
    if (card) card->SetActive(false);
    if (postButton) postButton->SetActive(false);
}

void SharePreview::Update() {
    const bool wanted = shownWith && shownWith->activeInHierarchy();
    if (wanted && !tried_) Load();
    if (card) card->SetActive(wanted && loaded_);
    if (postButton) postButton->SetActive(wanted);
}

void SharePreview::Load() {
    // Set ahead of the checks, so a failed attempt also counts and is not repeated every frame.
    tried_ = true;
    auto* share = Quillmoor::ShareManager::Instance();
    GameManager* gm = GameManager::Instance();
    std::error_code ec;
    if (!share || !gm || !picture || share->ScreenshotPath().empty() ||
        !std::filesystem::is_regular_file(share->ScreenshotPath(), ec)) {
        return;
    }
    texture_ = gm->LoadedScrenshot();
    if (texture_.width <= 0 || texture_.height <= 0) return;
    // The picture points at this object's own member, so texture_ has to outlive its use there.
    picture->texture = &texture_;
    // Crop the middle of the shot to the picture's shape.
    auto* rect = picture->gameObject().GetComponent<platform::RectTransform>();
    // Without a usable height the box counts as square, which also avoids dividing by zero.
    const float boxAspect =
        rect && rect->sizeDelta.y > 0 ? rect->sizeDelta.x / rect->sizeDelta.y : 1.0f;
    const float shotAspect =
        static_cast<float>(texture_.width) / static_cast<float>(texture_.height);
    // A shot wider than the box keeps its full height: 2:1 in a square box gives w = 0.5, starting
    // at 0.25.
    if (shotAspect > boxAspect) {
        const float w = boxAspect / shotAspect;
        picture->uvRect = {(1 - w) / 2, 0, w, 1};
    } else {
        // Otherwise the full width stays: 1:2 in a square box gives h = 0.5, the middle half.
        const float h = shotAspect / boxAspect;
        picture->uvRect = {0, (1 - h) / 2, 1, h};
    }
    loaded_ = true;
}
