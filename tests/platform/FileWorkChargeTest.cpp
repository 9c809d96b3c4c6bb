// The platform's file and image primitives draw on the frame's work meter
// what their work costs while a script's command runs them, and nothing
// when the engine runs them for itself.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/TempDir.h"
#include "platform/FileWorkRates.h"
#include "platform/PngWrite.h"
#include "platform/SafeFile.h"
#include "platform/ScriptWork.h"
#include "platform/Surface.h"
#include "platform/graphics/ImageCodec.h"
#include "support/ScriptWorkDrawn.h"

namespace {

constexpr size_t kBytes = 300000;  // past a read chunk, so every chunk counts

struct Case {
    const char* what;
    std::function<void()> work;
    uint64_t units;
};

// Each case draws its units inside a command, and nothing outside one.
void ExpectDrawn(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside(c.work);
        EXPECT_EQ(inside, c.units);
        EXPECT_EQ(outside, 0u);
    }
}

// A disk kept busy by another writer for the life of the object: each of
// its passes writes 8 MiB and flushes it, so the flushes of the writes
// under test wait far longer than on a quiet disk.
class BusyDisk {
public:
    explicit BusyDisk(const std::string& folder)
        : thread_([this, folder] {
              const std::vector<uint8_t> block(size_t{8} << 20, 'd');
              while (!stop_.load()) {
                  SafeFile_Write(folder, "busy.bin", block.data(), block.size());
                  ++passes_;
              }
          }) {
        while (passes_.load() == 0) std::this_thread::yield();
    }
    ~BusyDisk() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> passes_{0};
    std::thread thread_;
};

// The units each case draws, by hand from the rates: a whole read 1 for
// every 16 bytes and 12,000 for its open; a write 1 for every 10 bytes of
// its first MiB and 1 for every 3 past it, and 36,000 for its open and
// rename, and 560,000 more when it is durable at once (its flushes); a copy
// its source at 1 for every 8 bytes and its write; an append its bytes and
// 12,000 for its open and close (no rename, no flush); a picture encoded as PNG 2,000 and 40 a pixel up to 2,048 pixels,
// as JPEG 9 for every 2 pixels and 4,000. A new file's name is looked for in its folder first, not found:
// the folder's read, of the files written before it and their names' bytes.
TEST(FileWorkCharge, EachPrimitiveChargesItsWorkInsideACommandOnly) {
    TempDir dir;
    const std::string base = dir.Path();
    const std::vector<uint8_t> bytes(kBytes, 'b');
    ASSERT_EQ(SafeFile_Write(base, "src.bin", bytes.data(), bytes.size()), SAFE_OK);
    const Surface screen(40, 30);
    // The folder holds src.bin, then w.bin, e.bin and c.bin (7 and 5 bytes).
    const auto newName = [](uint64_t filesBefore) { return FileWork_FolderReadUnits(filesBefore, 2 + 5 * filesBefore); };
    ExpectDrawn({
        {"a whole read", [&] {
             std::vector<uint8_t> out;
             EXPECT_EQ(SafeFile_Read(base, "src.bin", out, kBytes), SAFE_OK);
         }, 18750 + 12000},
        {"a write", [&] { EXPECT_EQ(SafeFile_Write(base, "w.bin", bytes.data(), bytes.size()), SAFE_OK); },
         30000 + 36000 + newName(1)},
        {"an empty write", [&] { EXPECT_EQ(SafeFile_Write(base, "e.bin", nullptr, 0), SAFE_OK); },
         36000 + newName(2)},
        {"a copy", [&] { EXPECT_EQ(SafeFile_Copy(base, "src.bin", base, "c.bin"), SAFE_OK); },
         37500 + 30000 + 36000 + newName(3)},
        {"an append (no flush)", [&] { EXPECT_EQ(SafeFile_Append(base, "a.bin", bytes.data(), bytes.size()), SAFE_OK); },
         30000 + 12000 + newName(4)},
        {"a PNG encoded", [&] {
             std::string out;
             EXPECT_TRUE(Plat_EncodePng(screen, out));
         }, 2000 + 40 * 30 * 40},
        {"a JPEG encoded", [&] {
             std::vector<uint8_t> out;
             EXPECT_TRUE(Gfx_EncodeJpeg(screen, 95, true, out));
         }, 4000 + 40 * 30 * 9 / 2},
        {"a write durable at once", [&] {
             EXPECT_EQ(SafeFile_Write(base, "d.bin", bytes.data(), bytes.size(), SAFE_SYNC_NOW), SAFE_OK);
         }, 30000 + 36000 + 560000 + newName(5)},
    });
}

