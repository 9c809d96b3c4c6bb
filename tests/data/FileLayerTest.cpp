/*
 * Checks the file layer's handles, streams, path matching and folder search on real files in a
 * TempDir. Handles come from File_Open and go back through KitHandle_Close, which also frees mask
 * handles; reads and seeks reach a handle's stream through the g_FileStreamOps table, which
 * Archive_SetEnabled may swap. The test that changes that table or g_ArchiveUseOff saves both
 * first and restores them at its end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/FileHandle.h"
#include "data/FileStreamOps.h"
#include "data/TempDir.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitMask.h"

namespace {

// Opening an empty file still gives a handle, 0 being failure, and a read of zero bytes returns 0.
TEST(FileLayer, EmptyFileOpensWithSizeZero) {
    TempDir dir;
    const std::string path = dir.Write("empty.bin", "");
    const int h = File_Open(path);
    ASSERT_NE(h, 0);
    EXPECT_EQ(File_GetSize(path), 0);
    char c = 0;
    EXPECT_EQ(File_Read(&c, 0, h), 0);
    EXPECT_EQ(KitHandle_Close(h), 0);
}

// After 4 of the 6 bytes, asking for 10 gives the last 2. End of file is only reported, as -1,
// once a read delivers nothing.
TEST(FileLayer, ReadPastTheEndReturnsWhatIsLeftThenSetsEof) {
    TempDir dir;
    const std::string path = dir.Write("a.bin", "abcdef");
    const int h = File_Open(path);
    ASSERT_NE(h, 0);
    char buf[16] = {};
    EXPECT_EQ(File_Read(buf, 4, h), 4);
    EXPECT_EQ(File_Read(buf, 10, h), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    FileStream s = File_HandleStream(h);
    EXPECT_EQ(g_FileStreamOps.Eof(s), 0);  // a shortened read that delivered leaves it clear
    EXPECT_EQ(File_Read(buf, 10, h), 0);
    EXPECT_EQ(g_FileStreamOps.Eof(s), -1);

    // Seeks clamp to the file and clear the end flag.
    EXPECT_EQ(g_FileStreamOps.Seek(s, -5, FILE_SEEK_SET), 0);
    EXPECT_EQ(g_FileStreamOps.Tell(s), 0);
    EXPECT_EQ(g_FileStreamOps.Eof(s), 0);
    EXPECT_EQ(g_FileStreamOps.Seek(s, 10, FILE_SEEK_END), 0);
    EXPECT_EQ(g_FileStreamOps.Tell(s), 6);
    // Adding INT64_MAX at position 6 stays at 6 rather than wrapping, and origin 7 is refused with
    // -1.
    EXPECT_EQ(g_FileStreamOps.Seek(s, INT64_MAX, FILE_SEEK_CUR), 0);
    EXPECT_EQ(g_FileStreamOps.Tell(s), 6);
    EXPECT_EQ(g_FileStreamOps.Seek(s, 0, 7), -1);
    // Whole items only: 6 bytes hold one item of 4.
    g_FileStreamOps.Seek(s, 0, FILE_SEEK_SET);
    // Reads count whole items: from 0, 6 bytes hold one item of 4; the 2 bytes then left make no
    // item, so the next read returns 0 and sets the end flag.
    EXPECT_EQ(g_FileStreamOps.Read(buf, 4, 3, s), 1u);
    EXPECT_EQ(g_FileStreamOps.Read(buf, 4, 3, s), 0u);
    EXPECT_EQ(g_FileStreamOps.Eof(s), -1);
    KitHandle_Close(h);
}

// A closed handle is refused by both read and close; the reopened handle differs in value, so a
// stale copy of h cannot reach the new file.
TEST(FileLayer, ClosedAndMadeUpHandlesAreRefused) {
    TempDir dir;
    const std::string path = dir.Write("a.bin", "x");
    const int h = File_Open(path);
    ASSERT_GT(h, 0);
    EXPECT_EQ(KitHandle_Close(h), 0);
    char c;
    EXPECT_EQ(File_Read(&c, 1, h), -1);
    EXPECT_EQ(KitHandle_Close(h), -1);
    // The next open may take the same slot but never the same value.
    const int again = File_Open(path);
    EXPECT_NE(again, h);
    EXPECT_EQ(File_Read(&c, 1, h), -1);
    EXPECT_EQ(File_Read(&c, 1, again), 1);
    KitHandle_Close(again);
    // Made-up values, 0 and negatives among them, are refused like closed ones; the live count
    // then shows nothing opened here stayed open.
    for (int bad : {0, -1, 0x7FFFFFFF, 1 << 16}) {
        EXPECT_EQ(File_Read(&c, 1, bad), -1);
    }
    EXPECT_EQ(File_LiveHandleCount(), 0);
}

// A missing file gives 0 from open, -1 for size and a negative search handle; a folder opens as 0
// too.
TEST(FileLayer, MissingPathsFail) {
    TempDir dir;
    EXPECT_EQ(File_Open(dir / "nothing.dat"), 0);
    EXPECT_EQ(File_GetSize(dir / "nothing.dat"), -1);
    EXPECT_LT(File_FindFirst(dir / "nothing.dat", nullptr), 0);
    EXPECT_EQ(File_Open(dir.Path()), 0);  // a folder is no file
}

// Each spelling differs from the file on disk by case, backslashes, a trailing dot or spaces after
// a name, and each still finds the 4-byte file.
TEST(FileLayer, PathsResolveIgnoringCaseBackslashesAndTrailingDots) {
    TempDir dir;
    dir.Write("BasicData/Game.dat", "GAME");
    const char* spellings[] = {"BasicData/Game.dat", "basicdata/GAME.DAT", "BASICDATA\\game.dat",
                               "BasicData/Game.dat.", "BasicData /Game.dat  "};
    for (const char* s : spellings) {
        SCOPED_TRACE(s);
        const std::string path = dir.Path() + "/" + s;
        EXPECT_EQ(File_GetSize(path), 4);
        EXPECT_TRUE(File_Exists(path));
    }
}

// A search on a folder's own path returns that folder, named as stored on disk with directory set
// to 1. A wildcard matches extensions in any case and gives names as stored; a pattern with no
// match returns a negative handle.
TEST(FileLayer, FindFirstFindsFoldersAndWildcards) {
    TempDir dir;
    dir.Write("Data/Map/Map001.mps", "1");
    dir.Write("Data/Map/map002.MPS", "22");
    dir.Write("Data/Map/readme.txt", "");
    FileFindInfo info;
    const int64_t folder = File_FindFirst(dir / "data/map", &info);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(info.name, "Map");
    EXPECT_EQ(info.directory, 1);
    File_FindClose(folder);

    std::vector<std::string> names;
    int64_t search = File_FindFirst(dir / "DATA\\MAP\\*.mps", &info);
    ASSERT_GE(search, 0);
    do {
        names.push_back(info.name);
    } while (File_FindNext(search, &info) == 0);
    File_FindClose(search);
    EXPECT_EQ(names, (std::vector<std::string>{"Map001.mps", "map002.MPS"}));
    EXPECT_LT(File_FindFirst(dir / "Data/Map/*.png", &info), 0);
}

// Never called: only its address is compared to tell which table is installed.
FileStream FakeOpen(const char*, int, int, int) { return nullptr; }

// File_InstallStreamOps(nullptr) puts back the default table. Enabling archives swaps in the
// registered archive table only while the default is in place, and the result still counts as
// default; disabling puts back the disk operations. Once a caller installs its own table, enabling
// leaves that table alone.
TEST(FileLayer, ArchiveSwitchKeepsACallersTable) {
    const FileStreamOps saved = g_FileStreamOps;
    const int savedOff = g_ArchiveUseOff;
    FileStreamOps archive = File_DiskStreamOps();
    archive.Open = FakeOpen;  // stands in for the archive-aware set
    File_SetArchiveStreamOps(&archive);
    g_ArchiveUseOff = 1;
    File_InstallStreamOps(nullptr);

    Archive_SetEnabled(1);
    EXPECT_EQ(g_FileStreamOps.Open, FakeOpen);
    EXPECT_EQ(File_IsDefaultStreamOps(), 1);
    Archive_SetEnabled(1);  // already on: nothing changes
    EXPECT_EQ(g_FileStreamOps.Open, FakeOpen);
    Archive_SetEnabled(0);
    EXPECT_EQ(g_FileStreamOps.Open, File_DiskStreamOps().Open);

    FileStreamOps mine = File_DiskStreamOps();
    mine.IdleCheck = [](FileStream) { return 7; };
    File_InstallStreamOps(&mine);
    EXPECT_EQ(File_IsDefaultStreamOps(), 0);
    Archive_SetEnabled(1);
    EXPECT_EQ(g_FileStreamOps.IdleCheck, mine.IdleCheck);

    File_SetArchiveStreamOps(nullptr);
    g_ArchiveUseOff = savedOff;
    g_FileStreamOps = saved;
}

}  // namespace

// A mask handle from KitMask_LoadFile is closed by KitHandle_Close like a file handle; afterwards
// the mask no longer answers and a second close fails.
TEST(FileLayer, ClosingAMaskHandleFreesTheMask) {
    TempDir dir;
    const std::string path = dir / "rule.png";
    ASSERT_TRUE(Plat_WritePng(Surface(4, 4, 0xFFFFFFFFu), path));
    const int mask = KitMask_LoadFile(path);
    ASSERT_NE(mask, -1);
    int w = 0, h = 0;
    ASSERT_EQ(KitMask_GetSize(mask, &w, &h), 0);
    EXPECT_EQ(KitHandle_Close(mask), 0);
    EXPECT_EQ(KitMask_GetSize(mask, &w, &h), -1);  // gone, not leaked
    EXPECT_EQ(KitHandle_Close(mask), -1);
}
