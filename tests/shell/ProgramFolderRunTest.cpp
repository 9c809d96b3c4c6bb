#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/TempDir.h"
#include "gamedata/GameData.h"
#include "writer/DataFileSeal.h"
#include "writer/GameFolderWriter.h"

namespace fs = std::filesystem;

namespace {

// A player with a program folder of its own (dir/prog, a link to or a copy of
// the built player), so a run can show what it reads or writes beside itself.
class ProgramFolderRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(prog);
        std::error_code ec;
        fs::create_hard_link(VORN_PLAYER_PATH, prog + "/vorn-player", ec);
        if (ec) fs::copy_file(VORN_PLAYER_PATH, prog + "/vorn-player", ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::create_directories(dir / "write");
        fs::create_directories(dir / "cwd");
    }

    // Runs the game folder dir/game headless for some frames; the transcript.
    std::string Run(int frames) {
        const std::string command = "cd '" + (dir / "cwd") + "' && VORN_HEADLESS=1 VORN_FRAMES=" +
                                    std::to_string(frames) + " LANG=C SDL_AUDIODRIVER=dummy VORN_WRITE_DIR='" +
                                    (dir / "write") + "' VORN_TRANSCRIPT='" + (dir / "transcript.txt") +
                                    "' timeout 120 '" + prog + "/vorn-player' -f '" + (dir / "game/") + "' > '" +
                                    (dir / "out.txt") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir / "out.txt");
        return TempDir::Read(dir / "transcript.txt");
    }

    TempDir dir;
    const std::string prog = dir / "prog";
};

}  // namespace

// With a write folder set, the error log is written there; the log beside the
// program is neither removed nor added to.
TEST_F(ProgramFolderRun, ReportsGoToTheWriteFolderAndLeaveTheProgramFolderAlone) {
    dir.Write("prog/Game_ErrorLog.txt", "kept");
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.texts[TXT_HERO_GRAPHIC] = "CharaChip/missing.png";  // reported on the first frame
    ASSERT_TRUE(Writer_WriteGameFolder(dir / "game/", plan));
    Run(30);
    EXPECT_NE(TempDir::Read(dir / "write/Game_ErrorLog.txt").find("missing.png"), std::string::npos)
        << TempDir::Read(dir / "out.txt");
    EXPECT_EQ(TempDir::Read(dir / "prog/Game_ErrorLog.txt"), "kept");
    EXPECT_FALSE(fs::exists(dir / "cwd/Game_ErrorLog.txt"));
    EXPECT_FALSE(fs::exists(dir / "game/Game_ErrorLog.txt"));
}

// A damaged Game.dat is reported; the Game.dat in the game's root stands in
// only for a game that has none, and the one beside the program never does.
TEST_F(ProgramFolderRun, ADamagedGameDatIsNotReplacedByTheOneBesideTheProgram) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(dir / "game/", plan));
    const std::string own = TempDir::Read(dir / "game/BasicData/Game.dat");
    dir.Write("game/BasicData/Game.dat", own.substr(0, own.size() / 2));
    GameDatFields stranger = Writer_DefaultGameDat();
    stranger.texts[TXT_TITLE] = "Stranger";
    stranger.options[3] = 0;
    ASSERT_TRUE(Writer_WriteFile(prog + "/Game.dat", Writer_BuildGameDat(stranger)));
    const std::string transcript = Run(10);
    EXPECT_EQ(transcript.find("Stranger"), std::string::npos) << transcript;

    // Without a Game.dat of its own the game runs on the one in its root,
    // never on the one beside the program. A data folder named on its own is
    // its own root: the folder around it is no part of the game and is never
    // read.
    fs::remove(dir / "game/BasicData/Game.dat");
    EXPECT_EQ(Run(10).find("Stranger"), std::string::npos);
    ASSERT_TRUE(Writer_WriteFile(dir / "Game.dat", Writer_BuildGameDat(stranger)));
    EXPECT_EQ(Run(10).find("Stranger"), std::string::npos);
    ASSERT_TRUE(Writer_WriteFile(dir / "game/Game.dat", Writer_BuildGameDat(stranger)));
    EXPECT_NE(Run(10).find("Stranger"), std::string::npos);
}
