// A game's own write folder under the user's data folder: whose it is, what
// happens when two roots meet at one name, and how an earlier version's
// folder is taken over; and when a game's root is its write folder at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "shell/GameFolders.h"

namespace fs = std::filesystem;

namespace {

// The owner record beside a folder ("<share>/vorn-player/Game-x/" has
// "<share>/vorn-player/Game-x.owner").
std::string RecordOf(std::string folder) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder + kOwnerRecordExt;
}
std::string Owner(const std::string& folder) { return TempDir::Read(RecordOf(folder)); }

}  // namespace

// Two roots given the same name (as a hash collision would) get two folders;
// each finds its own again, and the owner files say whose each is.
TEST(WriteFolder, TwoRootsOfOneNameGetTwoFolders) {
    TempDir dir;
    const std::string data = dir / "share";
    const OwnWriteFolder a = Shell_ClaimOwnWriteFolder(data, "/games/a/Game/", "vorn-player/Game-x", "");
    const OwnWriteFolder b = Shell_ClaimOwnWriteFolder(data, "/games/b/Game", "vorn-player/Game-x", "");
    EXPECT_EQ(a.folder, data + "/vorn-player/Game-x/") << a.error;
    EXPECT_EQ(b.folder, data + "/vorn-player/Game-x-2/") << b.error;
    EXPECT_EQ(Owner(a.folder), "/games/a/Game\n");
    EXPECT_EQ(Owner(b.folder), "/games/b/Game\n");
    EXPECT_EQ(Shell_ClaimOwnWriteFolder(data, "/games/b/Game/", "vorn-player/Game-x", "").folder, b.folder);
    EXPECT_EQ(Shell_ClaimOwnWriteFolder(data, "/games/a/Game", "vorn-player/Game-x", "").folder, a.folder);
    // Made readable by their owner only, the user's data folder too.
    for (const std::string& made : {data, data + "/vorn-player", a.folder, b.folder})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
}

// What may stand at a game's folder name beforehand: the game's folder is used
// only when it is the game's own (or no one's yet); anything else is left as
// it was and the next name taken.
TEST(WriteFolder, WhatStandsAtTheNameDecides) {
    struct Case {
        const char* name;
        void (*plant)(const std::string& at);  // at: <share>/vorn-player/Game-x
        const char* uses;                      // folder name used
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, "Game-x"},
        {"the game's own folder",
         [](const std::string& at) {
             fs::create_directories(at);
             std::ofstream(at + "/" + kOwnerFileName) << "/games/a/Game\n";
         },
         "Game-x"},
        {"a folder without an owner file", [](const std::string& at) { fs::create_directories(at + "/Save"); },
         "Game-x"},
        {"another root's folder",
         [](const std::string& at) {
             fs::create_directories(at + "/Save");
             std::ofstream(at + "/" + kOwnerFileName) << "/games/b/Game\n";
             std::ofstream(at + "/Save/SaveData01.sav") << "b's";
         },
         "Game-x-2"},
        {"an owner file naming a longer path",
         [](const std::string& at) {
             fs::create_directories(at);
             std::ofstream(at + "/" + kOwnerFileName) << "/games/a/Game/x\n";
         },
         "Game-x-2"},
        {"a link as the owner file",
         [](const std::string& at) {
             fs::create_directories(at);
             std::ofstream(at + "/../elsewhere") << "/games/a/Game\n";
             fs::create_symlink("../elsewhere", at + "/" + kOwnerFileName);
         },
         "Game-x-2"},
        {"a file", [](const std::string& at) { std::ofstream(at) << "x"; }, "Game-x-2"},
        {"a link to another root's folder",
         [](const std::string& at) {
             fs::create_directories(at + "-target");
             std::ofstream(at + "-target/" + kOwnerFileName) << "/games/b/Game\n";
             fs::create_directory_symlink(at + "-target", at);
         },
         "Game-x-2"},
        {"a link to a folder of the user's (saves kept on another disk)",
         [](const std::string& at) {
             fs::create_directories(at + "-disk/Save");
             fs::create_directory_symlink(at + "-disk", at);
         },
         "Game-x"},
        {"a dangling link", [](const std::string& at) { fs::create_directory_symlink(at + "-nothing", at); },
         "Game-x-2"},
        {"this root's record beside, another root's owner file inside (the game wrote it)",
         [](const std::string& at) {
             fs::create_directories(at + "/Save");
             std::ofstream(at + kOwnerRecordExt) << "/games/a/Game\n";
             std::ofstream(at + "/" + kOwnerFileName) << "/games/b/Game\n";
         },
         "Game-x"},
        {"this root's owner file inside (an earlier version's)",
         [](const std::string& at) {
             fs::create_directories(at + "/Save");
             std::ofstream(at + "/" + kOwnerFileName) << "/games/a/Game\n";
         },
         "Game-x"},
        {"another root's record beside, this root's owner file inside",
         [](const std::string& at) {
             fs::create_directories(at + "/Save");
             std::ofstream(at + kOwnerRecordExt) << "/games/b/Game\n";
             std::ofstream(at + "/" + kOwnerFileName) << "/games/a/Game\n";
         },
         "Game-x-2"},
        {"a link as the record beside",
         [](const std::string& at) {
             fs::create_directories(at);
             std::ofstream(at + "/../elsewhere") << "/games/a/Game\n";
             fs::create_symlink("elsewhere", at + kOwnerRecordExt);
         },
         "Game-x-2"},
        {"another root's folder and one of its -2",
         [](const std::string& at) {
             for (const std::string& f : {at, at + "-2"}) {
                 fs::create_directories(f);
                 std::ofstream(f + "/" + kOwnerFileName) << "/games/b/Game\n";
             }
         },
         "Game-x-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string share = dir / "share";
        const std::string at = share + "/vorn-player/Game-x";
        fs::create_directories(share + "/vorn-player");
        c.plant(at);
        std::vector<std::string> before;
        for (const auto& e : fs::recursive_directory_iterator(share)) before.push_back(e.path().string());
        const OwnWriteFolder own = Shell_ClaimOwnWriteFolder(share, "/games/a/Game", "vorn-player/Game-x", "");
        EXPECT_EQ(own.folder, share + "/vorn-player/" + c.uses + "/") << own.error;
        EXPECT_EQ(Owner(own.folder), "/games/a/Game\n");
        if (std::string(c.uses) != "Game-x") {
            // What stood there is as it was.
            for (const std::string& p : before) EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
            if (fs::is_regular_file(at + "/Save/SaveData01.sav")) {
                EXPECT_EQ(TempDir::Read(at + "/Save/SaveData01.sav"), "b's");
            }
        }
    }
}

