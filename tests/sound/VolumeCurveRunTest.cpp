// The volume law a game is played with follows the editor version that made
// it: a background sound at 100 % through the whole player, heard in the mixed
// output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/GameRun.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

namespace {

constexpr int kRate = 48000;
constexpr double kAmplitude = 0.5;

// RMS of the left channel of a 16-bit stereo WAVE over [from, from + count)
// samples; -1 when the file holds no such range.
double LeftRms(const std::string& path, size_t from, size_t count) {
    const std::string bytes = TempDir::Read(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return -1;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t frames = std::min<size_t>(size, bytes.size() - at - 8) / 4;
            if (from + count > frames) return -1;
            double sum = 0;
            for (size_t i = from; i < from + count; ++i) {
                int16_t s = 0;
                std::memcpy(&s, bytes.data() + at + 8 + i * 4, 2);
                sum += (s / 32768.0) * (s / 32768.0);
            }
            return std::sqrt(sum / static_cast<double>(count));
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

TEST(VolumeCurveRun, OldGamesPlayOnTheOldVolumeLaw) {
    struct Case {
        int dataVersion;
        int kitVolume;   // 100 % times the game's volume scale
        double exponent;  // gain = (kit volume / 255) ^ exponent
    } cases[] = {{210, 100, 0.5}, {300, 250, 1.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("data version " + std::to_string(c.dataVersion));
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60, c.dataVersion);
        // A background sound by file name at 100 %, from the first frame.
        plan.parallelScript = {
            Writer_MakeCommand({140, 0x02000010, 0, 0, 0, 100, 100, 0}, {"Sound/tone.wav"}),
            Writer_MakeCommand({180, 100000}),
        };
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF000000u));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        std::vector<int16_t> tone(static_cast<size_t>(kRate) * 2 * 2);
        for (size_t i = 0; i < tone.size() / 2; ++i) {
            const double v = kAmplitude * std::sin(2 * 3.14159265358979323846 * 440.0 * static_cast<double>(i) / kRate);
            tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767));
        }
        ASSERT_TRUE(Writer_WriteFile(game + "Sound/tone.wav", SoundWriter_Wave(tone, 2, kRate)));

        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 120, "1", "VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const double expected = kAmplitude / std::sqrt(2.0) * std::pow(c.kitVolume / 255.0, c.exponent);
        const double heard = LeftRms(wav, kRate / 2, kRate / 2);
        ASSERT_GT(heard, 0) << "no sound written";
        EXPECT_NEAR(heard, expected, expected * 0.1);
    }
}

}  // namespace
