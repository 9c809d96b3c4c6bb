#pragma once
#include <cstddef>
#include <cstdint>

// What the primitives a script's file, database, CSV, image and save work
// goes through charge the frame's meter (platform/ScriptWork.h), in units
// of about 1.5 ns of one core (the slowest case of each kind, release
// build, the quietest runs of a core beside others' builds: reads 1.5 to
// 1.8, small writes and copies at the disk's quietest 1.5 (below), cells 1.5 to
// 1.55, CSV passes 1.5, an import of two 8 MB texts 1.0 to 1.3, exports 1.3
// to 1.6, rows made 1.3 to 1.45, PNG 1.6, JPEG 1.4 to 1.6, saves 1.3,
// loads 1.0 to 1.15; while a test suite ran on the other cores, the kinds
// that land in fresh memory cost up to twice that: reads 2.4, cells 3.1,
// rows 2.8). Each rate is set by the slowest case of its
// kind that bench/FileWorkBench.cpp and bench/SaveBench.cpp measured
// (release build, the mean of a pass on a loaded machine, whose fresh
// memory costs far more than memory in use: a big file or text pays for its
// pages on every pass of a loop), so a loop of the largest work a command
// allows spends the meter in about the time any other work does. Small work
// in memory in use draws more than it costs, which no game's frame feels.

