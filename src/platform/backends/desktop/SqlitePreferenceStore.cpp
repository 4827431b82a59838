#include "platform/backends/desktop/SqlitePreferenceStore.hpp"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr int kKindInt = 0;
constexpr int kKindString = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER, value)";

// Failures that say the file itself is unusable, as opposed to locked, read-only, unopenable,
// out of space or out of memory, where moving a good file aside would lose the player's data
// for nothing.
bool MeansBadFile(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

template <class StatementPtr>
int Prepare(sqlite3* db, const char* sql, StatementPtr& out, unsigned flags = 0) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
    out.reset(raw);
    return rc;
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // A null pointer would bind SQL NULL; an empty key or value must stay ''.
    const char* data = text.data() != nullptr ? text.data() : "";
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

enum class Layout { Ours, Empty, Foreign };

// Our file has exactly (key TEXT PRIMARY KEY, kind, value) in table prefs, or no tables yet.
// Only reads, so a file that turns out not to be ours is moved aside exactly as it was found.
Layout ReadLayout(sqlite3* db, int& rc) {
    struct Column {
        std::string_view name;
        bool primaryKey;
    };
    constexpr Column kExpected[] = {{"key", true}, {"kind", false}, {"value", false}};
    using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

    Statement info(nullptr, &sqlite3_finalize);
    rc = Prepare(db, "PRAGMA table_info(prefs)", info);
    if (rc != SQLITE_OK) return Layout::Foreign;
    std::size_t seen = 0;
    bool matches = true;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const std::size_t index = seen++;
        if (index >= std::size(kExpected)) {
            matches = false;
            continue;
        }
        const Column& expected = kExpected[index];
        const bool primaryKey = sqlite3_column_int(info.get(), 5) != 0;
        if (ColumnText(info.get(), 1) != expected.name || primaryKey != expected.primaryKey) {
            matches = false;
        }
        if (expected.name == "key" && !EqualsIgnoringCase(ColumnText(info.get(), 2), "TEXT")) {
            matches = false;
        }
    }
    if (rc != SQLITE_DONE) return Layout::Foreign;
    rc = SQLITE_OK;
    if (seen > 0) return matches && seen == std::size(kExpected) ? Layout::Ours : Layout::Foreign;

    // No prefs table: fine for a new file, not for some other program's database.
    Statement any(nullptr, &sqlite3_finalize);
    rc = Prepare(db, "SELECT 1 FROM sqlite_master LIMIT 1", any);
    if (rc == SQLITE_OK) rc = sqlite3_step(any.get());
    if (rc == SQLITE_ROW) {
        rc = SQLITE_OK;
        return Layout::Foreign;
    }
    if (rc != SQLITE_DONE) return Layout::Foreign;
    rc = SQLITE_OK;
    return Layout::Empty;
}

SqlitePreferenceStore::OpenResult Failure(sqlite3* db, int rc) {
    SqlitePreferenceStore::OpenResult result;
    result.error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    result.fileIsBad = MeansBadFile(rc);
    return result;
}

// A file: address for SQLite, every byte that could mean something in one escaped.
std::string FileUri(const fs::path& file, std::string_view query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : fs::absolute(file).string()) {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += suffix;
    return result;
}

// Renames `file` (and its WAL and shared-memory files) to "<name>.bad-<unix seconds>".
bool MoveAside(const fs::path& file, Log& log) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) return false;  // nothing there to move
    if (!fs::is_regular_file(status)) {
        // A folder or device at that path is not ours to move.
        log.Error("preferences: ", file.string(), " is not a regular file; leaving it in place");
        return false;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string stamp =
        ".bad-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    fs::path target = WithSuffix(file, stamp);
    // Two failures within a second must not overwrite the first copy.
    for (int n = 1; fs::exists(target, ec) || fs::exists(WithSuffix(target, "-wal"), ec); ++n) {
        target = WithSuffix(file, stamp + "-" + std::to_string(n));
    }
    fs::rename(file, target, ec);
    if (ec) {
        log.Error("preferences: cannot move ", file.string(), " aside: ", ec.message());
        return false;
    }
    log.Warning("preferences: moved the unusable ", file.string(), " to ", target.string());
    // A leftover log next to a fresh database would be replayed into it, so it has to go too.
    for (const std::string_view side : {"-wal", "-shm"}) {
        const fs::path from = WithSuffix(file, side);
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, WithSuffix(target, side), ec);
        if (ec) {
            log.Error("preferences: cannot move ", from.string(), " aside: ", ec.message());
            return false;
        }
    }
    return true;
}

}  // namespace

void SqlitePreferenceStore::DatabaseCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void SqlitePreferenceStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

SqlitePreferenceStore::SqlitePreferenceStore(OpenKey, Log& log) : log_(log) {}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

