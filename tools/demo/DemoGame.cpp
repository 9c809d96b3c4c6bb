// The demo game's settings, databases and common events, and the whole folder.
#include "demo/DemoGame.h"

#include <filesystem>

#include "demo/DemoImages.h"
#include "demo/DemoPaint.h"
#include "demo/DemoScript.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "writer/CommonEventWriter.h"
#include "writer/DatabaseWriter.h"
#include "writer/GameDatWriter.h"
#include "writer/MapWriter.h"
#include "writer/TileSetWriter.h"

namespace {

using namespace demo;

// Option bytes of Game.dat the demo sets (the rest keep the player's defaults).
constexpr int OPT_SHEET_DIRECTIONS = 1;  // 8: eight-direction sheets
constexpr int OPT_DIRECTION_INPUT = 2;   // 4: four-way walking
constexpr int OPT_MIDI = 3;              // 1 would load the MIDI library at start
// These are indexes into fields.options; the comments show the values the demo stores in them.
constexpr int OPT_SHADOWS = 5;
constexpr int OPT_PATTERNS = 7;
constexpr int OPT_WHOLE_TILE_STEPS = 8;

// Starts from the writer's default Game.dat and sets only the options the demo needs. Four sheet
// directions and three patterns match the 4 x 3 layout of Demo_CharacterSheet, and the hero
// graphic names the same file that Demo_WriteImages writes for the first figure.
GameDatFields DemoGameDat() {
    GameDatFields fields = Writer_DefaultGameDat();
    fields.options[OPT_TILE_SIZE] = DEMO_TILE_SIZE;
    fields.options[OPT_SHEET_DIRECTIONS] = 4;
    fields.options[OPT_DIRECTION_INPUT] = 4;
    fields.options[OPT_MIDI] = 0;
    fields.options[OPT_FRAME_RATE] = 60;
    fields.options[OPT_SHADOWS] = 0;  // the sheets carry their own shadows
    fields.options[OPT_PATTERNS] = 3;
    fields.options[OPT_WHOLE_TILE_STEPS] = 1;
    fields.options[OPT_LANGUAGE] = 5;  // English
    fields.options[OPT_CUSTOM_SCREEN] = 0;  // 20 x 15 tiles: 640 x 480
    fields.values[VAL_DATA_VERSION] = 300;
    fields.texts[TXT_TITLE] = "Vorn Village";
    fields.texts[TXT_HERO_GRAPHIC] = DEMO_HERO_IMAGE;
    return fields;
}

// A type of `rows` rows whose data are named by `names` (or "data<n>").
void AddType(DataBase& db, const std::string& name, const std::string& kinds, int rows,
             const std::vector<std::string>& names = {}) {
    // Uses the last entry of db.types as the new type, then writes every cell (0 for 'N', "" for
    // anything else); rows with no entry in names keep the writer's names.
    Writer_AddType(db, name, kinds, rows);
    const int type = static_cast<int>(db.types.size()) - 1;
    for (int r = 0; r < rows; ++r) {
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i] == 'N') db.DB_WriteInt(type, r, static_cast<int>(i), 0);
            else db.DB_WriteString(type, r, static_cast<int>(i), "");
        }
        if (static_cast<size_t>(r) < names.size()) db.types[type].dataNames[r] = names[r];
    }
}

