// The packed steps of a pre-linked common event against the command records
// they were built from: with the packed code dropped, the same fast codes and
// links run command by command, and a map page runs the general road.
#include <map>
#include <set>

#include "InterpTestWorld.h"
#include "interpreter/CmdBranch.h"
#include "interpreter/CmdVariable.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameVariables.h"
#include "interpreter/LinkedCode.h"
#include "interpreter/PreLink.h"
#include "shell/ShellGlobals.h"

namespace {
constexpr int kEvent = 3;
constexpr int32_t kSelf = 15000000 + kEvent * 100 + 10;  // self variable 10 of common event 3

// One of each command kind the packed run carries out, and a few it hands
// back. Values stay far from the limits, where the general road's clamps and
// the linked road's wrapping agree.
std::vector<EventCommand> KindsScript() {
    return {
        C(121, {V(1), 7, 0, OPT(0, 0)}),             // fast: = literal
        C(121, {V(2), V(1), 3, OPT(0, 2)}),          // fast: = V1 * 3
        C(121, {V(3), V(1), V(2), OPT(1, 1)}),       // fast: += V1 - V2
        C(121, {V(4), 5, V(1), OPT(2, 0)}),          // fast: -= 5 + V1
        C(121, {V(5), 3, 0, OPT(0, 0)}),
        C(121, {V(5), V(1), 1, OPT(3, 0)}),          // fast: *= V1 + 1
        C(121, {V(6), 100, 0, OPT(0, 0)}),
        C(121, {V(6), 9, -4, OPT(4, 1)}),            // fast: /= 9 - -4
        C(121, {V(7), V(2), V(1), OPT(6, 2)}),       // linked: max(V7, V2 * V1)
        C(121, {V(8), V(3), 4, OPT(7, 0)}),          // linked: min(V8, V3 + 4)
        C(121, {V(9), V(3), 0, OPT(8, 0)}),          // linked, one operand: abs(V3)
        C(121, {V(10), V(2), 4, OPT(0, 4)}),         // linked: V2 % 4
        C(121, {V(11), V(1), V(2), OPT(0, 5)}),      // linked: V1 & V2
        C(121, {V(12), V(1), 0, OPT(0, 3)}),         // linked: V1 / 0 keeps V1
        C(121, {kSelf, V(1), 2, OPT(0, 0)}),         // a common-event self variable
        C(103), C(103), C(103),                      // a comment run
        C(0), C(9000),                               // codes without a handler
        C(179, {4}),                                 // counted loop with continue
        C(121, {V(14), 1, 0, OPT(1, 0)}, 1),
        C(111, {1, V(14), 2, 0x10 | 2}, 1), C(401, {1}, 1), C(176, {}, 2), C(499, {}, 1),
        C(121, {V(15), V(14), 0, OPT(1, 0)}, 1),
        C(498),
        C(170),                                      // endless loop left by break
        C(121, {V(16), 3, 0, OPT(1, 0)}, 1),
        C(111, {2, V(16), 100, 0x10 | 2, V(16), 9, 0x10 | 1}, 1), C(401, {1}, 1), C(401, {2}, 1),
        C(171, {}, 2), C(499, {}, 1),
        C(498),
        C(111, {3, V(1), 1, 0x10 | 4, V(2), V(1), 4, V(3), 0, 0x10 | 0}),  // three conditions, else taken
        C(401, {1}), C(121, {V(17), 1, 0, OPT(0, 0)}, 1),
        C(401, {2}), C(121, {V(17), 2, 0, OPT(0, 0)}, 1),
        C(420, {0}), C(121, {V(17), 3, 0, OPT(0, 0)}, 1),
        C(499),
        C(111, {1, V(17), 3, 0x10 | 2}),             // one condition (fast compare) with else
        C(401, {1}), C(121, {V(18), 1, 0, OPT(0, 0)}, 1),
        C(420, {0}), C(121, {V(18), 2, 0, OPT(0, 0)}, 1),
        C(499),
        C(111, {1, 5, 5, 0x10 | 2}),                 // a literal left operand: cases linked on their own
        C(401, {1}), C(121, {V(19), 1, 0, OPT(0, 0)}, 1),
        C(420, {0}), C(121, {V(20), 1, 0, OPT(0, 0)}, 1),
        C(499),
        C(-1),
    };
}

// Expected by hand: V1 7, V2 21, V3 7 - 21 = -14, V4 -(5 + 7) = -12,
// V5 3 * 8 = 24, V6 100 / 13 = 7, V7 max(0, 147), V8 min(0, -10), V9 14,
// V10 21 % 4 = 1, V11 7 & 21 = 5, V12 7, self 9; the counted loop runs 4
// passes (V14 1..4) and skips V15 in the second (1 + 3 + 4 = 8); the endless
// loop stops when V16 reaches 9; no condition of the three holds (V17 = 3)
// and V17 = 3 does (V18 = 1); 5 = 5 runs its case (V19 = 1), not the else.
const std::map<int, int32_t> kExpected{{1, 7},  {2, 21}, {3, -14}, {4, -12}, {5, 24}, {6, 7},
                                       {7, 147}, {8, -10}, {9, 14}, {10, 1},  {11, 5}, {12, 7},
                                       {14, 4}, {15, 8},  {16, 9}, {17, 3},  {18, 1}, {19, 1}, {20, 0}};

class LinkedCodeTest : public InterpWorld {
protected:
    void SetUp() override {
        InterpWorld::SetUp();
        // The real handlers: their linked forms are what the packed run replaces.
        Interp_RegisterCommand(121, Cmd_OperateVariable, CMD_NEXT);
        Interp_RegisterCommand(111, Cmd_BranchOnVariables, CMD_NEXT);
    }
};

enum Road { PACKED, COMMANDS, PAGE };

// What a frame leaves: the variables, the position, the loop state and the
// reports so far.
std::vector<int32_t> Snapshot(const Game_Interpreter& in, size_t reports) {
    std::vector<int32_t> s(g_Variables.intSets[0].begin(), g_Variables.intSets[0].begin() + 21);
    s.push_back(g_Variables.commonSelfInts[kEvent][10]);
    s.push_back(in.line);
    s.push_back(in.waitFrames);
    s.push_back(static_cast<int32_t>(in.loopCounts.size()));
    s.push_back(in.loopCounts.empty() ? -1 : in.loopCounts.back());
    s.push_back(in.branchResults[0]);
    s.push_back(in.branchResults[1]);
    s.push_back(static_cast<int32_t>(reports));
    return s;
}
}  // namespace

