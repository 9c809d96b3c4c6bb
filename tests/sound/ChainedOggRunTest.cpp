// Sound files of chained Ogg links, through the real player. A game's
// chained music of a few links plays each link in turn and loops; a file of
// tens of thousands of links (whose search by the decoder library once took
// the player down) is refused as a damaged file is, as music, as a sound
// effect, and as a member of an archive stored or compressed, and the game
// plays on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/SoundTestSupport.h"
#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "support/WaveRead.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

namespace {

constexpr int kOut = 48000;  // the mixer's rate, the written sound's

double Rms(const std::vector<float>& left, double fromSeconds, double seconds) {
    const size_t from = static_cast<size_t>(fromSeconds * kOut), count = static_cast<size_t>(seconds * kOut);
    if (from + count > left.size()) return -1;
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(left[i]) * left[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Plays `name` by file name: kind 0 BGM, 2 SE.
EventCommand PlayFile(int kind, const std::string& name) {
    return Writer_MakeCommand({140, (kind << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {name});
}

// A game whose parallel event runs `script`, then rests.
void WriteGame(const std::string& game, std::vector<EventCommand> script) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
    script.push_back(Writer_MakeCommand({180, 100000}));
    plan.parallelScript = script;
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF000000u));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
}

// Four links of half a second each, tone, silence, tone, silence, chained
// as an encoder run once per link lays them: heard link by link, and again
// from the first after the last.
TEST(ChainedOggRun, AChainedBgmOfSeveralLinksPlaysEachLinkInTurn) {
    const auto chain = [](const std::function<std::vector<uint8_t>(double amplitude)>& link) {
        std::vector<uint8_t> f;
        for (int i = 0; i < 4; ++i) {
            const std::vector<uint8_t> one = OggWithSerial(link(i % 2 == 0 ? 0.5 : 0.0), 500 + uint32_t(i));
            f.insert(f.end(), one.begin(), one.end());
        }
        return f;
    };
    const struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"Vorbis", chain([](double a) { return SoundWriter_Vorbis(SoundWriter_Sine(22050, 2, 44100, 440.0, a), 2, 44100); })},
        {"Opus", chain([](double a) { return SoundWriter_Opus(SoundWriter_Sine(24000, 2, 48000, 440.0, a), 2); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteGame(game, {PlayFile(0, "BGM/chain.ogg")}));
        ASSERT_TRUE(Writer_WriteFile(game + "BGM/chain.ogg", c.file));
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 180, "180", "VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_EQ(TempDir::Read(dir.Path() + "/Game_ErrorLog.txt"), "");
        const std::vector<float> left = Wave_ReadLeft(wav);
        // The play starts in the game's first frames, with the first link's tone.
        size_t onset = 0;
        while (onset < left.size() && std::abs(left[onset]) < 0.1f) ++onset;
        const double start = static_cast<double>(onset) / kOut;
        ASSERT_LT(start, 0.3);
        for (int half = 0; half < 5; ++half) {
            SCOPED_TRACE(half);
            const double heard = Rms(left, start + 0.5 * half + 0.1, 0.3);
            if (half % 2 == 0) {
                EXPECT_GT(heard, 0.2);
            } else {
                EXPECT_GE(heard, 0.0) << "the run's sound was written";
                EXPECT_LT(heard, 0.01);
            }
        }
    }
}

// 30,000 chained Vorbis links of small headers (5.5 MB) played as music and
// as a sound effect, loose or as the members of archives that stand for
// their folders, stored or compressed; 200,000 chained Opus links (24 MB) as
// music, and a second of Opus music followed by 8 MiB of empty pages that
// tell no position (which the decoder's open stepped back over one by one, a
// chunk read for each). Each music play is reported as a damaged file's is
// (the sound data could not be loaded, and the name), the effect plays
// nothing, and the game goes on to play the music after them to its last
// frame.
TEST(ChainedOggRun, FilesOfThousandsOfLinksAreRefusedAndTheGamePlaysOn) {
    const std::vector<uint8_t> vorbis = OggTinyVorbisLinks(30000);
    const std::vector<uint8_t> opus = OggTinyOpusLinks(200000);
    const std::vector<uint8_t> opusTone = SoundWriter_Opus(SoundWriter_Sine(48000, 1, 48000, 440.0), 1);
    const std::vector<uint8_t> tail = WithPagesTellingNothing(opusTone, OggPages(opusTone)[0].serial, (8 << 20) / 27);
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(2 * 44100, 2, 44100, 440.0, 0.5), 2, 44100);
    const struct Case {
        const char* what;
        bool packed;
        PackCompression compression;
    } cases[] = {
        {"loose", false, PackCompression::Raw},
        {"archived, stored", true, PackCompression::Raw},
        {"archived, compressed", true, PackCompression::Lz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteGame(game, {
                                                    PlayFile(0, "BGM/links.ogg"),
                                                    Writer_MakeCommand({180, 2}),
                                                    PlayFile(2, "SE/links.ogg"),
                                                    Writer_MakeCommand({180, 2}),
                                                    PlayFile(0, "Opus/links.ogg"),
                                                    Writer_MakeCommand({180, 2}),
                                                    PlayFile(0, "Opus/tail.ogg"),
                                                    Writer_MakeCommand({180, 2}),
                                                    PlayFile(0, "Music/tone.ogg"),
                                                }));
        ASSERT_TRUE(Writer_WriteFile(game + "BGM/links.ogg", vorbis));
        ASSERT_TRUE(Writer_WriteFile(game + "SE/links.ogg", vorbis));
        ASSERT_TRUE(Writer_WriteFile(game + "Opus/links.ogg", opus));
        ASSERT_TRUE(Writer_WriteFile(game + "Opus/tail.ogg", tail));
        ASSERT_TRUE(Writer_WriteFile(game + "Music/tone.ogg", tone));
        if (c.packed) {
            PackOptions options = PlainPack_Options();
            options.compression = c.compression;
            for (const char* folder : {"BGM", "SE"}) {
                std::string error;
                ASSERT_TRUE(Pack_ArchiveFolder(game + folder, game + folder + ".vorn", options, &error)) << error;
                std::filesystem::remove_all(game + folder);
            }
        }
        // Confirm pressed every other frame closes each report's box.
        std::string input;
        for (int frame = 2; frame < 90; frame += 2)
            input += "@" + std::to_string(frame) + " key Z down\n@" + std::to_string(frame + 1) + " key Z up\n";
        std::ofstream(dir.Path() + "/input.txt") << input;
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 90, "90", "VORN_INPUT=input.txt VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_TRUE(std::filesystem::exists(GameRun_FramePath(dir, 90))) << "the game ran on to its last frame";
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        for (const char* name : {"BGM/links.ogg", "Opus/links.ogg", "Opus/tail.ogg"}) {
            const std::string report = std::string("サウンドデータを正常に読み込めませんでした\r\n") + name + "\r\n";
            EXPECT_NE(log.find(report), std::string::npos) << name << "\n" << log;
        }
        // The effect's file is not reported: the error log only notes once
        // that it plays nothing.
        EXPECT_EQ(log.find("サウンドデータを正常に読み込めませんでした\r\nSE/links.ogg"), std::string::npos) << log;
        EXPECT_NE(log.find("SE/links.ogg は破損しているか、このプレイヤーで再生できない音声ファイルです。"), std::string::npos)
            << log;
        const std::vector<float> left = Wave_ReadLeft(wav);
        EXPECT_LT(Rms(left, 0.0, 0.1), 0.001) << "nothing heard before the music";
        EXPECT_GT(Rms(left, 0.6, 0.6), 0.2) << "the music after them";
    }
}

}  // namespace