SqlitePreferenceStore::OpenResult SqlitePreferenceStore::Open(const fs::path& file, Log& log,
                                                              Access access) {
    OpenResult result = OpenWith(file, log, access, false);
    if (access == Access::ReadOnly && !result.store && !result.fileIsBad) {
        OpenResult immutable = OpenWith(file, log, access, true);
        if (immutable.store) return immutable;
    }
    return result;
}

SqlitePreferenceStore::OpenResult SqlitePreferenceStore::OpenWith(const fs::path& file, Log& log,
                                                                  Access access, bool immutable) {
    auto store = std::make_unique<SqlitePreferenceStore>(OpenKey{}, log);
    store->fileName_ = file.string();
    store->readOnly_ = access == Access::ReadOnly;

    sqlite3* raw = nullptr;
    int rc = SQLITE_OK;
    if (store->readOnly_) {
        const std::string uri = FileUri(file, immutable ? "mode=ro&immutable=1" : "mode=ro");
        rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    } else {
        rc = sqlite3_open_v2(store->fileName_.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    // A handle comes back even when opening fails, and still has to be closed.
    store->db_.reset(raw);
    if (rc != SQLITE_OK) return Failure(raw, rc);
    sqlite3_busy_timeout(raw, 1000);
    if (!store->readOnly_ && sqlite3_db_readonly(raw, "main") == 1) {
        OpenResult result;
        result.error = "the file is read-only";
        return result;
    }

    // Until the file is known to be ours, closing must not checkpoint a WAL into it.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The first statement that reads the file, so garbage bytes show up here.
    const Layout layout = ReadLayout(raw, rc);
    if (layout == Layout::Foreign) {
        if (rc != SQLITE_OK) return Failure(raw, rc);
        OpenResult result;
        result.error = "no prefs table of the expected shape";
        result.fileIsBad = true;
        return result;
    }
    if (!store->readOnly_) {
        rc = store->PrepareForWrites();
        if (rc != SQLITE_OK) return Failure(raw, rc);
    }
    if (layout == Layout::Ours || !store->readOnly_) {
        rc = store->LoadRows();
        if (rc != SQLITE_OK) return Failure(raw, rc);
    }

    // Ours after all: a clean close may fold the WAL back in.
    if (!store->readOnly_) sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    OpenResult result;
    result.store = std::move(store);
    return result;
}

int SqlitePreferenceStore::PrepareForWrites() {
    sqlite3* raw = db_.get();
    int rc = SQLITE_OK;
    {
        StatementPtr journal;
        rc = Prepare(raw, "PRAGMA journal_mode=WAL", journal);
        if (rc == SQLITE_OK) rc = sqlite3_step(journal.get());
        if (rc != SQLITE_ROW) return rc == SQLITE_OK ? SQLITE_ERROR : rc;
        const std::string_view mode = ColumnText(journal.get(), 0);
        if (!EqualsIgnoringCase(mode, "wal")) {
            log_.Warning("preferences: ", fileName_, " stays in ", mode,
                         " journal mode; WAL is not available here");
        }
    }
    rc = sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(raw, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;

    // Kept for the life of the store; every write only rebinds them.
    rc = Prepare(raw, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", set_,
                 SQLITE_PREPARE_PERSISTENT);
    if (rc == SQLITE_OK) {
        rc = Prepare(raw, "DELETE FROM prefs WHERE key = ?1", delete_, SQLITE_PREPARE_PERSISTENT);
    }
    return rc;
}

int SqlitePreferenceStore::LoadRows() {
    sqlite3* raw = db_.get();
    StatementPtr select;
    int rc = Prepare(raw, "SELECT key, kind, value FROM prefs", select);
    if (rc != SQLITE_OK) return rc;
    int skipped = 0;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        // Types first: a column's reported type is only reliable before any conversion.
        const int keyType = sqlite3_column_type(row, 0);
        const int kindType = sqlite3_column_type(row, 1);
        const int valueType = sqlite3_column_type(row, 2);
        const sqlite3_int64 kind = kindType == SQLITE_INTEGER ? sqlite3_column_int64(row, 1) : -1;
        if (keyType == SQLITE_TEXT && kind == kKindInt && valueType == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(row, 2);
            if (value >= std::numeric_limits<std::int32_t>::min() &&
                value <= std::numeric_limits<std::int32_t>::max()) {
                cache_.SetInt(ColumnText(row, 0), static_cast<std::int32_t>(value));
                continue;
            }
        } else if (keyType == SQLITE_TEXT && kind == kKindString && valueType == SQLITE_TEXT) {
            // Both columns are already TEXT, so neither read converts and moves the other.
            cache_.SetString(ColumnText(row, 0), ColumnText(row, 2));
            continue;
        }
        ++skipped;
    }
    if (rc != SQLITE_DONE) return rc;
    if (skipped > 0) {
        log_.Warning("preferences: ignored ", skipped, " unreadable rows in ", fileName_);
    }

    return SQLITE_OK;
}

bool SqlitePreferenceStore::HasKey(std::string_view key) const {
    return cache_.HasKey(key);
}

std::int32_t SqlitePreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    return cache_.GetInt(key, defaultValue);
}

std::string SqlitePreferenceStore::GetString(std::string_view key,
                                             std::string_view defaultValue) const {
    return cache_.GetString(key, defaultValue);
}

void SqlitePreferenceStore::ReadString(std::string_view key, std::string& out,
                                       std::string_view defaultValue) const {
    cache_.ReadString(key, out, defaultValue);
}

void SqlitePreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    cache_.SetInt(key, value);
    if (readOnly_) return;
    sqlite3_stmt* statement = set_.get();
    int rc = BindText(statement, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 2, kKindInt);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 3, value);
    RunWrite(statement, rc, key);
}