TEST_F(LinkedCodeTest, PackedRunAgreesWithTheCommandsFrameByFrameAtEveryBudget) {
    for (int budget : {3, 5, 7, 11, 100}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        std::vector<std::vector<int32_t>> seen[3];
        for (Road road : {PACKED, COMMANDS, PAGE}) {
            SCOPED_TRACE(road == PACKED ? "packed" : road == COMMANDS ? "commands" : "page");
            TearDown();
            SetUp();
            g_InterpCommandBudget = budget;
            const auto script = KindsScript();
            g_CommonEvents[kEvent].commands = script;
            Game_Interpreter in;
            if (road == PAGE) {
                in.StartExternalRun(&script, -1, -1);
            } else {
                Interp_PrelinkCommonEvents();
                const auto& code = g_CommonEvents[kEvent].linkedCode;
                ASSERT_TRUE(code);
                // Every kind of step is in the script.
                std::set<int> kinds;
                for (const auto& s : code->steps) kinds.insert(s.kind);
                for (int k = LINKED_GENERAL; k <= LINKED_CALC; ++k) {
                    // A jump to a label the list lacks costs the search
                    // its lines on the commands' road and nothing packed,
                    // so the roads would meet the budget apart: it has a
                    // test of its own below.
                    if (k != LINKED_SKIP && k != LINKED_NO_LABEL) {
                        EXPECT_TRUE(kinds.count(k)) << "kind " << k;
                    }
                }
                if (road == COMMANDS) g_CommonEvents[kEvent].linkedCode.reset();
                in.StartCommonEventRun(kEvent, -1);
            }
            extra = {&in};
            const size_t reportsBefore = reports.size();
            for (int f = 0; f < 2000 && !in.IsIdle(); ++f) {
                RunFrames(1);
                seen[road].push_back(Snapshot(in, reports.size() - reportsBefore));
            }
            EXPECT_TRUE(in.IsIdle());
            extra.clear();
            // Small budgets stop runs where the frame's count is already spent,
            // which passes over lines on every road alike; a whole run in one
            // frame leaves what the script computes.
            if (budget < 100) continue;
            for (const auto& [n, value] : kExpected) EXPECT_EQ(Var(n), value) << "V" << n;
            EXPECT_EQ(g_Variables.commonSelfInts[kEvent][10], 9);
        }
        EXPECT_EQ(seen[PACKED], seen[COMMANDS]);
        if (budget == 100) {
            EXPECT_EQ(seen[PACKED], seen[PAGE]);  // one frame, no overrun
        }
    }
}

