#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store/MemoryPreferenceStore.hpp"
#include "platform/store/Preferences.hpp"

namespace platform {

class Log;

// The player's preferences in the browser's localStorage, under keys that start with a prefix
// of this game's own. Everything is read once at start-up; every Set and DeleteKey is written
// through at once. When the browser refuses a write (storage full, or blocked in a private
// window) the change is logged once and kept in memory, so this session still sees it.
class LocalStoragePreferenceStore final : public PreferenceStore {
  public:
    static constexpr std::string_view kPrefix = "rollway/";

    // `log` must outlive the store.
    explicit LocalStoragePreferenceStore(Log& log);

    bool HasKey(std::string_view key) const override { return memory_.HasKey(key); }
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const override {
        return memory_.GetInt(key, defaultValue);
    }
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override {
        return memory_.GetString(key, defaultValue);
    }
    void ReadString(std::string_view key, std::string& out,
                    std::string_view defaultValue = {}) const override {
        memory_.ReadString(key, out, defaultValue);
    }
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    // Every write already went to the browser, which keeps it.
    void Save() override {}

    // Entries that could not be read back (a value of another program, a damaged one).
    int skippedEntries() const { return skipped_; }

  private:
    void Write(std::string_view key, char type, std::string_view value);
    void Reported(bool written);

    Log& log_;
    MemoryPreferenceStore memory_;
    std::string key_, value_;  // reused for each write, so a Set does not allocate once warm
    int skipped_ = 0;
    bool failing_ = false;
};

}  // namespace platform
