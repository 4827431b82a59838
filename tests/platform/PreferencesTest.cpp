/*
 * Runs the preference stores through their shared interface, then covers the SQLite store's files
 * and the choice of default data folder. One typed suite applies the same checks to the in-memory
 * and SQLite stores, repeating the checks on written data after the SQLite file is closed and
 * opened again. The file tests share a base fixture that supplies a fresh folder and a log.
 * OpenPreferenceStore returns a base pointer and may hand back a memory store instead, so tests
 * use dynamic_cast to learn which kind they got. Logged errors and warnings are part of the
 * expected results.
 */
#include "platform/backends/desktop/DataFolder.hpp"
#include "platform/backends/desktop/SqlitePreferenceStore.hpp"
#include "platform/core/Log.hpp"
#include "platform/store/MemoryPreferenceStore.hpp"
#include "platform/store/Preferences.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Text that would break a store that pasted keys or values into SQL.
const std::vector<std::string>& AwkwardTexts() {
    // The explicit length keeps the embedded NUL: 3 + 1 + 6 = 10 characters. Without it the
    // constructor would stop at the NUL and yield just "nul". No text starts with "int:", which
    // lets a test use that prefix for a second set of keys.
    static const std::vector<std::string> texts = {
        "",
        "it's",
        "\"quoted\"",
        "a;b;c",
        "x'); DROP TABLE prefs;--",
        "' OR '1'='1",
        "?1",
        ":key",
        "%_*",
        "back\\slash",
        "line\nbreak",
        std::string("nul\0inside", 10),
        "\xC3\xBC\xE2\x82\xAC",  // UTF-8
    };
    return texts;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is flushed and closed on return, so a store opened
// next sees the bytes.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fixed seed gives the same bytes on each run with a given standard library, so a failure can be
// repeated. The distribution draws int because the standard does not allow it to be instantiated
// for char.
std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(engine));
    return bytes;
}

// Databases moved aside next to `file`: "<name>.bad-<seconds>" or "<name>.bad-<seconds>-<n>".
std::vector<fs::path> BadCopiesOf(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".bad-";
    std::vector<fs::path> found;
    // Directory order is unspecified, so callers must not expect the oldest copy first.
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // For "prefs.db.bad-1700-1" the rest is "1700-1" and the path is kept; for
        // "prefs.db.bad-1700-wal" it is "1700-wal" and the path is skipped.
        const std::string rest = name.substr(prefix.size());
        // "-wal" and "-shm" companions have letters in them; the copies themselves do not.
        if (!rest.empty() && rest.find_first_not_of("0123456789-") == std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// A fresh folder under the system temp folder for each test.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The clock count keeps repeated runs of one test from sharing a folder.
        std::string name =
            std::string("rollway-") + info->test_suite_name() + "-" + info->name() + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        // Typed suites have a slash in their name, which would otherwise split the folder name
        // into two path levels. The cast matters because isalnum is undefined for negative char
        // values.
        for (char& c : name) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-') c = '_';
        }
        folder_ = fs::temp_directory_path() / name;
        // create_directories returns false when the folder already exists, so leftovers from
        // another run fail the test instead of mixing with it.
        ASSERT_TRUE(fs::create_directories(folder_));
    }

    void TearDown() override {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the fixture.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    const fs::path& Folder() const { return folder_; }
    fs::path PrefsFile() const { return folder_ / "prefs.db"; }

    // Shared by every open that is given it within a test, so its counts add up across reopening
    // until Clear() is called.
    Log log_;

  private:
    fs::path folder_;
};

// Together with SqliteStore, the policy types the typed suite runs on. Open makes the store, and
// kPersists tells the fixture whether data must survive closing it. Here the path and log are
// ignored, and a second Open would give an empty store.
struct MemoryStore {
    static std::unique_ptr<PreferenceStore> Open(const fs::path&, Log&) {
        return std::make_unique<MemoryPreferenceStore>();
    }
    static constexpr bool kPersists = false;
};

