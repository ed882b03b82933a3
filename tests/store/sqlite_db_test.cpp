/*
 * Checks how SQLiteDB opens, creates, refuses and closes per-model database files, reading the
 * results back through a second raw sqlite3 connection so that they reflect what is on disk rather
 * than what the tested connection holds. Each test gets a fresh temporary folder with a "db"
 * subfolder, and ModelFile maps a model name to the file inside it. One SQLiteDB can be closed and
 * reopened on another model while a Store bound to it follows along. Bad, foreign and read-only
 * files must be refused or left byte-for-byte unchanged, and every Store operation must then
 * report failure.
 */
#include "app/core/files.h"
#include "app/store/sqlite_db.h"
#include "app/store/store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

namespace vantrel {
namespace {

using testing::TempDir;

// Runs one query on a separate connection, as another program would see the file.
std::string Query(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    std::string result;
    // Without SQLITE_OPEN_CREATE a missing file is not created, and the result stays empty, so a
    // check on a missing file fails instead of passing on a new blank database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql,
            [](void* out, int n, char** values, char**) {
                auto* s = static_cast<std::string*>(out);
                // Every column of every row is appended to one string with commas between them, so
                // a one-row, one-column query yields just that value and a NULL adds an empty
                // field.
                for (int i = 0; i < n; ++i) {
                    if (!s->empty()) s->push_back(',');
                    s->append(values[i] ? values[i] : "");
                }
                return 0;
            },
            &result, nullptr);
    }
    // This also runs when the open failed, because sqlite3_open_v2 can hand back a handle even on
    // error; closing a null handle does nothing.
    sqlite3_close(db);
    return result;
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir_ / "db"); }
    std::filesystem::path File(const char16_t* model) { return SQLiteDB::ModelFile(dir_.path(), model); }
    TempDir dir_;
};

TEST_F(DatabaseTest, FirstOpenCreatesTheSchemaInWalMode) {
    SQLiteDB db;
    // The third argument is the model type, and it is read back below through ModelType.
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"K100", 100));
    EXPECT_EQ(File(u"K100"), dir_.path() / "db" / "K100_data_v3.db");
    EXPECT_TRUE(std::filesystem::exists(File(u"K100")));
    EXPECT_EQ(db.ModelType(), 100);
    // The count covers every schema object the first open created (tables, indexes, triggers and
    // views), but not SQLite's own internal entries.
    EXPECT_EQ(Query(File(u"K100"), "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"), "17");
    EXPECT_EQ(Query(File(u"K100"), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.Execute("SELECT 1"), SQLITE_OK);
}

TEST_F(DatabaseTest, ExistingFileIsOpenedWithoutSchemaStatements) {
    {
        SQLiteDB db;
        ASSERT_TRUE(db.OpenForModel(dir_.path(), u"K100"));
        // Dropping a table makes any schema creation on the second open visible, because the table
        // would come back.
        ASSERT_EQ(db.Execute("DROP TABLE t_configdata"), SQLITE_OK);
    }
    SQLiteDB db;
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"K100"));
    EXPECT_EQ(Query(File(u"K100"), "SELECT count(*) FROM sqlite_master WHERE name = 't_configdata'"), "0");
}

TEST_F(DatabaseTest, ModelsKeepSeparateFilesAndResetTouchesOnlyOne) {
    SQLiteDB db;
    // Store holds the SQLiteDB, so it works on whichever model file is open at the time of each
    // call.
    Store store(db);
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"A"));
    store.InsertProfile(u"only in A", u"");
    db.Close();
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"B"));
    std::vector<ProfileRecord> profiles;
    // A count of 0 proves that B's file did not share A's profile.
    EXPECT_EQ(store.ListProfiles(&profiles), 0);
    store.InsertProfile(u"only in B", u"");

    // Factory reset of B: close, delete, create anew.
    db.Close();
    // The file must be closed first; the reset test then expects B to come back empty while A
    // keeps its row.
    EXPECT_TRUE(SQLiteDB::DeleteModelFile(dir_.path(), u"B"));
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"B"));
    EXPECT_EQ(store.ListProfiles(&profiles), 0);
    db.Close();
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"A"));
    ASSERT_EQ(store.ListProfiles(&profiles), 1);
    EXPECT_EQ(profiles[0].name, u"only in A");
}