TEST_F(LinkedCodeTest, AListReplacedAfterItsPassRunsAsItNowStands) {
    g_CommonEvents[kEvent].commands = {C(121, {V(1), 1, 0, OPT(1, 0)}), C(-1)};
    Interp_PrelinkCommonEvents();
    Game_Interpreter in;
    in.StartCommonEventRun(kEvent, -1);
    in.RunFrame();
    EXPECT_EQ(Var(1), 1);

    // A longer list in its place, not linked again: its own commands run.
    g_CommonEvents[kEvent].commands = {C(121, {V(1), 5, 0, OPT(1, 0)}), C(121, {V(2), V(1), 0, OPT(0, 0)}),
                                       C(-1)};
    in.StartCommonEventRun(kEvent, -1);
    EXPECT_EQ(Interp_LinkedCodeOf(in, g_CommonEvents[kEvent].commands), nullptr);
    in.RunFrame();
    EXPECT_EQ(Var(1), 6);
    EXPECT_EQ(Var(2), 6);

    // Linked again, the new list is packed afresh.
    Interp_PrelinkCommonEvents();
    in.StartCommonEventRun(kEvent, -1);
    ASSERT_NE(Interp_LinkedCodeOf(in, g_CommonEvents[kEvent].commands), nullptr);
    in.RunFrame();
    EXPECT_EQ(Var(1), 11);
    EXPECT_EQ(Var(2), 11);

    // A variable store rebuilt and linked again: the steps write the new cells.
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(100);
    g_Variables = Game_Variables(8, sizes);
    Interp_PrelinkCommonEvents();
    in.StartCommonEventRun(kEvent, -1);
    in.RunFrame();
    EXPECT_EQ(Var(1), 5);
    EXPECT_EQ(Var(2), 5);

    // "ValWatch:" in test play leaves no packed code anywhere.
    g_TestPlay = 1;
    g_CommonEvents[5].commands = {C(106, {}, 0, {"ValWatch: V1"}), C(-1)};
    Interp_PrelinkCommonEvents();
    for (const auto& ce : g_CommonEvents) EXPECT_FALSE(ce.linkedCode);
    in.StartCommonEventRun(kEvent, -1);
    in.RunFrame();
    EXPECT_EQ(Var(1), 10);
}

TEST_F(LinkedCodeTest, TheMainInterpretersAutorunCopyRunsItsOwnPackedCode) {
    AddCommonEvent(0x21, V(0), 0, {C(121, {V(1), 1, 0, OPT(1, 0)}), C(180, {5}), C(121, {V(0), 1, 0, OPT(0, 0)}), C(-1)});
    Interp_PrelinkCommonEvents();
    main.Reset(true);
    RunFrames(1);
    ASSERT_EQ(main.listSource, INTERP_LIST_AUTORUN);
    const auto* list = main.CommandList();
    ASSERT_NE(list, nullptr);
    const LinkedCode* code = Interp_LinkedCodeOf(main, *list);
    ASSERT_NE(code, nullptr);
    EXPECT_NE(code, g_CommonEvents[0].linkedCode.get());  // the copy's, built for its own list
    RunFrames(6);
    EXPECT_EQ(Var(0), 1);
    EXPECT_EQ(Var(1), 1);
}

// A jump that found no label at linking is skipped by the packed run only
// while no label of its list can become its text: a label whose codes expand
// to it (here a carriage return, which expanding drops) is found at run time.
TEST_F(LinkedCodeTest, AJumpWithoutALabelIsSkippedOnlyWhileNoLabelCanBecomeItsText) {
    struct Case {
        const char* what;
        std::vector<EventCommand> list;
        std::map<int, int32_t> vars;
    };
    const std::vector<Case> cases = {
        {"a label that expands to the jump's text",
         {C(213, {}, 0, {"ab"}), C(121, {V(1), 1, 0, OPT(0, 0)}), C(212, {}, 0, {"ab\r"}),
          C(121, {V(2), 1, 0, OPT(0, 0)}), C(-1)},
         {{1, 0}, {2, 1}}},
        {"no label of the text",
         {C(213, {}, 0, {"zz"}), C(121, {V(1), 1, 0, OPT(0, 0)}), C(212, {}, 0, {"z"}),
          C(121, {V(2), 1, 0, OPT(0, 0)}), C(-1)},
         {{1, 1}, {2, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        g_CommonEvents[kEvent].commands = c.list;
        Interp_PrelinkCommonEvents();
        ASSERT_TRUE(g_CommonEvents[kEvent].linkedCode);
        Game_Interpreter in;
        in.StartCommonEventRun(kEvent, -1);
        extra = {&in};
        for (int f = 0; f < 10 && !in.IsIdle(); ++f) RunFrames(1);
        extra.clear();
        EXPECT_TRUE(in.IsIdle());
        for (const auto& [n, value] : c.vars) EXPECT_EQ(Var(n), value) << "V" << n;
    }
}
