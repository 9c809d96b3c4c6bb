#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "data/FileHelpers.h"
#include "data/PathResolve.h"
#include "data/PathSafety.h"
#include "data/TempDir.h"
#include "platform/Format.h"

namespace fs = std::filesystem;

namespace {

// Restores the current folder that a helper moves.
struct KeepCwd {
    fs::path saved = fs::current_path();
    ~KeepCwd() { fs::current_path(saved); }
};

TEST(PathSafety, ScriptPathsStayInsideTheGameFolder) {
    const struct {
        std::string path;
        bool safe;
    } cases[] = {
        {"Save/x.sav", true},
        {"Save/My Game.sav", true},
        {"a//b.txt", true},
        {"..x", true},
        {"..abc", true},
        {"Data\\Map\\a.mps", true},
        // On this system a leading separator is the root, not the current
        // drive, so it leaves the game folder: refused.
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        // "." and ".." alone are accepted by the original byte tests, but they
        // name the game folder itself or its parent, never a file in it: refused.
        {"..", false},
        {".", false},
        {"a/../..", false},
        {"a/..", false},
        {"a/.", false},
        {"../x", false},
        {"..\\x", false},
        {"a/../x", false},
        {"./x", false},
        {".\\x", false},
        {"C:x", false},
        {"C:/x", false},
        {"//host", false},
        {"\\\\host\\share", false},
        {"%TEMP%/x", false},
        {"", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Path_IsSafeRelative(c.path, 1), c.safe);
    }
}

// ".." anywhere after the first byte is refused, whatever surrounds it.
TEST(PathSafety, TwoDotsAfterTheFirstByteAreRefused) {
    const std::string name = "abcdef";
    for (size_t at = 1; at <= name.size(); ++at) {
        const std::string path = name.substr(0, at) + ".." + name.substr(at);
        SCOPED_TRACE(path);
        EXPECT_FALSE(Path_IsSafeRelative(path, 1));
        EXPECT_FALSE(Path_IsSafeRelative("Save/" + path, 1));
    }
    EXPECT_FALSE(Path_IsSafeRelative("a..", 1));
    EXPECT_FALSE(Path_IsSafeRelative("...", 1));
    EXPECT_FALSE(Path_IsSafeRelative("..x..", 1));
    EXPECT_TRUE(Path_IsSafeRelative("a.b.c", 1));
}

TEST(PathSafety, MovieNames) {
    EXPECT_TRUE(Path_IsMovieFile("Opening.MP4"));
    EXPECT_TRUE(Path_IsMovieFile("a.Ogv"));
    EXPECT_TRUE(Path_IsMovieFile("x.avi"));
    EXPECT_FALSE(Path_IsMovieFile("mp4"));
    EXPECT_FALSE(Path_IsMovieFile("clip.mpeg"));
    EXPECT_FALSE(Path_IsMovieFile(".mp"));
}

TEST(PathResolve, ReusesExistingFoldersAndKeepsTheNewTail) {
    TempDir dir;
    dir.Write("Save/Slot/SaveData01.sav", "x");
    EXPECT_EQ(Path_ResolveCase(dir / "SAVE\\slot\\savedata01.SAV"), dir / "Save/Slot/SaveData01.sav");
    EXPECT_EQ(Path_ResolveCase(dir / "save/NEW/file.txt"), dir / "Save/NEW/file.txt");
    // A listing cached before a file appears is refreshed.
    EXPECT_EQ(Path_ResolveCase(dir / "save/slot/LATE.txt"), dir / "Save/Slot/LATE.txt");
    dir.Write("Save/Slot/late.txt", "y");
    EXPECT_EQ(Path_ResolveCase(dir / "save/slot/LATE.txt"), dir / "Save/Slot/late.txt");
    // Trailing dots never turn a name into "." or "..".
    EXPECT_EQ(Path_ResolveCase(dir / "save/..."), dir / "Save/...");
}

TEST(PathHelpers, CreateParentDirs) {
    KeepCwd keep;
    TempDir dir;
    fs::create_directories(dir / "Save");
    const std::string base = dir.Path() + "/";
    EXPECT_EQ(Path_CreateParentDirs("SAVE\\Slot\\SaveData01.sav", base), "SaveData01.sav");
    EXPECT_TRUE(fs::is_directory(dir / "Save/Slot"));
    EXPECT_FALSE(fs::exists(dir / "SAVE"));
    EXPECT_EQ(fs::current_path(), fs::path(dir.Path()));

    EXPECT_EQ(Path_CreateParentDirs("a/../b.txt", base), "b.txt");
    EXPECT_TRUE(fs::is_directory(dir / "a"));
    EXPECT_EQ(Path_CreateParentDirs("x", base), "x");
}

// Every ".." found from the start goes until none is left, so an even run of
// dots leaves nothing and an odd one a single dot; doubled slashes of the
// base are one. Megabytes of either are one walk.
TEST(PathHelpers, CreateParentDirsDropsDotPairsFromTheStart) {
    KeepCwd keep;
    TempDir dir;
    const std::string base = dir.Path() + "/";
    EXPECT_EQ(Path_CreateParentDirs("x...y/f.txt", base), "f.txt");
    EXPECT_TRUE(fs::is_directory(dir / "x.y"));
    EXPECT_EQ(Path_CreateParentDirs("p....q/f.txt", base), "f.txt");
    EXPECT_TRUE(fs::is_directory(dir / "pq"));
    EXPECT_EQ(Path_CreateParentDirs("a/b..", base), "b");
    EXPECT_TRUE(fs::is_directory(dir / "a"));

    const std::string dots(size_t{2} << 20, '.');
    EXPECT_EQ(Path_CreateParentDirs("long" + dots + "/f.txt", dir.Path() + std::string(size_t{1} << 20, '/')),
              "f.txt");
    EXPECT_TRUE(fs::is_directory(dir / "long"));
    EXPECT_EQ(fs::current_path(), fs::path(dir.Path()));
}

TEST(PathHelpers, ErrorLogLinesEndInOneCrLf) {
    KeepCwd keep;
    TempDir dir;
    fs::current_path(dir.Path());
    EXPECT_EQ(File_AppendErrorLog("first"), 1);
    EXPECT_EQ(File_AppendErrorLog("second"), 1);
    EXPECT_EQ(TempDir::Read(dir / ERROR_LOG_NAME), "first\r\nsecond\r\n");
}

// A line longer than its bound keeps its start and "..." within the bound,
// cut only where a character starts and never inside an escape run.
TEST(PathHelpers, LongLinesAreCutBetweenCharacters) {
    const struct {
        std::string line;
        size_t max;
        std::string cut;
    } cases[] = {
        {"short", 10, "short"},
        {"0123456789", 10, "0123456789"},
        {"0123456789A", 10, "0123456..."},
        // Three 3-byte characters in 8 bytes: one fits before the dots.
        {"\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", 8, "\xE3\x81\x82..."},
        {"ab\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", 8, "ab\xE3\x81\x82..."},
        // A run of six bytes (0x01, 5, four more) from byte 2 would end past
        // the 5 bytes left before the dots; a run of four fits.
        {"ab\x01\x05XYZcdef", 8, "ab..."},
        {"\x01\x03XYcdefgh", 8, "\x01\x03XYc..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(File_CutLine(c.line, c.max), c.cut);
    }
    const std::string huge(size_t{4} << 20, 'x');
    EXPECT_EQ(File_CutLine(huge), std::string(ERROR_LOG_LINE_BYTES - 3, 'x') + "...");
}

// Each logged line is cut to its bound; the append that brings the log to
// its bound is followed by one line that says so, and nothing is added after.
TEST(PathHelpers, TheErrorLogStopsAtItsBoundWithOneLineThatSaysSo) {
    KeepCwd keep;
    TempDir dir;
    fs::current_path(dir.Path());
    const std::string earlier(ERROR_LOG_MAX_BYTES - 300, '.');
    dir.Write(ERROR_LOG_NAME, earlier);
    const std::string stop = Fmt_Format(Msg_Translate("エラーログが%dMiBに達したため、これより後のエラーは記録しません"), 4);
    EXPECT_EQ(File_AppendErrorLog("early"), 1);              // 7 bytes: 293 left
    EXPECT_EQ(File_AppendErrorLog(std::string(291, 'y')), 1);  // 293 bytes: the bound is reached
    EXPECT_EQ(File_AppendErrorLog("late"), 0);
    const std::string expected = earlier + "early\r\n" + std::string(291, 'y') + "\r\n" + stop + "\r\n";
    EXPECT_EQ(TempDir::Read(dir / ERROR_LOG_NAME), expected);

    fs::remove(dir / ERROR_LOG_NAME);
    EXPECT_EQ(File_AppendErrorLog(std::string(size_t{1} << 20, 'z')), 1);
    EXPECT_EQ(TempDir::Read(dir / ERROR_LOG_NAME), std::string(ERROR_LOG_LINE_BYTES - 3, 'z') + "...\r\n");
}

std::string s_Box;
void CaptureBox(const std::string& text, const std::string& caption) {
    s_Box = caption + "|" + text;
}

TEST(PathHelpers, WriteTextReplacesTheFileOrSaysWhyNot) {
    TempDir dir;
    dir.Write("Out.txt", "old content that is longer");
    EXPECT_EQ(File_WriteText("a\nb", dir / "out.txt"), 1);
    EXPECT_EQ(TempDir::Read(dir / "Out.txt"), "a\r\nb");
    EXPECT_FALSE(fs::exists(dir / "out.txt"));

    Data_SetMessageBoxHook(CaptureBox);
    s_Box.clear();
    EXPECT_EQ(File_WriteText("x", dir / "no/such/folder.txt"), 0);
    EXPECT_EQ(s_Box.rfind(std::string(Msg_Translate("書き込みエラー")) + "|", 0), 0u);
    EXPECT_NE(s_Box.find("no/such/folder.txt"), std::string::npos);
    Data_SetMessageBoxHook(nullptr);
}

TEST(PathHelpers, StagedDownloadsMergeIntoTheGameFolder) {
    TempDir dir;
    dir.Write("Map/MAP001.mps", "old");
    dir.Write("Map/Keep.mps", "keep");
    dir.Write("_NetDownloadData/map/Map001.mps", "new");
    dir.Write("_NetDownloadData/Picture/new.png", "png");
    dir.Write("_NetDownloadData/.keep", "");
    File_MergeStagedDownloads(dir.Path() + "/");
    EXPECT_EQ(TempDir::Read(dir / "Map/MAP001.mps"), "new");  // replaced in its own case
    EXPECT_FALSE(fs::exists(dir / "map"));
    EXPECT_EQ(TempDir::Read(dir / "Map/Keep.mps"), "keep");
    EXPECT_EQ(TempDir::Read(dir / "Picture/new.png"), "png");
    EXPECT_TRUE(fs::exists(dir / "_NetDownloadData/.keep"));  // dot names stay, and so does the folder
    EXPECT_FALSE(fs::exists(dir / "_NetDownloadData/map"));

    fs::remove(dir / "_NetDownloadData/.keep");
    File_MergeStagedDownloads(dir.Path());
    EXPECT_FALSE(fs::exists(dir / "_NetDownloadData"));
}

TEST(PathHelpers, StagedDownloadsNeverWriteThroughLinks) {
    TempDir dir;
    dir.Write("outside/victim.txt", "mine");
    const std::string game = dir / "game";
    dir.Write("game/Keep.txt", "keep");
    fs::create_symlink("../outside/victim.txt", game + "/notes.txt");  // a file link
    fs::create_symlink("../outside", game + "/Pictures");               // a folder link
    fs::create_symlink("Keep.txt", game + "/inner.txt");                // a link that stays inside
    dir.Write("game/_NetDownloadData/notes.txt", "evil");
    dir.Write("game/_NetDownloadData/Pictures/new.png", "evil");
    dir.Write("game/_NetDownloadData/inner.txt", "evil");
    dir.Write("game/_NetDownloadData/Map/Map001.mps", "new");
    File_MergeStagedDownloads(game + "/");
    EXPECT_EQ(TempDir::Read(dir / "outside/victim.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir / "outside/new.png"));
    EXPECT_EQ(TempDir::Read(dir / "game/Keep.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(game + "/notes.txt"));
    EXPECT_EQ(TempDir::Read(dir / "game/Map/Map001.mps"), "new");  // the rest still arrives
    // What could not be placed waits in the staging folder.
    EXPECT_EQ(TempDir::Read(dir / "game/_NetDownloadData/notes.txt"), "evil");
    EXPECT_TRUE(fs::exists(dir / "game/_NetDownloadData/Pictures/new.png"));

    // A staging folder that is itself a link names someone else's files:
    // nothing there is moved or deleted.
    TempDir other;
    other.Write("home/letter.txt", "dear");
    other.Write("game/Keep.txt", "keep");
    fs::create_symlink(other / "home", other / "game/_NetDownloadData");
    File_MergeStagedDownloads(other / "game");
    EXPECT_EQ(TempDir::Read(other / "home/letter.txt"), "dear");
    EXPECT_FALSE(fs::exists(other / "game/letter.txt"));
}

TEST(PathHelpers, MoveDirectoryRefusesBadArguments) {
    TempDir dir;
    fs::create_directories(dir / "A");
    EXPECT_EQ(Path_MoveDirectory("", dir / "B"), 0);
    EXPECT_EQ(Path_MoveDirectory(dir / "missing", dir / "B"), 0);
    EXPECT_EQ(Path_MoveDirectory(dir / "A", dir / "a"), 0);  // the same folder
}

TEST(PathHelpers, RenameNeverReplaces) {
    TempDir dir;
    dir.Write("Save01.sav", "a");
    dir.Write("Save01.sav.broken", "old");
    EXPECT_FALSE(File_RenameNoReplace(dir / "Save01.sav", dir / "save01.sav.BROKEN"));
    EXPECT_EQ(TempDir::Read(dir / "Save01.sav.broken"), "old");
    EXPECT_TRUE(File_RenameNoReplace(dir / "Save01.sav", dir / "Save01.sav.broken2"));
    EXPECT_EQ(TempDir::Read(dir / "Save01.sav.broken2"), "a");
    EXPECT_FALSE(File_RenameNoReplace(dir / "missing", dir / "x"));
}

TEST(PathHelpers, ExeDirEndsInSlash) {
    const std::string exe = Path_GetExeDir();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
    EXPECT_TRUE(fs::is_directory(exe));
}

}  // namespace
