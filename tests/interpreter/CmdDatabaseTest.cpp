// Commands 250 to 252 on small hand-made databases.
#include <climits>
#include <filesystem>

#include "CmdTestWorld.h"
#include "data/GameFiles.h"
#include "data/TempDir.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "gamedata/DatabaseReport.h"
#include "interpreter/CmdDatabase.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameVariables.h"
#include "interpreter/PreLink.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
#include "shell/ErrorReporter.h"
#include "writer/DatabaseWriter.h"

namespace {

// Flags of command 250: source mode, operator, selector, direction.
int32_t F(int m, int p, int sel, int dir) { return m | (p << 4) | (sel << 8) | (dir << 12); }
// Options of commands 251 and 252: selector and operation.
int32_t R(int sel, int op) { return (sel << 8) | (op << 12); }

constexpr int VAR = DB_SELECT_VARIABLE, SYS = DB_SELECT_SYSTEM, USR = DB_SELECT_USER;

class CmdDatabaseTest : public CmdWorld {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        Interp_RegisterDatabaseCommands();
        savedUser_ = g_UserDB;
        savedVariable_ = g_VariableDB;
        savedSystem_ = g_SystemDB;
        savedCounts_ = g_VariableDbFileDataCounts;
        savedRoot_ = g_DataRoot;

        g_VariableDB = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        Writer_AddType(g_VariableDB, "Party", "NSN", 3);  // items: number, text, number
        Writer_AddType(g_VariableDB, "Other", "N", 2);
        Writer_AddType(g_VariableDB, "Long", "N", 100);
        g_VariableDbFileDataCounts = {3, 2, 100};
        g_SystemDB = Writer_EmptyDatabase(DB_KIND_SYSTEM);
        for (int t = 0; t < 5; ++t) Writer_AddType(g_SystemDB, "Sys" + std::to_string(t), "N", 20);
        g_UserDB = Writer_EmptyDatabase(DB_KIND_USER);
        Writer_AddType(g_UserDB, "Items", "NS", 2);
        DB_RebuildNameIndex();
        // As the shell links it: the database's own reports reach the error reporter.
        DB_SetReportHook([](const std::string& a, const std::string& b, const std::string& c) {
            Err_Report(true, a, b, c);
        });
    }
    void TearDown() override {
        DB_SetReportHook(nullptr);
        g_UserDB = savedUser_;
        g_VariableDB = savedVariable_;
        g_SystemDB = savedSystem_;
        g_VariableDbFileDataCounts = savedCounts_;
        g_DataRoot = savedRoot_;
        DB_RebuildNameIndex();
        CmdWorld::TearDown();
    }

    static int32_t& Cell(DataBase& db, int type, int data, int k) {
        return db.tables[static_cast<size_t>(type)].rows[static_cast<size_t>(data)].ints[static_cast<size_t>(k)];
    }
    static std::string& TextCell(DataBase& db, int type, int data) {
        return db.tables[static_cast<size_t>(type)].rows[static_cast<size_t>(data)].strings[0];
    }
    void Run(EventCommand c) { RunScript({std::move(c)}); }

private:
    DataBase savedUser_, savedVariable_, savedSystem_;
    std::vector<int> savedCounts_;
    std::string savedRoot_;
};

// Every row of the three databases, to see that nothing else changed.
std::vector<std::vector<DBRecord>> Snapshot() {
    std::vector<std::vector<DBRecord>> all;
    for (DataBase* db : {&g_UserDB, &g_VariableDB, &g_SystemDB})
        for (const DBTable& t : db->tables) all.push_back(t.rows);
    return all;
}

bool SameRows(const std::vector<std::vector<DBRecord>>& a, const std::vector<std::vector<DBRecord>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (size_t r = 0; r < a[i].size(); ++r)
            if (a[i][r].ints != b[i][r].ints || a[i][r].strings != b[i][r].strings) return false;
    }
    return true;
}

}  // namespace

