#include "platform/midi/KitMidi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "platform/audio/KitSound.h"
#include "platform/audio/SoundData.h"
#include "platform/PlatTestSupport.h"
#include "platform/midi/MidiTestFiles.h"
#include "writer/SoundFontWriter.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

using namespace midi_test;

namespace {

// The small SoundFont keeps the tests quick; any other found one does too.
std::string TestSoundFont() {
    if (std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) return "/usr/share/sounds/sf2/TimGM6mb.sf2";
    return KitMidi_FindSoundFont();
}

class KitMidiTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string sf = TestSoundFont();
        if (sf.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed (timgm6mb-soundfont)";
        std::string error;
        ASSERT_EQ(KitMidi_Open(sf, &error), 0) << error;
    }
    void TearDown() override { KitMidi_Close(); }

    // Mixes `ms` of sound and gives it back (stereo, interleaved).
    static std::vector<float> Pull(int ms) {
        std::vector<float> out(size_t(KitSound_GetMixRate()) * ms / 1000 * 2);
        for (size_t done = 0; done < out.size(); done += 960 * 2) {
            Plat_SoundPull(out.data() + done, int(std::min<size_t>(960, (out.size() - done) / 2)));
        }
        return out;
    }
    static double Rms(const std::vector<float>& s) {
        double sum = 0;
        for (float x : s) sum += double(x) * x;
        return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
    }
    // Energy of the left channel within 6 Hz of `hz`.
    static double Band(const std::vector<float>& s, double hz) {
        const size_t n = s.size() / 2;
        const double rate = KitSound_GetMixRate();
        double total = 0;
        for (double f = hz - 6; f <= hz + 6; f += 2) {
            double re = 0, im = 0;
            for (size_t i = 0; i < n; ++i) {
                double ph = 2 * M_PI * f * double(i) / rate;
                re += s[2 * i] * std::cos(ph);
                im += s[2 * i] * std::sin(ph);
            }
            total += (re * re + im * im) / double(n);
        }
        return total;
    }
    static double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            ab += double(a[i]) * b[i];
            aa += double(a[i]) * a[i];
            bb += double(b[i]) * b[i];
        }
        return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
    }
    static int32_t Field(const void* record, int offset) {
        int32_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, 4);
        return v;
    }
    static int PositionMs() {
        uint8_t rec[20];
        EXPECT_EQ(KitMidi_GetPlayerStatus(rec, 20), 0);
        return Field(rec, 8);
    }
    static void Add(int id, const std::vector<uint8_t>& f) {
        std::string error;
        ASSERT_EQ(KitMidi_AddListFromMemory(f.data(), f.size(), id, &error), 0) << error;
    }
};

constexpr double kSilent = 1e-6;
constexpr double kAudible = 1e-3;

TEST_F(KitMidiTest, PlaysIntoTheMixerAndStopsSilent) {
    Add(1, OneNote(60, 9600, 0));
    EXPECT_LT(Rms(Pull(100)), kSilent);
    KitMidi_SetMasterVolume(0);
    ASSERT_EQ(KitMidi_Play(1, 0, 0), 0);
    EXPECT_GT(Rms(Pull(300)), kAudible);
    KitMidi_Stop();
    EXPECT_LT(Rms(Pull(100)), kSilent);  // no note hangs on after a stop
    EXPECT_EQ(KitMidi_Play(2, 0, 0), -1);  // nothing under that id
    EXPECT_LT(Rms(Pull(100)), kSilent);
}

TEST_F(KitMidiTest, PauseIsSilentAndRestartGoesOnFromThePosition) {
    Add(1, OneNote(60, 9600, 0));
    ASSERT_EQ(KitMidi_Play(1, 0, 0), 0);
    Pull(500);
    ASSERT_EQ(KitMidi_Pause(), 0);
    int paused = PositionMs();
    EXPECT_NEAR(paused, 500, 30);
    EXPECT_LT(Rms(Pull(300)), kSilent);
    EXPECT_EQ(PositionMs(), paused);
    ASSERT_EQ(KitMidi_Restart(), 0);
    Pull(200);
    EXPECT_NEAR(PositionMs(), paused + 200, 30);
    // The paused note was released: the position goes on, the sound starts with the next note.
}

