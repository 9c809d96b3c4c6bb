// Ogg Vorbis music a game plays by file name, through the real player: the
// encoder's streams at every quality are heard; a stream whose setup header
// declares a codebook of millions of entries is refused before the decoder
// builds its tables, and the game plays on in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/GameRun.h"
#include "support/WaveRead.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

namespace {

constexpr int kRate = 44100;

double Rms(const std::vector<float>& left, size_t from, size_t count) {
    if (from + count > left.size()) return -1;
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(left[i]) * left[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// A game whose parallel event plays Data/BGM/x.ogg as BGM, then rests.
void WriteBgmGame(const std::string& game, const std::vector<uint8_t>& ogg) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
    plan.parallelScript = {
        Writer_MakeCommand({140, 2 << 24, 0, 0, 0, 100, 100, 0}, {"BGM/x.ogg"}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF000000u));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    ASSERT_TRUE(Writer_WriteFile(game + "BGM/x.ogg", ogg));
}

TEST(VorbisBgmRun, EncoderStreamsPlayAndAHugeCodebookIsRefused) {
    const std::vector<float> tone = SoundWriter_Sine(2 * kRate, 2, kRate, 440.0, 0.5);
    const struct Case {
        const char* what;
        std::vector<uint8_t> ogg;
        bool heard;
    } cases[] = {
        {"quality -1", SoundWriter_Vorbis(tone, 2, kRate, {}, -0.1f), true},
        {"quality 0", SoundWriter_Vorbis(tone, 2, kRate, {}, 0.0f), true},
        {"quality 5", SoundWriter_Vorbis(tone, 2, kRate, {}, 0.5f), true},
        {"quality 10", SoundWriter_Vorbis(tone, 2, kRate, {}, 1.0f), true},
        {"a codebook of eight million entries", VorbisSetupWriter_HugeBookStream(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteBgmGame(game, c.ogg));
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 90, "90", "VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        const std::vector<float> left = Wave_ReadLeft(wav);
        const double heard = Rms(left, 48000 / 2, 48000 / 2);
        if (c.heard) {
            EXPECT_GT(heard, 0.1);
        } else {
            EXPECT_GE(heard, 0.0) << "the run's sound was written";
            EXPECT_LT(heard, 0.001);
        }
        EXPECT_TRUE(std::filesystem::exists(GameRun_FramePath(dir, 90))) << "the game ran on to its last frame";
    }
}

}  // namespace
