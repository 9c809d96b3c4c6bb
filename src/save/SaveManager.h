#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "save/SaveSnapshot.h"

// The save-slot manager: one snapshot per save file, keyed by the file's path,
// with the flags that say whether a snapshot holds what its file holds, whether
// the file was found missing and whether it waits to be written.
class Game_SaveManager {
public:
    std::map<std::string, Game_SaveSnapshot> snapshots;
    std::map<std::string, bool> cached;
    std::map<std::string, bool> missing;
    std::map<std::string, int> pending;
    std::string currentFile;
    // What each cached snapshot takes in memory (a slot read: what it charged
    // to its file's memory budget; a slot saved or flushed: its image's
    // length; a slot written by a script: what was written, until its flush),
    // and when it was last asked for or written: after every read, save,
    // slot write and flush the cache keeps the most recent ones within
    // Save_SlotCacheBudget (the slot just used, and a slot waiting to be
    // written, stay).
    std::map<std::string, int64_t> charged;
    std::map<std::string, uint64_t> lastUse;

    // Saves the running game into the slot (prefix: "Save/SaveData" unless a
    // script names another). True when the file was written, or while a
    // recording plays back (nothing is done then).
    bool SaveSlot(int slot, const std::string& prefix);
    // Writes the cached snapshot of fileName (a full path) to that file: into
    // a temporary file beside it, then renamed over the old one, so a failure
    // never costs the previous save. With durableNow (a save command) the
    // file is flushed before its rename and the folder after it, so the save
    // is on the disk when the command reports it done; otherwise (slot
    // variables flushed at a frame's end) it reaches the disk with the
    // frame's other files (platform/SafeFile.h). True when it was written.
    bool WriteFile(bool showMessages, const std::string& fileName, bool durableNow = false);
    // Loads the slot's file: into the cache (apply and replayOnly false), into
    // the running game (apply), or into the cache to play its recording back
    // (replayOnly). The file is the write folder's own, else one the game
    // ships in its root (loose, or in an archive that stands for a folder of
    // the root), never one below the data folder. The whole file is checked
    // (markers, title, sections, trailing bytes, check byte) before the
    // running game is touched; a damaged save is renamed to ".broken",
    // another game's or a newer one to ".anotherGame", and reported. A refused
    // file that is not the write folder's own (or will not move) stays where
    // it is, is reported once as left there, and its slot reads as missing
    // from then on (see Save_RefusedInPlace). True when the file was read and
    // accepted.
    bool LoadSlot(int slot, bool apply, bool replayOnly, const std::string& prefix);
    // Reads the title and the version at the stream's position and judges
    // them; sets a refused file aside and keeps its report for the caller to
    // make once the stream is released. True when the load may go on.
    bool CheckTitle();
    // A variable of a slot, read from or written into the slot's cached
    // snapshot without loading the game; the file is read the first time it
    // is needed. The codes relative to the running script are refused (see
    // the .cpp). A written slot is marked pending and reaches its file at
    // the next Save_FlushPending; a slot without a file starts from a fresh
    // game, and its file is made at once, empty.
    int32_t ReadSlotInt(int slot, int32_t code, const std::string& prefix);
    std::string ReadSlotString(int slot, int32_t code, const std::string& prefix);
    void WriteSlotInt(int slot, int32_t code, int32_t value, const std::string& prefix);
    void WriteSlotString(int slot, int32_t code, const std::string& value, const std::string& prefix);
    // Drops every cached snapshot and the cached and missing flags.
    void Clear();
    // The memory the cached snapshots were charged, together.
    int64_t CachedBytes() const;
    // Trims the cache to its budget, unless a slot operation is under way
    // (a flush made by a report inside it): that one trims when it ends.
    void TrimWhenIdle();

private:
    // The slot's snapshot, made fresh (with an empty file) when the slot's
    // file could not be read; null when the slot names no file of ours.
    Game_SaveSnapshot* SnapshotForWrite(int slot, const std::string& prefix, std::string* path);

