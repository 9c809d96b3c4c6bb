// Where a game writes, through the real player: never over the player, never
// into a folder of the user's data folder that belongs to another game, into
// the folder an earlier version made with its saves, and, for the superuser,
// never into a game folder another user owns.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "support/FileEvents.h"
#include "data/TempDir.h"
#include "support/PlayerRun.h"
#include "support/WaveRead.h"
#include "shell/GameFolders.h"
#include "writer/EventWriter.h"
#include "writer/GameFolderWriter.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) { return PlayerRun_Quote(s); }

// What stderr says goes to a folder of the game's own, before its path.
const std::string kGoTo = "saves, settings, the error log (Game_ErrorLog.txt) and screenshots go to ";

// The player from `cwd` with no user data folder of the caller's (HOME unset
// to nothing): each run names its own.
PlayerRunResult RunPlayer(const std::string& player, const std::string& cwd, const std::string& args,
                          const std::string& env, const std::string& outFile) {
    return PlayerRun_Run(player, cwd, args, "HOME=/nonexistent " + env, outFile);
}

// Every path below root with its bytes, for "nothing here changed".
std::vector<std::string> Snapshot(const std::string& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::string line = fs::relative(p, root).string();
        if (fs::is_symlink(p))
            line += " link";
        else if (fs::is_regular_file(p))
            line += " #" + std::to_string(std::hash<std::string>()(TempDir::Read(p)));
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Children(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The games' own folders under a user data folder's "vorn-player" (the
// owner records beside them left out).
std::vector<std::string> OwnFolders(const std::string& vornPlayer) {
    std::vector<std::string> names;
    for (const std::string& name : Children(vornPlayer))
        if (fs::is_directory(fs::path(vornPlayer) / name)) names.push_back(name);
    return names;
}

int32_t S(int n) { return 3000000 + n; }
int32_t Opt(int source, int op) { return source | (op << 8); }
EventCommand SetText(int n, const std::string& text) { return Writer_MakeCommand({122, S(n), Opt(0, 0), 0}, {text}); }
EventCommand WriteText(int n, const std::string& file) { return Writer_MakeCommand({122, S(n), Opt(0, 6), 0}, {file}); }
EventCommand ReadText(int n, const std::string& file) { return Writer_MakeCommand({122, S(n), Opt(0, 5), 0}, {file}); }
EventCommand Wait() { return Writer_MakeCommand({180, 100000}); }

// A game that saves slot 1 and writes a text file, then waits.
GameFolderPlan SavingGame() {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {SetText(1, "hello"), WriteText(1, "Notes/a.txt"), Writer_MakeCommand({220, 0, 1}), Wait()};
    return plan;
}

// Takes every right to write away from the folder and everything in it, so
// even the superuser's player treats it as an installed game.
void MakeReadOnly(const std::string& root) {
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const auto& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), write, fs::perm_options::remove);
    fs::permissions(root, write, fs::perm_options::remove);
}

void MakeWritable(const std::string& root) {
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
}

class WriteFolderRun : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path(), ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }

    // The built player placed at `at` (a hard link, else a copy).
    static void PlacePlayer(const std::string& at) {
        fs::create_directories(fs::path(at).parent_path());
        std::error_code ec;
        fs::create_hard_link(VORN_PLAYER_PATH, at, ec);
        if (ec) fs::copy_file(VORN_PLAYER_PATH, at, ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    // The read-only game at `root`, whose script copies Notes/old.txt and
    // whether Save/SaveData01.sav exists from its write folder into back/,
    // and the folder an earlier version made for it, named by the old hash of
    // its real path, holding a note and `save` as that save.
    bool WriteGameWithAnEarlierFolder(const std::string& root, const std::string& save) const {
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = {ReadText(1, "Notes/old.txt"), WriteText(1, "back/old.txt"),
                               ReadText(2, "<<GET_FILE_EXIST>>Save/SaveData01.sav"), WriteText(2, "back/save.txt"),
                               Wait()};
        if (!Writer_WriteGameFolder(root + "/Data/", plan)) return false;
        MakeReadOnly(root);
        const std::string old = xdg + "/" + Shell_OldWriteFolderName(fs::canonical(root).string());
        fs::create_directories(old + "/Save");
        fs::create_directories(old + "/Notes");
        std::ofstream(old + "/Save/SaveData01.sav") << save;
        std::ofstream(old + "/Notes/old.txt") << "notes from before";
        return true;
    }

    TempDir dir;
    const std::string xdg = dir / "xdg";
};

}  // namespace

