#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../gamedata/GameFolderFixture.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"
#include "interpreter/GameInterpreter.h"
#include "map/GameCharacter.h"
#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "map/MapServices.h"
#include "picture/GameScreen.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "writer/DatabaseWriter.h"
#include "writer/MapWriter.h"

// A game world for map tests: a temporary game folder that is also the current
// folder (the error log lands there), every global the map reads reset, and
// small maps written with the map writer and set up through Game_Map::Setup.
class MapTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        inFolder_ = std::make_unique<InFolder>(dir.Path());
        SetFrameRate(1);
        g_TileSize = 32;
        g_ScreenScale = 1;
        g_ScreenWidth = 640;
        g_ScreenHeight = 480;
        g_GameData.SetDefaults();
        g_CommonEvents.clear();
        g_SystemDB = DataBase();
        g_SystemDB.kind = DB_KIND_SYSTEM;
        Writer_AddType(g_SystemDB, "Map", "SNNNNSSS", 4);
        g_Screen = Game_Screen();
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_AbortEvents = 0;
        Character_ResetAnimThresholds();
        g_Map = Game_Map();
        g_Player = Game_Player();
    }
    void TearDown() override {
        g_Map = Game_Map();
        g_Player = Game_Player();
        g_System = Game_System();
        inFolder_.reset();
        GameFolderTest::TearDown();
    }

    static void SetFrameRate(int framesPerUpdate) { g_FramesPerUpdate = framesPerUpdate; }

    // An empty map of w x h tiles: every cell the empty auto tile (chip 0).
    static MapData EmptyMap(int w, int h, int tileSet = 0) {
        MapData m;
        m.header.width = w;
        m.header.height = h;
        m.header.tileSet = tileSet;
        m.events.clear();
        m.InitLayers();
        return m;
    }

    // A tile set whose chip flags and tags are given by chip index (the rest 0).
    static TileSetData TileSet(std::vector<std::pair<int, int32_t>> flags,
                               std::vector<std::pair<int, uint8_t>> tags = {}) {
        TileSetData t;
        t.chipFlags.assign(64, 0);
        t.chipBytes.assign(64, 0);
        for (auto [i, f] : flags) t.chipFlags[static_cast<size_t>(i)] = f;
        for (auto [i, g] : tags) t.chipBytes[static_cast<size_t>(i)] = g;
        return t;
    }

    // Writes the map as map `id`'s file, gives the map row its loop setting and
    // sets it up with the given tile sets. True when Setup succeeded.
    bool Install(const MapData& map, std::vector<TileSetData> tileSets, int loop = 0, int id = 1) {
        const std::string name = "Map" + std::to_string(id) + ".mps";
        Put(name, Writer_MapFile(map));
        g_SystemDB.DB_WriteString(0, id, 0, name);
        g_SystemDB.DB_WriteInt(0, id, 3, loop);
        g_Map.tileSets = std::move(tileSets);
        return g_Map.Setup(id);
    }

    // Map cell value of an ordinary chip index (chip 32 and up) and of an auto tile.
    static int32_t Chip(int index) { return index - 32; }
    static int32_t AutoTile(int n) { return (n + 1) * 100000; }

    std::unique_ptr<InFolder> inFolder_;
};

// An event command with these arguments, for scripts run in a test.
inline EventCommand MapCommand(std::vector<int32_t> ints, std::vector<std::string> strings = {}) {
    EventCommand c;
    c.intArgs = std::move(ints);
    c.stringArgs = std::move(strings);
    return c;
}

// A map test whose commands reach the map through its own service links.
class LinkedMapTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        Map_LinkServices();
    }
    void TearDown() override {
        Map_UnlinkServices();
        MapTest::TearDown();
    }
    // Runs the commands on a fresh interpreter for one frame.
    void Run(std::vector<EventCommand> cmds) {
        cmds.push_back(MapCommand({EventCommand::CODE_END}));
        Game_Interpreter in;
        in.StartOwnRun(std::move(cmds), -1, -1);
        in.RunFrame();
    }
};
