// Structure the pre-link pass leaves in common events, and the fast codes run
// by hand-built commands.
#include "InterpTestWorld.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/CmdServices.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameVariables.h"
#include "interpreter/LineKinds.h"
#include "interpreter/PreLink.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

using PreLinkTest = InterpWorld;

namespace {

const std::string kGuardReport = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";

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

// Every jump whose label is found links, however many jumps a list holds and
// however far they go: a list of thousands of jumps each passing hundreds of
// loops links them all, each in a few numbers, and they land where their
// label is.
TEST_F(PreLinkTest, EveryJumpLinksWhateverTheListsLength) {
    constexpr int kLoops = 300, kJumps = 3000;
    std::vector<EventCommand> list{C(212, {}, 0, {"L"})};
    for (int k = 0; k < kLoops; ++k) {
        list.push_back(C(170));
        list.push_back(C(498));
    }
    for (int j = 0; j < kJumps; ++j) list.push_back(C(213, {}, 0, {j % 2 ? "L" : "E"}));
    list.push_back(C(212, {}, 0, {"E"}));
    list.push_back(C(-1));
    const int first = 1 + 2 * kLoops, end = first + kJumps;
    auto& l = Prelinked(list);
    for (int j = 0; j < kJumps; ++j) {
        const JT& jt = l[first + j].jumpTargets;
        ASSERT_GE(jt.size(), 3u) << j;
        EXPECT_LE(jt.size(), 3u + 2 * INTERP_JUMP_PAIRS_KEPT) << j;
        EXPECT_EQ(jt[1], j % 2 ? 0 : end) << j;
    }
    // The last jump back to the top, run: it lands on the label, with the
    // loops it passes over opened and closed again, so none is left open.
    Game_Interpreter in;
    in.StartCommonEventRun(0, -1);
    in.line = end - 1;
    in.currentCommand = &l[end - 1];
    in.loopIndents = {3};
    in.loopCounts = {4};
    Cmd_JumpToLabel(in);
    EXPECT_EQ(in.line, 0);
    EXPECT_EQ(in.loopIndents, std::vector<int>{3});
    EXPECT_EQ(in.loopCounts, std::vector<int>{4});
}

namespace {
constexpr int32_t kEndless = 2000000000;

// n empty endless loops at an indent: 2n loop lines for a jump to pass over.
std::vector<EventCommand> EmptyLoops(int n, int indent) {
    std::vector<EventCommand> l;
    for (int k = 0; k < n; ++k) {
        l.push_back(C(170, {}, indent));
        l.push_back(C(498, {}, indent));
    }
    return l;
}

std::vector<EventCommand> Cat(std::initializer_list<std::vector<EventCommand>> parts) {
    std::vector<EventCommand> l;
    for (const auto& p : parts) l.insert(l.end(), p.begin(), p.end());
    l.push_back(C(-1));
    return l;
}

// Where a jump lands and the loops open after it, what it drew from the
// frame's work meter, and what the frame's count of commands holds after it.
struct Jumped {
    int line;
    std::vector<int> indents, counts;
    int64_t charged;
    int commands;
};

// The roads of a jump: the linked list with its packed code, a copy of the
// linked list (the links without the packed code), an unlinked common event
// as the pass leaves one (the kinds of its lines beside it), and the search
// of an unlinked list the run was handed (its lines' own records walked).
enum class Road { Linked, Copy, Unlinked, Search };
constexpr Road kRoads[] = {Road::Linked, Road::Copy, Road::Unlinked, Road::Search};
const char* RoadName(Road r) {
    return r == Road::Linked     ? "linked"
           : r == Road::Copy     ? "copy of a linked list"
           : r == Road::Unlinked ? "unlinked, with its kinds"
                                 : "search";
}

Jumped JumpOn(Road road, const std::vector<EventCommand>& list, int at, std::vector<int> indents,
              std::vector<int> counts) {
    g_CommonEvents[0].commands = list;
    g_CommonEvents[0].linkedCode.reset();
    g_CommonEvents[0].lineKinds.reset();
    if (road == Road::Linked || road == Road::Copy) Interp_PrelinkCommonEvents();
    if (road == Road::Unlinked) {
        auto kinds = std::make_shared<Interp_LineKinds>();
        Interp_FillLineKinds(*kinds, g_CommonEvents[0].commands);
        g_CommonEvents[0].lineKinds = std::move(kinds);
    }
    Game_Interpreter in;
    if (road == Road::Copy) in.StartOwnRun(g_CommonEvents[0].commands, -1, 0);
    else if (road == Road::Search) in.StartExternalRun(&g_CommonEvents[0].commands, -1, 0);
    else in.StartCommonEventRun(0, -1);
    in.line = at;
    in.currentCommand = &in.CommandList()->at(static_cast<size_t>(at));
    in.loopIndents = std::move(indents);
    in.loopCounts = std::move(counts);
    g_CommandsThisFrame = 0;
    g_CommandWorkThisFrame = 0;
    {
        // As the dispatcher runs it: what its primitives do is charged.
        ScriptWorkScope command;
        EXPECT_TRUE(Cmd_JumpToLabel(in));
    }
    return {in.line, in.loopIndents, in.loopCounts, g_CommandWorkThisFrame, g_CommandsThisFrame};
}
}  // namespace

// A jump lands on its label with the loops open as the loop lines between
// would leave them, worked out by hand, on every road: near its label (its
// pairs replayed) and past many loops (what they come to, done in the loops
// it closes and opens). A branch end is no loop end: a jump over an if-block
// inside a loop keeps its loop.
TEST_F(PreLinkTest, JumpsLandAndMoveTheLoopsAlikeOnEveryRoad) {
    constexpr int32_t E = kEndless;
    const std::vector<EventCommand> branch = {C(111, {1, V(1), 3, 0x10 | 4}, 1), C(401, {1}, 1),
                                              C(121, {V(2), 1, 0, OPT(1, 0)}, 2), C(499, {}, 1)};
    struct Case {
        const char* rule;
        std::vector<EventCommand> list;
        int jump;
        std::vector<int> indents, counts;  // open before the jump
        int line;
        std::vector<int> indentsAfter, countsAfter;
    };
    const std::vector<Case> cases = {
        {"backwards over many whole loops: nothing changes",
         Cat({{C(212, {}, 0, {"L"})}, EmptyLoops(10, 0), {C(213, {}, 0, {"L"})}}), 21, {5}, {7}, 0, {5}, {7}},
        {"forwards out of an endless loop over many loops: it is closed",
         Cat({{C(170), C(213, {}, 1, {"M"})}, EmptyLoops(10, 1), {C(498), C(212, {}, 0, {"M"})}}), 1, {0}, {E}, 23, {}, {}},
        {"backwards into a counted loop that ended above: no pass left",
         Cat({{C(179, {3}), C(212, {}, 1, {"L"})}, EmptyLoops(10, 1), {C(498), C(213, {}, 0, {"L"})}}), 23, {}, {}, 1,
         {0}, {0}},
        {"forwards into nested loops: outermost first",
         Cat({{C(213, {}, 0, {"L"})}, EmptyLoops(10, 0),
              {C(170), C(179, {2}, 1), C(212, {}, 2, {"L"}), C(498, {}, 1), C(498)}}),
         0, {}, {}, 23, {0, 1}, {E, 0}},
        {"backwards out of nested loops to a label above them",
         Cat({{C(212, {}, 0, {"L"}), C(170), C(179, {2}, 1)}, EmptyLoops(10, 2),
              {C(213, {}, 2, {"L"}), C(498, {}, 1), C(498)}}),
         23, {0, 1}, {E, 1}, 0, {}, {}},
        {"from one loop into the next: closes one, opens the other",
         Cat({{C(170), C(213, {}, 1, {"M"})}, EmptyLoops(10, 1), {C(498), C(179, {4}), C(212, {}, 1, {"M"}), C(498)}}),
         1, {0}, {E}, 24, {0}, {0}},
        {"forwards past loop ends with no loop open: each closes one",
         Cat({{C(213, {}, 0, {"L"})}, EmptyLoops(10, 0), {C(498), C(498), C(212, {}, 0, {"L"})}}), 0, {0, 1, 2},
         {E, E, E}, 23, {0}, {E}},
        {"backwards past loop ends with no loop open: nothing for them",
         Cat({{C(212, {}, 0, {"L"}), C(498), C(498)}, EmptyLoops(10, 0), {C(213, {}, 0, {"L"})}}), 23, {0}, {E}, 0,
         {0}, {E}},
        {"backwards inside a counted loop over an if-block: the loop stays",
         Cat({{C(179, {5}), C(212, {}, 1, {"L"})}, branch, EmptyLoops(10, 1), {C(213, {}, 1, {"L"}), C(498)}}), 26, {0},
         {3}, 1, {0}, {3}},
        {"forwards inside a counted loop over an if-block: the loop stays",
         Cat({{C(179, {5}), C(213, {}, 1, {"M"})}, branch, EmptyLoops(10, 1), {C(212, {}, 1, {"M"}), C(498)}}), 1, {0},
         {3}, 26, {0}, {3}},
        {"near: backwards inside a loop over an if-block",
         Cat({{C(179, {5}), C(212, {}, 1, {"L"})}, branch, {C(213, {}, 1, {"L"}), C(498)}}), 6, {0}, {3}, 1, {0}, {3}},
        {"near: forwards inside a loop over an if-block",
         Cat({{C(179, {5}), C(213, {}, 1, {"M"})}, branch, {C(212, {}, 1, {"M"}), C(498)}}), 1, {0}, {3}, 6, {0}, {3}},
    };
    for (const auto& c : cases) {
        for (Road road : kRoads) {
            SCOPED_TRACE(std::string(c.rule) + ", " + RoadName(road));
            ASSERT_EQ(c.list[static_cast<size_t>(c.jump)].Code(), 213);
            const Jumped j = JumpOn(road, c.list, c.jump, c.indents, c.counts);
            EXPECT_EQ(j.line, c.line);
            EXPECT_EQ(j.indents, c.indentsAfter);
            EXPECT_EQ(j.counts, c.countsAfter);
            if (road == Road::Linked) {
                const JT& jt = g_CommonEvents[0].commands[static_cast<size_t>(c.jump)].jumpTargets;
                EXPECT_FALSE(jt.empty());
                EXPECT_LE(jt.size(), 3u + 2 * INTERP_JUMP_PAIRS_KEPT);
            }
        }
    }
    // Near its label a jump over an if-block inside its loop carries no pair.
    EXPECT_EQ(Prelinked(cases[10].list)[6].jumpTargets, (JT{1, 1, 0}));
    EXPECT_EQ(Prelinked(cases[11].list)[1].jumpTargets, (JT{1, 6, 0}));
}

// What a jump does besides being a command goes on the frame's work meter,
// never on its count of commands: the lines the list's label index looks at
// once (from the top to the end) and the label texts it hashes, the jump's
// text it looks up, the pairs a near jump replays, and the loops a far one
// closes and opens (and the loop parents it follows), never the lines it
// passes over.
TEST_F(PreLinkTest, AJumpsWorkGoesOnTheMeterNotOnTheCount) {
    const auto far = Cat({{C(212, {}, 0, {"L"})}, EmptyLoops(10, 0), {C(213, {}, 0, {"L"})}});
    const auto intoNext =
        Cat({{C(170), C(213, {}, 1, {"M"})}, EmptyLoops(10, 1), {C(498), C(179, {4}), C(212, {}, 1, {"M"}), C(498)}});
    const auto near = Cat({{C(212, {}, 0, {"L"}), C(170), C(213, {}, 1, {"L"}), C(498)}});
    const auto missing = Cat({{C(212, {}, 0, {"L"})}, EmptyLoops(10, 0), {C(213, {}, 0, {"M"})}});
    struct Case {
        const char* what;
        const std::vector<EventCommand>* list;
        int jump;
        int linked, copy, unlinked, search;
    };
    // Unlinked, a jump to a text without codes builds the list's index: 70
    // to begin it, a line 1 through the kinds of the lines and 5 through
    // their records, the end command too, 16 a label, jump or loop start it
    // keeps, and its label's text hashed (1 unit for 1 to 12 bytes); then
    // looks its text up: 108 for the lookup's own steps, 1 for the hash, 1
    // for each label of its hash compared (a 1-byte text scanned costs under
    // a unit); and, landing, finds the jump's own entry by halves (a unit
    // for each binary digit of the entries' count). A copy's walk: 140 to
    // begin it and 1 a line, through the kinds its run made.
    const Case cases[] = {
        // 23 lines, 12 kept (the label, 10 loop starts, the jump) and "L"
        // indexed (70 + 23 or 115 + 192 + 1), "L" looked up (110), 12
        // entries (4); no loop changes. The copy knows its label and looks at
        // lines 0 to 21 (140 + 22).
        {"backwards over 10 loops", &far, 21, 0, 140 + 22, 70 + 23 + 192 + 1 + 110 + 4,
         70 + 115 + 192 + 1 + 110 + 4},
        // One loop closed and one opened: their parents followed once on
        // the linked road, both paths up to the common root on the index (2
        // parents at 1.5: 3); 27 lines, 14 kept (12 loop starts, the jump and
        // the label) and "M" indexed (70 + 27 or 135 + 224 + 1), "M" looked
        // up (110), 14 entries (4). The copy looks at lines 0 to 24 (140 + 25).
        {"out of a loop into the next", &intoNext, 1, 1 + 2, 140 + 25 + 2, 70 + 27 + 224 + 1 + 110 + 4 + 3 + 2,
         70 + 135 + 224 + 1 + 110 + 4 + 3 + 2},
        // One pair; the index follows the jump's loop up (1 parent at 1.5,
        // rounded up: 2) and closes it (1); 5 lines, 3 kept and "L" indexed
        // (70 + 5 or 25 + 48 + 1), "L" looked up (110), 3 entries (2).
        {"backwards out of a loop, near", &near, 2, 1, 1, 70 + 5 + 48 + 1 + 110 + 2 + 2 + 1,
         70 + 25 + 48 + 1 + 110 + 2 + 2 + 1},
        // Linked, the list's labels say no label can match; without them the
        // index says so: 23 lines, 12 kept and "L" indexed, "M" looked up (109:
        // its own steps and the hash; no label of its hash to compare, no
        // landing). The copy's own run indexes its list through its kinds.
        {"to a label nowhere", &missing, 21, 0, 70 + 23 + 192 + 1 + 109, 70 + 23 + 192 + 1 + 109,
         70 + 115 + 192 + 1 + 109},
    };
    for (const Case& c : cases) {
        for (Road road : kRoads) {
            SCOPED_TRACE(std::string(c.what) + ", " + RoadName(road));
            const Jumped j = JumpOn(road, *c.list, c.jump, {0}, {kEndless});
            const int expected = road == Road::Linked     ? c.linked
                                 : road == Road::Copy     ? c.copy
                                 : road == Road::Unlinked ? c.unlinked
                                                          : c.search;
            EXPECT_EQ(j.charged, expected);
            // The jump was handed no command's count here, and its work
            // added none: a script reading the count sees commands only.
            EXPECT_EQ(j.commands, 0);
            EXPECT_EQ(g_Variables.GetSystemVar(108), 0);
            g_CommandsThisFrame += 3;
            EXPECT_EQ(g_Variables.GetSystemVar(108), 3);
        }
    }
}

// A jump by text draws, beside the expansion of its own text (J) and the
// 60 a jump's text with codes draws for being expanded, the list's label
// index built once (70 to begin it, a line 1 through the kinds of the
// lines and 5 through their records, the end command too, 16 a label or
// jump kept, and each label text hashed: a unit for 1 to 12 bytes; a text
// the index met before compared with its first label, a unit, and not
// scanned again) and its text looked up (the lookup's own steps, its 5
// bytes scanned under a unit: 108; its expansion hashed: 1; the plain label
// of that hash compared: 1). Of the labels whose texts have codes, only
// those above the first plain match are expanded, each text once: the
// first "\\s[1]y" (making 65,537 bytes, A) and 100 for it looked at (its
// length is not the jump's: nothing compared); the "\\s[1]z" below "a"
// never is. 7 lines, 6 kept and 7 label units indexed; landing, the jump's
// entry found among 6 by halves (3).
TEST_F(PreLinkTest, AJumpByTextMetersTheIndexAndTheLabelsItExpands) {
    g_Variables.WriteString(3000001, nullptr, std::string(65536, 'x'));
    g_Variables.WriteString(3000002, nullptr, "a");
    const uint64_t J = ExpansionUnits("\\s[2]"), A = ExpansionUnits("\\s[1]y");
    const auto expected = [&](int perLine) { return J + 60 + (70 + 7 * perLine + 6 * 16 + 7) + 110 + A + 100 + 3; };
    // The long value's making is on the meter: expanding "\\s[1]z" too would show.
    EXPECT_GT(ExpansionUnits("\\s[1]z"), 65536 / INTERP_TEXT_COPY_BYTES_PER_UNIT);
    const auto list = Cat({{C(212, {}, 0, {"\\s[1]y"}), C(212, {}, 0, {"\\s[1]y"}), C(212, {}, 0, {"\\s[1]y"}),
                            C(212, {}, 0, {"a"}), C(212, {}, 0, {"\\s[1]z"}), C(213, {}, 0, {"\\s[2]"})}});
    for (Road road : kRoads) {
        SCOPED_TRACE(RoadName(road));
        const Jumped j = JumpOn(road, list, 5, {}, {});
        EXPECT_EQ(j.line, 3);
        EXPECT_EQ(static_cast<uint64_t>(j.charged), expected(road == Road::Search ? 5 : 1));
        EXPECT_EQ(j.commands, 0);
    }
}

// A script that jumps back and forth over many loops for ever meets the
// guard once it has run the frame's budget of commands, on the linked road
// and on the search alike: a round is three commands (a jump goes on after
// its label), whatever the lines its search looks at.
TEST_F(PreLinkTest, ALoopOfFarJumpsMeetsTheGuardAfterItsCommands) {
    constexpr int kBudget = 20000;
    // Line 0 "L", 1 counts the rounds, 2 jumps to "M" at 803, 804 back to "L".
    const auto list = Cat({{C(212, {}, 0, {"L"}), C(121, {V(1), 1, 0, OPT(1, 0)}), C(213, {}, 0, {"M"})},
                           EmptyLoops(400, 0), {C(212, {}, 0, {"M"}), C(213, {}, 0, {"L"})}});
    for (Road road : {Road::Linked, Road::Search}) {
        SCOPED_TRACE(RoadName(road));
        TearDown();
        SetUp();
        g_InterpCommandBudget = kBudget;
        g_CommonEvents[2].commands = list;
        if (road == Road::Linked) Interp_PrelinkCommonEvents();
        Game_Interpreter in;
        in.StartCommonEventRun(2, -1);
        extra = {&in};
        const size_t reportsBefore = reports.size();
        RunFrames(1);
        ASSERT_EQ(reports.size(), reportsBefore + 1);
        EXPECT_EQ(reports.back()[0], kGuardReport);
        EXPECT_GE(Var(1), kBudget / 3 - 1);
        EXPECT_LE(Var(1), kBudget / 3 + 1);
        // The search's lines went on the meter, far from its bound.
        if (road == Road::Search) {
            EXPECT_GT(g_CommandWorkThisFrame, kBudget);
        }
        EXPECT_LT(g_CommandWorkThisFrame, g_InterpWorkBudget);
        extra.clear();
    }
}

// A jump by text that the frame's meter cannot afford stops between two
// labels with codes and goes on from there at the next frame, with its text
// as it was expanded when it began, landing where one frame would have.
// Line 0 jumps to "\\s[3]" (= "qf7", J units and 60 for expanding a
// jump's text with codes); lines 1 to 200 are 100
// labels "\\s[1]a0" to "\\s[1]j9" (= "qa0" to "qj9", E units each: the
// letter after each code ends its walks at once), each followed by V2 += 1;
// line 201 ends. The index (the lines' records walked: the list was put in
// place by hand, without the pass): 70 to begin, 202 lines at 5, 101 kept
// at 16 (the jump and the labels) and 100 label texts hashed (2,796); the lookup
// finds no plain "qf7" (109: its own steps and the hash); each label with
// codes looked at costs E + 100 (its 3 bytes compared: under a unit). With a
// meter of J + 60 + 2,905 + 10 (E + 100)
// the first frame stops before label 10; the
// second, as a known spender with the whole meter, does label 10 and stops
// before label 10 + ceil(meter / (E + 100)); the third does as many; the
// fourth lands on label 57 (line 115) and runs the 43 additions after it.
// String 3 set to "qa3" after the first frame changes nothing: a run begun
// anew lands on line 7 and adds 97. A copy (what a saved and loaded run is) holds no search.
TEST_F(PreLinkTest, AJumpTheMeterCannotAffordGoesOnAtTheNextFrameAndLandsTheSame) {
    std::vector<EventCommand> body{C(213, {}, 0, {"\\s[3]"})};
    for (int k = 0; k < 100; ++k) {
        body.push_back(C(212, {}, 0, {"\\s[1]" + std::string{static_cast<char>('a' + k / 10), static_cast<char>('0' + k % 10)}}));
        body.push_back(C(121, {V(2), 1, 0, OPT(1, 0)}));
    }
    const auto list = Cat({body});
    ASSERT_EQ(list.size(), 202u);
    const auto run = [&](const std::string& target, uint64_t budget) {
        TearDown();
        SetUp();
        g_Variables.WriteString(3000001, nullptr, "q");
        g_Variables.WriteString(3000003, nullptr, target);
        g_InterpWorkBudget = static_cast<int>(budget);
        g_CommonEvents[2].commands = list;
    };
    run("qf7", INTERP_WORK_BUDGET);
    const uint64_t J = ExpansionUnits("\\s[3]"), E = ExpansionUnits("\\s[1]a0");
    ASSERT_EQ(ExpansionUnits("\\s[1]f7"), E);
    const uint64_t budget = J + 60 + 2905 + 10 * (E + 100);
    const uint64_t perFrame = (budget + E + 99) / (E + 100);
    const uint64_t second = 10 + perFrame, third = second + perFrame;
    ASSERT_LT(third, 57u);
    ASSERT_GE(third + perFrame, 58u);
    for (const char* target : {"qf7", "qa3"}) {
        SCOPED_TRACE(std::string("one frame, ") + target);
        run(target, INTERP_WORK_BUDGET);
        Game_Interpreter in;
        in.StartCommonEventRun(2, -1);
        extra = {&in};
        RunFrames(1);
        EXPECT_TRUE(in.IsIdle());
        EXPECT_EQ(Var(2), std::string(target) == "qf7" ? 43 : 97);
        extra.clear();
    }
    run("qf7", budget);
    Game_Interpreter in;
    in.StartCommonEventRun(2, -1);
    extra = {&in};
    RunFrames(1);
    EXPECT_EQ(in.line, 0);
    ASSERT_TRUE(in.labelSearch);
    EXPECT_TRUE(in.labelSearch->indexed);
    EXPECT_EQ(in.labelSearch->next, 10u);
    EXPECT_EQ(static_cast<uint64_t>(g_CommandWorkThisFrame), budget);
    Game_Interpreter copy = in;
    EXPECT_FALSE(copy.labelSearch);
    g_Variables.WriteString(3000003, nullptr, "qa3");
    RunFrames(1);
    EXPECT_EQ(in.line, 0);
    ASSERT_TRUE(in.labelSearch);
    EXPECT_EQ(in.labelSearch->next, second);
    EXPECT_EQ(Var(2), 0);
    RunFrames(1);
    ASSERT_TRUE(in.labelSearch);
    EXPECT_EQ(in.labelSearch->next, third);
    EXPECT_EQ(Var(2), 0);
    RunFrames(1);
    EXPECT_FALSE(in.labelSearch);
    EXPECT_TRUE(in.IsIdle());
    EXPECT_EQ(Var(2), 43);
    EXPECT_TRUE(reports.empty());
    extra.clear();
}

// The heaviest frame of searches a game could ship, far from the bound: a
// page of 500 comments whose counted loop of 12,000 passes each jumps to
// the next line's label draws a small part of the frame's meter: the page's
// label index built once (70 to begin, its 507 lines at 1 through the
// kinds of the lines its run made, 4 lines kept at
// 16: the labels, the loop's start and the jump; "top" and "n" hashed, 1
// each), each jump looking "n" up (108 for its own steps, 1 for the hash, 1
// for its label compared) and its own entry among 4 (3) with no loop to change, and
// each loop end but the last looking back 4 lines for its loop's start. The page runs whole in one frame, its count of
// commands as it always was: the main interpreter's pass, this one's pass,
// its label, the 500 comments, the loop's start, 3 commands a pass (a jump
// goes on after its label), and its pass after the end command.
TEST_F(PreLinkTest, AHeavyFrameOfSearchesDrawsUnderATenthOfTheMeter) {
    constexpr int kPasses = 12000;
    std::vector<EventCommand> page{C(212, {}, 0, {"top"})};
    page.insert(page.end(), 500, C(103, {}, 0, {"a comment"}));
    const std::vector<EventCommand> rest = {C(179, {kPasses}), C(121, {V(1), 1, 0, OPT(1, 0)}, 1),
                                            C(213, {}, 1, {"n"}), C(212, {}, 1, {"n"}), C(498)};
    page.insert(page.end(), rest.begin(), rest.end());
    page.push_back(C(-1));
    Game_Interpreter in;
    in.StartOwnRun(page, 0, -1);
    extra = {&in};
    RunFrames(1);
    extra.clear();
    EXPECT_EQ(Var(1), kPasses);
    EXPECT_TRUE(in.IsIdle());
    EXPECT_EQ(g_CommandWorkThisFrame, 70 + 507 + 4 * 16 + 1 + 1 + kPasses * (110 + 3) + (kPasses - 1) * 4);
    EXPECT_LT(g_CommandWorkThisFrame, INTERP_WORK_BUDGET / 10);
    EXPECT_EQ(g_CommandsThisFrame, 1 + 1 + 1 + 500 + 1 + 3 * kPasses + 1);
    EXPECT_TRUE(reports.empty());
}

// An unlinked list's jump by text finds its label and the loops it changes
// through the list's label index, its text plain or with codes. Both land,
// worked out by hand, on the same line with the same loops open: the first
// label of the text in the list, the loops open at the jump closed down to
// the lowest depth met between jump and label (forwards, one more for each
// loop end met with no loop open), and the loops open at the label above
// that depth opened, outermost first. A label whose text has codes above
// the first plain one is expanded to judge.
TEST_F(PreLinkTest, TheLabelIndexLandsAndMovesTheLoopsAsTheWalkDoes) {
    constexpr int32_t E = kEndless;
    g_Variables.WriteString(3000001, nullptr, "L");
    const EventCommand coded = C(212, {}, 0, {"\\s[1]"});  // becomes "L"
    const std::vector<EventCommand> branch = {C(111, {1, V(1), 3, 0x10 | 4}, 2), C(401, {1}, 2),
                                              C(121, {V(2), 1, 0, OPT(1, 0)}, 3), C(499, {}, 2)};
    struct Case {
        const char* rule;
        std::vector<EventCommand> list;
        int jump;
        std::vector<int> indents, counts;  // open before the jump
        int line;
        std::vector<int> indentsAfter, countsAfter;
    };
    const std::vector<Case> cases = {
        {"forwards over 9 loops into three nested ones: outermost first",
         Cat({{C(213, {}, 0, {"L"})}, EmptyLoops(9, 0),
              {C(170), C(179, {2}, 1), C(170, {}, 2), C(212, {}, 3, {"L"}), C(498, {}, 2), C(498, {}, 1), C(498)}}),
         0, {}, {}, 22, {0, 1, 2}, {E, 0, E}},
        {"backwards out of three nested loops over 9 inside them",
         Cat({{C(212, {}, 0, {"L"}), C(170), C(179, {3}, 1), C(170, {}, 2)}, EmptyLoops(9, 3),
              {C(213, {}, 3, {"L"}), C(498, {}, 2), C(498, {}, 1), C(498)}}),
         22, {0, 1, 2}, {E, 2, E}, 0, {}, {}},
        {"forwards from an inner loop into the next under one outer loop: the outer stays",
         Cat({{C(179, {5}), C(170, {}, 1), C(213, {}, 2, {"L"})}, EmptyLoops(9, 2),
              {C(498, {}, 1), C(179, {4}, 1), C(212, {}, 2, {"L"}), C(498, {}, 1), C(498)}}),
         2, {0, 1}, {3, E}, 23, {0, 1}, {3, 0}},
        {"backwards from an inner loop into the one before it under one outer loop",
         Cat({{C(179, {5}), C(170, {}, 1), C(212, {}, 2, {"L"}), C(498, {}, 1)}, EmptyLoops(9, 1),
              {C(179, {4}, 1), C(213, {}, 2, {"L"}), C(498, {}, 1), C(498)}}),
         23, {0, 1}, {3, 2}, 2, {0, 1}, {3, E}},
        {"forwards past 3 loop ends with no loop open: each closes one",
         Cat({{C(213, {}, 0, {"L"}), C(498), C(498), C(498)}, EmptyLoops(9, 0), {C(212, {}, 0, {"L"})}}), 0,
         {0, 1, 2, 3}, {E, E, E, E}, 22, {0}, {E}},
        {"backwards past loop ends with no loop open: nothing for them",
         Cat({{C(212, {}, 0, {"L"}), C(498), C(498)}, EmptyLoops(9, 0), {C(213, {}, 0, {"L"})}}), 21, {0}, {E}, 0,
         {0}, {E}},
        {"forwards inside a loop over an if-block and 9 loops: the loop stays",
         Cat({{C(179, {5}), C(170, {}, 1), C(213, {}, 2, {"L"})}, branch, EmptyLoops(9, 2),
              {C(212, {}, 2, {"L"}), C(498, {}, 1), C(498)}}),
         2, {0, 1}, {3, E}, 25, {0, 1}, {3, E}},
        {"the first of two labels below wins: out of one loop into a counted one",
         Cat({{C(170), C(213, {}, 1, {"L"}), C(498), C(179, {2}), C(212, {}, 1, {"L"}), C(498),
               C(212, {}, 0, {"L"})}}),
         1, {0}, {E}, 4, {0}, {0}},
        {"a label with codes above the plain ones wins, out of the jump's loop",
         Cat({{coded, C(170), C(212, {}, 1, {"L"}), C(213, {}, 1, {"L"}), C(498), C(212, {}, 0, {"L"})}}), 3, {0},
         {E}, 0, {}, {}},
        {"a label with codes below the first plain one changes nothing",
         Cat({{C(170), C(212, {}, 1, {"L"}), coded, C(213, {}, 1, {"L"}), C(498)}}), 3, {0}, {E}, 1, {0}, {E}},
        {"no label of the text: the run goes on, its loops as they were",
         Cat({{C(212, {}, 0, {"M"}), C(170), C(213, {}, 1, {"L"}), C(498)}}), 2, {0}, {E}, 2, {0}, {E}},
    };
    for (const auto& c : cases) {
        for (const char* jumpText : {"L", "\\s[1]"}) {
            SCOPED_TRACE(std::string(c.rule) + ", jump to " + jumpText);
            std::vector<EventCommand> list = c.list;
            ASSERT_EQ(list[static_cast<size_t>(c.jump)].Code(), 213);
            list[static_cast<size_t>(c.jump)].stringArgs = {jumpText};
            const Jumped j = JumpOn(Road::Search, list, c.jump, c.indents, c.counts);
            EXPECT_EQ(j.line, c.line);
            EXPECT_EQ(j.indents, c.indentsAfter);
            EXPECT_EQ(j.counts, c.countsAfter);
        }
    }
}

// Where a jump by text lands, its text written plainly ("L", searched in an
// unlinked list) or through a code ("\\s[1]", = "L", searched on every
// road): on the first label, in the list's
// order, whose text is or becomes "L" (above the jump, else below it), a
// label with codes being what it becomes when the jump runs ("\\s[1]",
// "\\s[1]\\s[9]" = "L", "\\s[2]" = "M"), inside a branch or not; with no such
// label the run goes on after the jump.
TEST_F(PreLinkTest, AJumpByTextLandsOnTheFirstLabelThatIsOrBecomesItsText) {
    g_Variables.WriteString(3000001, nullptr, "L");
    g_Variables.WriteString(3000002, nullptr, "M");
    const auto label = [](const char* text, int indent = 0) { return C(212, {}, indent, {text}); };
    const EventCommand jump = C(213, {}, 0, {"?"});
    const EventCommand branch = C(111, {1, V(1), 3, 0x10 | 4});
    struct Case {
        const char* rule;
        std::vector<EventCommand> list;
        int jump, line;
    };
    const std::vector<Case> cases = {
        {"the first of two above", Cat({{label("L"), label("M"), label("L"), jump}}), 3, 0},
        {"the first of two below", Cat({{jump, label("M"), label("L"), label("L")}}), 0, 2},
        {"above before below", Cat({{label("M"), label("L"), jump, label("L")}}), 2, 1},
        {"none: after the jump", Cat({{label("M"), jump, label("M"), label("l"), label("L ")}}), 1, 1},
        {"inside a branch above", Cat({{branch, C(401, {1}), label("L", 1), C(499), jump}}), 4, 2},
        {"inside a branch below", Cat({{jump, branch, C(401, {1}), label("L", 1), C(499), label("L")}}), 0, 3},
        {"a label with codes becoming the text, above a plain one",
         Cat({{label("\\s[1]"), label("L"), jump}}), 2, 0},
        {"a label with codes becoming another text, above a plain one",
         Cat({{label("\\s[2]"), label("L"), jump}}), 2, 1},
        {"a label with codes below a plain one", Cat({{label("L"), label("\\s[1]"), jump}}), 2, 0},
        {"only a label with codes, below", Cat({{jump, label("\\s[2]"), label("M"), label("\\s[1]")}}), 0, 3},
        {"two texts with codes becoming the text: the first",
         Cat({{jump, label("\\s[2]"), label("\\s[1]\\s[9]"), label("\\s[1]"), label("L")}}), 0, 2},
        {"a text with codes twice, then a plain one, all below",
         Cat({{jump, label("\\s[1]", 1), label("\\s[1]"), label("L")}}), 0, 1},
        {"a label with codes above not matching, a plain one below",
         Cat({{label("\\s[2]"), label("\\s[2]"), jump, label("L")}}), 2, 3},
        {"a label with codes above matching, a plain one below", Cat({{label("\\s[1]"), jump, label("L")}}), 1, 0},
        {"a label with codes inside a branch, past a plain one of another text",
         Cat({{label("M"), branch, C(401, {1}), label("\\s[1]", 1), C(499), jump}}), 5, 3},
    };
    for (const auto& c : cases) {
        for (const char* jumpText : {"L", "\\s[1]"}) {
            std::vector<EventCommand> list = c.list;
            ASSERT_EQ(list[static_cast<size_t>(c.jump)].Code(), 213);
            list[static_cast<size_t>(c.jump)].stringArgs = {jumpText};
            // A plain text is linked in a common event to its first label
            // written so (labels with codes never match there): the search
            // alone expands them.
            for (Road road : kRoads) {
                if ((road == Road::Linked || road == Road::Copy) && jumpText == std::string("L")) continue;
                SCOPED_TRACE(std::string(c.rule) + ", jump to " + jumpText + ", " + RoadName(road));
                EXPECT_EQ(JumpOn(road, list, c.jump, {}, {}).line, c.line);
            }
        }
    }
}

// A run builds its list's label index once, at its first plain jump, and
// every later jump only looks its text up. Line 0 "L", 1 counts the rounds,
// 2 to 601 six hundred commands, 602 a jump to "L", 603 the end, put in
// place by hand (so the lines' records are walked). With a meter of 400 the
// first frame's index is begun (70) and looks at lines 0 to 62 (5 a line,
// 16 for keeping line 0 and 1 for hashing "L": 22 + 5 x 62 = 332, the
// first to reach the 330 left) and the jump waits; the next six look at 80
// lines each (400), up to line 542; the eighth at lines 543 to 603 (305,
// and 16 for keeping the jump), and the jump looks "L" up (110: the
// lookup's own steps, the hash and the label compared), finds its own entry
// among 2 (2) and lands: 433, past the meter, so the run is held before its
// count. Each later jump draws 112, so the ninth frame counts and jumps
// while the meter has drawn 112 x 3 = 336 at most: 4 rounds (448), held
// again before the count. A call of the same list builds none of its own.
TEST_F(PreLinkTest, ARunBuildsItsLabelIndexOnceOverAsManyFramesAsItsMeterNeeds) {
    std::vector<EventCommand> body{C(212, {}, 0, {"L"}), C(121, {V(1), 1, 0, OPT(1, 0)})};
    body.insert(body.end(), 600, C(0));
    body.push_back(C(213, {}, 0, {"L"}));
    const auto list = Cat({body});
    g_InterpWorkBudget = 400;
    g_CommonEvents[2].commands = list;
    Game_Interpreter in;
    in.StartCommonEventRun(2, -1);
    extra = {&in};
    RunFrames(1);
    EXPECT_EQ(Var(1), 1);
    EXPECT_EQ(in.line, 602);
    ASSERT_TRUE(in.labelIndex);
    EXPECT_EQ(in.labelIndex->next, 63u);
    EXPECT_EQ(g_CommandWorkThisFrame, 402);
    for (int frame = 2; frame <= 7; ++frame) {
        RunFrames(1);
        EXPECT_EQ(in.labelIndex->next, 63u + 80u * static_cast<size_t>(frame - 1)) << "frame " << frame;
        EXPECT_EQ(g_CommandWorkThisFrame, 400) << "frame " << frame;
    }
    RunFrames(1);
    EXPECT_TRUE(in.labelIndex->Built());
    EXPECT_EQ(in.line, 1);  // on after its label, held before the count
    EXPECT_EQ(Var(1), 1);
    EXPECT_EQ(g_CommandWorkThisFrame, 433);
    RunFrames(1);
    EXPECT_EQ(in.line, 1);
    EXPECT_EQ(Var(1), 1 + 4);
    EXPECT_EQ(g_CommandWorkThisFrame, 448);
    // Held frame after frame, the endless loop of jumps has counted a few
    // hundred commands, far from the step guard's count: nothing is reported.
    EXPECT_TRUE(reports.empty());
    extra.clear();
    // A call of the same common event shares its caller's index: its jump
    // looks at one caller (1), looks "L" up (110) and finds its entry (2).
    Game_Interpreter& child = in.children.emplace_back();
    child.parent = &in;
    child.StartCommonEventRun(2, -1);
    child.line = 602;
    child.currentCommand = &g_CommonEvents[2].commands[602];
    g_CommandWorkThisFrame = 0;
    EXPECT_TRUE(Cmd_JumpToLabel(child));
    EXPECT_EQ(child.line, 0);
    EXPECT_EQ(child.labelIndex, in.labelIndex);
    EXPECT_EQ(g_CommandWorkThisFrame, 1 + 110 + 2);
}

// A line of a list too long for the cache takes several times the time of
// one that fits it, and costs more units: a scan for a loop's end 1 a line
// up to 16,384 lines, 3 up to 131,072, 9 beyond; the label index's building
// 5, 5.5 and 9.5 (a line and its code read, and what the index tests and
// keeps), rounded up over the lines of a call. Each draws them for a list of
// N lines, below, at and above each step.
TEST_F(PreLinkTest, ALineOfALongListCostsTheUnitsItsTime) {
    struct Step {
        uint64_t lines;
        size_t listSize;
        uint64_t units;
    };
    for (const Step& t : {Step{7, 1, 7}, Step{7, 16383, 7}, Step{7, 16384, 7}, Step{7, 16385, 21},
                          Step{7, 131071, 21}, Step{7, 131072, 21}, Step{7, 131073, 63}, Step{7, 400000, 63},
                          Step{0, 400000, 0}}) {
        EXPECT_EQ(Interp_LineUnits(t.lines, t.listSize), t.units) << t.lines << " lines of " << t.listSize;
    }
    struct Case {
        size_t n;
        uint64_t perLine;  // of the scan
        uint64_t indexLines;  // the index's n lines
    };
    for (const Case c : {Case{16383, 1, 81915}, Case{16384, 1, 81920}, Case{16385, 3, 90118},
                         Case{131072, 3, 720896}, Case{131073, 9, 1245194}, Case{200000, 9, 1900000}}) {
        SCOPED_TRACE(c.n);
        const auto n = static_cast<int>(c.n);
        // A plain jump at the top, its label at n - 2, the end at n - 1: the
        // index begun (70), its n lines, the jump and the label kept (32),
        // the label hashed (1); the lookup's own steps (108), its text hashed
        // (1) and compared with the label (1), its entry found among 2 (2).
        // The list is handed to the run, so its lines' records are walked.
        std::vector<EventCommand> list{C(213, {}, 0, {"end"})};
        list.insert(list.end(), c.n - 3, C(103, {}, 0, {"a comment"}));
        list.push_back(C(212, {}, 0, {"end"}));
        list.push_back(C(-1));
        const Jumped j = JumpOn(Road::Search, list, 0, {}, {});
        EXPECT_EQ(j.line, n - 2);
        EXPECT_EQ(static_cast<uint64_t>(j.charged), 70 + c.indexLines + 32 + 1 + 110 + 2);
        // A break at line 1 out of the loop at line 0: it looks at lines 2 to
        // the loop end at n - 2, n - 3 lines.
        list.front() = C(170);
        list[1] = C(171, {}, 1);
        for (size_t i = 2; i < c.n - 2; ++i) list[i].indent = 1;
        list[c.n - 2] = C(498);
        Game_Interpreter in;
        in.StartOwnRun(std::move(list), -1, -1);
        in.line = 1;
        in.loopIndents = {0};
        in.loopCounts = {kEndless};
        g_CommandWorkThisFrame = 0;
        in.BreakLoop();
        EXPECT_EQ(in.line, n - 2);
        EXPECT_EQ(static_cast<uint64_t>(g_CommandWorkThisFrame), (c.n - 3) * c.perLine);
    }
}

// Lists a hostile game might hold: 200,000 jumps far from their label link
// in a few numbers each; a jump into 100,000 nested loops opens them all and
// counts each, and the jump back out closes them all.
TEST_F(PreLinkTest, HostileListsLinkAndJumpWithinTheirBounds) {
    constexpr int kJumps = 200000, kDepth = 100000;
    {
        std::vector<EventCommand> list{C(212, {}, 0, {"L"})};
        const auto loops = EmptyLoops(1000, 0);
        list.insert(list.end(), loops.begin(), loops.end());
        list.insert(list.end(), kJumps, C(213, {}, 0, {"L"}));
        list.push_back(C(-1));
        auto& l = Prelinked(list);
        size_t numbers = 0;
        for (int j = 0; j < kJumps; ++j) numbers += l[static_cast<size_t>(2001 + j)].jumpTargets.size();
        EXPECT_EQ(numbers, 4u * kJumps);
    }
    // Line 0 "top", 1 a jump to "deep", 2 to 100,001 nested loops, 100,002
    // "deep", 100,003 a jump back to "top".
    std::vector<EventCommand> list{C(212, {}, 0, {"top"}), C(213, {}, 0, {"deep"})};
    for (int k = 0; k < kDepth; ++k) list.push_back(C(170, {}, k % 200));
    list.push_back(C(212, {}, 0, {"deep"}));
    list.push_back(C(213, {}, 0, {"top"}));
    list.push_back(C(-1));
    const Jumped in = JumpOn(Road::Linked, list, 1, {}, {});
    EXPECT_EQ(in.line, kDepth + 2);
    EXPECT_EQ(in.indents.size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(in.indents.back(), (kDepth - 1) % 200);
    // Each loop's parent followed and the loop opened.
    EXPECT_EQ(in.charged, 2 * kDepth);
    EXPECT_EQ(in.commands, 0);
    Game_Interpreter back;
    back.StartCommonEventRun(0, -1);
    back.line = kDepth + 3;
    back.currentCommand = &g_CommonEvents[0].commands[static_cast<size_t>(kDepth + 3)];
    back.loopIndents = in.indents;
    back.loopCounts = in.counts;
    g_CommandsThisFrame = 0;
    g_CommandWorkThisFrame = 0;
    EXPECT_TRUE(Cmd_JumpToLabel(back));
    EXPECT_EQ(back.line, 0);
    EXPECT_TRUE(back.loopIndents.empty());
    EXPECT_EQ(g_CommandWorkThisFrame, kDepth);
    EXPECT_EQ(g_CommandsThisFrame, 0);
}

// A long list looks at the window every 4,096 lines while it links, besides
// the look before every 40th list.
TEST_F(PreLinkTest, ALongListLooksAtTheWindowEvery4096Lines) {
    for (int lines : {100, 4096, 4097, 3 * 4096 + 1, 5 * 4096}) {
        SCOPED_TRACE(lines);
        g_CommonEvents[0].commands.assign(static_cast<size_t>(lines - 1), C(121, {V(1), 1, 0, OPT(1, 0)}));
        g_CommonEvents[0].commands.push_back(C(-1));
        const size_t before = Interp_PrelinkWindowLooks();
        Interp_PrelinkCommonEvents();
        // Eight lists: one look before the first; lines 4096, 8192 and on.
        EXPECT_EQ(Interp_PrelinkWindowLooks() - before, 1u + static_cast<size_t>((lines - 1) / 4096));
    }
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
