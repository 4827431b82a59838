#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/Coroutine.hpp"
#include "platform/core/SequenceTypes.hpp"

namespace platform {

class Behaviour;
class SequenceScheduler;
class FramePool;

enum class WaitKind : std::uint8_t { None, NextFrame, GameTime, RealTime, EndOfFrame, Until };

struct WaitSpec {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
    bool (*predicate)(void*) = nullptr;
    void* context = nullptr;
};

// Wait for one frame.
struct NextFrame {};
// Wait game-time seconds (scaled by the time scale; a scale of 0 holds the wait).
struct Seconds {
    float seconds;
};
// Wait real seconds, whatever the time scale.
struct RealSeconds {
    float seconds;
};
// Wait until the frame has been drawn.
struct EndOfFrame {};
// Wait until the predicate holds, checked once a frame from the next frame on.
template <class Predicate>
struct Until {
    Predicate predicate;
};
template <class Predicate>
Until(Predicate) -> Until<Predicate>;

// A routine that runs across frames, written as a coroutine:
//
//   Sequence GameManager::PlayBackgroundMusic(float delay) {
//       co_await Seconds{delay};
//       ...
//   }
//
// Started with Behaviour::StartSequence; it runs at once up to its first wait. A sequence can
// also co_await another sequence, which then runs to its end before the caller goes on.
class [[nodiscard]] Sequence {
  public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct promise_type {
        SequenceScheduler* scheduler = nullptr;
        std::uint32_t slot = 0;                 // the started sequence this frame belongs to
        coro::coroutine_handle<> continuation;  // the awaiting parent, if nested

        Sequence get_return_object() { return Sequence{Handle::from_promise(*this)}; }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept;

        struct WaitAwaiter {
            promise_type* promise;
            WaitSpec spec;
            bool await_ready() const noexcept { return false; }
            void await_suspend(coro::coroutine_handle<> self) noexcept;
            void await_resume() const noexcept {}
        };
        WaitAwaiter await_transform(NextFrame) { return {this, {WaitKind::NextFrame}}; }
        WaitAwaiter await_transform(Seconds s) { return {this, {WaitKind::GameTime, s.seconds}}; }
        WaitAwaiter await_transform(RealSeconds s) {
            return {this, {WaitKind::RealTime, s.seconds}};
        }
        WaitAwaiter await_transform(EndOfFrame) { return {this, {WaitKind::EndOfFrame}}; }

        template <class Predicate>
        struct UntilAwaiter {
            promise_type* promise;
            Predicate predicate;
            static bool Check(void* self) {
                return static_cast<bool>(static_cast<UntilAwaiter*>(self)->predicate());
            }
            bool await_ready() const noexcept { return false; }
            void await_suspend(coro::coroutine_handle<> self) noexcept {
                WaitAwaiter{promise, {WaitKind::Until, 0, &Check, this}}.await_suspend(self);
            }
            void await_resume() const noexcept {}
        };
        template <class Predicate>
        UntilAwaiter<Predicate> await_transform(Until<Predicate> until) {
            return {this, std::move(until.predicate)};
        }

        // Nested sequences.
        auto await_transform(const Sequence& nested) { return nested.operator co_await(); }

        // Frames of member routines of a Behaviour come from its engine's pool, so starting a
        // sequence in steady play does not touch the heap.
        template <class Self, class... Args>
        static void* operator new(std::size_t size, Self& self, Args&&...) {
            if constexpr (std::is_base_of_v<Behaviour, std::remove_cvref_t<Self>>) {
                return Allocate(size, PoolOf(self));
            } else {
                return Allocate(size, nullptr);
            }
        }
        static void* operator new(std::size_t size) { return Allocate(size, nullptr); }
        static void operator delete(void* p, std::size_t size) noexcept { Deallocate(p, size); }
        // Pairs with the pooled operator new (used only if building the frame fails).
        template <class Self, class... Args>
        static void operator delete(void* p, std::size_t size, Self&, Args&&...) noexcept {
            Deallocate(p, size);
        }

      private:
        static FramePool* PoolOf(const Behaviour& self);
        static void* Allocate(std::size_t size, FramePool* pool);
        static void Deallocate(void* p, std::size_t size) noexcept;
    };

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a sequence runs it nested inside the caller.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        void await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const& noexcept { return Awaiter{handle_}; }

    Handle Release() { return std::exchange(handle_, {}); }

  private:
    explicit Sequence(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace platform
