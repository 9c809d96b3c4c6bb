// Structure the pre-link pass leaves in common events, and the fast codes run
// by hand-built commands.
#include "InterpTestWorld.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameVariables.h"
#include "interpreter/PreLink.h"
#include "shell/ShellGlobals.h"

using PreLinkTest = InterpWorld;

namespace {
std::vector<EventCommand>& Prelinked(std::vector<EventCommand> list, int ce = 0) {
    g_CommonEvents[ce].commands = std::move(list);
    Interp_PrelinkCommonEvents();
    return g_CommonEvents[ce].commands;
}

using JT = std::vector<int32_t>;
}  // namespace

TEST_F(PreLinkTest, CommentRunsBecomeOneJump) {
    auto& l = Prelinked({C(103), C(103), C(103), C(121, {V(1), 1, 0, 0}), C(103), C(-1)});
    EXPECT_EQ(l[0].Code(), FAST_COMMENT_RUN);
    EXPECT_EQ(l[0].jumpTargets, JT{2});
    EXPECT_EQ(l[1].Code(), 103);
    EXPECT_EQ(l[4].Code(), 103);  // a single comment stays
}

TEST_F(PreLinkTest, MessageBoxTextStaysOutsideTestPlayAndEveryTextRunsInTestPlay) {
    const std::vector<EventCommand> list{C(103), C(106, {}, 0, {"MessageBox:hi"}), C(103), C(106, {}, 0, {"x"}),
                                         C(-1)};
    auto& l = Prelinked(list);
    EXPECT_EQ(l[0].Code(), 103);
    EXPECT_EQ(l[1].Code(), 106);
    EXPECT_EQ(l[2].Code(), FAST_COMMENT_RUN);
    EXPECT_EQ(l[3].Code(), 103);
    g_TestPlay = 1;
    auto& t = Prelinked(list);
    EXPECT_EQ(t[3].Code(), 106);
}

TEST_F(PreLinkTest, LoopsAreLinked) {
    auto& l = Prelinked({C(179, {0}), C(121, {V(1), 1, 0, 0}, 1), C(498), C(179, {V(2)}), C(176, {}, 1),
                         C(171, {}, 1), C(498), C(170), C(498), C(-1)});
    EXPECT_EQ(l[0].Code(), FAST_SKIP_EMPTY_LOOP);
    EXPECT_EQ(l[0].jumpTargets, JT{2});
    EXPECT_EQ(l[2].Code(), FAST_LOOP_END_COUNTED);
    EXPECT_EQ(l[2].jumpTargets, JT{0});
    EXPECT_EQ(l[3].Code(), 179);  // a count from a variable is not rewritten
    EXPECT_EQ(l[4].Code(), FAST_CONTINUE);
    EXPECT_EQ(l[4].jumpTargets, (JT{3, 6}));
    EXPECT_EQ(l[5].Code(), FAST_BREAK);
    EXPECT_EQ(l[5].jumpTargets, JT{6});
    EXPECT_EQ(l[6].Code(), FAST_LOOP_END_COUNTED);
    EXPECT_EQ(l[8].Code(), FAST_LOOP_END_ENDLESS);
    EXPECT_EQ(l[8].jumpTargets, JT{7});
}

TEST_F(PreLinkTest, BranchesAndCalculations) {
    auto& l = Prelinked({
        C(111, {1, V(1), 5, 0}),                                          // 0: one condition, ">"
        C(401, {1}), C(121, {V(2), 1, 0, 0}, 1), C(420, {0}), C(499),     // 1..4
        C(111, {5, V(1), 1, 0, V(1), 1, 0, V(1), 1, 0, V(1), 1, 0, V(1), 1, 0}),  // 5: five conditions
        C(401, {1}), C(499),                                              // 6, 7
        C(121, {V(3), 4, 0, OPT(4, 0)}),                                  // 8: literal division
        C(121, {V(3), 2, -2, OPT(4, 0)}),                                 // 9: sum 0: kept
        C(121, {V(3), 2, -2, OPT(4, 1)}),                                 // 10: difference 4
        C(121, {V(3), V(4), 0, OPT(4, 0)}),                               // 11: variable divisor: kept
        C(-1),
    });
    EXPECT_EQ(l[0].Code(), FAST_COMPARE + 0);
    ASSERT_EQ(l[0].jumpTargets.size(), 12u);
    EXPECT_EQ(l[0].jumpTargets[6], 1);
    EXPECT_EQ(l[0].jumpTargets[10], 3);
    EXPECT_EQ(l[1].jumpTargets, (JT{2, 4}));
    EXPECT_EQ(l[3].jumpTargets, (JT{2, 4}));
    EXPECT_EQ(l[2].Code(), FAST_CALC + 0);
    EXPECT_EQ(l[5].Code(), 111);
    EXPECT_TRUE(l[5].jumpTargets.empty());
    EXPECT_EQ(l[6].jumpTargets, (JT{1, 7}));  // a case line linked on its own
    EXPECT_EQ(l[8].Code(), FAST_CALC + 40);
    EXPECT_EQ(l[9].Code(), 121);
    EXPECT_EQ(l[10].Code(), FAST_CALC + 41);
    EXPECT_EQ(l[11].Code(), 121);
    EXPECT_EQ(l[11].jumpTargets[0], 2);  // kept general, linked in its one-operand form
}