// A read's buffer larger than the allocator keeps (32 MiB) is mapped anew
// each time and its bytes land in fresh pages: 4 units a byte beside the
// read's own. 33 MiB (34,603,008 bytes): 12,000 for the open, 2,162,688
// for the bytes (1 for every 16) and 138,412,032 for the pages; read again
// into the same buffer, which the caller kept, no pages are new.
TEST(FileWorkCharge, AReadTooLargeToKeepDrawsItsFreshPages) {
    TempDir dir;
    const std::vector<uint8_t> bytes(size_t{33} << 20, 'm');
    ASSERT_EQ(SafeFile_Write(dir.Path(), "big.bin", bytes.data(), bytes.size()), SAFE_OK);
    std::vector<uint8_t> out;
    const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside(
        [&] { EXPECT_EQ(SafeFile_Read(dir.Path(), "big.bin", out, uint64_t{64} << 20), SAFE_OK); });
    EXPECT_EQ(inside, 12000u + 2162688u + 138412032u);
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(out.size(), bytes.size());
    const auto [again, engine] = ScriptWork_DrawnInsideAndOutside(
        [&] { EXPECT_EQ(SafeFile_Read(dir.Path(), "big.bin", out, uint64_t{64} << 20), SAFE_OK); });
    EXPECT_EQ(again, 12000u + 2162688u);
    EXPECT_EQ(engine, 0u);
}

// No clock is read: beside a writer that keeps the disk busy, every write,
// copy and capture of a loop draws exactly its fixed units, however long
// its flush waited (the engine's own writes still draw nothing). A write of
// 4,096 bytes: 410 + 36,000; a copy of it: 512 more for its source; a
// 40 x 30 capture written as a JPEG: 4,000 + 5,400 for the encoding, its
// bytes and the floor.
TEST(FileWorkCharge, AWriteDrawsItsFixedUnitsWhateverTheDiskTakes) {
    TempDir dir;
    const std::string base = dir.Path();
    const std::vector<uint8_t> bytes(4096, 'b');
    ASSERT_EQ(SafeFile_Write(base, "src.bin", bytes.data(), bytes.size()), SAFE_OK);
    const Surface screen(40, 30);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(Gfx_EncodeJpeg(screen, 95, true, jpeg));
    // The names are there before: a lookup of a new one would read a folder
    // the busy writer keeps changing.
    for (const char* name : {"w.bin", "c.bin", "shot.jpg"}) ASSERT_EQ(SafeFile_Write(base, name, nullptr, 0), SAFE_OK);
    const BusyDisk busy(base);
    for (int pass = 0; pass < 20; ++pass) {
        SCOPED_TRACE(pass);
        ExpectDrawn({
            {"a write", [&] { EXPECT_EQ(SafeFile_Write(base, "w.bin", bytes.data(), bytes.size()), SAFE_OK); },
             410 + 36000},
            {"a copy", [&] { EXPECT_EQ(SafeFile_Copy(base, "src.bin", base, "c.bin"), SAFE_OK); },
             512 + 410 + 36000},
            {"a capture", [&] {
                 std::vector<uint8_t> out;
                 EXPECT_TRUE(Gfx_EncodeJpeg(screen, 95, true, out));
                 EXPECT_EQ(SafeFile_Write(base, "shot.jpg", out.data(), out.size()), SAFE_OK);
             }, 4000 + 5400 + (jpeg.size() + 9) / 10 + 36000},
        });
    }
    EXPECT_EQ(TempDir::Read(base + "/w.bin"), std::string(4096, 'b'));
    EXPECT_EQ(TempDir::Read(base + "/c.bin"), std::string(4096, 'b'));
}

// A write that fails part way still draws the bytes it handed the disk
// (1,000: 100 units), and a copy the source it read (4,096: 512): a loop
// of failing writes is held too.
TEST(FileWorkCharge, AFailedWriteDrawsWhatItWrote) {
    TempDir dir;
    const std::string base = dir.Path();
    const std::vector<uint8_t> bytes(4096, 'b');
    ASSERT_EQ(SafeFile_Write(base, "src.bin", bytes.data(), bytes.size()), SAFE_OK);
    SafeFile_SetWriteFailureAfter(1000);
    ExpectDrawn({
        {"a write", [&] { EXPECT_EQ(SafeFile_Write(base, "w.bin", bytes.data(), bytes.size()), SAFE_IO); },
         100 + FileWork_FolderReadUnits(1, 7)},
        {"a copy", [&] { EXPECT_NE(SafeFile_Copy(base, "src.bin", base, "c.bin"), SAFE_OK); },
         512 + 100 + FileWork_FolderReadUnits(1, 7)},
    });
    SafeFile_SetWriteFailureAfter(-1);
    EXPECT_FALSE(std::filesystem::exists(base + "/w.bin"));
}