TEST_F(CmdDatabaseTest, OperatorTableWritingAndReading) {
    struct Case {
        int p;
        int32_t present, v, expected;
    };
    const Case cases[] = {
        {0, 3, 5, 5},   {1, 3, 5, 8},   {2, 3, 5, -2},  {3, 3, 5, 15},  {4, 7, 2, 3},
        {4, -7, 2, -3}, {4, 7, 0, 7},   {5, 7, 0, 0},   {5, -7, 2, -1}, {6, 3, 5, 5},
        {7, 3, 5, 3},   {8, 3, 5, 3},   {15, 3, 5, 3},
        {1, INT_MAX, 1, INT_MIN}, {3, 65536, 65536, 0}, {4, INT_MIN, -1, INT_MIN}, {5, INT_MIN, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "p=" << c.p << " present=" << c.present << " v=" << c.v);
        // Writing: the cell is the present value, the source a variable.
        Cell(g_VariableDB, 0, 1, 0) = c.present;
        SetVar(5, c.v);
        Run(C(250, {0, 1, 0, F(0, c.p, VAR, 0), V(5)}));
        EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), c.expected);
        // Reading: the target is the present value, the cell the source.
        Cell(g_VariableDB, 0, 1, 0) = c.v;
        SetVar(6, c.present);
        Run(C(250, {0, 1, 0, F(0, c.p, VAR, 1), V(6)}));
        EXPECT_EQ(Var(6), c.expected);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(CmdDatabaseTest, CommonEventAndMapPageRoadsGiveTheSameResult) {
    // Writes into the user database (+=, then *=), a read with -= into a
    // variable, and a write whose data number comes from a variable.
    const std::vector<EventCommand> script = {
        C(250, {0, 1, 0, F(0, 1, USR, 0), V(5)}),
        C(250, {0, 1, 0, F(0, 3, USR, 0), 3}),
        C(250, {0, 0, 0, F(0, 2, USR, 1), V(6)}),
        C(250, {1, V(7), 0, F(0, 0, VAR, 0), 77}),
        C(-1),
    };
    auto start = [&] {
        Cell(g_UserDB, 0, 0, 0) = 10;
        Cell(g_UserDB, 0, 1, 0) = 4;
        Cell(g_VariableDB, 1, 1, 0) = 0;
        SetVar(5, 6);
        SetVar(6, 100);
        SetVar(7, 1);
    };

    start();
    g_CommonEvents[0].commands = script;
    Interp_PrelinkCommonEvents();
    ASSERT_EQ(g_CommonEvents[0].commands[0].Code(), FAST_DB_WRITE);
    ASSERT_EQ(g_CommonEvents[0].commands[2].Code(), FAST_DB_READ);
    Game_Interpreter common;
    common.StartCommonEventRun(0, -1);
    common.RunFrame();
    const int32_t fastCell = Cell(g_UserDB, 0, 1, 0), fastVar = Var(6), fastOther = Cell(g_VariableDB, 1, 1, 0);
    EXPECT_EQ(fastCell, (4 + 6) * 3);
    EXPECT_EQ(fastVar, 100 - 10);
    EXPECT_EQ(fastOther, 77);

    start();
    std::vector<EventCommand> page = script;
    page.pop_back();
    RunScript(page, 1, 3);
    EXPECT_EQ(Cell(g_UserDB, 0, 1, 0), fastCell);
    EXPECT_EQ(Var(6), fastVar);
    EXPECT_EQ(Cell(g_VariableDB, 1, 1, 0), fastOther);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CmdDatabaseTest, NumbersBeyondTheCellCodesAreRefusedAndNothingElseChanges) {
    struct Case {
        const char* name;
        EventCommand cmd;
    };
    // Each of these would otherwise compose the code of another cell: type
    // 100 of the user database is variable type 0, data 10000 is type 1's
    // row 0, item 100 is the next row's item 0.
    const Case cases[] = {
        {"user type 100", C(250, {100, 0, 0, F(0, 0, USR, 0), 55})},
        {"variable data 10000", C(250, {0, 10000, 0, F(0, 0, VAR, 0), 55})},
        {"variable item 100", C(250, {0, 0, 100, F(0, 0, VAR, 0), 55})},
        {"read of system data 10000", C(250, {0, 10000, 0, F(0, 0, SYS, 1), V(1)})},
        {"data from a variable", C(250, {1, V(2), 0, F(0, 0, VAR, 0), 55})},
    };
    SetVar(2, 10000);
    const auto before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        Run(c.cmd);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_TRUE(SameRows(Snapshot(), before));
    }
    EXPECT_EQ(Var(1), 0);
}

