// Frame timing, flow control and the main interpreter's choice of scripts.
#include <map>

#include "InterpTestWorld.h"
#include "gamedata/GameData.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/PreLink.h"
#include "interpreter/ScriptPosition.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"
#include "platform/KitKeyInput.h"

namespace {
// One flow scenario: a script, the frames to run and the variables expected.
struct FlowCase {
    const char* name;
    std::vector<EventCommand> script;
    int frames;
    std::map<int, int32_t> expected;
};

std::vector<FlowCase> FlowCases() {
    const int32_t add1 = OPT(1, 0);  // V += a + 0
    return {
        {"counted loop 0", {C(179, {0}), C(121, {V(1), 1, 0, add1}, 1), C(498), C(-1)}, 1, {{1, 0}}},
        {"counted loop 1", {C(179, {1}), C(121, {V(1), 1, 0, add1}, 1), C(498), C(-1)}, 1, {{1, 1}}},
        {"counted loop 3", {C(179, {3}), C(121, {V(1), 1, 0, add1}, 1), C(498), C(-1)}, 1, {{1, 3}}},
        {"counted loop by variable",
         {C(121, {V(5), 3, 0, OPT(0, 0)}), C(179, {V(5)}), C(121, {V(1), 1, 0, add1}, 1), C(498), C(-1)},
         1,
         {{1, 3}}},
        {"nested loops",
         {C(179, {3}), C(179, {2}, 1), C(121, {V(1), 1, 0, add1}, 2), C(498, {}, 1), C(498), C(-1)},
         1,
         {{1, 6}}},
        {"continue in the last pass",
         {C(179, {3}), C(121, {V(1), 1, 0, add1}, 1), C(111, {1, V(1), 3, 1}, 1), C(401, {1}, 1), C(176, {}, 2),
          C(499, {}, 1), C(121, {V(2), 1, 0, add1}, 1), C(498), C(121, {V(3), 9, 0, OPT(0, 0)}), C(-1)},
         1,
         {{1, 3}, {2, 2}, {3, 9}}},
        {"break from an endless loop",
         {C(170), C(121, {V(1), 1, 0, add1}, 1), C(111, {1, V(1), 5, 1}, 1), C(401, {1}, 1), C(171, {}, 2),
          C(499, {}, 1), C(498), C(121, {V(3), 7, 0, OPT(0, 0)}), C(-1)},
         1,
         {{1, 5}, {3, 7}}},
        {"branch with else, condition false",
         {C(111, {1, V(1), 1, 2}), C(401, {1}), C(121, {V(2), 5, 0, OPT(0, 0)}, 1), C(420, {0}),
          C(121, {V(2), 6, 0, OPT(0, 0)}, 1), C(499), C(-1)},
         1,
         {{2, 6}}},
        {"branch with else, condition true",
         {C(121, {V(1), 1, 0, OPT(0, 0)}), C(111, {1, V(1), 1, 2}), C(401, {1}), C(121, {V(2), 5, 0, OPT(0, 0)}, 1),
          C(420, {0}), C(121, {V(2), 6, 0, OPT(0, 0)}, 1), C(499), C(-1)},
         1,
         {{2, 5}}},
        {"two conditions, second holds",
         {C(121, {V(1), 4, 0, OPT(0, 0)}), C(111, {2, V(1), 9, 2, V(1), 3, 0}), C(401, {1}),
          C(121, {V(2), 1, 0, OPT(0, 0)}, 1), C(401, {2}), C(121, {V(2), 2, 0, OPT(0, 0)}, 1), C(420, {0}),
          C(121, {V(2), 3, 0, OPT(0, 0)}, 1), C(499), C(-1)},
         1,
         {{2, 2}}},
        {"comment run",
         {C(103), C(103), C(103), C(121, {V(1), 1, 0, OPT(0, 0)}), C(103), C(-1)}, 1, {{1, 1}}},
        {"calculations",
         {C(121, {V(1), 7, 3, OPT(0, 2)}), C(121, {V(1), 2, 1, OPT(2, 0)}), C(121, {V(1), 4, 0, OPT(4, 0)}),
          C(121, {V(2), V(1), 10, OPT(0, 1)}), C(121, {V(2), V(1), 0, OPT(3, 0)}), C(-1)},
         1,
         {{1, 4}, {2, -24}}},
        // A wait of 0 (or less) lets the next command run in the same frame;
        // a wait of 1 holds it for one frame.
        {"wait 0 and yield run on",
         {C(121, {V(1), 1, 0, OPT(0, 0)}), C(180, {0}), C(121, {V(2), 1, 0, OPT(0, 0)}), C(180, {-5}),
          C(1002), C(121, {V(3), 1, 0, OPT(0, 0)}), C(180, {1}), C(121, {V(4), 1, 0, OPT(0, 0)}), C(-1)},
         1,
         {{1, 1}, {2, 1}, {3, 1}, {4, 0}}},
        {"wait 1 ends one frame later",
         {C(180, {1}), C(121, {V(4), 1, 0, OPT(0, 0)}), C(-1)}, 2, {{4, 1}}},
        {"unknown codes are skipped", {C(1003), C(0), C(100), C(121, {V(1), 2, 0, OPT(0, 0)}), C(-1)}, 1, {{1, 2}}},
        {"end event stops the script",
         {C(121, {V(1), 2, 0, OPT(0, 0)}), C(172), C(121, {V(1), 3, 0, OPT(0, 0)}), C(-1)}, 3, {{1, 2}}},
    };
}

// Counts the fast codes of a list.
int FastCodes(const std::vector<EventCommand>& list) {
    int n = 0;
    for (const auto& c : list) n += c.Code() >= 103000;
    return n;
}
}  // namespace

