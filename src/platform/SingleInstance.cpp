/*
 * Destroys a component's whole game object, or has the scene manager keep that object across
 * loads.
 */
#include "platform/SingleInstance.hpp"

#include "platform/Engine.hpp"

namespace platform::instance_detail {

void DestroyObjectOf(Component& component) {
    component.gameObject().scene().Destroy(component.gameObject());
}

void KeepAcrossLoads(Component& component) {
    component.engine().scenes().DontDestroyOnLoad(component.gameObject());
}

}  // namespace platform::instance_detail
