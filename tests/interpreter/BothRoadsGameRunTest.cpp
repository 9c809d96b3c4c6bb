// Commands that a common event runs in their pre-linked form behave as they do
// on a map page, in the running player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kBlue = 0xFF2040E0u;
enum class Road { MapPage, CommonEvent };

// Self variable n of the running map event or common event.
int32_t Self(Road road, int n) { return (road == Road::MapPage ? 1100000 : 1600000) + n; }

struct RoadCase {
    const char* name;
    Road road;
};
const RoadCase kRoads[] = {{"map page", Road::MapPage}, {"pre-linked common event", Road::CommonEvent}};

// Picture 1 at (40, 200), 20 x 20, of the named image.
EventCommand ShowPicture(const std::string& file, uint8_t indent) {
    return Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, 40, 200, 100, 0, 0, 0x646464, 0}, {file}, indent);
}

// A game whose script runs once, in a parallel page of map event 0 or in a
// parallel common event, and then waits; what it drew at frame 75 and the
// error log it wrote.
struct RoadRun {
    TempDir dir;
    std::string game = dir.Path() + "/game/";
    Surface frame;
    std::string log;

    // Return is pressed now and then, to answer any report the script shows.
    bool Play(Road road, std::vector<EventCommand> script) {
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        script.push_back(Writer_MakeCommand({180, 100000}));
        MapEventData ev = GameRun_Event("script", 2);
        if (road == Road::CommonEvent) {
            plan.parallelScript = script;
            ev.pages[0].commands = {Writer_MakeCommand({0})};
        } else {
            script.push_back(Writer_MakeCommand({0}));
            ev.pages[0].commands = script;
        }
        if (!Writer_WriteGameFolder(game, plan) || !GameRun_WriteOneColourTiles(game, kGrass) ||
            !GameRun_WriteImage(game + "Picture/red.png", 20, 20, [](int, int) { return kRed; }) ||
            !GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }) ||
            !GameRun_WriteMap(game, plan, {ev}))
            return false;
        std::string input;
        for (int f = 20; f <= 60; f += 10)
            input += "@" + std::to_string(f) + " key Return down\n@" + std::to_string(f + 2) + " key Return up\n";
        dir.Write("input.txt", input);
        const int status = GameRun_Play(dir, game, 80, "75", "VORN_INPUT='" + (dir / "input.txt") + "'");
        frame = GameRun_ReadFrame(GameRun_FramePath(dir, 75));
        log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        return status == 0 && frame.width > 0;
    }
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A one-condition branch whose operator is none of the comparisons (7 and
// above) never holds: its else runs on both roads, whatever the branch
// before it at the same indent left behind.
TEST(BothRoadsGameRun, BranchWithAnUnknownOperatorRunsItsElse) {
    for (const RoadCase& r : kRoads) {
        SCOPED_TRACE(r.name);
        RoadRun run;
        ASSERT_TRUE(run.Play(r.road, {
                                         Writer_MakeCommand({111, 1, Self(r.road, 1), 0, 0x10 | 2}),
                                         Writer_MakeCommand({401, 1}),
                                         Writer_MakeCommand({180, 1}, {}, 1),
                                         Writer_MakeCommand({499}),
                                         Writer_MakeCommand({111, 1, Self(r.road, 1), 0, 0x10 | 7}),
                                         Writer_MakeCommand({401, 1}),
                                         ShowPicture("Picture/red.png", 1),
                                         Writer_MakeCommand({420, 0}),
                                         ShowPicture("Picture/blue.png", 1),
                                         Writer_MakeCommand({499}),
                                     }))
            << TempDir::Read(run.dir.Path() + "/out.txt");
        EXPECT_EQ(run.frame.At(45, 205), kBlue);
        EXPECT_EQ(run.log, "");
    }
}

// A write into a row of the user database that does not exist reads the
// cell first: the missing row is reported, the run's read-error report
// follows, and the row is then made and written. Both roads alike.
TEST(BothRoadsGameRun, WriteIntoANewUserRowIsReportedAndWritten) {
    for (const RoadCase& r : kRoads) {
        SCOPED_TRACE(r.name);
        RoadRun run;
        ASSERT_TRUE(run.Play(r.road, {
                                         Writer_MakeCommand({250, 0, 5, 0, 0x200, 7}),
                                         Writer_MakeCommand({250, 0, 5, 0, 0x1200, Self(r.road, 0)}),
                                         Writer_MakeCommand({111, 1, Self(r.road, 0), 7, 0x10 | 2}),
                                         Writer_MakeCommand({401, 1}),
                                         ShowPicture("Picture/blue.png", 1),
                                         Writer_MakeCommand({499}),
                                     }))
            << TempDir::Read(run.dir.Path() + "/out.txt");
        EXPECT_EQ(run.frame.At(45, 205), kBlue);
        EXPECT_EQ(Count(run.log, "存在しないデータ番号 5"), 1) << run.log;
        EXPECT_EQ(Count(run.log, "DBの存在しない部分を読みに行こうとしました"), 1) << run.log;
    }
}

}  // namespace
