#include <algorithm>
#include <array>

#include "catalog/MessageCatalog.h"
#include "map/CharacterSave.h"
#include "map/GameMap.h"
#include "picture/GameScreen.h"
#include "save/SaveStream.h"
#include "shell/ErrorReporter.h"

// The map's save section: the map in play with its display position, its three
// layers (unless the game turned them off), the tile set's image names and the
// tile flags as they stand, every event's character state and the zoom. The
// events' pages and scripts are not saved: they come from the map file.

uint8_t g_SaveHadNoLayers = 0;

namespace {

constexpr int32_t NO_LAYERS = -1;
constexpr int ZOOM_FIELDS = 11;
// Auto-tile image names by format: 7 before 115, 15 before 138, then 31.
constexpr int AUTO_TILE_NAMES = 31;
// Formats before 138 held the flags of 16 auto tiles; the list now holds 32.
constexpr size_t OLD_AUTO_TILE_FLAGS = 16;

// A count from the file announcing items of at least minBytes each (memBytes
// each once read): negative, more than the bytes left can hold, or past what
// the save may build in memory, is damage. Checked before allocating.
bool CountFits(int64_t count, int64_t minBytes, int64_t memBytes) { return Save_CountFits(count, minBytes, memBytes); }

// What the reader charges for each: the writer counts the same (SaveStream.h).
constexpr int64_t kCellMemBytes = 4;
constexpr int64_t kFlagMemBytes = 4;
constexpr int64_t kEventMemBytes = static_cast<int64_t>(sizeof(Game_Event));
constexpr int64_t kReservedMemBytes = 4;

// The zoom fields in their saved order.
constexpr std::array<int32_t Game_MapState::*, ZOOM_FIELDS> ZOOM_MEMBERS = {
    &Game_MapState::zoomCenterX,      &Game_MapState::zoomStartCenterX, &Game_MapState::zoomCenterY,
    &Game_MapState::zoomStartCenterY, &Game_MapState::zoomPercent,      &Game_MapState::zoomStartPercent,
    &Game_MapState::zoomFrames,       &Game_MapState::zoomFramesLeft,   &Game_MapState::viewCenterX,
    &Game_MapState::viewCenterY,      &Game_MapState::viewZoomPercent};

int32_t CellAt(const MapData& map, int layer, int32_t x, int32_t y) {
    const auto& columns = map.layers[static_cast<size_t>(layer)];
    if (static_cast<size_t>(x) >= columns.size()) return 0;
    const auto& column = columns[static_cast<size_t>(x)];
    return static_cast<size_t>(y) < column.size() ? column[static_cast<size_t>(y)] : 0;
}

// Reads the width, height and cells of the three layers (format 105 on).
bool ReadLayers(MapData& map) {
    const int32_t w = Save_ReadInt();
    const int32_t h = Save_ReadInt();
    if (g_SaveOverrun) return false;
    // The layers are sized even when the section holds no cells: bound the
    // sides and the area as the map files are bounded.
    if (w < 0 || h < 0 || w > MAP_MAX_SIDE || h > MAP_MAX_SIDE || int64_t{w} * h > MAP_MAX_LAYER_CELLS) {
        g_SaveOverrun = 1;
        return false;
    }
    const int64_t mark = g_SavePos;
    const int32_t first = Save_ReadInt();
    if (g_SaveOverrun) return false;
    const bool noLayers = first == NO_LAYERS;
    if (!noLayers) {
        g_SavePos = mark;
        if (!CountFits(int64_t{MAP_LAYERS} * w * h, 4, kCellMemBytes)) return false;
    }
    map.header.width = w;
    map.header.height = h;
    for (auto& layer : map.layers) layer.assign(static_cast<size_t>(w), std::vector<int32_t>(static_cast<size_t>(h), 0));
    g_SaveHadNoLayers = noLayers ? 1 : 0;
    if (noLayers) return true;
    for (auto& layer : map.layers) {
        for (auto& column : layer) {
            for (auto& cell : column) cell = Save_ReadInt();
        }
    }
    return !g_SaveOverrun;
}

void WarnFewerEvents() {
    Err_Report(true,
               Msg_Translate("【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より少なくなっています！"),
               Msg_Translate("安全のため、この後、マップを再移動するなどして、マップの再読み込みを行ってください。"),
               Msg_Translate("このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります"));
}

}  // namespace

