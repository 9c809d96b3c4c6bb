#pragma once
#include <string>
#include <vector>

#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"

// A character on the map: position in half tiles, direction 1..9.
class Game_Character {
public:
    int id = 0;
    int x = 0;
    int y = 0;
    int16_t direction = 2;
    int16_t pattern = 1;
    std::string graphicName;

    // Places the character at (x, y), in tiles or, with halfTiles, half tiles;
    // a position outside the map is clamped to it.
    void MoveTo(int x, int y, bool halfTiles);
    void SetGraphic(const std::string& fileName);
    // The hero's transient movement state back to rest (after a transfer).
    void ResetMotion();
};

// A map event as a character.
class Game_Event : public Game_Character {
public:
    int pageIndex = -1;
    uint8_t startRequested = 0;
};

// The hero with its five followers.
class Game_Player : public Game_Character {
public:
    Game_Player();
    std::vector<Game_Character> followers;
    int updates = 0;  // hero updates run (a, b each counted)

    // a: take direction input and the confirm check; b: carry the current step
    // one frame further. Movement is not built yet: only counted.
    void Update(int a, int b);
    void ResetFollowers();
};

// The map in play.
class Game_Map {
public:
    int mapId = -1;
    MapData data;
    bool loopHorizontal = false;
    bool loopVertical = false;
    int displayX = 0;  // quarter pixels
    int displayY = 0;
    std::vector<Game_Event> events;
    std::vector<TileSetData> tileSets;
    int frameCounter = 0;

    int GetWidth() const { return data.header.width; }
    int GetHeight() const { return data.header.height; }
    // Loads the map whose file the system database names (type 0, data
    // mapId, field 0) and builds its events. A failed load is reported by the
    // loader; the map id is taken either way, so the game goes on.
    void Setup(int mapId);
    // Per frame: zeroes the frame's command count, then the map's own update.
    void Update();
    void StartMapAudio();
};

extern Game_Map g_Map;
extern Game_Player g_Player;
// Set to make the next map update refresh every event's page.
extern uint8_t g_NeedRefresh;
