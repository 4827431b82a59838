#include "platform/Sequence.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/Behaviour.hpp"
#include "platform/Engine.hpp"
#include "platform/SequenceScheduler.hpp"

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

coro::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    // A nested sequence hands control back to its caller; a started one stops here and the
    // scheduler frees it.
    if (auto next = h.promise().continuation) return next;
    return coro::noop_coroutine();
}

void Sequence::promise_type::WaitAwaiter::await_suspend(coro::coroutine_handle<> self) noexcept {
    if (promise->scheduler) promise->scheduler->Suspend(promise->slot, self, spec);
}

coro::coroutine_handle<> Sequence::Awaiter::await_suspend(Handle parent) noexcept {
    promise_type& p = child.promise();
    p.scheduler = parent.promise().scheduler;
    p.slot = parent.promise().slot;
    p.continuation = parent;
    return child;
}

}  // namespace platform