TEST_F(KitMidiTest, MasterVolumeScalesTheOutput) {
    // The same stretch of one held organ note, at full and at half level.
    Add(1, OneNote(60, 9600, 0, 19));
    KitMidi_SetMasterVolume(0);
    ASSERT_EQ(KitMidi_Play(1, 0, 0), 0);
    Pull(200);
    double full = Rms(Pull(200));
    KitMidi_SetMasterVolume(-127);
    EXPECT_LT(Rms(Pull(200)), kSilent);
    KitMidi_SetMasterVolume(-64);  // 63/127 of the amplitude
    ASSERT_EQ(KitMidi_Play(1, 0, 0), 0);
    Pull(200);
    double half = Rms(Pull(200));
    EXPECT_NEAR(half / full, 63.0 / 127.0, 0.05);
    KitMidi_SetMasterVolume(0);
}

TEST_F(KitMidiTest, KeyShiftMovesEveryChannelButTheDrums) {
    // A held A4 (440 Hz) on the flute: an octave up nothing is left at 440 Hz,
    // an octave down the sound lies at 220 Hz, where it was silent before.
    Add(1, OneNote(69, 9600, 0, 73));
    ASSERT_EQ(KitMidi_Play(1, 0, 0), 0);
    Pull(200);
    std::vector<float> plain = Pull(500);
    ASSERT_EQ(KitMidi_Play(1, 0, 12), 0);
    Pull(200);
    std::vector<float> up = Pull(500);
    ASSERT_EQ(KitMidi_Play(1, 0, -12), 0);
    Pull(200);
    std::vector<float> down = Pull(500);
    EXPECT_LT(Band(up, 440), Band(plain, 440) * 0.05);
    EXPECT_GT(Band(up, 880), Band(plain, 440) * 0.1);
    EXPECT_GT(Band(down, 220), Band(plain, 220) * 20);

    // A snare played with and without a shift is the same sound.
    Add(2, OneNote(38, 9600, 0, 0, 9));
    ASSERT_EQ(KitMidi_Play(2, 0, 0), 0);
    std::vector<float> drum = Pull(300);
    ASSERT_EQ(KitMidi_Play(2, 0, 7), 0);
    std::vector<float> drumShifted = Pull(300);
    ASSERT_GT(Rms(drum), kAudible);
    EXPECT_GT(Correlation(drum, drumShifted), 0.6);  // another drum would hardly correlate
}

TEST_F(KitMidiTest, PositionAndLengthFollowTheTempoMapAndTheMasterTempo) {
    // Two beats at 120 bpm (1000 ms), then eight at 240 (2000 ms): 3000 ms in all.
    Track t;
    t.Tempo(0, 500000).Ev(0, {0x90, 60, 100}).Tempo(960, 250000).Ev(3840, {0x80, 60, 0}).End(0);
    Add(4, File({t}, 480, 0));
    uint8_t info[36];
    ASSERT_EQ(KitMidi_GetSmfInformation(info, 36, 4), 0);
    EXPECT_EQ(Field(info, 4), 3000);
    EXPECT_EQ(KitMidi_GetSmfInformation(info, 36, 5), -1);
    EXPECT_EQ(KitMidi_GetSmfInformation(info, 20, 4), -1);

    ASSERT_EQ(KitMidi_Play(4, 0, 0), 0);
    Pull(1500);  // one second at 120, then half a second at 240
    EXPECT_NEAR(PositionMs(), 1500, 30);

    ASSERT_EQ(KitMidi_Play(4, 1250, 0), 0);  // a start position in file time
    Pull(100);
    EXPECT_NEAR(PositionMs(), 1350, 30);

    KitMidi_SetMasterTempo(2.0f);  // twice as fast: file time runs at double speed
    ASSERT_EQ(KitMidi_Play(4, 0, 0), 0);
    Pull(400);
    EXPECT_NEAR(PositionMs(), 800, 30);
    KitMidi_SetMasterTempo(1.0f);
}

