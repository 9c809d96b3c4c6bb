#pragma once
// For tests that write a small game with the writer, run the built player on it
// headless and read back the frames it dumps.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/BuildPaths.h"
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

// A w x h PNG of the pixels `pixel` gives, its folders made.
inline bool GameRun_WriteImage(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, pixel(x, y));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return Plat_WritePng(s, path);
}

// Tile set 0 with one image of 8 x 2 tiles of 32 pixels, all one colour.
inline bool GameRun_WriteOneColourTiles(const std::string& game, uint32_t colour) {
    if (!GameRun_WriteImage(game + "MapChip/tiles.png", 8 * 32, 2 * 32, [colour](int, int) { return colour; }))
        return false;
    std::vector<TileSetData> tileSets(1);
    tileSets[0].imageFiles[0] = "MapChip/tiles.png";
    return Writer_WriteFile(game + "BasicData/TileSetData.dat", Writer_TileSetFile(tileSets));
}

// A map event at the middle of the default map (19, 14) with one page that
// starts as startKind says; its commands are the caller's.
inline MapEventData GameRun_Event(const std::string& name, int startKind) {
    MapEventData ev;
    ev.id = 0;
    ev.name = name;
    ev.x = 19;
    ev.y = 14;
    ev.pages[0].startKind = startKind;
    return ev;
}

// Map 0 at the plan's size, tile 0 everywhere, holding these events.
inline bool GameRun_WriteMap(const std::string& game, const GameFolderPlan& plan, std::vector<MapEventData> events) {
    MapData map;
    map.header.width = plan.mapWidth;
    map.header.height = plan.mapHeight;
    map.InitLayers();
    for (auto& column : map.layers[0]) std::fill(column.begin(), column.end(), 0);
    map.events = std::move(events);
    map.header.eventCount = static_cast<int32_t>(map.events.size());
    return Writer_WriteFile(game + "MapData/Map000.mps", Writer_MapFile(map));
}

// Show picture `number` from file `source` at (x, y), its top left corner,
// at full opacity and size.
inline EventCommand GameRun_ShowPicture(int32_t number, int32_t x, int32_t y, const std::string& source) {
    return Writer_MakeCommand({150, 0, number, 0, 1, 1, 1, 255, x, y, 100, 0, 0, 0x646464, 0}, {source});
}

// How many pixels of the frame are exactly this colour.
inline int GameRun_Count(const Surface& s, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) n += s.At(x, y) == colour;
    return n;
}

// Keeps the run for a person (to play it with another build and compare the
// frames) when VORN_KEEP_GAME names a folder: the test's folder as it stands
// before the run, and in it "run.txt" with the frames, settings and
// arguments, the test's folder written as ".".
inline void GameRun_KeepRun(const TempDir& dir, const std::string& game, int frames, const std::string& env,
                            const std::string& args) {
    const char* keep = std::getenv("VORN_KEEP_GAME");
    if (keep == nullptr) return;
    static int runs = 0;
    std::string name = "run";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string to = std::string(keep) + "/" + name + "-" + std::to_string(++runs);
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string leaf = entry.path().filename().string();
        if (leaf == "dump" || leaf == "out.txt") continue;
        std::filesystem::copy(entry.path(), to + "/" + leaf, std::filesystem::copy_options::recursive);
    }
    auto local = [&](std::string s) {
        for (size_t at = s.find(dir.Path()); at != std::string::npos; at = s.find(dir.Path(), at + 1))
            s.replace(at, dir.Path().size(), ".");
        return s;
    };
    const std::string run = std::to_string(frames) + "\n" + local(game) + "\n" + local(env) + "\n" + local(args) + "\n";
    std::ofstream(to + "/run.txt", std::ios::binary) << run;
}

// Runs the player headless on `game` from the test's folder for `frames`
// frames, dumping the listed frames into dir/dump; `env` adds settings such as
// "VORN_INPUT=input.txt", and `args` command-line tokens such as "Test_Of_Main".
// What the player printed is in dir/out.txt; the answer is the shell's exit
// status. A run still going after `seconds` is ended (status 124).
inline int GameRun_Play(const TempDir& dir, const std::string& game, int frames, const std::string& dumpFrames,
                        const std::string& env = {}, const std::string& args = {}, int seconds = 120) {
    const std::string dump = dir.Path() + "/dump";
    std::filesystem::create_directories(dump);
    GameRun_KeepRun(dir, game, frames, env, args);
    const std::string command =
        "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=" + std::to_string(frames) + " VORN_DUMP='" + dump +
        "' VORN_DUMP_FRAMES=" + dumpFrames + " VORN_WRITE_DIR='" + dir.Path() + "' SDL_AUDIODRIVER=dummy " + env +
        " timeout " + std::to_string(seconds) + " '" + std::string(VORN_PLAYER_PATH) + "' -f '" + game + "' " + args +
        " > '" + dir.Path() + "/out.txt' 2>&1";
    return std::system(command.c_str());
}

// Dumped frame number n of a GameRun_Play run (empty when it cannot be read).
inline std::string GameRun_FramePath(const TempDir& dir, int n) {
    std::string digits = std::to_string(n);
    return dir.Path() + "/dump/frame-" + std::string(6 - std::min<size_t>(6, digits.size()), '0') + digits + ".png";
}

inline Surface GameRun_ReadFrame(const std::string& path) {
    Surface s;
    const int image = KitGraph_LoadFile(path);
    if (image < 0) return s;
    if (!Gfx_CopyGraphPixels(image, s)) s = Surface();
    KitHandle_Delete(image);
    return s;
}

// Keeps a frame for a person to look at when VORN_KEEP_FRAME names a file.
inline void GameRun_KeepFrame(const std::string& path) {
    if (const char* keep = std::getenv("VORN_KEEP_FRAME"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}