struct SqliteStore {
    static std::unique_ptr<PreferenceStore> Open(const fs::path& file, Log& log) {
        return OpenPreferenceStore(file, log);
    }
    static constexpr bool kPersists = true;
};

// Gives the typed suites readable suffixes in place of type indexes. Anything other than
// MemoryStore is labelled "Sqlite", so a third kind needs its own branch here.
struct StoreName {
    template <class Kind>
    static std::string GetName(int) {
        return std::is_same_v<Kind, MemoryStore> ? "Memory" : "Sqlite";
    }
};

// The behaviour every store must share. Checks are repeated after Reopen(), which for a store
// that persists closes it and opens the file again.
template <class Kind>
class PreferenceContractTest : public TempFolderTest {
  protected:
    void SetUp() override {
        // The base goes first because PrefsFile() is built from the folder it creates.
        TempFolderTest::SetUp();
        store_ = Kind::Open(PrefsFile(), log_);
        ASSERT_NE(store_, nullptr);
        // Rules out the memory fallback. Without this check the SQLite run could pass most tests
        // while never touching a database.
        if constexpr (Kind::kPersists) {
            ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store_.get()), nullptr);
        }
    }

    void TearDown() override {
        // Closing the store before the log is checked means errors logged while closing count too,
        // and the files are closed before the folder is removed.
        store_.reset();
        EXPECT_EQ(log_.Count(LogLevel::Error), 0u)
            << (log_.Lines().empty() ? "" : log_.Lines().back().text);
        TempFolderTest::TearDown();
    }

    PreferenceStore& Store() { return *store_; }

    void Reopen() {
        if constexpr (Kind::kPersists) {
            // The old store must be destroyed first. Assigning directly would open the file a
            // second time while the first connection was still live, so nothing would show that
            // data survives a close.
            store_.reset();
            store_ = Kind::Open(PrefsFile(), log_);
            ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store_.get()), nullptr);
        }
    }

    // Runs `check` on the live store, then again on the reopened one.
    template <class Check>
    void ExpectNowAndAfterReopen(Check check) {
        {
            SCOPED_TRACE("before reopening");
            check(Store());
        }
        // For a persisting kind this destroys the current store, so references obtained from
        // Store() earlier dangle afterwards. That is why the check receives the store as a
        // parameter.
        Reopen();
        {
            SCOPED_TRACE("after reopening");
            check(Store());
        }
    }

    std::unique_ptr<PreferenceStore> store_;
};

using StoreKinds = ::testing::Types<MemoryStore, SqliteStore>;
TYPED_TEST_SUITE(PreferenceContractTest, StoreKinds, StoreName);

TYPED_TEST(PreferenceContractTest, MissingKeysGiveDefaults) {
    for (const char* key : {"coins", "", "never-set"}) {
        SCOPED_TRACE(key);
        // The fixture is a dependent base in a typed test, so its members are only found through
        // this->.
        PreferenceStore& store = this->Store();
        EXPECT_FALSE(store.HasKey(key));
        EXPECT_EQ(store.GetInt(key), 0);
        EXPECT_EQ(store.GetInt(key, 42), 42);
        EXPECT_EQ(store.GetString(key), "");
        EXPECT_EQ(store.GetString(key, "fallback"), "fallback");
    }
}

TYPED_TEST(PreferenceContractTest, IntsRoundTrip) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"zero", 0}, {"one", 1}, {"minus", -1}, {"max", kIntMax}, {"min", kIntMin}};
    for (const auto& [key, value] : cases) this->Store().SetInt(key, value);
    this->ExpectNowAndAfterReopen([&](PreferenceStore& store) {
        for (const auto& [key, value] : cases) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(store.HasKey(key));
            // The default 77 is none of the stored values, so a stored 0 cannot be confused with a
            // missing key.
            EXPECT_EQ(store.GetInt(key, 77), value);
        }
    });
}

