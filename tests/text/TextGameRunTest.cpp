// Text codes as the running player expands them, checked on what it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

namespace {

// A message whose "\v[" has no "]" is reported with the position of the
// command in its script: the map event and the line.
TEST(TextGameRun, ACodeReportCarriesTheScriptPosition) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
    MapEventData ev = GameRun_Event("speaker", 1);
    ev.pages[0].commands = {
        Writer_MakeCommand({180, 1}),
        Writer_MakeCommand({180, 1}),
        Writer_MakeCommand({101}, {"A\\v[1"}),  // line 2
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    ASSERT_EQ(GameRun_Play(dir, game, 20, "20"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    ASSERT_NE(log.find("\\v["), std::string::npos) << log;
    const bool japanese = log.find("マップEv 0 行 2 】") != std::string::npos;
    const bool english = log.find("MapEv 0 Line 2 ]") != std::string::npos;
    EXPECT_TRUE(japanese || english) << log;
}

}  // namespace
