#pragma once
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
// "vorn-player/<root's name>-<16 hex digits of a 64-bit hash of the root's
// path>", the root's path as given (callers give it resolved). The name part
// is cut so the last part stays within 255 bytes, and a "\" in it (a folder
// separator to the safe writer) becomes "_". Two games never share it, and
// the same game always finds it again.
std::string Shell_OwnWriteFolderName(const std::string& root);

// The write folder of a game: `configured` (VORN_WRITE_DIR) when set, else the
// root when it may be written, else userDataDir + Shell_OwnWriteFolderName
// (empty when there is no user data folder either: nothing is written then).
// Ends in "/" when not empty.
std::string Shell_ChooseWriteFolder(const std::string& root, const std::string& configured, bool rootWritable,
                                    const std::string& userDataDir);
