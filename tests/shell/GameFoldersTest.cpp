#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/TempDir.h"
#include "shell/GameFolders.h"

namespace fs = std::filesystem;

// A folder named on the command line is resolved, then looked at once: the
// folder holding BasicData is a data folder and its own root, whatever its
// name; the one holding Data or its archive is the root, the data folder as
// spelled on the disk; anything else holds no game. Nothing around the folder
// named counts, and no link inside it stands for a data folder or archive.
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
    fs::create_directories(d + "/Upper");
    dir.Write("Upper/DATA.vorn", "archive");
    fs::create_directories(d + "/OtherExt");
    dir.Write("OtherExt/data.PAK", "archive");
    fs::create_directories(d + "/Both/Data/BasicData");
    dir.Write("Both/Data.vorn", "archive");
    fs::create_directories(d + "/BothCased/data/BasicData");
    dir.Write("BothCased/DATA.vorn", "archive");
    fs::create_directories(d + "/Empty");
    fs::create_directories(d + "/x");
    fs::create_directories(d + "/back\\slash/Data/BasicData");
    dir.Write("file.txt", "x");
    fs::create_directories(d + "/My Games/Vörn Dörf ゲーム/data/BasicData");
    fs::create_directories(d + "/links");
    fs::create_directory_symlink(d + "/Shipped", d + "/links/root");
    fs::create_directory_symlink(d + "/Shipped/Data", d + "/links/mygame");
    fs::create_directory_symlink(d + "/Loose", d + "/links/loose");
    // Links the game ships in its own folder.
    fs::create_directories(d + "/outside/BasicData");
    fs::create_directories(d + "/LinkedData");
    fs::create_directory_symlink(d + "/outside", d + "/LinkedData/Data");
    fs::create_directories(d + "/LinkedBeside");
    fs::create_directory_symlink(d + "/outside", d + "/LinkedBeside/Data");
    dir.Write("LinkedBeside/Data.vorn", "archive");
    fs::create_directories(d + "/LinkedBasic");
    fs::create_directory_symlink(d + "/outside/BasicData", d + "/LinkedBasic/BasicData");
    fs::create_directories(d + "/LinkedArchive");
    fs::create_symlink(d + "/Only/Data.vorn", d + "/LinkedArchive/Data.vorn");
    struct Case {
        const char* name;
        std::string named, launch;
        std::string root, dataDirName;  // root empty: no game
        std::string note;               // part of the note, or "" for none
    };
    const std::string own = "it plays on its own, apart from the folder around it; to play the whole game, name the "
                            "folder that holds it";
    const Case cases[] = {
        {"nothing named: the current folder", "", d + "/Shipped", d + "/Shipped/", "Data/", ""},
        {"nothing named, the current folder no game", "", d + "/Empty", "", "", ""},
        {"root with Data/", d + "/Shipped", "/", d + "/Shipped/", "Data/", ""},
        {"root with Data/, trailing slash", d + "/Shipped/", "/", d + "/Shipped/", "Data/", ""},
        {"root with Data.vorn", d + "/Packed", "/", d + "/Packed/", "Data/", ""},
        {"root with data/: the data folder as spelled", d + "/Lower", "/", d + "/Lower/", "data/", ""},
        {"root with DATA.vorn: the data folder as spelled", d + "/Upper", "/", d + "/Upper/", "DATA/", ""},
        {"root with an archive of another extension", d + "/OtherExt", "/", d + "/OtherExt/", "data/", ""},
        {"root with Data/ and Data.vorn: the archive plays first", d + "/Both", "/", d + "/Both/", "Data/",
         d + "/Both holds both a data folder (Data/) and the data archive Data.vorn: the game plays from the "
             "archive, and a file the archive lacks is read from Data/"},
        {"the same in other letter cases", d + "/BothCased", "/", d + "/BothCased/", "data/",
         "(data/) and the data archive DATA.vorn"},
        {"a shipped data folder named alone is its own root", d + "/Shipped/Data", "/", d + "/Shipped/Data/", "",
         d + "/Shipped/Data is a game's data folder: " + own},
        {"the same in lower case", d + "/Lower/data", "/", d + "/Lower/data/", "", d + "/Lower/data is a game's"},
        {"the same, started in it", "", d + "/Shipped/Data", d + "/Shipped/Data/", "", own},
        {"a data folder of another name is its own root", d + "/Loose", "/", d + "/Loose/", "", ""},
        {"a data folder of archives is its own root", d + "/PackedData", "/", d + "/PackedData/", "", ""},
        {"a missing Data beside its archive is no game", d + "/Only/Data", "/", "", "",
         "to play the game packed in Data.vorn beside it, name the folder that holds Data.vorn: " + d + "/Only"},
        {"the same in another letter case", d + "/Upper/data", "/", "", "", "packed in DATA.vorn"},
        {"an archive of another name: the parent is no root", d + "/Other/Pack", "/", "", "", ""},
        {"relative to the current folder", "Shipped", d, d + "/Shipped/", "Data/", ""},
        {"relative data folder", "Shipped/Data", d, d + "/Shipped/Data/", "", own},
        {"relative with dots", "x/../Shipped/./Data", d, d + "/Shipped/Data/", "", own},
        {"blanks and other letters, any case", "My Games/Vörn Dörf ゲーム", d, d + "/My Games/Vörn Dörf ゲーム/",
         "data/", ""},
        {"a backslash is part of a name", d + "/back\\slash", "/", d + "/back\\slash/", "Data/", ""},
        {"a link to the root", d + "/links/root", "/", d + "/Shipped/", "Data/", ""},
        {"a link to the data folder: its real path decides", d + "/links/mygame", "/", d + "/Shipped/Data/", "", own},
        {"a link to a data folder of its own", d + "/links/loose", "/", d + "/Loose/", "", ""},
        {"a link's folder is no game", d + "/links", "/", "", "", ""},
        {"a Data that is a link is no data folder", d + "/LinkedData", "/", "", "",
         d + "/LinkedData/Data is a symbolic link, which is never followed"},
        {"a Data link beside its archive: the archive holds the game", d + "/LinkedBeside", "/",
         d + "/LinkedBeside/", "Data/", ""},
        {"a BasicData that is a link", d + "/LinkedBasic", "/", "", "", "BasicData is a symbolic link"},
        {"an archive that is a link", d + "/LinkedArchive", "/", "", "", "Data.vorn is a symbolic link"},
        {"a missing folder", d + "/Missing", "/", "", "", ""},
        {"an empty folder", d + "/Empty", "/", "", "", ""},
        {"a plain file", d + "/file.txt", "/", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameLayout l = Shell_FindGameLayout(c.named, c.launch, ".vorn");
        EXPECT_EQ(l.isGame, !c.root.empty());
        if (c.note.empty())
            EXPECT_EQ(l.note, "");
        else
            EXPECT_NE(l.note.find(c.note), std::string::npos) << l.note;
        if (!l.isGame) continue;
        EXPECT_EQ(l.root, c.root);
        EXPECT_EQ(l.dataDirName, c.dataDirName);
    }
}

