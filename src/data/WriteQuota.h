#pragma once
#include <cstdint>
#include <functional>
#include <string>

// How much a game may add to its write folder, so no game fills the disk.
//
// Bytes are counted as the disk holds them: a file takes its size rounded up
// to 4 KiB blocks, at least one block, and a new file one block more for each
// folder in its name (folders take a block each). A write that replaces a
// file costs what it adds to the old one's blocks (a rewrite of one file in
// a loop costs nothing; a smaller file gives blocks back).
//
// What a game's scripts write (file commands, copies, captures, CSV exports,
// downloads) is refused once the run would add more than its quota (1 GiB
// unless the start says otherwise; a run the player restarted itself into
// goes on with the quota of the run before) or, in a folder of the game's own
// under the user's data folder, once the folder would hold more than its cap
// (four times the quota): the folder is measured once at start, without
// following links. The root and VORN_WRITE_DIR hold more than the game's
// writes (its own files, the user's), so there the run's quota is the bound.
// A save counts as well, as any other write: the rewrite of a save file costs
// its growth, so a rewrite that adds no block is never refused, and one that
// grows the file past the bounds is refused like a new file. The player's
// own files (Game.ini, logs, screenshots) are never refused and not counted
// as they are written; when the folder is measured, only the bytes the
// player itself wrote there are left out (platform/PlayersFiles.h): a file a
// game wrote counts whatever its name.
//
// Safe to call from the transfer thread.

inline constexpr uint64_t WRITE_QUOTA_DEFAULT_BYTES = uint64_t{1} << 30;
inline constexpr uint64_t WRITE_QUOTA_BLOCK = 4096;

// Sets the bounds for a run and forgets what was counted: runBytes a run;
// folderCap the folder's (0: none), which already holds folderAtStart.
void WriteQuota_Start(uint64_t runBytes, uint64_t folderCap, uint64_t folderAtStart);

// What the runs before this one wrote, when the player restarted itself: it
// counts against this run's quota (a restart never gives a game a fresh one).
// Call after the start; it can only lower what is left.
void WriteQuota_CarryRun(uint64_t written);

// What the run has written, net, the carried runs' bytes included: what a
// restart passes on.
uint64_t WriteQuota_RunWritten();

// The bytes the folder's entries take as counted above (everything below it,
// links not followed, each link a block), counting stopped once past stopAt.
// Of a plain file at the folder's top, playersOwn(name, size) gives the bytes
// the player wrote itself (its settings, logs, screenshots): a file that is
// all the player's is left out, and of one that is partly its own only the
// rest counts.
uint64_t WriteQuota_MeasureFolder(
    const std::string& folder, uint64_t stopAt,
    const std::function<uint64_t(const std::string& name, uint64_t size)>& playersOwn = {});

// What writing `size` bytes to base/name would add (negative when it gives
// blocks back).
int64_t WriteQuota_Cost(const std::string& base, const std::string& name, uint64_t size);

// What a file of `size` bytes takes as counted (its blocks): the cost of a
// new file in a folder that exists.
int64_t WriteQuota_FileBytes(uint64_t size);

// Counts cost and says true, or, when that would pass a bound, counts nothing
// and says false. A cost of 0 or less is always taken.
bool WriteQuota_Take(int64_t cost);

// Takes back a cost counted for a write that then failed.
void WriteQuota_Give(int64_t cost);

// The bounds as set, in bytes, for reports (folderCap 0: none).
uint64_t WriteQuota_RunBytes();
uint64_t WriteQuota_FolderCap();

// The report of a refused write, in the interface language: what the bounds are.
std::string WriteQuota_RefusedText();
