#pragma once
#include "data/FileStreamOps.h"
#include "data/archive/Archive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Archives mounted as folders: the archive-aware set of stream operations. Every
// open maps the full path onto an archive file <folder>.<extension> standing
// where a folder of the path would be, opens the member inside it, and falls
// back to the loose file (or tries the disk first, by the priority setting).
// Archives are kept in a table and reused by path; preloaded ones are held in
// memory until released.

constexpr int ARCHIVE_TABLE_SIZE = 4096;
constexpr int ARCHIVE_FILE_SLOTS = 0x8000;
constexpr uint32_t ARCHIVE_STREAM_TAG = 0xF0000000u;
constexpr uint64_t ARCHIVE_PRELOAD_FILE_LIMIT = 0x8000000;          // 128 MiB
constexpr uint64_t ARCHIVE_PRELOAD_BUDGET_CAP = 3145728000ull;      // 3000 MiB

struct ArchiveTableEntry {
    int refCount = 0;
    std::unique_ptr<Archive> archive;
    std::string path;      // the path it was opened under (compared as stored)
    std::string diskPath;  // the same path as the disk spells it
};

// Registers the archive-aware set with the file layer (idempotent). The setters
// below call it, so start-up's first archive setting brings the set in.
void Archive_InitLayer();
// The archive-aware set.
const FileStreamOps& Archive_StreamOps();

// Settings.
void Archive_SetExtension(const std::string& extension);  // without the dot; empty: "DXA"
void Archive_SetKeyString(const char* keyString);         // null clears; cut to 63 bytes
void Archive_SetPriority(int flag);                       // 0 archive first, else disk first
// True when an open of `path` through the file layer is answered by an
// archive's member before any loose file: the archive-aware set is in use
// with archives first, and the archive that stands for a folder of the path
// (the outermost one present) holds the member. `size` gets the member's
// size, `packed` whether it is stored compressed (an open then decodes it
// whole into memory; a member stored as it is streams from the archive
// file). Nothing is decoded. `identity` gets what tells the member's bytes
// from any other's: the archive as the disk spells it and the member's entry
// (where its name and data lie, its sizes), the same under every spelling of
// the path.
bool Archive_ServesFirst(const std::string& path, uint64_t* size = nullptr, bool* packed = nullptr,
                         std::string* identity = nullptr);
// Archive lookups consider only folders below this one (the program folder by
// default), so a stray archive above the game cannot take over its files.
void Archive_SetLookupRoot(const std::string& folder);

// The table index of the archive for `path`, its count raised; -1 when it cannot
// be opened. `wholeFile` reads the file into memory and deciphers it there.
int Archive_OpenCached(const std::string& path, int indexHint, bool wholeFile);
// The archive that stands for a folder of `path` and the rest of the path in the
// archive's character code; -1 when no folder of the path is an archive.
int Archive_FindForPath(const std::string& path, int* archiveIndex, std::string* inArchivePath);
// Closes every archive whose count is 0 or less (all of them with `all`).
void Archive_CloseUnused(bool all);
const ArchiveTableEntry* Archive_TableEntry(int index);
ArchiveTableEntry* Archive_MutableTableEntry(int index);
int Archive_TableCount();

// The reason the last archive failed to open (for logs and tests).
const std::string& Archive_LastError();
// An archive that cannot be opened is reported once, on stderr and to the
// log set here (the player's error log; none by default); after the log was
// started afresh, the next failure is reported again.
void Archive_ForgetReportedFailures();
// Every archive of this run that could not be opened, one line each (the
// line stderr got): a box about a file that then looks missing names it.
const std::vector<std::string>& Archive_UnreadableReports();
void Archive_SetUnreadableLog(void (*log)(const std::string& line));

// Preloading.
int Archive_Preload(const std::string& path, int async = 0);
void Archive_Release(const std::string& path);
// 0.6 x the available physical memory, capped at 3000 MiB.
uint64_t Archive_PreloadBudget();
// Start-up's preloading: <base><data dir>.vorn alone when it exists, else every
// *.vorn of the game folder in sorted order; each file only when its size is not
// 0, below 128 MiB and below the budget left. Returns the preloaded paths. An
// empty data dir means baseDir is the data folder: only its own *.vorn count.
std::vector<std::string> Archive_PreloadForStartup(const std::string& baseDir, const std::string& dataDirName,
                                                   uint64_t budget);

// Kit end: closes every member, every archive, counts ignored.
void Archive_EndLayer();
int Archive_OpenSlotCount();

// Names between UTF-8 and an archive's character code.
std::string Archive_FromUtf8(uint32_t charCode, const std::string& utf8);
std::string Archive_ToUtf8(uint32_t charCode, const std::string& bytes);
