#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VarTestSupport.h"
#include "gamedata/Database.h"
#include "interpreter/VarCode.h"
#include "picture/GameScreen.h"
#include "shell/Random.h"

namespace {

using Sizes = std::array<int, VAR_SET_COUNT>;

class VarCodeTest : public ::testing::Test {
protected:
    VarCodeTest() : v(3, Sizes{500, 10}) {
        w.mapId = 2;
        w.characters[3].x = 7;  // map event 3 at half tile 7
        w.characters[3].graphic = "Event.png";
        w.characters[VAR_CHARACTER_HERO].graphic = "Hero.png";
        w.characters[Var_FollowerRef(1)];
        screen = std::make_unique<Game_Screen>(ScreenGeometry());
        v.screen = screen.get();
    }

    size_t Reports() const { return w.reports.size(); }

    VarServicesScope scope;
    VarWorld& w = scope.world();
    Game_Variables v;
    std::unique_ptr<Game_Screen> screen;
};

}  // namespace

// Every range of the coded numbers, read and written both ways.
TEST_F(VarCodeTest, DecodingTable) {
    v.intSets[0][5] = 55;
    v.intSets[1][9] = 19;
    v.strings = {"s0", "s1"};
    v.commonSelfInts[1][3] = 13;
    v.commonSelfInts[1][10] = 110;
    v.commonSelfStrings[1][0] = "ce1 slot5";
    v.mapSelf.resize(3);
    v.mapSelf[2] = {{}, {0, 0, 0, 0, 0, 21}};
    screen->messageSpeed = 77;
    screen->messagePrefix = "pre";

    struct Case {
        int32_t code;
        int32_t readInt;
        const char* readString;
        size_t readReports;  // reports of ReadInt + ReadString together
        bool numeric;
    };
    const Case cases[] = {
        {-5, -5, VAR_ERROR_TEXT, 0, true},
        {999999, 999999, VAR_ERROR_TEXT, 0, true},
        {1000015, 21, VAR_ERROR_TEXT, 0, true},   // map 2, event 1, slot 5
        {1100015, 21, VAR_ERROR_TEXT, 0, true},   // the 100,000 digit takes no part
        {1000095, 0, VAR_ERROR_TEXT, 0, true},    // event 9 was never written
        {1500000, 0, VAR_ERROR_TEXT, 2, true},    // retired range
        {1600005, 0, VAR_ERROR_TEXT, 0, false},
        {1700000, 0, VAR_ERROR_TEXT, 0, true},
        {2000005, 55, VAR_ERROR_TEXT, 0, true},
        {2100009, 19, VAR_ERROR_TEXT, 0, true},
        {2000500, 0, VAR_ERROR_TEXT, 0, true},    // past the set
        {2900000, 0, VAR_ERROR_TEXT, 0, true},    // an empty spare set
        {3000001, -1, "s1", 1, false},
        {3000009, -1, "", 1, false},
        {5000000, 0, VAR_ERROR_TEXT, 0, true},
        {9000009, 77, VAR_ERROR_TEXT, 0, true},
        {9100030, 3, VAR_ERROR_TEXT, 0, true},    // event 3, whole tile x
        {9100032, 7, VAR_ERROR_TEXT, 0, true},
        {9100039, 0, "Event.png", 0, false},
        {9100049, 0, VAR_ERROR_TEXT, 0, false},   // no event 4
        {9180009, 0, "Hero.png", 0, false},
        {9180060, -1, VAR_ERROR_TEXT, 0, true},   // follower 6
        {9180069, -1, VAR_ERROR_TEXT, 0, false},
        {9190009, 0, VAR_ERROR_TEXT, 0, false},
        {9500000, 0, VAR_ERROR_TEXT, 0, true},
        {9900026, 0, "pre", 0, false},
        {12000000, 0, VAR_ERROR_TEXT, 0, true},
        {15000103, 13, VAR_ERROR_TEXT, 0, true},
        {15000110, 110, VAR_ERROR_TEXT, 0, true},
        {15000105, 0, "ce1 slot5", 0, false},
        {15000905, 0, "", 0, false},               // no common event 9
        {16000000, 0, VAR_ERROR_TEXT, 0, true},
        {1250000000, 0, VAR_ERROR_TEXT, 0, true},
        {2000000000, 0, VAR_ERROR_TEXT, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const size_t before = Reports();
        EXPECT_EQ(v.ReadInt(c.code), c.readInt);
        EXPECT_EQ(v.ReadString(c.code), c.readString);
        EXPECT_EQ(Reports() - before, c.readReports);
        EXPECT_EQ(Var_IsNumeric(c.code), c.numeric);
    }
}

TEST_F(VarCodeTest, WritesByRange) {
    struct Case {
        int32_t code;
        bool intReports;   // WriteInt reports
        bool textReports;  // WriteString reports
    };
    const Case cases[] = {
        {5, false, true},          {1000015, false, true},   {1500000, false, true},
        {1600000, false, true},    {2000005, false, true},   {2000500, true, true},
        {2100010, true, true},     {3000001, false, false},  {8000000, false, true},
        {9000009, false, true},    {9100030, false, false},  {9900026, false, false},
        {12000000, false, true},   {15000103, false, true},  {15000105, true, false},
        {1250000000, true, true},  {2000000000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        size_t before = Reports();
        v.WriteInt(c.code, 4);
        EXPECT_EQ(Reports() > before, c.intReports);
        before = Reports();
        v.WriteString(c.code, nullptr, "t");
        EXPECT_EQ(Reports() > before, c.textReports);
    }
    EXPECT_EQ(v.mapSelf.at(2).at(1).at(5), 4);
    EXPECT_EQ(v.intSets[0][5], 4);
    EXPECT_EQ(v.strings.size(), 2u);
    EXPECT_EQ(v.strings[1], "t");
    EXPECT_EQ(screen->messageSpeed, 4);
    EXPECT_EQ(screen->messagePrefix, "t");
    EXPECT_EQ(w.characters[3].x, 8);
    EXPECT_EQ(v.commonSelfInts[1][3], 4);
    EXPECT_EQ(v.commonSelfStrings[1][0], "t");
}

TEST_F(VarCodeTest, ReportTextsAndLayout) {
    v.WriteInt(2000500, 1);
    ASSERT_EQ(w.reports.size(), 1u);
    // The set-size report puts the position first.
    EXPECT_EQ(w.reports[0][0], "position");
    EXPECT_NE(w.reports[0][1].find("501"), std::string::npos);
    EXPECT_EQ(w.reports[0][2], "2000500");

    v.WriteString(2000000, nullptr, "abc");
    ASSERT_EQ(w.reports.size(), 2u);
    EXPECT_NE(w.reports[1][0].find("2000000"), std::string::npos);
    EXPECT_NE(w.reports[1][0].find("abc"), std::string::npos);
    EXPECT_EQ(w.reports[1][1], "position");

    v.ReadInt(3000000);
    EXPECT_NE(w.reports.back()[0].find("3000000"), std::string::npos);
}

TEST_F(VarCodeTest, MapOverrideIsConsumedByIntCallsBelowDatabaseCodes) {
    v.WriteInt(1000005, 30);  // current map 2
    v.mapIdOverride = 3;
    v.WriteInt(1000005, 33);
    EXPECT_EQ(v.mapIdOverride, -1);
    v.mapIdOverride = 3;
    v.ReadString(3000000);
    EXPECT_EQ(v.mapIdOverride, 3);  // ReadString leaves it
    v.ReadInt(1300000000);
    EXPECT_EQ(v.mapIdOverride, 3);  // database codes leave it
    EXPECT_EQ(v.ReadInt(1000005), 33);
    EXPECT_EQ(v.ReadInt(1000005), 30);
    v.mapIdOverride = 3;
    v.ReadInt(5);  // any int call below 1e9 consumes it
    EXPECT_EQ(v.mapIdOverride, -1);
    v.mapIdOverride = 3;
    v.WriteString(3000000, nullptr, "x");
    EXPECT_EQ(v.mapIdOverride, -1);

    w.mapId = -1;  // no map loaded: no map self variables
    v.WriteInt(1000005, 9);
    EXPECT_EQ(v.ReadInt(1000005), 0);
}

TEST_F(VarCodeTest, StringListsGrowOnWrite) {
    v.WriteString(3000010, nullptr, "ten");
    ASSERT_EQ(v.strings.size(), 11u);
    EXPECT_EQ(v.strings[0], "");
    v.WriteString(15000705, nullptr, "ce7");  // common event 7 had no list
    ASSERT_EQ(v.commonSelfStrings.size(), 8u);
    EXPECT_EQ(v.ReadString(15000705), "ce7");
    v.commonSelfInts[0].resize(3);  // a short list from an old save
    v.WriteInt(15000050, 1);
    EXPECT_EQ(v.ReadInt(15000050), 0);
}

TEST_F(VarCodeTest, RandomCodesDrawEveryTime) {
    for (int i = 0; i < 50; ++i) {
        const int32_t r = v.ReadInt(8000010);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 10);
    }
    const uint32_t before = Var_Random(1);
    EXPECT_EQ(v.ReadInt(8000000), 0);
    EXPECT_NE(Var_Random(1), before);

    // Seeded with the game's generator: from the state 1 the draws are 16807,
    // 282475249, 1622650073, 984943658, each taken mod 11 for 8,000,010.
    g_VarServices.random = [](int mode, uint32_t value) { return Rand_Generate(mode, value); };
    Var_Random(2, 1);
    for (int32_t expect : {10, 1, 0, 6}) EXPECT_EQ(v.ReadInt(8000010), expect);
    // 1458777923 leads to 2007237709, above 2,000,000,000, so the draw is the
    // value after it: 823564440, mod 1000 for 8,000,999.
    Var_Random(2, 1458777923);
    EXPECT_EQ(v.ReadInt(8000999), 440);
    EXPECT_EQ(Var_Random(1), 823564440u);
}

TEST_F(VarCodeTest, CharacterFields) {
    FakeCharacter& hero = w.characters[VAR_CHARACTER_HERO];
    FakeCharacter& event = w.characters[3];
    struct DirCase {
        int who;
        int eight;
        int32_t value;
        int32_t stored;
    };
    const DirCase dirs[] = {
        {VAR_CHARACTER_HERO, 0, 0, 2}, {VAR_CHARACTER_HERO, 0, 9, 8}, {VAR_CHARACTER_HERO, 0, 7, 8},
        {VAR_CHARACTER_HERO, 0, 3, 2}, {VAR_CHARACTER_HERO, 0, 6, 6}, {VAR_CHARACTER_HERO, 1, 5, 2},
        {VAR_CHARACTER_HERO, 1, 9, 9}, {3, 0, 9, 2},                  {3, 0, 100, 2},
        {3, 1, 7, 7},
    };
    for (const DirCase& d : dirs) {
        SCOPED_TRACE(d.value);
        w.characters[d.who].eightDirections = d.eight;
        v.WriteInt(d.who == 3 ? 9100036 : 9180006, d.value);
        EXPECT_EQ(w.characters[d.who].direction, d.stored);
    }
    EXPECT_GT(event.refreshes, 0);

    v.WriteInt(9180000, 5);
    EXPECT_EQ(hero.x, 10);
    EXPECT_EQ(v.ReadInt(9180000), 5);
    hero.x = -3;
    EXPECT_EQ(v.ReadInt(9180000), -1);  // truncated toward zero

    // Shadows: no list takes no write, the hero's copy lives in the screen state.
    v.WriteInt(9180005, 0x1FF);
    EXPECT_EQ(hero.shadow, -1);
    EXPECT_EQ(v.ReadInt(9180005), 0);
    EXPECT_EQ(screen->heroShadow, 0x1FF);
    hero.shadow = 0;
    v.WriteInt(9180005, 0x1FF);
    EXPECT_EQ(v.ReadInt(9180005), 0xFF);
    w.characters[Var_FollowerRef(1)].shadow = 1;
    v.WriteInt(9180015, 7);
    EXPECT_EQ(screen->followerShadows[0], 7);

    // Pixel offsets slide by the difference.
    event.pixelX = 5;
    v.WriteInt(9100037, 12);
    EXPECT_EQ(event.pixelX, 12);
    v.WriteInt(9100038, INT32_MIN);
    EXPECT_EQ(event.pixelY, INT32_MIN);

    v.WriteString(9100039, nullptr, "New.png");
    EXPECT_EQ(event.graphic, "New.png");
    v.WriteString(9180069, nullptr, "x");  // follower 6: nothing
    EXPECT_TRUE(w.reports.empty());
}

TEST_F(VarCodeTest, IntPointers) {
    EXPECT_EQ(v.GetIntPointer(2000000, -1), &v.intSets[0][0]);
    EXPECT_EQ(v.GetIntPointer(2000500, -1), nullptr);
    EXPECT_EQ(v.GetIntPointer(1600003, -1), nullptr);
    EXPECT_EQ(v.GetIntPointer(1600003, 2), &v.commonSelfInts[2][3]);
    EXPECT_EQ(v.GetIntPointer(1600005, 2), nullptr);
    EXPECT_EQ(v.GetIntPointer(1600100, 2), nullptr);
    EXPECT_EQ(v.GetIntPointer(15000210, 0), &v.commonSelfInts[2][10]);
    EXPECT_EQ(v.GetIntPointer(15000207, 0), nullptr);
    EXPECT_EQ(v.GetIntPointer(15000910, 0), nullptr);
    EXPECT_EQ(v.GetIntPointer(3000000, 0), nullptr);
    EXPECT_EQ(v.GetIntPointer(1000000, 0), nullptr);
}

namespace {

// One type with a number item and a text item, and rows rows.
void OneType(DataBase& db, int kind, int rows) {
    db = DataBase();
    db.kind = kind;
    db.tables.resize(1);
    db.types.resize(1);
    db.tables[0].itemCodes = {1000, 2000};
    db.tables[0].rows.assign(static_cast<size_t>(rows), DBRecord{{0}, {std::string()}});
    db.types[0].itemInitialValues = {0, 0};
    db.types[0].itemNames = {"n", "s"};
    db.types[0].dataNames.assign(static_cast<size_t>(rows), std::string());
}

struct DbScope {
    DbScope() : user(g_UserDB), variable(g_VariableDB), system(g_SystemDB) {}
    ~DbScope() {
        g_UserDB = user;
        g_VariableDB = variable;
        g_SystemDB = system;
    }
    DataBase user, variable, system;
};

}  // namespace

TEST_F(VarCodeTest, DatabaseCells) {
    DbScope keep;
    OneType(g_UserDB, DB_KIND_USER, 2);
    OneType(g_VariableDB, DB_KIND_VARIABLE, 2);
    OneType(g_SystemDB, DB_KIND_SYSTEM, 2);

    v.WriteInt(1000000100, 5);  // user type 0, data 1, item 0
    EXPECT_EQ(g_UserDB.tables[0].rows[1].ints[0], 5);
    EXPECT_EQ(v.ReadInt(1000000100), 5);
    v.WriteString(1300000101, nullptr, "sys");
    EXPECT_EQ(v.ReadString(1300000101), "sys");
    EXPECT_TRUE(w.reports.empty());

    // Reading past the last row of a variable-database type lengthens it.
    EXPECT_EQ(v.ReadInt(1100000500), 0);
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(0), 6);
    // Writes lengthen every database.
    v.WriteInt(1000000900, 3);
    EXPECT_EQ(g_UserDB.DB_GetDataCount(0), 10);

    // A text into a number item and back are refused with a report.
    v.WriteInt(1100000001, 1);
    ASSERT_EQ(w.reports.size(), 1u);
    EXPECT_NE(w.reports[0][2].find("1100000001"), std::string::npos);

    // A save slot's own variable database is used instead, and not lengthened by reads.
    DataBase slot;
    OneType(slot, DB_KIND_VARIABLE, 1);
    slot.tables[0].rows[0].ints[0] = 8;
    EXPECT_EQ(v.ReadInt(1100000000, &slot), 8);
    v.WriteInt(1100000000, 9, &slot);
    EXPECT_EQ(slot.tables[0].rows[0].ints[0], 9);

    EXPECT_TRUE(Var_IsNumeric(1000000000));
    EXPECT_FALSE(Var_IsNumeric(1000000001));
    EXPECT_FALSE(Var_IsNumeric(1005000000));  // no type 5
    EXPECT_FALSE(Var_IsNumeric(1000000002));  // no item 2
    EXPECT_EQ(v.GetIntPointer(1300000000, -1), &g_SystemDB.tables[0].rows[0].ints[0]);
    EXPECT_EQ(v.GetIntPointer(1300000001, -1), nullptr);
}

