#pragma once
#include <cstdint>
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
// The window picture that every message and choice stands on.
inline constexpr int32_t DEMO_MESSAGE_BACKDROP = 90;
inline constexpr const char* DEMO_CHOICE_CURSOR_IMAGE = "SystemFile/ChoiceCursor.png";
inline constexpr const char* DEMO_MAP_FILE = "MapData/Village.mps";
inline constexpr const char* DEMO_HOUSE_MAP_FILE = "MapData/House.mps";
// Sounds made in code: the map's music and the choice window's effects (rows
// 0, 1 and 2 of the sound-effect list: confirm, cursor, cancel).
inline constexpr const char* DEMO_MUSIC_FILE = "BGM/VillageAir.ogg";
inline constexpr const char* DEMO_SE_CONFIRM_FILE = "SE/Confirm.wav";
inline constexpr const char* DEMO_SE_CURSOR_FILE = "SE/Cursor.wav";
inline constexpr const char* DEMO_SE_CANCEL_FILE = "SE/Cancel.wav";
inline constexpr double DEMO_SE_CONFIRM_HZ = 3200.0;
// A movie made in code: Flora's flower colours (red, yellow, blue), a second
// each, 64 x 48 pixels.
inline constexpr const char* DEMO_GARDEN_MOVIE_FILE = "Movie/GardenColours.ogv";
inline constexpr uint32_t DEMO_GARDEN_COLOURS[3] = {0xE03030, 0xF0D040, 0x4060E0};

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
inline constexpr int DEMO_EVENT_DOOR = 5;    // the door of the west house: into the house

// The house (map 1) behind the west house's door, DEMO_DOOR_X, DEMO_DOOR_Y on
// the village map; stepping against the door fades into the house, and its
// own door leads back out at dusk.
inline constexpr int DEMO_HOUSE_MAP = 1;
inline constexpr int DEMO_DOOR_X = 4;
inline constexpr int DEMO_DOOR_Y = 4;
inline constexpr int DEMO_HOUSE_WIDTH = 20;
inline constexpr int DEMO_HOUSE_HEIGHT = 15;
inline constexpr int DEMO_HOUSE_DOOR_X = 9;   // in the bottom wall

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
// The coins paid to the guard, read from the user database (Items, Coin) each
// time he is paid one.
inline constexpr int DEMO_COIN_VARIABLE = 2000003;
// Which of the sign's two save lines saves next (0 or 1), and string variable
// 0, the latest report's text before a save: see SignEvent.
inline constexpr int DEMO_SAVE_LINE_VARIABLE = 2000004;
inline constexpr int DEMO_REPORT_BEFORE_SAVE = 3000000;

// The pieces, for the generator and for tests that want them without files.
std::vector<TileSetData> Demo_TileSets();
MapData Demo_Map();
MapData Demo_HouseMap();
std::vector<CommonEventData> Demo_CommonEvents();

// The music as interleaved stereo samples at 44.1 kHz, one loop long.
std::vector<float> Demo_MusicSamples();
// Writes the music and the sound effects under folder.
bool Demo_WriteSounds(const std::string& folder, std::string* error);

// Writes every image of the game under folder; false with *error on a failure.
bool Demo_WriteImages(const std::string& folder, std::string* error);

// Writes the whole game into folder (created when missing). False on a write
// failure, with the reason in *error when given.
bool Demo_WriteGame(const std::string& folder, std::string* error = nullptr);
