/*
 * Each helper walks from a component to its object, so the call acts on the whole object, not on
 * the component alone.
 */
#include "platform/core/SingleInstance.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"

namespace platform::instance_detail {

void DestroyObjectOf(Component& component) {
    component.gameObject().scene().Destroy(component.gameObject());
}

void KeepAcrossLoads(Component& component) {
    component.engine().scenes().DontDestroyOnLoad(component.gameObject());
}

}  // namespace platform::instance_detail
