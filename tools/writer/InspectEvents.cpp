/*
 * Loads game data through the shared loaders and prints a plain-text summary to the given stream.
 * It covers the common events with their start kinds and command counts, one map with its events,
 * or the tile-set list. Each printer returns false as soon as its load fails, before anything is
 * printed, and true once every line is written.
 */
#include "writer/InspectEvents.h"

#include "gamedata/CommonEventData.h"
#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"

namespace {

// Turns a common event's start kind into the word printed for it; any value outside the four known
// kinds prints as "unknown" instead of failing.
const char* StartKindName(uint8_t kind) {
    switch (kind) {
    case CE_START_CALLED: return "called";
    case CE_START_AUTO: return "auto";
    case CE_START_PARALLEL: return "parallel";
    case CE_START_PARALLEL_ALWAYS: return "parallel always";
    default: return "unknown";
    }
}

}  // namespace

bool Inspect_PrintCommonEvents(std::FILE* out) {
    // Only a return of exactly 1 counts as loaded, and g_CommonEvents is read only after that.
    if (CommonEvent_LoadFile("BasicData/CommonEvent.dat") != 1) return false;
    std::fprintf(out, "Common events: %zu\n", g_CommonEvents.size());
    for (const auto& ce : g_CommonEvents) {
        // The count includes the closing -1 line, as the editor stores it.
        std::fprintf(out, "  %d \"%s\" %s, %zu commands\n", ce.id, ce.name.c_str(), StartKindName(ce.StartKind()),
                     ce.commands.size());
    }
    return true;
}

bool Inspect_PrintMap(std::FILE* out, const std::string& fileName) {
    MapData map;
    if (!map.Load(fileName)) return false;
    const MapHeader& h = map.header;
    std::fprintf(out, "Map %s \"%s\": %d x %d, tile set %d, %zu events\n", fileName.c_str(), h.name.c_str(),
                 h.width, h.height, h.tileSet, map.events.size());
    for (const auto& e : map.events) {
        std::fprintf(out, "  event %d \"%s\" at (%d, %d), %zu pages\n", e.id, e.name.c_str(), e.x, e.y,
                     e.pages.size());
    }
    return true;
}

bool Inspect_PrintTileSets(std::FILE* out) {
    std::vector<TileSetData> list;
    if (TileSet_LoadFile(list) != 1) return false;
    std::fprintf(out, "Tile sets: %zu (format level %d)\n", list.size(), g_TileSetFormat);
    for (size_t i = 0; i < list.size(); ++i) {
        // The first entry of imageFiles is printed as the base image, so each tile set must hold
        // at least one image file name.
        std::fprintf(out, "  %zu \"%s\" base image \"%s\"\n", i, list[i].name.c_str(), list[i].imageFiles[0].c_str());
    }
    return true;
}