TYPED_TEST(PreferenceContractTest, StringsRoundTrip) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""}, {"name", "Ball"}, {"long", std::string(5000, 'z')}};
    for (const auto& [key, value] : cases) this->Store().SetString(key, value);
    this->ExpectNowAndAfterReopen([&](PreferenceStore& store) {
        for (const auto& [key, value] : cases) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(store.HasKey(key));
            // A non-empty default separates a stored empty string from an absent key.
            EXPECT_EQ(store.GetString(key, "default"), value);
        }
    });
}

TYPED_TEST(PreferenceContractTest, OverwriteKeepsLastValueAndKind) {
    PreferenceStore& store = this->Store();
    store.SetInt("int-int", 1);
    store.SetInt("int-int", 2);
    store.SetString("str-str", "first");
    store.SetString("str-str", "second");
    // A key has one kind at a time, and the last Set decides it. After this pair the 5 is gone:
    // reading "int-str" as an int gives the caller's default, not the old number.
    store.SetInt("int-str", 5);
    store.SetString("int-str", "now text");
    store.SetString("str-int", "was text");
    store.SetInt("str-int", 9);
    this->ExpectNowAndAfterReopen([](PreferenceStore& s) {
        EXPECT_EQ(s.GetInt("int-int"), 2);
        EXPECT_EQ(s.GetString("str-str"), "second");
        EXPECT_EQ(s.GetString("int-str"), "now text");
        EXPECT_EQ(s.GetInt("int-str", -3), -3);
        EXPECT_EQ(s.GetInt("str-int"), 9);
        EXPECT_EQ(s.GetString("str-int", "d"), "d");
    });
}

TYPED_TEST(PreferenceContractTest, ReadingTheOtherKindGivesDefault) {
    PreferenceStore& store = this->Store();
    store.SetInt("number", 5);
    store.SetString("digits", "5");
    this->ExpectNowAndAfterReopen([](PreferenceStore& s) {
        // HasKey ignores the kind, while the getters do not convert. "digits" holds the text "5",
        // yet GetInt("digits", 7) returns 7 rather than 5.
        EXPECT_TRUE(s.HasKey("number"));
        EXPECT_TRUE(s.HasKey("digits"));
        EXPECT_EQ(s.GetString("number", "d"), "d");
        EXPECT_EQ(s.GetString("number"), "");
        EXPECT_EQ(s.GetInt("digits", 7), 7);
        EXPECT_EQ(s.GetInt("digits"), 0);
    });
}

TYPED_TEST(PreferenceContractTest, DeleteKeyRemovesOnlyThatKey) {
    PreferenceStore& store = this->Store();
    store.SetInt("gone", 1);
    store.SetString("gone-too", "x");
    store.SetInt("kept", 2);
    store.DeleteKey("gone");
    store.DeleteKey("gone-too");
    // Deleting an absent key must neither log an error nor create the key.
    store.DeleteKey("never-there");
    this->ExpectNowAndAfterReopen([](PreferenceStore& s) {
        EXPECT_FALSE(s.HasKey("gone"));
        EXPECT_FALSE(s.HasKey("gone-too"));
        EXPECT_FALSE(s.HasKey("never-there"));
        EXPECT_EQ(s.GetInt("gone", 4), 4);
        EXPECT_EQ(s.GetString("gone-too", "d"), "d");
        EXPECT_EQ(s.GetInt("kept"), 2);
    });

    // A deleted key can be set again. Store() is called afresh because the local reference may
    // point to a store that reopening destroyed.
    this->Store().SetInt("gone", 3);
    this->ExpectNowAndAfterReopen([](PreferenceStore& s) { EXPECT_EQ(s.GetInt("gone"), 3); });
}

