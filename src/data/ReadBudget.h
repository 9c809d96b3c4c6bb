#pragma once
#include <algorithm>
#include <cstdint>

// How much memory a reader may build from a save image of a given size. A
// count read from the file first has to fit the bytes left at its record's
// smallest size; on top of that, what the records take in memory is charged to
// this budget before anything is allocated, since a record of a few bytes in
// the file can cost a hundred times that once built. It holds what a running
// game's own bounds let it reach: the base covers the variable database's rows
// at their smallest (100 types of 10,000 rows of no items, 128 bytes each in
// memory and none in the file: 122 MiB) with room for the lists of the other
// sections; the factor every record that carries its data in the file; the cap
// a save at its largest file size (512 MiB) of the densest records there are,
// rows of numbers (a row of 100 numbers takes 400 bytes stored, 544 in memory:
// 100 types of 10,000 such rows are 519 MiB). What a save may hold past it the
// writer refuses, by the same charges (save/SaveStream.h).
inline constexpr int64_t READ_BUDGET_BASE_BYTES = int64_t{192} << 20;
inline constexpr int64_t READ_BUDGET_PER_FILE_BYTE = 16;
inline constexpr int64_t READ_BUDGET_MAX_BYTES = int64_t{768} << 20;

inline int64_t Read_MemoryBudget(int64_t imageBytes) {
    const int64_t bytes = std::max<int64_t>(0, imageBytes);
    if (bytes > READ_BUDGET_MAX_BYTES / READ_BUDGET_PER_FILE_BYTE) return READ_BUDGET_MAX_BYTES;
    return std::min(READ_BUDGET_MAX_BYTES, READ_BUDGET_BASE_BYTES + bytes * READ_BUDGET_PER_FILE_BYTE);
}

// The same for a game-data file (Game.dat, a database, the common events, the
// tile sets, a map): what its records take once built is charged before they
// are made. No record the editor writes costs more than 20 bytes of memory for
// each byte it takes in the file (a line of one argument: 8 bytes stored, 160
// in memory), so the factor lets a file of real records of up to 40 MiB load
// whatever it holds, and the base covers records that take almost nothing in
// the file (10,000 common events of the oldest layout build 49 MB, 100 types
// of 10,000 rows of no items 48 MB). A line of no argument at all (4 bytes
// stored, 160 in memory) is what only a damaged or hostile file holds in bulk,
// and no file, however large, builds more than the cap.
inline constexpr int64_t DATA_BUDGET_BASE_BYTES = int64_t{64} << 20;
inline constexpr int64_t DATA_BUDGET_PER_FILE_BYTE = 24;
inline constexpr int64_t DATA_BUDGET_MAX_BYTES = int64_t{1} << 30;

inline int64_t Read_DataFileBudget(int64_t fileBytes) {
    const int64_t bytes = std::max<int64_t>(0, fileBytes);
    if (bytes > DATA_BUDGET_MAX_BYTES / DATA_BUDGET_PER_FILE_BYTE) return DATA_BUDGET_MAX_BYTES;
    return std::min(DATA_BUDGET_MAX_BYTES, DATA_BUDGET_BASE_BYTES + bytes * DATA_BUDGET_PER_FILE_BYTE);
}

// The memory a heap block of `bytes` takes (the allocator's header and
// rounding included): what a reader charges for each vector or text it makes.
inline int64_t Read_HeapBytes(int64_t bytes) {
    if (bytes <= 0) return 0;
    const int64_t block = (bytes + 8 + 15) / 16 * 16;
    return block < 32 ? 32 : block;
}

// Takes count x bytesEach from `left`; false, leaving it alone, for a negative
// count or one past what is left.
inline bool Read_TakeMemory(int64_t& left, int64_t count, int64_t bytesEach) {
    if (count < 0 || bytesEach < 0) return false;
    if (bytesEach > 0 && count > left / bytesEach) return false;
    left -= count * bytesEach;
    return true;
}
