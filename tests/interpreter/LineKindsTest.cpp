// The kinds of a list's lines that label searches walk: what each line
// comes to, that every list a run holds in a game has them naming that very
// list (common events after the pass, linked or not, the main
// interpreter's autorun copies, a run's own copy, moved or copied), and
// that kinds no longer naming their list are never read.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "InterpTestWorld.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/FastPaths.h"
#include "interpreter/LineKinds.h"
#include "interpreter/PreLink.h"
#include "platform/ScriptWork.h"
#include "shell/ShellGlobals.h"

using LineKindsTest = InterpWorld;

namespace {
// A jump back over `loops` empty loops to the label on line 0, from line
// n - 2.
std::vector<EventCommand> BackOverLoops(int loops) {
    std::vector<EventCommand> l{C(212, {}, 0, {"L"})};
    for (int k = 0; k < loops; ++k) {
        l.push_back(C(170));
        l.push_back(C(498));
    }
    l.push_back(C(213, {}, 0, {"L"}));
    l.push_back(C(-1));
    return l;
}

// Runs the jump at `line` as the dispatcher does; the units it drew.
int64_t Jump(Game_Interpreter& in, int line) {
    in.line = line;
    in.currentCommand = &(*in.CommandList())[static_cast<size_t>(line)];
    g_CommandWorkThisFrame = 0;
    ScriptWorkScope command;
    EXPECT_TRUE(Cmd_JumpToLabel(in));
    return g_CommandWorkThisFrame;
}
}  // namespace