TYPED_TEST(PreferenceContractTest, AwkwardKeysAndValuesAreStoredVerbatim) {
    PreferenceStore& store = this->Store();
    store.SetInt("sentinel", 1);
    for (const std::string& text : AwkwardTexts()) {
        // Each text serves as both key and value, so bad quoting on either side shows. A value cut
        // at its NUL would read back as "nul".
        store.SetString(text, text);
        // The number is the text's length in bytes, 10 for the one with the NUL, and so never
        // equals the -1 used as default below.
        store.SetInt("int:" + text, static_cast<std::int32_t>(text.size()));
    }
    this->ExpectNowAndAfterReopen([](PreferenceStore& s) {
        // The table is still there with everything in it.
        EXPECT_EQ(s.GetInt("sentinel"), 1);
        for (const std::string& text : AwkwardTexts()) {
            // PrintToString escapes newlines and NULs, keeping the trace readable.
            SCOPED_TRACE(::testing::PrintToString(text));
            EXPECT_TRUE(s.HasKey(text));
            EXPECT_EQ(s.GetString(text, "default"), text);
            EXPECT_EQ(s.GetInt("int:" + text, -1), static_cast<std::int32_t>(text.size()));
        }
    });

    // Only the plain keys go. If "%_*" were treated as a pattern, its deletion could take the
    // "int:" entries with it, which the check below would notice.
    for (const std::string& text : AwkwardTexts()) this->Store().DeleteKey(text);
    this->ExpectNowAndAfterReopen([](PreferenceStore& s) {
        for (const std::string& text : AwkwardTexts()) {
            SCOPED_TRACE(::testing::PrintToString(text));
            EXPECT_FALSE(s.HasKey(text));
            EXPECT_TRUE(s.HasKey("int:" + text));
        }
    });
}

using SqlitePreferenceStoreTest = TempFolderTest;

