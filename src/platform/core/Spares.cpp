#include "platform/core/Spares.hpp"

#include <algorithm>

#include "platform/core/GameObject.hpp"

namespace platform {

void Spares::Keep(std::unique_ptr<GameObject> object) {
    if (!object) return;
    if (!keep_) return;  // goes here, with its components
    for (std::unique_ptr<Component>& part : object->components_) {
        const Component& c = *part;
        BinOf(typeid(c)).parts.push_back(std::move(part));
    }
    object->components_.clear();
    object->builder_.reset();
    if (sorted_) batchStart_ = objects_.size();
    objects_.push_back(std::move(object));
    sorted_ = false;
}

std::unique_ptr<GameObject> Spares::TakeObject() {
    if (objects_.empty()) return nullptr;
    if (!sorted_) {
        std::sort(objects_.begin() + static_cast<std::ptrdiff_t>(batchStart_), objects_.end(),
                  [](const auto& a, const auto& b) { return a->serial_ > b->serial_; });
        sorted_ = true;
    }
    std::unique_ptr<GameObject> object = std::move(objects_.back());
    objects_.pop_back();
    return object;
}

std::unique_ptr<Component> Spares::TakeComponent(const std::type_info& type) {
    if (!keep_) return nullptr;
    Bin& bin = BinOf(type);
    if (bin.parts.empty()) return nullptr;
    std::unique_ptr<Component> part = std::move(bin.parts.back());
    bin.parts.pop_back();
    return part;
}

Spares::Bin& Spares::BinOf(const std::type_info& type) {
    // Components come and go in runs of one type: the last bin is most often the one.
    if (lastBin_ < bins_.size() && *bins_[lastBin_].type == type) return bins_[lastBin_];
    for (std::size_t i = 0; i < bins_.size(); ++i) {
        if (*bins_[i].type == type) {
            lastBin_ = i;
            return bins_[i];
        }
    }
    lastBin_ = bins_.size();
    bins_.push_back(Bin{&type, {}});
    return bins_.back();
}

std::size_t Spares::componentCount() const {
    std::size_t n = 0;
    for (const Bin& bin : bins_) n += bin.parts.size();
    return n;
}

}  // namespace platform
