// A game folder with links planted where a game's files go, and a picture
// swapped for a FIFO while it is shown: through the real player, nothing
// outside the game is read and nothing blocks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/GameRun.h"
#include "support/WaveRead.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kBlue = 0xFF2040E0u;

}  // namespace

// A picture, a picture folder, a character image and a sound, each a link to
// a file outside the game that would show red or sound loud: the frame holds
// no red, the sound is silence, and the game's own picture still shows.
TEST(LinkedFilesGameRun, NothingIsReadThroughALinkInTheGame) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    const std::string outside = dir.Path() + "/outside/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {
        Writer_MakeCommand({140, 0x02000010, 0, 0, 0, 100, 100, 0}, {"Sound/tone.wav"}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(outside + "red.png", 64, 64, [](int, int) { return kRed; }));
    ASSERT_TRUE(GameRun_WriteImage(outside + "chara.png", 96, 128, [](int, int) { return kRed; }));
    std::vector<int16_t> tone(48000 * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(16000 * std::sin(static_cast<double>(i) * 0.0576));
    ASSERT_TRUE(Writer_WriteFile(outside + "tone.wav", SoundWriter_Wave(tone, 2, 48000)));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 32, 32, [](int, int) { return kBlue; }));
    fs::create_symlink(outside + "red.png", game + "Picture/pic.png");
    fs::create_symlink(outside, game + "Linked");
    fs::create_directories(game + "CharaChip");
    fs::create_symlink(outside + "chara.png", game + "CharaChip/ev.png");
    fs::create_directories(game + "Sound");
    fs::create_symlink(outside + "tone.wav", game + "Sound/tone.wav");

    MapEventData ev = GameRun_Event("shows", 1);
    ev.pages[0].graphicFile = "CharaChip/ev.png";
    ev.pages[0].commands = {
        GameRun_ShowPicture(1, 0, 0, "Picture/pic.png"),
        GameRun_ShowPicture(2, 100, 0, "Linked/red.png"),
        GameRun_ShowPicture(3, 300, 300, "Picture/blue.png"),
        Writer_MakeCommand({180, 100000}),
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    // Each missing file's report waits for a key.
    std::string input;
    for (int f = 10; f < 300; f += 20)
        input += "@" + std::to_string(f) + " key Z down\n@" + std::to_string(f + 2) + " key Z up\n";
    const std::string script = dir.Write("input.txt", input);
    const std::string wav = dir.Path() + "/out.wav";
    ASSERT_EQ(GameRun_Play(dir, game, 360, "360", "VORN_INPUT='" + script + "' VORN_AUDIO_OUT='" + wav + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 360));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, 360));
    EXPECT_EQ(GameRun_Count(s, kRed), 0);
    EXPECT_EQ(s.At(310, 310), kBlue) << TempDir::Read(dir.Path() + "/out.txt");
    const std::vector<float> left = Wave_ReadLeft(wav);
    ASSERT_GT(left.size(), 24000u);
    float loudest = 0;
    for (float v : left) loudest = std::max(loudest, std::fabs(v));
    EXPECT_LT(loudest, 0.01f);
    // Each one is reported as a file the game lacks.
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    for (const char* name : {"CharaChip/ev.png", "Picture/pic.png", "Linked/red.png", "tone.wav"})
        EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
}

// A picture shown every frame while another process swaps it again and again
// with a FIFO: the run ends on time, with the picture or without it.
TEST(LinkedFilesGameRun, APictureSwappedForAFifoNeverStopsTheGame) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/p.png", 16, 16, [](int, int) { return kBlue; }));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/q.png", 16, 16, [](int, int) { return kRed; }));
    const std::string target = game + "Picture/p.png", spare = game + "Picture/spare";
    ASSERT_EQ(::mkfifo(spare.c_str(), 0600), 0);

    MapEventData ev = GameRun_Event("shows", 2);  // parallel: every frame
    ev.pages[0].commands = {
        GameRun_ShowPicture(1, 0, 0, "Picture/p.png"),
        Writer_MakeCommand({180, 1}),
        GameRun_ShowPicture(1, 0, 0, "Picture/q.png"),
        Writer_MakeCommand({180, 1}),
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
    });
    // A read that finds the FIFO is reported, and the report waits for a key:
    // the key is pressed every other frame so the reads go on.
    std::string input;
    for (int f = 1; f < 1200; f += 2)
        input += "@" + std::to_string(f) + " key Z down\n@" + std::to_string(f + 1) + " key Z up\n";
    const std::string script = dir.Write("input.txt", input);
    const int code = GameRun_Play(dir, game, 1200, "1200", "VORN_INPUT='" + script + "'");
    stop = true;
    swapper.join();
    EXPECT_EQ(code, 0) << TempDir::Read(dir.Path() + "/out.txt");
}
