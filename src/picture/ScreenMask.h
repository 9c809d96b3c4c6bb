#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The screen mask: one screen-size mask screen in the kit (1 blocks drawing, 0
// lets it through), filled and stamped with mask images by event scripts and
// switched on by the drawing of tiles, sprites and pictures that ask for it.
// The commands since the last fill are logged so that the mask can be built
// again after the kit lost its graphics. Not saved with the game.

// A log entry's first value for a fill: (MASK_FILL_ENTRY, -1, value).
constexpr int32_t MASK_FILL_ENTRY = -9999;
// Stamps stay at this x or more, so that they never read as a fill.
constexpr int32_t MASK_MIN_STAMP_X = -9998;

class Game_ScreenMask {
public:
    int32_t maskOn = 0;                          // 1 once the mask screen exists
    std::map<std::string, int32_t> loadedMasks;  // file name -> mask image; -1 a failed load
    std::vector<std::array<int32_t, 3>> commands;  // fills and stamps since the last fill
    std::vector<std::string> commandNames;         // the stamp's file, empty for a fill
    int32_t recording = 1;

    // kind -1 a fill of `value` (restarts the log), kind 1 a stamp at (x, y) in
    // drawn pixels with mode `value` of file `name`; other kinds log nothing.
    void RecordCommand(int kind, int x, int y, int value, const std::string& name);
    // Stamps the mask image of file `name` at (x, y) game pixels (centred on it
    // when centre is 1) in mode 0 (the whole rectangle) or 1 (its set bits only).
    void ApplyCommand(int x, int y, int mode, int centre, const std::string& name);
    // Makes the mask screen when there is none (logged as a fill of 0).
    void EnsureScreen();
    // Event command fills (values 0 and 1): the mask screen made if needed,
    // filled, and logged as a fill.
    void Fill(int value);
    // The mask image of a file, loaded once; a failure is reported once and stays -1.
    int32_t LoadMask(const std::string& name);
};

extern Game_ScreenMask g_ScreenMask;

// Forgets the loaded mask images and empties the mask (the screen stays).
void Mask_ClearAll();
// After a graphics loss: the mask screen made anew and the log replayed.
void Mask_Rebuild();
// 1 while the mask screen exists (the drawing's test before it touches the mask).
int Mask_IsOn();
