#include "platform/core/Sequence.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/SequenceScheduler.hpp"

namespace platform {

namespace {
// Each frame block starts with the pool that made it (null: the heap), padded so the frame
// keeps the strictest alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

FramePool* Sequence::promise_type::PoolOf(const Behaviour& self) {
    return &self.engine().sequences().framePool();
}

void* Sequence::promise_type::Allocate(std::size_t size, FramePool* pool) {
    void* block = pool ? pool->Allocate(size + kHeader) : ::operator new(size + kHeader);
    *static_cast<FramePool**>(block) = pool;
    return static_cast<char*>(block) + kHeader;
}

void Sequence::promise_type::Deallocate(void* p, std::size_t size) noexcept {
    void* block = static_cast<char*>(p) - kHeader;
    FramePool* pool = *static_cast<FramePool**>(block);
    if (pool) {
        pool->Release(block, size + kHeader);
    } else {
        ::operator delete(block);
    }
}

void Sequence::promise_type::unhandled_exception() noexcept {
    std::fputs("a sequence threw; the game code does not use exceptions\n", stderr);
    std::abort();
}

// Control passes between a nested sequence and its caller through the scheduler's resume loop
// rather than by returning the next handle from await_suspend (symmetric transfer): that needs
// WebAssembly tail calls, which many phones' browsers do not have yet.

void Sequence::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    // A nested sequence hands control back to its caller; a started one stops here and the
    // scheduler frees it.
    promise_type& p = h.promise();
    if (!p.continuation) return;
    if (p.scheduler) {
        p.scheduler->ResumeNext(p.slot, p.continuation);
    } else {
        p.continuation.resume();
    }
}

void Sequence::promise_type::WaitAwaiter::await_suspend(coro::coroutine_handle<> self) noexcept {
    if (promise->scheduler) promise->scheduler->Suspend(promise->slot, self, spec);
}

void Sequence::Awaiter::await_suspend(Handle parent) noexcept {
    promise_type& p = child.promise();
    p.scheduler = parent.promise().scheduler;
    p.slot = parent.promise().slot;
    p.continuation = parent;
    if (p.scheduler) {
        p.scheduler->ResumeNext(p.slot, child);
    } else {
        child.resume();
    }
}

}  // namespace platform
