#pragma once
#include <string>

// Where a game lives on the disk: its root, its data folder and the folder
// everything it writes goes to (see data/GameFiles.h for how they are used).

struct GameLayout {
    std::string root;         // absolute, ending in "/"
    std::string dataDirName;  // the data folder's name below the root, ending in "/"
};

// The layout of the folder named on the command line (`named`, relative to
// launchDir unless absolute), looked at once:
// - it holds BasicData (a folder, or the archive BasicData + archiveExt), or
//   it is missing while named + archiveExt exists: it is the data folder, and
//   its parent the root;
// - it holds Data (a folder, or Data + archiveExt): it is the root;
// - anything else is taken as the data folder, so start-up reports it by name.
// With no folder named, the root is launchDir and the data folder "Data/".
GameLayout Shell_FindGameLayout(const std::string& named, const std::string& launchDir,
                                const std::string& archiveExt);

// The folder of a game's own under the user's data folder:
// "vorn-player/<root's name>-<8 hex digits of a hash of the root's path>".
// Two games never share it, and the same game always finds it again.
std::string Shell_OwnWriteFolderName(const std::string& root);

// The write folder of a game: `configured` (VORN_WRITE_DIR) when set, else the
// root when it is writable, else userDataDir + Shell_OwnWriteFolderName (empty
// when there is no user data folder either). Ends in "/" when not empty.
std::string Shell_ChooseWriteFolder(const std::string& root, const std::string& configured, bool rootWritable,
                                    const std::string& userDataDir);