namespace {

constexpr size_t kStringBound = size_t{8} << 20;     // one string
constexpr size_t kTotalBound = size_t{256} << 20;    // all strings together

}  // namespace

// A text past 8 MiB is refused wherever it goes, with a report naming the
// bound and the target, and the target keeps what it held.
TEST_F(VarCodeTest, OneTextHoldsAtMostEightMebibytes) {
    DbScope keep;
    OneType(g_UserDB, DB_KIND_USER, 2);
    OneType(g_VariableDB, DB_KIND_VARIABLE, 1);
    OneType(g_SystemDB, DB_KIND_SYSTEM, 1);
    const std::string full(kStringBound, 'x'), over(kStringBound + 1, 'y');
    const int32_t targets[] = {3000001, 15000105, 1000000101};  // string, common self string, user text cell
    for (int32_t code : targets) {
        SCOPED_TRACE(code);
        w.reports.clear();
        v.WriteString(code, nullptr, full);
        EXPECT_EQ(v.ReadString(code).size(), kStringBound);
        v.WriteString(code, nullptr, over);
        ASSERT_EQ(w.reports.size(), 1u);
        EXPECT_NE(w.reports[0][0].find("8388608"), std::string::npos) << w.reports[0][0];
        EXPECT_NE(w.reports[0][2].find(std::to_string(code)), std::string::npos);
        EXPECT_EQ(v.ReadString(code), full);
        v.WriteString(code, nullptr, "");
    }
}

