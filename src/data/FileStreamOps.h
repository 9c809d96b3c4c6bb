#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The replaceable table of stream operations through which every file open,
// read, seek, folder search and current-folder query goes. Two sets exist: the
// disk set (plain files) and the archive-aware set, which looks for a path
// inside a data archive first and falls back to the disk set.
//
// Paths are UTF-8; "\" and "/" both separate. A stream is an opaque pointer
// owned by the set that opened it.

using FileStream = void*;

struct FileDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct FileFindInfo {
    std::string name;       // the entry's own name as stored on disk or in the archive
    int directory = 0;      // 1 for a folder
    int64_t size = 0;
    FileDateTime created;   // local time
    FileDateTime lastWrite; // local time
};

inline constexpr int FILE_SEEK_SET = 0;
inline constexpr int FILE_SEEK_CUR = 1;
inline constexpr int FILE_SEEK_END = 2;

// Fourteen operations, always in this slot order.
struct FileStreamOps {
    // 1: null on failure. The program passes useCache 0, blockRead 1, async 0.
    FileStream (*Open)(const char* path, int useCache, int blockRead, int async);
    // 2: 0, or -1.
    int (*Close)(FileStream stream);
    // 3: the position.
    int64_t (*Tell)(FileStream stream);
    // 4: origin FILE_SEEK_*; 0, or -1.
    int (*Seek)(FileStream stream, int64_t offset, int origin);
    // 5: the number of whole items read.
    size_t (*Read)(void* buffer, size_t itemSize, size_t count, FileStream stream);
    // 6: -1 when the last read met the end, else 0.
    int (*Eof)(FileStream stream);
    // 7: 1 when no asynchronous read is pending.
    int (*IdleCheck)(FileStream stream);
    // 8: 1 from an archive, 0 from disk, -1 for a stream the set does not hold.
    int (*IsInArchive)(FileStream stream);
    // 9: 0, or -1.
    int (*SetCurrentDir)(const char* path);
    // 10: 0, or -1.
    int (*GetCurrentDir)(std::string* out);
    // 11: may be null; callers then use slot 10. Fails (-1) when the folder
    // does not fit in capacity bytes.
    int (*GetCurrentDirSized)(std::string* out, size_t capacity);
    // 12: a search reference (0 or more), or -1 when nothing matches. The last
    // component of the pattern may hold '*' and '?'.
    int64_t (*FindFirst)(const char* pattern, FileFindInfo* info);
    // 13: 0, or -1 when no match is left.
    int (*FindNext)(int64_t search, FileFindInfo* info);
    // 14: 0.
    int (*FindClose)(int64_t search);
};

// The current table. Starts as the default set for g_ArchiveUseOff.
extern FileStreamOps g_FileStreamOps;
// 1 when archive use is off; chooses the default set.
extern int g_ArchiveUseOff;

// The disk set.
const FileStreamOps& File_DiskStreamOps();
// The archive layer registers its archive-aware set here when it starts; until
// then the disk set stands in for it. A default table in use is replaced.
void File_SetArchiveStreamOps(const FileStreamOps* ops);
// The default set for the current g_ArchiveUseOff.
const FileStreamOps& File_DefaultStreamOps();

// Installs a caller's table, or the default set when ops is null.
void File_InstallStreamOps(const FileStreamOps* ops);
// 1 when g_FileStreamOps holds exactly the default set, else 0.
int File_IsDefaultStreamOps();
// on != 0 turns archive use on. A table installed by a caller is never replaced.
void Archive_SetEnabled(int on);
