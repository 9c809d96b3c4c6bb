// The touch mode of the key-input command in the running player: scripted
// fingers move pictures that a parallel event places where they touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "data/TempDir.h"
#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitGraph.h"
#include "writer/DataFileSeal.h"
#include "writer/EventWriter.h"
#include "writer/GameFolderWriter.h"
#include "writer/MapWriter.h"
#include "writer/TileSetWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTile = 32;
constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kVar = 1100000;  // the running map event's self variable 0

void WriteImage(const std::string& path, int w, int h, uint32_t colour) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, colour);
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(Plat_WritePng(s, path));
}

// Touch point `index`: x into variable vx, y into vy, then the picture shown
// with its top left there.
std::vector<EventCommand> FollowTouch(int32_t index, int32_t vx, int32_t vy, int32_t picture,
                                      const std::string& image) {
    return {
        Writer_MakeCommand({123, kVar + vx, 0x600 | 1, index}),
        Writer_MakeCommand({123, kVar + vy, 0x600 | 2, index}),
        Writer_MakeCommand({150, 0, picture, 0, 1, 1, 1, 255, kVar + vx, kVar + vy, 100, 0, 0, 0x646464, 0},
                           {image}),
    };
}

uint32_t At(const Surface& s, int x, int y) { return s.At(x, y); }

Surface Frame(const std::string& path) {
    Surface s;
    const int image = KitGraph_LoadFile(path);
    if (image < 0) return s;
    Gfx_CopyGraphPixels(image, s);
    KitHandle_Delete(image);
    return s;
}

TEST(TouchGameRun, FingersPlacePicturesAndAMouseIsNoFinger) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    WriteImage(game + "MapChip/tiles.png", 8 * kTile, 2 * kTile, kGrass);
    WriteImage(game + "Picture/red.png", 20, 20, kRed);
    WriteImage(game + "Picture/blue.png", 20, 20, kBlue);
    std::vector<TileSetData> tileSets(1);
    tileSets[0].imageFiles[0] = "MapChip/tiles.png";
    ASSERT_TRUE(Writer_WriteFile(game + "BasicData/TileSetData.dat", Writer_TileSetFile(tileSets)));

    MapData map;
    map.header.width = plan.mapWidth;
    map.header.height = plan.mapHeight;
    map.InitLayers();
    for (auto& column : map.layers[0]) std::fill(column.begin(), column.end(), 0);
    MapEventData ev;
    ev.id = 0;
    ev.name = "fingers";
    ev.x = 19;
    ev.y = 14;
    ev.pages[0].startKind = 2;  // parallel: every frame
    std::vector<EventCommand> commands = FollowTouch(0, 0, 1, 1, "Picture/red.png");
    for (EventCommand& c : FollowTouch(1, 2, 3, 2, "Picture/blue.png")) commands.push_back(std::move(c));
    commands.push_back(Writer_MakeCommand({0}));
    ev.pages[0].commands = commands;
    map.events = {ev};
    map.header.eventCount = 1;
    ASSERT_TRUE(Writer_WriteFile(game + "MapData/Map000.mps", Writer_MapFile(map)));

    // Two fingers; the first lifts, and the mouse presses where no finger is.
    {
        std::ofstream script(dir.Path() + "/input.txt");
        script << "@10 touch 5 down 400 300\n@11 touch -8 down 100 200\n"
                  "@25 touch 5 up\n@25 mouse 500 100\n@26 button left down\n";
    }
    const std::string dump = dir.Path() + "/dump";
    fs::create_directories(dump);
    const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=40 VORN_DUMP='" + dump +
                                "' VORN_DUMP_FRAMES=5,20,35 VORN_INPUT=input.txt VORN_WRITE_DIR='" + dir.Path() +
                                "' SDL_AUDIODRIVER=dummy timeout 120 '" + std::string(VORN_PLAYER_PATH) + "' -f '" +
                                game + "' > '" + dir.Path() + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    if (const char* keep = std::getenv("VORN_KEEP_FRAME"))
        fs::copy_file(dump + "/frame-000020.png", keep, fs::copy_options::overwrite_existing);

    // No finger: both points read -1, both pictures at (-1, -1).
    Surface s = Frame(dump + "/frame-000005.png");
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(At(s, 0, 0), kBlue);
    EXPECT_EQ(At(s, 18, 18), kBlue);
    EXPECT_EQ(At(s, 19, 19), kGrass);
    // Two fingers: the red picture at the first, the blue at the second.
    s = Frame(dump + "/frame-000020.png");
    EXPECT_EQ(At(s, 400, 300), kRed);
    EXPECT_EQ(At(s, 419, 319), kRed);
    EXPECT_EQ(At(s, 399, 300), kGrass);
    EXPECT_EQ(At(s, 100, 200), kBlue);
    EXPECT_EQ(At(s, 5, 5), kGrass);
    // The first finger lifted: the second is point 0 now, point 1 is gone,
    // and the mouse pressed at (500, 100) is no touch point.
    s = Frame(dump + "/frame-000035.png");
    EXPECT_EQ(At(s, 100, 200), kRed);
    EXPECT_EQ(At(s, 400, 300), kGrass);
    EXPECT_EQ(At(s, 500, 100), kGrass);
    EXPECT_EQ(At(s, 5, 5), kBlue);
}

}  // namespace
