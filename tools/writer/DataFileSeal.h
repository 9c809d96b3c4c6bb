#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Descramble.h"

// How a writer finishes a data file whose header bytes are still zero.
struct DataFileSealOptions {
    uint8_t seeds[3] = {0, 0, 0};  // all 0: a plain file that is never verified
    bool scramble = true;          // false with seeds set: a plain file that is still verified
    bool utf8 = true;              // 'U' in the header
    char kindLetter = 'M';         // letter after "VORN" (standard 10-byte files)
    size_t checkedEnd = SIZE_MAX;  // the check covers [body start, checkedEnd)
};

// Fills in the header of the file (seeds, check byte, UTF-8 flag and, for plain
// files, the signature) and scrambles the body as the editor does.
void Writer_SealDataFile(std::vector<uint8_t>& file, DataFileKind kind,
                         const DataFileSealOptions& options);

// Writes a finished file, creating its folder; false on failure.
bool Writer_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