using FlowTest = InterpWorld;

// Every scenario runs as a map page (never pre-linked, general road) and as a
// pre-linked common event; both must leave the same variables.
TEST_F(FlowTest, ScenariosAgreeAsPageAndAsPrelinkedCommonEvent) {
    int fastTotal = 0;
    for (const auto& fc : FlowCases()) {
        SCOPED_TRACE(fc.name);
        for (int road = 0; road < 2; ++road) {
            SCOPED_TRACE(road == 0 ? "map page" : "pre-linked common event");
            TearDown();
            SetUp();
            Game_Interpreter parallel;
            if (road == 0) {
                FakeEvent ev;
                ev.id = 4;
                ev.startRequested = true;
                ev.pages = {fc.script};
                Fake_Events().push_back(ev);
            } else {
                g_CommonEvents[3].commands = fc.script;
                Interp_PrelinkCommonEvents();
                fastTotal += FastCodes(g_CommonEvents[3].commands);
                parallel.StartCommonEventRun(3, -1);
                extra = {&parallel};
            }
            RunFrames(fc.frames);
            for (const auto& [n, value] : fc.expected) EXPECT_EQ(Var(n), value) << "V" << n;
            EXPECT_TRUE(reports.empty());
            extra.clear();
        }
    }
    EXPECT_GT(fastTotal, 15);  // the second road really took the fast paths
}