// The player in a folder below the game's root (Games/bin/vorn-player, the
// game in Games/Data, started in Games), and a write folder set to the folder
// that holds the player: the game's writes aimed at the player land in the
// game's own folder, and the player and the folders around it stay as they were.
TEST_F(WriteFolderRun, ThePlayerBelowTheRootIsNeverWritten) {
    struct Case {
        const char* name;
        std::string env;
    };
    const std::string games = dir / "Games";
    const Case cases[] = {
        {"the root holds the player", ""},
        {"VORN_WRITE_DIR holds the player", "VORN_WRITE_DIR=" + Quote(games)},
        {"VORN_WRITE_DIR is the player's folder", "VORN_WRITE_DIR=bin"},
    };
    const std::string player = games + "/bin/vorn-player";
    PlacePlayer(player);
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {SetText(1, "replaced"), WriteText(1, "bin/vorn-player"), WriteText(1, "vorn-player"),
                           WriteText(1, "bin/planted.txt"), Writer_MakeCommand({220, 0, 1}), Wait()};
    ASSERT_TRUE(Writer_WriteGameFolder(games + "/Data/", plan));
    struct stat before {};
    ASSERT_EQ(::stat(player.c_str(), &before), 0);
    const std::vector<std::string> gamesBefore = Snapshot(games);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(xdg);
        fs::create_directories(xdg);
        const PlayerRunResult r =
            RunPlayer(player, games, "", "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg) + " " + c.env, dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
        struct stat after {};
        ASSERT_EQ(::stat(player.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(Snapshot(games), gamesBefore) << r.out;
        EXPECT_NE(r.out.find("the player's own folder"), std::string::npos) << r.out;
        // The writes landed in the game's own folder instead.
        const std::vector<std::string> own = OwnFolders(xdg + "/vorn-player");
        ASSERT_EQ(own.size(), 1u) << r.out;
        const std::string write = xdg + "/vorn-player/" + own[0] + "/";
        EXPECT_EQ(TempDir::Read(write + "bin/vorn-player"), "replaced") << r.out;
        EXPECT_EQ(TempDir::Read(write + "bin/planted.txt"), "replaced");
        EXPECT_TRUE(fs::is_regular_file(write + "Save/SaveData01.sav"));
    }
}

// A folder at the game's own name that another root owns (as two roots whose
// names met would leave it) is not used: it stays as it was, and the game
// writes into a folder of the next name, which it finds again on its next run.
TEST_F(WriteFolderRun, AFolderOfAnotherRootIsNotUsed) {
    const std::string root = dir / "opt/Game";
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", SavingGame()));
    MakeReadOnly(root);
    const std::string real = fs::canonical(root).string();
    const std::string taken = xdg + "/" + Shell_OwnWriteFolderName(real);
    fs::create_directories(taken + "/Save");
    fs::create_directories(taken + "/Notes");
    std::ofstream(taken + "/" + kOwnerFileName) << "/elsewhere/Game\n";
    std::ofstream(taken + "/Save/SaveData01.sav") << "another game's save";
    std::ofstream(taken + "/Notes/a.txt") << "another game's notes";
    const std::vector<std::string> takenBefore = Snapshot(taken);
    fs::create_directories(dir / "cwd");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const PlayerRunResult r =
            RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                      "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(Snapshot(taken), takenBefore) << r.out;
        const std::string next = taken + "-2/";
        EXPECT_NE(r.out.find(kGoTo + next), std::string::npos) << r.out;
        EXPECT_EQ(TempDir::Read(taken + "-2" + kOwnerRecordExt), real + "\n");
        EXPECT_EQ(TempDir::Read(next + "Notes/a.txt"), "hello");
        EXPECT_TRUE(fs::is_regular_file(next + "Save/SaveData01.sav")) << r.out;
        EXPECT_EQ(OwnFolders(xdg + "/vorn-player").size(), 2u);
    }
}

// A game whose saves an earlier version kept in the folder named by the old
// hash, with an owner file naming this root, finds them: the folder moves to
// the new name, the save and files in it are read there, and stderr says
// where they went.
TEST_F(WriteFolderRun, AnEarlierFolderIsTakenOverWithItsSave) {
    const std::string root = dir / "opt/Village";
    ASSERT_TRUE(WriteGameWithAnEarlierFolder(root, "the save from before"));
    const std::string real = fs::canonical(root).string();
    const std::string old = xdg + "/" + Shell_OldWriteFolderName(real);
    std::ofstream(old + "/" + kOwnerFileName) << real << "\n";
    fs::create_directories(dir / "cwd");
    const PlayerRunResult r = RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                                  "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(real) + "/";
    EXPECT_FALSE(fs::exists(old)) << r.out;
    EXPECT_EQ(TempDir::Read(xdg + "/" + Shell_OwnWriteFolderName(real) + kOwnerRecordExt), real + "\n");
    EXPECT_EQ(OwnFolders(xdg + "/vorn-player").size(), 1u) << r.out;
    EXPECT_EQ(TempDir::Read(own + "Save/SaveData01.sav"), "the save from before") << r.out;
    EXPECT_EQ(TempDir::Read(own + "back/old.txt"), "notes from before") << r.out;
    EXPECT_EQ(TempDir::Read(own + "back/save.txt"), "1");
    EXPECT_NE(r.out.find("moved to " + own), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("earlier version's folder"), std::string::npos) << r.out;
}

// An earlier version's folder of the old name that names no root may be
// another game's (the old name is a 64-bit hash another path can share): the
// game neither moves nor reads it, starts a folder of its own, and stderr
// says where the old one lies and how to move its files, at every start while
// it is there.
TEST_F(WriteFolderRun, AnOwnerlessEarlierFolderIsLeftWhereItIs) {
    const std::string root = dir / "opt/Village";
    ASSERT_TRUE(WriteGameWithAnEarlierFolder(root, "another game's save, perhaps"));
    const std::string real = fs::canonical(root).string();
    const std::string old = xdg + "/" + Shell_OldWriteFolderName(real);
    const std::vector<std::string> oldBefore = Snapshot(old);
    fs::create_directories(dir / "cwd");
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(real);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const PlayerRunResult r = RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                                            "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(Snapshot(old), oldBefore) << r.out;
        EXPECT_EQ(TempDir::Read(own + "/back/old.txt"), "<NoFile>") << r.out;
        EXPECT_EQ(TempDir::Read(own + "/back/save.txt"), "0");
        EXPECT_EQ(r.out.find("moved to"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("vorn-player: an earlier version's folder " + old +
                             " may hold this game's saves, but it does not say which game it belongs to"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("cp -a '" + old + "/.' '" + own + "' && rm -r '" + old + "'\n"), std::string::npos)
            << r.out;
    }
}

// A game that writes the name of the owner file earlier versions kept inside
// its folder (naming another root there) keeps its folder and its save: whose
// the folder is, is recorded beside it, where no game writes.
TEST_F(WriteFolderRun, AGameCannotGiveItsFolderAway) {
    const std::string root = dir / "Alone";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {ReadText(2, "<<GET_FILE_EXIST>>Save/SaveData01.sav"), WriteText(2, "back/save.txt"),
                           SetText(1, "/elsewhere/Game\n"), WriteText(1, kOwnerFileName),
                           Writer_MakeCommand({220, 0, 1}), Wait()};
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/", plan));
    const std::string real = fs::canonical(root).string();
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(real) + "/";
    fs::create_directories(dir / "cwd");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const PlayerRunResult r = RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                                            "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(kGoTo + own + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(TempDir::Read(own + "back/save.txt"), run == 0 ? "0" : "1") << r.out;
        EXPECT_TRUE(fs::is_regular_file(own + "Save/SaveData01.sav")) << r.out;
        EXPECT_EQ(OwnFolders(xdg + "/vorn-player").size(), 1u) << r.out;
        EXPECT_EQ(TempDir::Read(xdg + "/" + Shell_OwnWriteFolderName(real) + kOwnerRecordExt), real + "\n");
    }
}

// Run by the superuser (sudo) on a game folder another user owns, the player
// writes nothing there, so the owner's own saves keep working: its writes go
// to the superuser's own folder under the user's data folder, and stderr says why.
TEST_F(WriteFolderRun, TheSuperuserLeavesAnotherUsersFolderAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser";
    const std::string root = dir / "home/user/Game";
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", SavingGame()));
    for (const auto& e : fs::recursive_directory_iterator(dir / "home/user"))
        ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0) << e.path();
    ASSERT_EQ(::chown((dir / "home/user").c_str(), 65534, 65534), 0);
    const std::vector<std::string> before = Snapshot(root);
    fs::create_directories(dir / "cwd");
    const PlayerRunResult r = RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                                  "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Snapshot(root), before) << r.out;
    EXPECT_NE(r.out.find("the player runs as the superuser and the game folder belongs to another user"),
              std::string::npos)
        << r.out;
    const std::vector<std::string> own = OwnFolders(xdg + "/vorn-player");
    ASSERT_EQ(own.size(), 1u) << r.out;
    EXPECT_EQ(TempDir::Read(xdg + "/vorn-player/" + own[0] + "/Notes/a.txt"), "hello");
    EXPECT_TRUE(fs::is_regular_file(xdg + "/vorn-player/" + own[0] + "/Save/SaveData01.sav")) << r.out;
}