// Every operation, run without a usable database, must give its failure value.
void ExpectAllOperationsFail(Store& store) {
    // Each list starts with one stale element, so the failing calls are seen to clear their output
    // and not only to return 0.
    std::vector<ProfileRecord> profiles{ProfileRecord{}};
    std::vector<KeyFunctionRecord> keys{KeyFunctionRecord{}};
    std::vector<MacroRecord> macros{MacroRecord{}};
    std::vector<MacroEventRecord> events{MacroEventRecord{}};
    std::vector<LightRecord> lights{LightRecord{}};
    std::vector<KeyLightRecord> keyLights{KeyLightRecord{}};
    std::u16string text = u"unchanged";
    KeyFunctionRecord key;
    // A non-zero key code and value make SaveKeyFunction attempt a real write; key code 0 is
    // refused and two zero values mean a reset.
    key.key_code = 4;
    key.macro_value = 1;
    MacroRecord macro;
    LightRecord light;
    MusicLayerRecord layer;
    int number = 7;

    EXPECT_EQ(store.InsertProfile(u"p", u""), 0);
    EXPECT_FALSE(store.DeleteProfile(1));
    EXPECT_FALSE(store.RenameProfile(1, u"x"));
    EXPECT_FALSE(store.GetProfileName(1, &text));
    EXPECT_EQ(store.ListProfiles(&profiles), 0);
    EXPECT_TRUE(profiles.empty());
    EXPECT_FALSE(store.ActivateProfile(1));
    EXPECT_EQ(store.GetActiveProfile(), 0);
    EXPECT_EQ(store.SaveKeyFunction(key), kKeyFunctionFailed);
    EXPECT_FALSE(store.GetKeyFunction(1, 0, 4, &key));
    EXPECT_EQ(store.ListKeyFunctions(1, 0, &keys), 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(store.InsertOtherData(u"d", u"p", 1), 0);
    // Reset because GetProfileName above may have written to it, so only GetOtherData is judged
    // here.
    text = u"unchanged";
    // The same string is given for both text outputs; the sentinel 7 in number shows that the
    // integer output is left alone too.
    store.GetOtherData(1, &text, &text, &number);
    EXPECT_EQ(text, u"unchanged");
    EXPECT_EQ(number, 7);
    EXPECT_EQ(store.InsertMacro(u"m"), 0);
    EXPECT_EQ(store.InsertMacroRecord(macro), 0);
    EXPECT_FALSE(store.RenameMacro(1, u"m"));
    EXPECT_FALSE(store.UpdateMacroPlayback(macro));
    EXPECT_FALSE(store.DeleteMacro(1));
    EXPECT_FALSE(store.GetPlayTimes(1, &number));
    EXPECT_FALSE(store.GetMacro(1, &macro));
    EXPECT_EQ(store.ListMacros(&macros), 0);
    EXPECT_EQ(store.InsertMacroEvent(MacroEventRecord{}), 0);
    EXPECT_EQ(store.ListMacroEvents(1, &events), 0);
    EXPECT_FALSE(store.DeleteMacroEvents(1));
    EXPECT_EQ(store.CountMacroActions(1), 0);
    EXPECT_EQ(store.CountLights(1), 0);
    EXPECT_EQ(store.InsertLight(light), 0);
    EXPECT_FALSE(store.UpdateLight(1, 1, light));
    EXPECT_FALSE(store.ActivateLight(1, 1));
    EXPECT_EQ(store.GetActiveLightMode(1), 0);
    EXPECT_FALSE(store.GetLight(1, 1, &light));
    EXPECT_EQ(store.ListLights(1, &lights), 0);
    EXPECT_EQ(store.InsertKeyLights({KeyLightRecord{}}), 0);
    EXPECT_FALSE(store.DeleteKeyLights());
    EXPECT_EQ(store.ListKeyLights(128, &keyLights), 0);
    EXPECT_EQ(store.CountMusicLayers(), 0);
    EXPECT_EQ(store.InsertMusicLayer(u"m", 1), 0);
    EXPECT_FALSE(store.GetMusicLayer(1, &layer));
    EXPECT_FALSE(store.UpdateMusicLayer(layer));
    EXPECT_FALSE(store.SelectMusicLayer());
    EXPECT_EQ(store.GetSelectedMusicLayer(), 0);
    EXPECT_FALSE(store.WriteDefaultSettings());
    EXPECT_FALSE(store.DeleteProfileKeyFunctions(1));
    EXPECT_FALSE(store.InsertMacroEvents({MacroEventRecord{}}));
    // LastError is static, so it holds the failure of the last call made above.
    EXPECT_FALSE(Store::LastError().ok());
}

TEST_F(DatabaseTest, WithNoDatabaseEveryOperationFails) {
    SQLiteDB db;
    Store store(db);
    // With no open file, the raw calls return kSqliteMisuse and LastInsertId returns -1.
    EXPECT_EQ(db.Execute("SELECT 1"), kSqliteMisuse);
    EXPECT_EQ(db.LastInsertId(), -1);
    SQLiteStatement st(db);
    EXPECT_EQ(st.Prepare("SELECT 1"), kSqliteMisuse);
    EXPECT_EQ(st.Step(), kSqliteMisuse);
    ExpectAllOperationsFail(store);
}

// Builds the bytes of a genuine database spanning several pages, which the corruption cases are
// cut from.
std::string ValidDatabaseBytes(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "db");
    {
        SQLiteDB db;
        db.OpenForModel(folder, u"M");
        Store store(db);
        // 300 macro names of 200 characters each push the file well past 8192 bytes, which the
        // damaged-page case needs.
        for (int i = 0; i < 300; ++i) store.InsertMacro(std::u16string(200, u'x'));
        // The truncating checkpoint moves every write from the -wal file into the main file, so
        // the bytes read below are complete by themselves.
        db.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::string bytes;
    ReadFileBytes(SQLiteDB::ModelFile(folder, u"M"), &bytes);
    return bytes;
}

TEST_F(DatabaseTest, BadFilesAreRefusedAndLeftAlone) {
    const std::string valid = ValidDatabaseBytes(dir_ / "valid");
    ASSERT_GT(valid.size(), 8192u);
    std::string truncated = valid.substr(0, valid.size() / 2);
    std::string damaged = valid;
    // Overwrites the second 4096-byte block with a repeating pattern while keeping the header and
    // the rest intact.
    for (size_t i = 4096; i < 8192; ++i) damaged[i] = static_cast<char>(i * 7);
    std::string newer = valid;
    newer[60] = 0x7F; // user_version in the header: a schema from a newer program

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text file", "these are my notes, not a database\n"},
        {"empty-looking binary", std::string(4096, '\x01')},
        {"truncated", truncated},
        {"damaged page", damaged},
        {"newer schema", newer},
    };
    // Every case reuses the same "Bad" file and a fresh SQLiteDB, so no state carries over from
    // one case to the next.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomically(File(u"Bad"), c.bytes));
        SQLiteDB db;
        Store store(db);
        EXPECT_FALSE(db.OpenForModel(dir_.path(), u"Bad")) << c.name;
        EXPECT_FALSE(db.Opened()) << c.name;
        ExpectAllOperationsFail(store);
        std::string after;
        ASSERT_TRUE(ReadFileBytes(File(u"Bad"), &after));
        // The refused file must be byte-for-byte unchanged: no repair, no journal replay and no
        // new schema.
        EXPECT_TRUE(after == c.bytes) << c.name << ": the user's file was changed";
        EXPECT_EQ(db.OpenStatus().code(), StatusCode::kDamaged) << c.name;
        // The open status must name the file's full path so that the user can find it.
        EXPECT_NE(db.OpenStatus().message().find(File(u"Bad").string()), std::string::npos) << db.OpenStatus().message();
    }
}

