#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The one way the player writes a file and reads a file a game names.
//
// Every call takes a base folder and a name below it:
// - base: a folder the player chose itself (the game's write folder, root or
//   data folder), absolute or relative to the current folder ("." for that
//   one; an empty base is refused as SAFE_NOT_FOUND). It is opened as it is; a
//   link in the base is the user's own and is followed.
// - name: a relative path from a game or from the player ("Save/SaveData01.sav",
//   "acc\\log.txt"); '/' and '\' both separate. An empty name, a leading
//   separator, an empty, "." or ".." part, or a NUL byte is refused
//   (SAFE_BAD_NAME) before anything is touched.
//
// Below the base, each folder is opened one part at a time with O_DIRECTORY |
// O_NOFOLLOW, so a symbolic link anywhere below the base (a folder on the way,
// the file itself) stops the call: nothing is ever read or written through a
// link. A part missing as spelled matches an entry that differs only in ASCII
// letter case or in trailing blanks and dots (games are made on a system that
// ignores both), so "save/savedata01.sav" reuses "Save/SaveData01.sav".
//
// Writes never touch the old file until the new one is complete: the bytes go
// to a fresh file under a random name in the target's folder, created with
// O_CREAT | O_EXCL | O_NOFOLLOW (a link or FIFO planted at any name cannot be
// opened, and nothing ever blocks), then put in the target's place in one
// step relative to the folder's descriptor (the two names swapped and the
// old file removed, or a rename). A link at the target's name is replaced,
// never written through. So at every moment, the writing process killed
// included, the target holds its old bytes or its new ones, whole.
// Reads open regular files only, without blocking (a FIFO, device or folder
// is refused at once).
//
// A write does not wait on the disk: the file system it changed is noted,
// and SafeFile_SyncWritten makes every file replaced, renamed or removed
// since durable with its folder, in one wait on the disk (a syncfs of each
// file system noted, in practice one). The player calls it at each frame's
// end, at a return to the title and at its ending, so a loop of writes runs
// at the processor's pace and pays the disk once a frame. A write that must
// be durable when it returns (a save) asks for SAFE_SYNC_NOW.
//
// Not thread-safe across one SafeFileWriter; the free functions may be called
// from any thread.

enum SafeFileError {
    SAFE_OK = 0,
    SAFE_BAD_NAME,   // the name could leave the base (see above)
    SAFE_NOT_FOUND,  // the base, a folder on the way or the file does not exist
    SAFE_LINK,       // a symbolic link below the base is on the way
    SAFE_NOT_FILE,   // the file is a FIFO, device or folder (or a folder on the way is a file)
    SAFE_TOO_LARGE,  // a read found more bytes than its limit
    SAFE_EXISTS,     // a no-replace rename found its target taken
    SAFE_IO,         // anything else: rights, a full disk, a failed rename
};
// A short English text for logs and stderr ("a link is on the way").
const char* SafeFile_ErrorText(SafeFileError error);

// Options of the writes.
enum SafeFileFlags {
    SAFE_MAKE_FOLDERS = 1,  // create the missing folders of the name (mode 0755)
    // The file is flushed to the disk before its rename and its folder after
    // it, so it is durable when the write returns (a save reported done).
    SAFE_SYNC_NOW = 2,
};

// Replaces (or creates) base/name with the bytes.
SafeFileError SafeFile_Write(const std::string& base, const std::string& name, const void* data, size_t size,
                             int flags = 0);

// Appends the bytes to base/name, creating it (mode 0644) when missing. Only
// a regular file is appended to; for logs, where a half-written line is no loss.
SafeFileError SafeFile_Append(const std::string& base, const std::string& name, const void* data, size_t size,
                              int flags = 0);

// Creates every missing folder of the folder path `name` below base (with
// `mode`, less the umask). SAFE_OK when all of them exist as folders afterwards.
SafeFileError SafeFile_MakeFolders(const std::string& base, const std::string& name, unsigned mode = 0755);

// The same for an absolute folder path the player chose itself (the user's
// data folder and a folder below it): the longest part of it that exists is
// the base (links there followed: they are the user's own), and each missing
// folder below it is made with `mode`, never through a link. A ".." among the
// missing parts, or a "\" in them, is refused (SAFE_BAD_NAME).
SafeFileError SafeFile_MakeFolderPath(const std::string& path, unsigned mode);

// Reads the whole regular file base/name into out (replaced; left empty on
// failure). SAFE_TOO_LARGE when it holds more than maxBytes.
SafeFileError SafeFile_Read(const std::string& base, const std::string& name, std::vector<uint8_t>& out,
                            uint64_t maxBytes);

