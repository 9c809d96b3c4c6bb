// What a game may add to its write folder: how a write is counted (blocks of
// 4 KiB, folders in a new file's name, what a replaced file gives back), when
// the run's quota and the folder's cap refuse it, and how a folder is measured.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/TempDir.h"
#include "data/WriteQuota.h"

namespace fs = std::filesystem;

namespace {

class WriteQuotaTest : public ::testing::Test {
protected:
    void TearDown() override { WriteQuota_Start(WRITE_QUOTA_DEFAULT_BYTES, 0, 0); }
};

}  // namespace

TEST_F(WriteQuotaTest, AWriteCostsTheBlocksItAdds) {
    TempDir dir;
    const std::string base = dir.Path() + "/";
    fs::create_directories(base + "old");
    std::ofstream(base + "old/five.bin") << std::string(5000, 'x');  // two blocks
    struct Case {
        const char* name;
        std::string file;
        uint64_t size;
        int64_t cost;
    };
    const Case cases[] = {
        {"an empty new file takes a block", "new.txt", 0, 4096},
        {"one byte, one block", "new.txt", 1, 4096},
        {"a block exactly", "new.txt", 4096, 4096},
        {"one byte more, two blocks", "new.txt", 4097, 8192},
        {"a folder in the name, a block more", "a/new.txt", 1, 8192},
        {"three folders, three blocks more", "a/b/c/new.txt", 4096, 16384},
        {"replacing two blocks with one gives one back", "old/five.bin", 100, -4096},
        {"replacing with the same blocks costs nothing", "old/five.bin", 8192, 0},
        {"replacing with three blocks costs one", "old/five.bin", 8193, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteQuota_Cost(base, c.file, c.size), c.cost);
    }
}

TEST_F(WriteQuotaTest, TheRunQuotaAndTheFolderCapRefuse) {
    // 16 KiB a run, no cap: four blocks, then nothing more, until blocks come back.
    WriteQuota_Start(16384, 0, 0);
    EXPECT_TRUE(WriteQuota_Take(8192));
    EXPECT_TRUE(WriteQuota_Take(8192));
    EXPECT_FALSE(WriteQuota_Take(1));
    EXPECT_TRUE(WriteQuota_Take(0));
    EXPECT_TRUE(WriteQuota_Take(-4096));  // a smaller file
    EXPECT_FALSE(WriteQuota_Take(8192));  // refused whole: nothing counted
    EXPECT_TRUE(WriteQuota_Take(4096));
    EXPECT_FALSE(WriteQuota_Take(1));
    WriteQuota_Give(8192);  // a write that failed
    EXPECT_TRUE(WriteQuota_Take(8192));

    // A folder that holds 8 KiB of a 16 KiB cap, 1 MiB a run: 8 KiB more.
    WriteQuota_Start(1 << 20, 16384, 8192);
    EXPECT_TRUE(WriteQuota_Take(4096));
    EXPECT_TRUE(WriteQuota_Take(4096));
    EXPECT_FALSE(WriteQuota_Take(1));
    EXPECT_EQ(WriteQuota_RunBytes(), uint64_t{1} << 20);
    EXPECT_EQ(WriteQuota_FolderCap(), 16384u);

    // A folder already past its cap takes nothing new, but a rewrite that
    // adds nothing still goes.
    WriteQuota_Start(1 << 20, 16384, 20480);
    EXPECT_FALSE(WriteQuota_Take(4096));
    EXPECT_TRUE(WriteQuota_Take(0));
}

