#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/FileHandle.h"
#include "data/GameFiles.h"
#include "data/GameFilesFixture.h"
#include "data/TempDir.h"
#include "platform/FileWorkRates.h"
#include "platform/PlatOs.h"
#include "support/ScriptWorkDrawn.h"

namespace fs = std::filesystem;

namespace {

// The game's folders of GameFilesFixture, its data folder made.
class GameFilesTest : public GameFilesFixture {
protected:
    void SetUp() override {
        GameFilesFixture::SetUp();
        fs::create_directories(g_DataRoot);
    }
    std::string Read(const std::string& name, SafeFileError* e = nullptr) {
        std::vector<uint8_t> bytes;
        const SafeFileError r = GameFiles_Read(name, bytes, 1000);
        if (e) *e = r;
        return std::string(bytes.begin(), bytes.end());
    }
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
// A script's read walks its name's parts in each place it looks in, and
// each part walked is charged, found or not: a name two folders deeper,
// found in the same place (the first, the write folder), draws two parts
// more, whichever separator the game wrote.
TEST_F(GameFilesTest, AScriptsReadIsChargedThePartsItWalks) {
    dir.Write("write/a.txt", "hello");
    dir.Write("write/x/y/a.txt", "hello");
    std::vector<uint8_t> out;
    const auto drawn = [&](const std::string& name) {
        const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside(
            [&] { EXPECT_EQ(GameFiles_Read(name, out, 1000), SAFE_OK) << name; });
        EXPECT_EQ(outside, 0u);
        return inside;
    };
    EXPECT_EQ(drawn("x/y/a.txt"), drawn("a.txt") + 2 * FILE_WORK_PATH_PART_UNITS);
    EXPECT_EQ(drawn("x\\y\\a.txt"), drawn("a.txt") + 2 * FILE_WORK_PATH_PART_UNITS);
}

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

// The file layer every game file is read through (maps, databases, pictures,
// sounds, archives) follows no link below the game's folders: a link at the
// file or at a folder on the way reads as a missing file, while the same
// name as a plain file reads.
TEST_F(GameFilesTest, TheFileLayerReadsNoLinkBelowTheGamesFolders) {
    const std::string outside = dir.Write("outside/Picture/p.png", "secret");
    dir.Write("root/Data/Plain/p.png", "shipped");
    fs::create_directories(g_DataRoot + "Link");
    fs::create_symlink(outside, g_DataRoot + "Link/p.png");
    fs::create_symlink(dir / "outside/Picture", g_DataRoot + "Picture");
    fs::create_symlink(outside, g_BaseDir + "Root.png");
    fs::create_symlink(outside, dir / "write/Mine.png");
    struct Case {
        std::string path;
        std::string read;  // empty: refused
    };
    const Case cases[] = {
        {g_DataRoot + "Plain/p.png", "shipped"},
        {g_DataRoot + "plain\\P.PNG", "shipped"},  // the game's spelling still finds it
        {g_DataRoot + "Link/p.png", ""},          // the file is a link
        {g_DataRoot + "Picture/p.png", ""},       // a folder on the way is a link
        {g_DataRoot + "picture/p.png", ""},       // in any letter case
        {g_BaseDir + "Root.png", ""},             // below the root
        {dir / "write/Mine.png", ""},             // below the write folder
        {dir / "outside/Picture/p.png", "secret"},  // a file the user named outside the game
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(File_ReadWhole(c.path, bytes, 1000), !c.read.empty());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.read);
        const int handle = File_Open(c.path);
        EXPECT_EQ(handle != 0, !c.read.empty());
        if (handle != 0) KitHandle_Close(handle);
    }
}

// A picture swapped again and again between a plain file and a FIFO while
// the game reads it: every read ends at once, with the file or without it,
// and never waits for a writer that will not come.
TEST_F(GameFilesTest, AFileSwappedForAFifoNeverBlocksARead) {
    const std::string target = dir.Write("root/Data/Picture/p.png", "png");
    const std::string spare = g_DataRoot + "Picture/spare";
    ASSERT_EQ(::mkfifo(spare.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
    });
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) {
            std::vector<uint8_t> bytes;
            if (File_ReadWhole(target, bytes, 1000)) {
                EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "png");
            }
            ++reads;
        }
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool blocked = !done;
    stop = true;
    swapper.join();
    // A blocked reader waits in the FIFO's open: a writer that comes and goes
    // lets it go, so the test itself always ends.
    while (!done) {
        for (const std::string& p : {target, spare}) {
            const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    EXPECT_FALSE(blocked) << "a read waited on the FIFO after " << reads << " reads";
}
