// The store on a disk that fails: every operation either lands whole or reports why it did not,
// naming the file.
#include "app/store/profile_exchange.h"
#include "app/store/store.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace vantrel {
namespace {

using testing::TempDir;
using testing::WriteFault;

class StoreFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::InstallFaultVfs();
        std::filesystem::create_directories(dir_ / "db");
        ASSERT_TRUE(db_.OpenForModel(dir_.path(), u"Model"));
        profile_ = store_.InsertProfile(u"P", u"");
        ASSERT_TRUE(store_.ActivateProfile(profile_));
    }
    void TearDown() override { testing::StopFailingWrites(); }
    KeyFunctionRecord Key(int code, int value) {
        KeyFunctionRecord r;
        r.profile = profile_;
        r.key_code = code;
        r.macro_type = 2;
        r.macro_value = value;
        return r;
    }
    int Count(const char* table) {
        SQLiteStatement st(db_);
        st.Prepare((std::string("SELECT count(*) FROM ") + table).c_str());
        return st.Step() == SQLITE_ROW ? st.ColumnInt(0) : -1;
    }
    TempDir dir_;
    SQLiteDB db_;
    Store store_{db_};
    int profile_ = 0;
};

// A change whose second statement fails keeps nothing of its first.
TEST_F(StoreFailureTest, FailedOperationsKeepNothingOfTheirFirstStatements) {
    ASSERT_GT(store_.SaveKeyFunction(Key(4, 7)), 0);
    int macro = store_.InsertMacro(u"M");
    ASSERT_TRUE(store_.InsertMacroEvents({{0, macro, 2, 0, 65, 10, u"A"}}));
    KeyFunctionRecord bound = Key(5, macro);
    bound.macro_type = kMacroFunctionKind;
    ASSERT_GT(store_.SaveKeyFunction(bound), 0);
    // Inserts and deletes of key functions fail from here on; the deletes before them succeed.
    ASSERT_EQ(db_.Execute("CREATE TRIGGER no_keys BEFORE INSERT ON t_key_macro_data BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              SQLITE_OK);
    ASSERT_EQ(db_.Execute("CREATE TRIGGER no_key_delete BEFORE DELETE ON t_key_macro_data WHEN old.macro_type = 3 "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              SQLITE_OK);
    EXPECT_EQ(store_.SaveKeyFunction(Key(4, 8)), kKeyFunctionFailed);
    EXPECT_FALSE(store_.LastError().ok());
    KeyFunctionRecord kept;
    ASSERT_TRUE(store_.GetKeyFunction(profile_, 0, 4, &kept)) << "the key lost its function";
    EXPECT_EQ(kept.macro_value, 7);
    // Deleting the macro: its row and events go first, the key row refuses; all of it stays.
    EXPECT_FALSE(store_.DeleteMacro(macro));
    MacroRecord m;
    EXPECT_TRUE(store_.GetMacro(macro, &m));
    EXPECT_EQ(Count("t_macrorecord"), 1);

    // Activating a profile that does not exist leaves the active one active.
    EXPECT_FALSE(store_.ActivateProfile(999));
    EXPECT_EQ(store_.LastError().code(), StatusCode::kNotFound);
    EXPECT_EQ(store_.GetActiveProfile(), profile_);
    // Same for a light mode the profile lacks.
    LightRecord light;
    light.profile = profile_;
    light.mode = 1;
    ASSERT_NE(store_.InsertLight(light), 0);
    ASSERT_TRUE(store_.ActivateLight(profile_, 1));
    EXPECT_FALSE(store_.ActivateLight(profile_, 9));
    EXPECT_EQ(store_.GetActiveLightMode(profile_), 1);
}

// Each write on a full or failing disk returns its failure value, keeps nothing, and says why
// with the file's name.
TEST_F(StoreFailureTest, FullDiskAndIoErrorsAreReportedAndKeepNothing) {
    std::vector<MacroEventRecord> many;
    const int macro = store_.InsertMacro(u"Big");
    for (int i = 0; i < 20000; ++i) many.push_back({0, macro, 2, i, 65, 10, u"A"});
    std::vector<KeyLightRecord> colours(100, KeyLightRecord{0, 1, kKeyColourLightId, 4, 255});
    struct Case {
        const char* name;
        WriteFault fault;
        int allowed; // writes that still land before the fault
        StatusCode code;
    } cases[] = {
        {"full at once", WriteFault::kFull, 0, StatusCode::kFull},
        {"full midway", WriteFault::kFull, 40, StatusCode::kFull},
        {"I/O error midway", WriteFault::kIoError, 40, StatusCode::kIo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            testing::ScopedWriteFault fault(c.fault, c.allowed);
            EXPECT_FALSE(store_.InsertMacroEvents(many));
            EXPECT_EQ(store_.LastError().code(), c.code);
            EXPECT_NE(store_.LastError().message().find(db_.Path()), std::string::npos) << store_.LastError().message();
        }
        EXPECT_EQ(Count("t_macrorecord"), 0) << "part of the events was kept";
        {
            testing::ScopedWriteFault fault(c.fault, std::min(c.allowed, 1)); // a few pages: fail early
            EXPECT_EQ(store_.InsertKeyLights(colours), 0);
        }
        EXPECT_EQ(Count("t_key_light_data"), 0);
        {
            testing::ScopedWriteFault fault(c.fault, 0);
            EXPECT_EQ(store_.InsertProfile(u"new", u""), 0);
            EXPECT_EQ(store_.LastError().code(), c.code);
            EXPECT_EQ(store_.SaveKeyFunction(Key(6, 1)), kKeyFunctionFailed);
            EXPECT_FALSE(store_.RenameProfile(profile_, u"renamed"));
            EXPECT_FALSE(store_.WriteDefaultSettings());
        }
        std::u16string name;
        ASSERT_TRUE(store_.GetProfileName(profile_, &name));
        EXPECT_EQ(name, u"P");
        EXPECT_EQ(Count("t_profile_data"), 1);
        EXPECT_EQ(Count("t_configdata"), 0);
        // Once the disk has room again, the store works on.
        EXPECT_GT(store_.SaveKeyFunction(Key(6, 1)), 0);
        EXPECT_TRUE(store_.LastError().ok());
        {
            // A refused reset is a failure, never taken for the key getting its own function.
            testing::ScopedWriteFault fault(c.fault, 0);
            EXPECT_EQ(store_.SaveKeyFunction(Key(6, 0)), kKeyFunctionFailed);
        }
        EXPECT_EQ(store_.SaveKeyFunction(Key(6, 0)), kKeyFunctionReset);
    }
}

// A full disk during an import is said as a full disk, never as a damaged file.
TEST_F(StoreFailureTest, ImportOnAFullDiskSaysTheDiskIsFull) {
    const auto file = dir_ / "Trip.xml";
    std::ofstream(file) << "<profile><keyitems><item key_code='4' macro_type='2' macro_value='5'/></keyitems></profile>";
    for (WriteFault f : {WriteFault::kFull, WriteFault::kIoError}) {
        testing::ScopedWriteFault fault(f, 0);
        const ProfileImport imported = ImportProfile(store_, file);
        EXPECT_EQ(imported.profile, 0);
        EXPECT_EQ(imported.error.code(), f == WriteFault::kFull ? StatusCode::kFull : StatusCode::kIo)
            << imported.error.message();
        EXPECT_EQ(imported.error.message().find("Trip.xml"), std::string::npos)
            << "the store's refusal is not the file's fault: " << imported.error.message();
    }
}

// A batch keeps nothing unless committed, and nothing when one of its operations failed.
TEST_F(StoreFailureTest, BatchLandsWholeOrNotAtAll) {
    {
        Store::Batch batch(store_);
        ASSERT_NE(store_.InsertMacro(u"dropped"), 0);
    }
    {
        Store::Batch batch(store_);
        const int macro = store_.InsertMacro(u"half");
        ASSERT_NE(macro, 0);
        testing::ScopedWriteFault fault(WriteFault::kFull, 0);
        EXPECT_FALSE(store_.InsertMacroEvents({{0, macro, 2, 0, 65, 10, u"A"}}) && batch.Commit());
    }
    EXPECT_EQ(Count("t_macro_data"), 0);
    {
        Store::Batch batch(store_);
        const int macro = store_.InsertMacro(u"whole");
        ASSERT_TRUE(store_.InsertMacroEvents({{0, macro, 2, 0, 65, 10, u"A"}}));
        ASSERT_TRUE(batch.Commit());
    }
    EXPECT_EQ(Count("t_macro_data"), 1);
    EXPECT_EQ(Count("t_macrorecord"), 1);
}

} // namespace
} // namespace vantrel
