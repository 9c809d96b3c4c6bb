// What a spent work meter does: it holds the script that spent it, and only
// that one. The other scripts of the frame run their frame, endless spenders
// share the frames and each runs in every one, a frame's total stays near the
// meter, and a script held frame after frame while completing commands is
// reported as the step guard reports an endless loop, and waits.
#include <gtest/gtest.h>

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

constexpr int kBudget = 100000;  // light allowance 100
const std::string kGuardReport = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";

EventCommand Add(int n, int indent = 0) { return C(121, {V(n), 1, 0, OPT(1, 0)}, indent); }
EventCommand Draw(int units, int counter, int indent = 0) { return C(kDraw, {units, counter}, indent); }
EventCommand Wait(int frames, int indent = 0) { return C(180, {frames}, indent); }

class WorkHoldTest : public InterpWorld {
protected:
    void SetUp() override {
        InterpWorld::SetUp();
        saved_ = Interp_GetCommand(kDraw);
        Interp_RegisterCommand(kDraw, DrawCommand, CMD_NEXT);
        g_InterpWorkBudget = kBudget;
    }
    void TearDown() override {
        Interp_RegisterCommand(kDraw, saved_.fn, saved_.end);
        InterpWorld::TearDown();
    }
    // Common event `ce` holds `commands` and runs in `in`, an extra script.
    void Start(Game_Interpreter& in, int ce, std::vector<EventCommand> commands) {
        g_CommonEvents[static_cast<size_t>(ce)].commands = std::move(commands);
        in.StartCommonEventRun(ce, -1);
        extra.push_back(&in);
    }

private:
    InterpCommandEntry saved_;
};

// An endless loop drawing 1,000 units a pass (and the few units its loop end
// looks back), then a script that draws nothing and one that draws 50 units
// (under its light allowance of 100) each frame. Frame 1: the spender, as a
// lone heavy frame, gets the whole meter and is held at the draw that spends
// it, before that pass's add: 97 to 99 passes end with their add. The two
// after it run their frame. Frame 2: the spender, held last frame, may draw
// the meter less twice the light script's 50 units: it goes on with its held
// add and 97 to 99 passes more.
TEST_F(WorkHoldTest, TheSpenderIsHeldAndTheScriptsAfterItRunTheirFrame) {
    Game_Interpreter spender, cheap, light;
    Start(spender, 2, {C(170), Draw(1000, 0, 1), Add(1, 1), C(498), C(-1)});
    Start(cheap, 3, {C(170), Add(2, 1), Wait(1, 1), C(498), C(-1)});
    Start(light, 4, {C(170), Draw(50, 0, 1), Add(3, 1), Wait(1, 1), C(498), C(-1)});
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

// A script drawing 5,000 units a frame (fifty light allowances) after an
// endless spender: in frame 1 the spender spends the meter and holds it at
// its draw, before its add. From then on it runs its frame in every frame,
// while the spender is held, reported, waits and comes back: the meter
// keeps twice what it drew for it.
TEST_F(WorkHoldTest, AScriptAfterASpenderFindsAgainWhatItDrew) {
    Game_Interpreter spender, steady;
    Start(spender, 2, {C(170), Draw(1000, 0, 1), C(498), C(-1)});
    Start(steady, 3, {C(170), Draw(5000, 0, 1), Add(3, 1), Wait(1, 1), C(498), C(-1)});
    for (int frame = 1; frame <= 12; ++frame) {
        RunFrames(1);
        EXPECT_EQ(Var(3), frame - 1) << "frame " << frame;
    }
}

// Endless spenders, each drawing 1,000 units a command and counting its
// commands: every one of them runs in every frame it is not waiting out the
// guard's report, and no frame draws more than the meter and one command for
// each script that drew. In frame 1 the first spends the meter and each later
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
            Start(scripts[static_cast<size_t>(i)], 2 + i, {C(170), Draw(1000, 10 + i, 1), C(498), C(-1)});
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
                if (waiting[static_cast<size_t>(i)]) continue;
                EXPECT_GT(ran, 0) << "frame " << frame << " spender " << i;
                if (frame == 2) {
                    EXPECT_EQ(ran, ((kBudget - 2 * 1000 * (spenders - 1)) / spenders + 999) / 1000) << "spender " << i;
                }
            }
        }
        EXPECT_FALSE(reports.empty());
    }
}

// A jump whose label lies past 10,000 lines: building the list's label index
// needs ten and more frames of this meter. The one command held across them
// completes nothing, so it is no endless loop: nothing is reported, and the
// jump lands.
TEST_F(WorkHoldTest, ASearchHeldAcrossFramesIsNotReported) {
    g_InterpWorkBudget = 1000;
    std::vector<EventCommand> list{C(121, {V(2), 1, 0, OPT(0, 0)}), C(213, {}, 0, {"far"})};
    list.insert(list.end(), 10000, C(103, {}, 0, {"a comment"}));
    list.push_back(C(212, {}, 0, {"far"}));
    list.push_back(C(121, {V(1), 1, 0, OPT(0, 0)}));
    list.push_back(Wait(100000));
    list.push_back(C(-1));
    Game_Interpreter in;
    Start(in, 2, list);
    RunFrames(8);
    EXPECT_EQ(Var(2), 1);
    EXPECT_EQ(Var(1), 0);
    EXPECT_EQ(in.line, 1);
    RunFrames(12);
    EXPECT_EQ(Var(1), 1);
    EXPECT_TRUE(reports.empty()) << reports[0][0];
}

// Endless loops that spend their share in every frame, whether by many cheap
// draws (10 units) or by one large draw a frame (three meters' worth): held
// in three frames in a row with commands completed, each is reported as the
// step guard reports, at the line where it was held, waits three frames, and
// is reported again three held frames after.
TEST_F(WorkHoldTest, EndlessLoopsHeldFrameAfterFrameAreReportedAndWait) {
    for (const int units : {10, 3 * kBudget}) {
        SCOPED_TRACE(units);
        extra.clear();
        reports.clear();
        SetVar(9, 0);
        Game_Interpreter in;
        Start(in, 2, {C(170), Draw(units, 9, 1), C(498), C(-1)});
        RunFrames(2);
        EXPECT_TRUE(reports.empty());
        RunFrames(1);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0][0], kGuardReport);
        EXPECT_EQ(reports[0][2].rfind("処理地点:【コモンEv 2 行 2 】", 0), 0u) << reports[0][2];
        EXPECT_EQ(in.waitFrames, 3);
        const int32_t at = Var(9);
        RunFrames(3);
        EXPECT_EQ(Var(9), at);  // waiting
        RunFrames(2);
        EXPECT_GT(Var(9), at);
        EXPECT_EQ(reports.size(), 1u);
        RunFrames(1);
        EXPECT_EQ(reports.size(), 2u);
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
    Start(in, 2, {C(170), Draw(100, 0, 1), Add(1, 1), C(498), C(-1)});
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
    Start(in, 2, {C(170), Draw(2 * kBudget, 9, 1), Wait(1, 1), C(498), C(-1)});
    RunFrames(20);
    EXPECT_EQ(Var(9), 10);
    EXPECT_TRUE(reports.empty()) << reports[0][0];
}

}  // namespace
