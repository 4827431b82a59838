/*
 * Checks a pool that stores values in numbered slots and names them by handles made of a slot and
 * a generation. Removing a value frees its slot for reuse under a new generation, so old handles
 * stop matching instead of reaching the new value. The tests cover stale and invalid handles, the
 * order of reuse, generations that run out, and growth.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/SlotPool.hpp"

namespace {

using platform::SlotPool;

TEST(SlotPool, AHandleGoesStaleWhenItsValueIsRemovedEvenAfterTheSlotIsReused) {
    SlotPool<int> pool;
    const auto a = pool.Add(10);
    const auto b = pool.Add(20);
    ASSERT_NE(pool.Get(a), nullptr);
    EXPECT_EQ(*pool.Get(a), 10);
    EXPECT_TRUE(pool.Remove(a));
    EXPECT_EQ(pool.Get(a), nullptr);
    EXPECT_FALSE(pool.Remove(a)) << "a second removal finds nothing";

    const auto c = pool.Add(30);
    EXPECT_EQ(c.slot, a.slot) << "the freed slot is reused";
    EXPECT_NE(c.generation, a.generation);
    EXPECT_EQ(pool.Get(a), nullptr) << "the old handle does not name the new value";
    EXPECT_FALSE(pool.Remove(a));
    EXPECT_EQ(*pool.Get(c), 30);
    EXPECT_EQ(*pool.Get(b), 20);
    EXPECT_EQ(pool.liveCount(), 2u);
}

TEST(SlotPool, NoHandleAndHandlesPastTheEndNameNothing) {
    SlotPool<int> pool;
    EXPECT_EQ(pool.Get({}), nullptr);
    const auto a = pool.Add(1);
    // Asked again with a value stored, since a default handle must not match the first slot
    // either.
    EXPECT_EQ(pool.Get({}), nullptr);
    EXPECT_EQ(pool.Get({a.slot + 5, a.generation}), nullptr);
    EXPECT_EQ(pool.Get({a.slot, 0}), nullptr) << "generation 0 is never given out";
    EXPECT_FALSE(pool.Remove({}));
}

TEST(SlotPool, FreedSlotsAreReusedLastFreedFirst) {
    SlotPool<int> pool;
    std::vector<SlotPool<int>::Handle> handles;
    for (int i = 0; i < 5; ++i) handles.push_back(pool.Add(i));
    // Freed in the order 1, 3, 4, so the slots come back as 4, 3, 1.
    for (int i : {1, 3, 4}) pool.Remove(handles[static_cast<std::size_t>(i)]);
    EXPECT_EQ(pool.Add(0).slot, 4u);
    EXPECT_EQ(pool.Add(0).slot, 3u);
    EXPECT_EQ(pool.Add(0).slot, 1u);
    EXPECT_EQ(pool.Add(0).slot, 5u) << "then it grows";
    EXPECT_EQ(pool.slotCount(), 6u);
}

TEST(SlotPool, ARemovedValueThatOwnsMemoryIsResetAndItsSlotIsNoLongerLive) {
    SlotPool<std::vector<int>> pool;
    const auto a = pool.Add(std::vector<int>{1, 2, 3});
    EXPECT_TRUE(pool.live(a.slot));
    EXPECT_EQ(pool.HandleAt(a.slot), a);
    pool.Remove(a);
    EXPECT_FALSE(pool.live(a.slot));
    // Indexing by slot skips the generation check, which makes the emptied value visible after
    // removal.
    EXPECT_TRUE(pool[a.slot].empty());
}

TEST(SlotPool, ASlotWhoseGenerationRunsOutIsRetiredNotReused) {
    // Eight-bit generations run out after 254 reuses of a slot.
    SlotPool<int, std::uint8_t> pool;
    auto first = pool.Add(0);
    auto h = first;
    std::vector<SlotPool<int, std::uint8_t>::Handle> seen{h};
    // Removing before adding keeps one slot in use until its generations are spent, and the loop
    // ends when Add has to open another. Wrapping round to 1 instead would bring the first handle
    // back to life.
    while (h.slot == first.slot) {
        pool.Remove(h);
        h = pool.Add(static_cast<int>(seen.size()));
        seen.push_back(h);
    }
    EXPECT_EQ(seen.size(), 256u) << "generations 1 to 255, then a new slot";
    EXPECT_EQ(h.slot, first.slot + 1);
    EXPECT_EQ(h.generation, 1);
    // Stops before the last handle, which is still live.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(pool.Get(seen[i]), nullptr) << i;
    }
    EXPECT_EQ(*pool.Get(h), 255);
    pool.Remove(h);
    EXPECT_EQ(pool.Add(0).slot, h.slot) << "the retired slot stays out of the free list";
}

TEST(SlotPool, GrowingKeepsEveryHandleAndValue) {
    SlotPool<int> pool;
    pool.reserve(4);
    std::vector<SlotPool<int>::Handle> handles;
    for (int i = 0; i < 1000; ++i) {
        handles.push_back(pool.Add(i));
        // Removes a handle from the first half of those given out: i = 9 removes handle 4. No
        // index repeats, so 334 values go and 666 stay, while freed slots are refilled during
        // growth.
        if (i % 3 == 0) pool.Remove(handles[static_cast<std::size_t>(i / 2)]);
    }
    std::size_t live = 0;
    for (int i = 0; i < 1000; ++i) {
        const int* v = pool.Get(handles[static_cast<std::size_t>(i)]);
        if (!v) continue;
        ++live;
        // A stale handle that reached a newer value in its slot would fail here, as that value is
        // a larger i.
        EXPECT_EQ(*v, i);
    }
    EXPECT_EQ(live, pool.liveCount());
    EXPECT_GE(pool.capacity(), pool.slotCount());
}

}  // namespace
