#pragma once
#include <string>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"

// The bundled demo game: a small village made entirely by our own writer and
// painter. The build runs vorn-make-demo to write it into the build folder,
// and ./play runs it when no game is named.

// Image files, relative to the game folder.
inline constexpr const char* DEMO_TILESET_IMAGE = "MapChip/VillageTiles.png";
inline constexpr const char* DEMO_WATER_IMAGE = "MapChip/AutoWater.png";
inline constexpr const char* DEMO_PATH_IMAGE = "MapChip/AutoPath.png";
inline constexpr const char* DEMO_HERO_IMAGE = "CharaChip/Hero.png";
inline constexpr const char* DEMO_KEY_CURSOR_IMAGE = "SystemFile/KeyWaitCursor.png";
inline constexpr const char* DEMO_TITLE_IMAGE = "Picture/Title.png";
inline constexpr const char* DEMO_WINDOW_SKIN_IMAGE = "SystemFile/WindowSkin.png";
inline constexpr const char* DEMO_CHOICE_CURSOR_IMAGE = "SystemFile/ChoiceCursor.png";
inline constexpr const char* DEMO_MAP_FILE = "MapData/Village.mps";

inline constexpr int DEMO_TILE_SIZE = 32;
inline constexpr int DEMO_MAP_WIDTH = 25;
inline constexpr int DEMO_MAP_HEIGHT = 19;
inline constexpr int DEMO_START_X = 12;  // tiles
inline constexpr int DEMO_START_Y = 12;
inline constexpr int DEMO_KEY_CURSOR_FRAMES = 4;
inline constexpr int DEMO_CHOICE_CURSOR_FRAMES = 2;
inline constexpr int DEMO_ICON_COUNT = 4;  // BasicData/icon001.png .. icon004.png

// Map event ids.
inline constexpr int DEMO_EVENT_PARTY = 0;   // joins the followers at the start, then rests
inline constexpr int DEMO_EVENT_ELDER = 1;   // asks the question
inline constexpr int DEMO_EVENT_FLORA = 2;   // colours and icons
inline constexpr int DEMO_EVENT_GUARD = 3;
inline constexpr int DEMO_EVENT_SIGN = 4;

// The elder stands DEMO_ELDER_X, DEMO_ELDER_Y; the hero reaches him by walking up
// from the start (he stands straight above it).
inline constexpr int DEMO_ELDER_X = 12;
inline constexpr int DEMO_ELDER_Y = 9;

// Normal variable 1 keeps the answer: 1 "yes", 2 "no" (also on cancel).
// The key that closes the title screen.
inline constexpr int DEMO_TITLE_KEY_VARIABLE = 2000000;
inline constexpr int DEMO_ANSWER_VARIABLE = 2000001;
// Normal variable 2 receives the key the key-check common event reads.
inline constexpr int DEMO_KEY_VARIABLE = 2000002;
inline constexpr int DEMO_NORMAL_VARIABLES = 20;

// The pieces, for the generator and for tests that want them without files.
std::vector<TileSetData> Demo_TileSets();
MapData Demo_Map();
std::vector<CommonEventData> Demo_CommonEvents();

// Writes every image of the game under folder; false with *error on a failure.
bool Demo_WriteImages(const std::string& folder, std::string* error);

// Writes the whole game into folder (created when missing). False on a write
// failure, with the reason in *error when given.
bool Demo_WriteGame(const std::string& folder, std::string* error = nullptr);
