#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "platform/SafeFile.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every name in the folder tree, for checking that nothing was left behind.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(fs::relative(e.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(SafeFile, WritesReadsAndMakesFoldersBelowTheBase) {
    TempDir dir;
    const mode_t oldMask = ::umask(022);
    ASSERT_EQ(SafeFile_Write(dir.Path(), "a/b\\c.txt", "abc", 3, SAFE_MAKE_FOLDERS), SAFE_OK);
    ::umask(oldMask);
    EXPECT_EQ(TempDir::Read(dir / "a/b/c.txt"), "abc");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a/b/c.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Without the flag a missing folder is an error, and nothing is made.
    EXPECT_EQ(SafeFile_Write(dir.Path(), "x/y.txt", "1", 1), SAFE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir / "x"));
    // Replacing keeps no temporary file; the other letter case reaches the same file.
    ASSERT_EQ(SafeFile_Write(dir.Path(), "A/B/C.TXT", "new", 3), SAFE_OK);
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"a", "a/b", "a/b/c.txt"}));
    std::vector<uint8_t> out;
    ASSERT_EQ(SafeFile_Read(dir.Path(), "a/B/c.txt", out, 100), SAFE_OK);
    EXPECT_EQ(Text(out), "new");
    EXPECT_EQ(SafeFile_Read(dir.Path(), "a/b/c.txt", out, 2), SAFE_TOO_LARGE);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(SafeFile_Read(dir.Path(), "a/b/none.txt", out, 100), SAFE_NOT_FOUND);
}

// Names that could leave the base are refused before anything is touched.
TEST(SafeFile, RefusesNamesThatLeaveTheBase) {
    TempDir dir;
    fs::create_directory(dir / "in");
    const char* bad[] = {"", "/etc/x", "\\x", "../x", "in/../../x", "in/..", ".", "in/ . /x", "in/x/", "in/.", "./"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SafeFile_Write(dir / "in", name, "1", 1, SAFE_MAKE_FOLDERS), SAFE_BAD_NAME);
        std::vector<uint8_t> out;
        EXPECT_EQ(SafeFile_Read(dir / "in", name, out, 10), SAFE_BAD_NAME);
    }
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"in"}));
}

// A "." part names the folder it stands in: the name without it is read and
// written, never a folder of that name.
TEST(SafeFile, ADotPartNamesTheSameFolder) {
    TempDir dir;
    dir.Write("Picture/a.png", "a");
    for (const char* name : {"./Picture/a.png", "Picture/./a.png", "./Picture/././a.png", "Picture\\.\\a.png"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> out;
        EXPECT_EQ(SafeFile_Read(dir.Path(), name, out, 10), SAFE_OK);
        EXPECT_EQ(Text(out), "a");
    }
    ASSERT_EQ(SafeFile_Write(dir.Path(), "./Made/./b.txt", "b", 1, SAFE_MAKE_FOLDERS), SAFE_OK);
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"Made", "Made/b.txt", "Picture", "Picture/a.png"}));
}

// Trailing blanks and dots name the same entry, and a new entry is made
// without them, as on the system games are made on.
TEST(SafeFile, TrailingBlanksAndDotsNameTheSameEntry) {
    TempDir dir;
    fs::create_directory(dir / "BasicData");
    ASSERT_EQ(SafeFile_Write(dir.Path(), "basicdata /x.txt. ", "1", 1), SAFE_OK);
    EXPECT_EQ(TempDir::Read(dir / "BasicData/x.txt"), "1");
    EXPECT_EQ(SafeFile_Resolve(dir.Path(), "BASICDATA./X.TXT"), dir / "BasicData/x.txt");
}

