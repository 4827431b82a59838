#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Log.hpp"
#include "platform/store/MemoryPreferenceStore.hpp"
#include "platform/store/Preferences.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// Preferences kept in a single-table SQLite file.
//
// Reads come from a cache filled at open, so a Get never touches the disk. Every Set or
// DeleteKey updates the cache and commits its own transaction straight away.
//
// Durability: once a Set or DeleteKey returns, the change is committed to the write-ahead log
// and survives the game crashing or being killed. It may still be lost on power loss until
// Save() returns, which runs a full WAL checkpoint (syncing the log and the database file).
//
// If a write fails (disk full, say) the cache keeps the new value for this session and the
// failure is logged. A store opened read-only keeps every change in the cache alone.
class SqlitePreferenceStore final : public PreferenceStore {
    struct OpenKey {
        explicit OpenKey() = default;
    };

  public:
    struct OpenResult {
        std::unique_ptr<SqlitePreferenceStore> store;  // null when opening failed
        std::string error;
        // The file itself is unusable (not a database, wrong table) rather than e.g. locked,
        // read-only or out of space, so moving it aside and starting over is worthwhile.
        bool fileIsBad = false;
    };

    enum class Access { ReadWrite, ReadOnly };

    // Opens or creates the database at `file`; read-only, it opens an existing one and never
    // writes to it. Does not create folders or move files; see OpenPreferenceStore for the
    // recovering version. `log` must outlive the store.
    static OpenResult Open(const std::filesystem::path& file, Log& log,
                           Access access = Access::ReadWrite);

    bool readOnly() const { return readOnly_; }

    SqlitePreferenceStore(OpenKey, Log& log);
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    bool HasKey(std::string_view key) const override;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    void ReadString(std::string_view key, std::string& out,
                    std::string_view defaultValue = {}) const override;
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    void Save() override;

  private:
    struct DatabaseCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    // One try at opening; read-only, `immutable` also reads a folder where SQLite cannot make
    // its shared-memory file.
    static OpenResult OpenWith(const std::filesystem::path& file, Log& log, Access access,
                               bool immutable);
    // Journal mode, table and the kept write statements; SQLite's result code.
    int PrepareForWrites();
    // Fills the cache from the table, skipping rows this store never writes.
    int LoadRows();
    // Steps a bound write statement (unless binding failed), then resets it for the next call.
    void RunWrite(sqlite3_stmt* statement, int bindResult, std::string_view key);

    Log& log_;
    std::string fileName_;
    // Declared before the statements so they are finalized before the database closes.
    std::unique_ptr<sqlite3, DatabaseCloser> db_;
    StatementPtr set_;
    StatementPtr delete_;
    MemoryPreferenceStore cache_;
    bool readOnly_ = false;
    bool writesFailing_ = false;
};

// Opens the player's preferences at `file`, creating its folder if needed. A file that is not
// a usable database is moved aside to "<name>.bad-<unix seconds>" (never deleted) and a fresh
// one is started. A good file that cannot be written (read-only file or folder) is opened
// read-only: progress loads, nothing is saved, and one warning says so. If no database can be
// used at all, the returned store keeps values in memory only. Never returns null. `log` must
// outlive the store.
std::unique_ptr<PreferenceStore> OpenPreferenceStore(const std::filesystem::path& file, Log& log);

}  // namespace platform
