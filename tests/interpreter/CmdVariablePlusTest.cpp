#include "CmdTestWorld.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdVariablePlus.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "picture/GameScreen.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

// Command 124 with stand-ins for the map, picture and sound entries.
namespace {

int32_t Opt(int kind, int assign = 0, int32_t extra = 0) { return (kind << 12) | (assign << 8) | extra; }

struct Seen {
    int who = 0, item = 0;
    int32_t x = 0, y = 0;
    bool half = false;
};
Seen g_Seen;

class CmdVariablePlusTest : public CmdWorld {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        Interp_RegisterVariablePlusCommand();
        g_Seen = {};
        g_CmdServices.characterInfo = [](int who, int item, int32_t* out) {
            g_Seen.who = who;
            g_Seen.item = item;
            if (who == 0) return false;  // erased from the map while looked up
            *out = 100 + item;
            return true;
        };
        g_CmdServices.positionInfo = [](int32_t x, int32_t y, bool half, int item) {
            g_Seen = {0, item, x, y, half};
            return int32_t{7};
        };
        g_CmdServices.mapInfo = [](int item) { return item == 15 ? 20 : item == 16 ? 15 : 900 + item; };
        savedTestPlay_ = g_TestPlay;
        savedStop_ = g_PosErrorStop;
        g_TestPlay = 0;
        g_PosErrorStop = 0;
        g_PosErrorPending = 1;
        g_Input = Game_Input();
        savedData_ = g_GameData;
        g_GameData.values.resize(std::max<size_t>(g_GameData.values.size(), VAL_DATA_VERSION + 1));
        g_GameData.options.resize(std::max<size_t>(g_GameData.options.size(), 18));
    }
    void TearDown() override {
        g_TestPlay = savedTestPlay_;
        g_PosErrorStop = savedStop_;
        g_PosErrorPending = 1;
        g_GameData = savedData_;
        g_System.transferRequested = 0;
        CmdWorld::TearDown();
    }
    void Run(int32_t target, int32_t options, int32_t a3, int32_t a4 = 0, int eventId = -1) {
        RunScript({C(124, {target, options, a3, a4})}, 1, eventId);
    }
    int savedTestPlay_ = 0, savedStop_ = 0;
    GameData savedData_;
};

TEST_F(CmdVariablePlusTest, AssignmentKinds) {
    struct Row {
        int x;
        int32_t old, v, expected;
    } rows[] = {
        {0, 5, 900, 900},
        {1, 1999999990, 900, 2000000000},  // clamped
        {2, -1999999990, 900, -2000000000},
        {3, 3000000, 900, 2000000000},
        {4, 1800, 900, 2},
        {5, -1801, 900, -1},               // sign of the dividend
        {6, 5, 900, 900},
        {7, 5, 900, 5},
        {8, 5, -900, 900},
        {9, 5, 900, 5},                    // nothing stored
        {15, 5, 900, 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        int32_t out = r.old;
        if (!Cmd_PlusAssign(r.x, r.old, r.v, &out)) out = r.old;
        EXPECT_EQ(out, r.expected);
    }
    // A divisor of 0 counts as 1; the lowest value divided by -1 does not trap.
    int32_t out = 0;
    ASSERT_TRUE(Cmd_PlusAssign(4, 77, 0, &out));
    EXPECT_EQ(out, 77);
    ASSERT_TRUE(Cmd_PlusAssign(5, 77, 0, &out));
    EXPECT_EQ(out, 0);
    ASSERT_TRUE(Cmd_PlusAssign(4, INT32_MIN, -1, &out));
    EXPECT_EQ(out, INT32_MAX);
    ASSERT_TRUE(Cmd_PlusAssign(5, INT32_MIN, -1, &out));
    EXPECT_EQ(out, 0);
    ASSERT_TRUE(Cmd_PlusAssign(8, 0, INT32_MIN, &out));
    EXPECT_EQ(out, INT32_MAX);
}

TEST_F(CmdVariablePlusTest, TargetsClampAndIndirection) {
    // Kind 3 item 26 answers 926 from the stand-in map.
    SetVar(1, 10);
    Run(V(1), Opt(3, 1), 26);
    EXPECT_EQ(Var(1), 936);
    // Option bit 0 clamps to six digits.
    SetVar(1, 999990);
    Run(V(1), Opt(3, 1, 1), 26);
    EXPECT_EQ(Var(1), 999999);
    // Indirect: a target holding 5 writes normal variable 5.
    SetVar(3, 5);
    Run(V(3), Opt(3, 0, 1 << 4), 26);
    EXPECT_EQ(Var(5), 926);
    EXPECT_EQ(Var(3), 5);
    // Kinds outside 1..4 store nothing.
    SetVar(1, 1);
    Run(V(1), Opt(0), 26);
    Run(V(1), Opt(5), 26);
    EXPECT_EQ(Var(1), 1);
}

TEST_F(CmdVariablePlusTest, CharacterDataFollowsTheSpecAndMissesGiveMinusOne) {
    SetVar(4, -2);  // the hero, through a variable
    Run(V(1), Opt(1), V(4), 12);
    EXPECT_EQ(Var(1), 112);
    EXPECT_EQ(g_Seen.who, -2);
    EXPECT_EQ(g_Seen.item, 12);
    Run(V(1), Opt(1), -1000, 3);  // nobody
    EXPECT_EQ(Var(1), -1);
    // The argument is followed twice: variable 10 holds the code of variable
    // 11, which names the hero.
    SetVar(10, V(11));
    SetVar(11, -2);
    g_Seen.who = 99;
    Run(V(1), Opt(1), V(10), 12);
    EXPECT_EQ(Var(1), 112);
    EXPECT_EQ(g_Seen.who, -2);
}

TEST_F(CmdVariablePlusTest, PositionDataAndTheOnceOnlyTestPlayReport) {
    SetVar(2, 3);
    SetVar(3, 4);
    Run(V(1), Opt(2, 0, (1 << 5) | (9 << 16)), V(2), V(3));
    EXPECT_EQ(Var(1), 7);
    EXPECT_EQ(g_Seen.x, 3);
    EXPECT_EQ(g_Seen.y, 4);
    EXPECT_TRUE(g_Seen.half);
    EXPECT_EQ(g_Seen.item, 9);

    g_TestPlay = 1;
    g_GameData.Value(VAL_DATA_VERSION) = 230;
    Run(V(1), Opt(2, 0, 4 << 16), 19, 14);  // inside a 20 x 15 map
    EXPECT_TRUE(reports.empty());
    Run(V(1), Opt(2, 0, 4 << 16), 20, 0);  // x = map width, whole tiles
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0][1].find("20"), std::string::npos);
    EXPECT_EQ(Var(1), 7);  // stored all the same
    Run(V(1), Opt(2, 0, 4 << 16), -1, 0);
    EXPECT_EQ(reports.size(), 1u);  // once per run
}