void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
    cache_.SetString(key, value);
    if (readOnly_) return;
    sqlite3_stmt* statement = set_.get();
    int rc = BindText(statement, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 2, kKindString);
    if (rc == SQLITE_OK) rc = BindText(statement, 3, value);
    RunWrite(statement, rc, key);
}

void SqlitePreferenceStore::DeleteKey(std::string_view key) {
    cache_.DeleteKey(key);
    if (readOnly_) return;
    sqlite3_stmt* statement = delete_.get();
    RunWrite(statement, BindText(statement, 1, key), key);
}

void SqlitePreferenceStore::RunWrite(sqlite3_stmt* statement, int bindResult,
                                     std::string_view key) {
    const int rc = bindResult == SQLITE_OK ? sqlite3_step(statement) : bindResult;
    // Grab the message before reset, which may replace it.
    const std::string error = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_.get());
    sqlite3_reset(statement);
    // The bound text points into the caller's buffers, which are about to go away.
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) {
        if (writesFailing_) log_.Info("preferences: writes to ", fileName_, " work again");
        writesFailing_ = false;
        return;
    }
    // One line per run of failures, so a full disk does not flood the log every frame.
    if (!writesFailing_) {
        log_.Error("preferences: could not write '", key, "' to ", fileName_, ": ", error,
                   "; keeping changes in memory");
    }
    writesFailing_ = true;
}

void SqlitePreferenceStore::Save() {
    if (readOnly_) return;
    int logFrames = 0;
    int checkpointed = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_FULL, &logFrames,
                                             &checkpointed);
    if (rc != SQLITE_OK) {
        log_.Warning("preferences: checkpoint of ", fileName_,
                     " failed: ", sqlite3_errmsg(db_.get()));
    } else if (checkpointed < logFrames) {
        log_.Warning("preferences: checkpoint of ", fileName_, " stopped early (", checkpointed,
                     " of ", logFrames, " frames)");
    }
}

std::unique_ptr<PreferenceStore> OpenPreferenceStore(const fs::path& file, Log& log) {
    const std::string name = file.string();
    if (file.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            log.Error("preferences: cannot create ", file.parent_path().string(), ": ",
                      ec.message());
        }
    }

    // A link in the store's place would send the player's data, or a fresh store, wherever it
    // points: it is not followed.
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(file, linkError))) {
        log.Error("preferences: ", name,
                  " is a symbolic link; not following it, so the store is kept in memory only "
                  "and changes will not be saved");
        return std::make_unique<MemoryPreferenceStore>();
    }

    SqlitePreferenceStore::OpenResult opened = SqlitePreferenceStore::Open(file, log);
    if (opened.store) return std::move(opened.store);

    // A good file that only can't be written still holds the player's progress.
    std::error_code ec;
    if (!opened.fileIsBad && fs::is_regular_file(file, ec)) {
        SqlitePreferenceStore::OpenResult readable =
            SqlitePreferenceStore::Open(file, log, SqlitePreferenceStore::Access::ReadOnly);
        if (readable.store) {
            log.Warning("preferences: ", name, " can be read but not written (", opened.error,
                        "); progress is loaded, but nothing will be saved");
            return std::move(readable.store);
        }
        if (readable.fileIsBad) opened = std::move(readable);
    }
    log.Error("preferences: cannot use ", name, ": ", opened.error);

    if (opened.fileIsBad && MoveAside(file, log)) {
        opened = SqlitePreferenceStore::Open(file, log);
        if (opened.store) {
            log.Info("preferences: started a fresh ", name);
            return std::move(opened.store);
        }
        log.Error("preferences: cannot create a fresh ", name, ": ", opened.error);
    }
    log.Error("preferences: keeping them in memory only; changes will not be saved");
    return std::make_unique<MemoryPreferenceStore>();
}

}  // namespace platform