TEST_F(CmdDatabaseTest, NegativeNumbersAndKindMismatchesAreReported) {
    const auto before = Snapshot();
    Run(C(250, {-1, -5, -7, F(0, 0, VAR, 0), 1}));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0][0], "DB操作：タイプ番号がマイナスです！");
    EXPECT_EQ(reports[0][1], "-1");
    EXPECT_EQ(reports[1][0], "DB操作：データ番号がマイナスです！ => データ -5");
    EXPECT_EQ(reports[2][1], "-7");

    reports.clear();
    Run(C(250, {0, 0, 1, F(0, 0, VAR, 0), 5}));  // a number into the text item
    Run(C(250, {0, 0, 0, F(2, 0, VAR, 0), 0}, 0, {"text"}));  // a text into a number item
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0][0], "DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました");
    EXPECT_EQ(reports[0][2], std::to_string(1100000001));
    EXPECT_EQ(reports[1][0], "DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました");
    EXPECT_TRUE(SameRows(Snapshot(), before));
}

TEST_F(CmdDatabaseTest, TextsAreSetAppendedAndRead) {
    SetStrVar(1, "abc");
    Run(C(250, {0, 0, 1, F(0, 0, USR, 0), S(1)}));
    EXPECT_EQ(TextCell(g_UserDB, 0, 0), "abc");
    Run(C(250, {0, 0, 1, F(2, 1, USR, 0), 0}, 0, {"def"}));
    EXPECT_EQ(TextCell(g_UserDB, 0, 0), "abcdef");
    SetVar(3, S(1));
    SetStrVar(1, "!");
    Run(C(250, {0, 0, 1, F(1, 1, USR, 0), V(3)}));  // entry 5 names the variable holding the code
    EXPECT_EQ(TextCell(g_UserDB, 0, 0), "abcdef!");

    SetStrVar(2, ">");
    Run(C(250, {0, 0, 1, F(0, 1, USR, 1), S(2)}));
    EXPECT_EQ(StrVar(2), ">abcdef!");
    Run(C(250, {0, 0, 1, F(0, 0, USR, 1), V(1)}));  // a text into a number variable
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (1000000001を2000001に)");
}

