#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/TempDir.h"
#include "shell/GameFolders.h"

namespace fs = std::filesystem;

// A folder named on the command line is resolved, then looked at once: the
// folder holding BasicData is a data folder (the shipped one when named
// "Data", else its own root), the one holding Data or the archives the root;
// anything else holds no game.
TEST(GameFolders, LayoutsOfANamedFolder) {
    TempDir dir;
    const std::string d = fs::canonical(dir.Path()).string();
    fs::create_directories(d + "/Shipped/Data/BasicData");
    fs::create_directories(d + "/Packed");
    dir.Write("Packed/Data.vorn", "archive");
    fs::create_directories(d + "/Loose/BasicData");
    fs::create_directories(d + "/PackedData");
    dir.Write("PackedData/BasicData.vorn", "archive");
    fs::create_directories(d + "/Only");
    dir.Write("Only/Data.vorn", "archive");
    fs::create_directories(d + "/Other");
    dir.Write("Other/Pack.vorn", "archive");
    fs::create_directories(d + "/Lower/data/BasicData");
    fs::create_directories(d + "/Empty");
    fs::create_directories(d + "/x");
    fs::create_directories(d + "/back\\slash/Data/BasicData");
    dir.Write("file.txt", "x");
    fs::create_directories(d + "/My Games/Vörn Dörf ゲーム/data/BasicData");
    fs::create_directories(d + "/links");
    fs::create_directory_symlink(d + "/Shipped", d + "/links/root");
    fs::create_directory_symlink(d + "/Shipped/Data", d + "/links/mygame");
    fs::create_directory_symlink(d + "/Loose", d + "/links/loose");
    struct Case {
        const char* name;
        std::string named, launch;
        std::string root, dataDirName;  // root empty: no game
    };
    const Case cases[] = {
        {"nothing named: the current folder", "", d + "/Shipped", d + "/Shipped/", "Data/"},
        {"nothing named, the current folder no game", "", d + "/Empty", "", ""},
        {"root with Data/", d + "/Shipped", "/", d + "/Shipped/", "Data/"},
        {"root with Data/, trailing slash", d + "/Shipped/", "/", d + "/Shipped/", "Data/"},
        {"root with Data.vorn", d + "/Packed", "/", d + "/Packed/", "Data/"},
        {"the data folder of the shipped layout", d + "/Shipped/Data", "/", d + "/Shipped/", "Data/"},
        {"the shipped data folder, any case", d + "/Lower/data", "/", d + "/Lower/", "data/"},
        {"a data folder of another name is its own root", d + "/Loose", "/", d + "/Loose/", ""},
        {"a data folder of archives is its own root", d + "/PackedData", "/", d + "/PackedData/", ""},
        {"the archive's folder name alone", d + "/Only/Data", "/", d + "/Only/", "Data/"},
        {"an archive of another name: the parent is no root", d + "/Other/Pack", "/", "", ""},
        {"relative to the current folder", "Shipped", d, d + "/Shipped/", "Data/"},
        {"relative data folder", "Shipped/Data", d, d + "/Shipped/", "Data/"},
        {"relative with dots", "x/../Shipped/./Data", d, d + "/Shipped/", "Data/"},
        {"blanks and other letters, any case", "My Games/Vörn Dörf ゲーム", d, d + "/My Games/Vörn Dörf ゲーム/",
         "Data/"},
        {"a backslash is part of a name", d + "/back\\slash", "/", d + "/back\\slash/", "Data/"},
        {"a link to the root", d + "/links/root", "/", d + "/Shipped/", "Data/"},
        {"a link to the data folder: the real folder decides", d + "/links/mygame", "/", d + "/Shipped/", "Data/"},
        {"a link to a data folder of its own", d + "/links/loose", "/", d + "/Loose/", ""},
        {"a link's folder is no game", d + "/links", "/", "", ""},
        {"a missing folder", d + "/Missing", "/", "", ""},
        {"an empty folder", d + "/Empty", "/", "", ""},
        {"a plain file", d + "/file.txt", "/", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameLayout l = Shell_FindGameLayout(c.named, c.launch, ".vorn");
        EXPECT_EQ(l.isGame, !c.root.empty());
        if (!l.isGame) continue;
        EXPECT_EQ(l.root, c.root);
        EXPECT_EQ(l.dataDirName, c.dataDirName);
    }
}

TEST(GameFolders, OwnWriteFolderNameIsTheRootsNameAndItsHash) {
    const std::string own = Shell_OwnWriteFolderName("/g/A/");
    EXPECT_EQ(own.rfind("vorn-player/A-", 0), 0u) << own;
    EXPECT_EQ(own.size(), std::string("vorn-player/A-").size() + 32) << own;
}

// Two games of the same folder name never share their own folder, and a game
// finds its folder again (the name depends on the root's path only).
TEST(GameFolders, OwnFoldersOfTwoGamesDiffer) {
    EXPECT_NE(Shell_OwnWriteFolderName("/games/one/Game/"), Shell_OwnWriteFolderName("/games/two/Game/"));
    EXPECT_EQ(Shell_OwnWriteFolderName("/games/one/Game/"), Shell_OwnWriteFolderName("/games/one/Game"));
    // The first 128 bits of SHA-256("/a") (sha256sum of the two bytes).
    EXPECT_EQ(Shell_OwnWriteFolderName("/a"), "vorn-player/a-" + std::string("6a50dc8584134c7de537c0052ff6d236"));
    // The name earlier versions gave: 64-bit FNV-1a of "/a", by hand:
    // 0xcbf29ce484222325 ^ '/' * 0x100000001b3, then ^ 'a' * 0x100000001b3 (mod 2^64).
    EXPECT_EQ(Shell_OldWriteFolderName("/a/"), "vorn-player/a-" + std::string("07d66707b49cd92d"));
}

// The last part of the name fits a file name (255 bytes) whatever the root's
// name, with room for a "-99" after it, is cut between characters, and holds
// no separator of the safe writer.
TEST(GameFolders, OwnFolderNameFitsAFileName) {
    const std::string longName(300, 'n');
    const std::string a = Shell_OwnWriteFolderName("/g/" + longName);
    const std::string last = a.substr(a.find('/') + 1);
    EXPECT_EQ(last.size(), 252u);
    EXPECT_EQ(last.substr(0, 220), longName.substr(0, 219) + "-");
    EXPECT_NE(a, Shell_OwnWriteFolderName("/g/" + longName + "x"));
    // The old name kept its own cut (238 bytes of the name).
    const std::string old = Shell_OldWriteFolderName("/g/" + longName);
    EXPECT_EQ(old.substr(old.find('/') + 1), longName.substr(0, 238) + old.substr(old.size() - 17));

    // Characters of two bytes: byte 219 is the second of a character.
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += "ö";
    const std::string w = Shell_OwnWriteFolderName("/g/" + wide);
    const std::string wLast = w.substr(w.find('/') + 1);
    EXPECT_EQ(wLast.size(), 218u + 33u);
    EXPECT_EQ(wLast.substr(0, 219), wide.substr(0, 218) + "-");

    const std::string b = Shell_OwnWriteFolderName("/g/a\\b");
    EXPECT_EQ(b.rfind("vorn-player/a_b-", 0), 0u) << b;
    EXPECT_EQ(b.find('\\'), std::string::npos);
}
