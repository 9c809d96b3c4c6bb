/*
 * Keeps a loop-turn rate and a play clock in Game_Screen from one millisecond tick. The first call
 * after a reset takes the current tick as the start of both the bucket and the play second.
 */
#include "shell/FrameCounter.h"

#include "picture/GameScreen.h"
#include "platform/KitTime.h"

namespace {
bool g_Started = false;
int g_BucketStart = 0;
int g_SecondStart = 0;
int g_Buckets[2] = {0, 0};
int g_NextBucket = 0;
int g_Turns = 0;
}  // namespace

void Shell_ResetFrameCounter() {
    g_Started = false;
    g_Buckets[0] = g_Buckets[1] = 0;
    g_NextBucket = 0;
    g_Turns = 0;
}

int Shell_SecondStartMs() { return g_SecondStart; }

int Shell_CountFrames(bool count) {
    const int now = KitTime_GetMilliseconds();
    if (!g_Started) {
        g_Started = true;
        g_BucketStart = g_SecondStart = now;
    }
    if (count) {
        ++g_Turns;
        if (now - g_BucketStart >= 500) {
            // Each half second closes one bucket, and programFps adds the two newest, so it counts
            // about the last second's turns.
            g_Buckets[g_NextBucket] = g_Turns;
            g_NextBucket ^= 1;
            g_Turns = 0;
            g_BucketStart = now;
        }
    }
    if (now - g_SecondStart >= 1000) {
        // Only whole seconds are added, and the start moves by exactly that much, so the rest
        // carries over: 2350 ms gives 2 seconds and leaves 350 ms.
        const int k = (now - g_SecondStart) / 1000;
        g_Screen.playSeconds += k;
        g_SecondStart += k * 1000;
    }
    g_Screen.playMilliseconds = now - g_SecondStart;
    g_Screen.programFps = g_Buckets[0] + g_Buckets[1];
    return g_Screen.programFps;
}