TEST_F(CmdDatabaseTest, NamesAndCounts) {
    g_VariableDB.types[0].itemNames[2] = "Skill\\d[5]";
    Run(C(250, {0, -3, -3, F(0, 0, VAR, 1), S(1)}));
    Run(C(250, {0, 2, -3, F(0, 0, VAR, 1), S(2)}));
    Run(C(250, {0, -3, 2, F(0, 0, VAR, 1), S(3)}));
    EXPECT_EQ(StrVar(1), "Party");
    EXPECT_EQ(StrVar(2), "data2");
    EXPECT_EQ(StrVar(3), "Skill7");

    SetVar(1, 5);
    Run(C(250, {0, -3, -3, F(0, 0, VAR, 1), V(1)}));  // a type name into a number variable
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を2000001に)");
    EXPECT_EQ(Var(1), 5);

    // Data counts of system types 1..3 leave out the ten spare sound rows.
    Run(C(250, {2, -1, 0, F(0, 0, SYS, 1), V(2)}));
    Run(C(250, {4, -1, 0, F(0, 0, SYS, 1), V(3)}));
    Run(C(250, {0, -1, -1, F(0, 0, VAR, 1), V(4)}));  // both: the item count wins
    EXPECT_EQ(Var(2), 10);
    EXPECT_EQ(Var(3), 20);
    EXPECT_EQ(Var(4), 3);

    reports.clear();
    Run(C(250, {9, 0, -1, F(0, 0, SYS, 1), V(5)}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "DB読込 ERROR：読み込もうとしたタイプ番号が存在しません ");
    EXPECT_EQ(reports[0][1], "ｼｽﾃﾑDB タイプ9");

    // By name: the number of a named data row; a missing name is reported.
    reports.clear();
    Run(C(250, {0, 0, -3, F(0, 0, VAR, 1) | (1 << 17), V(6)}, 0, {"", "", "data1", ""}));
    EXPECT_EQ(Var(6), 1);
    Run(C(250, {0, 0, 0, F(0, 0, VAR, 0) | (1 << 16), 9}, 0, {"", "Nope", "", ""}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][1], "Nope");
    // Fewer than four texts: the numbers stand.
    Run(C(250, {0, 2, 0, F(0, 0, VAR, 0) | (1 << 16), 9}, 0, {"", "Nope"}));
    EXPECT_EQ(Cell(g_VariableDB, 0, 2, 0), 9);

    EXPECT_EQ(Cmd_NumberItemName("\\d[5]", 3), "8");
    EXPECT_EQ(Cmd_NumberItemName("a\\d[1]b\\d[-2]c", 1), "a2b-1c");
    EXPECT_EQ(Cmd_NumberItemName("open\\d[", 1), "open[");
}

// Each "\d[" found from the start is replaced with its number up to the next
// "]" plus the item, or loses "\d" when no "]" follows, until none is left.
TEST(CmdNumberItemName, EditsFromTheStartUntilNoneIsLeft) {
    struct Case { const char* name; std::string in; int32_t item; std::string want; } cases[] = {
        {"a number made of another opening", "\\d[\\d[5]x", 1, "1x"},
        {"a dropped opening joins the one before", "\\d\\d[", 1, "["},
        {"numbers first, then the drops join", "\\d[2]x\\d\\d[y", 1, "3x[y"},
        {"a bracket before the opening does not close it", "]\\d[", 4, "]["},
        {"numbers saturate at 32 bits", "\\d[99999999999]", 1, "2147483648"},
        {"no opening", "plain", 3, "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cmd_NumberItemName(c.in, c.item), c.want);
    }
}

// Two hundred thousand numbers, and half a million drops that each join the
// next: edits from the start would move the name each time.
TEST(CmdNumberItemName, LongNamesTakeOnePass) {
    std::string numbers, twos, drops;
    for (int i = 0; i < 200000; ++i) {
        numbers += "\\d[1]";
        twos += "2";
    }
    for (int i = 0; i < 500000; ++i) drops += "\\d";
    EXPECT_EQ(Cmd_NumberItemName(numbers, 1), twos);
    EXPECT_EQ(Cmd_NumberItemName(drops + "[", 1), "[");
}

TEST_F(CmdDatabaseTest, ResetsGoToTheVariableDatabaseWhateverTheSelector) {
    g_VariableDB.DB_EnsureDataCount(0, 6);
    Cell(g_VariableDB, 0, 1, 0) = 999;
    Cell(g_VariableDB, 0, 2, 1) = 999;
    const int32_t userCell = Cell(g_UserDB, 0, 1, 0);
    Run(C(250, {0, -2, 0, F(0, 0, USR, 0), 0}));
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 3);
    EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), 0);   // initial value of item 0
    EXPECT_EQ(Cell(g_VariableDB, 0, 2, 1), 14);  // initial value of item 2
    EXPECT_EQ(Cell(g_UserDB, 0, 1, 0), userCell);

    Cell(g_VariableDB, 0, 1, 0) = 5;
    Cell(g_VariableDB, 0, 2, 0) = 5;
    Run(C(250, {0, 1, -2, F(0, 0, VAR, 0), 0}));
    EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), 0);
    EXPECT_EQ(Cell(g_VariableDB, 0, 2, 0), 5);
    // A type without file rows names nothing to go back to.
    Run(C(250, {7, -2, 0, F(0, 0, VAR, 0), 0}));
    EXPECT_EQ(g_VariableDB.tables.size(), 3u);
}

