// An autorun map event that erases itself runs once in the running player,
// whether the erase fades or not; an erase without a fade takes the event
// away in the frame of the command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr int32_t kSelf = 1100000;  // the running map event's self variables

int CountColour(const Surface& s, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) n += s.At(x, y) == colour;
    return n;
}

TEST(EraseGameRun, SelfErasingAutorunEventRunsOnce) {
    const int fades[] = {0, 30};
    for (int fade : fades) {
        SCOPED_TRACE("fade " + std::to_string(fade));
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
        ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));

        // Each run counts itself and shows the picture 40 pixels further right.
        MapEventData ev;
        ev.id = 0;
        ev.name = "cutscene";
        ev.x = 19;
        ev.y = 14;
        ev.pages[0].startKind = 1;  // autorun
        ev.pages[0].commands = {
            Writer_MakeCommand({121, kSelf, kSelf, 1, 0x0008}),
            Writer_MakeCommand({121, kSelf + 1, kSelf, 40, 0x2008}),
            Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, kSelf + 1, 200, 100, 0, 0, 0x646464, 0},
                               {"Picture/blue.png"}),
            Writer_MakeCommand({173, -1, fade}),
            Writer_MakeCommand({0}),
        };
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
        ASSERT_EQ(GameRun_Play(dir, game, 70, "60"), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
        ASSERT_EQ(s.width, 640);
        EXPECT_EQ(s.At(40, 200), kBlue);
        EXPECT_EQ(s.At(80, 200), kGrass);
        EXPECT_EQ(s.At(39, 200), kGrass);
    }
}

// A script shows a marker picture and erases map event 0 without a fade in
// one frame: the event is no longer drawn in that frame, whether the script
// is a common event or another map event's page.
TEST(EraseGameRun, EraseWithoutFadeTakesTheEventAwayInTheSameFrame) {
    const std::vector<EventCommand> script = {
        Writer_MakeCommand({180, 10}),
        Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, 40, 200, 100, 0, 0, 0x646464, 0}, {"Picture/blue.png"}),
        Writer_MakeCommand({173, 0, 0}),
        Writer_MakeCommand({180, 100000}),
    };
    for (const bool common : {true, false}) {
        SCOPED_TRACE(common ? "common event" : "map event");
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        if (common) plan.parallelScript = script;
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
        ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
        ASSERT_TRUE(GameRun_WriteImage(game + "CharaChip/box$.png", 32, 32, [](int, int) { return kRed; }));
        MapEventData box = GameRun_Event("box", 0);
        box.pages[0].graphicFile = "CharaChip/box$.png";
        box.pages[0].commands = {Writer_MakeCommand({0})};
        std::vector<MapEventData> events = {box};
        if (!common) {
            MapEventData runner = GameRun_Event("runner", 2);  // a parallel page
            runner.id = 1;
            runner.x = 2;
            runner.y = 2;
            runner.pages[0].commands = script;
            runner.pages[0].commands.push_back(Writer_MakeCommand({0}));
            events.push_back(runner);
        }
        ASSERT_TRUE(GameRun_WriteMap(game, plan, events));
        ASSERT_EQ(GameRun_Play(dir, game, 30, "2-25"), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");

        int marked = -1;
        for (int f = 2; f <= 24 && marked < 0; ++f)
            if (GameRun_ReadFrame(GameRun_FramePath(dir, f)).At(40, 200) == kBlue) marked = f;
        ASSERT_GT(marked, 2) << "the marker never showed";
        const Surface before = GameRun_ReadFrame(GameRun_FramePath(dir, marked - 1));
        const Surface during = GameRun_ReadFrame(GameRun_FramePath(dir, marked));
        const Surface after = GameRun_ReadFrame(GameRun_FramePath(dir, marked + 1));
        EXPECT_EQ(CountColour(before, kRed), 32 * 32) << "the event was not drawn before the erase";
        EXPECT_EQ(CountColour(during, kRed), 0) << "frame " << marked;
        EXPECT_EQ(CountColour(after, kRed), 0);
    }
}

}  // namespace
