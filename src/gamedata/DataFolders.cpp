#include "gamedata/DataFolders.h"

// Set by start-up; the loaders put them in front of the file names they read.
std::string g_DataRoot;
std::string g_DataDirName;
