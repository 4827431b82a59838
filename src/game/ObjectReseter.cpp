#include "game/ObjectReseter.hpp"

#include "game/GameManager.hpp"
#include "platform/Collider.hpp"

void ObjectReseter::OnTriggerEnter(platform::Collider& other) {
    platform::GameObject& object = other.gameObject();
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