TEST_F(SqlitePreferenceStoreTest, CreatesMissingFolders) {
    // Neither "deep" nor "er" exists yet, so the opener has to create both before SQLite can
    // create the file.
    const fs::path file = Folder() / "deep" / "er" / "prefs.db";
    std::unique_ptr<PreferenceStore> store = OpenPreferenceStore(file, log_);
    ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
    store->SetInt("coins", 3);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(SqlitePreferenceStoreTest, SetIsOnDiskBeforeCloseOrSave) {
    std::unique_ptr<PreferenceStore> store = OpenPreferenceStore(PrefsFile(), log_);
    store->SetInt("coins", 120);
    store->SetString("skin", "red");

    // Copying the files while the store is still open is what a killed game leaves behind.
    const fs::path snapshot = Folder() / "snapshot";
    ASSERT_TRUE(fs::create_directories(snapshot));
    fs::copy_file(PrefsFile(), snapshot / "prefs.db");
    // The += operator appends to the file name, giving "prefs.db-wal"; the / operator would name a
    // child of prefs.db instead.
    const fs::path wal = fs::path(PrefsFile()) += "-wal";
    ASSERT_TRUE(fs::exists(wal)) << "expected WAL journal mode";
    // SQLite finds the log by the database's name, so the copy has to keep the matching "-wal"
    // suffix. The "-shm" index is left out because SQLite rebuilds it from the log.
    fs::copy_file(wal, snapshot / "prefs.db-wal");

    std::unique_ptr<PreferenceStore> recovered = OpenPreferenceStore(snapshot / "prefs.db", log_);
    ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(recovered.get()), nullptr);
    EXPECT_EQ(recovered->GetInt("coins"), 120);
    EXPECT_EQ(recovered->GetString("skin"), "red");
    EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(SqlitePreferenceStoreTest, SaveFoldsTheLogIntoTheDatabaseFile) {
    std::unique_ptr<PreferenceStore> store = OpenPreferenceStore(PrefsFile(), log_);
    store->SetInt("level", 4);
    store->Save();

    // After a checkpoint the main file alone holds the value.
    const fs::path copy = Folder() / "alone.db";
    // The "-wal" file is deliberately not copied, so a value still sitting in the log would be
    // missing from the copy.
    fs::copy_file(PrefsFile(), copy);
    std::unique_ptr<PreferenceStore> reopened = OpenPreferenceStore(copy, log_);
    EXPECT_EQ(reopened->GetInt("level"), 4);
    EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(SqlitePreferenceStoreTest, GarbageFileIsMovedAsideAndReplaced) {
    const std::string garbage = RandomBytes(4096, 1234);
    const std::string garbageWal = RandomBytes(512, 99);
    WriteBytes(PrefsFile(), garbage);
    // A leftover log beside the bad database must be moved with it, or the new database would
    // start life next to a foreign log.
    WriteBytes(fs::path(PrefsFile()) += "-wal", garbageWal);

    std::unique_ptr<PreferenceStore> store = OpenPreferenceStore(PrefsFile(), log_);
    ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
    EXPECT_FALSE(store->HasKey("coins"));
    EXPECT_EQ(store->GetInt("coins", 5), 5);
    EXPECT_TRUE(log_.Contains(PrefsFile().string(), LogLevel::Error));
    // This is SQLite's own message text for a file without a valid database header.
    EXPECT_TRUE(log_.Contains("file is not a database", LogLevel::Error));

    const std::vector<fs::path> bad = BadCopiesOf(PrefsFile());
    ASSERT_EQ(bad.size(), 1u);
    // Compared as booleans: a mismatch would otherwise print kilobytes of noise.
    EXPECT_TRUE(ReadBytes(bad[0]) == garbage);
    // The log keeps its pairing after the move: the copy's full name, including any counter,
    // followed by "-wal".
    EXPECT_TRUE(ReadBytes(fs::path(bad[0]) += "-wal") == garbageWal);

    store->SetInt("coins", 8);
    store.reset();
    std::unique_ptr<PreferenceStore> reopened = OpenPreferenceStore(PrefsFile(), log_);
    ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(reopened.get()), nullptr);
    EXPECT_EQ(reopened->GetInt("coins"), 8);
    // Reopening a good database adds no further copy.
    EXPECT_EQ(BadCopiesOf(PrefsFile()).size(), 1u);

    // Garbage again within the same second keeps both bad copies.
    reopened.reset();
    const std::string moreGarbage = RandomBytes(4096, 5678);
    WriteBytes(PrefsFile(), moreGarbage);
    // The temporary store closes at the end of this statement, before the copies are listed.
    EXPECT_NE(dynamic_cast<SqlitePreferenceStore*>(OpenPreferenceStore(PrefsFile(), log_).get()),
              nullptr);
    // If the clock has moved to the next second the names differ anyway, so two copies are
    // expected either way.
    const std::vector<fs::path> both = BadCopiesOf(PrefsFile());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE((ReadBytes(both[0]) == garbage && ReadBytes(both[1]) == moreGarbage) ||
                (ReadBytes(both[1]) == garbage && ReadBytes(both[0]) == moreGarbage));
}

TEST_F(SqlitePreferenceStoreTest, DatabasesOfTheWrongShapeAreMovedAside) {
    // All of these are valid SQLite files, so they must be rejected by their schema: wrong column
    // names, an extra column, an integer key, a key that is not the primary key, and no prefs
    // table at all.
    const char* const setups[] = {
        "CREATE TABLE prefs (name TEXT, score INTEGER); INSERT INTO prefs VALUES ('coins', 3);",
        "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind INTEGER, value, extra);",
        "CREATE TABLE prefs (key INTEGER PRIMARY KEY, kind INTEGER, value);",
        "CREATE TABLE prefs (key TEXT, kind INTEGER, value);",
        "CREATE TABLE scores (player TEXT, best INTEGER);",
    };
    for (const char* setup : setups) {
        SCOPED_TRACE(setup);
        const fs::path file = Folder() / "shape.db";
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(file.string().c_str(), &raw), SQLITE_OK);
            // Closes the connection at the end of the block, even if the setup assertion fails, so
            // the bytes read next are those of a closed database.
            std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
            ASSERT_EQ(sqlite3_exec(db.get(), setup, nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const std::string original = ReadBytes(file);
        // The log is shared by all setups; clearing it ensures the error found below belongs to
        // this one.
        log_.Clear();

        std::unique_ptr<PreferenceStore> store = OpenPreferenceStore(file, log_);
        ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
        EXPECT_FALSE(store->HasKey("coins"));
        EXPECT_TRUE(log_.Contains(file.string(), LogLevel::Error));

        const std::vector<fs::path> bad = BadCopiesOf(file);
        ASSERT_EQ(bad.size(), 1u);
        // The shape has to be checked before anything is written, since even a change of journal
        // mode would alter the file's header.
        EXPECT_TRUE(ReadBytes(bad[0]) == original) << "the bad file was changed before moving";

        store->SetInt("coins", 1);
        store.reset();
        EXPECT_EQ(OpenPreferenceStore(file, log_)->GetInt("coins"), 1);

        // The next setup reuses the same file name and expects exactly one copy, so both the copy
        // and the new database must go.
        for (const fs::path& path : bad) fs::remove(path);
        fs::remove(file);
    }
}

TEST_F(SqlitePreferenceStoreTest, UnreadableRowsAreSkipped) {
    // The temporary store creates the table and is closed before the raw connection below opens
    // the same file.
    OpenPreferenceStore(PrefsFile(), log_)->SetInt("good", 1);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(PrefsFile().string().c_str(), &raw), SQLITE_OK);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        // Each row breaks one rule: an unknown kind, a number outside 32 bits, text under the
        // integer kind 0, and a NULL kind. 4294967296 is 2 to the 32nd, so plain truncation would
        // turn it into a believable 0.
        ASSERT_EQ(sqlite3_exec(db.get(),
                               "INSERT INTO prefs VALUES ('unknown-kind', 7, 1);"
                               "INSERT INTO prefs VALUES ('too-big', 0, 4294967296);"
                               "INSERT INTO prefs VALUES ('text-as-int', 0, 'five');"
                               "INSERT INTO prefs VALUES ('null-kind', NULL, 'x');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }

    std::unique_ptr<PreferenceStore> store = OpenPreferenceStore(PrefsFile(), log_);
    ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
    EXPECT_EQ(store->GetInt("good"), 1);
    for (const char* key : {"unknown-kind", "too-big", "text-as-int", "null-kind"}) {
        EXPECT_FALSE(store->HasKey(key)) << key;
    }
    // Bad rows cost only themselves: one warning carries their count, the good row stays readable
    // and no error is logged.
    EXPECT_TRUE(log_.Contains("ignored 4 unreadable rows", LogLevel::Warning));
    EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(SqlitePreferenceStoreTest, UnopenablePathFallsBackToMemory) {
    // A folder where the file should be: nothing to move aside, nothing to create.
    ASSERT_TRUE(fs::create_directory(PrefsFile()));

    std::unique_ptr<PreferenceStore> store = OpenPreferenceStore(PrefsFile(), log_);
    ASSERT_NE(store, nullptr);
    // The caller gets a working store, not null, though its values last only as long as the
    // object.
    EXPECT_NE(dynamic_cast<MemoryPreferenceStore*>(store.get()), nullptr);
    EXPECT_TRUE(log_.Contains(PrefsFile().string(), LogLevel::Error));
    EXPECT_TRUE(fs::is_directory(PrefsFile()));
    EXPECT_TRUE(BadCopiesOf(PrefsFile()).empty());

    store->SetInt("coins", 4);
    store->SetString("name", "x'); DROP TABLE prefs;--");
    store->Save();
    EXPECT_EQ(store->GetInt("coins"), 4);
    EXPECT_EQ(store->GetString("name"), "x'); DROP TABLE prefs;--");
}

// A link in the store's place, dangling or pointing at a good store elsewhere, is not followed:
// nothing is created or changed where it points, and the error names it.
TEST_F(SqlitePreferenceStoreTest, ASymbolicLinkInTheStoresPlaceIsNotFollowed) {
    const fs::path elsewhere = Folder() / "elsewhere";
    ASSERT_TRUE(fs::create_directory(elsewhere));
    const fs::path existing = elsewhere / "kept.db";
    {
        // A separate log and an inner scope keep this setup apart from the cases, and the store is
        // closed before a link points at it.
        Log log;
        std::unique_ptr<PreferenceStore> other = OpenPreferenceStore(existing, log);
        other->SetInt("coins", 7);
        other->Save();
    }
    struct Case {
        const char* name;
        fs::path target;
    };
    const Case cases[] = {
        {"dangling", elsewhere / "created.db"},
        {"to a store", existing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        // Removes the link left by the previous case, not its target, since remove does not follow
        // links. In the first case there is nothing to remove and it just returns false.
        fs::remove(PrefsFile());
        fs::create_symlink(c.target, PrefsFile());
        // False for the dangling case and true for the existing store; opening through the link
        // must leave either answer unchanged.
        const bool existed = fs::exists(c.target);
        std::unique_ptr<PreferenceStore> store = OpenPreferenceStore(PrefsFile(), log);
        ASSERT_NE(store, nullptr);
        EXPECT_NE(dynamic_cast<MemoryPreferenceStore*>(store.get()), nullptr);
        EXPECT_TRUE(log.Contains(PrefsFile().string() + " is a symbolic link", LogLevel::Error));
        // This write must stay in memory. Had it followed the link, the final check would read 99
        // instead of 7.
        store->SetInt("coins", 99);
        store->Save();
        EXPECT_EQ(fs::exists(c.target), existed) << "nothing is made where it points";
        // symlink_status describes the link itself, whereas status would follow it to the target.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(PrefsFile())));
    }
    {
        Log log;
        std::unique_ptr<PreferenceStore> other = OpenPreferenceStore(existing, log);
        EXPECT_EQ(other->GetInt("coins"), 7) << "the store it pointed at is unchanged";
    }
    EXPECT_FALSE(fs::exists(elsewhere / "created.db-wal"));
}

// Sets or clears environment variables for one test and puts the old values back afterwards.
class DefaultDataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (Saved& saved : saved_) {
            // The value is copied because later setenv calls may invalidate getenv's pointer. A
            // variable that was unset keeps an empty optional, so TearDown unsets it again rather
            // than leaving it as an empty string.
            if (const char* value = std::getenv(saved.name)) saved.value = value;
        }
    }

    void TearDown() override {
        for (const Saved& saved : saved_) Set(saved.name, saved.value);
    }

    // An empty optional removes the variable, while an empty string sets it to nothing; the cases
    // below rely on the difference.
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

  private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved_[2] = {{"XDG_DATA_HOME", {}}, {"HOME", {}}};
};

TEST_F(DefaultDataFolderTest, FollowsXdgThenHomeThenWorkingFolder) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        const char* expected;
    };
    // An XDG value counts only when it is an absolute path: "relative/xdg" and "" both fall
    // through to HOME. An empty HOME is treated like a missing one and leads to the working
    // folder.
    const Case cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/rollway"},
        {"/data/xdg", std::nullopt, "/data/xdg/rollway"},
        {"relative/xdg", "/home/p", "/home/p/.local/share/rollway"},
        {"", "/home/p", "/home/p/.local/share/rollway"},
        {std::nullopt, "/home/p", "/home/p/.local/share/rollway"},
        {std::nullopt, "", "./rollway-data"},
        {std::nullopt, std::nullopt, "./rollway-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.xdg) + " " + ::testing::PrintToString(c.home));
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(DefaultDataFolder(), fs::path(c.expected));
    }
}

}  // namespace
}  // namespace platform
