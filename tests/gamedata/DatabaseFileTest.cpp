/*
 * Writes databases into a fresh temporary data folder with the Writer_ functions and loads them
 * back with DB_LoadFile and DB_LoadAll, comparing content. Each database is a .dat and a .project
 * file under one base name; the fixture points g_DataDirName at the folder and installs hooks that
 * record message boxes, reports and exit requests, so tests can count them. The tests cover the
 * format versions and seal options, the extra rows DB_LoadAll adds to system types, missing and
 * cut files, faults in item codes and definitions, and a changed checked byte that renames the
 * file and requests an exit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/DataServices.h"
#include "data/Descramble.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "gamedata/DatabaseReport.h"
#include "writer/ByteWriter.h"
#include "writer/DatabaseWriter.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_boxes;
std::vector<std::string> g_reports;
int g_exits = 0;
void RecordBox(const std::string& text, const std::string&) { g_boxes.push_back(text); }
void RecordReport(const std::string& a, const std::string&, const std::string&) { g_reports.push_back(a); }
void RecordExit(int) { ++g_exits; }

class DatabaseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        g_reports.clear();
        g_exits = 0;
        Data_SetMessageBoxHook(RecordBox);
        DB_SetReportHook(RecordReport);
        DataFile_SetExitHook(RecordExit);
        // The folder name joins the test name and process id so concurrent runs do not share
        // files; removing it first clears anything left by an earlier run.
        root_ = fs::temp_directory_path() /
                ("vorn-db-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                 std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "BasicData");
        // Loads resolve names such as "BasicData/DataBase" under this folder.
        g_DataDirName = root_.string() + "/";
    }
    void TearDown() override {
        Data_SetMessageBoxHook(nullptr);
        DB_SetReportHook(nullptr);
        DataFile_SetExitHook(nullptr);
        // Clearing the name and hooks keeps later tests from reaching a deleted folder or these
        // recorders.
        g_DataDirName.clear();
        fs::remove_all(root_);
    }
    // ASSERT_TRUE inside a helper returns only from the helper, so a failed write is recorded but
    // the calling test goes on.
    void Write(const std::string& base, const DataBase& db, const DatabaseFileOptions& opt = {}) {
        ASSERT_TRUE(Writer_WriteDatabase(root_.string(), base, db, opt));
    }
    std::string Path(const std::string& base, const char* ext) const {
        return (root_ / (base + ext)).string();
    }
    fs::path root_;
};

// Four types including one with no items or rows, a non-ASCII name and text, item settings and
// options on type 0, name rule 1 on type 1 and layout code -1 on type 3, so a round trip exercises
// fields beyond the defaults.
DataBase SampleDatabase() {
    DataBase db;
    Writer_AddType(db, "Hero", "NSN", 3);
    Writer_AddType(db, "Items", "SS", 2);
    Writer_AddType(db, "Empty", "", 0);
    Writer_AddType(db, "剣", "NNNNS", 4);
    db.types[0].memo = "memo";
    db.types[0].itemSettingBytes[1] = 9;
    db.types[0].itemSettingTexts[2] = "setting";
    db.types[0].itemOptionTexts[0] = {"a", "b"};
    db.types[0].itemOptionValues[2] = {1, -2, 3};
    db.tables[1].nameRule = 1;
    db.tables[3].layoutCode = -1;
    db.tables[3].rows[2].strings[0] = "日本語";
    return db;
}

// Item settings are compared only on request, because version 0xC0 files load them as zeros.
void ExpectSameContent(const DataBase& a, const DataBase& b, bool itemSettings) {
    ASSERT_EQ(a.tables.size(), b.tables.size());
    ASSERT_EQ(a.types.size(), b.types.size());
    for (size_t t = 0; t < a.tables.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(a.tables[t].itemCodes, b.tables[t].itemCodes);
        EXPECT_EQ(a.tables[t].nameRule, b.tables[t].nameRule);
        ASSERT_EQ(a.tables[t].rows.size(), b.tables[t].rows.size());
        for (size_t r = 0; r < a.tables[t].rows.size(); ++r) {
            EXPECT_EQ(a.tables[t].rows[r].ints, b.tables[t].rows[r].ints);
            EXPECT_EQ(a.tables[t].rows[r].strings, b.tables[t].rows[r].strings);
        }
        EXPECT_EQ(a.types[t].name, b.types[t].name);
        EXPECT_EQ(a.types[t].memo, b.types[t].memo);
        EXPECT_EQ(a.types[t].itemNames, b.types[t].itemNames);
        EXPECT_EQ(a.types[t].dataNames, b.types[t].dataNames);
        if (itemSettings) {
            EXPECT_EQ(a.types[t].itemSettingBytes, b.types[t].itemSettingBytes);
            EXPECT_EQ(a.types[t].itemSettingTexts, b.types[t].itemSettingTexts);
            EXPECT_EQ(a.types[t].itemOptionTexts, b.types[t].itemOptionTexts);
            EXPECT_EQ(a.types[t].itemOptionValues, b.types[t].itemOptionValues);
            EXPECT_EQ(a.types[t].itemInitialValues, b.types[t].itemInitialValues);
        }
    }
}

}  // namespace

TEST_F(DatabaseFileTest, DatabasesRoundTripInEveryVersionAndForm) {
    const DataBase written = SampleDatabase();
    struct Case {
        uint8_t version, closing;
        bool utf8;
        uint8_t seeds[3];
    } cases[] = {
        {0xC2, 0xC2, true, {0, 0, 0}},
        {0xC1, 0xC0, false, {4, 5, 6}},
        {0xC0, 0xC2, true, {0, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.version));
        DatabaseFileOptions opt;
        opt.version = c.version;
        opt.closing = c.closing;
        opt.seal.utf8 = c.utf8;
        std::copy(c.seeds, c.seeds + 3, opt.seal.seeds);
        Write("BasicData/DataBase", written, opt);
        DataBase db;
        db.kind = DB_KIND_USER;
        // DB_LoadFile returns 1 on success and records the version both globally and on the
        // database.
        ASSERT_EQ(DB_LoadFile(db, "BasicData/DataBase"), 1);
        EXPECT_EQ(g_DbFormatVersion, c.version);
        EXPECT_EQ(db.fileFormatVersion, c.version);
        EXPECT_EQ(db.fileStringsUtf8, c.utf8 ? 1 : 0);
        // The closing byte may differ from the version byte, as in the 0xC1 and 0xC0 cases, and
        // any seeds still load.
        ExpectSameContent(written, db, c.version != 0xC0);
        if (c.version == 0xC0) {
            EXPECT_EQ(db.types[0].itemInitialValues, std::vector<int32_t>(3, 0));
            EXPECT_EQ(db.types[0].itemSettingBytes[1], 0);
        }
        EXPECT_EQ(db.tables[3].layoutCode, -1);
        EXPECT_TRUE(g_boxes.empty());
    }
}

TEST_F(DatabaseFileTest, OldestTableLayoutStartsWithTheItemCount) {
    DataBase written;
    Writer_AddType(written, "Old", "NS", 2);
    written.tables[0].layoutCode = 0;
    written.tables[0].nameRule = 0;
    Write("BasicData/DataBase", written);
    DataBase db;
    ASSERT_EQ(DB_LoadFile(db, "BasicData/DataBase"), 1);
    // A table written with layout code 0 loads as -2, while its codes and values come through
    // unchanged.
    EXPECT_EQ(db.tables[0].layoutCode, -2);
    EXPECT_EQ(db.tables[0].itemCodes, (std::vector<int32_t>{1000, 2000}));
    EXPECT_EQ(db.DB_ReadInt(0, 1, 0), 100);
}

TEST_F(DatabaseFileTest, LoadAllAddsSpareSoundRowsAndRecordsTheVariableFileState) {
    DataBase sys;
    for (int t = 0; t < 4; ++t)
        Writer_AddType(sys, "sys" + std::to_string(t), "SN", 2 + t);
    Write("BasicData/SysDataBase", sys);
    Write("BasicData/DataBase", SampleDatabase());
    DataBase var;
    Writer_AddType(var, "Vars", "NS", 5);
    Write("BasicData/CDataBase", var);

    // DB_LoadAll reads SysDataBase, DataBase and CDataBase into the three globals and sets each
    // database's kind.
    DB_LoadAll(false);
    ExpectSameContent(SampleDatabase(), g_UserDB, true);
    ExpectSameContent(var, g_VariableDB, true);
    EXPECT_EQ(g_SystemDB.DB_ReadString(0, 1, 0), "r1i0");
    EXPECT_EQ(g_SystemDB.kind, DB_KIND_SYSTEM);
    EXPECT_EQ(g_UserDB.kind, DB_KIND_USER);
    EXPECT_EQ(g_VariableDB.kind, DB_KIND_VARIABLE);
    // System type 0 keeps its 2 rows, while types 1 to 3 each gain 10 rows and names; the last
    // row, 2 + t + 9, holds the initial values, 7 for item 1 and "" for item 0.
    EXPECT_EQ(g_SystemDB.DB_GetDataCount(0), 2);
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(g_SystemDB.DB_GetDataCount(t), 2 + t + 10);
        EXPECT_EQ(g_SystemDB.types[t].dataNames.size(), static_cast<size_t>(2 + t + 10));
        EXPECT_EQ(g_SystemDB.DB_ReadInt(t, 2 + t + 9, 1), 7);  // initial value of item 1
        EXPECT_EQ(g_SystemDB.DB_ReadString(t, 2 + t + 9, 0), "");
    }
    // The variable file's row count, item kinds (1 for a number, 2 for text) and initial values
    // are recorded.
    EXPECT_EQ(g_VariableDbFileDataCounts, std::vector<int>{5});
    EXPECT_EQ(g_VariableDbItemKinds, (std::vector<std::vector<int>>{{1, 2}}));
    EXPECT_EQ(g_VariableDbInitialValues, (std::vector<std::vector<int>>{{0, 7}}));
    EXPECT_TRUE(g_reports.empty());

    g_VariableDB.DB_WriteInt(0, 0, 0, 12345);
    // With true the variable database keeps its values, while DB_ReloadForTitle(false) reads it
    // again from file and its name index answers again.
    DB_LoadAll(true);
    EXPECT_EQ(g_VariableDB.DB_ReadInt(0, 0, 0), 12345);
    DB_ReloadForTitle(false);
    EXPECT_EQ(g_VariableDB.DB_ReadInt(0, 0, 0), 0);
    EXPECT_EQ(DB_FindTypeByName(DB_SELECT_VARIABLE, "Vars"), 0);
}

TEST_F(DatabaseFileTest, MissingFilesShowTheirPathAndEndTheProgram) {
    DataBase db;
    // A missing .dat returns 0, shows one box naming the file and requests one exit.
    EXPECT_EQ(DB_LoadFile(db, "BasicData/CDataBase"), 0);
    EXPECT_EQ(g_exits, 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("CDataBase.dat"), std::string::npos);

    Write("BasicData/CDataBase", SampleDatabase());
    fs::remove(Path("BasicData/CDataBase", ".project"));
    g_boxes.clear();
    EXPECT_EQ(DB_LoadFile(db, "BasicData/CDataBase"), 0);
    EXPECT_EQ(g_exits, 2);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("CDataBase.project"), std::string::npos);
    // With the .dat present but the .project missing, the box names the .project and the database
    // stays empty.
    EXPECT_TRUE(db.tables.empty());
}

TEST_F(DatabaseFileTest, DamagedDataFilesAreRefusedAtEveryCutPoint) {
    const DataBase written = SampleDatabase();
    const std::vector<uint8_t> dat = Writer_BuildDatabaseDat(written, {});
    const std::vector<uint8_t> project = Writer_BuildDatabaseProject(written, {});
    ASSERT_TRUE(Writer_WriteFile(Path("BasicData/DataBase", ".project"), project));
    // Cutting the file anywhere before its closing byte leaves it unreadable.
    for (size_t cut = 0; cut + 1 < dat.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "dat cut at " << cut);
        g_boxes.clear();
        ASSERT_TRUE(Writer_WriteFile(Path("BasicData/DataBase", ".dat"),
                                     std::vector<uint8_t>(dat.begin(), dat.begin() + cut)));
        DataBase db;
        EXPECT_EQ(DB_LoadFile(db, "BasicData/DataBase"), 0);
        EXPECT_TRUE(db.tables.empty());
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_NE(g_boxes[0].find("BasicData/DataBase"), std::string::npos);
    }
    ASSERT_TRUE(Writer_WriteFile(Path("BasicData/DataBase", ".dat"), dat));
    for (size_t cut = 0; cut < project.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "project cut at " << cut);
        g_boxes.clear();
        ASSERT_TRUE(Writer_WriteFile(Path("BasicData/DataBase", ".project"),
                                     std::vector<uint8_t>(project.begin(), project.begin() + cut)));
        DataBase db;
        EXPECT_EQ(DB_LoadFile(db, "BasicData/DataBase"), 0);
        EXPECT_TRUE(db.tables.empty() && db.types.empty());
        EXPECT_EQ(g_boxes.size(), 1u);
    }
    // Damaged files are refused with a box alone, unlike missing files, which also request an
    // exit.
    EXPECT_EQ(g_exits, 0);
}

TEST_F(DatabaseFileTest, ShapeAndVersionFaultsAreRefused) {
    struct Case {
        const char* what;
        void (*damage)(DataBase&, DatabaseFileOptions&);
    } cases[] = {
        {"version byte", [](DataBase&, DatabaseFileOptions& o) { o.version = 0xC3; }},
        {"closing byte", [](DataBase&, DatabaseFileOptions& o) { o.closing = 0xBF; }},
        {"code past the row", [](DataBase& db, DatabaseFileOptions&) { db.tables[0].itemCodes[2] = 1005; }},
        {"code twice", [](DataBase& db, DatabaseFileOptions&) { db.tables[0].itemCodes[2] = 1000; }},
        {"code of no kind", [](DataBase& db, DatabaseFileOptions&) { db.tables[0].itemCodes[1] = 3000; }},
        {"fewer definitions", [](DataBase& db, DatabaseFileOptions&) { db.types.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boxes.clear();
        DataBase written = SampleDatabase();
        DatabaseFileOptions opt;
        c.damage(written, opt);
        Write("BasicData/DataBase", written, opt);
        DataBase db;
        EXPECT_EQ(DB_LoadFile(db, "BasicData/DataBase"), 0);
        EXPECT_TRUE(db.tables.empty());
        EXPECT_EQ(g_boxes.size(), 1u);
    }
}

TEST_F(DatabaseFileTest, GroupLongerThanTheItemsIsRefused) {
    DataBase written;
    Writer_AddType(written, "T", "N", 1);
    Write("BasicData/DataBase", written);
    // One type with no item names but one initial value.
    ByteWriter w;
    // A hand-built .project whose single type has no item names but one initial value.
    w.I32(1).Str("T").I32(0).I32(1).Str("d").Str("memo");
    w.I32(0).I32(0).I32(0).I32(0).I32(1).I32(5);
    ASSERT_TRUE(Writer_WriteFile(Path("BasicData/DataBase", ".project"), w.Take()));
    DataBase db;
    EXPECT_EQ(DB_LoadFile(db, "BasicData/DataBase"), 0);
    EXPECT_TRUE(db.types.empty());
    EXPECT_EQ(g_boxes.size(), 1u);
}

TEST_F(DatabaseFileTest, ChangedCheckedByteRenamesTheFileAndEnds) {
    const std::vector<uint8_t> plain = Writer_BuildDatabaseDat(SampleDatabase(), {});
    // A row value (row 2 of type 0, 201): the parse still succeeds, the sum does not.
    const uint8_t value[4] = {201, 0, 0, 0};
    // Finds the first 201, data 2, item 1 of type 0 (100 × 2 + 1), in the plain build; the same
    // offset is flipped in both builds below.
    const auto at = std::search(plain.begin(), plain.end(), value, value + 4) - plain.begin();
    // Scrambled, and plain but sealed with seeds: both are verified.
    for (bool scramble : {true, false}) {
        SCOPED_TRACE(scramble ? "scrambled" : "plain with seeds");
        g_exits = 0;
        // Removing the renamed file left by the previous case makes the existence check below
        // prove this case renamed it.
        fs::remove(Path("BasicData/DataBase", ".dat.broken"));
        DatabaseFileOptions opt;
        opt.seal.seeds[0] = 31;
        opt.seal.scramble = scramble;
        Write("BasicData/DataBase", SampleDatabase(), opt);
        DataBase db;
        ASSERT_EQ(DB_LoadFile(db, "BasicData/DataBase"), 1);

        std::vector<uint8_t> dat = Writer_BuildDatabaseDat(SampleDatabase(), opt);
        // Flipping the low bit keeps the file parseable while breaking its check, so the loader
        // renames it, requests one exit and leaves the database empty.
        dat[at] ^= 0x01;
        ASSERT_TRUE(Writer_WriteFile(Path("BasicData/DataBase", ".dat"), dat));
        DataBase damaged;
        EXPECT_EQ(DB_LoadFile(damaged, "BasicData/DataBase"), 0);
        EXPECT_EQ(g_exits, 1);
        EXPECT_TRUE(fs::exists(Path("BasicData/DataBase", ".dat.broken")));
        EXPECT_TRUE(damaged.tables.empty());
    }
}
