#pragma once
#include <cstdint>
#include <string>

// Where a game lives on the disk: its root, its data folder and the folder
// everything it writes goes to (see data/GameFiles.h for how they are used).

struct GameLayout {
    bool isGame = false;      // false: the folder holds no game (see below)
    std::string folder;       // the folder looked at, links resolved (for messages)
    std::string root;         // absolute, links resolved, ending in "/"
    std::string dataDirName;  // the data folder below the root as spelled on the
                              // disk, ending in "/"; empty when the root is the
                              // data folder itself
    std::string note;         // one more line for the user, or empty: how to play
                              // the whole game when its data folder was named,
                              // or why a folder that looks like a game is none
};

// The layout of the folder named on the command line (`named`, relative to
// launchDir unless absolute; launchDir itself when nothing is named). The
// folder is resolved first (links, "." and ".."), so a game reached through a
// link is the same game as by its real path. Then it is looked at once, and
// only the folder the user named counts: nothing around it is ever taken for
// a part of the game because of a name the game chose.
// - it holds BasicData (a folder, or a data archive BasicData.<ext>): it is a
//   data folder on its own and the root as well (dataDirName empty), whatever
//   its name. A shipped game's data folder is called "Data"; named by itself
//   it plays alone too, and the note says to name the folder that holds it;
// - it holds Data (a folder, or Data.<ext>): it is the root, and the data
//   folder is that entry as spelled on the disk ("data/", "DATA/");
// - anything else holds no game (isGame false): a missing folder (the note
//   points at a packed game's archive of its name beside it), a file, or a
//   folder whose Data or BasicData is a symbolic link (the note says so).
// Names are matched in any letter case; a symbolic link inside the folder is
// never taken for a data folder or an archive. <ext> is archiveExt or any
// extension a data archive may have.
GameLayout Shell_FindGameLayout(const std::string& named, const std::string& launchDir,
                                const std::string& archiveExt);

// Whether the entry at path (a trailing "/" ignored) is itself a symbolic
// link. A data folder that is one is never read through: start-up lists no
// fonts, SoundFonts, staged downloads or archives in it (its archive beside it
// may still hold the game).
bool Shell_IsLink(const std::string& path);

// What Shell_FindGameLayout looks for, for the line that says a folder holds
// no game: "BasicData, Data/ or a data archive (Data.vorn, BasicData.vorn)".
std::string Shell_GameFolderWants(const std::string& archiveExt);

// The folder of a game's own under the user's data folder:
// "vorn-player/<root's name>-<the first 32 hex digits of the SHA-256 of the
// root's path>", the root's path as given (callers give it resolved). The
// name part is cut so the last part stays within 255 bytes with room for a
// "-<n>" that Shell_ClaimOwnWriteFolder may add, and a "\" in it (a folder
// separator to the safe writer) becomes "_". The same game always finds it again, and no
// one can choose a path that meets another game's.
std::string Shell_OwnWriteFolderName(const std::string& root);

// The name earlier versions gave that folder (a 64-bit FNV-1a hash, which
// can be made to collide), looked for once so a game keeps its saves.
std::string Shell_OldWriteFolderName(const std::string& root);

// Whose a game's own folder is: the record "<folder's name>.owner" beside it
// (in the same "vorn-player" folder), which holds the root's path and a line
// end. No game can write there, so no game can give its folder away. Earlier
// versions kept the same text in the file kOwnerFileName inside the folder;
// it still counts for a folder that has no record beside it.
inline constexpr const char* kOwnerRecordExt = ".owner";
inline constexpr const char* kOwnerFileName = ".vorn-player-owner";
// The record is written under this name plus ".new" first, then moved into place.
inline constexpr const char* kOwnerRecordNewExt = ".owner.new";
// Beside it, "<folder's name>.own" records which files at the folder's top
// the player wrote itself (platform/PlayersFiles.h). Shorter than the owner
// record's name, so any folder that has one can have it.
inline constexpr const char* kPlayersRecordExt = ".own";

// A game's own folder under the user's data folder.
struct OwnWriteFolder {
    std::string folder;         // ends in "/"; empty when none could be had
    std::string error;          // why not, for stderr
    std::string adopted;        // the older folder taken over (its saves came along)
    std::string oldLeft;        // an earlier version's folder of this root's old name that
                                // names no root: left where it is and never read
    std::string oldLeftTarget;  // where its files would go (the folder), for the advice
};

// Finds or makes the folder `name` (as Shell_OwnWriteFolderName gives it)
// under userDataDir for the game at `root`, making missing folders readable
// by their owner only. A folder of that name is used only when it is this
// root's (by its owner record) or when it has no owner yet (the record is
// written then); one that belongs to another root is left alone, and
// "<name>-2", "-3"... are tried the same way. A link at a name is the user's
// own and followed. When the folder does not exist yet but `oldName` does (an
// earlier version's folder) and its owner record names this root, it is
// moved to the new name with everything in it. An old folder that names no
// root could be another game's (the old name is a 64-bit hash another path
// can share): it is never moved or read, and oldLeft names it. When the
// record of a folder cannot be written at all (its name too long, the user's
// data folder refusing files), no further names are tried and error says
// why; a folder made for that name is removed again.
OwnWriteFolder Shell_ClaimOwnWriteFolder(const std::string& userDataDir, const std::string& root,
                                         const std::string& name, const std::string& oldName);

// The line for stderr about OwnWriteFolder::oldLeft: where it lies, why it
// stayed, and the shell command that moves its files into the game's folder.
std::string Shell_OldFolderAdvice(const OwnWriteFolder& own);

// True when `inner` is the folder `outer` or lies anywhere below it (links and
// other spellings resolved); false when either does not exist.
bool Shell_FolderHolds(const std::string& outer, const std::string& inner);

// What decides whether a game's root is its write folder.
struct RootWriteFacts {
    bool isPlayersFolder = false;  // the root is the player's own folder
    bool holdsPlayer = false;      // the player's own folder lies below the root
    bool isDataFolder = false;     // a data folder named on its own
    bool writable = false;         // the process may write there (Plat_IsWritableFolder)
    uint32_t userId = 0;           // the player's effective user
    bool ownerKnown = false;
    uint32_t ownerId = 0;          // the root folder's owner
    bool installedForAll = false;  // Shell_IsInstalledForAll of the root
};
// True when the folder is installed for every account on the machine: any
// account may reach it (every folder above it lets others through) and read
// it, and neither its group nor others may write it. The superuser leaves
// such a folder alone: every account would find the superuser's saves and
// settings there. A folder below a private one (a home folder, a temporary
// folder of mode 0700) is no such install.
bool Shell_IsInstalledForAll(const std::string& folder);
// Why the root is not written (a line for stderr), or nullptr when it is.
const char* Shell_WhyRootIsNotWritten(const RootWriteFacts& facts);