TEST_F(FlowTest, AutorunCounterWaitsFiveFrames) {
    // Autorun while V0 == 0 (operator 2 in the high nibble).
    AddCommonEvent(0x21, V(0), 0,
                   {C(121, {V(1), V(1), 1, OPT(0, 0)}), C(180, {5}), C(121, {V(0), 1, 0, OPT(0, 0)}), C(-1)});
    Interp_PrelinkCommonEvents();
    main.Reset(true);
    RunFrames(5);
    EXPECT_EQ(Var(0), 0);
    EXPECT_EQ(Var(1), 1);
    RunFrames(1);  // frame 1 set the wait and took one off; frames 2..5 the rest
    EXPECT_EQ(Var(0), 1);
    RunFrames(10);
    EXPECT_EQ(Var(1), 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(FlowTest, StartPriorityReservedThenRequestedThenAutorun) {
    AddCommonEvent(0x21, V(0), 0, {C(121, {V(1), 1, 0, OPT(1, 0)}), C(121, {V(0), 1, 0, OPT(0, 0)}), C(-1)});
    AddCommonEvent(0x00, V(0), 0, {C(121, {V(2), 1, 0, OPT(1, 0)}), C(-1)});  // called CE 1
    FakeEvent ev;
    ev.id = 7;
    ev.startRequested = true;
    ev.pages = {{C(121, {V(3), 1, 0, OPT(1, 0)}), C(180, {1}), C(-1)}};
    Fake_Events().push_back(ev);
    FakeEvent erased = ev;
    erased.id = 2;
    erased.erased = true;
    Fake_Events().insert(Fake_Events().begin(), erased);
    main.Reset(true);
    g_System.reservedCommonEvent = 1;

    RunFrames(1);  // the reserved common event, then (idle again) the requested event
    EXPECT_EQ(Var(2), 1);
    EXPECT_EQ(Var(3), 1);
    EXPECT_EQ(Var(1), 0);
    EXPECT_EQ(g_System.reservedCommonEvent, -1);
    EXPECT_EQ(Fake_Events()[1].turned, 1);
    EXPECT_FALSE(Fake_Events()[1].startRequested);
    RunFrames(1);  // the page ends (turning back), then the autorun common event runs
    EXPECT_EQ(Fake_Events()[1].turnedBack, 1);
    EXPECT_EQ(Var(1), 1);
    EXPECT_EQ(Var(3), 1);  // the erased event never ran
}

TEST_F(FlowTest, AutorunPageKeepsItsRequestAndDoesNotTurn) {
    FakeEvent ev;
    ev.id = 1;
    ev.startRequested = true;
    ev.trigger = 1;
    ev.pages = {{C(121, {V(1), 1, 0, OPT(1, 0)}), C(180, {1}), C(-1)}};
    Fake_Events().push_back(ev);
    RunFrames(1);
    EXPECT_EQ(Var(1), 1);
    EXPECT_TRUE(Fake_Events()[0].startRequested);
    EXPECT_EQ(Fake_Events()[0].turned, 0);
}

TEST(InterpAutorun, OperatorsByHighNibble) {
    struct Row {
        int op;
        int32_t value, condition;
        bool holds;
    } rows[] = {{0, 5, 4, true},  {0, 4, 4, false}, {1, 4, 4, true},  {2, 4, 4, true},  {2, 3, 4, false},
                {3, 4, 4, true},  {4, 4, 4, false}, {4, 3, 4, true},  {5, 3, 4, true},  {6, 7, 5, true},
                {6, 4, 5, false}, {7, 4, 4, false}, {15, 4, 4, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.op);
        EXPECT_EQ(Interp_AutorunHolds(static_cast<uint8_t>(r.op << 4 | 1), r.value, r.condition), r.holds);
    }
}

// Between general commands the interpreter asks whether the game is ending
// (the shell looks at the window there once a frame runs long), every 64
// commands that draw nothing: once it is, the frame stops after the command
// that ran, and the loop runs no further, in this frame or the next.
TEST_F(FlowTest, ALoopStopsAfterTheCommandThatRanOnceTheGameIsEnding) {
    static int asks = 0;
    asks = 0;
    g_InterpServices.lookBetweenCommands = [] {
        if (++asks < 3) return false;
        g_System.sceneState = SCENE_EXIT;  // as the shell's answer does
        return true;
    };
    // The loop start, then two general commands a turn: the addition and
    // the loop end (which goes back past the start); the third ask comes
    // after the 192nd, the 96th addition.
    g_CommonEvents[2].commands = {C(170), C(121, {V(1), 1, 0, OPT(1, 0)}, 1), C(498), C(-1)};
    Game_Interpreter in;
    in.StartCommonEventRun(2, -1);
    extra = {&in};
    RunFrames(2);
    EXPECT_EQ(asks, 3);
    EXPECT_EQ(Var(1), 96);
    EXPECT_TRUE(reports.empty());
}

TEST_F(FlowTest, OverrunIsReportedOnceAndWaits) {
    g_InterpCommandBudget = 100;
    g_CommonEvents[2].commands = {C(170), C(1003, {}, 1), C(498), C(-1)};
    Game_Interpreter in;
    in.StartCommonEventRun(2, -1);
    extra = {&in};
    RunFrames(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります");
    EXPECT_EQ(reports[0][2].rfind("処理地点:【コモンEv 2 行 ", 0), 0u) << reports[0][2];
    // Three sixtieths were set; the same pass took the first one off.
    EXPECT_EQ(in.waitFrames, 2);
    RunFrames(2);
    EXPECT_EQ(reports.size(), 1u);
    RunFrames(1);
    EXPECT_EQ(reports.size(), 2u);  // a runaway script goes on being reported
}

// Runs of linked calculations count against the frame budget one by one: at
// every budget the pre-linked event stops, reports and waits where the general
// road does, frame by frame, and both finish with every addition done.
TEST_F(FlowTest, CalculationRunsMeetTheBudgetLikeTheGeneralRoad) {
    std::vector<EventCommand> script;
    for (int i = 0; i < 25; ++i) script.push_back(C(121, {V(1), V(1), 1, OPT(0, 0)}));  // V1 = V1 + 1
    script.push_back(C(121, {V(2), V(1), 0, OPT(0, 0)}));                                  // V2 = V1
    script.push_back(C(-1));
    for (int budget : {5, 12, 25, 26, 27, 40}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        std::vector<std::vector<int>> seen[2];
        for (int road = 0; road < 2; ++road) {
            TearDown();
            SetUp();
            g_InterpCommandBudget = budget;
            g_CommonEvents[3].commands = script;
            if (road == 1) {
                Interp_PrelinkCommonEvents();
                ASSERT_EQ(FastCodes(g_CommonEvents[3].commands), 26);
            }
            Game_Interpreter in;
            in.StartCommonEventRun(3, -1);
            extra = {&in};
            const size_t reportsBefore = reports.size();
            for (int f = 0; f < 40; ++f) {
                RunFrames(1);
                seen[road].push_back(
                    {Var(1), Var(2), in.line, in.waitFrames, static_cast<int>(reports.size() - reportsBefore)});
            }
            EXPECT_EQ(Var(1), 25);
            EXPECT_EQ(Var(2), 25);
            extra.clear();
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
}

TEST_F(FlowTest, LineOutsideTheListEndsTheRun) {
    // A list without its end command, and a loop end without a head.
    g_CommonEvents[1].commands = {C(121, {V(1), 1, 0, OPT(1, 0)}), C(498)};
    Game_Interpreter in;
    in.StartCommonEventRun(1, -1);
    in.loopIndents = {0};
    in.loopCounts = {5};
    extra = {&in};
    RunFrames(1);
    EXPECT_TRUE(in.IsIdle());
    EXPECT_EQ(Var(1), 1);
    EXPECT_TRUE(in.loopCounts.empty());
}

TEST_F(FlowTest, ReservationsByRangeAndRefusals) {
    g_TestPlay = 1;
    struct Row {
        int runningCe;
        int32_t v;
        int expected;
        size_t reports;
    } rows[] = {{3, 600100, 3, 0}, {3, 600101, 4, 0}, {3, 600000, 0, 0}, {3, 699999, 7, 0},
                {0, 500005, 5, 0}, {0, 500008, -1, 1}, {0, 599999, -1, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.v);
        reports.clear();
        g_System.reservedCommonEvent = -1;
        Game_Interpreter in;
        in.StartOwnRun({C(211, {r.v}), C(-1)}, -1, r.runningCe);
        in.RunFrame();
        EXPECT_EQ(g_System.reservedCommonEvent, r.expected);
        EXPECT_EQ(reports.size(), r.reports);
    }
    // A map event: only when it exists, the page is below its count, it has
    // commands and is not erased.
    FakeEvent ev;
    ev.id = 9;
    ev.pages = {{C(-1)}};
    Fake_Events() = {ev};
    Game_Interpreter in;
    in.StartOwnRun({C(211, {9, 1}), C(211, {8, 0}), C(-1)}, -1, -1);
    in.RunFrame();
    EXPECT_FALSE(Fake_Events()[0].startRequested);
    in.StartOwnRun({C(211, {9, 0}), C(-1)}, -1, -1);
    in.RunFrame();
    EXPECT_TRUE(Fake_Events()[0].startRequested);
}

TEST_F(FlowTest, ReturnToTitleSetsSceneAndEnds) {
    Game_Interpreter in;
    in.StartOwnRun({C(174), C(121, {V(1), 1, 0, OPT(0, 0)}), C(-1)}, -1, -1);
    in.RunFrame();
    EXPECT_EQ(g_System.sceneState, SCENE_RESTART);
    EXPECT_TRUE(in.IsIdle());
    EXPECT_EQ(Var(1), 0);
}

TEST_F(FlowTest, CaseSkippedAfterTakenCaseEvenWithOldValue) {
    // Branch result 1 taken by the first case line; a later case line with the
    // same number must be skipped, as must an else.
    Game_Interpreter in;
    in.StartOwnRun({C(402, {1}), C(121, {V(1), 1, 0, OPT(1, 0)}, 1), C(402, {1}), C(121, {V(2), 1, 0, OPT(1, 0)}, 1),
                    C(421, {-100}), C(121, {V(3), 1, 0, OPT(1, 0)}, 1), C(499), C(-1)},
                   -1, -1);
    in.branchResults[0] = 1;
    in.RunFrame();
    EXPECT_EQ(Var(1), 1);
    EXPECT_EQ(Var(2), 0);
    // -100 itself is the "closed" mark: a case numbered -100 would match it,
    // which the editor never writes.
    EXPECT_EQ(Var(3), 1);
}

TEST_F(FlowTest, SelfVariableShortcuts) {
    Game_Interpreter in;
    in.mapId = 1;
    in.eventId = 3;
    in.commonEventId = 2;
    in.StoreInt(1600003, 9);
    EXPECT_EQ(g_Variables.commonSelfInts[2][3], 9);
    EXPECT_EQ(in.ReadIntArg(1600003), 9);
    in.StoreInt(1100005, 42);
    EXPECT_EQ(in.ReadIntArg(1100005), 42);
    g_Variables.mapIdOverride = 1;
    EXPECT_EQ(g_Variables.ReadInt(1000035), 42);
    EXPECT_EQ(in.ReadIntArg(-5), -5);
    EXPECT_EQ(in.ReadIntArg(999999), 999999);

    // Without a map event nothing is written and nothing is read.
    Game_Interpreter ce;
    ce.commonEventId = 2;
    ce.StoreInt(1100005, 7);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => 1100005");
    EXPECT_EQ(ce.ReadIntArg(1100005), 0);
}

TEST_F(FlowTest, FindCharacterByCode) {
    FakeEvent ev;
    ev.id = 5;
    Fake_Events() = {ev};
    Game_Interpreter in;
    in.eventId = -1;
    EXPECT_EQ(in.FindCharacter(-1), INTERP_NO_CHARACTER);
    EXPECT_EQ(in.FindCharacter(-8), INTERP_NO_CHARACTER);
    EXPECT_EQ(in.FindCharacter(-2), -2);
    EXPECT_EQ(in.FindCharacter(-7), -7);
    EXPECT_EQ(in.FindCharacter(5), 5);
    EXPECT_EQ(in.FindCharacter(6), INTERP_NO_CHARACTER);
    in.eventId = 5;
    EXPECT_EQ(in.FindCharacter(-1), 5);
}

namespace {
// A test-only call: runs common event 1 as a child that returns its slot 5
// (a string) or slot 0 (a number) into the caller's variable.
bool TestCall(Game_Interpreter& in) {
    in.children.emplace_back();
    Game_Interpreter& child = in.children.back();
    child.StartCommonEventRun(1, in.eventId);
    child.callDepth = in.callDepth + 1;
    child.parent = &in;
    child.isParallel = in.isParallel;
    const int slot = in.Arg(1);
    in.returnTarget = in.Arg(2);
    in.returnSource = 15000000 + 1 * 100 + slot;
    return true;
}
}  // namespace

TEST_F(FlowTest, ChildReturnsIntoCallerVariable) {
    Interp_RegisterCommand(9999, TestCall, CMD_RESULT);
    g_CommonEvents[1].commands = {C(121, {1600000, 11, 0, OPT(0, 0)}), C(180, {1}), C(-1)};
    g_Variables.commonSelfStrings[1][0] = "text";
    Game_Interpreter in;
    in.isParallel = 1;
    in.StartOwnRun({C(9999, {0, V(6)}), C(9999, {5, 3000002}), C(121, {V(7), 1, 0, OPT(0, 0)}), C(-1)}, -1, -1);
    in.RunFrame();
    ASSERT_EQ(in.children.size(), 1u);
    EXPECT_EQ(in.children[0].isParallel, 1);
    EXPECT_EQ(Var(6), 0);  // the child waits; the caller does nothing else
    in.RunFrame();         // the child ends; its slot 0 comes back; the next call starts
    EXPECT_EQ(Var(6), 11);
    in.RunFrame();
    EXPECT_EQ(g_Variables.ReadString(3000002), "text");
    EXPECT_EQ(Var(7), 1);
    EXPECT_TRUE(reports.empty());
    Interp_RegisterCommand(9999, nullptr, CMD_NEXT);
}

TEST_F(FlowTest, WaitersAreForgottenWithTheirInterpreter) {
    {
        std::vector<Game_Interpreter> list(1);
        g_System.messageWaiter = &list[0];
        g_System.choiceWaiter = &list[0];
        Interp_SetTransferWaiter(&list[0]);
        list.emplace_back();  // moves the first: the registrations follow it
        EXPECT_EQ(g_System.messageWaiter, &list[0]);
        EXPECT_EQ(Interp_TransferWaiter(), &list[0]);
        list[0].Clear();
        EXPECT_EQ(g_System.messageWaiter, nullptr);
        g_System.messageWaiter = &list[1];
    }
    EXPECT_EQ(g_System.messageWaiter, nullptr);
    EXPECT_EQ(g_System.choiceWaiter, nullptr);
    EXPECT_EQ(Interp_TransferWaiter(), nullptr);
}

TEST_F(FlowTest, MessageWaitAndAdvanceLine) {
    Game_Interpreter in;
    in.StartOwnRun({C(121, {V(1), 1, 0, OPT(1, 0)}), C(121, {V(2), 1, 0, OPT(1, 0)}), C(-1)}, -1, -1);
    in.waitMessage = 1;
    in.RunFrame();
    EXPECT_EQ(Var(1), 0);
    in.waitMessage = 0;
    in.advanceLine = 0;  // step past the current command, end the frame's run
    in.RunFrame();
    EXPECT_EQ(Var(1), 0);
    in.RunFrame();
    EXPECT_EQ(Var(1), 0);
    EXPECT_EQ(Var(2), 1);
}

TEST_F(FlowTest, TextEntryCancelKeepsTextAndConfirmEncodesBackslash) {
    struct Row {
        const char* name;
        bool confirm;
        std::string expected;
    } rows[] = {{"cancelled", false, "held"}, {"confirmed", true, "helda\x01\x02\x01" "b"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Game_Interpreter in;
        in.StartOwnRun({C(121, {V(1), 1, 0, OPT(1, 0)}), C(-1)}, -1, -1);
        in.textEntry = KitKeyInput_Create(100, 1, 0, 0, 0, 0);
        ASSERT_GT(in.textEntry, 0);
        KitKeyInput_Activate(in.textEntry);
        in.textEntryTarget = 3000001;
        in.textEntryText = "held";
        in.RunFrame();  // still open: nothing runs
        EXPECT_EQ(Var(1), 0);
        Plat_KeyInputText("a\\b");
        Plat_KeyInputKey(r.confirm ? 28 : 1);
        in.RunFrame();
        EXPECT_EQ(in.textEntry, 0);
        EXPECT_EQ(g_Variables.ReadString(3000001), r.expected);
        EXPECT_EQ(Var(1), 1);  // the script goes on in the same frame
        SetVar(1, 0);
    }
    // A copy never owns the open entry: only the original closes it.
    Game_Interpreter open;
    open.textEntry = KitKeyInput_Create(100, 1, 0, 0, 0, 0);
    Game_Interpreter copy = open;
    EXPECT_EQ(copy.textEntry, 0);
}

TEST_F(FlowTest, SimulatedEnterConfirmsAndEscapeIsReadFromTheInputState) {
    struct Row {
        const char* name;
        uint8_t injectedEnter, escPressed, escapeKey;
        int noCancel;
        bool stillOpen;
        std::string expected;
    } rows[] = {
        {"a simulated Enter confirms", 1, 0, 0, 0, false, "helda"},
        {"Escape pressed cancels", 0, 1, 0, 0, false, "held"},
        {"Escape does not cancel an entry that refuses it", 0, 1, 0, 1, true, ""},
        {"the key alone, which the input turned off, does nothing", 0, 0, 1, 0, true, ""},
    };
    // Data of 2.02 and older let Escape cancel any entry.
    const GameData savedData = g_GameData;
    g_GameData.SetDefaults();
    g_GameData.Value(VAL_DATA_VERSION) = 300;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Game_Interpreter in;
        in.StartOwnRun({C(-1)}, -1, -1);
        in.textEntry = KitKeyInput_Create(100, 1, 0, 0, 0, 0);
        ASSERT_GT(in.textEntry, 0);
        KitKeyInput_Activate(in.textEntry);
        in.textEntryTarget = 3000001;
        in.textEntryText = "held";
        in.textEntryNoCancel = r.noCancel;
        g_Variables.WriteString(3000001, nullptr, "");
        Plat_KeyInputText("a");
        g_Input.injectedEnter = r.injectedEnter;
        g_Input.escPressed = r.escPressed;
        g_Input.keys[1] = r.escapeKey;
        g_Input.prevKeys[1] = 0;
        in.RunFrame();
        g_Input.injectedEnter = g_Input.escPressed = g_Input.keys[1] = 0;
        if (r.stillOpen) {
            EXPECT_NE(in.textEntry, 0);
            in.textEntry = (KitKeyInput_Delete(in.textEntry), 0);
            g_System.textEntryActive = 0;
            continue;
        }
        EXPECT_EQ(in.textEntry, 0);
        EXPECT_EQ(g_Variables.ReadString(3000001), r.expected);
    }
    g_GameData = savedData;
}

namespace {
// A test-only page call of the running page itself: page calls restart their
// depth count, so only the nesting bound stops them.
bool TestCallOwnPage(Game_Interpreter& in) {
    std::vector<EventCommand> copy = *in.CommandList();
    in.children.emplace_back();
    in.children.back().StartOwnRun(std::move(copy), in.eventId, -1);
    in.children.back().parent = &in;
    return true;
}
}  // namespace

TEST_F(FlowTest, SelfCallingPageStopsAtTheNestingBound) {
    Interp_RegisterCommand(9998, TestCallOwnPage, CMD_RESULT);
    Game_Interpreter in;
    in.StartOwnRun({C(121, {V(1), 1, 0, OPT(1, 0)}), C(9998), C(-1)}, 4, -1);
    in.RunFrame();
    EXPECT_EQ(Var(1), INTERP_MAX_NESTING + 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0],
              "【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。");
    in.RunFrame();  // the chain unwinds level by level without a crash
    Interp_RegisterCommand(9998, nullptr, CMD_NEXT);
}
