#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"
#include "interpreter/GameInterpreter.h"
#include "map/GameEvent.h"
#include "map/GamePlayer.h"

// One parallel common event of the map: the common event's index and, while
// it runs, exactly one interpreter.
struct ParallelCommonEvent {
    int32_t commonEventIndex = 0;
    std::vector<Game_Interpreter> interpreters;
};

// The map in play: the map file with its tile set, the events as characters,
// the parallel common events, the display position with its scroll, the screen
// shake, the zoom transition and the loop settings. Display positions and
// scroll distances are quarter pixels; queries take half tiles. The members
// live in Game_MapState so that copies stay member-wise beside the name links.
struct Game_MapState {
    TileSetData tileSet;
    MapData mapData;
    int32_t mapId = -1;
    int32_t displayX = 0, displayY = 0;
    int32_t scrollDirX = 0, scrollDirY = 0;
    int32_t scrollRestX = 0, scrollRestY = 0;
    int32_t scrollSpeedX = 4, scrollSpeedY = 4;
    std::string baseChipImage;
    std::array<std::string, 32> autoTileImages;
    uint8_t needRefresh = 0;
    std::vector<uint8_t> tileTags;
    std::vector<int32_t> tileFlags;
    std::vector<int32_t> loadedTileFlags;
    std::vector<Game_Event> events;
    std::vector<ParallelCommonEvent> parallelEvents;
    int32_t frameCount = 0;
    uint8_t loopX = 0, loopY = 0;
    int32_t shakeOffsetX = 0, shakeOffsetY = 0;
    int32_t shakePowerX = 0, shakeSpeedX = 0;
    int32_t shakePowerY = 0, shakeSpeedY = 0;
    int32_t shakeFramesX = 0, shakeFramesY = 0;
    int32_t shakeValueX = 0, shakeValueY = 0;
    int32_t shakeDirX = 0, shakeDirY = 0;
    std::vector<int32_t> reservedInts;
    std::vector<TileSetData> tileSets;
    int32_t zoomCenterX = 0, zoomStartCenterX = 0;
    int32_t zoomCenterY = 0, zoomStartCenterY = 0;
    int32_t zoomPercent = 100, zoomStartPercent = 100;
    int32_t zoomFrames = 0, zoomFramesLeft = 0;
    int32_t viewCenterX = 0, viewCenterY = 0, viewZoomPercent = 100;
    std::map<std::string, int32_t> eventIdsByName;
};

class Game_Map : public Game_MapState {
public:
    Game_Map();
    // Member-wise over the state; the links below always name this object's own members.
    Game_Map(const Game_Map& o) : Game_MapState(o) {}
    Game_Map(Game_Map&& o) noexcept : Game_MapState(std::move(o)) {}
    Game_Map& operator=(const Game_Map& o) {
        Game_MapState::operator=(o);
        return *this;
    }
    Game_Map& operator=(Game_Map&& o) noexcept {
        Game_MapState::operator=(std::move(o));
        return *this;
    }

    // The names the scene and its tests use for the map file and the loop flags.
    MapData& data = mapData;
    uint8_t& loopHorizontal = loopX;
    uint8_t& loopVertical = loopY;

    // Back to "no map": ids, display, zoom, shake, events and parallel list.
    void Reset();
    // Loads map n with its tile set and events. A map that cannot be loaded, or
    // one whose tile-set number names no tile set, ends the game (SCENE_EXIT)
    // after its report; false then.
    bool Setup(int32_t n);
    // Re-reads map n's file and replaces only the three layers.
    bool ReloadLayers(int32_t n);
    void StartMapAudio();
    void RefreshEvents();
    void StartScroll(int32_t dx, int32_t dy, int32_t speed);
    void UpdateShake();
    void Update();

    // Chip attributes changed by scripts: one entry (an index outside the
    // list changes nothing), or every entry back to the tile set's own.
    void SetChipAttribute(int32_t chip, int32_t value);
    void RestoreChipAttributes();
    // Tile set n in place of the map's own: its images, attributes and tags.
    // False, with nothing changed, when there is no tile set n.
    bool ChangeTileSet(int32_t n);
    // Starts a shake: axis 0 vertical, 1 horizontal, with power and speed as
    // the oscillator takes them and the frames it runs (100,000 and more:
    // until stopped). StopShake lets both axes end at their next zero crossing.
    void StartShake(int axis, int32_t power, int32_t speed, int32_t frames);
    void StopShake();

    // The map's save section on the save stream (the measuring pass only
    // advances the position). Reading with apply set sets the map up from its
    // file first (the live game); without it the section fills a snapshot and
    // warns about nothing. False at the first field the image cannot hold, or
    // at a count no save can hold (the overrun flag is then set).
    bool WriteSave() const;
    bool ReadSave(bool apply);

    // Map queries (half tiles).
    int32_t GetWidth() const { return mapData.header.width; }
    int32_t GetHeight() const { return mapData.header.height; }
    int32_t GetChipIndex(int32_t x, int32_t y, int layer) const;
    bool IsPassable(int32_t x, int32_t y, int direction, int step) const;
    bool IsWalkable(int32_t x, int32_t y) const;
    bool IsCounter(int32_t x, int32_t y) const;
    uint8_t GetTileTag(int32_t x, int32_t y) const;

private:
    int32_t TopmostChip(int32_t x, int32_t y, int& layer) const;
    void ReadPanoramaSetting(int32_t n);
};

extern Game_Map g_Map;
// Set by Game_Map::ReadSave when the section held no layers: the layers are
// then reloaded from the map file once the whole save is read.
extern uint8_t g_SaveHadNoLayers;
// The refresh request as scripts and the scene set it; the next map update
// honours it like needRefresh and clears both.
extern uint8_t g_NeedRefresh;
// 1 while the panorama comes from a file named in the screen state, not a list entry.
extern int32_t g_PanoramaByFile;

// Starts or stops one parallel common event by its trigger and condition.
void CommonEvent_RefreshParallel(ParallelCommonEvent& entry);
// The test-play reload of the game data, keeping the display position.
void Map_ReloadGameData();

// Reads the three panorama numbers of a panorama text (CR removed) in the
// editor's positional way; exposed for tests.
struct PanoramaText {
    std::string file;
    int32_t scrollX = 0, scrollY = 0, parallax = 0;
};
PanoramaText Map_ParsePanoramaText(std::string text);

// Tile flag bits read by the queries.
constexpr int32_t TILE_BLOCK_DOWN = 0x01;
constexpr int32_t TILE_BLOCK_LEFT = 0x02;
constexpr int32_t TILE_BLOCK_RIGHT = 0x04;
constexpr int32_t TILE_BLOCK_UP = 0x08;
constexpr int32_t TILE_BLOCK_ALL = 0x0F;
constexpr int32_t TILE_WALK_BELOW = 0x10;
constexpr int32_t TILE_QUARTERS = 0x20;
constexpr int32_t TILE_COUNTER = 0x80;
constexpr int32_t TILE_FALL_THROUGH = 0x200;