// Closing folds the write-ahead log into the file and removes it, so that the space a large
// (even a failed) write took is given back.
TEST_F(DatabaseTest, CloseLeavesNoLogBehind) {
    SQLiteDB db;
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"L"));
    Store(db).InsertProfile(u"kept", u"");
    // While the connection is open, the write sits in the "-wal" file beside the database.
    ASSERT_TRUE(std::filesystem::exists(File(u"L").string() + "-wal"));
    db.Close();
    EXPECT_FALSE(std::filesystem::exists(File(u"L").string() + "-wal"));
    // The row read back through another connection proves that closing moved it into the main file
    // before the log was removed.
    EXPECT_EQ(Query(File(u"L"), "SELECT name FROM t_profile_data"), "kept");
}

// Another program's database is kept as it is; an empty file is set up as a new one.
TEST_F(DatabaseTest, ForeignDatabaseIsRefusedAndEmptyFileIsSetUp) {
    {
        sqlite3* other = nullptr;
        // A plain sqlite3_open creates a valid database that has none of this program's schema.
        ASSERT_EQ(sqlite3_open(File(u"Foreign").c_str(), &other), SQLITE_OK);
        sqlite3_exec(other, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    std::string before;
    ASSERT_TRUE(ReadFileBytes(File(u"Foreign"), &before));
    {
        SQLiteDB db;
        EXPECT_FALSE(db.OpenForModel(dir_.path(), u"Foreign"));
        EXPECT_EQ(db.OpenStatus().code(), StatusCode::kDamaged);
    }
    std::string after;
    ASSERT_TRUE(ReadFileBytes(File(u"Foreign"), &after));
    EXPECT_TRUE(after == before);

    // A zero-length file is taken as a new database rather than a damaged one, and gets the full
    // schema.
    ASSERT_TRUE(WriteFileAtomically(File(u"Empty"), ""));
    SQLiteDB db;
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"Empty"));
    EXPECT_NE(Store(db).InsertProfile(u"p", u""), 0);
}