// A file read whole (SafeFile_Read): units for every so many bytes read,
// beside the read's floor below. Its buffer is made for the read and given
// back when the command is done with it, so a loop of reads lands each in
// memory the process already holds (the allocator hands out again what the
// last one gave back); the bytes by which what a game keeps grows are
// charged where they are kept (a string stored past the most the texts
// held, a cell's new text). A buffer past FILE_WORK_MAPPED_BYTES is the
// exception: the allocator maps it anew at each read and unmaps it at its
// end, so its bytes land in fresh pages (FileWork_FreshUnits) every time.
// bench/UnitTableBench.cpp (processor time of a release build on a
// machine loaded by others' builds): 64 KiB to 8 MiB into memory in use
// 0.06 to 0.12 ns a byte beside the call's 18 us.
inline constexpr uint64_t FILE_WORK_READ_UNITS = 1;   // for every
inline constexpr uint64_t FILE_WORK_READ_BYTES = 16;  // bytes read
// And units a file opened and read (its folders opened, the file opened,
// asked its size, read to its end and closed: bench/UnitTableBench.cpp, a
// file of one byte, 18 to 26 us on a loaded machine).
inline constexpr uint64_t FILE_WORK_READ_CALL_UNITS = 12000;
inline constexpr uint64_t FileWork_ReadUnits(uint64_t bytes) {
    return (bytes * FILE_WORK_READ_UNITS + FILE_WORK_READ_BYTES - 1) / FILE_WORK_READ_BYTES;
}
// Bytes that land in pages the process takes anew (their faults, the
// kernel's zeroing and the copy): units a byte (about 5 ns a byte on this
// machine's fresh pages, the rate the variable store charges the bytes by
// which the texts kept grow). A buffer larger than FILE_WORK_MAPPED_BYTES
// (glibc's largest threshold for mapping a block on its own) is mapped anew
// each time it is made.
inline constexpr uint64_t FILE_WORK_FRESH_UNITS_PER_BYTE = 4;
inline constexpr uint64_t FILE_WORK_MAPPED_BYTES = uint64_t{32} << 20;
inline constexpr uint64_t FileWork_FreshUnits(uint64_t bytes) { return bytes * FILE_WORK_FRESH_UNITS_PER_BYTE; }
// A buffer of `bytes` made for one call and given back after it: the units
// its bytes landing in fresh pages cost, which only a mapped one does.
inline constexpr uint64_t FileWork_BufferFreshUnits(uint64_t bytes) {
    return bytes > FILE_WORK_MAPPED_BYTES ? FileWork_FreshUnits(bytes) : 0;
}
// A file's bytes made into a script's text (the string command's read:
// copied into a text, checked for UTF-8, converted from the game's code
// page, each into a new text as long as the file): units a byte. Texts of
// a MiB and more made and given back several at a time leave the heap's
// top free past what the allocator keeps, so each read takes its pages
// anew: a held frame of reads of a 1 MiB file in the running player
// (release build, processor time of the frame over its reads) 4.6 ms a
// read, where the read alone is 0.1: 4 units a byte.
inline constexpr uint64_t FILE_WORK_TEXT_MADE_UNITS_PER_BYTE = 4;
// A member of an archive read whole (unscrambled as it is read, into a
// buffer zeroed first): 5 units for every 2 bytes (64 MiB into fresh
// memory: 3.2 to 4.4 ns a byte on a quiet core, 1.3 to 1.8 a unit).
inline constexpr uint64_t FILE_WORK_MEMBER_READ_UNITS = 5;  // for every
inline constexpr uint64_t FILE_WORK_MEMBER_READ_BYTES = 2;  // bytes read
inline constexpr uint64_t FileWork_MemberReadUnits(uint64_t bytes) {
    return (bytes * FILE_WORK_MEMBER_READ_UNITS + FILE_WORK_MEMBER_READ_BYTES - 1) / FILE_WORK_MEMBER_READ_BYTES;
}
// A file read through a small buffer, as a copy reads its source: units
// for every so many bytes read (a copy of 64 MiB took 113 to 226 ms where
// a write of it alone took 188 ms and more: its reads are a small part).
inline constexpr uint64_t FILE_WORK_COPY_READ_UNITS = 1;  // for every
inline constexpr uint64_t FILE_WORK_COPY_READ_BYTES = 8;  // bytes read
inline constexpr uint64_t FileWork_CopyReadUnits(uint64_t bytes) {
    return (bytes * FILE_WORK_COPY_READ_UNITS + FILE_WORK_COPY_READ_BYTES - 1) / FILE_WORK_COPY_READ_BYTES;
}
// A file written (or copied) through a temporary file renamed over its
// target: the bytes written, and a fixed floor for a write's open, folder
// lookups and rename. A write waits on no disk (the files a frame wrote
// reach the disk together at its end, platform/SafeFile.h), so these are
// its processor's work, handing the bytes to the kernel; the disk's work is
// bounded by the disk meter below. A file's first FILE_WORK_WRITE_NEAR_BYTES
// at a unit for every FILE_WORK_WRITE_NEAR_BYTES_PER_UNIT, the bytes past
// them at a unit for every FILE_WORK_WRITE_FAR_BYTES_PER_UNIT: past the
// first MiB the kernel's dirty-page accounting and the reclaim of the pages
// the last write left take a growing part. bench/UnitTableBench.cpp
// (processor time of the writing thread, release build, the pass's sync
// inside its time): a write's floor 40 to 57 us; a write of 1 MiB 165 us
// on the machine at rest (load 1) and 290 us at load 5 (0.12 to 0.24 ns a
// byte past the floor), of 8 MiB 3.5 and 5.9 ms (0.41 to 0.70 ns a byte);
// a file of 64 MiB written a MiB a call (the writing thread's processor
// time, a sync between) 0.35 to 1.9, most often about 0.6.
inline constexpr uint64_t FILE_WORK_WRITE_NEAR_BYTES = uint64_t{1} << 20;
inline constexpr uint64_t FILE_WORK_WRITE_NEAR_BYTES_PER_UNIT = 10;
inline constexpr uint64_t FILE_WORK_WRITE_FAR_BYTES_PER_UNIT = 3;
// Units for a file's first `bytes` bytes written (a write's bytes from `a`
// to `b` draw FileWork_WriteUnits(b) - FileWork_WriteUnits(a)).
inline constexpr uint64_t FileWork_WriteUnits(uint64_t bytes) {
    const uint64_t near = bytes < FILE_WORK_WRITE_NEAR_BYTES ? bytes : FILE_WORK_WRITE_NEAR_BYTES;
    return (near + FILE_WORK_WRITE_NEAR_BYTES_PER_UNIT - 1) / FILE_WORK_WRITE_NEAR_BYTES_PER_UNIT +
           (bytes - near + FILE_WORK_WRITE_FAR_BYTES_PER_UNIT - 1) / FILE_WORK_WRITE_FAR_BYTES_PER_UNIT;
}
inline constexpr uint64_t FILE_WORK_WRITE_CALL_UNITS = 36000;
// Units a file appended to (SafeFile_Append: its folders opened, the file
// opened or made, asked what it is, written and closed), beside its bytes
// at the write rate: the work of a read's call less the reading. A
// one-byte append with its folder opened takes 12 us of processor here,
// so the read's floor (18 us) holds a loop of small appends (a debug log
// written line by line) within a unit's bounds.
inline constexpr uint64_t FILE_WORK_APPEND_CALL_UNITS = FILE_WORK_READ_CALL_UNITS;
// The disk meter (platform/ScriptWork.h): the bytes a frame's commands may
// hand the disk before the script that spent it is held for the rest of the
// frame. The frame's end waits for them all (one sync), so this bounds
// that wait at about a spent work meter's time on an ordinary disk (128 MiB
// at a few hundred MB a second), where the processor's share of writing
// them is far less. A script that is not a known spender may always hand
// the disk a light share of it (FILE_WORK_DISK_BYTES_PER_FRAME /
// FILE_WORK_DISK_LIGHT_SHARE: 4 MiB, a save or a few files of an ordinary
// frame) however much others wrote.
inline constexpr uint64_t FILE_WORK_DISK_BYTES_PER_FRAME = uint64_t{128} << 20;
inline constexpr uint64_t FILE_WORK_DISK_LIGHT_SHARE = 32;
// A write that must be durable when it returns (a save) waits on the disk
// for its flushes: a fixed floor beside the write's own, no clock read, so
// which frame a loop of saves ends in is the same on every machine and
// under every load. Set on this machine's disk (ext4 on a virtual disk) at
// its quietest: an empty write with its two flushes 0.84 ms (1.5 ns a unit:
// 557,000 units; 2.4 to 19 ms while others' builds wrote to the disk).
inline constexpr uint64_t FILE_WORK_WRITE_SYNC_UNITS = 560000;
// A database text cell read into a new text, or a text assigned to a
// cell (DataBase::DB_ReadString, DB_AssignString): a floor a call (its
// checks), an allocation for a new text of FILE_WORK_CELL_ALLOC_BYTES or
// more, and its bytes. Copied into memory the process holds (a read's new
// text is handed to its caller, who charges what keeping it grows: the
// variable store; an assignment over the cell's own memory): a unit for
// every FILE_WORK_CELL_CACHED_BYTES_PER_UNIT up to
// FILE_WORK_CELL_CACHED_BYTES (both texts in the core's cache), and past it
// a unit for every FILE_WORK_CELL_READ_BYTES_PER_UNIT (a read: a new text's
// pages) or FILE_WORK_CELL_OVER_BYTES_PER_UNIT (over the cell's own).
// Landing in new memory the cell keeps (an assignment the cell has no room
// for): FILE_WORK_CELL_NEW_UNITS_PER_BYTE a byte, as fresh pages cost.
// bench/UnitTableBench.cpp (processor time of a release build, a machine at
// load 7 and, before, at 15 to 25): a read 18 to 40 ns a call up to 64 bytes
// (20 to 34 at 64 bytes, its allocation included), 0.016 ns a byte at 64
// KiB, 0.023 to 0.038 at 1 MiB, 0.040 to 0.066 at 8 MiB; an assignment over
// its memory 0.015 at 64 KiB, 0.037 at 1 MiB, 0.061 at 8 MiB; into new
// memory, on a machine at rest, 2.9 ns a byte in its fastest state and 4.4
// in its slowest (6.5 to 8.7 beside a loaded one), and 1 us for a text of 64
// bytes in a row not touched before. The cached bytes reach 1 MiB, as a
// string's copy's do: counted from 256 KiB, the 1 MiB read and assignment
// drew 0.49 to 0.63 times the nominal unit while the string's copy of 1 MiB
// drew 0.91 to 1.05.
inline constexpr uint64_t FILE_WORK_CELL_CALL_UNITS = 10;
inline constexpr uint64_t FILE_WORK_CELL_ALLOC_BYTES = 16;
inline constexpr uint64_t FILE_WORK_CELL_ALLOC_UNITS = 8;
inline constexpr uint64_t FILE_WORK_CELL_CACHED_BYTES = uint64_t{1} << 20;
inline constexpr uint64_t FILE_WORK_CELL_CACHED_BYTES_PER_UNIT = 64;
inline constexpr uint64_t FILE_WORK_CELL_READ_BYTES_PER_UNIT = 32;
inline constexpr uint64_t FILE_WORK_CELL_OVER_BYTES_PER_UNIT = 32;
inline constexpr uint64_t FILE_WORK_CELL_NEW_ALLOC_UNITS = 64;
inline constexpr uint64_t FILE_WORK_CELL_NEW_UNITS_PER_BYTE = 3;
// A row's cells made (FILE_WORK_ROW_UNITS below): units a byte of their memory.
inline constexpr uint64_t FILE_WORK_CELL_UNITS_PER_BYTE = 2;
// A text made for the store and handed over (no copy): a unit a byte.
inline constexpr uint64_t FILE_WORK_CELL_STORE_UNITS_PER_BYTE = 1;
// `bytes` copied into memory held, a unit for every `beyond` bytes past the
// cached ones.
inline constexpr uint64_t FileWork_CellBytesUnits(uint64_t bytes, uint64_t beyond) {
    const uint64_t cached = bytes < FILE_WORK_CELL_CACHED_BYTES ? bytes : FILE_WORK_CELL_CACHED_BYTES;
    return (cached + FILE_WORK_CELL_CACHED_BYTES_PER_UNIT - 1) / FILE_WORK_CELL_CACHED_BYTES_PER_UNIT +
           (bytes - cached + beyond - 1) / beyond;
}
// A cell's text of `bytes` copied into a new text (a read), beside the
// call's floor.
inline constexpr uint64_t FileWork_CellCopyUnits(uint64_t bytes) {
    return (bytes >= FILE_WORK_CELL_ALLOC_BYTES ? FILE_WORK_CELL_ALLOC_UNITS : 0) +
           FileWork_CellBytesUnits(bytes, FILE_WORK_CELL_READ_BYTES_PER_UNIT);
}
// A text of `bytes` assigned to a cell: over its own memory, or into new
// memory the cell keeps.
inline constexpr uint64_t FileWork_CellAssignUnits(uint64_t bytes, bool inPlace) {
    return FILE_WORK_CELL_CALL_UNITS +
           (inPlace ? FileWork_CellBytesUnits(bytes, FILE_WORK_CELL_OVER_BYTES_PER_UNIT)
                    : (bytes >= FILE_WORK_CELL_ALLOC_BYTES ? FILE_WORK_CELL_NEW_ALLOC_UNITS : 0) +
                          bytes * FILE_WORK_CELL_NEW_UNITS_PER_BYTE);
}
// A pass over a CSV text (measuring its texts, counting its rows, or
// writing them): units for every so many bytes (bench/UnitTableBench.cpp,
// processor time of a release build on a machine at rest, rows of four
// short fields counted: 1.1 ns a byte from 4 KiB to 8 MiB in the machine's
// fastest state, 2.5 in its slowest; a text read as a run inside quotes
// costs far less); and units a field a pass stores or
// measures (bench/FileWorkBench.cpp BM_CsvImportHeldFrame, a held frame of
// imports of 20,000 rows of three short fields, processor time of a release
// build: 0.21 s at 16 a field at load 7, 0.37 s in the running player at load
// 15 to 25; 24 a field brings them to about 0.17 and 0.29 s)
// (its row's cells looked at: the stores of number cells included, a text's
// copy into its cell charged at the cell rate besides). 16 MB in 50 columns,
// on a quiet core, at 3 units for every 2 bytes and 50 a pass: short quoted
// texts measured 1.3 to 1.5 ns a unit, written or counted 1.2 to 1.4,
// one-byte texts 1.2 to 1.5, numbers 1.0 to 1.3; long texts under 0.6 (a
// machine loaded by a test suite: up to 2.7). A 16 MB file of two 8 MB texts
// imported whole, its read, its rows and its copies into cells without room
// included: 1.0 to 1.3 (120,000,000 units, 0.12 to 0.16 s).
inline constexpr uint64_t FILE_WORK_CSV_UNITS = 5;  // for every
inline constexpr uint64_t FILE_WORK_CSV_BYTES = 4;  // bytes parsed
inline constexpr uint64_t FILE_WORK_CSV_FIELD_UNITS = 24;
// And units a pass, however short its text (its set-up: bench/UnitTableBench
// .cpp, a pass over 64 bytes 73 to 190 ns, its 57 units of bytes included).
inline constexpr uint64_t FILE_WORK_CSV_CALL_UNITS = 30;
// A CSV text made from a type's rows (an export, into fresh memory taken
// once, its cells read in place): units for every so many bytes, and a
// field (bench/UnitTableBench.cpp, rows of 8 cells of 6 bytes, a machine at
// rest: 1.45 ns a byte from 4 KiB to 8 MiB in its fastest state, 2.7 in its
// slowest; at 2 units a byte, 10,000 rows of 50 short cells measured 1.0 to
// 1.6 ns a unit, two 8 MB texts 1.25 to 2.1, 10,000 rows of 100 number
// cells 1.1 to 1.65).
inline constexpr uint64_t FILE_WORK_CSV_MADE_UNITS = 7;  // for every
inline constexpr uint64_t FILE_WORK_CSV_MADE_BYTES = 4;  // bytes made
inline constexpr uint64_t FILE_WORK_CSV_MADE_FIELD_UNITS = 3;
// An image encoded: units by its pixels (a screen of noise, the hardest to
// compress; a flat screen costs far less).
// A PNG's deflate costs more a pixel as the image grows (its window and
// its hash chains fill: bench/UnitTableBench.cpp, noise at level 6,
// processor time of a release build at load 7 and at 15 to 25: 67 to 80 ns
// a pixel at 1,024 pixels, 187 to 236 at 16,384, 277 to 461 at 262,144), so
// its pixels are charged by brackets, as a tax is: the first
// FILE_WORK_PNG_SMALL_PIXELS at FILE_WORK_PNG_SMALL_UNITS, those up to
// FILE_WORK_PNG_MIDDLE_PIXELS at FILE_WORK_PNG_MIDDLE_UNITS, the rest at
// FILE_WORK_PNG_LARGE_UNITS (a flat screen far less).
inline constexpr uint64_t FILE_WORK_PNG_SMALL_PIXELS = 2048;
inline constexpr uint64_t FILE_WORK_PNG_MIDDLE_PIXELS = 32768;
inline constexpr uint64_t FILE_WORK_PNG_SMALL_UNITS = 40;
inline constexpr uint64_t FILE_WORK_PNG_MIDDLE_UNITS = 120;
inline constexpr uint64_t FILE_WORK_PNG_LARGE_UNITS = 200;
inline constexpr uint64_t FileWork_PngPixelUnits(uint64_t pixels) {
    const uint64_t small = pixels < FILE_WORK_PNG_SMALL_PIXELS ? pixels : FILE_WORK_PNG_SMALL_PIXELS;
    const uint64_t middle = (pixels < FILE_WORK_PNG_MIDDLE_PIXELS ? pixels : FILE_WORK_PNG_MIDDLE_PIXELS) - small;
    return small * FILE_WORK_PNG_SMALL_UNITS + middle * FILE_WORK_PNG_MIDDLE_UNITS +
           (pixels - small - middle) * FILE_WORK_PNG_LARGE_UNITS;
}
// JPEG: units for every so many pixels (bench/UnitTableBench.cpp, noise at
// quality 90, processor time of a release build: 5.1 ns a pixel at 16,384
// pixels on the machine at rest, 6.7 at load 5; 8.9 at 262,144 and 9.3 at
// 2,097,152 at load 5, the output no longer in the core's cache).
inline constexpr uint64_t FILE_WORK_JPEG_UNITS = 9;   // for every
inline constexpr uint64_t FILE_WORK_JPEG_PIXELS = 2;  // pixels encoded
inline constexpr uint64_t FileWork_JpegPixelUnits(uint64_t pixels) {
    return (pixels * FILE_WORK_JPEG_UNITS + FILE_WORK_JPEG_PIXELS - 1) / FILE_WORK_JPEG_PIXELS;
}
// And units an image, however small (the encoder's set-up and its
// tables: bench/UnitTableBench.cpp, an image of one pixel, processor time
// of a release build: PNG 2.3 to 4.2 us, JPEG 4.5 to 6.8 us at load 5).
inline constexpr uint64_t FILE_WORK_PNG_CALL_UNITS = 2000;
inline constexpr uint64_t FILE_WORK_JPEG_CALL_UNITS = 4000;
// A save: its image built, measured and scrambled, units a byte; a slot's
// image descrambled and read into its snapshot, bytes a unit; each beside
// the file's own write or read (a large save, measured when its flush was
// charged by its time: 1.2 to 1.3 ns a unit; its read from the disk: 1.0
// to 1.15).
inline constexpr uint64_t FILE_WORK_SAVE_BUILD_UNITS_PER_BYTE = 2;
inline constexpr size_t FILE_WORK_SAVE_READ_BYTES_PER_UNIT = 16;
// Rows a database's type is lengthened by (a CSV import's, a cell written
// past the last row, rows inserted): units a row made, beside its cells'
// memory at the cell rate (fresh memory: a text cell's 32 bytes cost as 32
// bytes of a text copied into fresh memory); and a row already there that
// the lengthening looks at or moves (10,000 rows of a number cell, 100
// number cells or 100 text cells made into fresh memory: 1.3 to 1.45 ns a
// unit on a quiet core, 2.2 to 2.8 while a test suite ran; 9,999 rows
// looked at: 1.0 to 1.5).
inline constexpr uint64_t FILE_WORK_ROW_UNITS = 150;
inline constexpr uint64_t FILE_WORK_ROW_SHAPED_UNITS = 2;

