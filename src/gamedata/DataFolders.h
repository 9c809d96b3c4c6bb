#pragma once
#include <string>

// The game folder as the loaders see it, ending in "/" when not empty: the map
// and tile-set loaders read below g_DataRoot, the common-event loader below
// g_DataDirName. Start-up sets both.
extern std::string g_DataRoot;
extern std::string g_DataDirName;