TEST_F(CmdVariablePlusTest, OtherDataFromInputInterpreterAndSettings) {
    g_Input.mousePressed[0] = 1;
    g_Input.mouseDown[1] = 1;
    g_Input.wheel = -2;
    g_Input.mouseX = 33;
    struct Row {
        int item;
        int32_t expected;
    } rows[] = {{7, 2}, {8, 1}, {9, 0}, {10, -2}, {20, 33}, {14, 6}, {15, 20}, {16, 15}, {13, 913},
                {1, -1}, {3, 0}, {99, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.item);
        Run(V(1), Opt(3), r.item, 0, 6);
        EXPECT_EQ(Var(1), r.expected);
    }
    // The map id is the transfer's target while a transfer is asked for.
    Run(V(1), Opt(3), 0);
    EXPECT_EQ(Var(1), 900);
    // (Scripts stand still while a transfer to another map is pending, so the
    // target here is the current map of the interpreter's world.)
    g_System.transferRequested = 1;
    g_System.transferMap = Interp_CurrentMapId();
    ASSERT_NE(g_System.transferMap, 900);
    Run(V(1), Opt(3), 0);
    EXPECT_EQ(Var(1), g_System.transferMap);
    g_System.transferRequested = 0;
    // Language numbers by the language setting.
    const int32_t languages[] = {1, 1, 6, 5, 4, 2, 3, 0, 0, 0};
    for (int setting = 0; setting < 10; ++setting) {
        g_GameData.Option(17) = static_cast<uint8_t>(setting);
        Run(V(1), Opt(3), 24);
        EXPECT_EQ(Var(1), languages[setting]) << setting;
    }
    g_GameData.Option(17) = 0;
    // The process uses some memory.
    Run(V(1), Opt(3), 22);
    EXPECT_GT(Var(1), 0);
}

TEST_F(CmdVariablePlusTest, RunningEventOfTheMainInterpreter) {
    // Idle: -1 for both.
    RunScript({C(124, {V(1), Opt(3), 18, 0}), C(124, {V(2), Opt(3), 19, 0})});
    EXPECT_EQ(Var(1), -1);
    EXPECT_EQ(Var(2), -1);
    // The screen's main interpreter runs map event 8: item 18 names it, 19 its line.
    Game_Interpreter& in = g_Screen.interpreter;
    in.StartOwnRun({C(0), C(124, {V(1), Opt(3), 18, 0}), C(124, {V(2), Opt(3), 19, 0}), C(-1)}, 8, -1);
    in.RunFrame();
    g_Screen.interpreter = Game_Interpreter();
    EXPECT_EQ(Var(1), 8);
    EXPECT_EQ(Var(2), 2);
}

TEST_F(CmdVariablePlusTest, PictureDataNeutralWithoutThePicture) {
    Run(V(1), Opt(4), 3, 9);
    EXPECT_EQ(Var(1), 0);
    Run(V(1), Opt(4), 3, 0);
    EXPECT_EQ(Var(1), -1);
    g_CmdServices.pictureProperty = [](int32_t n, int p, int32_t* out) {
        if (n != 3) return false;
        *out = p * 10;
        return true;
    };
    SetVar(2, 3);
    Run(V(1), Opt(4), V(2), 5);
    EXPECT_EQ(Var(1), 50);
}

}  // namespace