// A folder of the game's own that earlier runs filled to its cap (four times
// the run's quota, here 4 MiB) takes no more of the game's writes: the file
// write is refused with a report, while the player's save still goes into
// the slot an earlier run made (a rewrite that adds no block is never refused).
TEST_F(WriteFolderRun, AFullOwnFolderRefusesTheGamesWritesButNotItsSave) {
    const std::string root = dir / "opt/Game";
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", SavingGame()));
    MakeReadOnly(root);
    const std::string real = fs::canonical(root).string();
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(real);
    fs::create_directories(own + "/old");
    std::ofstream(own + kOwnerRecordExt) << real << "\n";
    std::ofstream(own + "/old/junk.bin") << std::string(size_t{4} << 20, 'j');  // with old/, past 4 MiB
    fs::create_directories(own + "/Save");
    std::ofstream(own + "/Save/SaveData01.sav") << std::string(8192, 's');  // two blocks, more than a save takes
    fs::create_directories(dir / "cwd");
    std::ofstream(dir / "cwd/input.txt") << "@5 key Z down\n@8 key Z up\n";
    const PlayerRunResult r =
        RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                  "VORN_FRAMES=20 VORN_INPUT=input.txt VORN_WRITE_QUOTA_MB=1 XDG_DATA_HOME=" + Quote(xdg),
                  dir / "out.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(fs::exists(own + "/Notes/a.txt")) << r.out;
    EXPECT_TRUE(fs::is_regular_file(own + "/Save/SaveData01.sav")) << r.out;
    EXPECT_GT(fs::file_size(own + "/Save/SaveData01.sav"), 20u) << r.out;
    const std::string log = TempDir::Read(own + "/Game_ErrorLog.txt");
    // The game's messages are in Japanese.
    EXPECT_NE(log.find("エラー：書き込みの上限を超えるため、ファイルを出力できませんでした（1回の起動で1MiB、ゲームのフォルダ全体で4MiBまで、VORN_WRITE_QUOTA_MBで変更できます）"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Notes/a.txt"), std::string::npos) << log;
}

// The player's own files in a folder of the game's own never count against
// the folder's cap, and are never refused: after a run in which the player
// took a screenshot (Scroll Lock) and wrote its settings, the folder holds
// exactly as many bytes of the game's as leave room for the game's save into
// a new slot and its file write, and both are made without a report; the
// player takes another screenshot and writes its settings into the full folder.
TEST_F(WriteFolderRun, ThePlayersOwnFilesNeverCountAgainstTheFoldersCap) {
    const std::string root = dir / "opt/Game";
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", SavingGame()));
    MakeReadOnly(root);
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(fs::canonical(root).string());
    fs::create_directories(dir / "cwd");
    std::ofstream(dir / "cwd/input.txt") << "@8 key ScrollLock down\n@9 key ScrollLock up\n"
                                            "@14 key Return down\n@15 key Return up\n";
    const auto run = [&] {
        return RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                         "VORN_FRAMES=30 VORN_INPUT=input.txt VORN_WRITE_QUOTA_MB=1 XDG_DATA_HOME=" + Quote(xdg),
                         dir / "out.txt");
    };
    // Each screenshot's name and when it was written.
    const auto shots = [&] {
        std::vector<std::string> names;
        for (const std::string& name : Children(own)) {
            if (name.rfind("ScreenShot_", 0) != 0) continue;
            const auto written = fs::last_write_time(own + "/" + name).time_since_epoch().count();
            names.push_back(name + " " + std::to_string(written));
        }
        return names;
    };
    PlayerRunResult r = run();
    ASSERT_EQ(r.code, 0) << r.out;
    const std::vector<std::string> firstShots = shots();
    ASSERT_EQ(firstShots.size(), 1u) << r.out;
    // What the game needs: its save file in a new Save/, and Notes/ with a.txt.
    const uint64_t block = 4096;
    const uint64_t save = fs::file_size(own + "/Save/SaveData01.sav");
    const uint64_t need = (save + block - 1) / block + 1 + 2;
    fs::remove_all(own + "/Save");
    fs::remove_all(own + "/Notes");
    ASSERT_EQ(Children(own), (std::vector<std::string>{"Game.ini", firstShots[0].substr(0, firstShots[0].find(' '))}));
    // The rest of the 4 MiB cap (1,024 blocks) the game's, old/ taking one.
    fs::create_directories(own + "/old");
    std::ofstream(own + "/old/junk.bin") << std::string((1024 - 1 - need) * block, 'j');

    r = run();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(TempDir::Read(own + "/Notes/a.txt"), "hello") << r.out;
    EXPECT_TRUE(fs::is_regular_file(own + "/Save/SaveData01.sav")) << r.out;
    EXPECT_FALSE(fs::exists(own + "/Game_ErrorLog.txt")) << TempDir::Read(own + "/Game_ErrorLog.txt");
    EXPECT_NE(shots(), firstShots) << r.out;  // a new screenshot, or the same name written again
    EXPECT_EQ(TempDir::Read(own + "/Game.ini").rfind("Start=0\r\n", 0), 0u) << r.out;
}

// A game that writes files under the player's own names (screenshots' and
// logs', Game.ini) has them counted like any other: seven runs, each writing
// two new 300,000-byte files named as screenshots and one under a log's name,
// fill the folder of its own to its cap (4 MiB under VORN_WRITE_QUOTA_MB=1)
// and no further; the writes past it are refused with the report. The game's
// own lines in Game.ini are its to write, and the player keeps them.
TEST_F(WriteFolderRun, TheGamesFilesUnderThePlayersNamesCountAgainstTheFoldersCap) {
    const std::string root = dir / "opt/Game";
    const std::string big(300000, 'x');
    const char* const logs[] = {"Log.txt", "DebugLog.txt", "Game_ErrorLog.txt"};
    fs::create_directories(dir / "cwd");
    std::ofstream(dir / "cwd/input.txt") << "@5 key Z down\n@8 key Z up\n@12 key Z down\n@15 key Z up\n";
    std::string own;
    for (int run = 1; run <= 7; ++run) {
        SCOPED_TRACE(run);
        const std::string stem = "ScreenShot_" + std::to_string(run) + "000_0101_00_00_0";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = {SetText(1, "Mode=2"),           WriteText(1, "Game.ini"),
                               SetText(2, big),                WriteText(2, stem + "1.png"),
                               WriteText(2, stem + "2.png"),   WriteText(2, logs[(run - 1) % 3]),
                               Wait()};
        if (fs::exists(root)) MakeWritable(root);  // the game's next version over the old one
        ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
        MakeReadOnly(root);
        own = xdg + "/" + Shell_OwnWriteFolderName(fs::canonical(root).string());
        const PlayerRunResult r =
            RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                      "VORN_FRAMES=20 VORN_INPUT=input.txt VORN_WRITE_QUOTA_MB=1 XDG_DATA_HOME=" + Quote(xdg),
                      dir / "out.txt");
        ASSERT_EQ(r.code, 0) << r.out;
        if (run == 1) {
            EXPECT_EQ(TempDir::Read(own + "/" + stem + "2.png"), big);
        }
    }
    // Every byte there counted, as the disk holds it: within the cap but for
    // the player's own settings and the lines it added to the log since.
    uint64_t held = 0;
    for (const auto& e : fs::recursive_directory_iterator(own)) {
        const uint64_t size = e.is_regular_file() ? fs::file_size(e.path()) : 0;
        held += std::max<uint64_t>(1, (size + 4095) / 4096) * 4096;
    }
    EXPECT_LE(held, (uint64_t{4} << 20) + 4 * 4096);
    EXPECT_GT(held, (uint64_t{4} << 20) - 3 * 300000);
    EXPECT_FALSE(fs::exists(own + "/ScreenShot_7000_0101_00_00_01.png"));
    const std::string log = TempDir::Read(own + "/Game_ErrorLog.txt");
    EXPECT_NE(log.find("エラー：書き込みの上限を超えるため、ファイルを出力できませんでした（1回の起動で1MiB、ゲームのフォルダ全体で4MiBまで、VORN_WRITE_QUOTA_MBで変更できます）"),
              std::string::npos)
        << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_NE(TempDir::Read(own + "/Game.ini").find("\r\nMode=2\r\n"), std::string::npos);
}

