// What a spent work meter does: it holds the script that spent it, and only
// that one. The other scripts of the frame run their frame, endless spenders
// share the frames and each runs in its turn, a frame's whole draw stays under
// twice the meter however many scripts draw, and only the step guard's count
// of commands reports an endless loop: a long step of fewer commands is spread
// over frames and never reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "InterpTestWorld.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
#include "shell/GameSystem.h"

namespace {

// A command of the test's own: draws Arg(1) units from the meter and counts
// itself in variable Arg(2) (none for 0), as heavy work would.
constexpr int kDraw = 5000;
bool DrawCommand(Game_Interpreter& in) {
    Interp_ChargeWork(static_cast<uint64_t>(std::max(in.Arg(1), 0)));
    if (in.Arg(2) > 0) ++g_Variables.intSets[0][static_cast<size_t>(in.Arg(2))];
    return true;
}

// The same, counting itself in tally[Arg(2)]: for more scripts than variables.
constexpr int kDrawTally = 5001;
std::vector<int> tally;
bool DrawTallyCommand(Game_Interpreter& in) {
    Interp_ChargeWork(static_cast<uint64_t>(std::max(in.Arg(1), 0)));
    const auto at = static_cast<size_t>(std::max(in.Arg(2), 0));
    if (at < tally.size()) ++tally[at];
    return true;
}

constexpr int kBudget = 100000;  // light allowance 479: a thousandth and an ordinary command
const std::string kGuardReport = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";

EventCommand Add(int n, int indent = 0) { return C(121, {V(n), 1, 0, OPT(1, 0)}, indent); }
EventCommand Draw(int units, int counter, int indent = 0) { return C(kDraw, {units, counter}, indent); }
EventCommand Wait(int frames, int indent = 0) { return C(180, {frames}, indent); }

class WorkHoldTest : public InterpWorld {
protected:
    void SetUp() override {
        InterpWorld::SetUp();
        saved_ = Interp_GetCommand(kDraw);
        savedTally_ = Interp_GetCommand(kDrawTally);
        Interp_RegisterCommand(kDraw, DrawCommand, CMD_NEXT);
        Interp_RegisterCommand(kDrawTally, DrawTallyCommand, CMD_NEXT);
        g_InterpWorkBudget = kBudget;
    }
    void TearDown() override {
        Interp_RegisterCommand(kDraw, saved_.fn, saved_.end);
        Interp_RegisterCommand(kDrawTally, savedTally_.fn, savedTally_.end);
        g_InterpCommandBudget = INTERP_COMMAND_BUDGET;
        InterpWorld::TearDown();
    }

private:
    InterpCommandEntry saved_, savedTally_;
};

// An endless loop drawing 1,000 units a pass (and the few units its loop end
// looks back), then a script that draws nothing and one that draws 50 units
// (under its light allowance of 479) each frame. Frame 1: the spender, as a
// lone heavy frame, gets the whole meter and is held at the draw that spends
// it, before that pass's add: 97 to 99 passes end with their add. The two
// after it run their frame. Frame 2: the spender, held last frame, may draw
// the meter less twice the light script's 50 units: it goes on with its held
// add and 97 to 99 passes more.
TEST_F(WorkHoldTest, TheSpenderIsHeldAndTheScriptsAfterItRunTheirFrame) {
    Game_Interpreter spender, cheap, light;
    StartExtra(spender, 2, {C(170), Draw(1000, 0, 1), Add(1, 1), C(498), C(-1)});
    StartExtra(cheap, 3, {C(170), Add(2, 1), Wait(1, 1), C(498), C(-1)});
    StartExtra(light, 4, {C(170), Draw(50, 0, 1), Add(3, 1), Wait(1, 1), C(498), C(-1)});
    RunFrames(1);
    const int32_t first = Var(1);
    EXPECT_GE(first, 97);
    EXPECT_LE(first, 99);
    EXPECT_EQ(Var(2), 1);
    EXPECT_EQ(Var(3), 1);
    EXPECT_GE(g_CommandWorkThisFrame, kBudget);
    EXPECT_LE(g_CommandWorkThisFrame, kBudget + 1000 + 50);  // one draw past the meter, and the light one
    EXPECT_EQ(spender.line, 2);  // held before its add
    RunFrames(1);
    EXPECT_GE(Var(1) - first, 1 + 97);
    EXPECT_LE(Var(1) - first, 1 + 99);
    EXPECT_EQ(Var(2), 2);
    EXPECT_EQ(Var(3), 2);
    EXPECT_EQ(spender.line, 2);
    RunFrames(5);
    EXPECT_EQ(Var(2), 7);
    EXPECT_EQ(Var(3), 7);
}

// A script drawing 5,000 units a frame (ten light allowances) after an
// endless spender: in frame 1 the spender spends the meter and holds it at
// its draw, before its add. From then on it runs its frame in every frame,
// while the spender is held, reported, waits and comes back: the meter
// keeps twice what it drew for it.
TEST_F(WorkHoldTest, AScriptAfterASpenderFindsAgainWhatItDrew) {
    Game_Interpreter spender, steady;
    StartExtra(spender, 2, {C(170), Draw(1000, 0, 1), C(498), C(-1)});
    StartExtra(steady, 3, {C(170), Draw(5000, 0, 1), Add(3, 1), Wait(1, 1), C(498), C(-1)});
    for (int frame = 1; frame <= 12; ++frame) {
        RunFrames(1);
        EXPECT_EQ(Var(3), frame - 1) << "frame " << frame;
    }
}

// Endless spenders, each drawing 1,000 units a command and counting its
// commands: every one of them runs in every frame, and no frame draws more
// than the meter and one command for each script that drew. In frame 1 the first spends the meter and each later
// one draws once (1,000 units, as one of the others); in frame 2, all known,
// they share the meter less twice those draws evenly, held at the first draw
// that reaches their share.
TEST_F(WorkHoldTest, EndlessSpendersEachRunEveryFrameWithinTheMeter) {
    for (const int spenders : {2, 4}) {
        SCOPED_TRACE(spenders);
        extra.clear();
        reports.clear();
        std::vector<Game_Interpreter> scripts(static_cast<size_t>(spenders));
        for (int i = 0; i < spenders; ++i) {
            SetVar(10 + i, 0);
            StartExtra(scripts[static_cast<size_t>(i)], 2 + i, {C(170), Draw(1000, 10 + i, 1), C(498), C(-1)});
        }
        for (int frame = 1; frame <= 12; ++frame) {
            std::vector<int32_t> before;
            std::vector<bool> waiting;
            for (int i = 0; i < spenders; ++i) {
                before.push_back(Var(10 + i));
                waiting.push_back(scripts[static_cast<size_t>(i)].waitFrames > 0);
            }
            RunFrames(1);
            EXPECT_LE(g_CommandWorkThisFrame, kBudget + 1100 * spenders) << "frame " << frame;
            for (int i = 0; i < spenders; ++i) {
                const int32_t ran = Var(10 + i) - before[static_cast<size_t>(i)];
                EXPECT_FALSE(waiting[static_cast<size_t>(i)]);
                EXPECT_GT(ran, 0) << "frame " << frame << " spender " << i;
                if (frame == 2) {
                    EXPECT_EQ(ran, ((kBudget - 2 * 1000 * (spenders - 1)) / spenders + 999) / 1000) << "spender " << i;
                }
            }
        }
        // Some 250 commands a frame: far from the guard's count.
        EXPECT_TRUE(reports.empty());
    }
}

// A jump whose label lies past 2,000 lines: building the list's label index
// (5 units a line) needs ten and more frames of this meter. The one command held across them
// completes nothing, so it is no endless loop: nothing is reported, and the
// jump lands.
TEST_F(WorkHoldTest, ASearchHeldAcrossFramesIsNotReported) {
    g_InterpWorkBudget = 1000;
    std::vector<EventCommand> list{C(121, {V(2), 1, 0, OPT(0, 0)}), C(213, {}, 0, {"far"})};
    list.insert(list.end(), 2000, C(103, {}, 0, {"a comment"}));
    list.push_back(C(212, {}, 0, {"far"}));
    list.push_back(C(121, {V(1), 1, 0, OPT(0, 0)}));
    list.push_back(Wait(100000));
    list.push_back(C(-1));
    Game_Interpreter in;
    StartExtra(in, 2, list);
    RunFrames(8);
    EXPECT_EQ(Var(2), 1);
    EXPECT_EQ(Var(1), 0);
    EXPECT_EQ(in.line, 1);
    RunFrames(12);
    EXPECT_EQ(Var(1), 1);
    EXPECT_TRUE(reports.empty()) << reports[0][0];
}

// Endless loops that spend their share in every frame, whether by many cheap
// draws (100 units) or by one large draw a frame (three meters' worth): the
// meter holds them frame after frame and the guard counts their commands
// across those frames as one frame's. Each is reported when that count
// passes the guard's budget (here lowered), at the loop's line, waits three
// frames, and is reported again once it has counted the budget afresh. A
// pass of {draw, loop end} counts 2 commands, and each frame run one more.
TEST_F(WorkHoldTest, EndlessLoopsTheMeterHoldsAreReportedAtTheGuardsCount) {
    struct Case {
        int units;
        int commandBudget;
    };
    for (const Case c : {Case{100, 5000}, Case{3 * kBudget, 12}}) {
        SCOPED_TRACE(c.units);
        extra.clear();
        reports.clear();
        g_InterpCommandBudget = c.commandBudget;
        SetVar(9, 0);
        Game_Interpreter in;
        StartExtra(in, 2, {C(170), Draw(c.units, 9, 1), C(498), C(-1)});
        int frames = 0;
        while (reports.empty() && frames < 200) {
            // Not yet reported: fewer commands than the budget so far.
            EXPECT_LE(2 * Var(9) - 2, c.commandBudget) << "frame " << frames;
            RunFrames(1);
            ++frames;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_GT(frames, 2);  // held over frames before its count was reached
        // The loop's start, 2 a pass and a frame run each frame: the budget,
        // give or take the pass under way.
        EXPECT_NEAR(1 + 2 * Var(9) + frames, c.commandBudget, 3);
        EXPECT_EQ(reports[0][0], kGuardReport);
        EXPECT_EQ(reports[0][2].rfind("処理地点:【コモンEv 2 行 ", 0), 0u) << reports[0][2];
        // Three sixtieths: the frame of the report counts one of them.
        EXPECT_EQ(in.waitFrames, 2);
        const int32_t at = Var(9);
        RunFrames(2);
        frames += 2;
        EXPECT_EQ(Var(9), at);  // waiting
        EXPECT_EQ(reports.size(), 1u);
        const int reportedAt = frames;
        while (reports.size() == 1 && frames < 400) {
            RunFrames(1);
            ++frames;
        }
        EXPECT_EQ(reports.size(), 2u);
        EXPECT_NEAR(2 * (Var(9) - at) + (frames - reportedAt), c.commandBudget, 4);
        g_InterpCommandBudget = INTERP_COMMAND_BUDGET;
    }
}

// Long steps that end, each of far fewer commands than the guard's count and
// several meters of work without a wait: 30,000 passes of {draw 10 units, add}
// (60,000 commands, three meters), and three commands of a meter and a half
// each. The meter spreads each over frames; neither is reported, and each
// ends with its last line run.
TEST_F(WorkHoldTest, ALongStepThatEndsIsNeverReported) {
    struct Case {
        int passes;
        int units;
    };
    for (const Case c : {Case{30000, 10}, Case{3, 3 * kBudget / 2}}) {
        SCOPED_TRACE(c.passes);
        extra.clear();
        reports.clear();
        SetVar(1, 0);
        SetVar(2, 0);
        Game_Interpreter in;
        StartExtra(in, 2, {C(179, {c.passes}), Draw(c.units, 0, 1), Add(1, 1), C(498), Add(2), Wait(100000), C(-1)});
        int frames = 0;
        while (Var(2) == 0 && frames < 50) {
            RunFrames(1);
            ++frames;
        }
        EXPECT_EQ(Var(1), c.passes);
        EXPECT_EQ(Var(2), 1);
        EXPECT_GE(frames, 3);  // the meter held it
        EXPECT_TRUE(reports.empty()) << reports[0][0];
    }
}

// A loop held by the meter in every frame counts about 2,900 commands in its
// first frame (a draw of 100 units and an add a pass, the meter spent after
// some 970 passes) and would count some 2,500 in its second: with a guard of
// 5,000 commands a frame, the second frame crosses it with the first's,
// since the run has not waited between them, before it spends its share.
TEST_F(WorkHoldTest, CommandsOfHeldFramesCountTowardTheGuard) {
    g_InterpCommandBudget = 5000;
    Game_Interpreter in;
    StartExtra(in, 2, {C(170), Draw(100, 0, 1), Add(1, 1), C(498), C(-1)});
    RunFrames(1);
    EXPECT_TRUE(reports.empty());
    EXPECT_GT(g_CommandsThisFrame, 2500);
    RunFrames(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], kGuardReport);
    EXPECT_LT(g_CommandWorkThisFrame, kBudget);
}

// Heavy frames that each end in a wait (two meters' worth drawn, then a wait
// of a frame): the script is held, then rests, again and again. A rest
// starts its stretch afresh, so it is never reported.
TEST_F(WorkHoldTest, HeavyFramesThatWaitAreNeverReported) {
    Game_Interpreter in;
    StartExtra(in, 2, {C(170), Draw(2 * kBudget, 9, 1), Wait(1, 1), C(498), C(-1)});
    RunFrames(20);
    EXPECT_EQ(Var(9), 10);
    EXPECT_TRUE(reports.empty()) << reports[0][0];
}

// Long steps of many commands, each ending with a wait of a frame: 1,500
// passes of {draw 100 units, add, loop end} (4,500 commands and a meter and
// a half, so the meter spreads each step over frames), under a guard of 5,000
// commands. Each step alone stays under the guard; the wait at its end
// starts the count afresh, so steps that add up to many times the guard's
// count are never reported.
TEST_F(WorkHoldTest, AWaitStartsTheGuardsCountAfresh) {
    g_InterpCommandBudget = 5000;
    Game_Interpreter in;
    StartExtra(in, 2, {C(170), C(179, {1500}, 1), Draw(100, 0, 2), Add(1, 2), C(498, {}, 1), Wait(1, 1), Add(2, 1), C(498),
                  C(-1)});
    int frames = 0;
    while (Var(2) < 6 && frames < 60) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(Var(2), 6);
    EXPECT_GE(Var(1), 6 * 1500);
    EXPECT_GE(frames, 12);  // the meter held each step
    EXPECT_TRUE(reports.empty()) << reports[0][0];
}

// An endless loop of adds (no work on the meter) is reported when it passes
// the guard's count, lowered to 5,000; the frame's count starts afresh
// there, so the ordinary script after it in that frame (an add and a wait)
// runs its frame and is not reported: one report, at the loop's line.
TEST_F(WorkHoldTest, AfterAReportTheFramesCountStartsAfresh) {
    g_InterpCommandBudget = 5000;
    Game_Interpreter loop, after;
    StartExtra(loop, 2, {C(170), Add(1, 1), C(498), C(-1)});
    StartExtra(after, 3, {C(170), Add(2, 1), Wait(1, 1), C(498), C(-1)});
    RunFrames(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], kGuardReport);
    EXPECT_EQ(reports[0][2].rfind("処理地点:【コモンEv 2 行 ", 0), 0u) << reports[0][2];
    EXPECT_EQ(Var(2), 1);
    RunFrames(2);
    EXPECT_EQ(Var(2), 3);
    EXPECT_EQ(reports.size(), 1u);
}

