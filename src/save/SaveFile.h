#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class Game_SaveSnapshot;

// The frame of a save file: a 20-byte header that is never scrambled (three
// seeds at 0, 3 and 9, the check byte at 2, "U" at 6, 0 at 8, noise in every
// other byte), then the body from offset 20 (marker 25, title, version 140,
// the sections, the replay flag 0, marker 25) and 100 zero bytes after it.
// The body and the trailing bytes are scrambled as one range; the check byte
// is the 8-bit sum of the plain body.

inline constexpr int SAVE_TRAILING_BYTES = 100;
// Pictures a save holds at most: their count is an int16.
inline constexpr int SAVE_MAX_PICTURES = 32767;

// Body fields 2 and 3: the game's title (int16 length) and the int16 format
// version; g_SaveVersion becomes 140.
bool Save_WriteTitle();

// Why a save image could not be built.
enum SaveBuildResult {
    SAVE_BUILD_OK = 0,
    SAVE_BUILD_TOO_MANY_PICTURES,  // more than an int16 count can hold
    SAVE_BUILD_UNEVEN_PASSES,      // a section wrote other bytes than it measured
    SAVE_BUILD_TOO_LARGE,          // larger than the loader reads, or building more than it may
};

struct SaveTally;
// Whether the loader reads an image of imageBytes whose records charge what
// the tally holds: the one test of what may be written, by the bounds the
// loader holds a save to (the file size, Read_MemoryBudget of it).
bool Save_Loadable(int64_t imageBytes, const SaveTally& tally);

// Builds the whole file image of the snapshot through the save stream (a
// measuring pass, then the write pass into an image of the measured length
// plus 100 zero bytes), then seals it: seeds and noise from the MS run-time
// generator seeded with `seconds`, the body scrambled with the check byte.
// Sets the snapshot's saveDataPresent (system variable 24) to 1. The stream is
// left empty afterwards. A save the loader would refuse (Save_Loadable, with
// what the measuring pass counted of the readers' charges) is not built:
// SAVE_BUILD_TOO_LARGE. *imageBytes (when given) receives the measured size.
SaveBuildResult Save_BuildImage(Game_SaveSnapshot& snapshot, std::time_t seconds, std::vector<uint8_t>& image,
                                int64_t* imageBytes = nullptr);

// Fills in the header of an image whose body is plain and scrambles the body;
// used by Save_BuildImage and by the fixture writer.
void Save_SealImage(std::vector<uint8_t>& image, std::time_t seconds);
