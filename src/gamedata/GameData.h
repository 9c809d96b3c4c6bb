#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The basic settings of a game, read from BasicData/Game.dat: option bytes,
// texts and 16-bit values, read and written by index everywhere.

constexpr int OPT_TILE_SIZE = 0;
constexpr int OPT_FRAME_RATE = 4;
constexpr int OPT_LANGUAGE = 17;
constexpr int OPT_ENGLISH_MESSAGES = 20;
constexpr int OPT_CUSTOM_SCREEN = 21;

constexpr int VAL_DATA_VERSION = 15;
constexpr int VAL_SCREEN_WIDTH = 16;
constexpr int VAL_SCREEN_HEIGHT = 17;
constexpr int VAL_FORMAT_VERSION = 18;

constexpr int TXT_TITLE = 0;
constexpr int TXT_FONT_FIRST = 3;
constexpr int TXT_HERO_GRAPHIC = 7;
constexpr int TXT_TITLE_SUFFIX = 8;

constexpr int GAMEDATA_OPTION_COUNT = 35;
constexpr int GAMEDATA_TEXT_COUNT = 13;
constexpr int GAMEDATA_VALUE_COUNT = 22;

// The newest Game.dat format this player knows, times 100.
constexpr int GAMEDATA_PLAYER_FORMAT = 314;

class GameData {
public:
    std::vector<uint8_t> options;
    std::vector<std::string> texts;
    std::vector<int16_t> values;
    int stringsUtf8 = 0;

    // Sizes the lists (options and values exactly, texts at least) and writes the defaults.
    void SetDefaults();

    // Reads the file at path into this object; 1 on success, 0 on failure (a
    // missing file, with warnings on, and a damaged one are shown in a message box).
    int Load(const std::string& path, bool warnings);
    // The same from the file's bytes already in memory (path names it in messages).
    int LoadBytes(std::vector<uint8_t> file, const std::string& path, bool warnings);

    // References that stay valid for the whole run: the lists never shrink
    // below the sizes above. An index past the list answers a scratch slot.
    uint8_t& Option(int i);
    int16_t& Value(int i);
    std::string& Text(int i);

private:
    void SetMinimumSizes();
};

extern GameData g_GameData;

// Loading sets g_LanguageSetting (data/TextEncoding.h) and the interface
// language g_EnglishUi (catalog/MessageCatalog.h) from the language options as
// soon as they are read.
