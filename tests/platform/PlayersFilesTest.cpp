// Which files at the top of a game's own folder the player wrote itself: the
// bytes the folder's measure leaves out are the player's alone, whatever name
// a game gives its own files, and the record survives the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/TempDir.h"
#include "platform/KitTime.h"
#include "platform/PlayersFiles.h"

namespace fs = std::filesystem;

namespace {

class PlayersFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder);
        PlayersFiles_Open(folder + "/", dir.Path(), "own.own");
    }
    void TearDown() override { PlayersFiles_Close(); }

    // What the player writes, as its writers do: the file, then the note.
    void PlayerWrites(const std::string& name, const std::string& bytes, uint64_t ownBytes = UINT64_MAX) {
        dir.Write("own/" + name, bytes);
        PlayersFiles_Wrote(folder + "/" + name, ownBytes);
    }
    void PlayerAppends(const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary | std::ios::app) << bytes;
        PlayersFiles_Appended(folder + "/" + name, bytes.size());
    }
    // What a game writes: the file alone.
    void GameWrites(const std::string& name, const std::string& bytes) { dir.Write("own/" + name, bytes); }

    static uint64_t Own(const std::string& name, uint64_t size) { return PlayersFiles_OwnBytes(name, size); }

    TempDir dir;
    const std::string folder = dir / "own";
};

}  // namespace

TEST_F(PlayersFilesTest, OnlyWhatThePlayerWroteIsItsOwn) {
    PlayerWrites("ScreenShot_2026_1215_12_00_00.png", std::string(5000, 'p'));
    PlayerWrites("Game.ini", std::string(300, 's') + std::string(100, 'k'), 300);  // 100 bytes of kept lines
    GameWrites("ScreenShot_1000_0101_00_00_00.png", std::string(5000, 'g'));
    GameWrites("Log.txt", "a game's log");
    EXPECT_EQ(Own("ScreenShot_2026_1215_12_00_00.png", 5000), 5000u);
    EXPECT_EQ(Own("Game.ini", 400), 300u);
    EXPECT_EQ(Own("ScreenShot_1000_0101_00_00_00.png", 5000), 0u);
    EXPECT_EQ(Own("Log.txt", 12), 0u);
    // At another size than the player left it, none of it is the player's.
    EXPECT_EQ(Own("ScreenShot_2026_1215_12_00_00.png", 6000), 0u);
    // A game's rewrite of the player's file, then the player's own rewrite.
    GameWrites("Game.ini", std::string(1 << 20, 'g'));
    EXPECT_EQ(Own("Game.ini", 1 << 20), 0u);
    PlayerWrites("Game.ini", std::string(320, 's'));
    EXPECT_EQ(Own("Game.ini", 320), 320u);
    // Only the folder's top is recorded: below it, and elsewhere, nothing.
    PlayerWrites("Save/SaveData01.sav", "s");
    EXPECT_EQ(Own("SaveData01.sav", 1), 0u);
    dir.Write("other/Game.ini", "x");
    PlayersFiles_Wrote(dir / "other/Game.ini");
    EXPECT_EQ(Own("Game.ini", 320), 320u);
    PlayersFiles_Wrote(folder + "/missing.txt");
    EXPECT_EQ(Own("missing.txt", 0), 0u);
}

TEST_F(PlayersFilesTest, AppendsAreThePlayersOnlyOnWhatItLeft) {
    // The log the player starts and goes on with.
    PlayerAppends("Game_ErrorLog.txt", std::string(100, 'a'));
    PlayerAppends("Game_ErrorLog.txt", std::string(50, 'b'));
    EXPECT_EQ(Own("Game_ErrorLog.txt", 150), 150u);
    // A game replaced it: the player's next line does not make it its own.
    GameWrites("Game_ErrorLog.txt", std::string(4 << 20, 'g'));
    PlayerAppends("Game_ErrorLog.txt", std::string(60, 'c'));
    EXPECT_EQ(Own("Game_ErrorLog.txt", (4 << 20) + 60), 0u);
    PlayerAppends("Game_ErrorLog.txt", std::string(60, 'd'));
    EXPECT_EQ(Own("Game_ErrorLog.txt", (4 << 20) + 120), 0u);
    // A game's file of a log's name that the player then appends to.
    GameWrites("Log.txt", std::string(3000, 'g'));
    PlayerAppends("Log.txt", "line\r\n");
    EXPECT_EQ(Own("Log.txt", 3006), 0u);
    // The player's whole rewrite makes it its own again.
    PlayerWrites("Log.txt", "started\r\n");
    PlayerAppends("Log.txt", "line\r\n");
    EXPECT_EQ(Own("Log.txt", 15), 15u);
}

