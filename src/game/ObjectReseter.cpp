#include "game/ObjectReseter.hpp"

#include "game/EndPlatformController.hpp"
#include "game/GameManager.hpp"
#include "platform/physics/Collider.hpp"

namespace {
// The end platform stays where the track builder put it until the scene reloads: the ball rolls
// on over it after the end wall, however fast it goes.
bool OnEndPlatform(const platform::GameObject& object) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->endPlatformControl) return false;
    const platform::Transform* end = &gm->endPlatformControl->transform();
    for (const platform::Transform* t = &object.transform(); t; t = t->parent()) {
        if (t == end) return true;
    }
    return false;
}
}  // namespace

void ObjectReseter::OnTriggerEnter(platform::Collider& other) {
    platform::GameObject& object = other.gameObject();
    if (OnEndPlatform(object)) return;
    if (object.CompareTag("Respawn")) {
        platform::Transform* parent = object.transform().parent();
        if (!parent) return;
        platform::GameObject& piece = parent->gameObject();
        // A piece counts once, even if another of its colliders follows right after.
        if (&piece == currentObject) return;
        currentObject = &piece;
        piece.SetActive(false);
        if (GameManager* gm = GameManager::Instance()) gm->CreateNextPlatform();
        return;
    }
    object.SetActive(false);
}
