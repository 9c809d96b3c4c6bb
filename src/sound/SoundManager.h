#pragma once
#include <string>
#include <vector>

#include "sound/MidiBridge.h"

// The sound manager: BGM (kind 0), BGS (1) and SE (2) from the system
// database's sound lists or by file name. Nothing is heard yet: every request
// is recorded in `played` ("kind:entry") so the shell's calls can be checked.
class Game_SoundManager {
public:
    std::vector<std::string> played;
    int tableSize[3] = {0, 0, 0};
    int fadeUpdates = 0;

    void Play(int kind, int entry, int fadeFrames = 0, int startPos = 0, int seValue = 0);
    // Loads the sound file that row `entry` of the kind's list names (recorded
    // as "load kind:entry").
    void LoadFromFile(int kind, int entry);
    void ReleaseUnused(int flag);
    void StopSE(int channel);
    void UpdateFade();
    // Per kind: the sound list's row count in the system database + 20.
    void ResizeTables(const int listRows[3]);
};

extern Game_SoundManager g_SoundManager;

// Plays sound effect n of the system database's sound-effect list (type 3):
// nothing for a negative number, a row the list lacks, or a row without a file.
void Sound_PlaySE(int number);

// Deletes every kit sound.
void Sound_DeleteAll();