// A game may write Game.ini (to change a setting), and the player keeps the
// game's lines after its own settings when it writes the file again: those
// lines count against the folder's cap, the settings do not. After a run in
// which the game wrote 40,000 bytes of lines there, the folder holds exactly
// as many other bytes of the game's as leave room for its save and note: a
// further file the size of those lines is refused.
TEST_F(WriteFolderRun, TheGamesLinesInGameIniCountAgainstTheFoldersCap) {
    const std::string root = dir / "opt/Game";
    const std::string lines = "Mode=2\n" + std::string(40000, ';');
    GameFolderPlan plan = SavingGame();
    plan.parallelScript.insert(plan.parallelScript.begin(), {SetText(3, lines), WriteText(3, "Game.ini")});
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
    MakeReadOnly(root);
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(fs::canonical(root).string());
    fs::create_directories(dir / "cwd");
    std::ofstream(dir / "cwd/input.txt") << "@5 key Z down\n@8 key Z up\n";
    const auto run = [&] {
        return RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                         "VORN_FRAMES=20 VORN_INPUT=input.txt VORN_WRITE_QUOTA_MB=1 XDG_DATA_HOME=" + Quote(xdg),
                         dir / "out.txt");
    };
    PlayerRunResult r = run();
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string ini = TempDir::Read(own + "/Game.ini");
    const size_t game = ini.find("\r\nMode=2\r\n");
    ASSERT_NE(game, std::string::npos) << ini.substr(0, 400);
    const uint64_t block = 4096;
    const uint64_t kept = (ini.size() - game - 2 + block - 1) / block;  // the game's lines, in blocks
    ASSERT_GE(kept, 10u);
    const uint64_t save = fs::file_size(own + "/Save/SaveData01.sav");
    const uint64_t need = (save + block - 1) / block + 1 + 2;  // Save/ and the save, Notes/ and a.txt
    fs::remove_all(own + "/Save");
    fs::remove_all(own + "/Notes");
    ASSERT_EQ(Children(own), std::vector<std::string>{"Game.ini"});
    fs::create_directories(own + "/old");
    std::ofstream(own + "/old/junk.bin") << std::string((1024 - 1 - kept - need) * block, 'j');

    // The next version saves, writes its note, then a file of those lines' blocks.
    MakeWritable(root);
    plan = SavingGame();
    plan.parallelScript.insert(plan.parallelScript.end() - 1,
                               {SetText(4, std::string(kept * block, 'b')), WriteText(4, "Notes/b.txt")});
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
    MakeReadOnly(root);
    r = run();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::is_regular_file(own + "/Save/SaveData01.sav")) << r.out;
    EXPECT_EQ(TempDir::Read(own + "/Notes/a.txt"), "hello") << r.out;
    EXPECT_FALSE(fs::exists(own + "/Notes/b.txt")) << r.out;
    EXPECT_NE(TempDir::Read(own + "/Game_ErrorLog.txt").find("Notes/b.txt"), std::string::npos);
}

