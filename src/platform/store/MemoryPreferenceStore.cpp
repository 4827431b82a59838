/*
 * Keeps integer and string preferences in one map in memory. Readers look the key up and use its
 * value only when the variant holds the kind asked for; an absent key and a key of the other kind
 * both end in the caller's default. The two setters overwrite whatever the key held, even when its
 * kind changes, and go through Put unless a stored string can be refilled.
 */
#include "platform/store/MemoryPreferenceStore.hpp"

#include <utility>

namespace platform {

bool MemoryPreferenceStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::int32_t MemoryPreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // get_if gives null for the other kind, where std::get would throw.
    const std::int32_t* value = std::get_if<std::int32_t>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

std::string MemoryPreferenceStore::GetString(std::string_view key,
                                             std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

void MemoryPreferenceStore::ReadString(std::string_view key, std::string& out,
                                       std::string_view defaultValue) const {
    const auto it = values_.find(key);
    const std::string* value =
        it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    if (value) {
        out.assign(*value);
    } else {
        out.assign(defaultValue);
    }
}

void MemoryPreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    Put(key, value);
}

void MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        // Reuse the existing string's buffer when the key already holds one.
        if (std::string* existing = std::get_if<std::string>(&it->second)) {
            existing->assign(value);
            return;
        }
    }
    // Reached for a new key and for one that holds an integer, which turns into a string here.
    Put(key, std::string(value));
}

void MemoryPreferenceStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    // Erasing by iterator needs no std::string built from the key; an absent key is left alone.
    if (it != values_.end()) values_.erase(it);
}

// Assigning to the variant may change the kind held. The key is copied into a std::string only
// when the entry is new.
void MemoryPreferenceStore::Put(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
}

}  // namespace platform