// The attacks a game folder can plant: a link at a folder on the way, a link
// or a FIFO at the file. Nothing outside changes and nothing blocks.
TEST(SafeFile, NeverGoesThroughALinkOrBlocksOnAFifo) {
    TempDir dir;
    fs::create_directories(dir / "game");
    fs::create_directories(dir / "outside");
    const std::string victim = dir.Write("outside/victim.txt", "keep");
    fs::create_directory_symlink(dir / "outside", dir / "game/acc");
    fs::create_symlink(victim, dir / "game/link.txt");
    ASSERT_EQ(::mkfifo((dir / "game/pipe").c_str(), 0600), 0);
    const std::string game = dir / "game";

    EXPECT_EQ(SafeFile_Write(game, "acc/victim.txt", "bad", 3), SAFE_LINK);
    EXPECT_EQ(SafeFile_Write(game, "acc/new/y.txt", "bad", 3, SAFE_MAKE_FOLDERS), SAFE_LINK);
    EXPECT_EQ(SafeFile_MakeFolders(game, "acc/sub"), SAFE_LINK);
    EXPECT_EQ(SafeFile_Append(game, "link.txt", "bad", 3), SAFE_LINK);
    EXPECT_EQ(SafeFile_Append(game, "pipe", "bad", 3), SAFE_NOT_FILE);
    std::vector<uint8_t> out;
    EXPECT_EQ(SafeFile_Read(game, "link.txt", out, 100), SAFE_LINK);
    EXPECT_EQ(SafeFile_Read(game, "acc/victim.txt", out, 100), SAFE_LINK);
    EXPECT_EQ(SafeFile_Read(game, "pipe", out, 100), SAFE_NOT_FILE);
    EXPECT_EQ(SafeFile_Copy(game, "link.txt", game, "copy.txt"), SAFE_LINK);
    EXPECT_EQ(SafeFile_Copy(game, "pipe", game, "copy.txt"), SAFE_NOT_FILE);
    EXPECT_EQ(SafeFile_Copy(game, "link.txt", game, "acc/copy.txt"), SAFE_LINK);
    std::vector<std::string> names;
    EXPECT_EQ(SafeFile_List(game, "acc", names), SAFE_LINK);
    SafeFileInfo info;
    EXPECT_EQ(SafeFile_Stat(game, "acc/victim.txt", &info), SAFE_LINK);

    // A link at the target's own name is replaced, never written through.
    ASSERT_EQ(SafeFile_Write(game, "link.txt", "mine", 4), SAFE_OK);
    EXPECT_FALSE(fs::is_symlink(dir / "game/link.txt"));
    EXPECT_EQ(TempDir::Read(dir / "game/link.txt"), "mine");
    // A FIFO at the target's name is replaced too: it is never opened.
    ASSERT_EQ(SafeFile_Write(game, "pipe", "mine", 4), SAFE_OK);
    EXPECT_TRUE(fs::is_regular_file(dir / "game/pipe"));

    EXPECT_EQ(TempDir::Read(victim), "keep");
    EXPECT_EQ(Tree(dir / "outside"), (std::vector<std::string>{"victim.txt"}));
}

// A streamed write leaves the old file until it is committed; an abort, a
// failed write or a dropped writer leaves no temporary file.
TEST(SafeFile, StreamingWriterCommitsOrLeavesTheOldFile) {
    TempDir dir;
    dir.Write("d/out.bin", "old");
    {
        SafeFileWriter w;
        ASSERT_EQ(w.Open(dir.Path(), "d/out.bin"), SAFE_OK);
        ASSERT_EQ(w.Write("12", 2), SAFE_OK);
        ASSERT_EQ(w.Write("345", 3), SAFE_OK);
        EXPECT_EQ(w.BytesWritten(), 5u);
        EXPECT_EQ(TempDir::Read(dir / "d/out.bin"), "old");
        ASSERT_EQ(w.Commit(), SAFE_OK);
    }
    EXPECT_EQ(TempDir::Read(dir / "d/out.bin"), "12345");
    {
        SafeFileWriter w;
        ASSERT_EQ(w.Open(dir.Path(), "d/out.bin"), SAFE_OK);
        ASSERT_EQ(w.Write("zz", 2), SAFE_OK);
    }  // dropped without a commit
    {
        SafeFile_SetWriteFailureAfter(1);
        SafeFileWriter w;
        ASSERT_EQ(w.Open(dir.Path(), "d/out.bin"), SAFE_OK);
        EXPECT_EQ(w.Write("abc", 3), SAFE_IO);
        EXPECT_EQ(w.Commit(), SAFE_IO);
        SafeFile_SetWriteFailureAfter(-1);
    }
    EXPECT_EQ(TempDir::Read(dir / "d/out.bin"), "12345");
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"d", "d/out.bin"}));
    // A folder at the target's name is refused before a byte is written.
    fs::create_directory(dir / "d/folder");
    SafeFileWriter w;
    EXPECT_EQ(w.Open(dir.Path(), "d/folder"), SAFE_NOT_FILE);
}

