// Picture copies through the real player: many copies each under the cap of
// one range still count against one limit of live pictures, so the player's
// memory stays what 100,000 pictures take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/BuildPaths.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

TEST(PictureCopyGameRun, ManyCopiesStayWithinTheLiveLimit) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/a.png", 4, 4, [](int, int) { return 0xFFE02020u; }));
    MapEventData ev = GameRun_Event("copies", 1);
    ev.pages[0].commands = {Writer_MakeCommand({150, 0, 0, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, 0x646464, 0},
                                               {"Picture/a.png"})};
    // Six copies of picture 0 into 99,999 numbers each (effect 15, copy).
    for (int k = 0; k < 6; ++k)
        ev.pages[0].commands.push_back(
            Writer_MakeCommand({290, 15 << 4, 0, 1 + k * 100000, 99999 + k * 100000, 0, 0, 0}));
    // At the limit a show of two new numbers is refused too.
    ev.pages[0].commands.push_back(Writer_MakeCommand(
        {150, 0x1000000, 700000, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, 0x646464, 0, 700001}, {"Picture/a.png"}));
    ev.pages[0].commands.push_back(Writer_MakeCommand({180, 100000}));
    ev.pages[0].commands.push_back(Writer_MakeCommand({0}));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
    // Every refused copy's report waits for a key.
    std::string input;
    for (int f = 5; f < 60; f += 4)
        input += "@" + std::to_string(f) + " key Z down\n@" + std::to_string(f + 1) + " key Z up\n";
    const std::string script = dir.Write("input.txt", input);
    const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=60 VORN_INPUT='" + script +
                                "' VORN_WRITE_DIR='" + dir.Path() + "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                                "/usr/bin/time -f %M -o '" + dir.Path() + "/peak.txt' timeout 120 '" +
                                VORN_PLAYER_PATH + "' -f '" + game + "' > '" + dir.Path() + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const long peakKb = std::atol(TempDir::Read(dir.Path() + "/peak.txt").c_str());
    // 100,000 pictures of about 1.4 kB each over the player's own few hundred
    // megabytes (a sanitizer build); the six copies whole would be 600,000.
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 600000);
    std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    // Each refusal (five copies, then the show) names the limit it keeps.
    const std::string japanese = "[ピクチャ表示] 同時に存在できるピクチャは100000枚までです。この操作は行われません\n";
    const std::string english = "PictureControl error: at most 100,000 pictures can exist at once; this command is refused.\n";
    const std::string& limit = log.find(japanese) != std::string::npos ? japanese : english;
    for (const char* range : {"100001 - 199999", "500001 - 599999", "700000 - 700001"})
        EXPECT_NE(log.find(limit + range + "\n"), std::string::npos) << range << "\n" << log;
    size_t reports = 0;
    for (size_t at = log.find(limit); at != std::string::npos; at = log.find(limit, at + 1)) ++reports;
    EXPECT_EQ(reports, 6u) << log;
}
