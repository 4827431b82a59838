#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/FramePool.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/SlotPool.hpp"

namespace platform {

class Behaviour;
class Log;

// Runs the started sequences: resumes each one when its wait is over and destroys it when it
// ends or is stopped.
class SequenceScheduler {
  public:
    // Room reserved up front: a scene's pooled pieces and pickups each run a routine or two.
    static constexpr std::size_t kExpectedSequences = 256;

    explicit SequenceScheduler(Log& log);
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    SequenceHandle Start(Behaviour& owner, Sequence sequence, std::string_view name);
    void Stop(SequenceHandle handle);
    void StopAll(const Behaviour& owner);
    void StopNamed(const Behaviour& owner, std::string_view name);
    bool IsRunning(SequenceHandle handle) const;
    std::size_t runningCount() const { return slots_.liveCount(); }

    void BeginFrame(std::uint64_t frame, double gameTime, double realTime);
    // After Update: resumes what waited for a frame, for seconds or for a condition.
    void ResumeWaiting();
    // After drawing.
    void ResumeEndOfFrame();

    // Called by the wait awaiters.
    void Suspend(std::uint32_t slot, coro::coroutine_handle<> leaf, const WaitSpec& wait);
    // Called when a sequence awaits a nested one or a nested one ends: `next` runs as soon as
    // the frame that asked has suspended.
    void ResumeNext(std::uint32_t slot, coro::coroutine_handle<> next);
    FramePool& framePool() { return pool_; }
    // At a scene load, once the last scene's routines have stopped: the new scene's routines
    // then resume in the order they start, as in a run that opened with that scene.
    void ReuseSlotsInOrder() { slots_.ReuseLowestFirst(); }

  private:
    struct Slot {
        Behaviour* owner = nullptr;
        Sequence::Handle root;
        coro::coroutine_handle<> leaf;
        WaitSpec wait;
        double deadline = 0;
        std::uint64_t readyFrame = 0;
        bool running = false;
        bool stopRequested = false;
        bool resumeNext = false;  // leaf is to run again at once (see ResumeNext)
        std::array<char, 40> name{};
    };

    void Resume(std::uint32_t index);
    void Finish(std::uint32_t index);
    void StopSlot(std::uint32_t index);
    bool Ready(std::uint32_t index) const;

    Log* log_;
    FramePool pool_;
    SlotPool<Slot> slots_;
    std::uint64_t frame_ = 0;
    double gameTime_ = 0;
    double realTime_ = 0;
    bool inEndOfFrame_ = false;
};

}  // namespace platform