// Each line's kind, the pass's fast codes alike with the codes they stand
// for, and a loop start's entry in the open loops: indent x 10, + 1 for an
// endless loop.
TEST_F(LineKindsTest, EachLineComesToItsKind) {
    struct Case {
        int32_t code;
        int indent;
        Interp_LineKind kind;
        int entry;  // for loop starts
    };
    const Case cases[] = {
        {170, 3, INTERP_LINE_LOOP_START, 31},
        {179, 2, INTERP_LINE_LOOP_START, 20},
        {FAST_SKIP_EMPTY_LOOP, 255, INTERP_LINE_LOOP_START, 2550},
        {498, 1, INTERP_LINE_LOOP_END, 0},
        {FAST_LOOP_END_ENDLESS, 0, INTERP_LINE_LOOP_END, 0},
        {FAST_LOOP_END_COUNTED, 0, INTERP_LINE_LOOP_END, 0},
        {212, 4, INTERP_LINE_LABEL, 0},
        {213, 4, INTERP_LINE_JUMP, 0},
        {103, 0, INTERP_LINE_OTHER, 0},
        {FAST_BREAK, 0, INTERP_LINE_OTHER, 0},
        {-1, 0, INTERP_LINE_OTHER, 0},
        {212000, 0, INTERP_LINE_OTHER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const uint16_t k = Interp_LineKindOf(C(c.code, {}, c.indent));
        EXPECT_EQ(Interp_KindOf(k), c.kind);
        if (c.kind == INTERP_LINE_LOOP_START) {
            EXPECT_EQ(Interp_LoopEntryOf(k), c.entry);
        }
    }
    EventCommand none;
    none.intArgs.clear();
    EXPECT_EQ(Interp_KindOf(Interp_LineKindOf(none)), INTERP_LINE_OTHER);
}

// Every road a game gives a run its list on comes with the kinds of that
// list's lines: a called common event after the pass, one the pass left
// unlinked ("ValWatch:" in test play), the main interpreter's copies of the
// autorun events and the run it moves into its own list on a reset, a run's
// own copy, and an interpreter copied or moved.
TEST_F(LineKindsTest, EveryListARunHoldsHasKindsNamingIt) {
    const auto list = BackOverLoops(3);
    for (const bool valWatch : {false, true}) {
        SCOPED_TRACE(valWatch ? "linking off" : "linked");
        g_TestPlay = valWatch ? 1 : 0;
        g_CommonEvents[0].commands = list;
        g_CommonEvents[1].commands = {C(106, {}, 0, {valWatch ? "ValWatch: V1" : "a note"}), C(-1)};
        g_CommonEvents[2].commands = list;
        g_CommonEvents[2].trigger = CE_START_AUTO;
        Interp_PrelinkCommonEvents();
        EXPECT_EQ(g_CommonEvents[0].linkedCode != nullptr, !valWatch);
        for (const auto& ce : g_CommonEvents) {
            ASSERT_TRUE(ce.lineKinds);
            EXPECT_TRUE(ce.lineKinds->Fits(ce.commands));
        }
        Game_Interpreter called;
        called.StartCommonEventRun(0, -1);
        EXPECT_TRUE(Interp_LineKindsOf(called, *called.CommandList()));

        Game_Interpreter own;
        own.StartOwnRun(g_CommonEvents[0].commands, -1, 0);
        EXPECT_TRUE(Interp_LineKindsOf(own, *own.CommandList()));
        const Game_Interpreter copied = own;
        EXPECT_TRUE(Interp_LineKindsOf(copied, *copied.CommandList()));
        const Game_Interpreter moved = std::move(own);
        EXPECT_TRUE(Interp_LineKindsOf(moved, *moved.CommandList()));

        Game_Interpreter m;
        m.Reset(true);
        ASSERT_EQ(m.autorunEvents.size(), 1u);
        EXPECT_TRUE(m.autorunEvents[0].lineKinds->Fits(m.autorunEvents[0].commands));
        m.listSource = INTERP_LIST_AUTORUN;
        m.listIndex = 0;
        EXPECT_TRUE(Interp_LineKindsOf(m, *m.CommandList()));
        // A reset keeps the run it had going as its own list.
        m.Reset(true);
        ASSERT_EQ(m.listSource, INTERP_LIST_OWN);
        EXPECT_TRUE(Interp_LineKindsOf(m, *m.CommandList()));
        g_CommonEvents[2].trigger = 0;
    }
    g_TestPlay = 0;
    // A list handed to a run from outside has none: its records are walked.
    Game_Interpreter handed;
    handed.StartExternalRun(&list, -1, -1);
    EXPECT_FALSE(Interp_LineKindsOf(handed, list));
}

// Kinds that no longer name their list (here it grew by a line) are never
// read: the search walks the lines' records, at their rate, and lands where
// the kinds landed it.
TEST_F(LineKindsTest, KindsNoLongerNamingTheirListAreNeverRead) {
    g_CommonEvents[0].commands = BackOverLoops(10);  // 23 lines, linked by depth
    Interp_PrelinkCommonEvents();
    Game_Interpreter own;
    own.StartOwnRun(g_CommonEvents[0].commands, -1, 0);
    // A copy's walk: 140 to begin, lines 0 to 21 at 1 through the kinds.
    own.loopIndents = {0};
    own.loopCounts = {INTERP_ENDLESS_LOOP};
    EXPECT_EQ(Jump(own, 21), 140 + 22);
    EXPECT_EQ(own.line, 0);
    EXPECT_EQ(own.loopIndents, std::vector<int>{0});

    // Grown by a line its kinds do not hold, in place (the list's first
    // line where it was): the same lines at 4.5 a line through their
    // records (99), the same landing.
    own.ownCommands.reserve(own.ownCommands.size() + 1);
    Interp_FillLineKinds(own.ownKinds, own.ownCommands);
    const EventCommand* first = own.ownCommands.data();
    own.ownCommands.push_back(C(-1));
    ASSERT_EQ(own.ownCommands.data(), first);
    EXPECT_FALSE(Interp_LineKindsOf(own, own.ownCommands));
    EXPECT_EQ(Jump(own, 21), 140 + 99);
    EXPECT_EQ(own.line, 0);
    EXPECT_EQ(own.loopIndents, std::vector<int>{0});
}

// The pass's fast codes keep every line's kind: a list's kinds before the
// pass, after it and after its links are undone are the same, over every
// code the pass writes or turns back and raw codes that look like them.
TEST_F(LineKindsTest, LinkingAndUnlinkingKeepEveryLinesKind) {
    std::vector<EventCommand> list{C(212, {}, 0, {"L"}), C(103), C(103), C(170), C(171, {}, 1),
                                   C(176, {}, 1), C(498), C(179, {3}), C(498), C(179, {2}),
                                   C(121, {V(1), 1, 0, OPT(1, 0)}, 1), C(498), C(111, {1, V(1), 3, 0x10 | 4}),
                                   C(401, {1}), C(213, {}, 1, {"L"}), C(420), C(213, {}, 1, {"M"}), C(499),
                                   C(179000, {}, 2), C(498001), C(103000), C(212000), C(-1)};
    g_CommonEvents[0].commands = list;
    Interp_LineKinds before;
    Interp_FillLineKinds(before, g_CommonEvents[0].commands);
    Interp_PrelinkCommonEvents();
    ASSERT_TRUE(g_CommonEvents[0].linkedCode);
    ASSERT_TRUE(g_CommonEvents[0].lineKinds);
    EXPECT_EQ(g_CommonEvents[0].lineKinds->kinds, before.kinds);
    Interp_UnlinkList(g_CommonEvents[0].commands);
    Interp_LineKinds after;
    Interp_FillLineKinds(after, g_CommonEvents[0].commands);
    EXPECT_EQ(after.kinds, before.kinds);
}
