#pragma once
#include <cstddef>
#include <cstdint>

// What the primitives a script's file, database, CSV, image and save work
// goes through charge the frame's meter (platform/ScriptWork.h), in units
// of about 3 ns of one core. Each rate is set by the slowest case of its
// kind that bench/FileWorkBench.cpp and bench/SaveBench.cpp measured
// (release build, a loaded machine; the ns a unit each case took is noted),
// so a loop of the largest work a command allows spends the meter in about
// the time any other work does.

// A file read whole into fresh memory (loose or from an archive): the
// bytes read (4,096 bytes: 3.2 ns a unit with the open; 64 MiB: 4.7).
inline constexpr size_t FILE_WORK_READ_BYTES_PER_UNIT = 1;
// A file read through a small buffer, as a copy reads its source.
inline constexpr size_t FILE_WORK_COPY_READ_BYTES_PER_UNIT = 8;
// A file written (or copied) through a temporary file flushed to the disk:
// the bytes written, and a write's open, flush and rename (an empty write:
// 2.6 ns a unit; 4,096 bytes: 3.6; 64 MiB: 2.5; a copy of 64 MiB: 2.5).
inline constexpr size_t FILE_WORK_WRITE_BYTES_PER_UNIT = 2;
inline constexpr uint64_t FILE_WORK_WRITE_CALL_UNITS = 150000;
// A database text cell read (a copy into fresh memory) or stored: the
// bytes moved (8 MiB read: 2.8 ns a unit).
inline constexpr size_t FILE_WORK_CELL_BYTES_PER_UNIT = 64;
// A CSV text parsed into cells, or made from them: units a byte (16 MB of
// numbers: 3.5 ns a unit; of short quoted texts: 2.8; of long texts: 1.8;
// an export: 1.6).
inline constexpr uint64_t FILE_WORK_CSV_UNITS_PER_BYTE = 1;
// An image encoded: units a pixel (a 640 x 480 screen of noise, the
// hardest to compress: PNG at level 6 2.9 ns a unit, JPEG 2.5).
inline constexpr uint64_t FILE_WORK_PNG_UNITS_PER_PIXEL = 64;
inline constexpr uint64_t FILE_WORK_JPEG_UNITS_PER_PIXEL = 4;
// A save: its image built, measured and scrambled, units a byte; a slot's
// image descrambled and read into its snapshot, bytes a unit; each beside
// the file's own write or read (a large save: 3.7 ns a unit; its read
// from the disk: 1.8).
inline constexpr uint64_t FILE_WORK_SAVE_BUILD_UNITS_PER_BYTE = 2;
inline constexpr size_t FILE_WORK_SAVE_READ_BYTES_PER_UNIT = 2;
