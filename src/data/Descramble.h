#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The header scheme shared by the engine's data and save files, and the
// scrambler that the editor applies to their bodies.
//
// A header carries three seed bytes (one per scrambling pass), an optional check
// byte (8-bit sum of the plain body bytes that the reader parses) and a byte that
// is 'U' when the file's strings are UTF-8. A header that holds the complete
// plain signature marks an unscrambled body.

enum DataFileKind {
    DATAFILE_STANDARD = 0,  // CommonEvent.dat, TileSetData.dat, database .dat: 10 bytes
    DATAFILE_GAMEDAT,       // Game.dat: 10 bytes, no check byte
    DATAFILE_MAP,           // map files: 20 bytes, "VORNM" at 10
    DATAFILE_SAVE,          // save files: 20 bytes, the signature is the save subsystem's
};

// Where each field sits in one header kind. -1 = the kind has no such field.
struct DataFileLayout {
    size_t headerSize;     // the body starts here
    int seedAt[3];         // seeds of passes 1, 2, 3
    int checkAt;
    int utf8At;
    int signatureAt[5];    // 'V', 'O', 'R', 'N' and the kind letter
};

const DataFileLayout& DataFile_Layout(DataFileKind kind);

// What a reader learns from a header.
struct DataFileHeader {
    uint8_t seeds[3] = {0, 0, 0};
    uint8_t check = 0;
    bool hasCheck = false;
    bool plain = false;    // the complete plain signature is present
    bool utf8 = false;
    size_t bodyStart = 0;
};

// Reads the header of a whole file in memory. kindLetter is the letter a plain
// file carries after "VORN" (ignored for maps and saves). False when the file is
// shorter than its header.
bool DataFile_ReadHeader(std::span<const uint8_t> file, DataFileKind kind, char kindLetter,
                         DataFileHeader* out);

// Modes of DataFile_Descramble.
constexpr int DESCRAMBLE_STORE = -1;   // compute the check byte first, then scramble
constexpr int DESCRAMBLE_NONE = 0;     // scramble or descramble only (the passes are their own inverse)
constexpr int DESCRAMBLE_VERIFY = 1;   // after the passes, the sum of the range must equal *checkByte

// Runs passCount (0..3) passes over [start, end) of the buffer (clamped to the
// buffer). Returns false only when a verify failed; the damaged-file handling has
// then run (rename to ".broken", message, exit through the exit hook).
bool DataFile_Descramble(std::span<uint8_t> buffer, size_t start, size_t end, int passCount,
                         const uint8_t seeds[3], int mode, uint8_t* checkByte,
                         const std::string& fileName);

// Reader steps around the parse: descramble the body unless the file is plain,
// and, after parsing up to parseEnd, verify the check byte unless every seed is
// 0 or the kind has no check byte. The verify returns false on a damaged file.
void DataFile_UnscrambleBody(std::span<uint8_t> file, const DataFileHeader& header,
                             const std::string& fileName);
bool DataFile_VerifyBody(std::span<uint8_t> file, const DataFileHeader& header, size_t parseEnd,
                         const std::string& fileName);

// Moves a damaged file out of the way to "<path>.broken", "<path>.brokenx", ...
// never replacing an earlier one, with a bounded number of tries. Returns the
// new name, or an empty text when the file could not be moved (a member of an
// archive, a read-only folder).
std::string DataFile_RenameBroken(const std::string& path);

// The program's end after a damaged file; tests replace it to keep running.
using DataFileExitHook = void (*)(int code);
void DataFile_SetExitHook(DataFileExitHook hook);  // nullptr restores std::exit
// Ends the program after a missing or damaged data file (through the hook).
void DataFile_EndProgram(int code);