// An installed game whose root has a long name (250 bytes, or 80 Japanese
// characters) saves into one folder of its own, with its owner record beside
// it: the folder's name is cut, on a character's edge, so that the record's
// name ("<folder>.owner", written first as "<folder>.owner.new") fits a file
// name with room for a "-<n>". The next start finds the folder and the save.
TEST_F(WriteFolderRun, ARootWithALongNameSavesInOneFolder) {
    struct Case {
        const char* name;
        std::string rootName;
        size_t kept;  // bytes of the root's name in the folder's name
    };
    std::string japanese;
    for (int i = 0; i < 20; ++i) japanese += "冒険の書";  // 80 characters, 240 bytes
    // 255 - ".owner.new" (10) - "-99" (3) - "-" (1) - 32 hex digits = 209
    // bytes; of the Japanese name, the 69 whole characters within them.
    const Case cases[] = {
        {"250 bytes", std::string(250, 'g'), 209},
        {"80 Japanese characters", japanese, 207},
    };
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {ReadText(2, "<<GET_FILE_EXIST>>Save/SaveData01.sav"), WriteText(2, "back/save.txt"),
                           SetText(1, "hello"), WriteText(1, "Notes/a.txt"), Writer_MakeCommand({220, 0, 1}),
                           Wait()};
    fs::create_directories(dir / "cwd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = dir / ("opt/" + c.rootName);
        ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
        MakeReadOnly(root);
        fs::remove_all(xdg);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            const PlayerRunResult r = RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                                                "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_EQ(r.out.find("nothing will be saved"), std::string::npos) << r.out;
            const std::vector<std::string> own = OwnFolders(xdg + "/vorn-player");
            ASSERT_EQ(own.size(), 1u) << r.out;
            EXPECT_EQ(own[0].size(), c.kept + 1 + 32);
            EXPECT_EQ(own[0].substr(0, c.kept + 1), c.rootName.substr(0, c.kept) + "-");
            // The folder, its owner record and the record of the player's own files, nothing else.
            EXPECT_EQ(Children(xdg + "/vorn-player"),
                      (std::vector<std::string>{own[0], own[0] + kPlayersRecordExt, own[0] + kOwnerRecordExt}));
            EXPECT_EQ(TempDir::Read(xdg + "/vorn-player/" + own[0] + kOwnerRecordExt),
                      fs::canonical(root).string() + "\n");
            const std::string write = xdg + "/vorn-player/" + own[0] + "/";
            EXPECT_NE(r.out.find(kGoTo + write + "\n"), std::string::npos) << r.out;
            EXPECT_EQ(TempDir::Read(write + "Notes/a.txt"), "hello");
            EXPECT_TRUE(fs::is_regular_file(write + "Save/SaveData01.sav")) << r.out;
            EXPECT_EQ(TempDir::Read(write + "back/save.txt"), run == 0 ? "0" : "1") << r.out;
        }
    }
}

