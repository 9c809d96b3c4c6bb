#pragma once
#include <cstdint>
#include <vector>

// Input replay: the eight game buttons of every frame recorded as runs,
// together with the random generator's starting state, so that a recorded play
// can be played back frame by frame.
//
// Packed button byte: bit 0 up, 1 down, 2 left, 3 right, 4 confirm, 5 cancel,
// 6 sub, 7 the fourth button.

constexpr uint8_t REPLAY_MAX_RUN = 240;
constexpr uint8_t REPLAY_TAG_SEED = 250;
constexpr uint8_t REPLAY_TAG_CHECK = 251;

class Game_Replay {
public:
    // A fresh recording, which starts with a seed record holding the
    // generator's state. withSeed false builds an empty record (the one that
    // exists before start-up).
    explicit Game_Replay(bool withSeed = true);

    uint8_t currentValue = 0;  // packed byte of the run being counted
    int runCount = 0;          // frames counted in that run (0 none)
    uint8_t flag = 0;          // kept with the record; nothing reads it
    std::vector<uint8_t> runs;     // 1..240 a run; 250 seed; 251 seed check; 0 used up
    std::vector<int32_t> values;   // a run's packed byte, or the state of a tag
    int playPosition = 0;
    int playedCount = 0;

    // Records one frame's packed byte.
    void Record(uint8_t buttons);
    // Appends the pending run, if any, as an entry.
    void FlushRun();

    // The save block: a present flag (1 = a recording follows), the int32 entry
    // count, then per entry the run byte and its value (1 byte for runs, 4
    // bytes for tags). present false writes the flag 0 alone.
    void WriteSave(bool present) const;
    // Reads the block into this record. False (and the stream's overrun flag
    // set) when the stream ends inside the block.
    bool ReadSave();
};

extern Game_Replay g_Replay;
extern int g_ReplayPlayback;  // 1 while a recording is played back
extern int g_ReplayStop;      // set to end the playback at the next turn

// One frame of playback: the eight flags in bit order. The end of the data
// and a seed mismatch are reported through the error reporter; the stop flag
// and the play position are settled first, so a report (whose wait polls
// input again) never finds the same entry twice. A call made while a report of
// this function is waiting returns no buttons and consumes nothing.
void Replay_PlayInput(bool flags[8]);