// A game shipped as a folder called Data (any letter case), unpacked where the
// user keeps other things and named or started in: the game is that folder
// alone. Its parent is never the root, so nothing there is the game's to read
// or write.
TEST(GameFolders, AFolderCalledDataIsNeverItsParentsGame) {
    TempDir dir;
    const std::string d = fs::canonical(dir.Path()).string();
    for (const char* place : {"Downloads", "home/user"}) {
        for (const char* name : {"Data", "data", "DATA"}) {
            const std::string parent = d + "/" + place + "-" + name;
            const std::string game = parent + "/" + name;
            fs::create_directories(game + "/BasicData");
            dir.Write(std::string(place) + "-" + name + "/notes.txt", "the user's");
            struct Way {
                const char* how;
                std::string named, launch;
            };
            const Way ways[] = {{"named absolute", game, "/"},
                                {"named relative", name, parent},
                                {"started in it", "", game},
                                {"named with a trailing slash", game + "/", "/"}};
            for (const Way& w : ways) {
                SCOPED_TRACE(std::string(place) + " " + name + " " + w.how);
                const GameLayout l = Shell_FindGameLayout(w.named, w.launch, ".vorn");
                EXPECT_TRUE(l.isGame);
                EXPECT_EQ(l.root, game + "/");
                EXPECT_EQ(l.dataDirName, "");
                EXPECT_NE(l.note.find("name the folder that holds it"), std::string::npos) << l.note;
            }
            // The user who names the folder around it chose that one as the root.
            const GameLayout whole = Shell_FindGameLayout(parent, "/", ".vorn");
            EXPECT_TRUE(whole.isGame);
            EXPECT_EQ(whole.root, parent + "/");
            EXPECT_EQ(whole.dataDirName, std::string(name) + "/");
            EXPECT_EQ(whole.note, "");
        }
    }
}

// The data folder's own entry, never what it points at, tells a link.
TEST(GameFolders, IsLinkLooksAtTheEntryItself) {
    TempDir dir;
    const std::string d = fs::canonical(dir.Path()).string();
    fs::create_directories(d + "/real");
    fs::create_directory_symlink(d + "/real", d + "/link");
    EXPECT_TRUE(Shell_IsLink(d + "/link"));
    EXPECT_TRUE(Shell_IsLink(d + "/link/"));
    EXPECT_FALSE(Shell_IsLink(d + "/real/"));
    EXPECT_FALSE(Shell_IsLink(d + "/missing/"));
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
// name, with room for a "-99" after it and for its owner record's
// ".owner.new" after that, is cut between characters, and holds no separator
// of the safe writer.
TEST(GameFolders, OwnFolderNameFitsAFileName) {
    const std::string longName(300, 'n');
    const std::string a = Shell_OwnWriteFolderName("/g/" + longName);
    const std::string last = a.substr(a.find('/') + 1);
    // 255 - 10 (".owner.new") - 3 ("-99") - 33 ("-" and the hash) = 209.
    EXPECT_EQ(last.size(), 242u);
    EXPECT_EQ(last.substr(0, 210), longName.substr(0, 209) + "-");
    EXPECT_NE(a, Shell_OwnWriteFolderName("/g/" + longName + "x"));
    // The old name kept its own cut (238 bytes of the name).
    const std::string old = Shell_OldWriteFolderName("/g/" + longName);
    EXPECT_EQ(old.substr(old.find('/') + 1), longName.substr(0, 238) + old.substr(old.size() - 17));

    // Characters of two bytes: byte 209 is the second of a character.
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += "ö";
    const std::string w = Shell_OwnWriteFolderName("/g/" + wide);
    const std::string wLast = w.substr(w.find('/') + 1);
    EXPECT_EQ(wLast.size(), 208u + 33u);
    EXPECT_EQ(wLast.substr(0, 209), wide.substr(0, 208) + "-");

    const std::string b = Shell_OwnWriteFolderName("/g/a\\b");
    EXPECT_EQ(b.rfind("vorn-player/a_b-", 0), 0u) << b;
    EXPECT_EQ(b.find('\\'), std::string::npos);
}
