// A game whose CommonEvent.dat cannot be taken does not start: the player
// says why in a box naming the file, runs none of the game's scripts, draws no
// frame and ends with exit code 2, as for the other refusals at start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "gamedata/GameData.h"
#include "support/GameRun.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;

TEST(CommonEventStartGameRun, AGameWhoseCommonEventsAreRefusedEndsWithExitCodeTwo) {
    CommonEventData one;
    one.commands = {Writer_MakeCommand({0})};
    std::vector<uint8_t> damaged = Writer_CommonEventFile({one});
    // After the 10-byte header, the version byte and the count: the first
    // record's start byte, which a record never has as 0.
    ASSERT_EQ(damaged.at(15), 1);
    damaged[15] = 0;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // empty: no CommonEvent.dat
        const char* says;           // in the box; null: the game plays
    } const cases[] = {
        {"whole", Writer_CommonEventFile({one}), nullptr},
        {"missing", {}, "Failed to load the common event data"},
        {"a damaged record", damaged, "is damaged"},
        {"one event past the bound", Writer_CommonEventFileWithCopies({}, one, CE_MAX_ENTRIES + 1),
         "A game holds at most 100000 common events (this file holds 100001)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string data = root + "Data/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.commonEvents = false;
        plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;
        ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
        if (!c.file.empty()) {
            ASSERT_TRUE(Writer_WriteFile(data + "BasicData/CommonEvent.dat", c.file));
        }
        // The map's one event writes a file at once.
        MapEventData writer = GameRun_Event("writer", 1);
        writer.pages[0].commands = {Writer_MakeCommand({122, 3000000, 0}, {"ran"}),
                                    Writer_MakeCommand({122, 3000000, 6 << 8, 0}, {"ran.txt"}),
                                    Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
        ASSERT_TRUE(GameRun_WriteMap(data, plan, {writer}));

        const int status = GameRun_Play(dir, root, 10, "1", {}, {}, 300);
        const std::string out = TempDir::Read(dir.Path() + "/out.txt");
        if (c.says == nullptr) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
            EXPECT_EQ(TempDir::Read(dir.Path() + "/ran.txt"), "ran");
            EXPECT_TRUE(std::filesystem::exists(GameRun_FramePath(dir, 1)));
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << "\n" << out;
        EXPECT_NE(out.find("BasicData/CommonEvent.dat"), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/ran.txt"));
        EXPECT_FALSE(std::filesystem::exists(GameRun_FramePath(dir, 1)));
    }
}

}  // namespace
