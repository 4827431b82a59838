#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/store/Preferences.hpp"

namespace platform {

// Preferences that live only as long as the process: the headless target, tests, and the
// fallback when the on-disk store cannot be used.
class MemoryPreferenceStore final : public PreferenceStore {
  public:
    bool HasKey(std::string_view key) const override;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    void ReadString(std::string_view key, std::string& out,
                    std::string_view defaultValue = {}) const override;
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    void Save() override {}

  private:
    using Value = std::variant<std::int32_t, std::string>;

    void Put(std::string_view key, Value value);

    // std::less<> lets string_view lookups skip building a std::string.
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace platform
