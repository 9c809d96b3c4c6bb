#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "data/TempDir.h"
#include "platform/PlatFiles.h"

namespace fs = std::filesystem;

// A link at the destination is replaced by the copy; the file it pointed at
// keeps its bytes.
TEST(PlatFiles, CopyReplacesALinkInsteadOfWritingThroughIt) {
    TempDir dir;
    dir.Write("src.txt", "copy");
    const std::string victim = dir.Write("victim.txt", "keep");
    fs::create_symlink(victim, dir / "dest.txt");
    ASSERT_TRUE(Plat_CopyFileReplacing(dir / "src.txt", dir / "dest.txt"));
    EXPECT_FALSE(fs::is_symlink(dir / "dest.txt"));
    EXPECT_EQ(TempDir::Read(dir / "dest.txt"), "copy");
    EXPECT_EQ(TempDir::Read(victim), "keep");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "dest.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A source that is no plain file fails at once (a FIFO must not hang the
// game), and so does a destination folder that does not exist; nothing is left.
TEST(PlatFiles, CopyRefusesWhatIsNoPlainFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    dir.Write("src.txt", "x");
    EXPECT_FALSE(Plat_CopyFileReplacing(dir / "pipe", dir / "out.txt"));
    EXPECT_FALSE(Plat_CopyFileReplacing(dir / "src.txt", dir / "no/such/out.txt"));
    EXPECT_FALSE(Plat_CopyFileReplacing("", dir / "out.txt"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST(PlatFiles, CreateFolderMakesOneLevel) {
    TempDir dir;
    EXPECT_TRUE(Plat_CreateFolder(dir / "a"));
    EXPECT_TRUE(Plat_CreateFolder(dir / "a"));  // already there
    EXPECT_FALSE(Plat_CreateFolder(dir / "b/c"));
    dir.Write("file", "");
    EXPECT_FALSE(Plat_CreateFolder(dir / "file"));
    EXPECT_TRUE(fs::is_directory(dir / "a"));
    EXPECT_FALSE(fs::exists(dir / "b"));
}
