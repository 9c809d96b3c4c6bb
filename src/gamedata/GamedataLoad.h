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

// What the data file now being parsed may still build in memory
// (Read_DataFileBudget of its size). A loader opens a scope for its file right
// after reading it; every reader charges its records, lists and texts before
// or as it makes them. Past the budget the reader's failure flag is set, so the
// loader reports the file as damaged as it does for any other damage. Outside
// a scope the whole cap is at hand.
class Gamedata_BudgetScope {
public:
    explicit Gamedata_BudgetScope(size_t fileBytes);
    ~Gamedata_BudgetScope();
    Gamedata_BudgetScope(const Gamedata_BudgetScope&) = delete;
    Gamedata_BudgetScope& operator=(const Gamedata_BudgetScope&) = delete;
};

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