TEST_F(PreLinkTest, LabelJumpsCarryTheirLoopReplay) {
    auto& back = Prelinked({C(212, {}, 0, {"L"}), C(170), C(213, {}, 1, {"L"}), C(498), C(-1)});
    EXPECT_EQ(back[2].jumpTargets, (JT{1, 0, 1, -1, -1}));  // one pop
    auto& into = Prelinked({C(179, {3}), C(212, {}, 1, {"L"}), C(498), C(213, {}, 0, {"L"}), C(-1)});
    EXPECT_EQ(into[3].jumpTargets, (JT{1, 1, 1, 0, 0}));  // re-entered with 0 passes left
    auto& forward = Prelinked({C(213, {}, 0, {"L"}), C(170), C(212, {}, 1, {"L"}), C(498), C(-1)});
    EXPECT_EQ(forward[0].jumpTargets, (JT{1, 2, 1, 0, 2000000000}));
    auto& missing = Prelinked({C(213, {}, 0, {"M"}), C(-1)});
    EXPECT_TRUE(missing[0].jumpTargets.empty());
    auto& coded = Prelinked({C(212, {}, 0, {"\\v[1]"}), C(213, {}, 0, {"\\v[1]"}), C(-1)});
    EXPECT_TRUE(coded[1].jumpTargets.empty());
}

