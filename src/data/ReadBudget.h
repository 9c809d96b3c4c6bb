#pragma once
#include <algorithm>
#include <cstdint>

// How much memory a reader may build from a file image of a given size. A
// count read from the file first has to fit the bytes left at its record's
// smallest size; on top of that, what the records take in memory is charged to
// this budget before anything is allocated, since a record of a few bytes in
// the file can cost a hundred times that once built. Real saves stay far
// inside it: the base covers tables and lists of empty records, the factor
// every record that carries its data in the file.
inline constexpr int64_t READ_BUDGET_BASE_BYTES = int64_t{32} << 20;
inline constexpr int64_t READ_BUDGET_PER_FILE_BYTE = 16;
inline constexpr int64_t READ_BUDGET_MAX_BYTES = int64_t{160} << 20;

inline int64_t Read_MemoryBudget(int64_t imageBytes) {
    const int64_t bytes = std::max<int64_t>(0, imageBytes);
    if (bytes > READ_BUDGET_MAX_BYTES / READ_BUDGET_PER_FILE_BYTE) return READ_BUDGET_MAX_BYTES;
    return std::min(READ_BUDGET_MAX_BYTES, READ_BUDGET_BASE_BYTES + bytes * READ_BUDGET_PER_FILE_BYTE);
}

// Takes count x bytesEach from `left`; false, leaving it alone, for a negative
// count or one past what is left.
inline bool Read_TakeMemory(int64_t& left, int64_t count, int64_t bytesEach) {
    if (count < 0 || bytesEach < 0) return false;
    if (bytesEach > 0 && count > left / bytesEach) return false;
    left -= count * bytesEach;
    return true;
}