// All strings together hold at most 256 MiB: past it a growing write is
// refused with its own report, a shrinking one always goes through, and a
// count made stale by a reset never refuses a write that fits.
TEST_F(VarCodeTest, AllTextsTogetherHoldAtMostTheTotal) {
    DbScope keep;
    OneType(g_UserDB, DB_KIND_USER, 2);
    OneType(g_VariableDB, DB_KIND_VARIABLE, 1);
    OneType(g_SystemDB, DB_KIND_SYSTEM, 1);
    const std::string full(kStringBound, 'x');
    const size_t count = kTotalBound / kStringBound;
    for (size_t i = 0; i + 1 < count; ++i) v.WriteString(static_cast<int32_t>(3000000 + i), nullptr, full);
    v.WriteString(1000000101, nullptr, full);  // a database text cell counts too
    EXPECT_TRUE(w.reports.empty());

    v.WriteString(3000100, nullptr, "y");
    v.WriteString(15000005, nullptr, "y");
    ASSERT_EQ(w.reports.size(), 2u);
    EXPECT_NE(w.reports[0][0].find("268435456"), std::string::npos) << w.reports[0][0];
    EXPECT_NE(w.reports[0][2].find("3000100"), std::string::npos);
    EXPECT_EQ(v.ReadString(3000100), "");
    EXPECT_EQ(v.ReadString(15000005), "");

    v.WriteString(3000000, nullptr, full);  // the same size again
    v.WriteString(3000001, nullptr, "short");
    v.WriteString(3000100, nullptr, "y");
    EXPECT_EQ(w.reports.size(), 2u);
    EXPECT_EQ(v.ReadString(3000100), "y");

    v.Reset(3, Sizes{500, 10});
    g_UserDB.tables[0].rows[1].strings[0].clear();
    for (size_t i = 0; i < count; ++i) v.WriteString(static_cast<int32_t>(3000000 + i), nullptr, full);
    EXPECT_EQ(w.reports.size(), 2u);
}