bool Game_Map::WriteSave() const {
    Save_WriteInt(mapId);
    Save_WriteInt(displayX);
    Save_WriteInt(displayY);
    const int32_t w = std::max(mapData.header.width, 0);
    const int32_t h = std::max(mapData.header.height, 0);
    Save_WriteInt(w);
    Save_WriteInt(h);
    if (g_Screen.skipMapLayersInSave) {
        Save_WriteInt(NO_LAYERS);
    } else {
        Save_CountWritten(int64_t{MAP_LAYERS} * w * h, kCellMemBytes);
        for (int layer = 0; layer < MAP_LAYERS; ++layer) {
            for (int32_t x = 0; x < w; ++x) {
                for (int32_t y = 0; y < h; ++y) Save_WriteInt(CellAt(mapData, layer, x, y));
            }
        }
    }
    Save_WriteText(baseChipImage, 4);
    for (int i = 0; i < AUTO_TILE_NAMES; ++i) Save_WriteText(autoTileImages[static_cast<size_t>(i)], 4);
    Save_WriteInt(static_cast<int32_t>(tileFlags.size()));
    Save_CountWritten(static_cast<int64_t>(tileFlags.size()), kFlagMemBytes);
    for (int32_t f : tileFlags) Save_WriteInt(f);
    Save_WriteInt(static_cast<int32_t>(events.size()));
    Save_CountWritten(static_cast<int64_t>(events.size()), kEventMemBytes);
    for (const Game_Event& e : events) e.WriteSave();
    for (auto field : ZOOM_MEMBERS) Save_WriteInt(this->*field);
    Save_WriteInt(static_cast<int32_t>(reservedInts.size()));
    Save_CountWritten(static_cast<int64_t>(reservedInts.size()), kReservedMemBytes);
    for (int32_t v : reservedInts) Save_WriteInt(v);
    return true;
}

bool Game_Map::ReadSave(bool apply) {
    const int v = g_SaveVersion;
    mapId = Save_ReadInt();
    if (g_SaveOverrun) return false;
    // The live game rebuilds the map and its events from the map file first;
    // the section then restores what play changed.
    if (apply) Setup(mapId);
    displayX = Save_ReadInt();
    displayY = Save_ReadInt();
    if (g_SaveOverrun) return false;
    g_SaveHadNoLayers = 0;
    if (v >= 105 && !ReadLayers(mapData)) return false;

    baseChipImage = Save_ReadText(4);
    const int names = v < 115 ? 7 : v < 138 ? 15 : AUTO_TILE_NAMES;
    for (int i = 0; i < names && !g_SaveOverrun; ++i) autoTileImages[static_cast<size_t>(i)] = Save_ReadText(4);
    if (g_SaveOverrun) return false;

    const int32_t n = Save_ReadInt();
    const bool byteFlags = v <= 99;
    if (!CountFits(n, byteFlags ? 1 : 4, kFlagMemBytes)) return false;
    tileFlags.assign(static_cast<size_t>(n), 0);
    for (auto& f : tileFlags) f = byteFlags ? Save_ReadByte() : Save_ReadInt();
    if (g_SaveOverrun) return false;
    if (v < 138 && tileFlags.size() > OLD_AUTO_TILE_FLAGS) {
        tileFlags.insert(tileFlags.begin() + OLD_AUTO_TILE_FLAGS, OLD_AUTO_TILE_FLAGS, 0);
    }

    const int32_t e = Save_ReadInt();
    if (!CountFits(e, CHARACTER_SAVE_MIN_BYTES, kEventMemBytes)) return false;
    if (events.size() < static_cast<size_t>(e)) {
        events.resize(static_cast<size_t>(e));
        if (apply) WarnFewerEvents();
    }
    for (int32_t i = 0; i < e; ++i) {
        if (!events[static_cast<size_t>(i)].ReadSave()) return false;
    }

    if (v >= 114) {
        for (auto field : ZOOM_MEMBERS) this->*field = Save_ReadInt();
    }
    const int32_t r = Save_ReadInt();
    if (!CountFits(r, 4, kReservedMemBytes)) return false;
    reservedInts.assign(static_cast<size_t>(r), 0);
    for (auto& value : reservedInts) value = Save_ReadInt();
    if (g_SaveOverrun) return false;

    if (v < 115) {
        // Older saves kept no full flag table: the map's tile set gives it.
        const int32_t ts = mapData.header.tileSet;
        if (ts >= 0 && static_cast<size_t>(ts) < tileSets.size()) {
            tileSet = tileSets[static_cast<size_t>(ts)];
            tileFlags = tileSet.chipFlags;
        }
    }
    return true;
}
