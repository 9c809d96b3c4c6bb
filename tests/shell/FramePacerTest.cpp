/*
 * Checks FramePacer against a fake clock that moves only when the test, or the pacer's wait and
 * spin callbacks, move it, so timings are exact. RunTurns stands in for the frame loop. It asks
 * Pace whether to draw, reports a draw through OnDrawn, records it in drewLastTurn, and then
 * spends the turn's work time, passing the carry value from turn to turn.
 */
#include <gtest/gtest.h>

#include "shell/FramePacer.h"

namespace {
int64_t g_FakeUs = 0;
// Truncates to whole milliseconds.
int NowMs() { return static_cast<int>(g_FakeUs / 1000); }
int64_t NowUs() { return g_FakeUs; }
void WaitMs(int ms) { g_FakeUs += int64_t{ms} * 1000; }
bool SpinUntil(int64_t us) {
    // Jumps one microsecond past the target, so a spin ends after it and never reports failure.
    if (g_FakeUs <= us) g_FakeUs = us + 1;
    return true;
}
const PacerClock kClock{NowMs, NowUs, WaitMs, SpinUntil};

// Runs turns whose updates take the given milliseconds; returns the draw
// pattern ("D" drawn, "-" skipped) and the clock time spent.
std::string RunTurns(FramePacer& p, const std::vector<int>& workMs, float factor, int fps, int64_t* spentUs) {
    std::string pattern;
    int carry = 0;
    const int64_t start = g_FakeUs;
    for (int work : workMs) {
        bool quit = false;
        // carry persists across turns and starts at 0 for each run.
        const bool draw = p.Pace(factor, fps, carry, kClock, quit);
        if (draw) p.OnDrawn();
        p.drewLastTurn = draw;
        pattern += draw ? 'D' : '-';
        g_FakeUs += int64_t{work} * 1000;
    }
    if (spentUs) *spentUs = g_FakeUs - start;
    return pattern;
}
}  // namespace

TEST(FramePacer, FrameTimesRoundHalvesUp) {
    struct Case {
        int f, normal, three;
    };
    // The expected values equal f × 16.6 ms and 3 × f × 16.6 ms rounded to nearest: 1 gives 16.6 →
    // 17, 3 gives 149.4 → 149, and 60 gives 996 and 2988.
    for (Case c : {Case{1, 17, 50}, Case{2, 33, 100}, Case{3, 50, 149}, Case{60, 996, 2988}}) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(FramePacer::NormalFrameMs(c.f), c.normal);
        EXPECT_EQ(FramePacer::ThreeFrameMs(c.f), c.three);
    }
}

TEST(FramePacer, PacingTable) {
    struct Case {
        const char* name;
        int framesPerUpdate;
        int fps;
        float factor;
        std::vector<int> work;
        std::string pattern;
    };
    // A factor of 0.5 draws every second turn and 0.25 every fourth. Turns that run past the frame
    // time first use up earlier slack, then skip at most one draw in a row.
    const Case cases[] = {
        {"30 a second, on time", 2, 30, 1.0f, {5, 5, 5, 5, 5, 5}, "DDDDDD"},
        {"20 a second, on time", 3, 20, 1.0f, {5, 5, 5, 5}, "DDDD"},
        {"late turns first use up the slack", 2, 30, 1.0f, {5, 60, 60, 5, 5}, "DDD-D"},
        {"late every turn: never two skips in a row", 2, 30, 1.0f, {80, 80, 80, 80, 80, 80}, "D-D-D-"},
        {"frame skip mode 1", 2, 30, 0.5f, {5, 5, 5, 5, 5, 5}, "-D-D-D"},
        {"frame skip mode 2", 2, 30, 0.25f, {5, 5, 5, 5, 5, 5, 5, 5}, "---D---D"},
        {"fast pacing", 1, 60, 1.0f, {3, 3, 3, 3}, "DDDD"},
        {"fast pacing, frame skip mode 1", 1, 60, 0.5f, {3, 3, 3, 3}, "-D-D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh pacer at the same clock time.
        g_FakeUs = 1000000;
        FramePacer p;
        p.Start(c.framesPerUpdate, kClock);
        EXPECT_EQ(RunTurns(p, c.work, c.factor, c.fps, nullptr), c.pattern);
    }
}

TEST(FramePacer, TurnsHoldTheRate) {
    struct Case {
        int framesPerUpdate, fps, turns;
        int64_t minUs, maxUs;
    };
    // 60 turns at 20, 30 and 60 frames a second take about three, two and one second.
    for (Case c : {Case{3, 20, 60, 2900000, 3100000}, Case{2, 30, 60, 1950000, 2050000},
                   Case{1, 60, 60, 999000, 1010000}}) {
        SCOPED_TRACE(c.fps);
        g_FakeUs = 5000000;
        FramePacer p;
        p.Start(c.framesPerUpdate, kClock);
        int64_t spent = 0;
        // Two milliseconds of work leaves room in every turn, so all turns draw and the pacer's
        // waits set the time spent.
        std::string pattern = RunTurns(p, std::vector<int>(c.turns, 2), 1.0f, c.fps, &spent);
        EXPECT_EQ(pattern, std::string(c.turns, 'D'));
        EXPECT_GE(spent, c.minUs);
        EXPECT_LE(spent, c.maxUs);
    }
}
