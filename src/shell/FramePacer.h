#pragma once
#include <cstdint>

// The frame loop's pacing: how long each loop turn waits to hold the game's
// frame rate, and whether the turn draws. Fast pacing (the loop reaches 54
// turns a second or more) waits out a turn of at least 16,650 microseconds;
// slow pacing trades drawing for time: a late turn skips its draw, but never
// twice in a row, and on-time turns wait out a window of three frames.
//
// A pure state machine over a clock given by the caller, so it can be driven
// by the virtual clock and by tests.
struct PacerClock {
    int (*nowMs)() = nullptr;
    int64_t (*nowUs)() = nullptr;
    void (*waitMs)(int ms) = nullptr;
    // Returns once the microsecond counter exceeds `us`, pumping messages on
    // the way; false when the pump reported quit.
    bool (*spinUntilUs)(int64_t us) = nullptr;
};

class FramePacer {
public:
    float frameAccumulator = 0.0f;
    int frameTimeMs = 0;
    int normalFrameMs = 0;
    int threeFrameMs = 0;
    int elapsedMs[3] = {0, 0, 0};
    int lastTickMs = 0;
    int64_t lastTickUs = 0;
    int skipRun = 0;
    int lateness = 0;
    bool drewLastTurn = false;

    // F x 16.6 and F x 16.6 x 3 ms, to the nearest integer, halves up.
    static int NormalFrameMs(int framesPerUpdate);
    static int ThreeFrameMs(int framesPerUpdate);

    // On entering the frame loop.
    void Start(int framesPerUpdate, const PacerClock& clock);
    // One turn's pacing; true when this turn draws. frameWaitCarry is the
    // system state's wait credit. quit is set when the spin saw a quit request.
    bool Pace(float frameSkipFactor, int programFps, int& frameWaitCarry, const PacerClock& clock, bool& quit);
    // The draw resets the accumulator.
    void OnDrawn() { frameAccumulator = 0.0f; }
};
