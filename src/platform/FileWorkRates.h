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
// byte read (64 MiB through a small buffer into fresh memory, as it lands
// once: 5.7 to 13.4 ns a byte on a loaded machine, 1.9 to 4.5 a unit;
// 4,096 bytes into memory in use, with the open: 1.3 to 1.6 a unit).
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
inline constexpr uint64_t FILE_WORK_WRITE_CALL_UNITS = 300000;
// A database text cell copied (read into fresh memory, or stored from a
// text lying elsewhere, as a CSV field is, into a cell without room for it):
// units a byte, as a file's bytes read into fresh memory (8 MiB into fresh
// memory: 6.2 to 18.9 ns a byte on a loaded machine, 2.1 to 6.3 a unit). A
// text made for the store and handed over (no copy): a unit a byte.
inline constexpr uint64_t FILE_WORK_CELL_UNITS_PER_BYTE = 2;
inline constexpr uint64_t FILE_WORK_CELL_STORE_UNITS_PER_BYTE = 1;
// A pass over a CSV text (measuring its texts, counting its rows, or
// writing them): units a byte; and units a field a pass stores or measures
// (its row's cells looked at: the stores of number cells included, a text's
// copy into its cell charged at the cell rate besides). 16 MB in 50 columns,
// over runs on a loaded machine: numbers written 1.7 to 3.1 ns a unit,
// short quoted texts 1.6 to 3.1, one-byte texts 1.5 to 3.2; counted 0.5 to
// 1.8; measured 1.0 to 4.3; long texts under 1. A 16 MB file of two 8 MB
// texts imported whole, its read and its copies into cells without room
// included: 1.7 to 2.6.
inline constexpr uint64_t FILE_WORK_CSV_UNITS_PER_BYTE = 1;
inline constexpr uint64_t FILE_WORK_CSV_FIELD_UNITS = 10;
// A CSV text made from a type's rows (an export, growing in fresh memory):
// units a byte, beside its fields and its cells read (10,000 rows of 50
// cells: 0.5 to 4.8 ns a unit).
inline constexpr uint64_t FILE_WORK_CSV_MADE_UNITS_PER_BYTE = 4;
inline constexpr uint64_t FILE_WORK_CSV_MADE_FIELD_UNITS = 3;
// An image encoded: units a pixel (a 640 x 480 screen of noise, the
// hardest to compress: PNG at level 6 2.4 to 2.9 ns a unit, JPEG 2.6; a
// flat screen: PNG 0.3, JPEG 0.6).
inline constexpr uint64_t FILE_WORK_PNG_UNITS_PER_PIXEL = 120;
inline constexpr uint64_t FILE_WORK_JPEG_UNITS_PER_PIXEL = 7;
// A save: its image built, measured and scrambled, units a byte; a slot's
// image descrambled and read into its snapshot, bytes a unit; each beside
// the file's own write or read (a large save, its flush charged by its
// time: 1.4 to 2.0 ns a unit; its read from the disk: 1.1 to 1.5).
inline constexpr uint64_t FILE_WORK_SAVE_BUILD_UNITS_PER_BYTE = 2;
inline constexpr size_t FILE_WORK_SAVE_READ_BYTES_PER_UNIT = 8;
// Rows a database's type is lengthened by (a CSV import's, a cell written
// past the last row, rows inserted): units a row made, beside its cells'
// memory at the cell rate (fresh memory: a text cell's 32 bytes cost as 32
// bytes of a text copied into fresh memory); and a row already there that
// the lengthening looks at or moves.
inline constexpr uint64_t FILE_WORK_ROW_UNITS = 150;
inline constexpr uint64_t FILE_WORK_ROW_SHAPED_UNITS = 2;
