// Ogg Vorbis music a game plays by file name, through the real player: the
// encoder's streams at every quality are heard; a stream whose setup header
// declares a codebook of millions of entries is refused before the decoder
// builds its tables, and the game plays on in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/FileEvents.h"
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

// Plays `name` as BGM by file name, from `startMs`.
EventCommand PlayBgm(const std::string& name, int startMs = 0) {
    return Writer_MakeCommand({140, 2 << 24, 0, 0, startMs, 100, 100, 0}, {name});
}

// A game whose parallel event plays Data/BGM/x.ogg as BGM, then rests.
void WriteBgmGame(const std::string& game, const std::vector<uint8_t>& ogg, int startMs = 0) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
    plan.parallelScript = {
        PlayBgm("BGM/x.ogg", startMs),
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

// A five-minute BGM with loop tags, as a game ships its music, played from
// two seconds before its loop's end: silent but for one second of tone at the
// loop's start, so what is heard after the jump tells where it went. With 32
// MiB without a page after it (which the decoder's search for the last page
// once took tens of seconds over) it plays and loops the same.
TEST(VorbisBgmRun, AFiveMinuteBgmLoopsAtItsTagsWithOrWithoutBytesAfterIt) {
    constexpr int rate = 22050;
    constexpr int loopStart = 10 * rate, loopEnd = 290 * rate;
    std::vector<float> song(size_t{300} * rate, 0.0f);
    for (int i = 0; i < rate; ++i) song[size_t(loopStart + i)] = float(0.5 * std::sin(2 * M_PI * 440.0 * i / rate));
    const std::vector<uint8_t> ogg =
        SoundWriter_Vorbis(song, 1, rate,
                           {"LOOPSTART=" + std::to_string(loopStart), "LOOPLENGTH=" + std::to_string(loopEnd - loopStart)},
                           0.0f);
    ASSERT_FALSE(ogg.empty());
    std::vector<uint8_t> tailed = ogg;
    tailed.resize(ogg.size() + (size_t{32} << 20), 0x41);
    const std::vector<uint8_t>* files[] = {&ogg, &tailed};
    for (const std::vector<uint8_t>* file : files) {
        SCOPED_TRACE(file->size());
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteBgmGame(game, *file, 288000));
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 240, "240", "VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        const std::vector<float> left = Wave_ReadLeft(wav);
        // The play starts in the first frames; the jump comes two seconds on,
        // then a second of tone, then silence again.
        EXPECT_LT(Rms(left, 48000 * 3 / 10, 48000 * 15 / 10), 0.001);
        EXPECT_GT(Rms(left, 48000 * 24 / 10, 48000 * 5 / 10), 0.1);
        EXPECT_LT(Rms(left, 48000 * 34 / 10, 48000 * 5 / 10), 0.001);
    }
}

// A BGM file the player refuses, played again and again under three names
// (two links of one file and another spelling): every play is reported as
// the first was (that the sound data could not be loaded, and the name), and the
// file is opened once in the whole run.
TEST(VorbisBgmRun, ARefusedBgmIsReadOnceHoweverOftenItIsPlayed) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
    const char* names[] = {"BGM/x.ogg", "BGM/y.ogg", "bgm/X.OGG"};
    for (const char* name : names) {
        plan.parallelScript.push_back(PlayBgm(name));
        plan.parallelScript.push_back(Writer_MakeCommand({180, 3}));
    }
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF000000u));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    std::vector<uint8_t> refused = VorbisSetupWriter_HugeBookStream();
    refused.resize(refused.size() + (size_t{4} << 20), 0x41);
    ASSERT_TRUE(Writer_WriteFile(game + "BGM/x.ogg", refused));
    std::filesystem::create_hard_link(game + "BGM/x.ogg", game + "BGM/y.ogg");
    std::string input;
    for (int frame = 2; frame < 150; frame += 2)
        input += "@" + std::to_string(frame) + " key Z down\n@" + std::to_string(frame + 1) + " key Z up\n";
    std::ofstream(dir.Path() + "/input.txt") << input;
    FileEvents opens({game + "BGM"}, IN_OPEN | IN_CLOSE);
    ASSERT_TRUE(opens.Ok());
    ASSERT_EQ(GameRun_Play(dir, game, 150, "150", "VORN_INPUT=input.txt"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_TRUE(std::filesystem::exists(GameRun_FramePath(dir, 150))) << "the game ran on to its last frame";
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    for (const char* name : names) {
        const std::string report = std::string("サウンドデータを正常に読み込めませんでした\r\n") + name + "\r\n";
        int reports = 0;
        for (size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1)) ++reports;
        EXPECT_GE(reports, 3) << name << "\n" << log;
    }
    EXPECT_EQ(opens.Count("x.ogg", IN_OPEN) + opens.Count("y.ogg", IN_OPEN), 1);
}

}  // namespace
