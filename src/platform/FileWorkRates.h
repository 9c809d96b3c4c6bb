#pragma once
#include <cstddef>
#include <cstdint>

// What the primitives a script's file, database, CSV, image and save work
// goes through charge the frame's meter (platform/ScriptWork.h), in units
// of about 3 ns of one core. Each rate is set by the slowest case of its
// kind that bench/FileWorkBench.cpp and bench/SaveBench.cpp measured
// (release build, the mean of a pass on a loaded machine, whose fresh
// memory costs far more than memory in use: a big file or text pays for its
// pages on every pass of a loop), so a loop of the largest work a command
// allows spends the meter in about the time any other work does. Small work
// in memory in use draws more than it costs, which no game's frame feels.

// A file read whole into fresh memory (loose or from an archive): units a
// byte read (64 MiB: 2.4 to 7 ns a unit; 4,096 bytes with the open: 1.8).
inline constexpr uint64_t FILE_WORK_READ_UNITS_PER_BYTE = 2;
// A file read through a small buffer, as a copy reads its source.
inline constexpr size_t FILE_WORK_COPY_READ_BYTES_PER_UNIT = 8;
// A file written (or copied) through a temporary file flushed to the disk:
// the bytes written, and a write's open, flush and rename. These wait on the
// disk, whose time no rate knows (a busy disk's flush takes 13 ms, a quick
// one's 0.5): each write call, the open with the flushes and rename, and a
// copy's reads of its source draw the time they took at
// SCRIPT_WORK_NS_PER_UNIT where that is more than their units here, so
// they cost about 3 ns a unit or less on any disk (an empty write: 3.0 to
// 3.1 ns a unit; 4,096 bytes: 3.0 to 3.2; 64 MiB: 1.1, and 3.0 on a loaded
// machine where the rate alone gave 7.4; a copy of 4,096 bytes: 3.1 to 3.2,
// of 64 MiB: 1.0 to 1.6).
inline constexpr size_t FILE_WORK_WRITE_BYTES_PER_UNIT = 1;
inline constexpr uint64_t FILE_WORK_WRITE_CALL_UNITS = 150000;
// A database text cell read (a copy into fresh memory) or stored: units a
// byte moved (8 MiB read into fresh memory: 5.3 ns a unit).
inline constexpr uint64_t FILE_WORK_CELL_UNITS_PER_BYTE = 1;
// A CSV text parsed into cells, or made from them: units a byte (16 MB of
// numbers: 1.7 to 2.1 ns a unit; of short quoted texts: 1.5; a 16 MB file of
// two 8 MB texts imported whole, its one read and its stores included: 2.1
// to 3.5, the slowest).
inline constexpr uint64_t FILE_WORK_CSV_UNITS_PER_BYTE = 2;
// An image encoded: units a pixel (a 640 x 480 screen of noise, the
// hardest to compress: PNG at level 6 2.4 to 2.9 ns a unit, JPEG 2.6; a
// flat screen: PNG 0.3, JPEG 0.6).
inline constexpr uint64_t FILE_WORK_PNG_UNITS_PER_PIXEL = 96;
inline constexpr uint64_t FILE_WORK_JPEG_UNITS_PER_PIXEL = 4;
// A save: its image built, measured and scrambled, units a byte; a slot's
// image descrambled and read into its snapshot, bytes a unit; each beside
// the file's own write or read (a large save, its flush charged by its
// time: 1.4 to 2.0 ns a unit; its read from the disk: 1.1 to 1.5).
inline constexpr uint64_t FILE_WORK_SAVE_BUILD_UNITS_PER_BYTE = 2;
inline constexpr size_t FILE_WORK_SAVE_READ_BYTES_PER_UNIT = 2;
