// A write replaces its file whole at once and waits on no disk; what was
// written reaches the disk together, one wait for every file system written
// to, when the player asks (a frame's end), or at once for a write that must
// be durable when it returns.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "platform/SafeFile.h"

namespace {

// Two contents of each file, of different sizes and bytes, so a cut file, or
// one of mixed bytes, is neither.
std::string Content(int file, bool fresh) {
    const size_t size = (fresh ? 700000 : 1000000) + static_cast<size_t>(file) * 4099;
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((fresh ? 'a' : 'A') + (i + static_cast<size_t>(file)) % 26);
    return s;
}

constexpr int kFiles = 3;
std::string Name(int file) { return "out" + std::to_string(file) + ".txt"; }

}  // namespace

// A child process writes three files in a loop, each its new content then its
// old one again, and is killed at a moment of the table (one of its writes is
// nearly always under way then): each file holds its old or its new content,
// whole.
TEST(SafeFileDurability, AWriterKilledAtAnyMomentLeavesEachFileOldOrNew) {
    std::mt19937 random(20261216);
    std::vector<int> moments{0, 2000, 5000, 9000, 14000, 20000, 27000, 35000, 44000, 54000, 65000, 77000};
    for (int& us : moments) us += static_cast<int>(random() % 997);
    std::vector<std::string> contents[2];  // old, new
    for (int f = 0; f < kFiles; ++f) {
        contents[0].push_back(Content(f, false));
        contents[1].push_back(Content(f, true));
    }
    for (const int us : moments) {
        SCOPED_TRACE("killed after " + std::to_string(us) + " us");
        TempDir dir;
        for (int f = 0; f < kFiles; ++f) dir.Write(Name(f), contents[0][static_cast<size_t>(f)]);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Never runs on for long, should the test stop before its kill.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (int pass = 1; std::chrono::steady_clock::now() < end; ++pass)
                for (int f = 0; f < kFiles; ++f) {
                    const std::string& c = contents[pass % 2][static_cast<size_t>(f)];
                    SafeFile_Write(dir.Path(), Name(f), c.data(), c.size());
                }
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(us));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        for (int f = 0; f < kFiles; ++f) {
            SCOPED_TRACE(Name(f));
            const std::string now = TempDir::Read(dir / Name(f));
            EXPECT_TRUE(now == contents[0][static_cast<size_t>(f)] || now == contents[1][static_cast<size_t>(f)])
                << now.size() << " bytes";
        }
    }
}

// Each case's work, then the sync: how many waits on the disk it made (each
// file system written to once, however many files; a write durable at once
// its own), and that a second sync finds nothing left.
TEST(SafeFileDurability, WritesWaitForOneSyncOfTheirFileSystem) {
    TempDir dir;
    const std::string base = dir.Path();
    dir.Write("keep.txt", "k");
    SafeFile_SyncWritten();  // what came before is no case's
    struct Case {
        const char* what;
        std::function<void()> work;
        uint64_t atOnce;     // waits made by the work itself
        bool unsynced;       // something waits for the sync after it
        uint64_t atTheSync;  // waits the sync makes
    };
    const auto write = [&](const std::string& name, int flags = 0) {
        EXPECT_EQ(SafeFile_Write(base, name, "bytes", 5, flags), SAFE_OK) << name;
    };
    const Case cases[] = {
        {"nothing written", [] {}, 0, false, 0},
        {"a file read and listed", [&] {
             std::vector<uint8_t> bytes;
             std::vector<std::string> names;
             EXPECT_EQ(SafeFile_Read(base, "keep.txt", bytes, 10), SAFE_OK);
             EXPECT_EQ(SafeFile_List(base, "", names), SAFE_OK);
         }, 0, false, 0},
        {"an append (a log)", [&] { EXPECT_EQ(SafeFile_Append(base, "log.txt", "l\n", 2), SAFE_OK); }, 0, false, 0},
        {"one write", [&] { write("a.txt"); }, 0, true, 1},
        {"200 writes in two folders", [&] {
             for (int i = 0; i < 100; ++i) write("a" + std::to_string(i) + ".txt");
             for (int i = 0; i < 100; ++i) write("sub/b" + std::to_string(i) + ".txt", SAFE_MAKE_FOLDERS);
         }, 0, true, 1},
        {"a copy", [&] { EXPECT_EQ(SafeFile_Copy(base, "keep.txt", base, "copy.txt"), SAFE_OK); }, 0, true, 1},
        {"a rename", [&] { EXPECT_EQ(SafeFile_Rename(base, "copy.txt", "moved.txt"), SAFE_OK); }, 0, true, 1},
        {"a removal", [&] { EXPECT_EQ(SafeFile_Remove(base, "moved.txt"), SAFE_OK); }, 0, true, 1},
        {"a write durable at once", [&] { write("save.sav", SAFE_SYNC_NOW); }, 1, false, 0},
        {"writes and one durable at once", [&] {
             write("a.txt");
             write("save.sav", SAFE_SYNC_NOW);
             write("b.txt");
         }, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = SafeFile_SyncCount();
        c.work();
        EXPECT_EQ(SafeFile_SyncCount() - before, c.atOnce);
        EXPECT_EQ(SafeFile_HasUnsynced(), c.unsynced);
        EXPECT_TRUE(SafeFile_SyncWritten());
        EXPECT_EQ(SafeFile_SyncCount() - before, c.atOnce + c.atTheSync);
        EXPECT_FALSE(SafeFile_HasUnsynced());
        SafeFile_SyncWritten();
        EXPECT_EQ(SafeFile_SyncCount() - before, c.atOnce + c.atTheSync);
    }
    EXPECT_EQ(TempDir::Read(dir / "sub/b99.txt"), "bytes");
    EXPECT_EQ(TempDir::Read(dir / "save.sav"), "bytes");
}