TEST_F(CmdDatabaseTest, CsvExportAndImportInTheGameFolder) {
    TempDir dir;
    // The data folder given as the game folder: the export goes to the write
    // folder, which is the root without VORN_WRITE_DIR.
    g_DataRoot = dir.Path() + "/";
    const std::string savedRoot = g_BaseDir;
    g_BaseDir = dir.Path() + "/";
    TextCell(g_VariableDB, 0, 2) = "say \"x\"";
    // 100 rows from data 1 of a 3-row type: rows 1 and 2.
    Run(C(251, {0, 1, 0, R(VAR, 1), 100}, 0, {"csv/party.csv"}));
    ASSERT_TRUE(reports.empty());
    EXPECT_EQ(TempDir::Read(dir / "csv/party.csv"),
              "\xEF\xBB\xBF\"item0\",\"item1\",\"item2\",\r\n"
              "100,\"r1i1\",102,\r\n"
              "200,\"say \"\"x\"\"\",202,\r\n");

    Cell(g_VariableDB, 0, 1, 0) = -1;
    TextCell(g_VariableDB, 0, 2) = "";
    Run(C(251, {0, 1, 0, R(VAR, 0), 100}, 0, {"csv/party.csv"}));
    EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), 100);
    EXPECT_EQ(TextCell(g_VariableDB, 0, 2), "say \"x\"");
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 3);

    // 20 rows into data 90 of a 100-row type lengthen it to 110 rows first.
    std::string twenty = "\"n\",\r\n";
    for (int i = 0; i < 20; ++i) twenty += std::to_string(i + 1) + ",\r\n";
    dir.Write("twenty.csv", twenty);
    Run(C(251, {2, 90, 0, R(VAR, 0), 50}, 0, {"twenty.csv"}));
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(2), 110);
    EXPECT_EQ(Cell(g_VariableDB, 2, 109, 0), 20);
    EXPECT_TRUE(reports.empty());
    g_BaseDir = savedRoot;
}

TEST_F(CmdDatabaseTest, CsvPathsOutsideTheGameFolderOrOntoGameDataFilesAreRefused) {
    TempDir dir;
    // The data folder given as the game folder: it is the root and, without
    // VORN_WRITE_DIR, the write folder too.
    g_DataRoot = dir.Path() + "/game/";
    const std::string savedRoot = g_BaseDir;
    g_BaseDir = g_DataRoot;
    std::filesystem::create_directories(dir / "game/BasicData");
    const std::string data = dir.Write("game/BasicData/DataBase.dat", "DATA");
    const std::string project = dir.Write("game/BasicData/DataBase.project", "PROJECT");
    const char* refused[] = {"../out.csv", "/tmp/out.csv", "a/../../out.csv", "BasicData/DataBase.dat",
                             "basicdata/DataBase.project", "BasicData\\DataBase.DAT", "MyBasicData/x.dat",
                             "C:out.csv"};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        reports.clear();
        Run(C(251, {0, 0, 0, R(VAR, 1), 3}, 0, {path}));
        EXPECT_EQ(reports.size(), 1u);
    }
    EXPECT_EQ(TempDir::Read(data), "DATA");
    EXPECT_EQ(TempDir::Read(project), "PROJECT");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "game/MyBasicData"));
    // Any other file in BasicData is written like one anywhere else.
    reports.clear();
    Run(C(251, {0, 0, 0, R(VAR, 1), 3}, 0, {"BasicData/new.csv"}));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "game/BasicData/new.csv"));

    // A type the database does not have, and a selector beyond the three.
    reports.clear();
    Run(C(251, {8, 0, 0, R(VAR, 1), 3}, 0, {"t8.csv"}));
    Run(C(251, {0, 0, 0, R(3, 1), 3}, 0, {"s3.csv"}));
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir / "game/t8.csv"));
    // A missing file to read is reported and changes nothing.
    const auto before = Snapshot();
    reports.clear();
    Run(C(251, {0, 0, 0, R(VAR, 0), 3}, 0, {"none.csv"}));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(SameRows(Snapshot(), before));
    g_BaseDir = savedRoot;
}

