// Where the real player finds a sound a game names by file: its own copy in
// the write folder (a file it downloaded) when that folder is apart from the
// game, and names with "%" or ".." inside a part, heard in the mixed output.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/GameRun.h"
#include "support/WaveRead.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

namespace {

constexpr int kRate = 48000;
constexpr double kAmplitude = 0.5;

double Rms(const std::vector<float>& left, size_t from, size_t count) {
    if (from + count > left.size()) return -1;
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(left[i]) * left[i];
    return std::sqrt(sum / static_cast<double>(count));
}

std::vector<uint8_t> Tone() {
    std::vector<int16_t> tone(static_cast<size_t>(kRate) * 2 * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i) {
        const double v = kAmplitude * std::sin(2 * 3.14159265358979323846 * 440.0 * static_cast<double>(i) / kRate);
        tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return SoundWriter_Wave(tone, 2, kRate);
}

TEST(SoundFolderRun, DownloadedSoundsAndNamesWithPercentOrDotsPlay) {
    const struct Case {
        const char* what;
        int kind;           // 0 BGM, 1 BGS
        const char* name;   // as the script names it, below the data folder
        bool inWriteFolder;  // else shipped in the data folder
    } cases[] = {
        {"downloaded into the write folder", 1, "net/dl.wav", true},
        {"percent in the name", 0, "BGM/50%.wav", false},
        {"two dots inside a part", 1, "BGS/wind..loop.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The data folder "game/" is named on its own, so it is its own root
        // and its copies in the write folder stand at the write folder's top.
        const std::string game = dir.Path() + "/game/";
        const std::string write = dir.Path() + "/write/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
        plan.parallelScript = {
            Writer_MakeCommand({140, (c.kind << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {c.name}),
            Writer_MakeCommand({180, 100000}),
        };
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF000000u));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        ASSERT_TRUE(Writer_WriteFile((c.inWriteFolder ? write : game) + c.name, Tone()));

        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 120, "1", "VORN_WRITE_DIR='" + write + "' VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
        // At 100 % on the new volume law: (250 / 255) ^ 1.6 of the tone's RMS.
        const double expected = kAmplitude / std::sqrt(2.0) * std::pow(250 / 255.0, 1.6);
        const double heard = Rms(Wave_ReadLeft(wav), kRate / 2, kRate / 2);
        EXPECT_NEAR(heard, expected, expected * 0.1);
    }
}

}  // namespace