TEST_F(DatabaseTest, ReadOnlyFileIsReadableButNotWritten) {
    // Running as root bypasses file permissions, so the write below would succeed and the check
    // would mean nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    {
        SQLiteDB db;
        ASSERT_TRUE(db.OpenForModel(dir_.path(), u"RO"));
        Store(db).InsertProfile(u"kept", u"");
        // This leaves the file in rollback-journal mode, so reading it later needs no write-ahead
        // log or shared-memory file beside it.
        db.Execute("PRAGMA journal_mode = DELETE");
    }
    std::filesystem::permissions(File(u"RO"), std::filesystem::perms::owner_read);
    SQLiteDB db;
    Store store(db);
    // Opening still succeeds; only writes are refused, and InsertProfile then returns 0.
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"RO"));
    std::vector<ProfileRecord> profiles;
    EXPECT_EQ(store.ListProfiles(&profiles), 1);
    EXPECT_EQ(store.InsertProfile(u"new", u""), 0);
}

TEST_F(DatabaseTest, TransactionCommitsOnlyOnEndAndRollsBackOnDestruction) {
    SQLiteDB db;
    ASSERT_TRUE(db.OpenForModel(dir_.path(), u"T"));
    {
        SQLiteAutoTransaction t(db);
        db.Execute("INSERT INTO t_profile_data(name) VALUES ('a')");
        EXPECT_TRUE(t.End());
        // A second End on an already ended transaction returns false.
        EXPECT_FALSE(t.End());
    }
    {
        SQLiteAutoTransaction t(db);
        db.Execute("INSERT INTO t_profile_data(name) VALUES ('b')");
        {
            // Ending the inner one only releases its savepoint; what it wrote still depends on the
            // outer transaction.
            SQLiteAutoTransaction inner(db); // a savepoint of the outer one
            db.Execute("INSERT INTO t_profile_data(name) VALUES ('c')");
            EXPECT_TRUE(inner.End());
        }
    } // not ended: nothing of it is kept, not even the inner part that ended
    {
        SQLiteAutoTransaction t(db);
        db.Execute("INSERT INTO t_profile_data(name) VALUES ('d')");
        {
            // Destroyed without End, it rolls back only 'e'; the outer transaction still commits
            // 'd'.
            SQLiteAutoTransaction inner(db);
            db.Execute("INSERT INTO t_profile_data(name) VALUES ('e')");
        }
        EXPECT_TRUE(t.End());
    }
    // Only 'a' and 'd' survive; the rows 'b', 'c' and 'e' were all rolled back.
    EXPECT_EQ(Query(File(u"T"), "SELECT group_concat(name) FROM t_profile_data"), "a,d");
}

} // namespace
} // namespace vantrel