// An append grows a string variable's or a common event's string in place,
// under the same two bounds as a write: up to exactly 8 MiB it goes through,
// one byte past is refused with the bound's report naming the target and
// the text keeps what it held; past 256 MiB of all texts together it is
// refused with the total's report. The count of all texts stays exact: a
// refused append leaves it as it was, and it agrees with a count made afresh.
TEST_F(VarCodeTest, AppendsGrowInPlaceWithinBothBounds) {
    DbScope keep;
    OneType(g_UserDB, DB_KIND_USER, 2);
    OneType(g_VariableDB, DB_KIND_VARIABLE, 1);
    OneType(g_SystemDB, DB_KIND_SYSTEM, 1);
    for (const int32_t code : {3000001, 15000105}) {  // string, common self string
        SCOPED_TRACE(code);
        w.reports.clear();
        v.WriteString(code, nullptr, std::string(kStringBound - 10, 'x'));
        ASSERT_TRUE(v.AppendString(code, "0123456789"));
        EXPECT_TRUE(w.reports.empty());
        EXPECT_EQ(v.ReadString(code), std::string(kStringBound - 10, 'x') + "0123456789");
        ASSERT_TRUE(v.AppendString(code, "!"));
        ASSERT_EQ(w.reports.size(), 1u);
        EXPECT_NE(w.reports[0][0].find("8388608"), std::string::npos) << w.reports[0][0];
        EXPECT_NE(w.reports[0][2].find(std::to_string(code)), std::string::npos);
        EXPECT_EQ(v.ReadString(code).size(), kStringBound);
        v.WriteString(code, nullptr, "");
        // An unset string of a common event past those the store sized.
        EXPECT_TRUE(v.AppendString(code + 400, "ab"));
        EXPECT_TRUE(v.AppendString(code + 400, "c"));
        EXPECT_EQ(v.ReadString(code + 400), "abc");
        v.WriteString(code + 400, nullptr, "");
    }
    // Codes the store keeps no text for are the caller's to join and store.
    for (const int32_t code : {15000100, 1000000101, 9100009, 2000000}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(v.AppendString(code, "x"));
    }

    w.reports.clear();
    const std::string full(kStringBound, 'x');
    const size_t count = kTotalBound / kStringBound;
    for (size_t i = 0; i + 1 < count; ++i) v.WriteString(static_cast<int32_t>(3000000 + i), nullptr, full);
    v.WriteString(3000100, nullptr, std::string(kStringBound - 3, 'y'));
    ASSERT_TRUE(w.reports.empty());
    EXPECT_TRUE(v.AppendString(3000100, "abc"));  // exactly the total
    EXPECT_TRUE(w.reports.empty());
    EXPECT_TRUE(v.AppendString(3000200, "z"));
    ASSERT_EQ(w.reports.size(), 1u);
    EXPECT_NE(w.reports[0][0].find("268435456"), std::string::npos) << w.reports[0][0];
    EXPECT_EQ(v.ReadString(3000200), "");
    EXPECT_EQ(v.stringBytes, v.CountStringBytes(nullptr));
    v.WriteString(3000000, nullptr, "short");
    EXPECT_TRUE(v.AppendString(3000200, "z"));
    EXPECT_EQ(v.ReadString(3000200), "z");
    EXPECT_EQ(w.reports.size(), 1u);
    EXPECT_EQ(v.stringBytes, v.CountStringBytes(nullptr));
}