// Types are numbered by the order of the AddType calls (Maps 0, BGM 1, SE 3, Start 7, Characters
// 8, Window 10, Text Colours 12, Variables 14), so inserting or moving a call shifts every index
// written below.
DataBase SystemDatabase() {
    DataBase db = Writer_EmptyDatabase(DB_KIND_SYSTEM);
    // 0: maps (file, music, background sound, loop, panorama).
    AddType(db, "Maps", "SNNNN", 2, {"Vorn Village", "The West House"});
    db.DB_WriteString(0, 0, 0, DEMO_MAP_FILE);
    // Items 2 and 4 (background sound and panorama) get -1 on the village map, and its music 0
    // picks the first BGM row.
    for (int item : {2, 4}) db.DB_WriteInt(0, 0, item, -1);
    db.DB_WriteInt(0, 0, 1, 0);  // the village air
    // DEMO_HOUSE_MAP is used as a row of this two-row type.
    db.DB_WriteString(0, DEMO_HOUSE_MAP, 0, DEMO_HOUSE_MAP_FILE);
    db.DB_WriteInt(0, DEMO_HOUSE_MAP, 1, -2);  // the music plays on indoors
    db.DB_WriteInt(0, DEMO_HOUSE_MAP, 2, -1);
    db.DB_WriteInt(0, DEMO_HOUSE_MAP, 4, -1);
    // 1..3: the sound lists (file, volume %, pitch %, loop start ms).
    AddType(db, "BGM", "SNNN", 1, {"Village air"});
    db.DB_WriteString(1, 0, 0, DEMO_MUSIC_FILE);
    db.DB_WriteInt(1, 0, 1, 70);
    AddType(db, "BGS", "SNNN", 1);
    // Four rows are made but only three are named and given files; the fourth keeps an empty file
    // name.
    AddType(db, "SE", "SNNN", 4, {"Confirm", "Cursor", "Cancel"});
    db.DB_WriteString(3, 0, 0, DEMO_SE_CONFIRM_FILE);
    db.DB_WriteString(3, 1, 0, DEMO_SE_CURSOR_FILE);
    db.DB_WriteString(3, 2, 0, DEMO_SE_CANCEL_FILE);
    AddType(db, "String Variables", "N", 1);
    AddType(db, "Type5", "N", 1);
    AddType(db, "Type6", "N", 1);
    // 7: the start position (map, x, y in tiles).
    AddType(db, "Start", "NNN", 1);
    db.DB_WriteInt(7, 0, 0, 0);
    db.DB_WriteInt(7, 0, 1, DEMO_START_X);
    db.DB_WriteInt(7, 0, 2, DEMO_START_Y);
    // 8: character graphics; the party event takes rows 0 and 1 as followers.
    const std::vector<Figure> figures = Demo_Figures();
    // Row i - 1 holds figure i, so the hero is skipped and rows 0 and 1 are the first two
    // villagers.
    AddType(db, "Characters", "S", static_cast<int>(figures.size()) - 1);
    for (size_t i = 1; i < figures.size(); ++i) db.DB_WriteString(8, static_cast<int>(i) - 1, 0, figures[i].file);
    AddType(db, "Shadows", "S", 1);
    // 10: window images: key-wait cursor with its frames, choice skin, choice
    // cursor with its frames.
    AddType(db, "Window", "SN", 3, {"Key wait cursor", "Choice window", "Choice cursor"});
    db.DB_WriteString(10, 0, 0, DEMO_KEY_CURSOR_IMAGE);
    db.DB_WriteInt(10, 0, 1, DEMO_KEY_CURSOR_FRAMES);
    db.DB_WriteString(10, 1, 0, DEMO_WINDOW_SKIN_IMAGE);
    db.DB_WriteString(10, 2, 0, DEMO_CHOICE_CURSOR_IMAGE);
    db.DB_WriteInt(10, 2, 1, DEMO_CHOICE_CURSOR_FRAMES);
    AddType(db, "Transitions", "S", 1);
    // 12: text colours for \c[n].
    const int colours[][3] = {{255, 255, 255}, {255, 214, 110}, {255, 110, 100}, {140, 236, 140},
                              {255, 160, 214}, {255, 240, 90},  {120, 180, 255}, {196, 204, 224}};
    AddType(db, "Text Colours", "NNN", 8,
            {"White", "Gold", "Red", "Green", "Pink", "Yellow", "Blue", "Steel"});
    // Each of the 8 colour rows takes its red, green and blue from the matching row of the colours
    // array.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c) db.DB_WriteInt(12, r, c, colours[r][c]);
    AddType(db, "Panorama", "SNNN", 1);
    // 14: the normal variables; 15..23: the spare sets.
    AddType(db, "Variables", "N", DEMO_NORMAL_VARIABLES, {"Title key", "Answer", "Key"});
    for (int s = 1; s <= 9; ++s) AddType(db, "Spare" + std::to_string(s), "N", 1);
    return db;
}

std::string FullPath(const std::string& folder, const std::string& relative) {
    return (std::filesystem::path(folder) / relative).string();
}

// Always returns false, so callers can write return Fail(...); a null error pointer is allowed.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

}  // namespace

