// An input script's "dump" in a headless run without VORN_DUMP: the picture is
// written beside the script, and a picture that cannot be written there is
// told of on stderr, while the run goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/GameRun.h"

namespace fs = std::filesystem;

TEST(HeadlessDumpRun, AScriptDumpWithoutADumpFolderGoesBesideTheScript) {
    const struct Case {
        const char* what;
        bool blocked;  // a folder already holds the picture's name
    } cases[] = {{"beside the script", false}, {"its name taken by a folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        const std::string input = dir.Write("in/input.txt", "@3 dump shot.png\n");
        const std::string shot = dir.Path() + "/in/shot.png";
        if (c.blocked) fs::create_directories(shot);
        const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=6 VORN_INPUT='" + input +
                                    "' VORN_WRITE_DIR='" + dir.Path() + "' SDL_AUDIODRIVER=dummy timeout 120 '" +
                                    std::string(VORN_PLAYER_PATH) + "' -f '" + game + "' > '" + dir.Path() +
                                    "/out.txt' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir.Path() + "/out.txt");
        const std::string out = TempDir::Read(dir.Path() + "/out.txt");
        const std::string told = "vorn-player: the input script's dump " + shot + " could not be written";
        if (c.blocked) {
            EXPECT_TRUE(fs::is_directory(shot));
            EXPECT_NE(out.find(told), std::string::npos) << out;
        } else {
            EXPECT_EQ(GameRun_ReadFrame(shot).width, 640) << out;
            EXPECT_EQ(out.find(told), std::string::npos) << out;
        }
    }
}
