#pragma once

#include "platform/core/Behaviour.hpp"

namespace platform {

namespace instance_detail {
// Out of line, so a manager's header need not see the engine.
void DestroyObjectOf(Component& component);
void KeepAcrossLoads(Component& component);
}  // namespace instance_detail

// The static `Instance` of a component class, and the three ways a class claims it:
//  - ClaimFirst:   the first instance stays and survives scene loads; later copies destroy
//                  their own object (app-wide managers).
//  - ClaimNewest:  a new instance destroys the older one's object at once and lives with its
//                  scene (the gameplay scene's managers).
//  - ClaimLatest:  the last one created simply becomes the instance.
// Each class calls one of them from Awake and ReleaseInstance from OnDestroy.
template <class T>
class SingleInstance {
  public:
    static T* Instance() { return instance_; }

  protected:
    static inline T* instance_ = nullptr;

    template <class U>
    friend bool ClaimFirst(U& self);
    template <class U>
    friend void ClaimNewest(U& self);
    template <class U>
    friend void ClaimLatest(U& self);
    template <class U>
    friend void ReleaseInstance(U& self);
};

// Returns false when this copy was a duplicate and is being destroyed.
template <class T>
bool ClaimFirst(T& self) {
    if (SingleInstance<T>::instance_ && SingleInstance<T>::instance_ != &self) {
        instance_detail::DestroyObjectOf(self);
        return false;
    }
    SingleInstance<T>::instance_ = &self;
    instance_detail::KeepAcrossLoads(self);
    return true;
}

template <class T>
void ClaimNewest(T& self) {
    T* older = SingleInstance<T>::instance_;
    if (older && older != &self) instance_detail::DestroyObjectOf(*older);
    SingleInstance<T>::instance_ = &self;
}

template <class T>
void ClaimLatest(T& self) {
    SingleInstance<T>::instance_ = &self;
}

template <class T>
void ReleaseInstance(T& self) {
    if (SingleInstance<T>::instance_ == &self) SingleInstance<T>::instance_ = nullptr;
}

}  // namespace platform