TEST(SafeFile, ListsRenamesRemovesAndCopies) {
    TempDir dir;
    dir.Write("Save/SaveData01.sav", "s1");
    dir.Write("Save/b.txt", "b");
    std::vector<std::string> names;
    ASSERT_EQ(SafeFile_List(dir.Path(), "save", names), SAFE_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"SaveData01.sav", "b.txt"}));
    ASSERT_EQ(SafeFile_List(dir.Path(), "", names), SAFE_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"Save"}));
    EXPECT_EQ(SafeFile_RenameNoReplace(dir.Path(), "Save/SaveData01.sav", "Save/b.txt"), SAFE_EXISTS);
    ASSERT_EQ(SafeFile_RenameNoReplace(dir.Path(), "Save/SaveData01.sav", "Save/SaveData01.sav.broken"), SAFE_OK);
    EXPECT_EQ(TempDir::Read(dir / "Save/SaveData01.sav.broken"), "s1");
    ASSERT_EQ(SafeFile_Copy(dir.Path(), "Save/b.txt", dir.Path(), "copy/b2.txt", SAFE_MAKE_FOLDERS), SAFE_OK);
    EXPECT_EQ(TempDir::Read(dir / "copy/b2.txt"), "b");
    SafeFileInfo info;
    ASSERT_EQ(SafeFile_Stat(dir.Path(), "COPY/B2.TXT", &info), SAFE_OK);
    EXPECT_TRUE(info.isFile);
    EXPECT_EQ(info.size, 1u);
    ASSERT_EQ(SafeFile_Remove(dir.Path(), "copy/b2.txt"), SAFE_OK);
    EXPECT_EQ(SafeFile_Stat(dir.Path(), "copy/b2.txt", &info), SAFE_NOT_FOUND);
    // A move replaces a file (not a folder), and never moves a link.
    dir.Write("dl/file_tmp", "new");
    dir.Write("dl/file", "old");
    fs::create_directory(dir / "dl/folder");
    fs::create_symlink(dir / "Save/b.txt", dir / "dl/link");
    EXPECT_EQ(SafeFile_Rename(dir.Path(), "dl/file_tmp", "dl/folder"), SAFE_NOT_FILE);
    EXPECT_EQ(SafeFile_Rename(dir.Path(), "dl/link", "dl/moved"), SAFE_LINK);
    ASSERT_EQ(SafeFile_Rename(dir.Path(), "dl/file_tmp", "dl/sub/file", SAFE_MAKE_FOLDERS), SAFE_OK);
    EXPECT_EQ(TempDir::Read(dir / "dl/sub/file"), "new");
    ASSERT_EQ(SafeFile_Rename(dir.Path(), "dl/sub/file", "dl/file"), SAFE_OK);
    EXPECT_EQ(TempDir::Read(dir / "dl/file"), "new");
    ASSERT_EQ(SafeFile_Append(dir.Path(), "log.txt", "a", 1), SAFE_OK);
    ASSERT_EQ(SafeFile_Append(dir.Path(), "log.txt", "b", 1), SAFE_OK);
    EXPECT_EQ(TempDir::Read(dir / "log.txt"), "ab");
}

// A folder path the player chose (the user's data folder and below): the part
// that exists is the base, links there followed; every missing folder is made
// with the mode asked for, without following a link, and nothing is made for
// a path that cannot be one.
TEST(SafeFile, MakesAFolderPathWithItsMissingParents) {
    TempDir dir;
    const std::string home = fs::canonical(dir.Path()).string() + "/home";
    fs::create_directories(home);
    const mode_t oldMask = ::umask(022);
    ASSERT_EQ(SafeFile_MakeFolderPath(home + "/.local/share/vorn-player/Game-1/", 0700), SAFE_OK);
    for (const char* made : {"/.local", "/.local/share", "/.local/share/vorn-player", "/.local/share/vorn-player/Game-1"}) {
        struct stat st {};
        ASSERT_EQ(::stat((home + made).c_str(), &st), 0) << made;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // Made already: nothing to do, and the folders keep their mode.
    EXPECT_EQ(SafeFile_MakeFolderPath(home + "/.local/share/vorn-player/Game-1", 0755), SAFE_OK);
    // A link the user keeps among the existing folders is followed.
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", home + "/linked");
    EXPECT_EQ(SafeFile_MakeFolderPath(home + "/linked/share/vorn-player", 0700), SAFE_OK);
    EXPECT_TRUE(fs::is_directory(dir / "elsewhere/share/vorn-player"));
    // A file on the way, a ".." or a "\" among the missing parts, a relative path.
    dir.Write("home/file", "x");
    EXPECT_EQ(SafeFile_MakeFolderPath(home + "/file/sub", 0700), SAFE_NOT_FILE);
    EXPECT_EQ(SafeFile_MakeFolderPath(home + "/new/../up", 0700), SAFE_BAD_NAME);
    EXPECT_EQ(SafeFile_MakeFolderPath(home + "/new\\er/x", 0700), SAFE_BAD_NAME);
    EXPECT_EQ(SafeFile_MakeFolderPath("relative/path", 0700), SAFE_BAD_NAME);
    ::umask(oldMask);
    EXPECT_FALSE(fs::exists(home + "/new"));
    EXPECT_FALSE(fs::exists(home + "/up"));
    EXPECT_FALSE(fs::exists(home + "/new\\er"));
}
