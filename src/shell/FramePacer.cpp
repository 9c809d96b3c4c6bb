/*
 * Start takes the reference ticks and the frame lengths. Each loop turn then calls Pace, which
 * waits as needed, decides the draw from the accumulated skip factor and restarts the turn's
 * timing at its end, after every wait. The caller resets the accumulator through OnDrawn.
 * drewLastTurn is read here but never written.
 */
#include "shell/FramePacer.h"

#include <algorithm>

namespace {
constexpr int kFastPacingFps = 54;
constexpr int kFastTurnMs = 16;
constexpr int64_t kFastTurnUs = 16650;
}  // namespace

// f = 1 gives (166 + 5) / 10 = 17 ms, and ThreeFrameMs gives (498 + 5) / 10 = 50 ms.
int FramePacer::NormalFrameMs(int f) { return (f * 166 + 5) / 10; }
int FramePacer::ThreeFrameMs(int f) { return (f * 498 + 5) / 10; }

void FramePacer::Start(int framesPerUpdate, const PacerClock& clock) {
    frameAccumulator = 0.0f;
    lastTickMs = clock.nowMs();
    lastTickUs = clock.nowUs();
    normalFrameMs = NormalFrameMs(framesPerUpdate);
    threeFrameMs = ThreeFrameMs(framesPerUpdate);
    frameTimeMs = normalFrameMs;
    elapsedMs[0] = elapsedMs[1] = elapsedMs[2] = normalFrameMs;
    skipRun = 0;
    lateness = 0;
}

bool FramePacer::Pace(float frameSkipFactor, int programFps, int& frameWaitCarry, const PacerClock& clock,
                      bool& quit) {
    quit = false;
    bool draw = false;
    frameAccumulator += frameSkipFactor;
    auto shiftElapsed = [&](int now) {
        elapsedMs[2] = elapsedMs[1];
        elapsedMs[1] = elapsedMs[0];
        elapsedMs[0] = now - lastTickMs;
    };
    if (programFps >= kFastPacingFps) {
        shiftElapsed(clock.nowMs());
        // First waits out the rest of 16 ms plus the carried credit, then spins to 16,650 µs after
        // the last tick for the exact turn length.
        const int wait = std::max(0, frameWaitCarry + kFastTurnMs - elapsedMs[0]);
        if (wait > 0) clock.waitMs(wait);
        if (!clock.spinUntilUs(lastTickUs + kFastTurnUs)) quit = true;
        frameWaitCarry = 0;
        lateness = 0;
        draw = frameAccumulator >= 1.0f;
    } else {
        const int now = clock.nowMs();
        const int late = now - frameTimeMs - lastTickMs;
        // After a drawn turn, lateness only adds positive lateness; otherwise it restarts at this
        // turn's value, which may be negative.
        lateness = drewLastTurn ? lateness + std::max(0, late) : late;
        shiftElapsed(now);
        if (lateness > 0) {
            ++skipRun;
            // The first late turn skips its draw; the second late turn in a row draws and clears
            // both counts.
            if (skipRun > 1) {
                draw = frameAccumulator >= 1.0f;
                lateness = 0;
                skipRun = 0;
            }
        } else {
            if (drewLastTurn) {
                // With a 50 ms window and turns of 17, 16 and 10 ms, this waits 7 ms and takes
                // those 7 ms from the carry.
                const int wait = std::max(0, threeFrameMs - elapsedMs[0] - elapsedMs[1] - elapsedMs[2]);
                if (wait > 0) clock.waitMs(wait);
                elapsedMs[0] += wait;
                frameWaitCarry -= wait;
            }
            skipRun = 0;
            draw = frameAccumulator >= 1.0f;
        }
    }
    lastTickMs = clock.nowMs();
    lastTickUs = clock.nowUs();
    return draw;
}
