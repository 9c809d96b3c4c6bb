#pragma once
#include <string>

// Where a game lives on the disk: its root, its data folder and the folder
// everything it writes goes to (see data/GameFiles.h for how they are used).

struct GameLayout {
    bool isGame = false;      // false: the folder holds no game (see below)
    std::string folder;       // the folder looked at, links resolved (for messages)
    std::string root;         // absolute, links resolved, ending in "/"
    std::string dataDirName;  // the data folder below the root, ending in "/";
                              // empty when the root is the data folder itself
};

// The layout of the folder named on the command line (`named`, relative to
// launchDir unless absolute; launchDir itself when nothing is named). The
// folder is resolved first (links, "." and ".."), so a game reached through a
// link is the same game as by its real path. Then, looked at once:
// - it holds BasicData (a folder, or a data archive BasicData.<ext>): it is a
//   data folder. Named "Data" (any letter case) it is the data folder of the
//   shipped layout and its parent is the root; under any other name it is a
//   data folder on its own, and it is the root as well (dataDirName empty):
//   the folder around it is no part of the game the user named;
// - it holds Data (a folder, or Data.<ext>): it is the root, "Data/" the data
//   folder;
// - it is missing, is named "Data" and its parent holds Data.<ext>: the
//   parent is the root of a packed game;
// - anything else holds no game (isGame false).
// <ext> is archiveExt or any extension a data archive may have.
GameLayout Shell_FindGameLayout(const std::string& named, const std::string& launchDir,
                                const std::string& archiveExt);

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