// Which label a jump links to and the loop operations it replays, worked out
// by hand from the rules of the search: the first label of the jump's text in
// the whole list wins (one above the jump before any below it); a jump
// backwards undoes, last first, what the lines between label and jump did to
// the open loops, and a jump forwards does it.
TEST_F(PreLinkTest, LabelSearchRules) {
    constexpr int32_t E = 2000000000;  // passes of a re-entered endless loop
    struct Case {
        const char* rule;
        std::vector<EventCommand> list;
        int jump;
        JT links;
    };
    const std::vector<Case> cases = {
        {"the first of two labels above wins, not the nearer",
         {C(212, {}, 0, {"L"}), C(212, {}, 0, {"L"}), C(213, {}, 0, {"L"}), C(-1)}, 2, {1, 0, 0}},
        {"a label above wins over a nearer one below",
         {C(212, {}, 0, {"L"}), C(213, {}, 0, {"L"}), C(212, {}, 0, {"L"}), C(-1)}, 1, {1, 0, 0}},
        {"with none above, the first label below wins",
         {C(213, {}, 0, {"L"}), C(212, {}, 0, {"L"}), C(212, {}, 0, {"L"}), C(-1)}, 0, {1, 1, 0}},
        {"labels of another text are passed over",
         {C(212, {}, 0, {"M"}), C(213, {}, 0, {"L"}), C(212, {}, 0, {"L"}), C(-1)}, 1, {1, 2, 0}},
        {"texts match byte for byte",
         {C(212, {}, 0, {"l"}), C(212, {}, 0, {"L "}), C(213, {}, 0, {"L"}), C(-1)}, 2, {}},
        {"no label: the jump stays general", {C(213, {}, 0, {"M"}), C(-1)}, 0, {}},
        {"text codes in the jump's label: it stays general",
         {C(212, {}, 0, {"\\v[1]"}), C(213, {}, 0, {"\\v[1]"}), C(-1)}, 1, {}},
        {"a label line without text matches nothing; a jump without text finds an empty label",
         {C(212), C(212, {}, 0, {""}), C(213), C(-1)}, 2, {1, 1, 0}},
        {"backwards out of a loop: one pop",
         {C(212, {}, 0, {"L"}), C(170), C(213, {}, 1, {"L"}), C(498), C(-1)}, 2, {1, 0, 1, -1, -1}},
        {"backwards into a counted loop: re-entered with no pass left",
         {C(179, {3}), C(212, {}, 1, {"L"}), C(498), C(213, {}, 0, {"L"}), C(-1)}, 3, {1, 1, 1, 0, 0}},
        {"backwards into nested loops opened above the label: outermost first",
         {C(170, {}, 1), C(179, {2}, 2), C(212, {}, 3, {"L"}), C(498, {}, 2), C(498, {}, 1), C(213, {}, 0, {"L"}),
          C(-1)},
         5,
         {1, 2, 2, 1, E, 2, 0}},
        {"backwards over a whole loop: entered, then left",
         {C(212, {}, 0, {"L"}), C(170, {}, 2), C(498, {}, 2), C(213, {}, 0, {"L"}), C(-1)}, 3, {1, 0, 2, 2, E, -1, -1}},
        {"backwards past a loop end with no loop open: nothing for it",
         {C(212, {}, 0, {"L"}), C(498), C(213, {}, 0, {"L"}), C(-1)}, 2, {1, 0, 0}},
        {"forwards into an endless loop",
         {C(213, {}, 0, {"L"}), C(170), C(212, {}, 1, {"L"}), C(498), C(-1)}, 0, {1, 2, 1, 0, E}},
        {"forwards out of a loop: one pop",
         {C(170), C(213, {}, 1, {"L"}), C(498), C(212, {}, 0, {"L"}), C(-1)}, 1, {1, 3, 1, -1, -1}},
        {"forwards over a whole loop (count 0): entered, then left",
         {C(213, {}, 0, {"L"}), C(179, {0}, 4), C(498, {}, 4), C(212, {}, 0, {"L"}), C(-1)}, 0, {1, 3, 2, 4, 0, -1, -1}},
        {"each jump of a list finds its own label",
         {C(212, {}, 0, {"A"}), C(213, {}, 0, {"B"}), C(170), C(212, {}, 1, {"B"}), C(213, {}, 1, {"A"}), C(498), C(-1)},
         4,
         {1, 0, 1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        auto& l = Prelinked(c.list);
        EXPECT_EQ(l[c.jump].jumpTargets, c.links);
    }
}

// Jumps far from their label over many loops carry a pair for each loop line
// between; a list's jumps together carry at most 65,536 pairs and four a line,
// and a jump past that stays general (its own search lands it alike).
TEST_F(PreLinkTest, LoopPairsOfAListStayWithinItsShare) {
    constexpr int kLoops = 300, kJumps = 200;
    std::vector<EventCommand> list{C(212, {}, 0, {"L"})};
    for (int k = 0; k < kLoops; ++k) {
        list.push_back(C(170));
        list.push_back(C(498));
    }
    list.insert(list.end(), kJumps, C(213, {}, 0, {"L"}));
    list.push_back(C(-1));
    const size_t share = 65536 + 4 * list.size();
    auto& l = Prelinked(list);
    // Each jump undoes 300 loops: an end opens its loop again, its start closes it.
    const JT& first = l[1 + 2 * kLoops].jumpTargets;
    ASSERT_EQ(first.size(), 3u + 2 * 2 * kLoops);
    EXPECT_EQ((JT(first.begin(), first.begin() + 7)), (JT{1, 0, 2 * kLoops, 0, 2000000000, -1, -1}));
    size_t pairs = 0, general = 0;
    for (int j = 0; j < kJumps; ++j) {
        const JT& jt = l[1 + 2 * kLoops + j].jumpTargets;
        if (jt.empty()) ++general;
        else pairs += static_cast<size_t>(jt[2]);
    }
    EXPECT_LE(pairs, share);
    EXPECT_GT(pairs + 2 * kLoops, share);  // no jump left general that fitted
    EXPECT_GT(general, 0u);
    EXPECT_TRUE(l.back().jumpTargets.empty());
}

TEST_F(PreLinkTest, DatabaseReadByNamesBecomesFast) {
    DataBase saved = g_SystemDB;
    g_SystemDB = DataBase();
    g_SystemDB.kind = DB_KIND_SYSTEM;
    g_SystemDB.types.resize(1);
    g_SystemDB.types[0].name = "Hero";
    g_SystemDB.types[0].dataNames = {"Alice", "Bob"};
    g_SystemDB.types[0].itemNames = {"HP"};
    g_SystemDB.types[0].itemInitialValues = {5};
    g_SystemDB.tables.resize(1);
    g_SystemDB.tables[0].itemCodes = {1000};
    g_SystemDB.tables[0].rows = {DBRecord{{50}, {""}}, DBRecord{{60}, {""}}};
    DB_RebuildNameIndex();

    const int32_t f = (1 << 12) | (1 << 8) | 0x70000;  // read, system database, all by name
    auto& l = Prelinked({C(250, {-1, -1, -1, f, V(4)}, 0, {"", "Hero", "Bob", "HP"}), C(-1)});
    EXPECT_EQ(l[0].Code(), FAST_DB_READ);
    EXPECT_EQ(l[0].intArgs[1], 0);
    EXPECT_EQ(l[0].intArgs[2], 1);
    EXPECT_EQ(l[0].intArgs[3], 0);
    Game_Interpreter in;
    in.StartCommonEventRun(0, -1);
    in.RunFrame();
    EXPECT_EQ(Var(4), 60);

    g_SystemDB = saved;
    DB_RebuildNameIndex();
}

TEST_F(PreLinkTest, ValWatchInTestPlayLeavesNoFastCode) {
    g_TestPlay = 1;
    g_CommonEvents[0].commands = {C(103), C(103), C(121, {V(1), 1, 0, 0}), C(179, {0}), C(498), C(-1)};
    g_CommonEvents[5].commands = {C(106, {}, 0, {"ValWatch: V1"}), C(-1)};
    Interp_PrelinkCommonEvents();
    for (const auto& ce : g_CommonEvents)
        for (const auto& c : ce.commands) {
            EXPECT_LT(c.Code(), INTERP_FAST_FIRST);
            EXPECT_TRUE(c.jumpTargets.empty());
        }
}

// A ".common" load appends events: they are linked as the whole pass links
// them, while the events before keep the links and packed code they have.
TEST_F(PreLinkTest, EventsAddedAfterThePassAreLinkedAlone) {
    const std::vector<EventCommand> list{C(103), C(103), C(179, {0}), C(498), C(121, {V(1), 1, 0, OPT(1, 0)}), C(-1)};
    g_CommonEvents[0].commands = list;
    Interp_PrelinkCommonEvents();
    const size_t had = g_CommonEvents.size();
    const auto before = g_CommonEvents[0].linkedCode;
    ASSERT_TRUE(before);
    g_CommonEvents.resize(had + 2);
    g_CommonEvents[had].commands = list;
    g_CommonEvents[had + 1].commands = list;
    Interp_PrelinkAddedCommonEvents(had);
    EXPECT_EQ(g_CommonEvents[0].linkedCode, before);
    for (size_t i : {had, had + 1}) {
        SCOPED_TRACE(i);
        const auto& l = g_CommonEvents[i].commands;
        EXPECT_EQ(l[0].Code(), FAST_COMMENT_RUN);
        EXPECT_EQ(l[0].jumpTargets, JT{1});
        EXPECT_EQ(l[2].Code(), FAST_SKIP_EMPTY_LOOP);
        EXPECT_EQ(l[2].jumpTargets, JT{3});
        EXPECT_TRUE(g_CommonEvents[i].linkedCode);
    }
    Game_Interpreter in;
    in.StartCommonEventRun(static_cast<int>(had + 1), -1);
    in.RunFrame();
    EXPECT_EQ(Var(1), 1);
}

// In test play a "ValWatch:" line in an added event turns linking off for
// every event, those linked before included, and events added after it stay
// unlinked; the next whole pass decides afresh.
TEST_F(PreLinkTest, ValWatchInAnAddedEventTurnsLinkingOffForAll) {
    g_TestPlay = 1;
    const std::vector<EventCommand> list{C(103), C(103), C(179, {0}), C(498), C(-1)};
    g_CommonEvents[0].commands = list;
    Interp_PrelinkCommonEvents();
    ASSERT_TRUE(g_CommonEvents[0].linkedCode);
    auto linkedAnywhere = [] {
        for (const auto& ce : g_CommonEvents) {
            if (ce.linkedCode) return true;
            for (const auto& c : ce.commands)
                if (c.Code() >= INTERP_FAST_FIRST || !c.jumpTargets.empty()) return true;
        }
        return false;
    };
    const size_t had = g_CommonEvents.size();
    g_CommonEvents.resize(had + 2);
    g_CommonEvents[had].commands = list;
    g_CommonEvents[had + 1].commands = {C(106, {}, 0, {"ValWatch: V1"}), C(-1)};
    Interp_PrelinkAddedCommonEvents(had);
    EXPECT_FALSE(linkedAnywhere());
    g_CommonEvents.resize(had + 3);
    g_CommonEvents[had + 2].commands = list;
    Interp_PrelinkAddedCommonEvents(had + 2);
    EXPECT_FALSE(linkedAnywhere());
    // Without the line, the whole pass links again, and so do later loads.
    g_CommonEvents[had + 1].commands = {C(-1)};
    Interp_PrelinkCommonEvents();
    EXPECT_TRUE(g_CommonEvents[had + 2].linkedCode);
    g_CommonEvents.resize(had + 4);
    g_CommonEvents[had + 3].commands = list;
    Interp_PrelinkAddedCommonEvents(had + 3);
    EXPECT_EQ(g_CommonEvents[had + 3].commands[2].Code(), FAST_SKIP_EMPTY_LOOP);
}

TEST_F(PreLinkTest, RunningThePassTwiceGivesTheSameLinks) {
    std::vector<EventCommand> list{C(103),          C(103), C(179, {0}),  C(498), C(170), C(176, {}, 1),
                                   C(171, {}, 1),   C(498), C(111, {1, V(1), 5, 2}), C(401, {1}),
                                   C(121, {V(2), V(3), 2, OPT(1, 2)}, 1), C(420, {0}), C(499),
                                   C(212, {}, 0, {"A"}), C(213, {}, 0, {"A"}), C(-1)};
    g_CommonEvents[0].commands = list;
    Interp_PrelinkCommonEvents();
    const auto first = g_CommonEvents[0].commands;
    Interp_PrelinkCommonEvents();
    const auto& second = g_CommonEvents[0].commands;
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].intArgs, second[i].intArgs);
        EXPECT_EQ(first[i].jumpTargets, second[i].jumpTargets);
        EXPECT_EQ(first[i].varPointers, second[i].varPointers);
    }
}