// A row's texts count with every other string: copying a row of 8 MiB of
// text over and over stops with a report once all strings together would pass
// 256 MiB. The world's other texts take a few bytes, so 31 such rows fit and
// a 32nd (256 MiB of rows alone) does not: 30 copies, then 10 refusals, each
// leaving its target as it was.
TEST_F(CmdDatabaseTest, RowCopiesStopAtTheBoundOfAllStrings) {
    g_Variables.stringBytes = -1;  // counted afresh from the stores
    TextCell(g_VariableDB, 0, 0) = std::string(size_t{8} << 20, 'x');
    const int64_t others = g_Variables.CountStringBytes(nullptr) - (int64_t{8} << 20);
    ASSERT_GT(others, 0);
    ASSERT_LT(others, int64_t{8} << 20);
    for (int data = 1; data <= 40; ++data) Run(C(252, {0, data, 0, R(VAR, 2), 0}));
    int full = 0;
    for (const DBRecord& row : g_VariableDB.tables[0].rows) full += row.strings[0].size() == (size_t{8} << 20);
    EXPECT_EQ(full, 31);
    EXPECT_EQ(reports.size(), 10u);
    // Refused copies neither wrote their target nor made rows for it.
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 31);
    g_VariableDB.tables[0].rows.resize(1);
    g_Variables.stringBytes = -1;
}

// An import's texts are measured as stored, a quoted line break as CR LF: a
// text of exactly 8 MiB is stored, one byte more refuses the whole import
// with the report of one string's bound, and the row keeps what it held.
TEST_F(CmdDatabaseTest, CsvImportTextsStopAtTheBoundOfOneString) {
    TempDir dir;
    g_DataRoot = dir.Path() + "/";
    const std::string savedRoot = g_BaseDir;
    g_BaseDir = g_DataRoot;
    g_Variables.stringBytes = -1;
    const size_t bound = size_t{8} << 20;
    struct Case { const char* name; size_t letters; bool stored; } cases[] = {
        {"exactly 8 MiB", bound - 2, true},
        {"one byte more", bound - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextCell(g_VariableDB, 0, 1) = "old";
        Cell(g_VariableDB, 0, 1, 0) = -1;
        dir.Write("big.csv", "\"a\",\"b\",\"c\",\r\n7,\"" + std::string(c.letters, 'a') + "\n\",9,\r\n");
        reports.clear();
        Run(C(251, {0, 1, 0, R(VAR, 0), 1}, 0, {"big.csv"}));
        if (c.stored) {
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(TextCell(g_VariableDB, 0, 1).size(), bound);
            EXPECT_EQ(TextCell(g_VariableDB, 0, 1).substr(bound - 3), "a\r\n");
            EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), 7);
        } else {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0][0].find("8388608"), std::string::npos) << reports[0][0];
            EXPECT_EQ(TextCell(g_VariableDB, 0, 1), "old");
            EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), -1);
        }
    }
    g_Variables.stringBytes = -1;
    g_BaseDir = savedRoot;
}

