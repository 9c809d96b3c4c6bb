#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/BuildPaths.h"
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

    // Runs the game folder dir/<folder> headless for some frames; the
    // transcript.
    std::string Run(int frames, const std::string& folder = "game/") {
        const std::string command = "cd '" + (dir / "cwd") + "' && VORN_HEADLESS=1 VORN_FRAMES=" +
                                    std::to_string(frames) + " LANG=C SDL_AUDIODRIVER=dummy VORN_WRITE_DIR='" +
                                    (dir / "write") + "' VORN_TRANSCRIPT='" + (dir / "transcript.txt") +
                                    "' timeout 120 '" + prog + "/vorn-player' -f '" + (dir / folder) + "' > '" +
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

// When the game's Game.dat cannot be read, missing or damaged, the Game.dat in
// the game's root (the folder holding its data folder) stands in for it; the
// one beside the program never does.
TEST_F(ProgramFolderRun, AnUnreadableGameDatIsReplacedByTheOneInTheGameRootOnly) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(dir / "game/", plan));
    const std::string own = TempDir::Read(dir / "game/BasicData/Game.dat");
    GameDatFields stranger = Writer_DefaultGameDat();
    stranger.texts[TXT_TITLE] = "Stranger";
    stranger.options[3] = 0;
    ASSERT_TRUE(Writer_WriteFile(prog + "/Game.dat", Writer_BuildGameDat(stranger)));
    GameDatFields rootCopy = stranger;
    rootCopy.texts[TXT_TITLE] = "Root Copy";

    // A data folder named on its own is its own root: the Game.dat in it
    // stands in for the game's own, while the one around it (no part of the
    // game) and the one beside the program are never read.
    ASSERT_TRUE(Writer_WriteFile(dir / "Game.dat", Writer_BuildGameDat(stranger)));
    const struct {
        const char* what;
        std::string ownFile;  // empty: none
    } cases[] = {{"damaged", own.substr(0, own.size() / 2)}, {"missing", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "game/Game.dat");
        if (c.ownFile.empty())
            fs::remove(dir / "game/BasicData/Game.dat");
        else
            dir.Write("game/BasicData/Game.dat", c.ownFile);
        std::string transcript = Run(10);
        EXPECT_EQ(transcript.find("Stranger"), std::string::npos) << transcript;
        ASSERT_TRUE(Writer_WriteFile(dir / "game/Game.dat", Writer_BuildGameDat(rootCopy)));
        transcript = Run(10);
        EXPECT_NE(transcript.find("Root Copy"), std::string::npos) << transcript;
        EXPECT_EQ(transcript.find("Stranger"), std::string::npos) << transcript;
    }
}


// A game as shipped: its root holds the data folder Data/. When the game's
// Game.dat cannot be read, the one in the root stands in for it, not a
// Game.dat lying in the data folder itself.
TEST_F(ProgramFolderRun, AShippedGameTakesTheStandInGameDatFromItsRoot) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(dir / "shipped/Data/", plan));
    const std::string own = TempDir::Read(dir / "shipped/Data/BasicData/Game.dat");
    GameDatFields rootCopy = Writer_DefaultGameDat();
    rootCopy.texts[TXT_TITLE] = "Root Copy";
    rootCopy.options[3] = 0;
    GameDatFields dataCopy = rootCopy;
    dataCopy.texts[TXT_TITLE] = "Data Copy";
    ASSERT_TRUE(Writer_WriteFile(dir / "shipped/Game.dat", Writer_BuildGameDat(rootCopy)));
    ASSERT_TRUE(Writer_WriteFile(dir / "shipped/Data/Game.dat", Writer_BuildGameDat(dataCopy)));
    const struct {
        const char* what;
        std::string ownFile;  // empty: none
    } cases[] = {{"damaged", own.substr(0, own.size() / 2)}, {"missing", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ownFile.empty())
            fs::remove(dir / "shipped/Data/BasicData/Game.dat");
        else
            dir.Write("shipped/Data/BasicData/Game.dat", c.ownFile);
        const std::string transcript = Run(10, "shipped/");
        EXPECT_NE(transcript.find("Root Copy"), std::string::npos) << transcript;
        EXPECT_EQ(transcript.find("Data Copy"), std::string::npos) << transcript;
    }
}