// Run by the superuser on a game every account may read and none other may
// write (root's own folders, mode 755 up to "/": an install, or a game made
// by root in such a place), the player writes nothing there: every account
// would continue from the superuser's saves. The writes go to the superuser's
// own folder, the error log and screenshots too, and stderr says so and why,
// once. Below a private folder (mode 0700) no other account reaches the game,
// and its root is written as ever.
TEST_F(WriteFolderRun, TheSuperuserLeavesAnInstallForAllUsersAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser";
    // The tests' temporary folder is private: opened here as an install's
    // folders are. The folders above it must let other accounts through.
    fs::permissions(dir.Path(), fs::perms(0755));
    for (fs::path at = fs::path(dir.Path()).parent_path();; at = at.parent_path()) {
        if ((fs::status(at).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << at << " lets no other account through";
        if (at == at.root_path()) break;
    }
    struct Case {
        const char* name;
        const char* above;  // the folder holding the game, below dir
        unsigned mode;      // its mode
        bool written;       // the root is the write folder
    };
    const Case cases[] = {
        {"installed for all users", "opt", 0755, false},
        {"below a private folder", "private", 0700, true},
    };
    fs::create_directories(dir / "cwd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(xdg);
        const std::string root = dir / (std::string(c.above) + "/Game");
        // The game also reports a missing picture, and a screenshot is taken.
        GameFolderPlan plan = SavingGame();
        plan.parallelScript.insert(plan.parallelScript.begin() + 1,
                                   Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, 0x646464, 0},
                                                      {"Picture/none.png"}));
        ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
        // As an install leaves them: folders 755, files 644.
        for (const auto& e : fs::recursive_directory_iterator(root))
            fs::permissions(e.path(), fs::is_directory(e.path()) ? fs::perms(0755) : fs::perms(0644));
        fs::permissions(root, fs::perms(0755));
        fs::permissions(dir / c.above, fs::perms(c.mode));
        const std::vector<std::string> before = Snapshot(root);
        const std::string keys = dir.Write("keys.txt", "@3 key Return down\n@4 key Return up\n@8 key ScrollLock "
                                                       "down\n@9 key ScrollLock up\n@12 key Return down\n@13 key "
                                                       "Return up\n");
        const PlayerRunResult r =
            RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                      "VORN_FRAMES=20 VORN_INPUT=" + Quote(keys) + " XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string why =
            "the player runs as the superuser and every account may read the game folder while no other may write it";
        if (c.written) {
            EXPECT_EQ(TempDir::Read(root + "/Notes/a.txt"), "hello");
            EXPECT_TRUE(fs::is_regular_file(root + "/Save/SaveData01.sav")) << r.out;
            EXPECT_EQ(r.out.find(why), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(xdg + "/vorn-player")) << r.out;
            continue;
        }
        EXPECT_EQ(Snapshot(root), before) << r.out;
        const std::vector<std::string> own = OwnFolders(xdg + "/vorn-player");
        ASSERT_EQ(own.size(), 1u) << r.out;
        const std::string write = xdg + "/vorn-player/" + own[0] + "/";
        const size_t said = r.out.find(why);
        EXPECT_EQ(said, r.out.find("vorn-player: " + why) + 13) << r.out;
        EXPECT_EQ(r.out.find(why, said + 1), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(kGoTo + write + "\n", said), std::string::npos) << r.out;
        EXPECT_EQ(TempDir::Read(write + "Notes/a.txt"), "hello");
        EXPECT_TRUE(fs::is_regular_file(write + "Save/SaveData01.sav")) << r.out;
        EXPECT_NE(TempDir::Read(write + "Game_ErrorLog.txt").find("Picture/none.png"), std::string::npos) << r.out;
        int shots = 0;
        for (const auto& e : fs::directory_iterator(write))
            shots += e.path().filename().string().rfind("ScreenShot_", 0) == 0;
        EXPECT_EQ(shots, 1) << r.out;
    }
}