// An import's texts count with every other string: 8 MiB of text (4 Mi
// quoted line breaks, each stored as CR LF) imported into row after row
// stops with a report once all strings together would pass 256 MiB. The
// world's other texts take a few bytes, so 31 rows fit; each refused import
// neither writes its row nor makes it.
TEST_F(CmdDatabaseTest, CsvImportsStopAtTheBoundOfAllStrings) {
    TempDir dir;
    g_DataRoot = dir.Path() + "/";
    const std::string savedRoot = g_BaseDir;
    g_BaseDir = g_DataRoot;
    g_Variables.stringBytes = -1;
    const int64_t others = g_Variables.CountStringBytes(nullptr);
    ASSERT_LT(others, int64_t{8} << 20);
    dir.Write("lines.csv", "\"a\",\"b\",\"c\",\r\n1,\"" + std::string(size_t{4} << 20, '\n') + "\",2,\r\n");
    for (int data = 0; data < 40; ++data) Run(C(251, {0, data, 0, R(VAR, 0), 1}, 0, {"lines.csv"}));
    int full = 0;
    for (const DBRecord& row : g_VariableDB.tables[0].rows) full += row.strings[0].size() == (size_t{8} << 20);
    EXPECT_EQ(full, 31);
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 31);
    ASSERT_EQ(reports.size(), 9u);
    EXPECT_NE(reports[0][0].find("268435456"), std::string::npos) << reports[0][0];
    g_VariableDB.tables[0].rows.resize(3);
    g_Variables.stringBytes = -1;
    g_BaseDir = savedRoot;
}

