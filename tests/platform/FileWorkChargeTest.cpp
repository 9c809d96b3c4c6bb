// The platform's file and image primitives draw on the frame's work meter
// what their work costs while a script's command runs them, and nothing
// when the engine runs them for itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "platform/FileWorkRates.h"
#include "platform/PngWrite.h"
#include "platform/SafeFile.h"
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

TEST(FileWorkCharge, EachPrimitiveChargesItsWorkInsideACommandOnly) {
    TempDir dir;
    const std::string base = dir.Path();
    const std::vector<uint8_t> bytes(kBytes, 'b');
    ASSERT_EQ(SafeFile_Write(base, "src.bin", bytes.data(), bytes.size()), SAFE_OK);
    const Surface screen(40, 30);
    // A quick disk: its waits take less than the rates say.
    SafeFile_SetFlushTimeForTests(0);
    // A whole read charges its bytes, a write its bytes and its flush, a
    // copy its source's bytes at the copy's rate and the write.
    const uint64_t read = FileWork_ReadUnits(kBytes);
    const uint64_t written = kBytes / FILE_WORK_WRITE_BYTES_PER_UNIT + FILE_WORK_WRITE_CALL_UNITS;
    // A new file's name is looked for in its folder first (not found: the
    // folder's read, of the files written before it).
    const auto newName = [](uint64_t filesBefore) { return FileWork_FolderLookupUnits(filesBefore); };
    ExpectDrawn({
        {"a whole read", [&] {
             std::vector<uint8_t> out;
             EXPECT_EQ(SafeFile_Read(base, "src.bin", out, kBytes), SAFE_OK);
         }, read},
        {"a write", [&] { EXPECT_EQ(SafeFile_Write(base, "w.bin", bytes.data(), bytes.size()), SAFE_OK); },
         written + newName(1)},
        {"a copy", [&] { EXPECT_EQ(SafeFile_Copy(base, "src.bin", base, "c.bin"), SAFE_OK); },
         (kBytes + FILE_WORK_COPY_READ_BYTES_PER_UNIT - 1) / FILE_WORK_COPY_READ_BYTES_PER_UNIT + written + newName(2)},
        {"an append (no flush)", [&] { EXPECT_EQ(SafeFile_Append(base, "a.bin", bytes.data(), bytes.size()), SAFE_OK); },
         kBytes / FILE_WORK_WRITE_BYTES_PER_UNIT + newName(3)},
        {"a PNG encoded", [&] {
             std::string out;
             EXPECT_TRUE(Plat_EncodePng(screen, out));
         }, 40 * 30 * FILE_WORK_PNG_UNITS_PER_PIXEL},
        {"a JPEG encoded", [&] {
             std::vector<uint8_t> out;
             EXPECT_TRUE(Gfx_EncodeJpeg(screen, 95, true, out));
         }, 40 * 30 * FILE_WORK_JPEG_UNITS_PER_PIXEL},
    });
    SafeFile_SetFlushTimeForTests(-1);
}

// A flush on a slow disk (12 ms, as a busy disk's takes) is charged its
// time at 1.5 ns a unit, 8,000,000 units, in place of the rate's 300,000, so a
// loop of writes is held in time whatever the disk; the bytes are charged
// as ever, and the engine's own writes still draw nothing.
TEST(FileWorkCharge, AWriteOnASlowDiskDrawsTheTimeItsFlushTook) {
    TempDir dir;
    const std::string base = dir.Path();
    const std::vector<uint8_t> bytes(4096, 'b');
    ASSERT_EQ(SafeFile_Write(base, "src.bin", bytes.data(), bytes.size()), SAFE_OK);
    SafeFile_SetFlushTimeForTests(12000);
    ExpectDrawn({
        {"a write", [&] { EXPECT_EQ(SafeFile_Write(base, "w.bin", bytes.data(), bytes.size()), SAFE_OK); },
         4096 + 8000000 + FileWork_FolderLookupUnits(1)},
        {"a copy", [&] { EXPECT_EQ(SafeFile_Copy(base, "src.bin", base, "c.bin"), SAFE_OK); },
         4096 / 8 + 4096 + 8000000 + FileWork_FolderLookupUnits(2)},
    });
    SafeFile_SetFlushTimeForTests(-1);
    EXPECT_EQ(TempDir::Read(base + "/w.bin"), std::string(4096, 'b'));
    EXPECT_EQ(TempDir::Read(base + "/c.bin"), std::string(4096, 'b'));
}

}  // namespace
