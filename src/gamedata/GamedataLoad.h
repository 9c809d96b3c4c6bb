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
#include <vector>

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
