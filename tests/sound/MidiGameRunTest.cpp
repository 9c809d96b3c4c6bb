#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/midi/MidiTestFiles.h"
#include "platform/midi/KitMidi.h"
#include "support/GameRun.h"
#include "support/WaveRead.h"
#include "writer/DatabaseWriter.h"
#include "writer/SoundFontWriter.h"

using namespace midi_test;

namespace {

// A game whose map plays BGM list entry 0, the MIDI file `bytes`, with MIDI
// on: the MIDI preload registers it and the map's audio start plays it.
void WriteMidiGame(const std::string& game, const std::vector<uint8_t>& bytes) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[3] = 1;  // use MIDI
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

}  // namespace
