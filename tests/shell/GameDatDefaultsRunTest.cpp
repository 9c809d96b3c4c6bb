// A Game.dat shorter than today's, or none at all: the settings it does not
// hold keep their defaults in the running player.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/GameData.h"
#include "support/GameRun.h"
#include "support/WaveRead.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

namespace {

constexpr int kRate = 48000;
constexpr double kAmplitude = 0.5;
constexpr uint32_t kGrass = 0xFF3C9A3Cu;

double Rms(const std::vector<float>& s, size_t from, size_t count) {
    if (from + count > s.size()) return -1;
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// A game playing a background sound by file name at 100 % from its first
// frame, on a map of grass.
void WriteGame(const std::string& game, GameFolderPlan plan) {
    plan.parallelScript = {
        Writer_MakeCommand({140, 0x02000010, 0, 0, 0, 100, 100, 0}, {"Sound/tone.wav"}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    std::vector<int16_t> tone(static_cast<size_t>(kRate) * 2 * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i) {
        const double v = kAmplitude * std::sin(2 * 3.14159265358979323846 * 440.0 * static_cast<double>(i) / kRate);
        tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767));
    }
    ASSERT_TRUE(Writer_WriteFile(game + "Sound/tone.wav", SoundWriter_Wave(tone, 2, kRate)));
}

// A Game.dat of 15 values, as older editors wrote it, holds no data version:
// the default (10000) stands, turned into 229 for a code-page file. Either
// way the game is played on the newer volume law: a kit volume of
// 100 % x 2.5 through (v / 255) ^ 1.6, where version 0 would give the older
// law, 100 through (v / 255) ^ 0.5.
TEST(GameDatDefaultsRun, AShortGameDatPlaysOnTheDefaultDataVersion) {
    const struct {
        const char* what;
        bool utf8;
    } cases[] = {{"code page", false}, {"UTF-8", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.gameDat.values.resize(15);
        plan.gameDat.seal.utf8 = c.utf8;
        WriteGame(game, plan);
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 120, "1", "VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const double expected = kAmplitude / std::sqrt(2.0) * std::pow(250 / 255.0, 1.6);
        const double heard = Rms(Wave_ReadLeft(wav), kRate / 2, kRate / 2);
        ASSERT_GT(heard, 0) << "no sound written";
        EXPECT_NEAR(heard, expected, expected * 0.05);
    }
}

// Without a Game.dat the game starts on the defaults: a 640 x 480 screen of
// 32-pixel tiles at 60 frames a second, showing its map.
TEST(GameDatDefaultsRun, WithoutAGameDatTheMapShowsAtTheDefaultSize) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    WriteGame(game, Writer_DefaultGameFolder(60));
    std::filesystem::remove(game + "BasicData/Game.dat");
    ASSERT_EQ(GameRun_Play(dir, game, 60, "50"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string path = GameRun_FramePath(dir, 50);
    const Surface s = GameRun_ReadFrame(path);
    GameRun_KeepFrame(path);
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_EQ(s.height, 480);
    for (const auto& [x, y] : {std::pair{5, 5}, {320, 240}, {630, 470}, {600, 20}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(s.At(x, y), kGrass);
    }
}

}  // namespace