// Every name taken by other roots: no folder, and a reason.
TEST(WriteFolder, NoFolderWhenEveryNameIsTaken) {
    TempDir dir;
    const std::string share = dir / "share";
    for (int n = 1; n <= 99; ++n) {
        const std::string at = share + "/vorn-player/Game-x" + (n == 1 ? "" : "-" + std::to_string(n));
        fs::create_directories(at);
        std::ofstream(at + "/" + kOwnerFileName) << "/other\n";
    }
    const OwnWriteFolder own = Shell_ClaimOwnWriteFolder(share, "/games/a/Game", "vorn-player/Game-x", "");
    EXPECT_EQ(own.folder, "");
    EXPECT_NE(own.error.find("belongs to another game"), std::string::npos) << own.error;
    EXPECT_FALSE(fs::exists(share + "/vorn-player/Game-x-100"));
}

// A folder whose owner record cannot be written is no one's, and no other name
// fares better: the search stops at once with the reason, and leaves no
// folder behind (not one made for the name, nor any "-2", "-3"...).
TEST(WriteFolder, NoFurtherNamesWhenTheRecordCannotBeWritten) {
    struct Case {
        const char* name;
        std::string last;                       // the folder's name
        void (*plant)(const std::string& at);  // at: <share>/vorn-player/<last>
        const char* says;
    };
    // 246 bytes: the folder fits a file name, "<name>.owner.new" (256) does not.
    const std::string tooLong(246, 'n');
    const Case cases[] = {
        {"a record name longer than a file name", tooLong, [](const std::string&) {},
         "longer than the 255 bytes a file name may have"},
        {"a folder where the record is written", "Game-x",
         [](const std::string& at) { fs::create_directories(at + ".owner.new"); }, "cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string share = dir / "share";
        const std::string at = share + "/vorn-player/" + c.last;
        fs::create_directories(share + "/vorn-player");
        c.plant(at);
        const OwnWriteFolder own = Shell_ClaimOwnWriteFolder(share, "/games/a/Game", "vorn-player/" + c.last, "");
        EXPECT_EQ(own.folder, "");
        EXPECT_NE(own.error.find("the write folder's owner record " + at + ".owner cannot be written"),
                  std::string::npos)
            << own.error;
        EXPECT_NE(own.error.find(c.says), std::string::npos) << own.error;
        EXPECT_FALSE(fs::exists(at)) << own.error;
        EXPECT_FALSE(fs::exists(at + "-2")) << own.error;
    }
}

// The folder an earlier version made (named by the old hash) moves to the new
// name with everything in it only when it names this root. One that names no
// root may be another game's whose path gives the same old name: it stays
// where it is, and the game starts a fresh folder and says how to move it.
TEST(WriteFolder, AnEarlierFolderMovesWithItsSaves) {
    struct Case {
        const char* name;
        const char* owner;  // nullptr: no owner file
        bool moves;
    };
    const Case cases[] = {
        {"no owner file", nullptr, false},
        {"this root's owner file", "/games/a/Game\n", true},
        {"another root's owner file", "/games/b/Game\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string share = dir / "share";
        const std::string old = share + "/vorn-player/Game-0123456789abcdef";
        fs::create_directories(old + "/Save");
        std::ofstream(old + "/Save/SaveData01.sav") << "the save";
        if (c.owner != nullptr) std::ofstream(old + "/" + kOwnerFileName) << c.owner;
        const OwnWriteFolder own = Shell_ClaimOwnWriteFolder(share, "/games/a/Game/", "vorn-player/Game-x",
                                                             "vorn-player/Game-0123456789abcdef");
        EXPECT_EQ(own.folder, share + "/vorn-player/Game-x/") << own.error;
        EXPECT_EQ(Owner(own.folder), "/games/a/Game\n");
        EXPECT_EQ(fs::exists(old), !c.moves);
        EXPECT_EQ(own.adopted, c.moves ? old : "");
        if (c.moves) {
            EXPECT_EQ(TempDir::Read(own.folder + "Save/SaveData01.sav"), "the save");
        } else {
            EXPECT_EQ(TempDir::Read(old + "/Save/SaveData01.sav"), "the save");
            if (c.owner != nullptr) {
                EXPECT_EQ(TempDir::Read(old + "/" + kOwnerFileName), c.owner);
            } else {
                EXPECT_FALSE(fs::exists(old + "/" + kOwnerFileName)) << "nothing written there";
            }
            EXPECT_FALSE(fs::exists(own.folder + "Save"));
        }
        // Only a folder that names no root is pointed out: another root's is
        // its own business.
        EXPECT_EQ(own.oldLeft, c.owner == nullptr ? old : "");
        const std::string advice = Shell_OldFolderAdvice(own);
        if (c.owner == nullptr) {
            EXPECT_NE(advice.find("cp -a '" + old + "/.' '" + share + "/vorn-player/Game-x' && rm -r '" + old + "'"),
                      std::string::npos)
                << advice;
        } else {
            EXPECT_EQ(advice, "");
        }
        // Found again at the new name; nothing moves twice.
        EXPECT_EQ(Shell_ClaimOwnWriteFolder(share, "/games/a/Game", "vorn-player/Game-x",
                                            "vorn-player/Game-0123456789abcdef").adopted,
                  "");
    }
}

// When the new folder exists already, an earlier one is left alone, even one
// that names this root.
TEST(WriteFolder, AnEarlierFolderStaysWhenTheNewOneExists) {
    TempDir dir;
    const std::string share = dir / "share";
    const std::string old = share + "/vorn-player/Game-0123456789abcdef";
    fs::create_directories(old);
    std::ofstream(old + "/" + kOwnerFileName) << "/games/a/Game\n";
    fs::create_directories(share + "/vorn-player/Game-x");
    const OwnWriteFolder own = Shell_ClaimOwnWriteFolder(share, "/games/a/Game", "vorn-player/Game-x",
                                                         "vorn-player/Game-0123456789abcdef");
    EXPECT_EQ(own.folder, share + "/vorn-player/Game-x/");
    EXPECT_TRUE(fs::is_directory(old));
    EXPECT_EQ(own.adopted, "");
}

// A folder holds itself and everything below it, links resolved; nothing
// beside or above it.
TEST(WriteFolder, FolderHolds) {
    TempDir dir;
    fs::create_directories(dir / "Games/bin/deep");
    fs::create_directories(dir / "Other");
    fs::create_directory_symlink(dir / "Games/bin", dir / "Other/link");
    EXPECT_TRUE(Shell_FolderHolds(dir / "Games", dir / "Games"));
    EXPECT_TRUE(Shell_FolderHolds(dir / "Games", dir / "Games/bin/deep"));
    EXPECT_TRUE(Shell_FolderHolds(dir / "Games/", dir / "Other/link"));
    EXPECT_TRUE(Shell_FolderHolds(dir / "Other/link", dir / "Games/bin/deep/"));
    EXPECT_FALSE(Shell_FolderHolds(dir / "Games/bin", dir / "Games"));
    EXPECT_FALSE(Shell_FolderHolds(dir / "Other", dir / "Games/bin"));
    EXPECT_FALSE(Shell_FolderHolds(dir / "Games", dir / "Missing"));
    EXPECT_FALSE(Shell_FolderHolds(dir / "Missing", dir / "Games"));
    EXPECT_FALSE(Shell_FolderHolds("", dir / "Games"));
}

// When a game's root is its write folder: never when it is or holds the
// player's own folder or is a data folder on its own, never when it cannot be
// written, and never for the superuser in a folder another user owns or one
// installed for all users.
TEST(WriteFolder, WhenTheRootIsWritten) {
    struct Case {
        const char* name;
        RootWriteFacts facts;
        const char* says;  // nullptr: the root is written
    };
    const auto facts = [](bool players, bool holds, bool data, bool writable, uint32_t user, bool known,
                          uint32_t owner) {
        RootWriteFacts f;
        f.isPlayersFolder = players;
        f.holdsPlayer = holds;
        f.isDataFolder = data;
        f.writable = writable;
        f.userId = user;
        f.ownerKnown = known;
        f.ownerId = owner;
        return f;
    };
    const auto installed = [](RootWriteFacts f) {
        f.installedForAll = true;
        return f;
    };
    const Case cases[] = {
        {"a user in the user's own folder", facts(false, false, false, true, 1000, true, 1000), nullptr},
        {"a user in another's folder that grants writing", facts(false, false, false, true, 1000, true, 65534),
         nullptr},
        {"the superuser in the superuser's folder", facts(false, false, false, true, 0, true, 0), nullptr},
        {"the superuser in a user's folder", facts(false, false, false, true, 0, true, 1000),
         "the player runs as the superuser and the game folder belongs to another user"},
        {"the superuser in nobody's folder", facts(false, false, false, true, 0, true, 65534),
         "belongs to another user"},
        {"the superuser, the owner unknown", facts(false, false, false, true, 0, false, 0), nullptr},
        {"a folder that cannot be written", facts(false, false, false, false, 1000, true, 1000),
         "the game folder cannot be written"},
        {"the player's own folder", facts(true, true, false, true, 1000, true, 1000),
         "the game is in the player's own folder"},
        {"a folder holding the player's", facts(false, true, false, true, 1000, true, 1000),
         "the player's own folder lies inside the game folder"},
        {"a data folder on its own", facts(false, false, true, true, 1000, true, 1000), "data folder on its own"},
        {"the superuser in a folder installed for all users", installed(facts(false, false, false, true, 0, true, 0)),
         "the player runs as the superuser and every account may read the game folder while no other may write it"},
        {"a user in a folder installed for all users that grants writing",
         installed(facts(false, false, false, true, 1000, true, 1000)), nullptr},
        {"the superuser in a user's folder installed for all",
         installed(facts(false, false, false, true, 0, true, 1000)), "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* why = Shell_WhyRootIsNotWritten(c.facts);
        if (c.says == nullptr) {
            EXPECT_EQ(why, nullptr) << why;
        } else {
            ASSERT_NE(why, nullptr);
            EXPECT_NE(std::string(why).find(c.says), std::string::npos) << why;
        }
    }
}

// A folder installed for all users: every account may reach it through the
// folders above and read it, and neither its group nor others may write it.
// A folder below a private one is no install, whatever its own mode.
TEST(WriteFolder, AFolderInstalledForAllUsers) {
    TempDir dir;
    // The tests' temporary folder is private; here it is opened to all, as an
    // install's folders are. The folders above it must let others through.
    fs::permissions(dir.Path(), fs::perms(0755));
    for (fs::path at = fs::path(dir.Path()).parent_path(); !at.empty(); at = at.parent_path()) {
        if ((fs::status(at).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << at << " lets no other account through";
        if (at == at.root_path()) break;
    }
    struct Case {
        const char* name;
        const char* path;
        unsigned parentMode, mode;
        bool installed;
    };
    const Case cases[] = {
        {"755 below 755", "opt/Game", 0755, 0755, true},
        {"555 (no one may write) below 755", "opt/Game", 0755, 0555, true},
        {"its group may write", "opt/Game", 0755, 0775, false},
        {"others may write", "opt/Game", 0755, 0757, false},
        {"others may not read", "opt/Game", 0755, 0751, false},
        {"others may not enter", "opt/Game", 0755, 0754, false},
        {"below a private folder", "home/Game", 0700, 0755, false},
        {"below a folder others may read but not pass", "home/Game", 0754, 0755, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path game = fs::path(dir.Path()) / c.path;
        fs::create_directories(game);
        fs::permissions(game, fs::perms(c.mode));
        fs::permissions(game.parent_path(), fs::perms(c.parentMode));
        EXPECT_EQ(Shell_IsInstalledForAll(game.string()), c.installed);
        EXPECT_EQ(Shell_IsInstalledForAll(game.string() + "/"), c.installed);
        fs::permissions(game.parent_path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(game.parent_path());
    }
    EXPECT_FALSE(Shell_IsInstalledForAll(dir / "missing"));
    EXPECT_FALSE(Shell_IsInstalledForAll(""));
}