// Many endless spenders, each command far heavier than a spender's share
// (a quarter of the meter, or a tenth), with one ordinary script before them
// and one after (an add and a wait of a frame, drawing nothing). The number
// of spenders never multiplies the meter: no frame draws more than twice the
// meter and one command. Spenders too heavy to all run in a frame take turns,
// so every one of them runs within a few rounds and none is starved. The
// ordinary scripts run in every frame once each spender is known: the one
// before them from the first frame, the one after them from the frame after
// the last spender first ran.
TEST_F(WorkHoldTest, ManySpendersStayWithinTwiceTheMeterAndTakeTurns) {
    struct Case {
        int spenders;
        int units;
    };
    for (const Case c : {Case{40, kBudget / 4}, Case{1000, kBudget / 10}}) {
        SCOPED_TRACE(c.spenders);
        extra.clear();
        reports.clear();
        tally.assign(static_cast<size_t>(c.spenders), 0);
        SetVar(1, 0);
        SetVar(2, 0);
        CommonEvent_ResizeList(c.spenders + 4);
        Game_Interpreter first, last;
        std::vector<Game_Interpreter> scripts(static_cast<size_t>(c.spenders));
        StartExtra(first, 2, {C(170), Add(1, 1), Wait(1, 1), C(498), C(-1)});
        for (int i = 0; i < c.spenders; ++i)
            StartExtra(scripts[static_cast<size_t>(i)], 4 + i, {C(170), C(kDrawTally, {c.units, i}, 1), C(498), C(-1)});
        StartExtra(last, 3, {C(170), Add(2, 1), Wait(1, 1), C(498), C(-1)});
        // Each frame runs at least half a meter's worth of spenders'
        // commands (the meter less the others' reserve, half the meter at
        // most), so a round of all of them takes at most this many.
        const int round = 2 * c.spenders * c.units / kBudget + 2;
        const int frames = 3 * round;
        int lastRan = 0, lastSince = 0;
        for (int frame = 1; frame <= frames; ++frame) {
            const int32_t before = Var(2);
            RunFrames(1);
            EXPECT_LE(g_CommandWorkThisFrame, 2 * kBudget + c.units) << "frame " << frame;
            if (Var(2) > before) ++lastRan;
            if (frame > round) {
                EXPECT_GT(Var(2), before) << "frame " << frame;
                ++lastSince;
            }
            if (frame == round) {
                for (int i = 0; i < c.spenders; ++i) EXPECT_GT(tally[static_cast<size_t>(i)], 0) << "spender " << i;
            }
        }
        EXPECT_EQ(Var(1), frames);  // the one before them: every frame
        EXPECT_EQ(lastSince, frames - round);
        // Every spender ran in each round.
        const auto [least, most] = std::minmax_element(tally.begin(), tally.end());
        EXPECT_GE(*least, 2);
        EXPECT_LE(*most - *least, 2 * (kBudget / c.units) + 2);
        EXPECT_TRUE(reports.empty());
        extra.clear();
    }
}

}  // namespace
