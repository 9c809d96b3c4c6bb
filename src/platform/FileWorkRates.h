#pragma once
#include <cstddef>
#include <cstdint>

// What the primitives a script's file, database, CSV, image and save work
// goes through charge the frame's meter (platform/ScriptWork.h), in units
// of about 3 ns of one core. Each rate is the slowest case of its kind that
// bench/FileWorkBench.cpp measured (release build), so a loop of the
// largest work a command allows spends the meter in about the time any
// other work does.

// A file read whole into memory (loose or from an archive): the bytes read.
inline constexpr size_t FILE_WORK_READ_BYTES_PER_UNIT = 2;
// A file written (or copied) through a temporary file flushed to the disk:
// the bytes written, and a call's open, flush and rename.
inline constexpr size_t FILE_WORK_WRITE_BYTES_PER_UNIT = 1;
inline constexpr uint64_t FILE_WORK_WRITE_CALL_UNITS = 100000;
// A database text cell read (a copy) or stored: the bytes moved.
inline constexpr size_t FILE_WORK_CELL_BYTES_PER_UNIT = 8;
// A CSV text parsed into cells, or made from them: units a byte.
inline constexpr uint64_t FILE_WORK_CSV_UNITS_PER_BYTE = 2;
// An image encoded: units a pixel (PNG at level 6; JPEG).
inline constexpr uint64_t FILE_WORK_PNG_UNITS_PER_PIXEL = 10;
inline constexpr uint64_t FILE_WORK_JPEG_UNITS_PER_PIXEL = 5;
// A save image descrambled and read into a slot's snapshot: units a byte.
inline constexpr uint64_t FILE_WORK_SAVE_UNITS_PER_BYTE = 1;
