// The screen shake, the tile-set change and the chip attribute in the running
// player, from a map event's page and from a pre-linked common event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kSelf = 1100000;  // the running map event's self variables
constexpr int32_t kCommonSelf = 1600000;  // the running common event's self variables

enum class Road { MapPage, CommonEvent };

struct RoadCase {
    const char* name;
    Road road;
};
const RoadCase kRoads[] = {{"map page", Road::MapPage}, {"pre-linked common event", Road::CommonEvent}};

// A game whose map is all grass tiles and whose script runs once, in a
// parallel page of map event 0 or in a parallel common event; both end in a
// long wait so the script does not start again.
struct ScriptGame {
    TempDir dir;
    std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);

    bool Write(Road road, std::vector<EventCommand> script, const std::vector<TileSetData>* tileSets = nullptr,
               const std::string& graphic = {}) {
        script.push_back(Writer_MakeCommand({180, 100000}));
        script.push_back(Writer_MakeCommand({0}));
        MapEventData ev = GameRun_Event("script", 2);
        ev.pages[0].graphicFile = graphic;
        if (road == Road::CommonEvent) {
            plan.parallelScript = script;
            ev.pages[0].commands = {Writer_MakeCommand({0})};
        } else {
            ev.pages[0].commands = script;
        }
        if (!Writer_WriteGameFolder(game, plan) || !GameRun_WriteOneColourTiles(game, kGrass)) return false;
        if (tileSets && !Writer_WriteFile(game + "BasicData/TileSetData.dat", Writer_TileSetFile(*tileSets)))
            return false;
        return GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }) &&
               GameRun_WriteMap(game, plan, {ev});
    }
    bool Play(int frames, const std::string& dumped) {
        const int status = GameRun_Play(dir, game, frames, dumped);
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        return status == 0;
    }
};

TEST(MapCommandsGameRun, ShakeMovesTheMapSideways) {
    for (const RoadCase& r : kRoads) {
        SCOPED_TRACE(r.name);
        ScriptGame g;
        // Horizontal, power 2^4, speed 2^3, until stopped.
        ASSERT_TRUE(g.Write(r.road, {Writer_MakeCommand({280, 0x134, 99999})}));
        ASSERT_TRUE(g.Play(40, "10-30")) << TempDir::Read(g.dir.Path() + "/out.txt");
        // The map fills the screen exactly: a shifted map leaves a strip at
        // the left or the right edge.
        int shifted = 0;
        for (int f = 10; f <= 30; ++f) {
            const Surface s = GameRun_ReadFrame(GameRun_FramePath(g.dir, f));
            ASSERT_EQ(s.width, 640);
            if (s.At(0, 240) != kGrass || s.At(639, 240) != kGrass) ++shifted;
            EXPECT_EQ(s.At(320, 0), kGrass);  // the vertical channel stays still
            EXPECT_EQ(s.At(320, 479), kGrass);
        }
        EXPECT_GE(shifted, 10);
    }
}

TEST(MapCommandsGameRun, ShakeStopsAtItsZeroCrossing) {
    ScriptGame g;
    // Vertical for 4 frames: the oscillator leaves zero and comes back.
    ASSERT_TRUE(g.Write(Road::MapPage, {Writer_MakeCommand({280, 0x034, 3})}));
    ASSERT_TRUE(g.Play(60, "2-6,50")) << TempDir::Read(g.dir.Path() + "/out.txt");
    int shifted = 0;
    for (int f = 2; f <= 6; ++f) {
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(g.dir, f));
        if (s.At(320, 0) != kGrass || s.At(320, 479) != kGrass) ++shifted;
    }
    EXPECT_GE(shifted, 1);
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(g.dir, 50));
    EXPECT_EQ(s.At(320, 0), kGrass);
    EXPECT_EQ(s.At(320, 479), kGrass);
}

TEST(MapCommandsGameRun, TileSetChangeDrawsTheOtherImage) {
    for (const RoadCase& r : kRoads) {
        SCOPED_TRACE(r.name);
        ScriptGame g;
        ASSERT_TRUE(GameRun_WriteImage(g.game + "MapChip/red.png", 8 * 32, 2 * 32, [](int, int) { return kRed; }));
        std::vector<TileSetData> sets(2);
        sets[0].imageFiles[0] = "MapChip/tiles.png";
        sets[1].imageFiles[0] = "MapChip/red.png";
        ASSERT_TRUE(g.Write(r.road, {Writer_MakeCommand({180, 10}), Writer_MakeCommand({241, 1})}, &sets));
        ASSERT_TRUE(g.Play(30, "5,25")) << TempDir::Read(g.dir.Path() + "/out.txt");
        EXPECT_EQ(GameRun_ReadFrame(GameRun_FramePath(g.dir, 5)).At(100, 100), kGrass);
        const std::string after = GameRun_FramePath(g.dir, 25);
        GameRun_KeepFrame(after);
        EXPECT_EQ(GameRun_ReadFrame(after).At(100, 100), kRed);
    }
}