// A folder listed (SafeFile_List): units an entry read from the disk, and
// units a comparison of its sort (about log2 of the entries an entry).
// bench/FileWorkBench.cpp BM_FolderList, release build, a machine loaded by
// others' builds: 20,000 names sharing a long head 1.0 to 1.6 ns a unit;
// 30,000 names of one to three letters 0.27 to 0.87.
// And units a listing, for the folder's open, its reads and its close
// (bench/UnitTableBench.cpp, a folder of one entry: 27 us on a loaded
// machine, 13.6 to 19 us at rest; 4,096 names of 12 bytes 1.4 to 1.7 ms,
// 340 to 400 ns a name).
inline constexpr uint64_t FILE_WORK_LIST_ENTRY_UNITS = 120;
inline constexpr uint64_t FILE_WORK_LIST_COMPARE_UNITS = 20;
inline constexpr uint64_t FILE_WORK_LIST_CALL_UNITS = 10000;
inline constexpr uint64_t FileWork_ListUnits(uint64_t entries) {
    uint64_t depth = 0;  // ceil(log2(entries))
    while (depth < 64 && (uint64_t{1} << depth) < entries) ++depth;
    return FILE_WORK_LIST_CALL_UNITS + entries * FILE_WORK_LIST_ENTRY_UNITS +
           entries * depth * FILE_WORK_LIST_COMPARE_UNITS;
}
// Listings merged and joined into one text (122's folder list): units a name.
inline constexpr uint64_t FILE_WORK_LIST_JOIN_UNITS = 10;
// A pass of the width query over its text (the text restored, its
// backslashes marked, its runs stripped, its line ends taken out, its
// width counted): TEXT_WIDTH_PASS_UNITS for every TEXT_WIDTH_PASS_BYTES
// bytes. bench/WorkMeterBench.cpp BM_WidthQuery, the whole command on 4 MiB
// (its read and expansion included), a loaded machine: plain letters 1.0
// ns a unit, backslashes 0.75, encoded backslashes 1.1, wide letters 0.3,
// half-width letters 0.3; line ends 8 to 11, nearly all of it in the
// expansion's handling of 2 million CRs (text/TextExpand.cpp), which no
// pass here does.
inline constexpr uint64_t TEXT_WIDTH_PASS_UNITS = 2;
inline constexpr uint64_t TEXT_WIDTH_PASS_BYTES = 1;
// A name looked for in a folder that does not hold it as spelled (a file
// not found, or found in another letter case, a new file's name)
// (platform/DirCache.h). When the folder is read from the disk: units a
// read, units an entry and units for every so many bytes of the entries'
// names (each name is read, its key made and hashed, and both are kept), so
// a folder of long names costs what its bytes do. When the names kept in
// memory answer: units a lookup (the folder's times asked of the system,
// the key made and looked up) and the name's bytes at the same rate.
// bench/UnitTableBench.cpp (processor time of a release build): a folder
// of one entry read 29 us at load 5, of 64 entries 51 us, of 4,096 names
// of 12 bytes 1.38 ms on the machine at rest and 1.67 ms at load 5 (an
// entry 260 to 330 ns beside its name's bytes); 257 names of 200 bytes
// 357 us (4.7 ns a byte of a name); a miss the kept names answer, the
// folder opened by its path, 8 to 14 us at load 5.
inline constexpr uint64_t FILE_WORK_FOLDER_LOOKUP_UNITS = 14000;
inline constexpr uint64_t FILE_WORK_FOLDER_ENTRY_UNITS = 200;
inline constexpr uint64_t FILE_WORK_FOLDER_NAME_UNITS = 4;  // for every
inline constexpr uint64_t FILE_WORK_FOLDER_NAME_BYTES = 1;  // bytes of names
inline constexpr uint64_t FILE_WORK_FOLDER_KEPT_UNITS = 9000;
inline constexpr uint64_t FileWork_FolderNameUnits(uint64_t nameBytes) {
    return (nameBytes * FILE_WORK_FOLDER_NAME_UNITS + FILE_WORK_FOLDER_NAME_BYTES - 1) / FILE_WORK_FOLDER_NAME_BYTES;
}
inline constexpr uint64_t FileWork_FolderReadUnits(uint64_t entries, uint64_t nameBytes) {
    return FILE_WORK_FOLDER_LOOKUP_UNITS + entries * FILE_WORK_FOLDER_ENTRY_UNITS + FileWork_FolderNameUnits(nameBytes);
}
inline constexpr uint64_t FileWork_FolderKeptUnits(uint64_t nameBytes) {
    return FILE_WORK_FOLDER_KEPT_UNITS + FileWork_FolderNameUnits(nameBytes);
}
// A game file's name walked in one of the places a read looks in (its
// folders opened one by one, each name asked of the system without
// following a link): units a part of the name, whether or not the file is
// there. bench/UnitTableBench's game reads of one name, found and missing,
// 0.7 to 0.97 of their units' time (processor time, release build, on the
// machine at rest in its fastest and slowest states).
inline constexpr uint64_t FILE_WORK_PATH_PART_UNITS = 8000;