// The record beside the folder holds for the next run; what was deleted or
// rewritten since is dropped; a damaged record is an empty one.
TEST_F(PlayersFilesTest, TheRecordHoldsForTheNextRun) {
    PlayerWrites("ScreenShot_2026_1215_12_00_00.png", std::string(5000, 'p'));
    PlayerWrites("ScreenShot_2026_1215_12_00_01.png", std::string(7000, 'p'));
    PlayerWrites("DebugLog.txt", std::string(900, 'd'));
    PlayerWrites("Game.ini", std::string(400, 's'), 300);
    PlayersFiles_Close();
    EXPECT_EQ(Own("Game.ini", 400), 0u);  // nothing is known while closed
    fs::remove(folder + "/ScreenShot_2026_1215_12_00_01.png");
    GameWrites("DebugLog.txt", std::string(901, 'g'));
    PlayersFiles_Open(folder + "/", dir.Path(), "own.own");
    EXPECT_EQ(Own("ScreenShot_2026_1215_12_00_00.png", 5000), 5000u);
    EXPECT_EQ(Own("Game.ini", 400), 300u);
    EXPECT_EQ(Own("DebugLog.txt", 901), 0u);
    // What was gone when the run opened the record is dropped from it, so a
    // game's later file of that name and size is no one's.
    GameWrites("ScreenShot_2026_1215_12_00_01.png", std::string(7000, 'g'));
    EXPECT_EQ(Own("ScreenShot_2026_1215_12_00_01.png", 7000), 0u);
    PlayersFiles_Close();
    const std::string kept = TempDir::Read(dir / "own.own");
    EXPECT_EQ(kept.find("ScreenShot_2026_1215_12_00_01.png"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("DebugLog.txt"), std::string::npos) << kept;

    // Game.ini (400 bytes) as a record may give it, and damaged records.
    struct Case {
        const char* name;
        std::string text;
        uint64_t own;
    };
    const Case records[] = {
        {"a whole one", "400 300 Game.ini\n", 300},
        {"no numbers", "Game.ini\n", 0},
        {"own bytes past the size", "400 401 Game.ini\n", 0},
        {"a number past 64 bits", "99999999999999999999 400 Game.ini\n", 0},
        {"a sign", "-400 300 Game.ini\n", 0},
        {"a name with a folder", "400 300 ../Game.ini\n", 0},
        {"no name", "400 300 \n", 0},
        {"binary", std::string("\0\xff\n 4 ", 6), 0},
        // Too large to be ours: read as empty, nothing allocated for it.
        {"5 MiB", "400 300 Game.ini\n" + std::string(5 << 20, '\n'), 0},
    };
    for (const Case& c : records) {
        SCOPED_TRACE(c.name);
        dir.Write("own.own", c.text);
        PlayersFiles_Open(folder + "/", dir.Path(), "own.own");
        EXPECT_EQ(Own("Game.ini", 400), c.own);
        PlayersFiles_Close();
    }
}

// The record is kept in memory and written when the player flushes it (once a
// frame, at most every few seconds of the kit's clock, and at its exit): a
// thousand lines of the log cost no write at all until then, a flush with
// nothing new writes nothing, a flush sooner than the interval after the last
// write waits for it, and closing writes what is still owed.
TEST_F(PlayersFilesTest, TheRecordIsWrittenWhenFlushedNotPerLine) {
    struct VirtualClock {
        VirtualClock() { Plat_UseVirtualClock(true); }
        ~VirtualClock() { Plat_UseVirtualClock(false); }
    } clock;
    const std::string record = dir / "own.own";
    for (int i = 0; i < 1000; ++i) PlayerAppends("Game_ErrorLog.txt", "a line of the log\r\n");  // 19 bytes
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(Own("Game_ErrorLog.txt", 19000), 19000u);  // the measure needs no file
    PlayersFiles_Flush();
    EXPECT_EQ(TempDir::Read(record), "19000 19000 Game_ErrorLog.txt\n");
    fs::remove(record);
    Plat_AdvanceVirtualClockUs(PLAYERS_FILES_WRITE_EVERY_US);
    PlayersFiles_Flush();
    EXPECT_FALSE(fs::exists(record)) << "rewritten with nothing new";
    PlayerAppends("Game_ErrorLog.txt", "one more\r\n");
    PlayerWrites("ScreenShot_2026_1215_12_00_00.png", std::string(5000, 'p'));
    EXPECT_FALSE(fs::exists(record));
    PlayersFiles_Flush();
    EXPECT_EQ(TempDir::Read(record),
              "19010 19010 Game_ErrorLog.txt\n5000 5000 ScreenShot_2026_1215_12_00_00.png\n");
    // A line a frame: the record waits out the interval since its last write.
    const std::string written = TempDir::Read(record);
    for (int frame = 1; frame < 180; ++frame) {
        PlayerAppends("Game_ErrorLog.txt", "a line\r\n");  // 8 bytes
        Plat_AdvanceVirtualClockUs(16667);
        PlayersFiles_Flush();
        ASSERT_EQ(TempDir::Read(record), written) << frame;
    }
    PlayerAppends("Game_ErrorLog.txt", "a line\r\n");
    Plat_AdvanceVirtualClockUs(16667);
    PlayersFiles_Flush();
    EXPECT_EQ(TempDir::Read(record),
              "20450 20450 Game_ErrorLog.txt\n5000 5000 ScreenShot_2026_1215_12_00_00.png\n");
    // At the exit (or before a relaunch) what is owed goes at once.
    PlayerAppends("Game_ErrorLog.txt", "the last\r\n");
    PlayersFiles_Flush();
    EXPECT_EQ(TempDir::Read(record).rfind("20450 ", 0), 0u);
    PlayersFiles_FlushNow();
    EXPECT_EQ(TempDir::Read(record),
              "20460 20460 Game_ErrorLog.txt\n5000 5000 ScreenShot_2026_1215_12_00_00.png\n");
    PlayerAppends("Game_ErrorLog.txt", "after\r\n");
    PlayersFiles_Close();
    EXPECT_EQ(TempDir::Read(record),
              "20467 20467 Game_ErrorLog.txt\n5000 5000 ScreenShot_2026_1215_12_00_00.png\n");
}

// A run removes the last run's log before it starts its own: the record
// forgets the old one, and the new log's lines are the player's again.
TEST_F(PlayersFilesTest, ALogRemovedAndStartedAgainIsThePlayers) {
    PlayerAppends("Game_ErrorLog.txt", std::string(113, 'a'));
    PlayersFiles_Close();
    PlayersFiles_Open(folder + "/", dir.Path(), "own.own");
    ASSERT_EQ(Own("Game_ErrorLog.txt", 113), 113u);
    fs::remove(folder + "/Game_ErrorLog.txt");
    PlayersFiles_Removed(folder + "/Game_ErrorLog.txt");
    PlayerAppends("Game_ErrorLog.txt", std::string(60, 'b'));
    EXPECT_EQ(Own("Game_ErrorLog.txt", 60), 60u);
    // A removal that failed: what stayed counts whole, as the game's.
    GameWrites("Log.txt", std::string(30, 'g'));
    PlayersFiles_Removed(folder + "/Log.txt");
    PlayerAppends("Log.txt", "line\r\n");
    EXPECT_EQ(Own("Log.txt", 36), 0u);
    PlayersFiles_Close();
    EXPECT_EQ(TempDir::Read(dir / "own.own"), "60 60 Game_ErrorLog.txt\n");
}