// Opens the regular file base/name for reading as SafeFile_Read finds it:
// no link followed below the base, never blocking, and what was opened is
// checked to be a regular file (so a name swapped for a FIFO or a link
// between a look and the open is refused, never waited on). The stream is
// positioned at the start, close-on-exec, the caller's to fclose; null on
// failure, with the reason in *error. *size (when asked) receives its size.
std::FILE* SafeFile_OpenRead(const std::string& base, const std::string& name, SafeFileError* error,
                             uint64_t* size = nullptr);

// What is at base/name, looked up as a read would.
struct SafeFileInfo {
    bool isFile = false;    // a regular file
    bool isFolder = false;  // a folder
    uint64_t size = 0;      // bytes of a regular file
    // What tells this file's bytes from any other's: the file (device and
    // inode, the same under every name and link of it) and when its bytes or
    // its entry last changed (nanoseconds), so a rewrite in place or a new
    // file under the name is another.
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
};
SafeFileError SafeFile_Stat(const std::string& base, const std::string& name, SafeFileInfo* info);

// The names in the folder base/name (an empty name: base itself), sorted,
// without "." and "..".
SafeFileError SafeFile_List(const std::string& base, const std::string& name, std::vector<std::string>& out);

// Removes the file (not a folder) base/name; a link there is removed itself.
SafeFileError SafeFile_Remove(const std::string& base, const std::string& name);

// Renames base/from to base/to (both below the same base) without ever
// replacing a file: SAFE_EXISTS when `to` is taken.
SafeFileError SafeFile_RenameNoReplace(const std::string& base, const std::string& from, const std::string& to);

// Moves the regular file base/from over base/to (a file or link there is
// replaced; a folder there refuses), making to's folders with SAFE_MAKE_FOLDERS.
SafeFileError SafeFile_Rename(const std::string& base, const std::string& from, const std::string& to, int flags = 0);

// Copies the regular file fromBase/fromName over toBase/toName as
// SafeFile_Write does (streamed, never whole in memory).
SafeFileError SafeFile_Copy(const std::string& fromBase, const std::string& fromName, const std::string& toBase,
                            const std::string& toName, int flags = 0);

// The on-disk spelling of base/name as the calls above would find it ("/"
// separated, base as given): parts that do not exist are kept as written,
// less their trailing blanks and dots.
// For messages and for handing a found file to a reader that takes a path.
std::string SafeFile_Resolve(const std::string& base, const std::string& name);

// The same for a full path whose folder the player chose itself (the write
// folder, a folder named in a VORN_* setting) and whose file name it made:
// the folder is the base, the last part the name. Never for a name a game
// gave with folders in it: those go through the (base, name) calls above.
SafeFileError SafeFile_WritePath(const std::string& path, const void* data, size_t size, int flags = 0);
SafeFileError SafeFile_AppendPath(const std::string& path, const void* data, size_t size);

// A file written in pieces, for data that should not be held whole in memory
// (downloads):
//   SafeFileWriter w;
//   if (w.Open(base, name, SAFE_MAKE_FOLDERS) != SAFE_OK) ...;
//   while (more) if (w.Write(p, n) != SAFE_OK) ...;   // a failure aborts
//   w.Commit();                                       // or w.Abort()
// Until Commit, the target is untouched and the bytes sit in the random
// temporary file; Abort (and the destructor of an uncommitted writer) removes
// it. Write and Commit after a failure return that failure again.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    SafeFileError Open(const std::string& base, const std::string& name, int flags = 0);
    SafeFileError Write(const void* data, size_t size);
    SafeFileError Commit();
    void Abort();

    bool IsOpen() const { return fd_ >= 0; }
    uint64_t BytesWritten() const { return written_; }

private:
    int dirFd_ = -1;
    int fd_ = -1;
    std::string tempName_;
    std::string targetName_;
    uint64_t written_ = 0;
    int flags_ = 0;
    SafeFileError failure_ = SAFE_OK;
};

// A test stand-in: makes file writes fail after `bytes` bytes, as a full
// disk would; -1 turns it off.
void SafeFile_SetWriteFailureAfter(int64_t bytes);

// Makes every file replaced (renamed, removed) since the last call durable,
// with the folders naming it: one wait on the disk for each file system
// written to; nothing when nothing was written. False when the system
// reported a failure to write back. Any thread.
bool SafeFile_SyncWritten();
// True when something written waits for SafeFile_SyncWritten.
bool SafeFile_HasUnsynced();
// How many waits on the disk the writes have made so far (each file
// system's sync, and each SAFE_SYNC_NOW write's flushes): what tests count.
uint64_t SafeFile_SyncCount();