// Runs the chip commands given, then asks whether the tile at (5, 5) is
// blocked and shows a picture 100 pixels to the right for each side blocked
// by the answer: with the first tile blocked on all sides, the picture stands
// at x 100, not 0.
void ExpectTheFirstTileBlocked(ScriptGame& g, Road road, std::vector<EventCommand> chipCommands) {
    const int32_t v = road == Road::MapPage ? kSelf : kCommonSelf;
    chipCommands.push_back(Writer_MakeCommand({124, v, 0x2000 | (2 << 16), 5, 5}));
    chipCommands.push_back(Writer_MakeCommand({121, v, v, 100, 0x2008}));
    chipCommands.push_back(
        Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, v, 200, 100, 0, 0, 0x646464, 0}, {"Picture/blue.png"}));
    ASSERT_TRUE(g.Write(road, chipCommands));
    ASSERT_TRUE(g.Play(20, "15")) << TempDir::Read(g.dir.Path() + "/out.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(g.dir, 15));
    EXPECT_EQ(s.At(100, 200), kBlue);
    EXPECT_EQ(s.At(10, 210), kGrass);
}

TEST(MapCommandsGameRun, ChipAttributeBlocksTheTile) {
    for (const RoadCase& r : kRoads) {
        SCOPED_TRACE(r.name);
        ScriptGame g;
        // Chip 8 (the first tile of the tile set, everywhere on the map)
        // becomes blocked on all four sides.
        ExpectTheFirstTileBlocked(g, r.road, {Writer_MakeCommand({240, 8, 0x0F})});
    }
}

// Data older than 2.30 count chip indexes held in variables 16 lower from
// 16 on: a variable of 16 names index 32, the first tile (chip 8).
TEST(MapCommandsGameRun, OlderDataShiftsAChipIndexOf16) {
    ScriptGame g;
    g.plan = Writer_DefaultGameFolder(60, 220);
    ExpectTheFirstTileBlocked(g, Road::CommonEvent,
                              {Writer_MakeCommand({121, kCommonSelf, 16, 0, 0x4}),
                               Writer_MakeCommand({240, kCommonSelf, 0x0F})});
}

// A chip number that cannot be converted is reported with the number and, as
// the third line, the position of the script that gave it (line 1: after the
// comment).
TEST(MapCommandsGameRun, ChipNumberReportNamesTheScriptPosition) {
    const struct {
        Road road;
        const char* position;
    } cases[] = {{Road::MapPage, "処理地点:【マップEv 0 行 1 】"}, {Road::CommonEvent, "処理地点:【コモンEv 1 行 1 】"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        ScriptGame g;
        ASSERT_TRUE(g.Write(c.road, {Writer_MakeCommand({103}), Writer_MakeCommand({240, -5, 0x0F})}));
        ASSERT_EQ(GameRun_Play(g.dir, g.game, 10, "5"), 0) << TempDir::Read(g.dir.Path() + "/out.txt");
        const std::string log = TempDir::Read(g.dir.Path() + "/Game_ErrorLog.txt");
        const size_t value = log.find("[-5]");
        ASSERT_NE(value, std::string::npos) << log;
        const size_t next = log.find('\n', value);
        ASSERT_NE(next, std::string::npos) << log;
        std::string third = log.substr(next + 1, log.find('\n', next + 1) - next - 1);
        if (!third.empty() && third.back() == '\r') third.pop_back();
        EXPECT_EQ(third, c.position) << log;
    }
}

// The animation pattern of a standing map event (item 16 of the character
// query) follows the kind of sheet its graphic's name gives: pattern 1 for a
// plain or "TX" sheet, 0 for a "T" sheet (no step while standing) and for a
// "$" one. The answer places a picture 100 pixels a step to the right.
TEST(MapCommandsGameRun, AnimationPatternFollowsTheSheetOfTheGraphic) {
    const struct {
        const char* graphic;
        int pattern;
    } cases[] = {{"CharaChip/box.png", 1}, {"CharaChip/boxT.png", 0}, {"CharaChip/boxTX.png", 1}, {"CharaChip/box$.png", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.graphic);
        ScriptGame g;
        ASSERT_TRUE(g.Write(Road::MapPage, {
            Writer_MakeCommand({124, kSelf, 0x1000, 0, 16}),
            Writer_MakeCommand({121, kSelf, kSelf, 100, 0x2008}),
            Writer_MakeCommand({121, kSelf, kSelf, 40, 0x0008}),
            Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, kSelf, 200, 100, 0, 0, 0x646464, 0}, {"Picture/blue.png"}),
        }, nullptr, c.graphic));
        ASSERT_TRUE(GameRun_WriteImage(g.game + c.graphic, 96, 128, [](int, int) { return kRed; }));
        ASSERT_TRUE(g.Play(20, "15")) << TempDir::Read(g.dir.Path() + "/out.txt");
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(g.dir, 15));
        EXPECT_EQ(s.At(40 + 100 * c.pattern + 5, 205), kBlue);
        EXPECT_NE(s.At(40 + 100 * (1 - c.pattern) + 5, 205), kBlue);
    }
}

}  // namespace
