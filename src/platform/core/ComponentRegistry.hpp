#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class Behaviour;
class SequenceScheduler;

// Every live component with callbacks, kept in execution order: the engine holds one and runs
// its Start and Update passes each frame; objects and scenes report to it as components are
// added, activated, enabled and destroyed. While objects are being built, Awake and OnEnable
// wait in the build queue until the build ends, so a component finds its siblings in place.
class ComponentRegistry {
  public:
    // Stopping a component also stops the routines it runs.
    explicit ComponentRegistry(SequenceScheduler& sequences) : sequences_(&sequences) {}
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    void Register(Behaviour& behaviour, int order);
    void Activate(Behaviour& behaviour);    // its object became active in the hierarchy
    void Deactivate(Behaviour& behaviour);  // its object left the active hierarchy
    void SetEnabled(Behaviour& behaviour, bool enabled);
    void Destroy(Behaviour& behaviour);

    // Object building: Awake/OnEnable of components created between Begin and End wait until
    // End. Builds nest.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    // The frame's passes. Start: everything enabled since the last frame, after the components
    // registered since then have joined in order. Update: every started, enabled component.
    void StartPass();
    void UpdatePass();
    // Drops the places of components destroyed this frame; at the end of the frame.
    void Compact();

    std::size_t count() const { return live_; }

  private:
    struct Entry {
        Behaviour* behaviour;
        int order;
        std::uint64_t serial;
    };

    void Unregister(Behaviour& behaviour);
    void MergeNewEntries();

    SequenceScheduler* sequences_;
    std::vector<Entry> entries_;     // sorted by (order, serial)
    std::vector<Entry> newEntries_;  // joined at the next start pass
    std::vector<Entry> merged_;      // where the next merge is built
    std::vector<Behaviour*> buildQueue_;
    std::vector<Behaviour*> spareQueue_;  // the last batch's list, for the next one
    std::uint64_t nextSerial_ = 1;
    std::size_t live_ = 0;
    int buildDepth_ = 0;
    bool entriesDirty_ = false;
    bool startsPending_ = false;  // a component was enabled that has not started yet
};

}  // namespace platform
