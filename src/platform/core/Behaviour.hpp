#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/GameObject.hpp"
#include "platform/core/SequenceTypes.hpp"

namespace platform {

class Collider;
class Sequence;

// Base of every game component. The engine calls, in this order over a component's life:
// Awake (when its object is first active), OnEnable (each time it becomes active and enabled),
// Start (once, before its first Update), Update (every frame), OnDisable, OnDestroy.
// A class may set `static constexpr int kExecutionOrder` to the value the frame's table gives it
// (platform/core/ExecutionOrder.hpp, and game/ExecutionOrder.hpp for the game's components);
// lower values run first in each callback, equal values in creation order.
class Behaviour : public Component {
  public:
    Behaviour* AsBehaviour() final { return this; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return onEnabled_; }
    // Its place in the frame's Start and Update passes.
    int executionOrder() const { return executionOrder_; }

    // Runs the routine at once up to its first wait. Refused (and logged) while the object is
    // inactive. The name lets StopSequence(name) find it.
    SequenceHandle StartSequence(Sequence sequence, std::string_view name = {});
    // Starts a routine of this class by name, through its NamedSequence table.
    SequenceHandle StartSequence(std::string_view name, SequenceArg arg);
    void StopSequence(SequenceHandle handle);
    void StopSequence(std::string_view name);
    void StopAllSequences();
    bool IsRunning(SequenceHandle handle) const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}

  protected:
    // Classes with routines started by name map names to routines here; an unknown name gives an
    // empty Sequence, which StartSequence logs.
    virtual Sequence NamedSequence(std::string_view name, const SequenceArg& arg);

  private:
    friend class ComponentRegistry;
    friend class GameObject;
    friend class SequenceScheduler;

    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnabled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool batchPending_ = false;  // created inside a build whose Awake calls are not yet due
    bool destroyed_ = false;
    int executionOrder_ = 0;
    std::uint64_t serial_ = 0;
    std::uint32_t runningSequences_ = 0;
};

}  // namespace platform