TEST_F(PreLinkTest, FastCodesByHand) {
    // 210021: t -= a - b with t = 10, a = 7, b = 2, linked as the pass would.
    EventCommand calc = C(210021, {V(1), 7, 2, OPT(2, 1)});
    calc.varPointers = {&g_Variables.intSets[0][1], nullptr, nullptr};
    SetVar(1, 10);
    std::vector<EventCommand> list{calc, C(-1)};
    Game_Interpreter in;
    in.StartExternalRun(&list, -1, 0);
    in.RunFrame();
    EXPECT_EQ(Var(1), 5);

    // Wrapping without a clamp, and the one quotient that does not fit.
    EXPECT_EQ(Fast_Add(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(Fast_Mul(65536, 65536), 0);
    EXPECT_EQ(Fast_Div(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(Fast_Mod(INT32_MIN, -1), 0);
    EXPECT_EQ(Fast_Div(-7, 2), -3);
}

TEST_F(PreLinkTest, FastDatabaseWriteOperationsAndNegativeData) {
    DataBase saved = g_UserDB;
    g_UserDB = DataBase();
    g_UserDB.kind = DB_KIND_USER;
    g_UserDB.types.resize(1);
    g_UserDB.tables.resize(1);
    g_UserDB.tables[0].itemCodes = {1000};
    g_UserDB.tables[0].rows = {DBRecord{{17}, {""}}};
    DB_RebuildNameIndex();

    // Operation 5 (remainder) by 0 sets the cell to 0.
    const int32_t f = (5 << 4) | (2 << 8);
    auto& l = Prelinked({C(250, {0, 0, 0, f, V(9)}), C(250, {0, V(8), 0, f, 3}), C(-1)});
    ASSERT_EQ(l[0].Code(), FAST_DB_WRITE);
    Game_Interpreter in;
    in.StartCommonEventRun(0, -1);
    SetVar(8, -1);
    in.RunFrame();
    EXPECT_EQ(g_UserDB.tables[0].rows[0].ints[0], 0);
    ASSERT_EQ(reports.size(), 1u);  // the negative data number of the second
    EXPECT_EQ(reports[0][0], "DB操作：データ番号がマイナスです！ => データ -1");

    // A data number far past the rows is never grown to.
    reports.clear();
    SetVar(8, 2000000000);
    in.StartCommonEventRun(0, -1);
    in.RunFrame();
    EXPECT_EQ(g_UserDB.tables[0].rows.size(), 1u);

    g_UserDB = saved;
    DB_RebuildNameIndex();
}
