/*
 * Runs the built vorn-inspect program on game folders made by the writers and checks its merged
 * output and exit status. One test builds a full folder and then breaks it by deleting one
 * database file. The other checks that a map name pointing outside the folder is neither followed
 * nor printed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "support/BuildPaths.h"
#include "data/TempDir.h"
#include "gamedata/MapData.h"
#include "writer/CommonEventWriter.h"
#include "writer/DatabaseWriter.h"
#include "writer/GameDatWriter.h"
#include "writer/GameFolderWriter.h"
#include "writer/MapWriter.h"
#include "writer/TileSetWriter.h"

namespace fs = std::filesystem;

namespace {

// The tools are built beside the player: build/src/app/vorn-player, build/tools/.
fs::path ToolPath() {
    // Climbs three parents from the player's path to reach the build folder, then goes down into
    // tools.
    return fs::path(VORN_PLAYER_PATH).parent_path().parent_path().parent_path() / "tools" / "vorn-inspect";
}

// When popen fails, the function returns an empty string and leaves *status untouched. That is why
// callers start status at -1. Otherwise *status gets pclose's wait status, which is 0 for a clean
// exit.
std::string RunTool(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    *status = pclose(pipe);
    return out;
}

}  // namespace

TEST(InspectTool, PrintsTheSettingsAndTheDatabaseTypeCounts) {
    // The tool is built with the tests, so a missing one is a failure.
    ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath() << " is missing";
    TempDir temp;
    const fs::path dir = fs::path(temp.Path()) / "game";
    GameDatFields fields = Writer_DefaultGameDat();
    fields.texts[0] = "Inspect Me";
    fields.options[0] = 16;
    fields.options[4] = 25;
    ASSERT_TRUE(Writer_WriteFile((dir / "BasicData/Game.dat").string(), Writer_BuildGameDat(fields)));
    DataBase sys, user, var;
    // Four system types, two user types and one variable type, matching the type counts the output
    // is expected to show.
    for (int t = 0; t < 4; ++t)
        Writer_AddType(sys, "Sys" + std::to_string(t), "NS", 2);
    Writer_AddType(user, "Monsters", "NNS", 5);
    Writer_AddType(user, "Skills", "S", 1);
    Writer_AddType(var, "Flags", "N", 3);
    ASSERT_TRUE(Writer_WriteDatabase(dir.string(), "BasicData/SysDataBase", sys));
    ASSERT_TRUE(Writer_WriteDatabase(dir.string(), "BasicData/DataBase", user));
    ASSERT_TRUE(Writer_WriteDatabase(dir.string(), "BasicData/CDataBase", var));
    CommonEventData opening;
    opening.name = "Opening";
    ASSERT_TRUE(Writer_WriteFile((dir / "BasicData/CommonEvent.dat").string(), Writer_CommonEventFile({opening})));
    ASSERT_TRUE(Writer_WriteFile((dir / "BasicData/TileSetData.dat").string(), Writer_TileSetFile({TileSetData()})));

    int status = -1;
    // Redirecting stderr into stdout lets the error messages be checked along with the normal
    // output.
    const std::string out = RunTool(ToolPath().string() + " " + dir.string() + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* expected : {"Inspect Me", "320 x 240", "tile size:    16", "25 (runs at 30)",
                                 "System database (BasicData/SysDataBase): 4 types",
                                 "User database (BasicData/DataBase): 2 types", "Monsters",
                                 "Variable database (BasicData/CDataBase): 1 types", "Opening"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;

    // Without its .project file the user database cannot be read, so the tool must fail and name
    // the missing file.
    fs::remove(dir / "BasicData/DataBase.project");
    const std::string broken = RunTool(ToolPath().string() + " " + dir.string() + " 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(broken.find("DataBase.project"), std::string::npos) << broken;
}

TEST(InspectTool, FollowsNoMapNameOutOfTheGameFolder) {
    ASSERT_TRUE(fs::exists(ToolPath())) << "vorn-inspect is built with the tests";
    TempDir dir;
    MapData outside;
    outside.header.name = "Outside";
    ASSERT_TRUE(Writer_WriteFile(dir / "outside/Map000.mps", Writer_MapFile(outside)));
    // Both slash styles are tried. The folder is written again on each pass with the map name
    // under test, and the outside map's name must never appear in the output.
    for (const char* name : {"../outside/Map000.mps", "..\\outside\\Map000.mps"}) {
        SCOPED_TRACE(name);
        GameFolderPlan plan = Writer_DefaultGameFolder();
        plan.mapName = name;
        ASSERT_TRUE(Writer_WriteGameFolder(dir / "game/", plan));
        int status = -1;
        const std::string out = RunTool(ToolPath().string() + " '" + (dir / "game") + "' 2>&1", &status);
        EXPECT_NE(status, 0) << out;
        EXPECT_EQ(out.find("Outside"), std::string::npos) << out;
    }
}
