#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

// Where a game lives, and the one road for the files a game or the player
// names by a relative name.
//
// - The root (g_BaseDir): the game's own folder, holding its data folder (or
//   the data archives) and the files the game ships beside them.
// - The data folder (g_DataRoot = g_BaseDir + g_DataDirName): the folder that
//   holds BasicData, or the archives that stand for it.
// - The write folder (GameFiles_WriteFolder): where everything the player and
//   the game write goes, one per game. VORN_WRITE_DIR when set, else the root;
//   start-up picks a folder of its own when the root cannot be written.
//
// A relative name that a game reads is looked up as the file layer orders it
// (archives first): a name below a folder that an archive stands for
// (Data.vorn for Data/, Data/MapData.vorn for Data/MapData/; the outermost
// one present, an inner one is then never asked) is read from that archive's
// member first, then from the write folder's copy (when the write folder is
// apart from the root), then loose; any other name from the write folder's
// copy first, then loose. A name from the root (a script's) is asked of the
// root's place whole first, so Data.vorn answers "Data/x" but never "x";
// only when nothing there holds it, of the data folder's place in the same
// order. So a game finds what it shipped, what it wrote and what it
// downloaded, and a stale loose copy left beside a packed game never takes
// its place. Saves keep the write folder first (GameFiles_ReadRootFile).
// Nothing goes through a link below these folders (see platform/SafeFile.h),
// the data folder's own entry in the root included. Names that game data
// gives (images, maps, sounds) may hold any byte that stays in the folder
// (Path_StaysInFolder); names a script gives for its file commands have
// passed the stricter Path_IsSafeRelative.

extern std::string g_BaseDir;      // the game's root, "/"-separated, ending in "/"
extern std::string g_DataRoot;     // g_BaseDir + g_DataDirName
extern std::string g_DataDirName;  // the data folder's name below the root, ending in "/"

// The write folder, ending in "/": the one start-up chose (Plat_WriteDir),
// else the root; empty when start-up found none (nothing is written then).
std::string GameFiles_WriteFolder();

// Writes (replaces) name in the write folder, making its folders: a write of
// the game's, bounded by data/WriteQuota.h (SAFE_TOO_LARGE past it, nothing
// written).
SafeFileError GameFiles_Write(const std::string& name, const void* data, size_t size);

// The folder (ending in "/") where name is found as GameFiles_Read looks it
// up, or empty when no folder holds it. A name an archive answers for gives the
// place the archive stands in, and *archived (when given) is then true.
std::string GameFiles_Locate(const std::string& name, bool* archived = nullptr);

// The path to open for a name below the data folder (an image, a movie), in
// the order of GameFiles_ReadData: g_DataRoot + name when an archive that
// stands for a folder of it holds the member (the file layer opens the
// member); else the game's own copy in the write folder (write folder +
// g_DataDirName + name, a plain file reached without links) when the write
// folder is not the root; else g_DataRoot + name. So a picture a game
// captured or downloaded into its data folder's place is found even when it
// writes elsewhere.
std::string GameFiles_DataPath(const std::string& name);

// The write folder's copy of the data folder (ending in "/"): where a game
// keeps the data files it wrote or downloaded. Empty when the write folder is
// the root (the data folder itself is then the copy), when there is none, or
// for a data folder named by an absolute path.
std::string GameFiles_DataCopyFolder();

// Reads a file named below the data folder (an image, a map, a sound, a data
// file) as GameFiles_DataPath finds it: the member of the archive that
// stands for a folder of it (the file layer's archives-first order), then the
// game's own copy in the write folder (when that is not the root), then the
// loose file in the data folder. Loose files through the safe reader from the root down, so no
// link is followed, the data folder's own entry included; an error there
// other than SAFE_NOT_FOUND is the answer (a refused file is never looked
// past). SAFE_BAD_NAME for a name that would leave the folder
// (Path_StaysInFolder); SAFE_TOO_LARGE, before anything is allocated, for a
// file over maxBytes; SAFE_NOT_FOUND when none holds it. `identity` (when
// given) gets what GameFiles_DataIdentity tells of the bytes read, empty when
// it cannot be told.
SafeFileError GameFiles_ReadData(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes,
                                 std::string* identity = nullptr);

// What tells apart the bytes GameFiles_ReadData(name) would read, found
// without reading them: the archive member's entry, or the loose file itself
// (device and inode, so every spelling and link of it gives the same) with
// its size and change times (a file rewritten since gives another). Empty
// when it cannot be told (nothing there, a refused name or file): a caller
// then reads as ever.
std::string GameFiles_DataIdentity(const std::string& name);

// Reads name (relative to the root) as the lookup above finds it, each
// place whole before the next: in the root's place the member of an archive
// standing for a folder of the name, then the write folder's copy, then the
// loose file; only when none holds it, the same in the data folder's place
// (the name then taken as relative to the data folder). Loose files through
// the safe reader, archived ones through the file layer. SAFE_NOT_FOUND when
// none holds it.
// `identity` as for GameFiles_ReadData.
SafeFileError GameFiles_Read(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes,
                             std::string* identity = nullptr);
// GameFiles_DataIdentity for what GameFiles_Read(name) would read.
std::string GameFiles_Identity(const std::string& name);

// The lookup without the data folder, loose files first: the write folder,
// then the root, then an archive that stands for a folder of the root. For
// the files that belong beside the data folder, never in it (saves, the
// root's Game.dat): a save the player just wrote is never hidden behind one
// the game shipped in an archive.
SafeFileError GameFiles_ReadRootFile(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes);

// The path with a relative one taken from the root (the current folder while
// a game runs); an absolute path, or any path before a root is set, as it is.
std::string GameFiles_FullPath(const std::string& path);

// Reads a path the player built from the game's folders (a loader's
// g_DataRoot + "BasicData/Game.dat", g_DataDirName + a database's name, the
// root's own Game.dat) through the one lookup of the folder it names: below
// the data folder as GameFiles_ReadData, below the root as
// GameFiles_ReadRootFile. A relative path is the root's (GameFiles_FullPath).
// A path outside the game's folders (a file the user named) is read as it is.
// SAFE_TOO_LARGE, before anything is allocated, for a file over maxBytes.
SafeFileError GameFiles_ReadPath(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes);

// The file on the disk that GameFiles_ReadPath(path) reads when it is a loose
// one: the write folder's copy when there is one, else the full path.
std::string GameFiles_FoundPath(const std::string& path);

// Opens for reading a full path the player built from one of the folders
// above (a root, data folder or write folder followed by a game's name),
// through the safe reader: the longest of the write folder and the root that
// the path starts with is the base (the data folder is reached from the
// root), and below it no link is followed, nothing blocks and only a regular
// file opens. A relative path is the root's (GameFiles_FullPath). A path
// under none of them (a file the user named) has its own folder as the base,
// so only a link at the file itself is refused.
// Every reader of a file a game names opens it here (the file layer's disk
// streams and the data archives do). Null on failure, with the reason.
std::FILE* GameFiles_OpenPath(const std::string& path, SafeFileError* error, uint64_t* size = nullptr);
// The base and name GameFiles_OpenPath opens a path by: true when the base is
// one of the game's folders (the name below it may hold folders), false for a
// path outside them (its own folder, the name its last part).
bool GameFiles_SplitBase(const std::string& path, std::string* base, std::string* name);
