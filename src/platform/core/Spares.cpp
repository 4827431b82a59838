#include "platform/core/Spares.hpp"

#include <algorithm>
#include <functional>

#include "platform/core/GameObject.hpp"

namespace platform {

void Spares::Keep(std::unique_ptr<GameObject> object) {
    if (!object) return;
    if (!keep_) return;  // goes here, with its components
    ToBins(*object);
    object->lastParts_.swap(object->components_);  // both lists keep their storage
    object->lastPartsTaken_ = 0;
    object->builder_.reset();
    if (sorted_) batchStart_ = objects_.size();
    const std::uint64_t serial = object->serial_;
    objects_.push_back(Kept{serial, std::move(object)});
    sorted_ = false;
}

std::unique_ptr<GameObject> Spares::TakeObject() {
    if (objects_.empty()) return nullptr;
    if (!sorted_) {
        // A scene let go as a whole comes newest first already.
        const auto newestFirst = [](const Kept& a, const Kept& b) { return a.serial > b.serial; };
        const auto batch = objects_.begin() + static_cast<std::ptrdiff_t>(batchStart_);
        if (!std::is_sorted(batch, objects_.end(), newestFirst)) {
            std::sort(batch, objects_.end(), newestFirst);
        }
        sorted_ = true;
    }
    std::unique_ptr<GameObject> object = std::move(objects_.back().object);
    objects_.pop_back();
    if (!object->lastParts_.empty()) taken_.push_back(object.get());
    return object;
}

void Spares::Settle() {
    for (GameObject* object : taken_) {
        // One let go again since is a spare once more, its parts its own again.
        if (!object->destroyed_) ToBins(*object);
    }
    taken_.clear();
}

void Spares::ToBins(GameObject& object) {
    std::vector<std::unique_ptr<Component>>& own = object.lastParts_;
    for (std::size_t i = object.lastPartsTaken_; i < own.size(); ++i) {
        const Component& c = *own[i];
        BinOf(typeid(c)).parts.push_back(std::move(own[i]));
    }
    own.clear();
    object.lastPartsTaken_ = 0;
}

std::unique_ptr<Component> Spares::TakeComponent(GameObject& object, const std::type_info& type) {
    if (!keep_) return nullptr;
    // Built again as before, the object asks for its parts in the order it had them; by the
    // type's record, not its name (a type with two records would only miss its own part).
    // Built otherwise, it lets the rest go to the bins for the objects made after it.
    std::vector<std::unique_ptr<Component>>& own = object.lastParts_;
    if (object.lastPartsTaken_ < own.size()) {
        std::unique_ptr<Component>& next = own[object.lastPartsTaken_];
        const Component& c = *next;
        if (&typeid(c) == &type) {
            ++object.lastPartsTaken_;
            return std::move(next);
        }
        ToBins(object);
    }
    Bin& bin = BinOf(type);
    if (bin.parts.empty()) return nullptr;
    std::unique_ptr<Component> part = std::move(bin.parts.back());
    bin.parts.pop_back();
    return part;
}

Spares::Bin& Spares::BinOf(const std::type_info& type) {
    // By the type's record itself, not its name (comparing names costs a string compare for
    // every type of an unnamed namespace): a type with two records would only have two bins.
    // A small table keyed by the record's address answers most lookups; else the bins, sorted
    // by record, are halved.
    const auto key = reinterpret_cast<std::uintptr_t>(&type);
    std::uint16_t& recent = recent_[(key >> 4) % recent_.size()];
    if (recent > 0 && bins_[recent - 1u].type == &type) return bins_[recent - 1u];
    const std::less<const std::type_info*> before;
    auto it = std::lower_bound(
        bins_.begin(), bins_.end(), &type,
        [&](const Bin& bin, const std::type_info* t) { return before(bin.type, t); });
    if (it == bins_.end() || it->type != &type) {
        it = bins_.insert(it, Bin{&type, {}});
        recent_.fill(0);  // the bins after it moved
    }
    const auto index = static_cast<std::size_t>(it - bins_.begin());
    recent_[(key >> 4) % recent_.size()] = static_cast<std::uint16_t>(index + 1);
    return *it;
}

std::size_t Spares::componentCount() const {
    std::size_t n = 0;
    for (const Bin& bin : bins_) n += bin.parts.size();
    for (const Kept& kept : objects_) {
        for (const auto& part : kept.object->lastParts_) n += part ? 1 : 0;
    }
    return n;
}

}  // namespace platform
