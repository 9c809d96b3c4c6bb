#include "gamedata/DataFolders.h"

// g_DataRoot and g_DataDirName are defined with the game's other folders in
// data/GameFiles.cpp; start-up sets them.
