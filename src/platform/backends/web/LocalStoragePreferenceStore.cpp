#include "platform/backends/web/LocalStoragePreferenceStore.hpp"

#include <charconv>
#include <string_view>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.hpp"

namespace platform {

namespace {

// Values are stored as text with a type letter in front: "i:42" or "s:some text".

// The browser's side, in JavaScript. Left as written: the C++ formatter would break it.
// clang-format off

// Every entry under the prefix as one JSON object, or null when localStorage cannot be read.
// The caller frees the text.
EM_JS(char*, rollway_storage_read_all, (const char* prefix), {
    const p = UTF8ToString(prefix);
    const out = {};
    try {
        const storage = window.localStorage;
        for (let i = 0; i < storage.length; ++i) {
            const key = storage.key(i);
            if (key !== null && key.startsWith(p)) out[key.substring(p.length)] = storage.getItem(key);
        }
    } catch (e) {
        return 0;
    }
    const text = JSON.stringify(out);
    const size = lengthBytesUTF8(text) + 1;
    const buffer = _malloc(size);
    stringToUTF8(text, buffer, size);
    return buffer;
});

// 1 when written; 0 when the browser refused (quota, or storage blocked).
EM_JS(int, rollway_storage_set, (const char* key, int keyLength, const char* value, int valueLength), {
    try {
        window.localStorage.setItem(UTF8ToString(key, keyLength), UTF8ToString(value, valueLength));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, rollway_storage_remove, (const char* key, int keyLength), {
    try {
        window.localStorage.removeItem(UTF8ToString(key, keyLength));
        return 1;
    } catch (e) {
        return 0;
    }
});

// clang-format on

}  // namespace

LocalStoragePreferenceStore::LocalStoragePreferenceStore(Log& log) : log_(log) {
    const std::string prefix(kPrefix);
    char* text = rollway_storage_read_all(prefix.c_str());
    if (!text) {
        log_.Warning(
            "preferences: the browser's storage cannot be read; progress is kept for "
            "this session only");
        failing_ = true;
        return;
    }
    // As a string_view, as the content files are parsed: the module then holds one parser.
    const nlohmann::json entries = nlohmann::json::parse(std::string_view(text), nullptr, false);
    std::free(text);
    if (!entries.is_object()) return;
    for (const auto& [key, item] : entries.items()) {
        const std::string* value = item.get_ptr<const std::string*>();
        if (!value || value->size() < 2 || (*value)[1] != ':') {
            ++skipped_;
            continue;
        }
        const std::string_view body = std::string_view(*value).substr(2);
        if ((*value)[0] == 's') {
            memory_.SetString(key, body);
        } else if ((*value)[0] == 'i') {
            std::int32_t number = 0;
            const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), number);
            if (ec != std::errc{} || end != body.data() + body.size()) {
                ++skipped_;
                continue;
            }
            memory_.SetInt(key, number);
        } else {
            ++skipped_;
        }
    }
    if (skipped_ > 0) {
        log_.Warning("preferences: ", skipped_,
                     " stored entries could not be read and are ignored");
    }
}

void LocalStoragePreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    memory_.SetInt(key, value);
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    Write(key, 'i', std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void LocalStoragePreferenceStore::SetString(std::string_view key, std::string_view value) {
    memory_.SetString(key, value);
    Write(key, 's', value);
}

void LocalStoragePreferenceStore::DeleteKey(std::string_view key) {
    memory_.DeleteKey(key);
    key_.assign(kPrefix).append(key);
    Reported(rollway_storage_remove(key_.data(), static_cast<int>(key_.size())) != 0);
}

void LocalStoragePreferenceStore::Write(std::string_view key, char type, std::string_view value) {
    key_.assign(kPrefix).append(key);
    value_.assign(1, type).append(1, ':').append(value);
    Reported(rollway_storage_set(key_.data(), static_cast<int>(key_.size()), value_.data(),
                                 static_cast<int>(value_.size())) != 0);
}

void LocalStoragePreferenceStore::Reported(bool written) {
    // Said once when writes start failing and once when they work again, not at every write.
    if (!written && !failing_) {
        log_.Warning(
            "preferences: the browser refused to store a change (storage full?); it "
            "is kept for this session only");
    } else if (written && failing_) {
        log_.Info("preferences: the browser stores changes again");
    }
    failing_ = !written;
}

}  // namespace platform
