#pragma once

// Counts loop turns per second into Game_Screen::programFps (two alternating
// half-second buckets) and whole seconds of play into Game_Screen::playSeconds.
// count: one more loop turn (the frame loop); without it only reads the rate.
int Shell_CountFrames(bool count);
// The millisecond tick at which the current play second began.
int Shell_SecondStartMs();
// Forgets the reference times (the next call starts counting afresh).
void Shell_ResetFrameCounter();
