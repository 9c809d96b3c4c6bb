#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/GameFiles.h"
#include "data/TempDir.h"
#include "platform/PlatOs.h"

namespace fs = std::filesystem;

namespace {

// A game at dir/root with its data folder Data/, writing into dir/write.
class GameFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {g_BaseDir, g_DataRoot, g_DataDirName};
        g_BaseDir = dir / "root/";
        g_DataDirName = "Data/";
        g_DataRoot = g_BaseDir + g_DataDirName;
        fs::create_directories(g_DataRoot);
        fs::create_directories(dir / "write");
        Plat_SetWriteDir(dir / "write");
    }
    void TearDown() override {
        Plat_SetWriteDir("");
        g_BaseDir = saved_[0];
        g_DataRoot = saved_[1];
        g_DataDirName = saved_[2];
    }
    std::string Read(const std::string& name, SafeFileError* e = nullptr) {
        std::vector<uint8_t> bytes;
        const SafeFileError r = GameFiles_Read(name, bytes, 1000);
        if (e) *e = r;
        return std::string(bytes.begin(), bytes.end());
    }

    TempDir dir;
    std::vector<std::string> saved_;
};

}  // namespace

// Reads look in the write folder, then the root, then the data folder.
TEST_F(GameFilesTest, ReadsLookInTheWriteFolderThenTheRootThenTheDataFolder) {
    dir.Write("root/Data/a.txt", "data");
    EXPECT_EQ(Read("a.txt"), "data");
    dir.Write("root/a.txt", "root");
    EXPECT_EQ(Read("a.txt"), "root");
    ASSERT_EQ(GameFiles_Write("a.txt", "mine", 4), SAFE_OK);
    EXPECT_EQ(TempDir::Read(dir / "write/a.txt"), "mine");
    EXPECT_EQ(Read("A.TXT"), "mine");
    EXPECT_EQ(GameFiles_Locate("a.txt"), dir / "write/");
    SafeFileError e = SAFE_OK;
    EXPECT_EQ(Read("none.txt", &e), "");
    EXPECT_EQ(e, SAFE_NOT_FOUND);
    EXPECT_EQ(GameFiles_Locate("none.txt"), "");
}

// A link in the write folder is never followed, and the lookup does not go
// past it to a file of the same name further on.
TEST_F(GameFilesTest, ALinkIsRefusedNotPassedOver) {
    const std::string secret = dir.Write("secret.txt", "secret");
    dir.Write("root/b.txt", "shipped");
    fs::create_symlink(secret, dir / "write/b.txt");
    SafeFileError e = SAFE_OK;
    EXPECT_EQ(Read("b.txt", &e), "");
    EXPECT_EQ(e, SAFE_LINK);
}

// Images below the data folder: the game's own copy in the write folder
// first (a capture it made), else the data folder.
TEST_F(GameFilesTest, DataPathPrefersTheGamesOwnCopy) {
    EXPECT_EQ(GameFiles_DataPath("Picture/p.png"), g_DataRoot + "Picture/p.png");
    dir.Write("write/Data/Picture/p.png", "x");
    EXPECT_EQ(GameFiles_DataPath("picture/p.png"), dir / "write/Data/Picture/p.png");
    // Without a write folder of its own, the data folder as always.
    Plat_SetWriteDir("");
    EXPECT_EQ(GameFiles_DataPath("picture/p.png"), g_DataRoot + "picture/p.png");
}

// Files named below the data folder (sounds, MIDI files): the game's own copy
// in the write folder first, then the data folder; a link in either is
// refused, never followed nor passed over.
TEST_F(GameFilesTest, DataReadsPreferTheGamesOwnCopyAndRefuseLinks) {
    auto ReadData = [](const std::string& name, SafeFileError* e) {
        std::vector<uint8_t> bytes;
        *e = GameFiles_ReadData(name, bytes, 1000);
        return std::string(bytes.begin(), bytes.end());
    };
    SafeFileError e = SAFE_OK;
    dir.Write("root/Data/BGM/50%.wav", "shipped");
    EXPECT_EQ(ReadData("BGM/50%.wav", &e), "shipped");
    dir.Write("write/Data/BGM/50%.wav", "downloaded");
    EXPECT_EQ(ReadData("bgm/50%.WAV", &e), "downloaded");
    EXPECT_EQ(e, SAFE_OK);
    EXPECT_EQ(ReadData("BGM/none.wav", &e), "");
    EXPECT_EQ(e, SAFE_NOT_FOUND);

    const std::string secret = dir.Write("secret.wav", "secret");
    dir.Write("root/Data/l.wav", "shipped");
    fs::create_symlink(secret, dir / "write/Data/l.wav");
    EXPECT_EQ(ReadData("l.wav", &e), "");
    EXPECT_EQ(e, SAFE_LINK);
    fs::create_symlink(secret, dir / "root/Data/m.wav");
    EXPECT_EQ(ReadData("m.wav", &e), "");
    EXPECT_EQ(e, SAFE_LINK);

    // Without a write folder of its own, or with a data folder named by an
    // absolute path, the data folder alone answers.
    Plat_SetWriteDir("");
    EXPECT_EQ(ReadData("BGM/50%.wav", &e), "shipped");
    Plat_SetWriteDir(dir / "write");
    g_DataDirName = g_DataRoot;
    EXPECT_EQ(ReadData("BGM/50%.wav", &e), "shipped");
    EXPECT_EQ(e, SAFE_OK);
}