    struct DeferredReport {
        bool due = false;
        std::string line1, line2, line3;
    };
    DeferredReport deferred_;
    // The file of the load under way lies in the write folder (so it is ours
    // to rename), and where it was found, for a report that leaves it there.
    bool currentIsOwn_ = false;
    std::string currentFoundAt_;
    // Moves the refused file of the load under way to currentFile + ending
    // when it is the write folder's own: the new name. Empty when it stays
    // where it is (not ours, or it would not move); it is then remembered
    // (Save_RefusedInPlace) and *leftLine says so for the report.
    std::string SetAside(const std::string& ending, std::string* leftLine);
    // Sets a damaged save aside and reports it; line2 is the report's second
    // line when the file moved (its path, or empty).
    void ReportDamaged(const std::string& line2);
    // Reports a save of the load under way that is larger than a load may
    // take, left where it lies.
    void ReportTooLarge();
    uint64_t useCount_ = 0;
    // Slot operations under way (nested through reports and flushes).
    int busy_ = 0;
    // Drops the least recently used cached snapshots other than `keep` and
    // those waiting to be written until the rest fit Save_SlotCacheBudget.
    void TrimCache(const std::string& keep);
    // After a script wrote into a slot: trims the cache, keeping `keep`, and
    // when the slots waiting to be written keep it past its budget, writes
    // them early and trims again.
    void KeepCacheBounded(const std::string& keep);
    // Marks a slot written by a script: waiting to be written, cached, and
    // charged `growth` more.
    void MarkWritten(const std::string& path, int64_t growth);
};

extern Game_SaveManager g_SaveManager;
extern int g_SaveFlushCount;

// The default prefix of the save commands.
inline constexpr const char* SAVE_DEFAULT_PREFIX = "Save/SaveData";
// Longest slot file name (prefix, number and ".sav").
inline constexpr size_t SAVE_MAX_NAME_BYTES = 255;

// The file name of a slot: "%s%.2i.sav" with the prefix and the number, or the
// prefix itself for slot 0. Empty when the name is over 255 bytes or would
// leave the save folder (the strict safe-path check, for every slot).
std::string Save_SlotName(int slot, const std::string& prefix);
// The folder every save path starts with: the write folder when one is set,
// else the program folder (ending in "/"); empty when there is no write folder
// (Plat_SetNoWriteFolder), so every save write is refused.
std::string Save_BaseFolder();

// Moves path aside to path + ending ("x" appended while that name exists).
// Returns the new name, or an empty text when the file could not be moved.
std::string Save_RenameAside(const std::string& path, const std::string& ending);

// Save files refused where they lie (another game's, a newer format, damaged)
// that could not be set aside: found outside the write folder (in the root
// while the game writes elsewhere, or in an archive), or in it but refusing
// to move; and saves larger than a load may take, which are not damaged and
// are left as they are. Each was reported once; its slot's path reads as
// missing for the rest of the run (a return to the title included) until the
// slot is written, so the same box never comes again. A write of the slot
// never replaces such a file in the write folder: it is set aside under a
// free name first (".tooLarge" for a save too large, else the ending its
// refusal gives), and the write is told of with the new name; when it will
// not move, or the quota refuses the new file beside it, the save is refused.
bool Save_RefusedInPlace(const std::string& path);
void Save_ForgetRefusedInPlace();  // a fresh run, for tests

// Writes every slot marked for writing and clears the marks, whatever the
// writes return; a write that fails is reported (once per flush, without
// flushing again, its first line saying why as a save's report does), since
// the change then lives only in the cache. A slot whose new file a slot
// writer could not make was reported then, and is not told of again. Then the
// cache is trimmed to its budget (TrimWhenIdle).
void Save_FlushPending();

// The largest save file: the one bound of what is read and what is written.
// A save larger is never read (it is told of as too large and left where it
// lies; its slot reads as empty), so none is written: such a save is refused
// with a report, its old file left whole, as is one whose records would take
// more memory than a load may build (Save_Loadable). It holds the texts' total
// (256 MiB) with the records around them. A test may set another (0: the
// default again).
inline constexpr int64_t SAVE_MAX_FILE_BYTES = int64_t{512} << 20;
int64_t Save_MaxFileBytes();
void Save_SetMaxFileBytes(int64_t bytes);

// The memory the slot cache may keep in snapshots, read or written (256 MiB);
// a test may set another (0: the default again).
int64_t Save_SlotCacheBudget();
void Save_SetSlotCacheBudget(int64_t bytes);
