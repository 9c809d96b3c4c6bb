#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/TempDir.h"
#include "shell/GameFolders.h"

namespace fs = std::filesystem;

// A folder named on the command line is looked at once: the folder holding
// BasicData is the data folder, the one holding Data or the archives the root.
TEST(GameFolders, LayoutsOfANamedFolder) {
    TempDir dir;
    const std::string d = dir.Path();
    fs::create_directories(d + "/Shipped/Data/BasicData");
    fs::create_directories(d + "/Packed");
    dir.Write("Packed/Data.vorn", "archive");
    fs::create_directories(d + "/Loose/BasicData");
    fs::create_directories(d + "/PackedData");
    dir.Write("PackedData/BasicData.vorn", "archive");
    fs::create_directories(d + "/Only");
    dir.Write("Only/Data.vorn", "archive");
    fs::create_directories(d + "/My Games/Vörn Dörf ゲーム/data/BasicData");
    struct Case {
        const char* name;
        std::string named, launch;
        std::string root, dataDirName;
    };
    const Case cases[] = {
        {"nothing named: the current folder", "", d, d + "/", "Data/"},
        {"root with Data/", d + "/Shipped", "/", d + "/Shipped/", "Data/"},
        {"root with Data/, trailing slash", d + "/Shipped/", "/", d + "/Shipped/", "Data/"},
        {"root with Data.vorn", d + "/Packed", "/", d + "/Packed/", "Data/"},
        {"the data folder itself", d + "/Shipped/Data", "/", d + "/Shipped/", "Data/"},
        {"a data folder of another name", d + "/Loose", "/", d + "/", "Loose/"},
        {"a data folder of archives", d + "/PackedData", "/", d + "/", "PackedData/"},
        {"the archive's folder name alone", d + "/Only/Data", "/", d + "/Only/", "Data/"},
        {"relative to the current folder", "Shipped", d, d + "/Shipped/", "Data/"},
        {"relative data folder", "Shipped/Data", d, d + "/Shipped/", "Data/"},
        {"relative with dots", "x/../Shipped/./Data", d, d + "/Shipped/", "Data/"},
        {"blanks and other letters, any case", "My Games/Vörn Dörf ゲーム", d, d + "/My Games/Vörn Dörf ゲーム/",
         "Data/"},
        {"no game: taken as the data folder", d + "/Missing", "/", d + "/", "Missing/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameLayout l = Shell_FindGameLayout(c.named, c.launch, ".vorn");
        EXPECT_EQ(l.root, c.root);
        EXPECT_EQ(l.dataDirName, c.dataDirName);
    }
}

TEST(GameFolders, WriteFolderIsConfiguredRootOrOwn) {
    EXPECT_EQ(Shell_ChooseWriteFolder("/g/A/", "/w", true, "/home/u/.local/share"), "/w/");
    EXPECT_EQ(Shell_ChooseWriteFolder("/g/A/", "", true, "/home/u/.local/share"), "/g/A/");
    const std::string own = Shell_ChooseWriteFolder("/g/A/", "", false, "/home/u/.local/share");
    EXPECT_EQ(own, "/home/u/.local/share/" + Shell_OwnWriteFolderName("/g/A/") + "/");
    EXPECT_EQ(own.rfind("/home/u/.local/share/vorn-player/A-", 0), 0u) << own;
    EXPECT_EQ(own.size(), std::string("/home/u/.local/share/vorn-player/A-12345678/").size());
    EXPECT_EQ(Shell_ChooseWriteFolder("/g/A/", "", false, ""), "");
}

// Two games of the same folder name never share their own folder, and a game
// finds its folder again (the name depends on the root's path only).
TEST(GameFolders, OwnFoldersOfTwoGamesDiffer) {
    EXPECT_NE(Shell_OwnWriteFolderName("/games/one/Game/"), Shell_OwnWriteFolderName("/games/two/Game/"));
    EXPECT_EQ(Shell_OwnWriteFolderName("/games/one/Game/"), Shell_OwnWriteFolderName("/games/one/Game"));
    // FNV-1a of "/a", by hand: 0x811c9dc5 ^ '/' * 0x01000193, then ^ 'a' * 0x01000193.
    EXPECT_EQ(Shell_OwnWriteFolderName("/a"), "vorn-player/a-" + std::string("70d2182d"));
}