std::vector<CommonEventData> Demo_CommonEvents() {
    // Runs all the time, waiting for the sub key, and answers it with a tip.
    constexpr int32_t SUB_KEY = 0x40;
    constexpr int32_t SUB_KEY_CODE = 12;
    CommonEventData tip;
    tip.name = "Village tip";
    // The event loops: it waits for a key into DEMO_KEY_VARIABLE, and only code 12 shows the tip,
    // which uses colour row 5 (Yellow) of the system database and then sets the variable back to
    // 0.
    tip.trigger = static_cast<uint8_t>(0x20 | CE_START_PARALLEL_ALWAYS);
    tip.commands = Script()
                       .WaitForKey(DEMO_KEY_VARIABLE, SUB_KEY)
                       .BranchOnValues(DEMO_KEY_VARIABLE, {SUB_KEY_CODE})
                       .Case(1)
                       .In()
                       .Message("\\E\\c[5]Village tip\\c[0] \\i[2]\n"
                                "Talk to everyone: the elder remembers what you tell him.")
                       .SetInt(DEMO_KEY_VARIABLE, 0)
                       .Out()
                       .BranchEnd()
                       .Close();
    return {tip};
}

bool Demo_WriteImages(const std::string& folder, std::string* error) {
    // Each image is paired with its path relative to the game folder, and SavePng is given both.
    std::vector<std::pair<std::string, Surface>> images = {
        {DEMO_TILESET_IMAGE, Demo_TileSetImage()},
        {DEMO_WATER_IMAGE, Demo_WaterImage()},
        {DEMO_PATH_IMAGE, Demo_PathImage()},
        {DEMO_KEY_CURSOR_IMAGE, Demo_KeyWaitCursor()},
        {DEMO_TITLE_IMAGE, Demo_TitleImage()},
        {DEMO_WINDOW_SKIN_IMAGE, Demo_WindowSkin()},
        {DEMO_CHOICE_CURSOR_IMAGE, Demo_ChoiceCursor()},
    };
    // Every figure gets a character sheet, the hero included, and the icons are named icon001.png
    // up to DEMO_ICON_COUNT.
    for (const Figure& f : Demo_Figures()) images.emplace_back(f.file, Demo_CharacterSheet(f.look));
    for (int n = 1; n <= DEMO_ICON_COUNT; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "BasicData/icon%03d.png", n);
        images.emplace_back(name, Demo_Icon(n));
    }
    // Stops at the first image that fails and reports its path with the reason SavePng gives.
    for (const auto& [relative, surface] : images) {
        std::string why;
        if (!SavePng(surface, folder, relative, &why)) return Fail(error, relative + ": " + why);
    }
    return true;
}

// Files are written in a fixed order and the function stops at the first failure, leaving the
// files already written in place. For the BasicData and map files the error holds only the path.
bool Demo_WriteGame(const std::string& folder, std::string* error) {
    const std::string basic = FullPath(folder, "BasicData") + "/";
    if (!Writer_WriteFile(basic + "Game.dat", Writer_BuildGameDat(DemoGameDat())))
        return Fail(error, basic + "Game.dat");
    if (!Writer_WriteDatabase(basic, "SysDataBase", SystemDatabase())) return Fail(error, basic + "SysDataBase");

    DataBase user = Writer_EmptyDatabase(DB_KIND_USER);
    // The user and variable databases each get a single one-row type.
    AddType(user, "Items", "NS", 1, {"Coin"});
    if (!Writer_WriteDatabase(basic, "DataBase", user)) return Fail(error, basic + "DataBase");
    DataBase variable = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    AddType(variable, "Village", "N", 1);
    if (!Writer_WriteDatabase(basic, "CDataBase", variable)) return Fail(error, basic + "CDataBase");

    if (!Writer_WriteFile(basic + "CommonEvent.dat", Writer_CommonEventFile(Demo_CommonEvents())))
        return Fail(error, basic + "CommonEvent.dat");
    if (!Writer_WriteFile(basic + "TileSetData.dat", Writer_TileSetFile(Demo_TileSets())))
        return Fail(error, basic + "TileSetData.dat");
    const std::string map = FullPath(folder, DEMO_MAP_FILE);
    if (!Writer_WriteFile(map, Writer_MapFile(Demo_Map()))) return Fail(error, map);
    const std::string house = FullPath(folder, DEMO_HOUSE_MAP_FILE);
    if (!Writer_WriteFile(house, Writer_MapFile(Demo_HouseMap()))) return Fail(error, house);
    return Demo_WriteImages(folder, error) && Demo_WriteSounds(folder, error);
}
