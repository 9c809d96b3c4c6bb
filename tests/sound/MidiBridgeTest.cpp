/*
 * Tests the MIDI bridge in three parts: which file names it takes for MIDI, that every call is
 * harmless with no player loaded, and how the BGM preload registers files and flags entries. The
 * preload tests use a fixture that makes a fresh folder both the working directory and the data
 * folder, and saves the shared globals it changes. The preload fills a caller's flag vector by
 * entry index, registers each found file as MIDI entry index plus one, and leaves an error report
 * in the shared system state.
 */
#include "sound/MidiBridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "data/FileHandle.h"
#include "gamedata/DataFolders.h"
#include "platform/audio/KitSound.h"
#include "platform/midi/KitMidi.h"
#include "platform/midi/MidiTestFiles.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace {

// Per these cases, only all-lower or all-upper ".mid" endings count, and a bare ".mid" does not.
// One trailing space is still taken but two are not, and ".midi" passes.
TEST(MidiBridge, OnlyLowerOrUpperMidEndingsNameAMidiFile) {
    struct Case {
        const char* path;
        bool midi;
    } cases[] = {
        {"BGM/a.mid", true}, {"BGM/a.MID", true}, {"BGM/a.mid ", true}, {"BGM/a.Mid", false},
        {"BGM/a.mId", false}, {"BGM/a.ogg", false}, {".mid", false},    {"a.mid", true},
        {"BGM/a.midi", true}, {"BGM/a.mid  ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Midi_IsMidiPath(c.path), c.midi);
    }
}

// With the library unloaded, every call must return without effect, and both queries give 0.
TEST(MidiBridge, WithoutAPlayerEveryOperationIsANoOp) {
    Midi_UnloadLibrary();
    std::vector<uint8_t> f = midi_test::OneNote(60, 960, 0);
    Midi_AddListFromMemory(f.data(), f.size(), 1);
    Midi_Play(1, 0, 0);
    Midi_SetMasterVolume(0);
    Midi_SetMasterTempo(1.0f);
    Midi_Pause();
    Midi_Restart();
    Midi_Stop();
    Midi_ClearList();
    EXPECT_EQ(Midi_GetPosition(), 0);
    EXPECT_EQ(Midi_GetLength(1), 0);
}

// A game folder with BGM files in it, the error log written into it too.
class MidiPreloadTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path oldCwd;
    std::string oldDataDir;
    std::string oldDataRoot;

    // The folder name carries the process id, and any leftover from an earlier run is removed
    // before use.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("vorn_midi_preload_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "BGM");
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        oldDataDir = g_DataDirName;
        oldDataRoot = g_DataRoot;
        g_DataDirName = dir.string() + "/";
        g_DataRoot = g_DataDirName;
        g_System.sceneState = SCENE_RUNNING;
        g_System.titleReentry = 0;
        g_System.errorText.clear();
    }
    // This resets g_MidiAvailable to 1 because a test sets it to 0, and restores the working
    // directory before deleting the folder it points into.
    void TearDown() override {
        Midi_UnloadLibrary();
        g_MidiAvailable = 1;
        g_DataDirName = oldDataDir;
        g_DataRoot = oldDataRoot;
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(MidiPreloadTest, RegistersFoundFilesUnderEntryPlusOneAndFlagsMissingOnes) {
    if (!Midi_LoadLibrary({})) GTEST_SKIP() << "no General MIDI SoundFont installed";
    Write("BGM/Title.mid", midi_test::OneNote(60, 960, 480));      // 1500 ms
    Write("BGM/Field.MID", midi_test::OneNote(60, 1920, 0));      // 2000 ms
    std::vector<std::string> names = {"BGM/Title.mid", "BGM/Town.ogg", "BGM/Field.MID", "BGM/Cave.Mid",
                                      "BGM/Lost.mid",  "BGM/a.mid ",   "", "BGM/Gone.mid"};
    // The two slots past the names must stay 0, which shows the preload writes only the entries it
    // is given.
    std::vector<int> flags(names.size() + 2, 0);
    g_MidiAvailable = 1;
    int handlesBefore = File_LiveHandleCount();
    Midi_PreloadBgmList(int(names.size()), [&](int n) { return names[size_t(n)]; }, flags);
    // Flags are 1 for a found MIDI file, 0 for a name that is not MIDI or is empty, and -1 for a
    // MIDI name whose file is missing, "a.mid " included.
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 1, 0, -1, -1, 0, -1, 0, 0}));
    // An equal count shows the preload closes every file it opens, found or not.
    EXPECT_EQ(File_LiveHandleCount(), handlesBefore);
    EXPECT_EQ(Midi_GetLength(1), 1500);
    EXPECT_EQ(Midi_GetLength(3), 2000);
    EXPECT_EQ(Midi_GetLength(2), 0);
    // The last missing entry's report, with its entry number and bare file name.
    EXPECT_EQ(g_System.errorText, "MIDI Read Error\n[Initialize] Cannot locate MIDI file type 1-7:Gone.mid \n\n");

    // Played through the bridge, the music reaches the mixer.
    Midi_SetMasterVolume(0);
    // Field.MID, entry 2, was registered as MIDI entry 3.
    Midi_Play(3, 0, 0);
    std::vector<float> out(4800 * 2);
    Plat_SoundPull(out.data(), 4800);
    double energy = 0;
    for (float x : out) energy += double(x) * x;
    EXPECT_GT(energy, 0.01);
    // Pulling 4800 frames should move the position to about 100 ms, within 30 ms either way.
    EXPECT_NEAR(Midi_GetPosition(), 100, 30);
    Midi_Stop();
    // After Stop, the next pull must be pure silence.
    Plat_SoundPull(out.data(), 4800);
    for (float x : out) ASSERT_EQ(x, 0.0f);
}

TEST_F(MidiPreloadTest, WithoutMidiAvailableFilesAreOnlyCheckedAndClosed) {
    Write("BGM/Title.mid", midi_test::OneNote(60, 960, 0));
    std::vector<int> flags(2, 0);
    // With MIDI off, the preload still checks each name and flags it, but registers nothing.
    g_MidiAvailable = 0;
    int handlesBefore = File_LiveHandleCount();
    std::vector<std::string> names = {"BGM/Title.mid", "BGM/None.mid"};
    Midi_PreloadBgmList(2, [&](int n) { return names[size_t(n)]; }, flags);
    EXPECT_EQ(flags, (std::vector<int>{1, -1}));
    EXPECT_EQ(File_LiveHandleCount(), handlesBefore);
}

}  // namespace
