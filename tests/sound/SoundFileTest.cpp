#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "SoundTestFixture.h"
#include "platform/audio/SoundData.h"
#include "sound/MidiBridge.h"
#include "support/FileEvents.h"

// Eleven calls of one kind use the ten scratch rows after the fixed ones in
// turn and then the first again; only the row written last keeps its name.
TEST_F(SoundTest, ScratchRowsFormARing) {
    for (int i = 0; i < 11; ++i) WriteTone("se" + std::to_string(i) + ".wav", 480);
    const int fixed = g_System.fixedSoundCount[2];
    for (int i = 0; i < 11; ++i) {
        const std::string name = "se" + std::to_string(i) + ".wav\n80\n150";
        const int row = g_SoundManager.PlayFile(2, 0, 0, 100, 100, 0, name);
        EXPECT_EQ(row, fixed + i % 10) << i;
        EXPECT_EQ(g_SystemDB.DB_ReadString(3, row, 0), "se" + std::to_string(i) + ".wav");
        EXPECT_EQ(g_SystemDB.DB_ReadInt(3, row, 1), 80);
        EXPECT_EQ(g_SystemDB.DB_ReadInt(3, row, 2), 150);
        EXPECT_EQ(g_System.fileSoundVolume, 80);
        EXPECT_NE(g_SoundManager.entryHandles[2][row], 0);
        const int before = fixed + (i + 9) % 10;
        EXPECT_EQ(g_SystemDB.DB_ReadString(3, before, 0), "") << i;
    }
    EXPECT_EQ(g_System.addedSoundCount[2], 1);
}

// A list shorter than its ring grows to hold the row.
TEST_F(SoundTest, ScratchRowGrowsAShortList) {
    WriteTone("x.wav", 480);
    SetRows(3, 11);
    g_System.addedSoundCount[2] = 5;
    EXPECT_EQ(g_SoundManager.PlayFile(2, 0, 0, 100, 100, 0, "x.wav"), 6);
    EXPECT_EQ(g_SystemDB.DB_GetDataCount(3), 11);
    g_System.addedSoundCount[2] = 9;
    g_System.fixedSoundCount[2] = 5;
    EXPECT_EQ(g_SoundManager.PlayFile(2, 0, 0, 100, 100, 0, "x.wav"), 14);
    EXPECT_EQ(g_SystemDB.DB_GetDataCount(3), 15);
}