namespace {

// The record's entry for `name` in the game's own folder `own`: "<size> <own
// bytes>", empty when it has none.
std::string RecordEntry(const std::string& own, const std::string& name) {
    const std::string record = TempDir::Read(own + kPlayersRecordExt);
    size_t at = 0;
    while (at < record.size()) {
        size_t end = record.find('\n', at);
        if (end == std::string::npos) end = record.size();
        const std::string line = record.substr(at, end - at);
        if (line.size() > name.size() && line.compare(line.size() - name.size() - 1, std::string::npos, " " + name) == 0)
            return line.substr(0, line.size() - name.size() - 1);
        at = end + 1;
    }
    return "";
}

// "<size> <size>": every byte of the file the player's own.
std::string AllOwn(const std::string& path) {
    const std::string size = std::to_string(fs::file_size(path));
    return size + " " + size;
}

// Files named like SoundFonts (empty: the game turns MIDI off, and none is read).
void WriteFontNames(const std::string& folder, int count, size_t nameBytes) {
    for (int i = 0; i < count; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "SoundFont_%04d", i);
        std::ofstream(folder + "/" + number + std::string(nameBytes - 14 - 4, 'x') + ".sf2");
    }
}

}  // namespace

// Two runs of an installed game that each log a report (a save into the slot
// "../a", refused): start-up removes the last run's log, and the second run's
// log is the player's own in the record as the first run's was.
TEST_F(WriteFolderRun, EveryRunsErrorLogIsThePlayersOwn) {
    const std::string root = dir / "opt/Game";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {SetText(1, "../a"), Writer_MakeCommand({220, 0, S(1)}), Wait()};
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
    MakeReadOnly(root);
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(fs::canonical(root).string());
    fs::create_directories(dir / "cwd");
    std::ofstream(dir / "cwd/input.txt") << "@10 key Z down\n@13 key Z up\n";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const PlayerRunResult r = RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                                            "VORN_FRAMES=30 VORN_INPUT=input.txt XDG_DATA_HOME=" + Quote(xdg),
                                            dir / "out.txt");
        ASSERT_EQ(r.code, 0) << r.out;
        const std::string log = TempDir::Read(own + "/Game_ErrorLog.txt");
        ASSERT_NE(log.find("../a"), std::string::npos) << log;
        EXPECT_EQ(RecordEntry(own, "Game_ErrorLog.txt"), AllOwn(own + "/Game_ErrorLog.txt"))
            << TempDir::Read(own + kPlayersRecordExt);
    }
}

// An installed game with files named like SoundFonts beside its data folder,
// and MIDI turned off: the log names them in one line, the first few by name
// and the others by their count, and the record then holds the whole log as
// the player's own. Of 2,000 with names of 190 bytes, two (about 225 bytes
// each with the root's path) and the rest of the line pass the 512 bytes of a
// line that the log keeps: one is named.
TEST_F(WriteFolderRun, ThousandsOfUnusedSoundFontsAreOneLineOfThePlayersLog) {
    struct Case {
        int count;
        size_t nameBytes;
        std::vector<std::string> named;  // below the root, in quotes
        const char* rest;
    };
    const Case cases[] = {
        {2000, 190, {"SoundFont_0000" + std::string(172, 'x') + ".sf2"}, " and 1999 more (2000 in all)"},
        {5, 20, {"SoundFont_0000xx.sf2", "SoundFont_0001xx.sf2", "SoundFont_0002xx.sf2"}, " and 2 more (5 in all)"},
        {2, 20, {"SoundFont_0000xx.sf2", "SoundFont_0001xx.sf2"}, " (2 in all)"},
    };
    fs::create_directories(dir / "cwd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const std::string root = dir / ("opt/Game" + std::to_string(c.count));
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = {Wait()};
        ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
        WriteFontNames(root, c.count, c.nameBytes);
        MakeReadOnly(root);
        const std::string own = xdg + "/" + Shell_OwnWriteFolderName(fs::canonical(root).string());
        const PlayerRunResult r = RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                                            "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
        ASSERT_EQ(r.code, 0) << r.out;
        std::string line = "The game's SoundFonts";
        for (size_t i = 0; i < c.named.size(); ++i) {
            const bool last = i + 1 == c.named.size() && c.named.size() == size_t(c.count);
            line += std::string(i == 0 ? " " : last ? " and " : ", ") + "\"" + fs::canonical(root).string() + "/" +
                    c.named[i] + "\"";
        }
        EXPECT_EQ(TempDir::Read(own + "/Game_ErrorLog.txt"),
                  line + c.rest + " are not used: the game turns MIDI off.\r\n");
        EXPECT_EQ(RecordEntry(own, "Game_ErrorLog.txt"), AllOwn(own + "/Game_ErrorLog.txt"))
            << TempDir::Read(own + kPlayersRecordExt);
    }
}

