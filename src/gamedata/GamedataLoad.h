#pragma once
#include <string>

#include "data/Descramble.h"

// The steps every loader of an engine data file takes around its parse, on the
// file now in g_DataReader: read the header, descramble the body unless the file
// is plain, and put the cursor at the body with the strings' encoding set.
// False when the file is shorter than its header.
bool Gamedata_OpenBody(DataFileKind kind, char kindLetter, const std::string& path,
                       DataFileHeader& header);
// After the closing byte: verify the check byte over the parsed body unless
// every seed is 0. False when the file is damaged (its handling has run).
bool Gamedata_VerifyBody(const DataFileHeader& header, const std::string& path);

#include <cstddef>
#include <cstdint>
#include <vector>

class DataReader;

// What the game's data holds built, all its files together (Game.dat, the
// databases, the common events with every ".common" file a script loaded,
// the tile sets, the map): what each load builds is charged against what the
// others leave of this. No game comes near it; it keeps files that each fit
// their own budget from adding up past the machine's memory.
inline constexpr int64_t GAMEDATA_HELD_MAX_BYTES = int64_t{1} << 30;

// Who holds what a load built, so that a reload gives back what the copy it
// replaces held. GD_HOLD_NONE: a load whose records are not kept (a save's
// database definitions), charged against what is left but not held.
enum GamedataHold {
    GD_HOLD_NONE,
    GD_HOLD_GAMEDAT,
    GD_HOLD_SYSTEM_DB,
    GD_HOLD_SYSTEM_DB_PROJECT,
    GD_HOLD_USER_DB,
    GD_HOLD_USER_DB_PROJECT,
    GD_HOLD_VARIABLE_DB,
    GD_HOLD_VARIABLE_DB_PROJECT,
    GD_HOLD_COMMON_EVENTS,
    GD_HOLD_COMMON_FILES,  // every ".common" file loaded since CommonEvent.dat
    GD_HOLD_TILESETS,
    GD_HOLD_MAP,
    GD_HOLD_COUNT
};

// What the data file now being parsed may still build in memory: its own
// budget (Read_DataFileBudget of its size), and no more than what the game's
// data holds leaves of GAMEDATA_HELD_MAX_BYTES. A loader opens a scope for its
// file right after reading it; every reader charges its records, lists and
// texts before or as it makes them. Past the budget the reader's failure flag
// is set, so the loader reports the file as it does for any other damage
// (Gamedata_BudgetRefused then tells it that the file was too large). Outside
// a scope the whole cap is at hand.
//
// What the copy being replaced holds counts against the new one while both
// live; a loader that frees or overwrites the old records as it reads gives
// them back first (Gamedata_Release). On success the loader keeps what it
// charged: Keep() in place of what `hold` held, KeepBeside() on top of it.
class Gamedata_BudgetScope {
public:
    Gamedata_BudgetScope(size_t fileBytes, GamedataHold hold);
    ~Gamedata_BudgetScope();
    Gamedata_BudgetScope(const Gamedata_BudgetScope&) = delete;
    Gamedata_BudgetScope& operator=(const Gamedata_BudgetScope&) = delete;
    void Keep();
    void KeepBeside();

private:
    GamedataHold hold_;
};

// The records `hold` held are gone (or are overwritten as the next load reads).
void Gamedata_Release(GamedataHold hold);
// `hold` holds `bytes` (a load refused before it touched the records it
// would have replaced gives them back their share).
void Gamedata_SetHeld(GamedataHold hold, int64_t bytes);
// What the game's data holds in all, and what one holder holds.
int64_t Gamedata_HeldBytes();
int64_t Gamedata_HeldBy(GamedataHold hold);
// What the game's data may hold in all (GAMEDATA_HELD_MAX_BYTES unless set):
// tests lower it to meet the bound with small files.
void Gamedata_SetHeldLimit(int64_t bytes);
// True when the last load failed on its budget (its own or the game's) and
// not on damage: its file is too large to load. Data_LoadFile clears it as it
// reads the next file.
bool Gamedata_BudgetRefused();
void Gamedata_ClearRefusal();
// The report for such a file, naming it.
void Gamedata_ShowTooLarge(const std::string& path);
// True the first time it is asked since `hold` was last released, then false:
// a holder whose loads keep being refused for want of room (a script naming
// one file after another past what is left) tells the player once, not once
// a load.
bool Gamedata_FirstRefusalOf(GamedataHold hold);

// Charges count x bytesEach; false, with the reader failed, for a negative
// count or one past what is left (also when the reader has failed already).
bool Gamedata_TakeMemory(DataReader& in, int64_t count, int64_t bytesEach);
// Charges the heap block of a list of count elements of elementBytes each.
bool Gamedata_TakeList(DataReader& in, int64_t count, int64_t elementBytes);
// Reads a string and charges its heap block (a short text lives inside the
// string itself). A text takes at most three times its stored bytes, so what
// it costs before it is charged is bounded by the file.
std::string Gamedata_ReadText(DataReader& in);
// What the open scope has charged so far; once it is closed, what the last
// scope charged in all (for tests and measurements).
int64_t Gamedata_MemoryCharged();

// The memory one read event command takes before its arguments: the record
// and the argument block a default command holds. Lists of commands read from
// a data file are charged this much a command up front.
int64_t EventCommand_MemBytes();

// Reads n records in turn into `out` (emptied first). The list grows with the
// records actually read, so a damaged count costs no more memory than the bytes
// behind it hold; a record is many times larger in memory than in the file.
template <class T, class ReadOne>
bool Gamedata_ReadRecords(std::vector<T>& out, size_t n, ReadOne readOne) {
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        out.emplace_back();
        if (!readOne(out.back())) return false;
    }
    return true;
}

// The same from a data file, with each record's memory (memBytes: the record
// and the heap blocks a default one holds) charged for all n before the list
// is made, in one block of n records and `spare` more (room for the end
// command a script list may get, so that it never doubles the block).
template <class T, class ReadOne>
bool Gamedata_ReadChargedRecords(DataReader& in, std::vector<T>& out, size_t n, size_t spare, int64_t memBytes,
                                 ReadOne readOne) {
    if (!Gamedata_TakeMemory(in, static_cast<int64_t>(n + spare), memBytes)) return false;
    out.clear();
    out.reserve(n + spare);
    for (size_t i = 0; i < n; ++i) {
        out.emplace_back();
        if (!readOne(out.back())) return false;
    }
    return true;
}
