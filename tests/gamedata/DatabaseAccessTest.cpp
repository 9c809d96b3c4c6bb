/*
 * Checks DataBase access by type, data and item numbers on tables built with Writer_AddType, whose
 * rows keep number items in ints and text items in strings. As the expected values show, data r,
 * item i holds 100 × r + i for numbers and "r<r>i<i>" for texts. Reads outside the tables return a
 * fallback, add one to g_DbReadErrors and send a report through the hook set with
 * DB_SetReportHook, recorded here into g_reports; writes outside return false and change nothing.
 * Other tests cover row counts that grow and shrink, inserting and resetting rows of g_VariableDB,
 * data-name rules, the name indexes over the three global databases, and DBCellLink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "gamedata/DatabaseReport.h"
#include "writer/DatabaseWriter.h"

namespace {

// Each report's three texts are kept in order, so a test can search the part it cares about.
std::vector<std::vector<std::string>> g_reports;
void RecordReport(const std::string& a, const std::string& b, const std::string& c) {
    g_reports.push_back({a, b, c});
}

class DatabaseAccessTest : public ::testing::Test {
protected:
    // The error counter, the language flag and the hook are globals shared by every test, so each
    // test starts from known values.
    void SetUp() override {
        g_reports.clear();
        g_DbReadErrors = 0;
        g_EnglishUi = 0;  // the reports are checked in the engine's own words
        DB_SetReportHook(RecordReport);
        db = DataBase();
        db.kind = DB_KIND_USER;
        Writer_AddType(db, "Hero", "NSN", 3);   // codes 1000, 2000, 1001
        Writer_AddType(db, "Items", "SNNNN", 2);
    }
    // Removing the hook keeps later tests from writing into this file's vector.
    void TearDown() override { DB_SetReportHook(nullptr); }
    DataBase db;
};

}  // namespace

// A default DBTable is not empty: it holds one text item (code 2000) and one row with one empty
// string.
TEST_F(DatabaseAccessTest, FreshRecordsHaveTheirConstructedShape) {
    DataBase fresh;
    EXPECT_EQ(fresh.kind, DB_KIND_VARIABLE);
    EXPECT_TRUE(fresh.tables.empty() && fresh.types.empty());
    DBTable table;
    EXPECT_EQ(table.itemCodes, std::vector<int32_t>{2000});
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].strings, std::vector<std::string>{""});
    EXPECT_EQ(db.tables[0].itemCodes, (std::vector<int32_t>{1000, 2000, 1001}));
    // "NSN" has two number items, so each row holds two ints and one string.
    EXPECT_EQ(db.tables[0].rows[0].ints.size(), 2u);
}

// A number item read as text and a text item read as a number fail quietly (0 or "<<ERROR>>", no
// report); only positions outside the table are flagged, and a missing row still yields the item's
// initial value, 14 for item 2.
TEST_F(DatabaseAccessTest, ReadsByNumberWithTheirFallbacks) {
    struct Case {
        int type, data, item;
        int32_t expectInt;
        const char* expectString;
        bool flagged;
    } cases[] = {
        {0, 1, 0, 100, "<<ERROR>>", false},   // number item
        {0, 2, 2, 202, "<<ERROR>>", false},
        {0, 1, 1, 0, "r1i1", false},          // string item read as a number: 0, no report
        {0, 5, 2, 14, "<<ERROR>>", true},     // missing row: the item's initial value
        {0, -1, 0, 0, "<<ERROR>>", true},
        {0, 0, 3, 0, "<<ERROR>>", true},      // item past the items
        {0, 0, -1, 0, "<<ERROR>>", true},
        {2, 0, 0, 0, "<<ERROR>>", true},      // missing type
        {-1, 0, 0, 0, "<<ERROR>>", true},
        {1, 1, 4, 104, "<<ERROR>>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.data << "/" << c.item);
        g_DbReadErrors = 0;
        EXPECT_EQ(db.DB_ReadInt(c.type, c.data, c.item), c.expectInt);
        EXPECT_EQ(g_DbReadErrors, c.flagged ? 1 : 0);
        g_DbReadErrors = 0;
        std::string copy = "untouched";
        // The out pointer receives the text only on success; on "<<ERROR>>" it keeps "untouched".
        EXPECT_EQ(db.DB_ReadString(c.type, c.data, c.item, &copy), c.expectString);
        EXPECT_EQ(copy, std::string(c.expectString) == "<<ERROR>>" ? "untouched" : c.expectString);
        EXPECT_EQ(g_DbReadErrors, c.flagged ? 1 : 0);
    }
}

TEST_F(DatabaseAccessTest, ItemErrorNamesTheItemAndTheItemCount) {
    // Type 0 has 3 items, so item 7 is out of range; the second report text names both the item
    // and the count.
    db.DB_ReadInt(0, 0, 7);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0][1].find("項目7(Max3種)"), std::string::npos);
}

// The English report of a missing row names the type, then the row, as the
// Japanese one does.
TEST_F(DatabaseAccessTest, MissingRowReportNamesTypeThenRowInBothLanguages) {
    const struct {
        int englishUi;
        const char* expected;
    } cases[] = {
        {0, "エラー：タイプ 1 に存在しないデータ番号 7 を読みに行っています"},
        {1, "Error: type 1 has no data number 7, which is being read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.englishUi);
        g_reports.clear();
        g_EnglishUi = c.englishUi;
        // Type 1 was built with 2 rows, so data 7 is missing; the first report text is worded in
        // the language g_EnglishUi picks.
        db.DB_ReadInt(1, 7, 0);
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_NE(g_reports[0][0].find(c.expected), std::string::npos) << g_reports[0][0];
    }
    // g_EnglishUi is global, so it is put back before the next test.
    g_EnglishUi = 0;
}

TEST_F(DatabaseAccessTest, WritesTouchOnlyTheirCell) {
    EXPECT_TRUE(db.DB_WriteInt(0, 2, 2, -9));
    EXPECT_EQ(db.DB_ReadInt(0, 2, 2), -9);
    EXPECT_TRUE(db.DB_WriteString(0, 2, 1, "new"));
    EXPECT_EQ(db.DB_ReadString(0, 2, 1), "new");
    // A full copy taken after the two good writes lets the loop below prove the refused writes
    // touched no cell.
    const DataBase before = db;
    struct Case { int type, data, item; } outside[] = {
        {0, 3, 0}, {0, -1, 0}, {0, 0, 3}, {0, 0, -1}, {5, 0, 0}, {-1, 0, 0}, {0, 0, 1},
    };
    for (const Case& c : outside) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.data << "/" << c.item);
        EXPECT_FALSE(db.DB_WriteInt(c.type, c.data, c.item, 1));
    }
    EXPECT_FALSE(db.DB_WriteString(0, 0, 0, "x"));  // number item
    EXPECT_FALSE(db.DB_WriteString(0, 9, 1, "x"));
    for (size_t t = 0; t < db.tables.size(); ++t)
        for (size_t r = 0; r < db.tables[t].rows.size(); ++r) {
            EXPECT_EQ(db.tables[t].rows[r].ints, before.tables[t].rows[r].ints);
            EXPECT_EQ(db.tables[t].rows[r].strings, before.tables[t].rows[r].strings);
        }
}

TEST_F(DatabaseAccessTest, EmptyVariableDatabaseAnswersWithTheTip) {
    DataBase empty;
    EXPECT_EQ(empty.DB_ReadInt(0, 0, 0), 0);
    EXPECT_EQ(g_DbReadErrors, 1);
    EXPECT_EQ(empty.DB_ReadString(3, 4, 5), "<<ERROR>>");
    // All three calls report once each; the write still returns true, and its report's second text
    // contains "Tips".
    EXPECT_TRUE(empty.DB_WriteInt(0, 0, 0, 5));
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_NE(g_reports[2][1].find("Tips"), std::string::npos);
}

TEST_F(DatabaseAccessTest, EnsureDataCountGrowsCutsAndNormalises) {
    db.tables[0].rows[1].ints.push_back(99);  // a malformed row
    // Growing to 6 also resizes the data names and trims row 1's extra int back to the type's 2
    // number items; new rows take each item's initial value, 0 for item 0 and 14 for item 2.
    db.DB_EnsureDataCount(0, 6);
    ASSERT_EQ(db.DB_GetDataCount(0), 6);
    EXPECT_EQ(db.types[0].dataNames.size(), 6u);
    EXPECT_EQ(db.tables[0].rows[1].ints.size(), 2u);
    EXPECT_EQ(db.DB_ReadInt(0, 5, 0), 0);    // initial value of item 0
    EXPECT_EQ(db.DB_ReadInt(0, 5, 2), 14);   // initial value of item 2
    EXPECT_EQ(db.DB_ReadString(0, 5, 1), "");
    EXPECT_EQ(db.DB_ReadInt(0, 2, 2), 202);  // old rows keep their values
    // Cutting to 0 empties the names too and reports nothing, while the unknown type 9 below
    // reports once.
    db.DB_EnsureDataCount(0, 0);
    EXPECT_EQ(db.DB_GetDataCount(0), 0);
    EXPECT_TRUE(db.types[0].dataNames.empty());
    EXPECT_TRUE(g_reports.empty());
    db.DB_EnsureDataCount(9, 1);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(DatabaseAccessTest, VariableRowsInsertAndReset) {
    g_VariableDB = DataBase();
    Writer_AddType(g_VariableDB, "V", "NS", 12);
    // Position 20 lies past the 12 rows: the table first grows to 20, then one row is inserted
    // there, giving 21.
    EXPECT_TRUE(DB_InsertVariableData(0, 20, 1));
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 21);
    EXPECT_EQ(g_VariableDB.types[0].dataNames.size(), 21u);
    EXPECT_EQ(g_VariableDB.DB_ReadInt(0, 15, 0), 0);
    EXPECT_TRUE(DB_InsertVariableData(0, 0, 2));
    // Inserting 2 rows at 0 moves every old row down by 2 and fills the new rows with initial
    // values.
    EXPECT_EQ(g_VariableDB.DB_ReadInt(0, 2, 0), 0);    // old row 0 moved down
    EXPECT_EQ(g_VariableDB.DB_ReadInt(0, 3, 0), 100);  // old row 1
    EXPECT_EQ(g_VariableDB.DB_ReadString(0, 0, 1), "");

    g_VariableDB.DB_EnsureDataCount(0, 9999);
    // 9999 rows plus 1 reaches 10000, after which every insertion is refused and the count stays
    // put.
    EXPECT_TRUE(DB_InsertVariableData(0, 0, 1));
    EXPECT_FALSE(DB_InsertVariableData(0, 0, 1));       // 10000 rows already
    EXPECT_FALSE(DB_InsertVariableData(0, 20000, 1));   // would add 10000 rows first
    EXPECT_FALSE(DB_InsertVariableData(0, -1, 1));
    EXPECT_FALSE(DB_InsertVariableData(3, 0, 1));
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 10000);

    g_VariableDB.DB_WriteInt(0, 3, 0, 55);
    g_VariableDB.DB_WriteString(0, 3, 1, "s");
    // Resetting a row puts back the initial values of all its items; a negative row or unknown
    // type instead makes one report each.
    DB_InitVariableData(0, 3);
    EXPECT_EQ(g_VariableDB.DB_ReadInt(0, 3, 0), 0);
    EXPECT_EQ(g_VariableDB.DB_ReadString(0, 3, 1), "");
    g_reports.clear();
    DB_InitVariableData(0, -2);
    DB_InitVariableData(7, 0);
    EXPECT_EQ(g_reports.size(), 2u);
    // g_VariableDB is global, so it is emptied for the tests that follow.
    g_VariableDB = DataBase();
}

TEST_F(DatabaseAccessTest, DataNamesFollowTheNamingRules) {
    DataBase sys;
    sys.kind = DB_KIND_SYSTEM;
    Writer_AddType(sys, "S0", "N", 2);
    sys.types[0].dataNames = {"sysA", "sysB"};
    Writer_AddType(sys, "S1", "N", 1);
    sys.tables[1].nameRule = 10001;  // names itself: no data
    DataBase user;
    Writer_AddType(user, "A", "SN", 3);             // 0: own names
    Writer_AddType(user, "B", "SN", 3);             // 1: first string
    user.tables[1].nameRule = 1;
    for (int t = 2; t <= 4; ++t) {                  // 2, 3, 4: as type 1
        Writer_AddType(user, "R" + std::to_string(t), "N", 3);
        user.tables[t].nameRule = 2;
    }
    Writer_AddType(user, "C", "N", 3);              // 5: system type 0
    user.tables[5].nameRule = 10000;
    Writer_AddType(user, "D", "N", 3);              // 6: unknown rule
    user.tables[6].nameRule = 5;
    Writer_AddType(user, "E", "N", 1);
    user.tables[7].nameRule = 10001;
    // Rule 10000 reads data names through systemDb, so both databases must point at the system
    // database before the lookups.
    user.systemDb = &sys;
    sys.systemDb = &sys;

    EXPECT_EQ(user.DB_GetDataName(0, 1), "data1");
    EXPECT_EQ(user.DB_GetDataName(1, 2), "r2i0");
    // Type 4 has only a number item; its rule 2 passes the lookup back through types 3 and 2 to
    // type 1, whose first text of row 2 is "r2i0".
    EXPECT_EQ(user.DB_GetDataName(4, 2), "r2i0");
    EXPECT_EQ(user.DB_GetDataName(5, 1), "sysB");
    EXPECT_EQ(user.DB_GetDataName(5, 2), "×NoData");  // past the system type's names
    EXPECT_EQ(user.DB_GetDataName(6, 0), "");
    EXPECT_EQ(user.DB_GetDataName(7, 0), "×NoData");
    EXPECT_EQ(user.DB_GetDataName(0, 3), "×NoData");
    // A third argument of 51 gives ×LoopError even for type 0, whose names need no deferral, so
    // that argument bounds how far a chain of rules may run.
    EXPECT_EQ(user.DB_GetDataName(0, 0, 51), "×LoopError");
    user.systemDb = nullptr;
    // Without a system database, rule 10000 yields an empty name rather than ×NoData.
    EXPECT_EQ(user.DB_GetDataName(5, 1), "");
    EXPECT_EQ(user.DB_GetTypeName(8), "×NoData");
    EXPECT_EQ(user.DB_GetItemName(0, 1), "item1");
    EXPECT_EQ(user.DB_GetItemName(0, 2), "×NoData");
}

TEST_F(DatabaseAccessTest, NameIndexesFindLowestNumbersAndShift) {
    g_UserDB = DataBase();
    g_UserDB.kind = DB_KIND_USER;
    for (int t = 0; t < 8; ++t)
        Writer_AddType(g_UserDB, t == 3 || t == 7 ? "A" : "T" + std::to_string(t), "NS", 2);
    g_SystemDB = DataBase();
    g_VariableDB = DataBase();
    Writer_AddType(g_VariableDB, "V", "SNN", 10);
    // Rebuilding the index also links the databases to each other, as the two pointer checks show.
    DB_RebuildNameIndex();
    EXPECT_EQ(g_UserDB.systemDb, &g_SystemDB);
    EXPECT_EQ(g_VariableDB.userDb, &g_UserDB);

    struct Lookup { int selector, type; const char* name; int kind; int expect; } lookups[] = {
        {DB_SELECT_USER, 0, "A", 0, 3},
        {DB_SELECT_USER, 0, "T5", 0, 5},
        {DB_SELECT_USER, 0, "missing", 0, -2},
        {DB_SELECT_VARIABLE, 0, "data9", 1, 9},
        {DB_SELECT_VARIABLE, 0, "item2", 2, 2},
        {DB_SELECT_VARIABLE, 4, "data1", 1, -2},
        {DB_SELECT_SYSTEM, 0, "V", 0, -2},
        {7, 0, "A", 0, -2},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.name);
        const int got = l.kind == 0   ? DB_FindTypeByName(l.selector, l.name)
                        : l.kind == 1 ? DB_FindDataByName(l.selector, l.type, l.name)
                                      : DB_FindItemByName(l.selector, l.type, l.name);
        EXPECT_EQ(got, l.expect);
    }

    // Shifting by -2 from data 5 drops the names at 5 and 6, which then answer -1, and moves later
    // ones down: data9 now answers 7, while data4 below the start stays 4.
    DB_ShiftNameIndex(DB_SELECT_VARIABLE, 0, 5, -2);
    EXPECT_EQ(DB_FindDataByName(DB_SELECT_VARIABLE, 0, "data5"), -1);
    EXPECT_EQ(DB_FindDataByName(DB_SELECT_VARIABLE, 0, "data6"), -1);
    EXPECT_EQ(DB_FindDataByName(DB_SELECT_VARIABLE, 0, "data9"), 7);
    EXPECT_EQ(DB_FindDataByName(DB_SELECT_VARIABLE, 0, "data4"), 4);
    // Shifting by +3 from 0 moves every remaining entry up, so data0 answers 3 and the dropped
    // data5 stays missing.
    DB_ShiftNameIndex(DB_SELECT_VARIABLE, 0, 0, 3);
    EXPECT_EQ(DB_FindDataByName(DB_SELECT_VARIABLE, 0, "data0"), 3);
    EXPECT_EQ(DB_FindDataByName(DB_SELECT_VARIABLE, 0, "data5"), -1);
    DB_ShiftNameIndex(DB_SELECT_VARIABLE, 9, 0, 3);  // no such type: nothing happens

    g_UserDB = DataBase();
    g_VariableDB = DataBase();
}

TEST_F(DatabaseAccessTest, CellLinksSurviveGrowthAndInsertion) {
    g_VariableDB = DataBase();
    Writer_AddType(g_VariableDB, "V", "NN", 3);
    // The link holds a database and three numbers, not a pointer into a row, so Get finds the cell
    // again after storage moves.
    DBCellLink link(&g_VariableDB, 0, 2, 1);
    ASSERT_NE(link.Get(), nullptr);
    EXPECT_EQ(*link.Get(), 201);
    // Growth far past the capacity moves every row's storage.
    g_VariableDB.DB_EnsureDataCount(0, 5000);
    ASSERT_NE(link.Get(), nullptr);
    *link.Get() = 77;
    EXPECT_EQ(g_VariableDB.DB_ReadInt(0, 2, 1), 77);
    // Insertion before the row: the link names data 2, now a fresh row.
    ASSERT_TRUE(DB_InsertVariableData(0, 0, 1));
    // After one row is inserted at 0, data 2 holds what was data 1, item 1: 100 × 1 + 1 = 101.
    EXPECT_EQ(*link.Get(), 100 * 1 + 1);
    // Cut below the row: the cell is gone.
    g_VariableDB.DB_EnsureDataCount(0, 2);
    EXPECT_EQ(link.Get(), nullptr);
    // A reload replaces the database.
    g_VariableDB = DataBase();
    EXPECT_EQ(link.Get(), nullptr);
    EXPECT_EQ(DBCellLink().Get(), nullptr);
}