TEST_F(KitMidiTest, PlaybackLoopsToTheTop) {
    // A 300 ms note in a file of 500 ms: past the end it sounds again.
    Add(1, OneNote(60, 288, 192));
    ASSERT_EQ(KitMidi_Play(1, 0, 0), 0);
    Pull(550);
    EXPECT_GT(Rms(Pull(150)), kAudible);  // the second pass (a finished player is silent)
    EXPECT_LT(PositionMs(), 500);
}

// Files that cost the synthesiser unbounded work play as silence and never
// stall the mixer; each case mixes a bounded stretch of sound and must return.
TEST_F(KitMidiTest, EmptyCrowdedAndFloodedFilesPlayAsSilenceWithoutStallingTheMixer) {
    Track empty;
    empty.End(0);
    std::vector<uint8_t> endOnly = File({empty}, 480, 0);
    ASSERT_EQ(endOnly.size(), 26u);  // header chunk and one track of just its end (4 bytes)
    Track zeroLength;  // a note at tick 0 and the end at tick 0
    zeroLength.Ev(0, {0x90, 60, 100}).Ev(0, {0x80, 60, 0}).End(0);
    Track instant;  // one tick at one microsecond a quarter and 30000 ticks a quarter: no millisecond
    instant.Tempo(0, 1).Ev(0, {0x90, 60, 100}).End(1);
    std::vector<uint8_t> crowded = OneNote(60, 960, 0);  // 128 tracks, each a held note
    {
        Track note;
        note.Ev(0, {0x90, 60, 100}).Ev(960, {0x80, 60, 0}).End(0);
        std::vector<uint8_t> t = File({note}, 480, 1);
        std::vector<uint8_t> chunk(t.begin() + 14, t.end());
        crowded.assign(t.begin(), t.begin() + 14);
        crowded[10] = 0;
        crowded[11] = 128;
        for (int i = 0; i < 128; ++i) crowded.insert(crowded.end(), chunk.begin(), chunk.end());
    }
    Track dense;  // 200,000 notes at tick 0 of a 1 s song: 200 events a millisecond
    for (int i = 0; i < 100000; ++i) dense.Ev(0, {0x90, uint8_t(i % 128), 100}).Ev(0, {0x80, uint8_t(i % 128), 0});
    dense.End(960);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"end of track only", endOnly},
        {"no length", File({zeroLength}, 480, 0)},
        {"no millisecond", File({instant}, 30000, 0)},
        {"128 tracks", crowded},
        {"notes flooding one tick", File({dense}, 480, 0)},
    };
    KitMidi_SetMasterVolume(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add(5, c.bytes);
        ASSERT_EQ(KitMidi_Play(5, 0, 0), 0);
        EXPECT_LT(Rms(Pull(300)), kSilent);
        uint8_t rec[20];
        ASSERT_EQ(KitMidi_GetPlayerStatus(rec, 20), 0);
        EXPECT_EQ(Field(rec, 0), KITMIDI_PLAYING);
        EXPECT_EQ(Field(rec, 4), 0);
        EXPECT_EQ(KitMidi_Pause(), 0);
        EXPECT_EQ(KitMidi_Restart(), 0);
        KitMidi_Stop();
    }
}

TEST_F(KitMidiTest, AFloodOfNotesAtOneTickIsTakenAndStillSounds) {
    // 50,000 notes struck at tick 0 and released half a second later, in a
    // 1 s song (100 events a millisecond, the most a file may have): the
    // first notes sound, the mixer goes on past the loop, and a stop silences
    // every note that did start.
    Track flood;
    flood.Ev(0, {0xC0, 0});
    for (int i = 0; i < 49999; ++i) flood.Ev(0, {0x90, uint8_t(40 + i % 40), 100});
    flood.Ev(480, {0x80, 40, 0});
    for (int i = 0; i < 49999; ++i) flood.Ev(0, {0x80, uint8_t(40 + i % 40), 0});
    flood.End(480);
    Add(6, File({flood}, 480, 0));
    KitMidi_SetMasterVolume(0);
    ASSERT_EQ(KitMidi_Play(6, 0, 0), 0);
    EXPECT_GT(Rms(Pull(300)), kAudible);
    Pull(1200);  // past the end: the second pass floods again
    KitMidi_Stop();
    EXPECT_LT(Rms(Pull(100)), kSilent);
}