// The record is written while the game runs, once a frame, not only at the
// exit: killed at no frame of its choosing, a run leaves the record of the
// lines it logged at its start.
TEST_F(WriteFolderRun, TheRecordHoldsTheLogBeforeTheRunEnds) {
    const std::string root = dir / "opt/Game";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {Wait()};
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
    WriteFontNames(root, 2, 20);
    MakeReadOnly(root);
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(fs::canonical(root).string());
    fs::create_directories(dir / "cwd");
    const std::string command = "cd " + Quote(dir / "cwd") +
                                " && exec env -u VORN_WRITE_DIR HOME=/nonexistent VORN_HEADLESS=1 LANG=C "
                                "SDL_AUDIODRIVER=dummy VORN_FRAMES=100000000 XDG_DATA_HOME=" +
                                Quote(xdg) + " " + Quote(VORN_PLAYER_PATH) + " " + Quote(root) + " > " +
                                Quote(dir / "out.txt") + " 2>&1";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool recorded = false;
    bool ended = false;
    for (int i = 0; i < 1200 && !recorded && !ended; ++i) {
        ::usleep(50000);
        recorded = !RecordEntry(own, "Game_ErrorLog.txt").empty();
        int status = 0;
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_FALSE(ended) << "the run ended by itself: " << TempDir::Read(dir / "out.txt");
    ASSERT_TRUE(recorded) << TempDir::Read(dir / "out.txt");
    EXPECT_NE(TempDir::Read(own + "/Game_ErrorLog.txt").find("(2 in all) are not used"), std::string::npos);
    EXPECT_EQ(RecordEntry(own, "Game_ErrorLog.txt"), AllOwn(own + "/Game_ErrorLog.txt"));
}

// A game that logs a report every few frames for twenty seconds of its clock
// (a missing picture shown over and over, each box let go at once): the
// record is written over at most every three seconds, not at every frame that
// logs, yet all along the run, and at the exit it holds the whole log as the
// player's own.
TEST_F(WriteFolderRun, AGameThatLogsEveryFewFramesRewritesTheRecordEveryFewSeconds) {
    const std::string root = dir / "opt/Game";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, 0x646464, 0},
                                              {"Picture/missing.png"})};
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
    MakeReadOnly(root);
    const std::string own = xdg + "/" + Shell_OwnWriteFolderName(fs::canonical(root).string());
    const std::string parent = fs::path(own).parent_path().string();
    fs::create_directories(parent);
    fs::create_directories(dir / "cwd");
    std::string input;
    for (int frame = 3; frame < 1200; frame += 3)
        input += "@" + std::to_string(frame) + " key Z down\n@" + std::to_string(frame + 1) + " key Z up\n";
    std::ofstream(dir / "cwd/input.txt") << input;
    FileEvents writes({parent}, IN_MOVED_FROM | IN_MOVED_TO);
    ASSERT_TRUE(writes.Ok());
    const PlayerRunResult r =
        RunPlayer(VORN_PLAYER_PATH, dir / "cwd", Quote(root),
                  "VORN_FRAMES=1200 VORN_INPUT=input.txt VORN_AUDIO_OUT=" + Quote(dir / "clock.wav") +
                      " XDG_DATA_HOME=" + Quote(xdg),
                  dir / "out.txt");
    ASSERT_EQ(r.code, 0) << r.out;
    // The run's length on the player's clock: the sound it mixed, 48,000
    // frames a second (the boxes' waits make it longer than its frames).
    const double seconds = double(Wave_ReadLeft(dir / "clock.wav").size()) / 48000.0;
    ASSERT_GT(seconds, 15.0);
    const std::string log = TempDir::Read(own + "/Game_ErrorLog.txt");
    int reports = 0;
    for (size_t at = log.find("missing.png"); at != std::string::npos; at = log.find("missing.png", at + 1)) ++reports;
    EXPECT_GE(reports, 300) << "a report every few frames";
    // A write at the first frame, at most one every 3 s after it, and the
    // exit's; and one at least every 3 s and a frame while it logs.
    const int rewrites = writes.Count(fs::path(own).filename().string() + kPlayersRecordExt, IN_MOVED_TO);
    EXPECT_LE(rewrites, 1 + int(seconds / 3) + 1) << seconds;
    EXPECT_GE(rewrites, int(seconds / 3.1) - 1) << "written all along the run: " << seconds;
    EXPECT_FALSE(writes.Overflowed());
    EXPECT_EQ(RecordEntry(own, "Game_ErrorLog.txt"), AllOwn(own + "/Game_ErrorLog.txt"))
        << TempDir::Read(own + kPlayersRecordExt);
}
