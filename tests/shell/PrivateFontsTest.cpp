/*
 * Checks how the shell finds and registers fonts that ship with a game. Shell_ListFontFiles lists
 * a folder's font files. Shell_RegisterPrivateFonts registers those found in the program folder
 * (g_BaseDir) and in the data folder, and records their names in g_PrivateFonts until
 * Shell_ClearPrivateFonts empties the list. The registering tests point the three folder globals
 * at a temporary tree and restore them afterwards. They need a real font on the machine and skip
 * without one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/TempDir.h"
#include "gamedata/DataFolders.h"
#include "platform/font/FontRegistry.h"
#include "shell/PrivateFonts.h"
#include "shell/ShellGlobals.h"

namespace fs = std::filesystem;

namespace {
// A real TrueType file, copied in wherever a good font is needed.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

TEST(PrivateFonts, ListsTtfThenTtcWhateverTheCaseOfTheExtension) {
    TempDir dir;
    // Only regular .ttf and .ttc files count, whatever the case of the extension: .ttf names come
    // first, then .ttc names, each in name order.
    for (const char* name : {"b.ttc", "z.TTF", "a.ttf", "notes.txt", "c.Ttc"}) dir.Write(name, "x");
    fs::create_directories(dir / "sub.ttf");  // a folder is no font
    fs::create_symlink(dir / "a.ttf", dir / "link.ttf");  // nor a link to one
    const std::vector<std::string> expected{"a.ttf", "z.TTF", "b.ttc", "c.Ttc"};
    EXPECT_EQ(Shell_ListFontFiles(dir.Path() + "/"), expected);
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(Shell_ListFontFiles(dir / "missing").empty());
}

TEST(PrivateFonts, RegistersGoodFilesFromBothFoldersAndSkipsDamagedOnes) {
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core not installed";
    TempDir dir;
    fs::create_directories(dir / "Data");
    fs::copy_file(kDejaVu, dir / "Program.ttf");
    fs::copy_file(kDejaVu, dir / "Data/Game.TTF");
    // A file with a font's extension but no font inside is skipped, leaving only the two good
    // copies registered.
    dir.Write("Data/broken.ttf", "not a font at all");

    const std::string savedBase = g_BaseDir, savedRoot = g_DataRoot, savedDir = g_DataDirName;
    g_BaseDir = dir.Path() + "/";
    g_DataRoot = dir.Path() + "/Data/";
    g_DataDirName = "Data/";
    Shell_RegisterPrivateFonts();
    // Names are relative to g_BaseDir, so the data folder's font keeps its Data/ prefix.
    const std::vector<std::string> expected{"Program.ttf", "Data/Game.TTF"};
    EXPECT_EQ(g_PrivateFonts, expected);
    EXPECT_EQ(Shell_CountPrivateFonts(), static_cast<int>(expected.size()));
    Shell_ClearPrivateFonts();
    EXPECT_TRUE(g_PrivateFonts.empty());
    EXPECT_EQ(Shell_CountPrivateFonts(), 0);
    g_BaseDir = savedBase;
    g_DataRoot = savedRoot;
    g_DataDirName = savedDir;
}

// A data folder that is a link (a game whose Data points elsewhere, its
// archive beside it) is never listed: only the root's own fonts count.
TEST(PrivateFonts, ADataFolderThatIsALinkIsNotListed) {
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core not installed";
    TempDir dir;
    fs::create_directories(dir / "root");
    fs::create_directories(dir / "outside");
    fs::copy_file(kDejaVu, dir / "root/Program.ttf");
    fs::copy_file(kDejaVu, dir / "outside/Elsewhere.ttf");
    // Data is a relative link to a sibling folder; only the font in the root itself is registered.
    fs::create_directory_symlink("../outside", dir / "root/Data");

    const std::string savedBase = g_BaseDir, savedRoot = g_DataRoot, savedDir = g_DataDirName;
    g_BaseDir = dir / "root/";
    g_DataRoot = dir / "root/Data/";
    g_DataDirName = "Data/";
    Shell_RegisterPrivateFonts();
    EXPECT_EQ(g_PrivateFonts, std::vector<std::string>{"Program.ttf"});
    Shell_ClearPrivateFonts();
    g_BaseDir = savedBase;
    g_DataRoot = savedRoot;
    g_DataDirName = savedDir;
}
