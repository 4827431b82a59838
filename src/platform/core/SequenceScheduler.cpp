/*
 * Drives started coroutines across frames, one slot for each. Start takes over a sequence and runs
 * it to its first wait; Suspend records that wait, and the two resume passes later walk the slots
 * for waits that are over. BeginFrame has to come before those passes, as readiness is judged by
 * its frame number and clocks. Finish alone destroys frames, and never one that is executing.
 */
#include "platform/core/SequenceScheduler.hpp"

#include <algorithm>
#include <cstring>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Log.hpp"

namespace platform {

SequenceScheduler::SequenceScheduler(Log& log) : log_(&log) {
    slots_.reserve(kExpectedSequences);
}

SequenceScheduler::~SequenceScheduler() {
    for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
        if (slots_.live(i) && !slots_[i].running) StopSlot(i);
    }
}

SequenceHandle SequenceScheduler::Start(Behaviour& owner, Sequence sequence,
                                        std::string_view name) {
    // Ownership moves here, so the parameter's destructor leaves the frame alone and Finish must
    // destroy it.
    Sequence::Handle root = sequence.Release();
    if (!root) return {};

    const SlotPool<Slot>::Handle added = slots_.Claim();
    const std::uint32_t index = added.slot;
    Slot& slot = slots_[index];
    slot.owner = &owner;
    slot.root = root;
    slot.leaf = root;
    slot.wait = {};
    slot.running = false;
    slot.stopRequested = false;
    slot.resumeNext = false;
    // At most 39 characters are kept, leaving a byte for the terminator: a 50-character name is
    // stored as its first 39.
    std::size_t n = std::min(name.size(), slot.name.size() - 1);
    if (n > 0) std::memcpy(slot.name.data(), name.data(), n);
    slot.name[n] = '\0';
    ++owner.runningSequences_;

    // Set before the first resume, since the awaiters reach Suspend through these two fields.
    root.promise().scheduler = this;
    root.promise().slot = index;
    SequenceHandle handle{index, added.generation};
    Resume(index);  // runs up to the first wait, as the caller expects
    return handle;
}

void SequenceScheduler::Suspend(std::uint32_t index, coro::coroutine_handle<> leaf,
                                const WaitSpec& wait) {
    Slot& slot = slots_[index];
    slot.leaf = leaf;
    slot.wait = wait;
    // Even a wait of zero seconds begun in frame 10 is held until frame 11, so one pass cannot
    // resume the same routine twice.
    slot.readyFrame = frame_ + 1;
    switch (wait.kind) {
        case WaitKind::GameTime:
            slot.deadline = gameTime_ + wait.seconds;
            break;
        case WaitKind::RealTime:
            slot.deadline = realTime_ + wait.seconds;
            break;
        case WaitKind::EndOfFrame:
            // Later in this frame, unless this frame's end has already come.
            slot.readyFrame = inEndOfFrame_ ? frame_ + 1 : frame_;
            break;
        default:
            break;
    }
}

// Only notes what runs next; the loop in Resume does the resuming, so nesting does not deepen the
// call stack.
void SequenceScheduler::ResumeNext(std::uint32_t index, coro::coroutine_handle<> next) {
    Slot& slot = slots_[index];
    slot.leaf = next;
    slot.resumeNext = true;
}

void SequenceScheduler::Resume(std::uint32_t index) {
    slots_[index].wait.kind = WaitKind::None;
    slots_[index].running = true;
    // Runs until a wait or the end: a nested call or return only changes which frame goes on.
    do {
        // Cleared first because the routine may set it again through ResumeNext. If a parent
        // awaits a child that ends without waiting, the loop runs three times: parent, child, then
        // parent again up to its next wait.
        slots_[index].resumeNext = false;
        coro::coroutine_handle<> leaf = slots_[index].leaf;
        leaf.resume();
    } while (slots_[index].resumeNext);
    // The vector may have grown while the routine ran: index again.
    Slot& slot = slots_[index];
    slot.running = false;
    if (slot.root.done() || slot.stopRequested) Finish(index);
}

void SequenceScheduler::Finish(std::uint32_t index) {
    // Copied out before the slot is given up. The frame goes last, so destructors of its locals
    // that call back here find the slot and the owner's count already settled.
    Sequence::Handle root = slots_[index].root;
    Behaviour* owner = slots_[index].owner;
    slots_.Remove(slots_.HandleAt(index));
    if (owner) --owner->runningSequences_;
    root.destroy();  // nested frames go with it: they are held by the frames that await them
}

void SequenceScheduler::StopSlot(std::uint32_t index) {
    if (!slots_.live(index)) return;
    Slot& slot = slots_[index];
    if (slot.running) {
        // Never destroy a frame that is executing; it ends at its next wait.
        slot.stopRequested = true;
        return;
    }
    Finish(index);
}

void SequenceScheduler::Stop(SequenceHandle handle) {
    if (slots_.Get({handle.slot, handle.generation})) StopSlot(handle.slot);
}

void SequenceScheduler::StopAll(const Behaviour& owner) {
    if (owner.runningSequences_ == 0) return;
    for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
        if (slots_.live(i) && slots_[i].owner == &owner) StopSlot(i);
    }
}

void SequenceScheduler::StopNamed(const Behaviour& owner, std::string_view name) {
    if (owner.runningSequences_ == 0) return;
    for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
        const Slot& s = slots_[i];
        if (slots_.live(i) && s.owner == &owner && name == std::string_view(s.name.data())) {
            StopSlot(i);
        }
    }
}

bool SequenceScheduler::IsRunning(SequenceHandle handle) const {
    const Slot* s = slots_.Get({handle.slot, handle.generation});
    // A routine told to stop while executing counts as ended at once, though it runs on to its
    // next wait.
    return s && !s->stopRequested;
}

void SequenceScheduler::BeginFrame(std::uint64_t frame, double gameTime, double realTime) {
    frame_ = frame;
    gameTime_ = gameTime;
    realTime_ = realTime;
}

bool SequenceScheduler::Ready(std::uint32_t index) const {
    if (!slots_.live(index)) return false;
    const Slot& slot = slots_[index];
    if (slot.running || slot.stopRequested || frame_ < slot.readyFrame) return false;
    // A little slack so that sixty steps of 1/60 s make one second.
    constexpr double kSlack = 1e-6;
    switch (slot.wait.kind) {
        case WaitKind::NextFrame:
            return true;
        case WaitKind::GameTime:
            return gameTime_ + kSlack >= slot.deadline;
        case WaitKind::RealTime:
            return realTime_ + kSlack >= slot.deadline;
        case WaitKind::Until:
            // The context is the awaiter inside the suspended frame, so it stays valid as long as
            // the slot holds that frame.
            return slot.wait.predicate(slot.wait.context);
        case WaitKind::EndOfFrame:
        case WaitKind::None:
            return false;
    }
    return false;
}

void SequenceScheduler::ResumeWaiting() {
    for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
        if (Ready(i)) Resume(i);
    }
}

void SequenceScheduler::ResumeEndOfFrame() {
    // While this is set, a new end-of-frame wait is put off: one begun earlier in frame 7 resumes
    // in this pass, one begun during it in frame 8.
    inEndOfFrame_ = true;
    for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
        const Slot& s = slots_[i];
        if (slots_.live(i) && !s.running && !s.stopRequested &&
            s.wait.kind == WaitKind::EndOfFrame && frame_ >= s.readyFrame) {
            Resume(i);
        }
    }
    inEndOfFrame_ = false;
}

}  // namespace platform
