/*
 * Checks File_MakeFullPath against a given working folder, the name and extension splitters, and
 * MemoryStream's read table over a fixed ten-byte buffer.
 */
#include <gtest/gtest.h>

#include "data/FullPath.h"
#include "data/MemoryStream.h"

// '..' above the root stops at the root, backslashes and doubled slashes become a single '/', a
// relative path joins the working folder whether or not it ends in a slash, an empty path gives
// the folder itself, and a trailing slash is kept.
TEST(FullPath, ResolvesDotsBelowTheRootOnly) {
    const struct {
        const char* path;
        const char* cwd;
        const char* full;
    } cases[] = {
        {"/Play/Data/../Data/./BasicData/Game.dat", "/w", "/Play/Data/BasicData/Game.dat"},
        {"/../x", "/w", "/x"},
        {"/Play/..", "/w", "/Play/.."},  // the last component is kept as written
        {"\\x", "/work", "/x"},
        {"a/b", "/work/", "/work/a/b"},
        {"a\\b", "\\work\\", "/work/a/b"},
        {"//srv/share/x", "/w", "/srv/share/x"},
        {"../../../x", "/a/b", "/x"},
        {"a//b/", "/w", "/w/a/b/"},
        {"", "/w/v", "/w/v"},
        {"Data/MAP.vorn", "/Games/My Game", "/Games/My Game/Data/MAP.vorn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(File_MakeFullPath(c.path, c.cwd), c.full);
    }
}

// Both splits go by the last separator or dot, so a.b.png keeps a.b as its base; with none, the
// folder or extension is empty.
TEST(FullPath, SplitsNamesAndExtensions) {
    std::string name, folder, base, ext;
    File_SplitPath("Data/Map\\Map001.mps", &name, &folder);
    EXPECT_EQ(name, "Map001.mps");
    EXPECT_EQ(folder, "Data/Map");
    File_SplitPath("plain", &name, &folder);
    EXPECT_EQ(name, "plain");
    EXPECT_EQ(folder, "");
    File_SplitExtension("a.b.png", &base, &ext);
    EXPECT_EQ(base, "a.b");
    EXPECT_EQ(ext, "png");
    File_SplitExtension("noext", &base, &ext);
    EXPECT_EQ(base, "noext");
    EXPECT_EQ(ext, "");
}

// Unlike a file handle's stream, the 3 bytes left count as one item of 4, an unknown origin moves
// to the start, and seeks clamp to 0 and 10.
TEST(MemoryStream, ClampsSeeksAndCountsAShortRemainderAsAnItem) {
    const char bytes[] = "0123456789";
    MemoryStream* m = MemoryStream_Create(bytes, 10);
    const StreamReadOps& ops = Memory_StreamReadOps();
    char buf[16] = {};
    EXPECT_EQ(ops.Seek(m, 7, FILE_SEEK_SET), 0);
    EXPECT_EQ(ops.Read(buf, 4, 3, m), 1u);  // 3 bytes left: one item
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(ops.Read(buf, 1, 1, m), 0u);
    EXPECT_EQ(ops.Eof(m), -1);
    ops.Seek(m, -50, FILE_SEEK_CUR);
    EXPECT_EQ(ops.Tell(m), 0);
    EXPECT_EQ(ops.Eof(m), 0);
    ops.Seek(m, 3, 9);  // unknown origin: start
    EXPECT_EQ(ops.Tell(m), 0);
    ops.Seek(m, 99, FILE_SEEK_END);
    EXPECT_EQ(ops.Tell(m), 10);
    EXPECT_EQ(ops.IdleCheck(m), 1);
    EXPECT_EQ(ops.Close(m), 0);
}