TEST_F(KitMidiTest, TheCapOnEventsIsForEachMixedBlockNotTheWholeSong) {
    // A chord of 100 notes struck every 50 ms and let go 25 ms later: 200
    // events a chord, far below the cap in any one block, but past 2,048
    // events after half a second. The chords a second after that still sound.
    Track chords;
    chords.Ev(0, {0xC0, 0});
    for (int c = 0; c < 40; ++c) {
        for (int i = 0; i < 100; ++i) chords.Ev(i == 0 && c > 0 ? 24 : 0, {0x90, uint8_t(40 + i % 40), 100});
        for (int i = 0; i < 100; ++i) chords.Ev(i == 0 ? 24 : 0, {0x80, uint8_t(40 + i % 40), 0});
    }
    chords.End(0);
    Add(7, File({chords}, 480, 0));
    KitMidi_SetMasterVolume(0);
    ASSERT_EQ(KitMidi_Play(7, 0, 0), 0);
    Pull(1500);
    EXPECT_GT(Rms(Pull(300)), kAudible);
    KitMidi_Stop();
}

TEST_F(KitMidiTest, DamagedFileIsRefusedAndTheListKeepsItsEntry) {
    Add(3, OneNote(60, 960, 0));
    std::vector<uint8_t> bad = OneNote(60, 960, 0);
    bad.erase(bad.end() - 3, bad.end());  // cut off the end of track; the chunk length now runs past the file
    std::string error;
    EXPECT_EQ(KitMidi_AddListFromMemory(bad.data(), bad.size(), 3, &error), -1);
    EXPECT_FALSE(error.empty());
    uint8_t info[36];
    ASSERT_EQ(KitMidi_GetSmfInformation(info, 36, 3), 0);
    EXPECT_EQ(Field(info, 4), 1000);
    EXPECT_EQ(KitMidi_DeleteListItem(3), 0);
    EXPECT_EQ(KitMidi_GetSmfInformation(info, 36, 3), -1);
    EXPECT_EQ(KitMidi_Play(3, 0, 0), -1);
}

// Registered files are held in the sound memory budget, and entries that
// register the same file (a game naming one song in every BGM row) share one
// copy: the budget is charged once.
TEST_F(KitMidiTest, RegisteredFilesShareOneCopyInsideTheSoundBudget) {
    const std::vector<uint8_t> a = OneNote(60, 960, 0), b = OneNote(64, 960, 0), c = OneNote(67, 960, 0);
    ASSERT_EQ(a.size(), b.size());
    const int64_t before = Snd_LiveMemory();
    Snd_SetMemoryBudget(before + static_cast<int64_t>(2 * a.size()));
    for (int id = 1; id <= 200; ++id) {
        SCOPED_TRACE(id);
        ASSERT_EQ(KitMidi_AddListFromMemory(a.data(), a.size(), id), 0);
    }
    EXPECT_EQ(Snd_LiveMemory() - before, static_cast<int64_t>(a.size()));
    ASSERT_EQ(KitMidi_AddListFromMemory(b.data(), b.size(), 300), 0);
    EXPECT_EQ(Snd_LiveMemory() - before, static_cast<int64_t>(2 * a.size()));
    // A third file does not fit: refused with the reason, the list as it was.
    std::string error;
    EXPECT_EQ(KitMidi_AddListFromMemory(c.data(), c.size(), 301, &error), -1);
    EXPECT_NE(error.find("budget"), std::string::npos) << error;
    EXPECT_EQ(KitMidi_Play(301, 0, 0), -1);
    EXPECT_EQ(KitMidi_Play(200, 0, 0), 0);
    KitMidi_Stop();
    // Charged while any entry holds it.
    for (int id = 1; id < 200; ++id) KitMidi_DeleteListItem(id);
    EXPECT_EQ(Snd_LiveMemory() - before, static_cast<int64_t>(2 * a.size()));
    KitMidi_ClearList();
    EXPECT_EQ(Snd_LiveMemory(), before);
    Snd_SetMemoryBudget(0);
}