TEST_F(WriteQuotaTest, AFolderIsMeasuredWithoutFollowingLinks) {
    TempDir dir;
    const std::string own = dir.Path() + "/own";
    fs::create_directories(own + "/Save");
    fs::create_directories(dir.Path() + "/elsewhere");
    std::ofstream(own + "/one.txt") << "1";                             // 1 block
    std::ofstream(own + "/Save/SaveData01.sav") << std::string(4097, 's');  // 2 blocks
    std::ofstream(own + "/empty.txt");                                  // 1 block
    std::ofstream(dir.Path() + "/elsewhere/big.bin") << std::string(1 << 20, 'b');
    fs::create_directory_symlink(dir.Path() + "/elsewhere", own + "/link");  // 1 block, not followed
    // Save/ takes a block of its own: 1 + 1 + 2 + 1 + 1.
    EXPECT_EQ(WriteQuota_MeasureFolder(own, UINT64_MAX), 6u * 4096);
    // The bytes the caller says the player wrote itself are left out, of a
    // plain file at the folder's top only: a file of the same name below it
    // counts, and so does the rest of a file that is partly the player's.
    std::ofstream(own + "/ScreenShot_2024_0101_12_00_00.png") << std::string(1 << 20, 'p');
    std::ofstream(own + "/Save/ScreenShot_2024_0101_12_00_00.png") << "p";  // 1 block
    std::ofstream(own + "/Game.ini") << std::string(5000, 'i');                // 2 blocks, 4000 bytes the player's
    fs::create_directories(own + "/Log.txt");                                  // a folder: 1 block
    const auto players = [](const std::string& name, uint64_t size) -> uint64_t {
        if (name == "ScreenShot_2024_0101_12_00_00.png" || name == "Log.txt") return size;
        return name == "Game.ini" ? 4000 : 0;
    };
    // 6 before, the screenshot below the top, Game.ini's 1000 other bytes, Log.txt/.
    EXPECT_EQ(WriteQuota_MeasureFolder(own, UINT64_MAX, players), 9u * 4096);
    EXPECT_EQ(WriteQuota_MeasureFolder(own, UINT64_MAX), 10u * 4096 + (uint64_t{1} << 20));
    // Counting stops once past the bound: never less than the bound.
    EXPECT_GT(WriteQuota_MeasureFolder(own, 4096), 4096u);
    EXPECT_EQ(WriteQuota_MeasureFolder(dir.Path() + "/missing", UINT64_MAX), 0u);
}

// What the runs before a restart wrote counts against the run's quota, never
// against the folder's cap (the folder was measured with it in), and passes
// on with what the run adds. It can only lower what is left.
TEST_F(WriteQuotaTest, ACarriedCountLowersWhatTheRunHasLeft) {
    // 16 KiB a run, 8 KiB carried: two blocks left.
    WriteQuota_Start(16384, 0, 0);
    WriteQuota_CarryRun(8192);
    EXPECT_EQ(WriteQuota_RunWritten(), 8192u);
    EXPECT_FALSE(WriteQuota_Take(8193));
    EXPECT_TRUE(WriteQuota_Take(8192));
    EXPECT_FALSE(WriteQuota_Take(1));
    EXPECT_EQ(WriteQuota_RunWritten(), 16384u);
    EXPECT_TRUE(WriteQuota_Take(-16384));  // the run gave back more than it wrote
    EXPECT_EQ(WriteQuota_RunWritten(), 0u);

    // A count past the quota leaves nothing, and passes on as the quota; a
    // smaller count after it raises nothing.
    WriteQuota_Start(16384, 0, 0);
    WriteQuota_CarryRun(UINT64_MAX);
    WriteQuota_CarryRun(0);
    EXPECT_FALSE(WriteQuota_Take(1));
    EXPECT_EQ(WriteQuota_RunWritten(), 16384u);

    // The folder's cap counts only what this run adds: a folder of 8 KiB of a
    // 16 KiB cap, 4 KiB carried of 1 MiB a run, takes 8 KiB more.
    WriteQuota_Start(1 << 20, 16384, 8192);
    WriteQuota_CarryRun(4096);
    EXPECT_TRUE(WriteQuota_Take(8192));
    EXPECT_FALSE(WriteQuota_Take(1));

    // A fresh start forgets the count.
    WriteQuota_Start(16384, 0, 0);
    EXPECT_EQ(WriteQuota_RunWritten(), 0u);
    EXPECT_TRUE(WriteQuota_Take(16384));
}
