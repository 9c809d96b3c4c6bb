#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Every image the map renderers and the text engine draw comes through here.
//
// The cache loads each name once, cuts it into cells (derived handles sharing
// the whole image's pixels) and keeps it until the next clear: start-up, the
// title, a load, and every transfer to another map. Entry numbers are handed
// out in load order and never change until the cache is cleared, so callers
// may keep them; handle values change on a mode-1 reload.
//
// Names are relative to the data root and compared byte by byte. A name that
// would leave the game folder is refused like a missing file.

extern std::map<std::string, int32_t> g_GraphicCache;       // name -> entry number
extern std::vector<std::vector<int>> g_GraphicHandles;      // [0] whole image, then cells row by row
extern std::vector<int32_t> g_GraphicColumns;
extern std::vector<int32_t> g_GraphicRows;

// Loads name once, as columns x rows cells (or cells of columns x rows pixels
// when bySize is 1). True when cached before, empty, or loaded now; false after
// a reported failure, which leaves no trace in the cache.
bool Graphic_LoadCached(const std::string& name, int32_t columns, int32_t rows, int32_t bySize);
// Rebuilds every entry in key order: mode 0 reloads pixels into the same
// handles, mode 1 makes new handles. Stops at the first missing file.
bool Graphic_ReloadCache(int mode);
// Deletes every cached handle; entry numbers start again at 0.
bool Graphic_ClearCache();
// A missing or damaged image is reported once while the cache lives (a
// Graphic_ClearCache after a shown frame forgets); this forgets which were
// without a clear.
void Graphic_ForgetReportedFaults();
// Loads an image outside the cache; the caller owns the handles. With a cell
// list and more than one cell, the list becomes [whole, cells...]. -1 on failure.
int Graphic_LoadDivided(const std::string& name, int32_t columns, int32_t rows, std::vector<int>* cells, bool quiet);

// What a display switch finds when it reads a still image's file again.
enum class GraphicReread {
    Image,    // the bytes, as a load reads them
    Missing,  // not there, or not readable (too large to be an image)
    Movie,    // the file has become a movie since: neither read whole nor handed on
};
// Reads a still image's file again for a display switch, through the lookup
// its load used (archives first, then the game's write folder, then the loose
// file). A movie is told by its first bytes, so a switch never reads a movie
// whole nor makes one from memory.
GraphicReread Graphic_ReadImageAgain(const std::string& name, std::vector<uint8_t>& buffer);
// Whether the kit plays a movie into this graph. The kit keeps every graph
// through a device loss and a display-mode change, and a movie's graph keeps
// its reader, its place, its sound and its share of the frame's movie work
// with it: a switch leaves it as it is (made again, it would read its file
// whole and play from memory, or start over).
bool Graphic_IsMovie(int graph);

// The entry number of a cached name, or -1.
int Graphic_Entry(const std::string& name);
// Cell handle `cell` (0 = whole image) of an entry, or -1 when out of range.
int Graphic_Handle(int entry, int cell);

extern int g_GraphicCacheClears;