// A file's bytes past its first MiB draw 1 unit for every 3, however the
// writer hands them over: 1 MiB + 6 bytes in one piece or in two that meet
// across the MiB draw 104,858 + 2 (and 36,000 for the write); a copy of 3
// MiB 104,858 + 699,051 and its source's 393,216. Each hands the disk
// meter its bytes, inside a command only.
TEST(FileWorkCharge, AWritePastItsFirstMiBDrawsItsFarBytesAndFillsTheDiskMeter) {
    TempDir dir;
    const std::string base = dir.Path();
    const std::vector<uint8_t> bytes((size_t{1} << 20) + 6, 'f');
    const std::vector<uint8_t> big(size_t{3} << 20, 'g');
    ASSERT_EQ(SafeFile_Write(base, "one.bin", nullptr, 0), SAFE_OK);
    ASSERT_EQ(SafeFile_Write(base, "two.bin", nullptr, 0), SAFE_OK);
    ASSERT_EQ(SafeFile_Write(base, "copy.bin", nullptr, 0), SAFE_OK);
    ASSERT_EQ(SafeFile_Write(base, "big.bin", big.data(), big.size()), SAFE_OK);
    struct Case {
        const char* what;
        std::function<void()> call;
        uint64_t units, disk;
    };
    const Case cases[] = {
        {"in one piece",
         [&] { EXPECT_EQ(SafeFile_Write(base, "one.bin", bytes.data(), bytes.size()), SAFE_OK); },
         104858 + 2 + 36000, bytes.size()},
        {"in two pieces",
         [&] {
             SafeFileWriter w;
             ASSERT_EQ(w.Open(base, "two.bin"), SAFE_OK);
             ASSERT_EQ(w.Write(bytes.data(), bytes.size() - 10), SAFE_OK);
             ASSERT_EQ(w.Write(bytes.data(), 10), SAFE_OK);
             ASSERT_EQ(w.Commit(), SAFE_OK);
         },
         104858 + 2 + 36000, bytes.size()},
        {"a copy", [&] { EXPECT_EQ(SafeFile_Copy(base, "big.bin", base, "copy.bin"), SAFE_OK); },
         393216 + 104858 + 699051 + 36000, big.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DiskBytesThisFrame = 0;
        const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside(c.call);
        EXPECT_EQ(inside, c.units);
        EXPECT_EQ(outside, 0u);
        // Once inside the command, never for the engine's own run.
        EXPECT_EQ(g_DiskBytesThisFrame, c.disk);
    }
    g_DiskBytesThisFrame = 0;
    EXPECT_EQ(TempDir::Read(base + "/two.bin").size(), bytes.size());
}

// The engine's own work inside a command (a box's frames, a dump) draws
// nothing while a pause stands, and the command counts again after it.
TEST(FileWorkCharge, APauseInsideACommandDrawsNothingAndEnds) {
    TempDir dir;
    const std::vector<uint8_t> bytes(4096, 'b');
    g_CommandWorkThisFrame = 0;
    {
        ScriptWorkScope command;
        {
            const ScriptWorkPause engine;
            EXPECT_FALSE(ScriptWork_Counting());
            EXPECT_EQ(SafeFile_Write(dir.Path(), "w.bin", bytes.data(), bytes.size()), SAFE_OK);
            ScriptWork_Charge(1000);
            EXPECT_EQ(g_CommandWorkThisFrame, 0);
            {
                // A command the engine runs in its own work counts as any.
                ScriptWorkScope inner;
                ScriptWork_Charge(7);
            }
            EXPECT_FALSE(ScriptWork_Counting());
        }
        EXPECT_TRUE(ScriptWork_Counting());
        ScriptWork_Charge(5);
    }
    EXPECT_FALSE(ScriptWork_Counting());
    EXPECT_EQ(g_CommandWorkThisFrame, 12);
    g_CommandWorkThisFrame = 0;
}

}  // namespace
