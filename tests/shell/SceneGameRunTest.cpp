#include <gtest/gtest.h>

#include <string>

#include "gamedata/GameData.h"
#include "support/GameRun.h"

namespace {

constexpr int kTile = 32;
constexpr uint32_t kHeroBody = 0xFF2050E0u;   // blue coat
constexpr uint32_t kEventBody = 0xFFD03030u;  // red coat
constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kPath = 0xFFC8B070u;
constexpr uint32_t kWater = 0xFF3060C0u;

// A figure sheet of 6 x 4 cells of 32 x 32 (eight directions, three patterns):
// a round head over a coat, the legs apart in the walking patterns, the rest
// clear.
uint32_t Figure(int x, int y, uint32_t coat) {
    const int lx = x % kTile, ly = y % kTile, pattern = (x / kTile) % 3;
    const int hx = lx - 16, hy = ly - 9;
    if (hx * hx + hy * hy <= 36) return 0xFFF0C8A0u;             // head
    if (ly >= 15 && ly < 26 && lx >= 9 && lx < 23) return coat;  // coat
    const int spread = pattern == 1 ? 0 : (pattern == 0 ? -2 : 2);
    if (ly >= 26 && ly < 31 && (lx == 12 + spread || lx == 13 + spread || lx == 19 - spread || lx == 20 - spread))
        return 0xFF302010u;  // legs
    return 0u;
}

int Count(const Surface& s, uint32_t colour) {
    int n = 0;
    for (uint32_t p : s.pixels) n += p == colour ? 1 : 0;
    return n;
}

// A game made by the writer with a tile-set image, a hero sheet and two
// events, run by the headless player: the dumped frame shows the map with the
// hero and the events on it.
TEST(SceneGameRun, DumpedFrameShowsMapHeroAndEvents) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.texts[TXT_HERO_GRAPHIC] = "CharaChip/hero.png";
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));

    // Tile 0 grass, 1 path, 2 water, each with a darker edge line.
    ASSERT_TRUE(GameRun_WriteImage(game + "MapChip/tiles.png", 8 * kTile, 2 * kTile, [](int x, int y) {
        const int n = (y / kTile) * 8 + x / kTile;
        const uint32_t base = n == 1 ? kPath : n == 2 ? kWater : kGrass;
        const bool edge = x % kTile == 0 || y % kTile == 0;
        return edge ? ((base & 0x00FEFEFEu) >> 1) | 0xFF000000u : base;
    }));
    ASSERT_TRUE(GameRun_WriteImage(game + "CharaChip/hero.png", 6 * kTile, 4 * kTile,
                                   [](int x, int y) { return Figure(x, y, kHeroBody); }));
    ASSERT_TRUE(GameRun_WriteImage(game + "CharaChip/ev.png", 6 * kTile, 4 * kTile,
                                   [](int x, int y) { return Figure(x, y, kEventBody); }));

    std::vector<TileSetData> tileSets(1);
    tileSets[0].imageFiles[0] = "MapChip/tiles.png";
    ASSERT_TRUE(Writer_WriteFile(game + "BasicData/TileSetData.dat", Writer_TileSetFile(tileSets)));

    MapData map;
    map.header.width = plan.mapWidth;
    map.header.height = plan.mapHeight;
    map.InitLayers();
    for (int x = 0; x < plan.mapWidth; ++x)
        for (int y = 0; y < plan.mapHeight; ++y)
            map.layers[0][static_cast<size_t>(x)][static_cast<size_t>(y)] = y == 6 ? 1 : (x >= 12 && y >= 9) ? 2 : 0;
    map.events.clear();
    for (int i = 0; i < 2; ++i) {
        MapEventData ev;
        ev.id = i;
        ev.name = "walker" + std::to_string(i);
        ev.x = 6 + 4 * i;
        ev.y = 4 + 2 * i;
        ev.pages[0].graphicFile = "CharaChip/ev.png";
        map.events.push_back(ev);
    }
    map.header.eventCount = static_cast<int32_t>(map.events.size());
    ASSERT_TRUE(Writer_WriteFile(game + "MapData/Map000.mps", Writer_MapFile(map)));

    ASSERT_EQ(GameRun_Play(dir, game, 5, "5"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 5));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, 5));

    EXPECT_GT(Count(s, kHeroBody), 100);   // the hero's coat
    EXPECT_GT(Count(s, kEventBody), 200);  // both events' coats
    // The ground: grass all round, the path across row 6, the pond at the bottom
    // right.
    EXPECT_GT(Count(s, kGrass), 150000);
    EXPECT_GT(Count(s, kPath), 15000);
    EXPECT_GT(Count(s, kWater), 40000);
    EXPECT_EQ(s.At(5, 6 * kTile + 5), kPath);
    EXPECT_EQ(s.At(15 * kTile + 5, 12 * kTile + 5), kWater);
}

}  // namespace

// Headless, every shown frame moves the virtual clock on by exactly the game's
// frame time, so the sound written to VORN_AUDIO_OUT lines up with the frame
// numbers: 120 more frames at 60 frames a second are 2 s more sound (96,000
// stereo samples of 4 bytes at 48 kHz), and at 30 frames a second 4 s.
TEST(SceneGameRun, HeadlessFramesAreExactlyOneFrameTimeOfSoundApart) {
    for (int rate : {60, 30}) {
        SCOPED_TRACE(rate);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_TRUE(Writer_WriteGameFolder(game, Writer_DefaultGameFolder(rate)));
        auto soundBytes = [&](int frames) -> long long {
            const std::string wav = dir.Path() + "/sound" + std::to_string(frames) + ".wav";
            EXPECT_EQ(GameRun_Play(dir, game, frames, "1", "VORN_AUDIO_OUT='" + wav + "'"), 0);
            std::error_code ec;
            const auto size = std::filesystem::file_size(wav, ec);
            return ec ? -1 : static_cast<long long>(size);
        };
        const long long shorter = soundBytes(120), longer = soundBytes(240);
        ASSERT_GT(shorter, 44);
        const long long expected = 120LL * (48000 / rate) * 4;
        EXPECT_NEAR(static_cast<double>(longer - shorter), static_cast<double>(expected), 4.0);
    }
}