TEST_F(SoundTest, NameLines) {
    WriteTone("m.wav", 48000);
    struct Case {
        const char* name;
        int result;  // -1 or the row
        int volume;
        int pitch;
        int loop;
    };
    const int row = g_System.fixedSoundCount[0];
    const Case cases[] = {
        {"", -1, 0, 0, 0},
        {"a\nb", -1, 0, 0, 0},
        {"\n80", -1, 0, 0, 0},
        {"m.wav", row, 70, 90, 5},
        {"m.wav\r\n80", row, 80, 90, 5},
        {"m.wav\n 60x\n-150\n 1200\n7", row, 60, -150, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_System.addedSoundCount[0] = 0;
        EXPECT_EQ(g_SoundManager.PlayFile(0, 0, 5, 70, 90, 0, c.name), c.result);
        if (c.result < 0) continue;
        EXPECT_EQ(g_SystemDB.DB_ReadString(1, row, 0), "m.wav");
        EXPECT_EQ(g_SystemDB.DB_ReadInt(1, row, 1), c.volume);
        EXPECT_EQ(g_SystemDB.DB_ReadInt(1, row, 2), c.pitch);
        EXPECT_EQ(g_SystemDB.DB_ReadInt(1, row, 3), c.loop);
    }
}

// Naming the BGM that plays only moves its volume and pitch.
TEST_F(SoundTest, PlayingBgmByNameOnlyChangesLevel) {
    WriteTone("m.wav", 48000);
    const int row = g_SoundManager.PlayFile(0, 0, 0, 100, 100, 0, "m.wav");
    g_SoundManager.Play(0, row, 0, 0, -1);
    const int h = g_SoundManager.bgmHandle;
    ASSERT_NE(h, 0);
    EXPECT_EQ(g_SoundManager.PlayFile(0, 0, 0, 40, 200, 0, "m.wav\n40\n200"), SOUND_FILE_HANDLED);
    EXPECT_EQ(g_SoundManager.bgmHandle, h);
    EXPECT_EQ(KitSound_GetFrequency(h), 96000);
    g_SoundManager.UpdateFade();
    g_SoundManager.UpdateFade();
    EXPECT_EQ(KitSound_GetVolume(h), 100);  // 40 % x 2.5
}

TEST_F(SoundTest, InitializeStopsAndResets) {
    WriteTone("m.wav", 48000);
    WriteTone("w.wav", 48000);
    g_SoundManager.Play(0, g_SoundManager.PlayFile(0, 0, 0, 100, 100, 0, "m.wav"), 0, 0, -1);
    g_SoundManager.Play(1, g_SoundManager.PlayFile(1, 0, 0, 100, 100, 0, "w.wav"), 0, 0, -1);
    ASSERT_NE(g_SoundManager.bgmHandle, 0);
    ASSERT_NE(g_SoundManager.bgsHandle, 0);
    EXPECT_EQ(g_SoundManager.PlayFile(0, 0, 0, 100, 100, 0, "INITIALIZE"), SOUND_FILE_HANDLED);
    EXPECT_EQ(g_SoundManager.bgmHandle, 0);
    EXPECT_EQ(g_SoundManager.bgsHandle, 0);
    EXPECT_EQ(g_Screen.bgmNumber, -1);
    EXPECT_EQ(g_Screen.bgsNumber, -1);
    EXPECT_TRUE(g_SoundNameCache[0].empty());
    EXPECT_FALSE(g_SoundManager.listsPreloaded);
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
    // Anything else is a file name.
    g_System.errorText.clear();
    EXPECT_GE(g_SoundManager.PlayFile(0, 0, 0, 100, 100, 0, "INITIALIZE\r"), 0);
    EXPECT_NE(g_System.errorText.find("Data/INITIALIZE"), std::string::npos) << g_System.errorText;
}

// Games of version 2.10 and older play 100 % as kit volume 100; a reset in the
// middle of a frame keeps that until the next fade update.
TEST_F(SoundTest, InitializeKeepsTheVolumeScaleOfOldGames) {
    g_GameData.Value(VAL_DATA_VERSION) = 210;
    WriteTone("se.wav", 480);
    g_SoundManager.UpdateFade();
    ASSERT_EQ(g_SoundManager.volumeScale, 1.0);
    EXPECT_EQ(g_SoundManager.PlayFile(0, 0, 0, 100, 100, 0, "INITIALIZE"), SOUND_FILE_HANDLED);
    EXPECT_EQ(g_SoundManager.volumeScale, 1.0);
    const int row = g_SoundManager.PlayFile(2, 0, 0, 100, 100, 0, "se.wav");
    ASSERT_GE(row, 0);
    g_SoundManager.Play(2, row, 0, 0, 0);
    const int h = g_SoundManager.entryHandles[2][row];
    ASSERT_NE(h, 0);
    EXPECT_EQ(KitSound_GetVolume(h), 100);
}

TEST_F(SoundTest, BadFilesAreReported) {
    WriteTone("ok.wav", 480);
    WriteBytes("junk.png", {0x89, 'P', 'N', 'G', 0, 1, 2, 3});
    SetRow(0, 0, "missing.ogg");
    SetRow(0, 1, "");
    SetRow(1, 0, "wind.MID.ogg");
    SetRow(2, 0, "ping.mid");
    WriteTone("wind.MID.ogg", 480);
    WriteTone("ping.mid", 480);
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string expected;
    };
    const Case cases[] = {
        {"missing list file", [] { EXPECT_FALSE(g_SoundManager.LoadFromDB(0, 0)); },
         "Sound File Rear Error\nCannot find System DB Type 1-0:" + g_DataRoot + "missing.ogg"},
        {"empty list name", [] { EXPECT_FALSE(g_SoundManager.LoadFromDB(0, 1)); },
         "Sound File Rear Error\nAttempted to load empty file name for System DB Type \xEF\xBE\x9F" "1-1."},
        {"MIDI as BGS", [] { EXPECT_FALSE(g_SoundManager.LoadFromDB(1, 0)); },
         "Sound File Read Error  BGS set as MIDI\nwind.MID.ogg"},
        {"MIDI as SE", [] { EXPECT_FALSE(g_SoundManager.LoadFromDB(2, 0)); },
         "Sound File Read Error  SE set as MIDI\nping.mid"},
        {"missing named file", [] { g_SoundManager.LoadFromFile(2, 2, "gone.ogg"); },
         "Sound File Rear Error\nCannot locate sound file [Data/gone.ogg]\n"},
        {"image named", [] { g_SoundManager.LoadFromFile(2, 2, "junk.png"); },
         "Sound File Read Error  Shutdown error is possible\nIt is possible that sound file [Data/junk.png] is an "
         "image."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_System.errorText.clear();
        c.act();
        EXPECT_EQ(g_System.errorText.rfind(c.expected, 0), 0u) << g_System.errorText;
    }
    // Nothing of the bad files was loaded; a good one still is.
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
    EXPECT_TRUE(g_SoundNameCache[1].empty());
    g_SoundManager.LoadFromFile(2, 2, "ok.wav");
    EXPECT_EQ(g_SoundNameCache[1].size(), 1u);
    // A failed BGM keeps nothing playing and reports once more on play.
    g_System.errorText.clear();
    g_SoundManager.Play(0, 0, 0, 0, -1);
    EXPECT_EQ(g_SoundManager.bgmHandle, 0);
    EXPECT_FALSE(g_System.errorText.empty());
}

TEST_F(SoundTest, LoopTagScan) {
    struct Case {
        std::string text;
        size_t at;  // where the tags begin in the image
        int start;  // 0: no key
        int end;
    };
    const Case cases[] = {
        {"LOOPSTART=44100 LOOPLENGTH=88200", 40, 44100, 132300},
        {"LOOPSTART=0 LOOPLENGTH=88200", 40, 0, 88200},
        {"LOOPSTART=44100", 40, 44100, 0},
        {"LOOPSTART= 44100", 40, 0, 0},
        {"LOOPSTART=1 LOOPSTART=7", 40, 7, 0},
        {"LOOPSTART=44100", 1001, 0, 0},
        {"LOOPSTART=99999999999 LOOPLENGTH=5", 40, 0, 5},
        {"LOOPSTART=2147483000 LOOPLENGTH=2147483000", 40, 2147483000, 0},
        {"LOOPSTART=12", 995, 12, 0},  // begins inside the first 1000 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.at));
        std::vector<uint8_t> image(c.at, 'x');
        image.insert(image.end(), c.text.begin(), c.text.end());
        Game_SoundManager m;
        m.Sound_ReadOggLoopTags(7, image);
        EXPECT_EQ(m.loopStartSample.count(7) ? m.loopStartSample[7] : 0, c.start);
        EXPECT_EQ(m.loopEndSample.count(7) ? m.loopEndSample[7] : 0, c.end);
    }
}

// Names that would leave the game folder are missing files on every road that
// names a sound: a list row, a file name (BGM and SE), a MIDI file of the BGM
// list. The files are there outside, so a road that let the name through
// would load them.
TEST_F(SoundTest, NamesLeavingTheGameFolderAreMissingFiles) {
    std::vector<int16_t> tone(4800, 2000);
    const std::vector<uint8_t> wave = SoundWriter_Wave(tone, 1, 48000);
    std::filesystem::create_directories(root_ + "/outside");
    for (const char* name : {"/outside/x.wav", "/outside/y.wav", "/abs.wav", "/outside/m.mid"}) {
        FILE* f = fopen((root_ + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(wave.data(), 1, wave.size(), f);
        fclose(f);
    }
    const std::string names[] = {"../outside/x.wav", "..\\outside\\y.wav", root_ + "/abs.wav", "./../outside/x.wav"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SetRow(2, 0, name);
        g_System.errorText.clear();
        EXPECT_FALSE(g_SoundManager.LoadFromDB(2, 0));
        EXPECT_EQ(g_SoundManager.entryHandles[2][0], 0);
        EXPECT_EQ(g_System.errorText.rfind("Sound File Rear Error\nCannot find System DB Type 3-0:", 0), 0u)
            << g_System.errorText;
        for (int kind : {0, 2}) {
            g_System.errorText.clear();
            const int row = g_SoundManager.PlayFile(kind, 0, 0, 100, 100, 0, name);
            ASSERT_GE(row, 0);
            EXPECT_EQ(g_SoundManager.entryHandles[static_cast<size_t>(kind)][row], 0);
            EXPECT_EQ(g_System.errorText.rfind("Sound File Rear Error\nCannot locate sound file [Data/" + name + "]", 0),
                      0u)
                << g_System.errorText;
        }
    }
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
    std::vector<int> flags(3, 0);
    const std::string midi[] = {"../outside/m.mid", "..\\outside\\m.mid", root_ + "/outside/m.mid"};
    Midi_PreloadBgmList(3, [&](int n) { return midi[size_t(n)]; }, flags);
    EXPECT_EQ(flags, (std::vector<int>{-1, -1, -1}));
}

// "%" and ".." inside a part are plain characters of a sound's name: such
// files play on every road (a list row, a file name, a MIDI file of the BGM
// list). A link in the data folder, though, is never followed out of it.
TEST_F(SoundTest, NamesWithPercentOrDotsInsideAPartPlayAndLinksAreMissing) {
    WriteTone("BGM/50%.wav", 480);
    WriteTone("BGS/wind..loop.wav", 480);
    WriteTone("SE/..hit.wav", 480);
    std::filesystem::create_directories(root_ + "/outside");
    WriteTone("../outside/far.wav", 480);
    std::filesystem::create_symlink(root_ + "/outside/far.wav", root_ + "/Data/link.wav");
    const struct Case {
        const char* name;
        bool plays;
    } cases[] = {{"BGM/50%.wav", true}, {"BGS/wind..loop.wav", true}, {"SE/..hit.wav", true}, {"link.wav", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRow(2, 0, c.name);
        g_SoundManager.ReleaseEntry(2, 0);
        g_System.errorText.clear();
        EXPECT_EQ(g_SoundManager.LoadFromDB(2, 0), c.plays);
        EXPECT_EQ(g_SoundManager.entryHandles[2][0] != 0, c.plays);
        EXPECT_EQ(g_System.errorText.empty(), c.plays) << g_System.errorText;
        for (int kind : {0, 2}) {
            g_System.errorText.clear();
            const int row = g_SoundManager.PlayFile(kind, 0, 0, 100, 100, 0, c.name);
            ASSERT_GE(row, 0);
            EXPECT_EQ(g_SoundManager.entryHandles[static_cast<size_t>(kind)][row] != 0, c.plays);
            EXPECT_EQ(g_System.errorText.empty(), c.plays) << g_System.errorText;
        }
    }
    WriteBytes("BGM/50%.mid", {'M', 'T', 'h', 'd'});
    WriteBytes("BGM/a..b.mid", {'M', 'T', 'h', 'd'});
    std::filesystem::create_symlink(root_ + "/Data/BGM/50%.mid", root_ + "/Data/linked.mid");
    std::vector<int> flags(3, 0);
    const std::string midi[] = {"BGM/50%.mid", "BGM/a..b.mid", "linked.mid"};
    Midi_PreloadBgmList(3, [&](int n) { return midi[size_t(n)]; }, flags);
    EXPECT_EQ(flags, (std::vector<int>{1, 1, -1}));
}

// A sound file past 192 MiB is no sound a game ships: it is reported as a
// missing file, without being read (a sparse file of that size takes no disk).
TEST_F(SoundTest, OversizedSoundFilesAreReportedMissing) {
    WriteTone("big.wav", 480);
    std::filesystem::resize_file(root_ + "/Data/big.wav", (uint64_t{192} << 20) + 1);
    WriteTone("fits.wav", 480);
    g_System.errorText.clear();
    g_SoundManager.LoadFromFile(2, 2, "big.wav");
    EXPECT_EQ(g_System.errorText.rfind("Sound File Rear Error\nCannot locate sound file [Data/big.wav]", 0), 0u)
        << g_System.errorText;
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
    SetRow(2, 0, "big.wav");
    g_System.errorText.clear();
    EXPECT_FALSE(g_SoundManager.LoadFromDB(2, 0));
    EXPECT_EQ(g_System.errorText.rfind("Sound File Rear Error\nCannot find System DB Type 3-0:", 0), 0u)
        << g_System.errorText;
    g_SoundManager.LoadFromFile(2, 2, "fits.wav");
    EXPECT_EQ(KitSound_GetHandleCount(), 1);
}

// A file the kit refuses is read once: every later play of it, under any
// name or link of it, fails as the first did (the same report on a BGM's
// play) without opening it, until the file changes. A load that failed for
// want of memory is no refusal of the file: the next play reads it again.
TEST_F(SoundTest, ARefusedFileIsReadOnceUnderEveryNameUntilItChanges) {
    namespace fs = std::filesystem;
    WriteBytes("BGM/bad.ogg", std::vector<uint8_t>(100000, 'x'));
    fs::create_hard_link(root_ + "/Data/BGM/bad.ogg", root_ + "/Data/BGM/link.ogg");
    fs::create_directories(root_ + "/Data/Other");
    fs::create_hard_link(root_ + "/Data/BGM/bad.ogg", root_ + "/Data/Other/far.ogg");
    WriteBytes("SE/bad.wav", std::vector<uint8_t>(50000, 'y'));
    WriteBytes("SE/big.wav", SoundWriter_Wave(std::vector<int16_t>(48000, 1000), 1, 48000));
    FileEvents opens({root_ + "/Data/BGM", root_ + "/Data/Other", root_ + "/Data/SE"}, IN_OPEN | IN_CLOSE);
    ASSERT_TRUE(opens.Ok());
    const std::string report = "Could not load Sound Data\n";
    const auto opened = [&] {
        return opens.Count("bad.ogg", IN_OPEN) + opens.Count("link.ogg", IN_OPEN) + opens.Count("far.ogg", IN_OPEN);
    };
    const char* names[] = {"BGM/bad.ogg", "BGM/link.ogg", "bgm/BAD.OGG", "Other/far.ogg", "BGM\\bad.ogg"};
    for (int round = 0; round < 3; ++round) {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            g_System.errorText.clear();
            g_SoundManager.Play(0, g_SoundManager.PlayFile(0, 0, 0, 100, 100, 0, name), 0, 0, -1);
            EXPECT_EQ(g_SoundManager.bgmHandle, 0);
            EXPECT_EQ(g_System.errorText.rfind(report, 0), 0u) << g_System.errorText;
        }
    }
    EXPECT_EQ(opened(), 1);
    // As a sound effect (decoded whole) and as a list row, as often.
    for (int round = 0; round < 3; ++round) {
        g_SoundManager.LoadFromFile(2, 2, "SE/bad.wav");
        SetRow(2, 0, "SE/bad.wav");
        EXPECT_FALSE(g_SoundManager.LoadFromDB(2, 0));
    }
    EXPECT_EQ(opens.Count("bad.wav", IN_OPEN), 1);
    EXPECT_EQ(KitSound_GetHandleCount(), 0);

    // Rewritten as a sound: read again, and it plays.
    const std::vector<float> tone = SoundWriter_Sine(4800, 1, 48000, 440.0);
    WriteBytes("BGM/bad.ogg", SoundWriter_Vorbis(tone, 1, 48000));
    const int written = opened();  // the write's own open
    g_SoundManager.Play(0, g_SoundManager.PlayFile(0, 0, 0, 100, 100, 0, "BGM/link.ogg"), 0, 0, -1);
    EXPECT_NE(g_SoundManager.bgmHandle, 0);
    EXPECT_EQ(opened(), written + 1);

    // No memory for it: not remembered, the next play reads it again.
    Snd_SetMemoryBudget(1000);
    g_SoundManager.LoadFromFile(2, 3, "SE/big.wav");
    g_SoundManager.LoadFromFile(2, 3, "SE/big.wav");
    EXPECT_EQ(opens.Count("big.wav", IN_OPEN), 2);
    EXPECT_TRUE(g_SoundNameCache[1].empty());
    Snd_SetMemoryBudget(0);
    g_SoundManager.LoadFromFile(2, 3, "SE/big.wav");
    EXPECT_EQ(opens.Count("big.wav", IN_OPEN), 3);
    EXPECT_EQ(g_SoundNameCache[1].size(), 1u);
    EXPECT_FALSE(opens.Overflowed());
}

// A refused file rewritten in place at its own size (the same file, the same
// length, new bytes) is read again, and plays: what tells the new bytes from
// the refused ones is when the file changed, whether the rewrite moved its
// modification time or a copy that keeps times set it back (then its change
// time alone tells).
TEST_F(SoundTest, ARefusedFileRewrittenAtItsOwnSizeIsReadAgain) {
    const std::vector<uint8_t> tone = SoundWriter_Wave(std::vector<int16_t>(4800, 1000), 1, 48000);
    const struct Case {
        const char* name;
        bool modifiedSetBack;
    } cases[] = {
        {"SE/moved.wav", false},
        {"SE/setback.wav", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root_ + "/Data/" + c.name;
        WriteBytes(c.name, std::vector<uint8_t>(tone.size(), 'x'));
        struct stat refused {};
        ASSERT_EQ(stat(path.c_str(), &refused), 0);
        for (int round = 0; round < 2; ++round) g_SoundManager.LoadFromFile(2, 2, c.name);
        ASSERT_TRUE(g_SoundNameCache[1].empty());
        // Past the step of the file system's clock, so the rewrite's times differ.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        WriteBytes(c.name, tone);
        if (c.modifiedSetBack) {
            const struct timespec times[2] = {refused.st_atim, refused.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        struct stat rewritten {};
        ASSERT_EQ(stat(path.c_str(), &rewritten), 0);
        ASSERT_EQ(rewritten.st_ino, refused.st_ino);
        ASSERT_EQ(rewritten.st_size, refused.st_size);
        ASSERT_NE(rewritten.st_ctim.tv_nsec + rewritten.st_ctim.tv_sec * 1000000000LL,
                  refused.st_ctim.tv_nsec + refused.st_ctim.tv_sec * 1000000000LL);
        ASSERT_EQ(rewritten.st_mtim.tv_nsec == refused.st_mtim.tv_nsec &&
                      rewritten.st_mtim.tv_sec == refused.st_mtim.tv_sec,
                  c.modifiedSetBack);
        g_SoundManager.LoadFromFile(2, 2, c.name);
        EXPECT_EQ(g_SoundNameCache[1].count(std::string("Data/") + c.name), 1u);
        g_SoundManager.ReleaseUnused(true);
    }
}

// The list of refused files is bounded: the 4,097th starts it again, so the
// files before it are read once more (and then kept again).
TEST_F(SoundTest, TheListOfRefusedFilesStartsAgainPastItsBound) {
    const int files = 4097;
    for (int i = 0; i < files; ++i) WriteBytes("SE/" + std::to_string(i) + ".wav", {'n', 'o'});
    FileEvents opens({root_ + "/Data/SE"}, IN_OPEN | IN_CLOSE);
    ASSERT_TRUE(opens.Ok());
    for (int i = 0; i < files; ++i) {
        g_SoundManager.LoadFromFile(2, 2, "SE/" + std::to_string(i) + ".wav");
        if (i % 256 == 0) opens.Count({}, 0);  // takes the events in before the kernel's queue runs over
    }
    for (const char* name : {"SE/4096.wav", "SE/0.wav", "SE/0.wav", "SE/4095.wav"})
        g_SoundManager.LoadFromFile(2, 2, name);
    EXPECT_EQ(opens.Count("4096.wav", IN_OPEN), 1);
    EXPECT_EQ(opens.Count("0.wav", IN_OPEN), 2);
    EXPECT_EQ(opens.Count("4095.wav", IN_OPEN), 2);
    EXPECT_EQ(opens.Count("1.wav", IN_OPEN), 1);
    EXPECT_FALSE(opens.Overflowed());
}
