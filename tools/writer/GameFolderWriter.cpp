/*
 * Writes a minimal game folder from a plan. It writes Game.dat, the system, user and variable
 * databases, an optional CommonEvent.dat, the default tile sets and one empty map. System-database
 * type indices follow the order of the Writer_AddType calls, so filler types are added to reach
 * the indices that the plan's options use. Every write is attempted even after a failure, and the
 * result is true only if all succeed. Writer_FolderIsTaken decides whether a folder may be filled.
 */
#include "writer/GameFolderWriter.h"

#include <filesystem>
#include <system_error>

#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"
#include "writer/CommonEventWriter.h"
#include "writer/DatabaseWriter.h"
#include "writer/MapWriter.h"
#include "writer/TileSetWriter.h"

GameFolderPlan Writer_DefaultGameFolder(int frameRate, int dataVersion) {
    GameFolderPlan plan;
    plan.gameDat.options[OPT_FRAME_RATE] = static_cast<uint8_t>(frameRate);
    // Fixture games ask for no MIDI: its start-up notice would stop an
    // unattended run in a real window until someone answers it.
    plan.gameDat.options[3] = 0;
    plan.gameDat.values[VAL_DATA_VERSION] = static_cast<int16_t>(dataVersion);
    plan.gameDat.texts[TXT_TITLE] = "Fixture Game";
    return plan;
}

bool Writer_WriteGameFolder(const std::string& folder, const GameFolderPlan& plan) {
    // Paths are joined by plain concatenation, so folder must end in a separator.
    const std::string basic = folder + "BasicData/";
    bool ok = Writer_WriteFile(basic + "Game.dat", Writer_BuildGameDat(plan.gameDat));

    DataBase system = Writer_EmptyDatabase(DB_KIND_SYSTEM);
    Writer_AddType(system, "Maps", "SN", 1);
    Writer_AddType(system, "BGM", "SNNN", 3);
    Writer_AddType(system, "BGS", "SNNN", 2);
    Writer_AddType(system, "SE", "SNNN", 4);
    // Types 4 to 6 are one-number fillers that put "Start" at index 7.
    for (int t = 4; t < 7; ++t) Writer_AddType(system, "Type" + std::to_string(t), "N", 1);
    Writer_AddType(system, "Start", "NNN", 1);
    if (plan.textPalette || plan.windowImages) {
        // Types 8 and 9 come first, then index 10 is either the window images or a filler, which
        // puts the palette at index 12.
        for (int t = 8; t < 10; ++t) Writer_AddType(system, "Type" + std::to_string(t), "N", 1);
        if (plan.windowImages) Writer_AddType(system, "WindowImages", "SN", 3);
        else Writer_AddType(system, "Type10", "N", 1);
    }
    if (plan.textPalette) {
        Writer_AddType(system, "Type11", "N", 1);
        Writer_AddType(system, "Palette", "NNN", 13);
        for (int row = 0; row < 13; ++row)
            for (int item = 0; item < 3; ++item) system.DB_WriteInt(12, row, item, 255);
        if (plan.normalVariables > 0) {
            Writer_AddType(system, "Type13", "N", 1);
            Writer_AddType(system, "Variables", "N", plan.normalVariables);
            Writer_AddType(system, "Variables1", "N", 1);  // the next set, so the sizes are read
        }
    }
    system.DB_WriteString(0, 0, 0, plan.mapName);
    system.DB_WriteInt(0, 0, 1, -1);  // no music (the lists name no files)
    // The start entry's first item is set to 0 and the next two to the start tile.
    system.DB_WriteInt(7, 0, 0, 0);
    system.DB_WriteInt(7, 0, 1, plan.startX);
    system.DB_WriteInt(7, 0, 2, plan.startY);
    // The call is placed before && ok so it still runs after an earlier failure.
    ok = Writer_WriteDatabase(basic, "SysDataBase", system) && ok;

    DataBase user = Writer_EmptyDatabase(DB_KIND_USER);
    Writer_AddType(user, "Items", "NS", 2);
    ok = Writer_WriteDatabase(basic, "DataBase", user) && ok;

    DataBase variable = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(variable, "Vars", "N", 2);
    ok = Writer_WriteDatabase(basic, "CDataBase", variable) && ok;

    if (plan.commonEvents) {
        std::vector<CommonEventData> events(2);
        events[0].name = "first";
        if (!plan.parallelScript.empty()) {
            events[1].name = "script";
            events[1].trigger = static_cast<uint8_t>(0x20 | CE_START_PARALLEL_ALWAYS);
            events[1].commands = plan.parallelScript;
            EventCommand end;
            // The end command is appended after the script's own commands.
            end.intArgs = {EventCommand::CODE_END};
            events[1].commands.push_back(end);
        }
        // Without a script, the second event stays at its defaults but is still written.
        ok = Writer_WriteFile(basic + "CommonEvent.dat", Writer_CommonEventFile(events)) && ok;
    }
    ok = Writer_WriteFile(basic + "TileSetData.dat", Writer_TileSetFile(TileSet_MakeDefaultList())) && ok;

    MapData map;
    map.header.width = plan.mapWidth;
    map.header.height = plan.mapHeight;
    // InitLayers runs after the size is set, so the layers match the planned width and height.
    map.InitLayers();
    ok = Writer_WriteFile(folder + "MapData/Map000.mps", Writer_MapFile(map)) && ok;
    return ok;
}

bool Writer_FolderIsTaken(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(folder, ec);
    // A missing path, or one whose status cannot be read, counts as free.
    if (ec || !fs::exists(st)) return false;
    // A link counts as taken: what it leads to is not the maker's to fill.
    if (fs::is_symlink(st) || !fs::is_directory(st)) return true;
    // A folder whose contents cannot be listed counts as taken.
    return !fs::is_empty(folder, ec) || ec;
}
