#include "platform/core/ComponentRegistry.hpp"

#include <algorithm>
#include <iterator>

#include "platform/core/Behaviour.hpp"
#include "platform/core/SequenceScheduler.hpp"

namespace platform {

namespace {
bool Before(const auto& a, const auto& b) {
    return a.order != b.order ? a.order < b.order : a.serial < b.serial;
}
}  // namespace

void ComponentRegistry::Register(Behaviour& b, int order) {
    b.executionOrder_ = order;
    b.serial_ = nextSerial_++;
    newEntries_.push_back(Entry{&b, order, b.serial_});
    ++live_;
    if (buildDepth_ > 0) {
        b.batchPending_ = true;
        buildQueue_.push_back(&b);
    } else if (b.gameObject().activeInHierarchy()) {
        Activate(b);
    }
}

void ComponentRegistry::EndBuild() {
    if (--buildDepth_ > 0) return;
    while (!buildQueue_.empty()) {
        // The batch is taken out and the spare list takes its place, so components registered
        // by the batch's callbacks queue up apart; the two lists keep their capacity (a build
        // inside a callback takes a fresh one).
        std::vector<Behaviour*> queue = std::move(buildQueue_);
        buildQueue_ = std::move(spareQueue_);
        buildQueue_.clear();
        // Serials follow the queue's order, so this is stable without std::stable_sort's buffer.
        std::sort(queue.begin(), queue.end(), [](const Behaviour* a, const Behaviour* b) {
            return a->executionOrder_ != b->executionOrder_
                       ? a->executionOrder_ < b->executionOrder_
                       : a->serial_ < b->serial_;
        });
        for (Behaviour* b : queue) b->batchPending_ = false;
        for (Behaviour* b : queue) {
            if (!b->destroyed_ && b->gameObject().activeInHierarchy()) Activate(*b);
        }
        queue.clear();
        spareQueue_ = std::move(queue);
    }
}

void ComponentRegistry::Activate(Behaviour& b) {
    if (!b.awoken_) {
        b.awoken_ = true;
        b.Awake();
        if (b.destroyed_ || !b.gameObject().activeInHierarchy()) return;
    }
    if (b.enabled_ && !b.onEnabled_) {
        b.onEnabled_ = true;
        if (!b.started_) startsPending_ = true;
        b.OnEnable();
    }
}

void ComponentRegistry::Deactivate(Behaviour& b) {
    if (b.onEnabled_) {
        b.onEnabled_ = false;
        b.OnDisable();
    }
    // An inactive object runs no routines.
    sequences_->StopAll(b);
}

void ComponentRegistry::SetEnabled(Behaviour& b, bool enabled) {
    if (b.enabled_ == enabled) return;
    b.enabled_ = enabled;
    if (b.destroyed_ || b.batchPending_ || !b.gameObject().activeInHierarchy()) return;
    if (enabled) {
        Activate(b);
    } else if (b.onEnabled_) {
        b.onEnabled_ = false;
        b.OnDisable();
    }
}

void ComponentRegistry::Destroy(Behaviour& b) {
    if (b.destroyed_) return;
    if (b.onEnabled_) {
        b.onEnabled_ = false;
        b.OnDisable();
    }
    b.destroyed_ = true;
    sequences_->StopAll(b);
    if (b.awoken_) b.OnDestroy();
    Unregister(b);
}

void ComponentRegistry::Unregister(Behaviour& b) {
    // The merged list is sorted by (order, serial): its entry is found by halving, not by a
    // walk over every component (a scene unload takes them all out one by one).
    const Entry key{&b, b.executionOrder_, b.serial_};
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& x, const Entry& y) { return Before(x, y); });
    if (it != entries_.end() && it->serial == b.serial_ && it->behaviour == &b) {
        it->behaviour = nullptr;
        entriesDirty_ = true;
    }
    for (Entry& e : newEntries_) {
        if (e.behaviour == &b) {
            e.behaviour = nullptr;
            entriesDirty_ = true;
        }
    }
    std::erase(buildQueue_, &b);
    --live_;
}

void ComponentRegistry::StartPass() {
    MergeNewEntries();
    // Most frames enable nothing new, and the pass over every component is skipped.
    if (!startsPending_) return;
    startsPending_ = false;
    // Index loops: callbacks may register components, which wait in newEntries_.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Behaviour* b = entries_[i].behaviour;
        if (b && b->onEnabled_ && !b->started_) {
            b->started_ = true;
            b->Start();
        }
    }
}

void ComponentRegistry::UpdatePass() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Behaviour* b = entries_[i].behaviour;
        if (b && b->started_ && b->onEnabled_) b->Update();
    }
}

void ComponentRegistry::MergeNewEntries() {
    if (newEntries_.empty()) return;
    std::erase_if(newEntries_, [](const Entry& e) { return e.behaviour == nullptr; });
    std::sort(newEntries_.begin(), newEntries_.end(),
              [](const Entry& a, const Entry& b) { return Before(a, b); });
    // Merged into the spare list rather than in place, which would take a buffer from the heap
    // at every merge; the two lists trade places and keep their capacity.
    merged_.clear();
    merged_.reserve(entries_.size() + newEntries_.size());
    std::merge(entries_.begin(), entries_.end(), newEntries_.begin(), newEntries_.end(),
               std::back_inserter(merged_),
               [](const Entry& a, const Entry& b) { return Before(a, b); });
    entries_.swap(merged_);
    newEntries_.clear();
}

void ComponentRegistry::Compact() {
    if (!entriesDirty_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.behaviour == nullptr; });
    entriesDirty_ = false;
}

}  // namespace platform