TEST(KitMidiLookup, SoundFontComesFromTheEnvironmentThenTheSystem) {
    const std::filesystem::path dir = PlatTempDir("midi_soundfont");
    std::FILE* f = std::fopen((dir / "Music.SF2").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const char* old = std::getenv("VORN_SOUNDFONT");
    std::string saved = old ? old : "";
    unsetenv("VORN_SOUNDFONT");
    EXPECT_EQ(KitMidi_FindSoundFont(), KitMidi_SystemSoundFont());
    setenv("VORN_SOUNDFONT", (dir / "Music.SF2").c_str(), 1);
    EXPECT_EQ(KitMidi_FindSoundFont(), (dir / "Music.SF2").string());
    setenv("VORN_SOUNDFONT", dir.c_str(), 1);  // a folder is no SoundFont file
    EXPECT_EQ(KitMidi_FindSoundFont(), KitMidi_SystemSoundFont());
    if (old) setenv("VORN_SOUNDFONT", saved.c_str(), 1);
    else unsetenv("VORN_SOUNDFONT");
    std::string error;
    EXPECT_EQ(KitMidi_Open((dir / "Music.SF2").string(), &error), -1);  // an empty file is no SoundFont
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(KitMidi_IsOpen());
    std::filesystem::remove_all(dir);
}

// A FIFO handed over by name is refused at once instead of blocking the start.
TEST(KitMidiLookup, AFifoIsNoSoundFont) {
    const std::filesystem::path dir = PlatTempDir("midi_soundfont_fifo");
    ASSERT_EQ(::mkfifo((dir / "B.sf2").c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(KitMidi_Open((dir / "B.sf2").string(), &error), -1);
    EXPECT_FALSE(KitMidi_IsOpen());
    std::filesystem::remove_all(dir);
}

// A game's SoundFont 3 is charged its compressed samples' decoding tables
// with its samples, and refused with its reason when a sample's setup header
// is past the decoder's bounds. By hand: sixteen books of 65,536 entries at
// 16 bytes, 84 for the residue, 9,600 bytes of samples (4,800 frames):
// 16,786,900 bytes, 17 MiB rounded up, past a budget of 8 MiB.
TEST(KitMidiGameFont, ACompressedSamplesTablesAreChargedOrItsHeaderRefused) {
    const std::filesystem::path dir = PlatTempDir("midi_sf3_tables");
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(4800, 1, 48000, 440.0), 1, 48000);
    const std::vector<uint8_t> bigTables =
        VorbisSetupWriter_Swap(tone, VorbisSetupWriter_Header(std::vector<VorbisBookPlan>(16, VorbisBookPlan{1, 65536})));
    const struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        int result;
        const char* reason;
    } cases[] = {
        {"tables past the budget", bigTables, KITMIDI_OVER_BUDGET,
         "the SoundFont \"a.sf3\" needs 17 MiB for its samples and their decoding tables, past the memory budget for "
         "sounds (8 MiB, VORN_SOUND_MEMORY_MB)"},
        {"a codebook of eight million entries", VorbisSetupWriter_HugeBookStream(), -1,
         "the SoundFont \"a.sf3\" could not be loaded (a compressed sample's Vorbis setup header declares codebooks "
         "past any encoder's)"},
    };
    Snd_SetMemoryBudget(int64_t{8} << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundFontPlan plan;
        plan.vorbisStreams = {c.stream};
        plan.vorbisFrames = 4800;
        const std::string path = (dir / "a.sf3").string();
        ASSERT_TRUE(Writer_WriteSoundFont(path, plan));
        std::string error;
        EXPECT_EQ(KitMidi_OpenGameFont(std::fopen(path.c_str(), "rb"), "a.sf3", &error), c.result);
        EXPECT_EQ(error, c.reason);
        EXPECT_FALSE(KitMidi_IsOpen());
    }
    Snd_SetMemoryBudget(0);
    std::filesystem::remove_all(dir);
}

}  // namespace
