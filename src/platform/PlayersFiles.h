#pragma once
#include <cstdint>
#include <string>

// Which files at the top of a game's own write folder the player itself
// wrote: its settings (Game.ini), its logs and its screenshots.
//
// The folder's cap (data/WriteQuota.h) bounds what a game writes there, and
// a game may write any of these names too (some rewrite Game.ini), so a name
// says nothing of who wrote a file. This record does: for each file the
// player wrote, the size it left the file at and how many of those bytes are
// its own. The folder's measure at start leaves out the player's bytes of a
// file that still has the size the player left it at; any other file, under
// any name, counts whole. The record lies beside the folder, where no game
// writes. It is kept in memory and written to its file by PlayersFiles_Flush,
// which the player calls once a frame, at most every
// PLAYERS_FILES_WRITE_EVERY_US of the kit's clock, and whole by
// PlayersFiles_FlushNow at its exit and before a relaunch: a game that logs a
// line every frame costs a rewrite (a sync of the file and its folder) every
// few seconds, not two syncs a frame, and a run that dies loses at most its
// last few seconds' notes (those files then count whole at the next start,
// as any file does).
//
// Safe to call from any thread.

// Starts recording the player's writes at the top of `folder` (ending in
// "/") in the file `recordName` of `parent`, and reads what earlier runs
// recorded: an entry whose file is gone or has another size is dropped. A
// record that cannot be read is an empty one (the files then count).
void PlayersFiles_Open(const std::string& folder, const std::string& parent, const std::string& recordName);

// Writes what the record does not hold yet, and stops recording; a write
// anywhere is then not recorded, as it is in any folder but the one opened.
void PlayersFiles_Close();

// The least time between two writes of the record while the player runs.
inline constexpr int64_t PLAYERS_FILES_WRITE_EVERY_US = 3000000;

// Writes the record to its file when something changed since it was last
// written and the last write is PLAYERS_FILES_WRITE_EVERY_US or more ago on
// the kit's clock (KitTime.h); does nothing otherwise. Once a frame.
void PlayersFiles_Flush();

// Writes the record to its file now when something changed since it was last
// written: at the exit, and before the player starts again.
void PlayersFiles_FlushNow();

// The bytes of the file `name` at the folder's top, `size` bytes long now,
// that the player wrote itself: 0 unless the file still has the size the
// player left it at.
uint64_t PlayersFiles_OwnBytes(const std::string& name, uint64_t size);

// The player has just written the file at `path` whole. Of its bytes, `own`
// are the player's own (at most the file's size); the rest it carried over
// from the file before (lines of a settings file that it keeps).
void PlayersFiles_Wrote(const std::string& path, uint64_t own = UINT64_MAX);

// The player has just appended `bytes` to the file at `path`. They are its
// own only when the file held nothing but what the record says before: a
// file someone else wrote since (or one the player never wrote) is dropped
// from the record, and counts whole.
void PlayersFiles_Appended(const std::string& path, uint64_t bytes);

// The player has just removed the file at `path` (or tried to): the record
// forgets it, so what the player writes there next starts a new entry and a
// file that outlived the removal counts whole.
void PlayersFiles_Removed(const std::string& path);
