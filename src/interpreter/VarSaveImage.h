#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "interpreter/GameVariables.h"

// The variable store's section of a save: the random state, the map self
// variables, the ten variable sets, the string variables and the common-event
// self variables, little-endian, texts as an int32 byte count (text + NUL)
// followed by the text and a NUL.

inline constexpr int VAR_SAVE_MAX_SETS = 9999;
// Common-event lists a save holds at most: one for every entry the common
// event list may hold. Events that ".common" files place past index 9,999 reach
// their own lists through the running event's self codes, so each list the
// store holds is saved.
inline constexpr int VAR_SAVE_MAX_COMMON_LISTS = CE_MAX_ENTRIES;

// Appends the section for store to out; randomState is the generator's state
// at the moment of saving. Texts are written as stored (UTF-8).
void Vars_WriteImage(const Game_Variables& store, int32_t randomState, std::vector<uint8_t>& out);

// What the reader charges to its memory budget (Read_MemoryBudget of the
// image's size) for the section of store: the writer refuses a save past it.
// A store of more common-event lists than the reader takes is charged more
// than any budget (INT64_MAX).
int64_t Vars_ImageCharge(const Game_Variables& store);

struct VarImageReadOptions {
    int saveVersion = VAR_SAVE_CURRENT_CODES_VERSION;
    bool stringsUtf8 = true;        // the save header's text flag
    const char* locale = nullptr;   // code page of non-UTF-8 texts; null: the game's
};

struct VarImageReadResult {
    bool overrun = false;       // a field would have ended past the image
    bool overBudget = false;    // ... or its records past the memory budget
    int32_t randomState = 0;    // the saved generator state
    size_t end = 0;             // position after the section (on success)
};

// Reads the section at pos into store. The store's present sizes (from the
// loaded game) are the base: variable sets are lengthened, never shortened, and
// common-event lists cover at least the present common events. On a damaged or
// short image it returns false and leaves store untouched; every count is
// checked against the bytes left before anything is allocated. The caller
// applies result.randomState to the live generator when it loads the live store.
bool Vars_ReadImage(Game_Variables& store, const uint8_t* data, size_t size, size_t pos,
                    const VarImageReadOptions& options, VarImageReadResult* result);