TEST_F(CmdDatabaseTest, RowsAreInsertedRemovedAndCopiedWithTheirNames) {
    // Five rows at data 1: the row named "data2" moves to 7.
    Run(C(252, {0, 1, 0, R(VAR, 0), 5}));
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 8);
    EXPECT_EQ(DB_FindDataByName(VAR, 0, "data2"), 7);
    EXPECT_EQ(Cell(g_VariableDB, 0, 7, 0), 200);
    EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), 0);  // a fresh row with the initial values
    EXPECT_EQ(g_VariableDB.types[0].dataNames.size(), 8u);

    // Removing more rows than follow the start removes to the end.
    Run(C(252, {0, 2, 0, R(VAR, 1), 1000}));
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 2);
    EXPECT_EQ(g_VariableDB.types[0].dataNames.size(), 2u);
    EXPECT_EQ(DB_FindDataByName(VAR, 0, "data2"), -1);

    // Copy row 0 over row 4: the type grows to 5 rows.
    Cell(g_VariableDB, 0, 0, 0) = 31;
    Run(C(252, {0, 4, 0, R(VAR, 2), 0}));
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 5);
    EXPECT_EQ(Cell(g_VariableDB, 0, 4, 0), 31);
    // A source past the rows copies nothing.
    Cell(g_VariableDB, 0, 1, 0) = 123;
    Run(C(252, {0, 1, 0, R(VAR, 2), 9}));
    EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), 123);

    // Insertion stops at 10000 rows.
    SetVar(8, 2000000000);
    Run(C(252, {2, 0, 0, R(VAR, 0), V(8)}));
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(2), 10000);
    EXPECT_TRUE(reports.empty());

    // Only the variable database takes row changes.
    Run(C(252, {0, 0, 0, R(USR, 0), 3}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません");
    EXPECT_EQ(g_UserDB.DB_GetDataCount(0), 2);
}

// The frame's work meter holds a loop of the largest work these commands
// allow: under a meter lowered to a few passes' worth, a loop of 20 passes
// (each counted in variable 1) makes at most three in its frame.

// Each read of an 8 MiB text cell copies it out of the cell into memory the
// process holds (245,778 units: 10 a call, 8 its allocation, 1 for every
// 64 of its first MiB and every 32 bytes after) and expands it (its call
// and its scan for codes, 3 for every 16 bytes: 1,572,888; a text without
// codes is handed on) and stores it (a copy: 245,298): 2,063,964 units, so
// a meter of 6,000,000 is spent by the third read.
TEST_F(CmdDatabaseTest, ALoopReadingAnEightMiBCellIsHeldByTheMeter) {
    TextCell(g_VariableDB, 0, 1) = std::string(size_t{8} << 20, 'x');
    // The store has held as much before: the reads land in memory it holds
    // (what fresh pages draw is TextUnitsTest's).
    g_Variables.stringPeak = VAR_STRINGS_MAX_TOTAL_BYTES;
    g_InterpWorkBudget = 6000000;
    RunScript({C(179, {20}), C(250, {0, 1, 1, F(0, 0, VAR, 1), S(2)}, 1), C(121, {V(1), 1, 0, OPT(1, 0)}, 1), C(498),
               C(-1)});
    EXPECT_GE(Var(1), 1);
    EXPECT_LE(Var(1), 3);
    EXPECT_EQ(StrVar(2).size(), size_t{8} << 20);
    EXPECT_TRUE(reports.empty());
}

// An import of two rows of 512 KiB texts: the file (1,048,608 bytes) is
// read (12,000 and 1 unit for every 16 bytes) and parsed by each of the
// import's passes (measuring, counting where rows may be added, writing; 5
// units for every 4 bytes each) and its texts copied into their cells (the
// first import into new memory, 3 a byte; the later ones over the cells'
// own, 1 for every 64 bytes of their first MiB and every 32 after):
// about 7,160,000 units the first and 4,030,000 each after, so a meter of
// 12,000,000 is spent by the third import.
TEST_F(CmdDatabaseTest, ALoopOfCsvImportsIsHeldByTheMeter) {
    TempDir dir;
    g_DataRoot = dir.Path() + "/";
    const std::string savedRoot = g_BaseDir;
    g_BaseDir = g_DataRoot;
    const std::string text(size_t{512} << 10, 't');
    dir.Write("rows.csv", "\"a\",\"b\",\"c\",\r\n1,\"" + text + "\",2,\r\n3,\"" + text + "\",4,\r\n");
    g_InterpWorkBudget = 12000000;
    RunScript({C(179, {20}), C(251, {0, 0, 0, R(VAR, 0), 2}, 1, {"rows.csv"}), C(121, {V(1), 1, 0, OPT(1, 0)}, 1),
               C(498), C(-1)});
    EXPECT_GE(Var(1), 1);
    EXPECT_LE(Var(1), 3);
    EXPECT_EQ(TextCell(g_VariableDB, 0, 1), text);
    EXPECT_EQ(Cell(g_VariableDB, 0, 1, 0), 3);
    EXPECT_TRUE(reports.empty());
    g_BaseDir = savedRoot;
}

// A cell that takes an import's text into new memory charges those pages
// itself: the store counts the bytes but charges them no second time, so
// an import into emptied cells draws the same units whether or not the
// store has held as much before (each pair of runs alike: the rows there
// already, the cells emptied of their memory).
TEST_F(CmdDatabaseTest, AnImportsNewCellsChargeTheirPagesOnceWhateverTheStoreHeld) {
    TempDir dir;
    g_DataRoot = dir.Path() + "/";
    const std::string savedRoot = g_BaseDir;
    g_BaseDir = g_DataRoot;
    const std::string text(size_t{64} << 10, 't');
    dir.Write("rows.csv", "\"a\",\"b\",\"c\",\r\n1,\"" + text + "\",2,\r\n3,\"" + text + "\",4,\r\n");
    const EventCommand import = C(251, {0, 0, 0, R(VAR, 0), 2}, 0, {"rows.csv"});
    Run(import);  // the rows made
    int64_t drawn[2] = {};
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the store held as much before" : "past the most the store held");
        for (int d = 0; d < 2; ++d) std::string().swap(TextCell(g_VariableDB, 0, d));
        g_Variables.stringBytes = -1;  // counted again at the import
        g_Variables.stringPeak = held ? VAR_STRINGS_MAX_TOTAL_BYTES : 0;
        g_CommandWorkThisFrame = 0;
        Run(import);
        drawn[held ? 1 : 0] = g_CommandWorkThisFrame;
        EXPECT_EQ(TextCell(g_VariableDB, 0, 1), text);
        EXPECT_TRUE(reports.empty());
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    // The store counted the texts: a fresh page of theirs is not charged
    // again by the next text stored.
    EXPECT_GE(g_Variables.stringBytes, int64_t{2} * static_cast<int64_t>(text.size()));
    g_BaseDir = savedRoot;
}
