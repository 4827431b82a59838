#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The device's key/value store for player data. A key holds either an integer or a string;
// reading it as the other kind gives the default, as on the phones the game came from.
class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const = 0;
    virtual std::string GetString(std::string_view key,
                                  std::string_view defaultValue = {}) const = 0;
    // GetString written into `out`, whose room is reused: a value read every frame asks nothing
    // of the heap.
    virtual void ReadString(std::string_view key, std::string& out,
                            std::string_view defaultValue = {}) const = 0;
    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // Makes every earlier set durable against power loss, not only against a crash of the game.
    virtual void Save() = 0;
};

}  // namespace platform
