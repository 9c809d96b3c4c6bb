#pragma once
#include <map>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Directory listings kept in memory, for resolving file names that game data
// wrote on a case-insensitive file system. Listings are sorted by name (bytes),
// so every walk over a folder sees the same order. Entries stay until the folder
// is invalidated (the program invalidates what it writes into).
struct DirEntry {
    std::string name;
    bool isDir = false;
};

class DirCache {
public:
    // The sorted entries of `dir` ("." and ".." left out); empty when it cannot be read.
    std::vector<DirEntry> List(const std::string& dir);
    // The real name in `dir` that equals `name` under ASCII case folding: the exact
    // name when it exists, else the first match in sorted order; empty when none.
    std::string FindNoCase(const std::string& dir, const std::string& name);
    // Resolves a relative path ("/" separated) component by component under `root`;
    // returns the path with real names, or empty when a component is missing.
    std::string ResolveNoCase(const std::string& root, const std::string& relative);

    void Invalidate(const std::string& dir);
    void Clear();

private:
    const std::vector<DirEntry>& Load(const std::string& dir);

    std::mutex mutex_;
    std::map<std::string, std::vector<DirEntry>> listings_;
};

// The program's one cache.
DirCache& Plat_DirCache();

// ASCII-only case-insensitive equality (names are UTF-8; only A-Z fold).
bool Plat_EqualsNoCase(const std::string& a, const std::string& b);

// The entry of a folder that a name means on the system games are made on,
// which ignores ASCII letter case and trailing blanks and dots: the first
// entry in byte order whose name, so folded and stripped, equals the name's
// ("." and ".." are never entries). Empty when none does, or when the
// folder cannot be read. The folder is the one open as dirFd, or the one
// at folderPath (links followed: its caller's own path; "" is the current
// folder).
//
// A name a folder does not hold as spelled costs a read of the whole folder
// (about 0.5 us an entry on a busy ext4 disk, 20,000 entries: tens of ms),
// so each folder's names are kept in memory with what tells its entries
// apart from what they were: the folder (device and inode) and the times
// its entries last changed, which every name made, removed or renamed in
// it changes. A listing is answered from memory while those are the same,
// and only when the folder's last change lies well before the listing was
// read (PLAT_LISTING_SETTLED_NS): a change within the same tick of the file
// system's clock may leave its times as they were. So a name looked up and
// not found is not read for again until the folder can have changed, and a
// file that appears later (the game's own write, a download, another
// program's) is found at the next lookup.
//
// The names kept are bounded by the memory they take
// (PLAT_FOLDER_NAMES_KEPT_BYTES); past it, the folders looked in least
// recently are forgotten first.
//
// A script's lookup (inside its command) is charged what it does
// (platform/FileWorkRates.h): the folder's read by its entries and their
// names' bytes (FileWork_FolderReadUnits), or the kept names' answer
// (FileWork_FolderKeptUnits).
std::string Plat_FolderEntryNoCase(int dirFd, const std::string& name);
std::string Plat_FolderEntryNoCaseAt(const std::string& folderPath, const std::string& name);
// The name as the lookup compares it: ASCII letters in capitals, trailing
// blanks and dots dropped.
std::string Plat_FolderKey(const std::string& name);
// Forgets every listing kept (a lookup then reads its folder again).
void Plat_ForgetFolderListings();
// The memory the kept names take, and its bound; tests set a lower bound
// (0: the bound again).
uint64_t Plat_FolderNamesBytesKept();
inline constexpr uint64_t PLAT_FOLDER_NAMES_KEPT_BYTES = uint64_t{64} << 20;
void Plat_SetFolderNamesKeptBytesForTests(uint64_t bytes);
// Folders read from the disk by the lookups above since the start (for tests).
uint64_t Plat_FolderReads();
// How long a folder's last change must lie before a listing's read for the
// listing to answer later lookups: longer than any file system's clock
// tick (FAT's 2 s included).
inline constexpr int64_t PLAT_LISTING_SETTLED_NS = int64_t{3} * 1000 * 1000 * 1000;
// Tests set another span (0: a folder changed before the read is settled;
// -1: PLAT_LISTING_SETTLED_NS again).
void Plat_SetListingSettledForTests(int64_t ns);
