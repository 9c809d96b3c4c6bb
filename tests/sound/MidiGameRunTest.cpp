#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/midi/MidiTestFiles.h"
#include "platform/midi/KitMidi.h"
#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "support/RunMeasured.h"
#include "support/WaveRead.h"
#include "writer/DatabaseWriter.h"
#include "writer/SoundFontWriter.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

using namespace midi_test;

namespace {

// A game whose map plays BGM list entry 0, the MIDI file `bytes`, with MIDI
// on (unless `useMidi` is 0): the MIDI preload registers it and the map's
// audio start plays it.
void WriteMidiGame(const std::string& game, const std::vector<uint8_t>& bytes, int useMidi = 1) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[3] = uint8_t(useMidi);  // use MIDI
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF336633u));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    // The system database again, with a BGM list of three rows and its ten
    // scratch rows; the map's music is entry 0.
    DataBase system = Writer_EmptyDatabase(DB_KIND_SYSTEM);
    Writer_AddType(system, "Maps", "SN", 1);
    Writer_AddType(system, "BGM", "SNNN", 13);
    Writer_AddType(system, "BGS", "SNNN", 12);
    Writer_AddType(system, "SE", "SNNN", 14);
    for (int t = 4; t < 7; ++t) Writer_AddType(system, "Type" + std::to_string(t), "N", 1);
    Writer_AddType(system, "Start", "NNN", 1);
    system.DB_WriteString(0, 0, 0, plan.mapName);
    system.DB_WriteInt(0, 0, 1, 0);
    system.DB_WriteString(1, 0, 0, "BGM/song.mid");
    system.DB_WriteInt(1, 0, 1, 100);
    system.DB_WriteInt(1, 0, 2, 100);
    system.DB_WriteInt(1, 0, 3, 0);  // no key shift
    system.DB_WriteInt(7, 0, 0, 0);
    system.DB_WriteInt(7, 0, 1, plan.startX);
    system.DB_WriteInt(7, 0, 2, plan.startY);
    ASSERT_TRUE(Writer_WriteDatabase(game + "BasicData/", "SysDataBase", system));
    std::filesystem::create_directories(game + "BGM");
    std::ofstream(game + "BGM/song.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// MIDI files that once stopped the player at its first frame: the game runs
// its frames to the end.
TEST(MidiGameRun, EmptyCrowdedAndFloodedSongsLetTheGameRun) {
    if (KitMidi_FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    std::vector<uint8_t> emptyChunk = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 0};  // 22 bytes: a track of nothing
    Track end;
    end.End(0);
    Track note;
    note.Ev(0, {0x90, 60, 100}).Ev(960, {0x80, 60, 0}).End(0);
    std::vector<uint8_t> crowded = File({note}, 480, 1);
    const std::vector<uint8_t> chunk(crowded.begin() + 14, crowded.end());
    crowded.resize(14);
    crowded[11] = 128;
    for (int i = 0; i < 128; ++i) crowded.insert(crowded.end(), chunk.begin(), chunk.end());
    Track flood;
    for (int i = 0; i < 100000; ++i) flood.Ev(0, {0x90, uint8_t(i % 128), 100});
    flood.End(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"22 bytes", emptyChunk},
        {"end of track only", File({end}, 480, 0)},
        {"128 tracks", crowded},
        {"100,000 notes at tick 0", File({flood}, 480, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        WriteMidiGame(game, c.bytes);
        ASSERT_EQ(GameRun_Play(dir, game, 30, "30"), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_TRUE(std::filesystem::exists(GameRun_FramePath(dir, 30))) << TempDir::Read(dir.Path() + "/out.txt");
    }
}

// Swings a second through +-0.01 in the left channel between 0.5 s and 1.5 s
// (a swing counts once it passes the far side, so ripple near zero does not).
int CrossingsPerSecond(const std::vector<float>& left) {
    int crossings = 0;
    int side = 0;
    for (size_t i = 24000; i < 72000 && i < left.size(); ++i) {
        const int now = left[i] > 0.01f ? 1 : left[i] < -0.01f ? -1 : side;
        if (side != 0 && now != side) ++crossings;
        side = now;
    }
    return crossings;
}

// A game's own SoundFont plays the game's MIDI when its samples fit the sound
// budget, a General MIDI font's 150 MB among them; one past the budget (by
// its size, or by sample headers that name the same samples again and again)
// or no SoundFont at all gives way to the system's, and the error log says
// why. The game's font holds a 3 kHz square wave, 6,000 sign changes a
// second; the system's piano at middle C has far fewer.
TEST(MidiGameRun, AGamesSoundFontIsChargedToTheSoundBudget) {
    if (KitMidi_SystemSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::vector<int16_t> tone = SoundFontWriter_Square(48000, 16);
    SoundFontPlan general;
    general.tone = tone;
    general.sampleBytes = 150'000'000;
    general.extraSamples = {{48000, 75'000'000, 48000, 75'000'000, 1}};
    SoundFontPlan repeated;
    repeated.tone = tone;
    repeated.sampleBytes = 1 << 20;
    for (int i = 0; i < 2000; ++i) repeated.extraSamples.push_back({0, 1 << 19, 0, 1 << 19, 1});
    struct Case {
        const char* name;
        SoundFontPlan font;
        std::string env;
        bool gameFontPlays;
        const char* logged;  // in the error log, when the system's plays
    } cases[] = {
        {"150 MB of samples", general, "", true, nullptr},
        {"150 MB past a budget of 100 MiB", general, "VORN_SOUND_MEMORY_MB=100", false,
         "needs 144 MiB for its samples, past the memory budget for sounds (100 MiB"},
        {"1 MiB named by 2,000 sample headers", repeated, "", false, "needs 2001 MiB for its samples"},
        {"no SoundFont", {}, "", false, "(it is no SoundFont)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        WriteMidiGame(game, OneNote(60, 3840, 960));
        if (c.font.tone.empty()) {
            ASSERT_TRUE(Writer_WriteFile(game + "Font.sf2", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'}));
        } else {
            ASSERT_TRUE(Writer_WriteSoundFont(game + "Font.sf2", c.font));
        }
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 120, "120", c.env + " VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        const int crossings = CrossingsPerSecond(Wave_ReadLeft(wav));
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        if (c.gameFontPlays) {
            EXPECT_NEAR(crossings, 6000, 300);
            EXPECT_EQ(log, "");
        } else {
            EXPECT_GT(crossings, 50) << "the system's SoundFont is heard";
            EXPECT_LT(crossings, 4000);
            EXPECT_NE(log.find("MIDI plays with the system's SoundFont: the SoundFont \""), std::string::npos) << log;
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
}

// A SoundFont 3 whose preset plays the 3 kHz square wave, Vorbis encoded,
// followed by copies of a four-second stream of noise and tone at 44.1 kHz
// encoded at `quality` until the font is about `bytes` long: what its samples
// take decoded is its size times the stream's ratio.
SoundFontPlan CompressedFont(size_t bytes, float quality, double* ratio = nullptr) {
    std::vector<float> square(96000);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i % 16) < 8 ? 0.4f : -0.4f;
    SoundFontPlan plan;
    plan.vorbisStreams.push_back(SoundWriter_Vorbis(square, 1, 48000, {}, 0.3f));
    plan.vorbisFrames = 96000;
    const int frames = 44100 * 4;
    std::vector<float> pcm(size_t(frames), 0.0f);
    uint32_t x = 1;
    for (int i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        const float noise = float(int32_t(x) >> 8) / float(1 << 23);
        pcm[size_t(i)] = 0.3f * noise * float(0.5 + 0.5 * std::sin(i * 0.0003)) + 0.3f * float(std::sin(i * 0.05));
    }
    const std::vector<uint8_t> stream = SoundWriter_Vorbis(pcm, 1, 44100, {}, quality);
    if (ratio) *ratio = stream.empty() ? 0 : double(frames) * 2 / double(stream.size());
    for (size_t total = plan.vorbisStreams[0].size(); !stream.empty() && total < bytes; total += stream.size())
        plan.vorbisStreams.push_back(stream);
    return plan;
}

// The ordinary use of a game's SoundFont 3: General MIDI fonts of 10 to 40
// MB whose samples decode to 5 to 12 times their size play with the game's
// instruments, nothing in the error log.
TEST(MidiGameRun, AGeneralMidiSizedSoundFont3PlaysWithTheGamesInstruments) {
    struct Case {
        const char* name;
        size_t bytes;
        float quality;  // 0.0: about 12 times, 0.8: about 5 times
    } cases[] = {
        {"10 MB decoding 12 times", 10'000'000, 0.0f},
        {"40 MB decoding 12 times", 40'000'000, 0.0f},
        {"40 MB decoding 5 times", 40'000'000, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        WriteMidiGame(game, OneNote(60, 3840, 960));
        double ratio = 0;
        ASSERT_TRUE(Writer_WriteSoundFont(game + "General.sf3", CompressedFont(c.bytes, c.quality, &ratio)));
        EXPECT_GT(ratio, 4.5);
        EXPECT_LT(ratio, 13.5);
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, 120, "120", "VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_NEAR(CrossingsPerSecond(Wave_ReadLeft(wav)), 6000, 300);
        EXPECT_EQ(TempDir::Read(dir.Path() + "/Game_ErrorLog.txt"), "");
    }
}

// A SoundFont 3 whose samples decode to far more than its size: one-byte
// Vorbis packets of 1,024 frames each, 3.1 MB that decode to 3 GiB, or
// pages that claim 16 GiB for a thousand packets. Each is charged what the
// synthesiser would allocate, past the sound budget: the system's SoundFont
// plays, the error log says why, and the player never comes near the
// gigabytes.
TEST(MidiGameRun, ASoundFont3ThatDecodesToGigabytesGivesWayToTheSystems) {
    if (KitMidi_SystemSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    struct Case {
        const char* name;
        uint32_t packets;
        int64_t claimedPerPacket;
        const char* logged;
    } cases[] = {
        {"1.5 million one-byte packets", 1'500'000, 1024, "needs 2930 MiB for its samples"},
        {"pages that claim 8 million frames a packet", 1'025, int64_t{1} << 23, "needs 16384 MiB for its samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        WriteMidiGame(game, OneNote(60, 3840, 960));
        SoundFontPlan plan;
        plan.vorbisStreams.push_back(SoundFontWriter_OneBytePackets(c.packets, c.claimedPerPacket));
        plan.vorbisFrames = 48000;
        ASSERT_TRUE(Writer_WriteSoundFont(game + "Bomb.sf3", plan));
        const std::string wav = dir.Path() + "/out.wav";
        const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=120 VORN_WRITE_DIR='" +
                                    dir.Path() + "' SDL_AUDIODRIVER=dummy VORN_AUDIO_OUT='" + wav + "' timeout 120 '" +
                                    std::string(VORN_PLAYER_PATH) + "' -f '" + game + "' > '" + dir.Path() +
                                    "/out.txt' 2>&1";
        int64_t peak = 0;
        ASSERT_EQ(RunMeasured(command, peak), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_LT(peak, int64_t{1} << 30) << "the player held " << (peak >> 20) << " MiB";
        const int crossings = CrossingsPerSecond(Wave_ReadLeft(wav));
        EXPECT_GT(crossings, 50) << "the system's SoundFont is heard";
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        EXPECT_NE(log.find("MIDI plays with the system's SoundFont: the SoundFont \""), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

// A SoundFont 3 whose compressed sample's setup header, a few bytes,
// declares a codebook of eight million entries (the decoder's tables would
// take 64 MiB of its stack at every start of the game) is refused at measure
// time, before the synthesiser reads it: the system's SoundFont plays and
// the error log says why.
TEST(MidiGameRun, ASoundFont3DeclaringAHugeCodebookGivesWayToTheSystems) {
    if (KitMidi_SystemSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    WriteMidiGame(game, OneNote(60, 3840, 960));
    SoundFontPlan plan;
    plan.vorbisStreams.push_back(VorbisSetupWriter_HugeBookStream());
    plan.vorbisFrames = 4800;
    ASSERT_TRUE(Writer_WriteSoundFont(game + "a.sf3", plan));
    const std::string wav = dir.Path() + "/out.wav";
    ASSERT_EQ(GameRun_Play(dir, game, 120, "120", "VORN_AUDIO_OUT='" + wav + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    const int crossings = CrossingsPerSecond(Wave_ReadLeft(wav));
    EXPECT_GT(crossings, 50) << "the system's SoundFont is heard";
    EXPECT_LT(crossings, 4000);
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_NE(log.find("MIDI plays with the system's SoundFont: the SoundFont \"" + game + "a.sf3\" could not be loaded "
                       "(a compressed sample's Vorbis setup header declares codebooks past any encoder's)."),
              std::string::npos)
        << log;
}

// The other side of the same measure: a SoundFont 3 whose pages claim one
// frame a packet while its 1.5 million packets decode to 3 GiB is charged
// what it claims (3 MB), and plays, since the synthesiser decodes no further
// than the claim: the player never comes near the gigabytes.
TEST(MidiGameRun, ASoundFont3IsDecodedNoFurtherThanItsPagesClaim) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    WriteMidiGame(game, OneNote(60, 3840, 960));
    SoundFontPlan plan;
    plan.vorbisStreams.push_back(SoundFontWriter_OneBytePackets(1'500'000, 1));
    plan.vorbisFrames = 48000;
    ASSERT_TRUE(Writer_WriteSoundFont(game + "Claim.sf3", plan));
    const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=60 VORN_WRITE_DIR='" +
                                dir.Path() + "' SDL_AUDIODRIVER=dummy timeout 120 '" + std::string(VORN_PLAYER_PATH) +
                                "' -f '" + game + "' > '" + dir.Path() + "/out.txt' 2>&1";
    int64_t peak = 0;
    ASSERT_EQ(RunMeasured(command, peak), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_LT(peak, int64_t{1} << 30) << "the player held " << (peak >> 20) << " MiB";
    EXPECT_EQ(TempDir::Read(dir.Path() + "/Game_ErrorLog.txt"), "");
}

// Where a game keeps its SoundFont: beside its data folder or archive in its
// root, loose in its data folder, or packed in its data archive. The game's
// font plays from each, nothing in the error log, and a packed game needs no
// loose data folder for it (which would make the player say that the game
// holds both). A game that holds two names the one not used once in the
// error log, as one whose player names another in VORN_SOUNDFONT does, and
// one whose settings turn MIDI off. One in the archive is named as it is
// there: "Village.sf2" in <game>/Data.vorn (a packed game has no Data/).
TEST(MidiGameRun, AGamesSoundFontPlaysFromItsRootItsDataFolderOrItsArchive) {
    if (KitMidi_SystemSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    SoundFontPlan tone;
    tone.tone = SoundFontWriter_Square(48000, 16);
    struct Case {
        const char* name;
        std::vector<std::string> fonts;  // below the game's root
        bool packed;                     // Data/ packed into Data.vorn, then removed
        bool userFont;                   // VORN_SOUNDFONT names the system's
        bool midiOff;                    // the game's settings turn MIDI off
        bool gameFontPlays;
        const char* notUsed;  // as the error log names the one not used ({root}: the game's root)
    } cases[] = {
        {"beside Data/", {"Village.sf2"}, false, false, false, true, nullptr},
        {"in Data/", {"Data/Village.sf2"}, false, false, false, true, nullptr},
        {"beside Data.vorn", {"Village.SF2"}, true, false, false, true, nullptr},
        {"packed in Data.vorn", {"Data/Village.sf2"}, true, false, false, true, nullptr},
        {"in Data/ and beside it", {"Data/Village.sf2", "Other.sf2"}, false, false, false, true,
         "\"{root}Other.sf2\""},
        {"packed and beside Data.vorn", {"Data/Village.sf2", "Other.sf2"}, true, false, false, true,
         "\"{root}Other.sf2\""},
        {"two packed in Data.vorn", {"Data/Village.sf2", "Data/Other.sf2"}, true, false, false, true,
         "\"Village.sf2\" in {root}Data.vorn"},
        {"named by VORN_SOUNDFONT instead", {"Village.sf2"}, false, true, false, false, "\"{root}Village.sf2\""},
        {"in a game that turns MIDI off", {"Village.sf2"}, false, false, true, false, "\"{root}Village.sf2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        WriteMidiGame(root + "Data/", OneNote(60, 3840, 960), c.midiOff ? 0 : 1);
        for (const std::string& f : c.fonts) ASSERT_TRUE(Writer_WriteSoundFont(root + f, tone));
        if (c.packed) {
            PlainPack_Folder(root + "Data", root + "Data.vorn");
            std::filesystem::remove_all(root + "Data");
        }
        const std::string wav = dir.Path() + "/out.wav";
        const std::string env = "VORN_AUDIO_OUT='" + wav + "'" +
                                (c.userFont ? " VORN_SOUNDFONT='" + KitMidi_SystemSoundFont() + "'" : std::string());
        ASSERT_EQ(GameRun_Play(dir, root, 120, "120", env), 0) << TempDir::Read(dir.Path() + "/out.txt");
        const int crossings = CrossingsPerSecond(Wave_ReadLeft(wav));
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const std::string out = TempDir::Read(dir.Path() + "/out.txt");
        if (c.gameFontPlays) {
            EXPECT_NEAR(crossings, 6000, 300);
        } else if (c.midiOff) {
            EXPECT_LT(crossings, 50) << "no MIDI plays";
        } else {
            EXPECT_GT(crossings, 50) << "the system's SoundFont is heard";
            EXPECT_LT(crossings, 4000);
        }
        EXPECT_EQ(out.find("holds both"), std::string::npos) << out;
        if (!c.notUsed) {
            EXPECT_EQ(log, "");
        } else {
            std::string named = c.notUsed;
            named.replace(named.find("{root}"), 6, root);
            const std::string line = "The game's SoundFont " + named + " is not used: ";
            const size_t at = log.find(line);
            EXPECT_NE(at, std::string::npos) << log;
            EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said once: " << log;
        }
    }
}

// A game's SoundFont that passes the measure but that fluidsynth refuses
// (its preset headers are damaged) gives way to the system's with the
// player's one line, and nothing else reaches stderr. One in the data
// archive is named as it is there.
TEST(MidiGameRun, ASoundFontFluidsynthRefusesLeavesOnlyThePlayersLine) {
    if (KitMidi_SystemSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed in Data.vorn" : "loose in the data folder");
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        WriteMidiGame(game + "Data/", OneNote(60, 3840, 960));
        SoundFontPlan tone;
        tone.tone = SoundFontWriter_Square(48000, 16);
        ASSERT_TRUE(Writer_WriteSoundFont(game + "Data/Font.sf2", tone));
        std::string bytes = TempDir::Read(game + "Data/Font.sf2");
        bytes.replace(bytes.find("phdr"), 4, "xhdr");
        ASSERT_TRUE(Writer_WriteFile(game + "Data/Font.sf2", std::vector<uint8_t>(bytes.begin(), bytes.end())));
        if (packed) {
            PlainPack_Folder(game + "Data", game + "Data.vorn");
            std::filesystem::remove_all(game + "Data");
        }
        const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=30 VORN_WRITE_DIR='" +
                                    dir.Path() + "' SDL_AUDIODRIVER=dummy timeout 120 '" +
                                    std::string(VORN_PLAYER_PATH) + "' '" + game + "' 2> '" + dir.Path() +
                                    "/err.txt' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir.Path() + "/err.txt");
        const std::string err = TempDir::Read(dir.Path() + "/err.txt");
        const std::string named = packed ? "\"Font.sf2\" in " + game + "Data.vorn" : "\"" + game + "Data/Font.sf2\"";
        EXPECT_EQ(err, "vorn-player: MIDI plays with the system's SoundFont: the SoundFont " + named +
                           " could not be loaded.\n");
        EXPECT_EQ(TempDir::Read(dir.Path() + "/Game_ErrorLog.txt"),
                  "MIDI plays with the system's SoundFont: the SoundFont " + named + " could not be loaded.\r\n");
    }
}

}  // namespace
