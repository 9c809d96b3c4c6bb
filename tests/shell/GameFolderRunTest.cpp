// Where a game lives, through the real player: the layouts a game is shipped
// in, the write folder of a game whose root cannot be written, and the
// player's own command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "data/TempDir.h"
#include "support/PlayerRun.h"
#include "data/archive/ArchiveSettings.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "writer/DataFileSeal.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"
#include "writer/GameFolderWriter.h"
#include "writer/archive/ArchivePacker.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) { return PlayerRun_Quote(s); }

PlayerRunResult RunPlayer(const std::string& player, const std::string& cwd, const std::string& args,
                          const std::string& env, const std::string& outFile, const std::string& prefix = "") {
    return PlayerRun_Run(player, cwd, args, env, outFile, prefix);
}

// Every path below root, sorted, for "nothing changed here".
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(fs::relative(it->path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

int32_t S(int n) { return 3000000 + n; }
// String command options: source kind and operation.
int32_t Opt(int source, int op) { return source | (op << 8); }

EventCommand SetText(int n, const std::string& text) { return Writer_MakeCommand({122, S(n), Opt(0, 0), 0}, {text}); }
EventCommand WriteText(int n, const std::string& file) { return Writer_MakeCommand({122, S(n), Opt(0, 6), 0}, {file}); }
EventCommand ReadText(int n, const std::string& file) { return Writer_MakeCommand({122, S(n), Opt(0, 5), 0}, {file}); }
EventCommand ListFolder(int n, const std::string& folder) {
    return Writer_MakeCommand({122, S(n), Opt(0, 7), 0}, {folder});
}
EventCommand Extended(int sub, const std::string& text) { return Writer_MakeCommand({10001, sub}, {text}); }

// A game whose parallel script writes every kind of file a game can write,
// reads each back and writes what it read under back/, then waits.
GameFolderPlan WritingGame() {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {
        SetText(1, "hello"),
        WriteText(1, "Notes/a.txt"),                                      // 122 operation 6
        Writer_MakeCommand({251, 0, 0, 0, DB_SELECT_VARIABLE << 8 | 1 << 12, 100}, {"csv/vars.csv"}),  // CSV export
        Extended(16, "Made"),                                             // 10001: folder,
        Extended(17, "Made/shot.jpg"),                                    // capture,
        Extended(18, "Notes/a.txt>>Made/copy.txt"),                       // copy
        Writer_MakeCommand({220, 0, 1}),                                  // save slot 1
        ReadText(2, "Notes/a.txt"),
        WriteText(2, "back/a.txt"),
        ReadText(3, "Made/copy.txt"),
        WriteText(3, "back/copy.txt"),
        ListFolder(4, "Made"),
        WriteText(4, "back/list.txt"),
        ReadText(5, "<<GET_FILE_EXIST>>Made/shot.jpg"),
        WriteText(5, "back/exists.txt"),
        ReadText(6, "csv/vars.csv"),
        WriteText(6, "back/csv.txt"),
        ReadText(7, "<<GET_FILE_EXIST>>Save/SaveData01.sav"),
        WriteText(7, "back/save.txt"),
        // A CSV file that is not there to import: a report, so a line in the error log.
        Writer_MakeCommand({251, 0, 0, 0, DB_SELECT_VARIABLE << 8, 100}, {"Nothing/here.txt"}),
        Writer_MakeCommand({180, 100000}),
    };
    return plan;
}

// The variable database with item names, so its type exports as CSV.
bool WriteVariableDatabase(const std::string& basic) {
    DataBase variable = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(variable, "Vars", "N", 2);
    variable.types[0].itemNames = {"num"};
    return Writer_WriteDatabase(basic, "CDataBase", variable);
}

class GameFolderRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A program folder of its own, so a run shows what lands beside it.
        fs::create_directories(prog);
        std::error_code ec;
        fs::create_hard_link(VORN_PLAYER_PATH, player, ec);
        if (ec) fs::copy_file(VORN_PLAYER_PATH, player, ec);
        ASSERT_FALSE(ec) << ec.message();
        progBefore = Tree(prog);
    }
    void TearDown() override {
        // Nothing is ever written beside the program.
        EXPECT_EQ(Tree(prog), progBefore);
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path(), ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }

    TempDir dir;
    const std::string prog = dir / "prog";
    const std::string player = dir / "prog/vorn-player";
    std::vector<std::string> progBefore;
};

// A game that saves slot 1 and writes a text file, then waits.
GameFolderPlan SavingGame() {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {SetText(1, "hello"), WriteText(1, "Notes/a.txt"), Writer_MakeCommand({220, 0, 1}),
                           Writer_MakeCommand({180, 100000})};
    return plan;
}

// Every path below root with a digest of its bytes, for "nothing here changed"
// with a short message when something did.
std::vector<std::string> Snapshot(const std::string& root) {
    std::vector<std::string> out;
    for (const std::string& name : Tree(root)) {
        const fs::path p = fs::path(root) / name;
        std::string line = name;
        if (fs::is_symlink(p))
            line += " link";
        else if (fs::is_regular_file(p))
            line += " #" + std::to_string(std::hash<std::string>()(TempDir::Read(p)));
        out.push_back(line);
    }
    return out;
}

// The folders below `folder` (one level), for "which own folders exist".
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

// A saving game that also reads "notes.txt" by name into stolen.txt and
// writes a "notes.txt" of its own: what a game shipped as a folder called
// Data would do to the folder around it, were that its root.
GameFolderPlan PryingGame() {
    GameFolderPlan plan = SavingGame();
    plan.parallelScript.insert(plan.parallelScript.begin(),
                               {ReadText(2, "notes.txt"), WriteText(2, "stolen.txt"), SetText(3, "the game's"),
                                WriteText(3, "notes.txt")});
    return plan;
}

// Packs a loose game folder as vorn-pack does (the player reads an archive
// with the key of its type), the loose folder then gone.
void PackGame(const std::string& loose, const std::string& archive) {
    PackOptions options;
    options.typeFlags = Archive_TypeFlagsForProbe(ARCHIVE_TYPE_PLAIN);
    options.keyString = Archive_KeyStringForType(ARCHIVE_TYPE_PLAIN).substr(0, ARCHIVE_MAX_KEY_STRING);
    std::string error;
    fs::create_directories(fs::path(archive).parent_path());
    ASSERT_TRUE(Pack_ArchiveFolder(loose, archive, options, &error)) << error;
    fs::remove_all(loose);
}

}  // namespace

// The switches of the player itself answer without touching a game.
TEST_F(GameFolderRun, CommandLineUsageVersionAndRefusals) {
    struct Case {
        const char* args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "Usage: vorn-player"},
        {"-h", 0, "VORN_WRITE_DIR="},
        {"--version", 0, "vorn-player "},
        {"--frobnicate", 2, "unknown switch '--frobnicate'"},
        {"Test_Of_Main --frobnicate", 2, "--help"},
        {"-f", 2, "-f"},
    };
    fs::create_directories(dir / "cwd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const PlayerRunResult r = RunPlayer(player, dir / "cwd", c.args, "VORN_FRAMES=1", dir / "out.txt");
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_TRUE(Tree(dir / "cwd").empty());
    }
}

// Each layout a game is shipped in starts, named relative or absolute; the
// settings land in the game's root (its write folder), never in the data
// folder or beside the program. The data folder named alone plays on its own,
// and writes into a folder of its own.
TEST_F(GameFolderRun, EveryLayoutStarts) {
    struct Case {
        const char* name;
        std::string root;  // below dir
        bool packed;       // Data.vorn instead of Data/
        std::string cwd;   // below dir
        std::string args;
        bool alone;        // the data folder plays on its own
    };
    const std::string odd = "My Games/Vörn Dörf ゲーム";
    const Case cases[] = {
        {"root with Data/, absolute", "A", false, "cwd", Quote(dir / "A"), false},
        {"root with Data/, relative", "B", false, "", "B", false},
        {"root with archives", "C", true, "", "-f C", false},
        {"the data folder itself", "D", false, "cwd", "-f " + Quote(dir / "D/Data"), true},
        {"the data folder, relative", "E", false, "E", "Data", true},
        {"no folder named: the current one", "F", false, "F", "", false},
        {"blanks and other letters", odd, false, "", Quote(odd), false},
    };
    fs::create_directories(dir / "cwd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = dir / c.root;
        if (c.packed) {
            ASSERT_TRUE(Writer_WriteGameFolder(dir / "loose/", Writer_DefaultGameFolder(60)));
            PackGame(dir / "loose", root + "/Data.vorn");
        } else {
            ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", Writer_DefaultGameFolder(60)));
        }
        fs::remove_all(dir / "xdg");
        fs::create_directories(dir / "xdg");
        const PlayerRunResult r = RunPlayer(player, dir / c.cwd, c.args, "VORN_FRAMES=3 XDG_DATA_HOME=" + Quote(dir / "xdg"),
                                      dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
        // No error is told of (the error log is named only as a place).
        std::string told = r.out;
        for (size_t at; (at = told.find("Game_ErrorLog.txt")) != std::string::npos;) told.erase(at, 17);
        EXPECT_EQ(told.find("Error"), std::string::npos) << r.out;
        EXPECT_EQ(fs::exists(root + "/Game.ini"), !c.alone) << r.out;
        EXPECT_FALSE(fs::exists(root + "/Data/Game.ini"));
        const std::vector<std::string> own = OwnFolders(dir / "xdg/vorn-player");
        EXPECT_EQ(own.size(), c.alone ? 1u : 0u) << r.out;
        if (c.alone && own.size() == 1) {
            EXPECT_EQ(own[0].rfind("Data-", 0), 0u) << own[0];
        }
    }
    EXPECT_TRUE(Tree(dir / "cwd").empty());
}

// A root that holds both Data/ and Data.vorn (a maker who packed the game and
// kept editing the folder) plays from the archive, and stderr says so once.
TEST_F(GameFolderRun, BothADataFolderAndItsArchiveAreSaidOnce) {
    const std::string root = dir / "Both";
    ASSERT_TRUE(Writer_WriteGameFolder(dir / "loose/", Writer_DefaultGameFolder(60)));
    PackGame(dir / "loose", root + "/Data.vorn");
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", Writer_DefaultGameFolder(60)));
    fs::create_directories(dir / "cwd");
    const PlayerRunResult r = RunPlayer(player, dir / "cwd", Quote(root), "VORN_FRAMES=3", dir / "out.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string line = "vorn-player: " + fs::canonical(root).string() +
                             " holds both a data folder (Data/) and the data archive Data.vorn: the game plays from "
                             "the archive, and a file the archive lacks is read from Data/\n";
    const size_t at = r.out.find(line);
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << r.out;
}

// A game installed where it cannot write: everything it writes goes to a
// folder of its own under the user's data folder, it reads each file back
// from there, and its root stays as it was.
TEST_F(GameFolderRun, AReadOnlyGameWritesAndReadsBackInItsOwnFolder) {
    const std::string root = dir / "Installed Game";
    GameFolderPlan plan = WritingGame();
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", plan));
    ASSERT_TRUE(WriteVariableDatabase(root + "/Data/BasicData/"));
    const std::string xdg = dir / "xdg";
    fs::create_directories(xdg);
    // Read-only for the player: as root the run drops to an unprivileged user,
    // for whom every folder here is readable and only xdg writable.
    std::string prefix;
    if (::geteuid() == 0) {
        if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true") != 0)
            GTEST_SKIP() << "cannot run as an unprivileged user here";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    for (const auto& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), e.is_directory() ? fs::perms(0555) : fs::perms(0444));
    fs::permissions(root, fs::perms(0555));
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::permissions(xdg, fs::perms(0777));
    fs::create_directories(dir / "out");
    fs::permissions(dir / "out", fs::perms(0777));
    const std::vector<std::string> rootBefore = Tree(root);

    const PlayerRunResult r = RunPlayer(player, dir / "out", Quote(root) + " Test_Of_Main",
                            "VORN_FRAMES=40 HOME=/nonexistent XDG_DATA_HOME=" + Quote(xdg), dir / "out/out.txt",
                            prefix);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Tree(root), rootBefore);
    const std::vector<std::string> own = OwnFolders(xdg + "/vorn-player");
    ASSERT_EQ(own.size(), 1u) << r.out;
    const std::string write = xdg + "/vorn-player/" + own[0] + "/";
    EXPECT_EQ(own[0].rfind("Installed Game-", 0), 0u) << own[0];
    EXPECT_NE(r.out.find(write), std::string::npos) << r.out;  // the user is told where

    for (const char* file : {"Game.ini", "Log.txt", "Game_ErrorLog.txt", "Notes/a.txt", "csv/vars.csv",
                             "Made/shot.jpg", "Made/copy.txt", "Save/SaveData01.sav"})
        EXPECT_TRUE(fs::is_regular_file(write + file)) << file << "\n" << r.out;
    EXPECT_EQ(TempDir::Read(write + "back/a.txt"), "hello");
    EXPECT_EQ(TempDir::Read(write + "back/copy.txt"), "hello");
    EXPECT_EQ(TempDir::Read(write + "back/list.txt"), "copy.txt\r\nshot.jpg");
    EXPECT_EQ(TempDir::Read(write + "back/exists.txt"), "1");
    EXPECT_EQ(TempDir::Read(write + "back/csv.txt"), "\"num\",\r\n0,\r\n100,\r\n");
    EXPECT_EQ(TempDir::Read(write + "back/save.txt"), "1");
    EXPECT_NE(TempDir::Read(write + "Game_ErrorLog.txt").find("Nothing/here.txt"), std::string::npos);
}

// Two games of the same name and title, each saving slot 1: neither file is
// the other's, whether the roots can be written or not.
TEST_F(GameFolderRun, TwoGamesNeverShareASaveFolder) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {Writer_MakeCommand({220, 0, 1}), Writer_MakeCommand({180, 100000})};
    for (const char* root : {"one/Game", "two/Game"}) ASSERT_TRUE(Writer_WriteGameFolder(dir / root + "/Data/", plan));
    fs::create_directories(dir / "cwd");
    for (const char* root : {"one/Game", "two/Game"}) {
        const PlayerRunResult r = RunPlayer(player, dir / "cwd", Quote(dir / root), "VORN_FRAMES=10", dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "one/Game/Save/SaveData01.sav"));
    EXPECT_TRUE(fs::is_regular_file(dir / "two/Game/Save/SaveData01.sav"));
    EXPECT_TRUE(Tree(dir / "cwd").empty());
}

namespace {

// Every file below a folder with its bytes, for "nothing here changed".
std::vector<std::string> Contents(const std::string& root) {
    std::vector<std::string> out;
    for (const std::string& name : Tree(root)) {
        const fs::path p = fs::path(root) / name;
        out.push_back(name + (fs::is_symlink(p) ? " link" : fs::is_regular_file(p) ? "=" + TempDir::Read(p) : ""));
    }
    return out;
}

void Link(const std::string& target, const std::string& at) {
    fs::create_directories(fs::path(at).parent_path());
    fs::create_symlink(target, at);
}

void Fifo(const std::string& at) {
    fs::create_directories(fs::path(at).parent_path());
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at;
}

}  // namespace

// What a game folder can plant against the writers a script reaches (122
// operation 6, CSV export, 10001 sub-codes 16, 17 and 18, saves): a link at
// the temporary names writers used, a link at a folder on the way, a FIFO at
// those temporary names. Nothing outside changes, and the run never blocks.
TEST_F(GameFolderRun, PlantedLinksAndFifosNeitherLeadOutNorBlock) {
    struct Case {
        const char* name;
        void (*plant)(const std::string& root, const std::string& outside);
    };
    const Case cases[] = {
        {"links at temporary names",
         [](const std::string& root, const std::string& outside) {
             for (const char* at : {"Notes/a.txt.tmp", "csv/vars.csv.vorn-tmp", "Made/shot.jpg.tmp",
                                    "back/a.txt.tmp", "Made/copy.txt.tmp", "Save/SaveData01.sav.tmp"})
                 Link(outside + "/victim.txt", root + "/" + at);
         }},
        {"links at folders on the way",
         [](const std::string& root, const std::string& outside) {
             for (const char* at : {"Notes", "csv", "Made", "Save", "back"}) {
                 fs::create_directories(outside + "/" + at);
                 Link(outside + "/" + at, root + "/" + at);
             }
         }},
        {"FIFOs at temporary names",
         [](const std::string& root, const std::string&) {
             for (const char* at : {"Notes/a.txt.tmp", "csv/vars.csv.vorn-tmp", "Made/shot.jpg.tmp",
                                    "back/a.txt.tmp", "Made/copy.txt.tmp", "Game_ErrorLog.txt"})
                 Fifo(root + "/" + at);
         }},
    };
    fs::create_directories(dir / "cwd");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir / ("case" + std::to_string(n++));
        const std::string root = base + "/Game", outside = base + "/outside";
        ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", WritingGame()));
        ASSERT_TRUE(WriteVariableDatabase(root + "/Data/BasicData/"));
        fs::create_directories(outside);
        std::ofstream(outside + "/victim.txt") << "keep";
        c.plant(root, outside);
        const std::vector<std::string> before = Contents(outside);
        const PlayerRunResult r = RunPlayer(player, dir / "cwd", Quote(root), "VORN_FRAMES=30", base + "/out.txt");
        EXPECT_EQ(r.code, 0) << r.out;  // timeout would give 124
        EXPECT_EQ(Contents(outside), before);
    }
}

// A game started in the player's own folder (no folder named, the player
// beside Data/) writes into a folder of its own: no writer can replace the
// player. One run per writer, each aiming at the player's file name.
TEST_F(GameFolderRun, AGameCannotReplaceThePlayer) {
    struct Case {
        const char* writer;
        std::vector<EventCommand> script;
    };
    const Case cases[] = {
        {"122 operation 6", {SetText(1, "x"), WriteText(1, "vorn-player")}},
        {"CSV export", {Writer_MakeCommand({251, 0, 0, 0, DB_SELECT_VARIABLE << 8 | 1 << 12, 100}, {"vorn-player"})}},
        {"10001 folder", {Extended(16, "vorn-player")}},
        {"10001 capture", {Extended(17, "vorn-player")}},
        {"10001 copy", {SetText(1, "x"), WriteText(1, "a.txt"), Extended(18, "a.txt>>vorn-player")}},
        {"save", {SetText(8, "vorn-player"), Writer_MakeCommand({220, 0, S(8)})}},
    };
    struct stat before {};
    ASSERT_EQ(::stat(player.c_str(), &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = c.script;
        plan.parallelScript.push_back(Writer_MakeCommand({180, 100000}));
        fs::remove_all(prog + "/Data");
        ASSERT_TRUE(Writer_WriteGameFolder(prog + "/Data/", plan));
        ASSERT_TRUE(WriteVariableDatabase(prog + "/Data/BasicData/"));
        progBefore = Tree(prog);
        fs::remove_all(dir / "xdg");
        fs::create_directories(dir / "xdg");
        const PlayerRunResult r = RunPlayer(player, prog, "", "VORN_FRAMES=10 XDG_DATA_HOME=" + Quote(dir / "xdg"), dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
        struct stat after {};
        ASSERT_EQ(::stat(player.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(Tree(prog), progBefore);
        // The write landed in the game's own folder instead.
        const std::vector<std::string> own = OwnFolders(dir / "xdg/vorn-player");
        ASSERT_EQ(own.size(), 1u) << r.out;
        EXPECT_TRUE(fs::exists(dir / "xdg/vorn-player/" + own[0] + "/vorn-player")) << r.out;
        // With no user data folder to go to, the writer is refused: the game
        // plays on and nothing lands anywhere.
        const std::vector<std::string> all = Tree(dir.Path());
        const PlayerRunResult none = RunPlayer(player, prog, "", "VORN_FRAMES=10", dir / "out.txt",
                                         "env -u HOME -u XDG_DATA_HOME");
        EXPECT_EQ(none.code, 0) << none.out;
        EXPECT_EQ(Tree(dir.Path()), all) << none.out;
    }
    fs::remove_all(prog + "/Data");
    progBefore = Tree(prog);
}

// Every layout, through the real player: where the game is found, where it
// writes (Game.ini, a text file, a save), and that nothing else changes: not
// the folder started in, not a folder around a named data folder, and nothing
// at all for a folder that holds no game, which stops with a box naming it.
TEST_F(GameFolderRun, LayoutTable) {
    struct Case {
        std::string name;
        std::function<void(const std::string& w)> make;  // builds below w
        std::string cwd;                                 // below w
        std::string args;                                // relative to cwd
        int code;
        std::string writes;  // below w: the folder written to; "own:<name>": the own folder of that name; "": none
        std::string says;    // on stderr
    };
    const auto game = [](const std::string& at) { ASSERT_TRUE(Writer_WriteGameFolder(at + "/", SavingGame())); };
    const auto prying = [](const std::string& at) { ASSERT_TRUE(Writer_WriteGameFolder(at + "/", PryingGame())); };
    const std::string longA(200, 'a'), longB(120, 'b');
    const std::string cut = (longA + "/" + longB).substr(0, 255);  // what a 255-byte cut leaves
    const std::string alone = "is a game's data folder: it plays on its own, apart from the folder around it; to play "
                              "the whole game, name the folder that holds it";
    std::vector<Case> cases = {
        {"a root with blanks", [&](const std::string& w) { game(w + "/My Games/Space Game/Data"); }, "",
         "'My Games/Space Game'", 0, "My Games/Space Game", ""},
        {"the shipped layout named by its data folder: the data folder alone",
         [&](const std::string& w) { game(w + "/Ship/Data"); }, "", "Ship/Data", 0, "own:Data", alone},
        {"a root with data/ in lower case", [&](const std::string& w) { game(w + "/Lower/data"); }, "", "Lower", 0,
         "Lower", ""},
        {"a root with DATA.vorn",
         [&](const std::string& w) {
             game(w + "/loose");
             PackGame(w + "/loose", w + "/Upper/DATA.vorn");
         },
         "", "Upper", 0, "Upper", ""},
        {"a data folder of its own in Downloads",
         [&](const std::string& w) {
             game(w + "/Downloads/Loose");
             std::ofstream(w + "/Downloads/Game.ini") << "the user's";
             std::ofstream(w + "/Downloads/notes.txt") << "the user's";
         },
         "", "Downloads/Loose", 0, "own:Loose", "data folder on its own"},
        {"a link to a game's data folder in the home folder: the data folder alone",
         [&](const std::string& w) {
             game(w + "/opt/Game/Data");
             fs::create_directories(w + "/home");
             std::ofstream(w + "/home/notes.txt") << "the user's";
             fs::create_directory_symlink(w + "/opt/Game/Data", w + "/home/mygame");
         },
         "home", "mygame", 0, "own:Data", alone},
        {"a link to a game's root", [&](const std::string& w) {
             game(w + "/opt/Other/Data");
             fs::create_directory_symlink(w + "/opt/Other", w + "/other");
         },
         "", "other", 0, "opt/Other", ""},
        {"a long path", [&](const std::string& w) {
             game(w + "/" + longA + "/" + longB + "/Data");
             game(w + "/" + cut + "/Data");  // a game where a cut name would lead
         },
         "", longA + "/" + longB, 0, longA + "/" + longB, ""},
        {"a backslash in the root's name", [&](const std::string& w) { game(w + "/back\\slash/Data"); }, "",
         "'back\\slash'", 0, "back\\slash", ""},
        {"bytes that are no UTF-8", [&](const std::string& w) { game(w + "/raw\xff\xfe/Data"); }, "",
         "\"$(printf 'raw\\377\\376')\"", 0, "raw\xff\xfe", ""},
        {"an empty folder is no game", [&](const std::string& w) { fs::create_directories(w + "/Empty"); }, "",
         "Empty", 2, "", "Empty holds no game: no BasicData, Data/ or a data archive"},
        {"a missing folder is no game", [](const std::string&) {}, "", "Nowhere", 2, "", "Nowhere holds no game"},
        {"the current folder without a game", [&](const std::string& w) { fs::create_directories(w + "/cwd"); },
         "cwd", "", 2, "", "cwd holds no game"},
        {"a missing Data beside its archive is no game",
         [&](const std::string& w) {
             game(w + "/loose");
             PackGame(w + "/loose", w + "/Packed/Data.vorn");
             std::ofstream(w + "/Packed/notes.txt") << "the user's";
         },
         "", "Packed/Data", 2, "", "name the folder that holds Data.vorn"},
        {"a root whose Data is a link holds no game",
         [&](const std::string& w) {
             game(w + "/outside");
             fs::create_directories(w + "/Linked");
             fs::create_directory_symlink("../outside", w + "/Linked/Data");
         },
         "", "Linked", 2, "", "Linked/Data is a symbolic link, which is never followed"},
    };
    // A game shipped as a folder called Data, unpacked into a Downloads or a
    // home folder beside the user's own files and named or started in: it is
    // its own root, and everything it writes goes to its own folder. The
    // user's notes.txt and Game.ini stay as they are, unread by the game.
    for (const char* name : {"Data", "data", "DATA"}) {
        const std::string n = name;
        const auto mine = [](const std::string& folder) {
            fs::create_directories(folder);
            std::ofstream(folder + "/notes.txt") << "the user's";
            std::ofstream(folder + "/Game.ini") << "the user's";
            std::ofstream(folder + "/.bashrc") << "the user's";
        };
        const auto in = [=](const std::string& place) {
            return [=](const std::string& w) {
                mine(w + "/" + place);
                prying(w + "/" + place + "/" + n);
            };
        };
        cases.push_back({n + " named in Downloads", in("Downloads"), "", "Downloads/" + n, 0, "own:" + n, alone});
        cases.push_back({n + " named in the home folder", in("home"), "home", n, 0, "own:" + n, alone});
        cases.push_back({n + " started in, in the home folder", in("home"), "home/" + n, "", 0, "own:" + n, alone});
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir / ("case" + std::to_string(n++));
        const std::string w = base + "/w", xdg = base + "/xdg";
        fs::create_directories(w);
        fs::create_directories(xdg);
        c.make(w);
        // Everything as it was, but the folder written to.
        std::vector<std::string> before = Snapshot(w);
        const PlayerRunResult r = RunPlayer(player, w + "/" + c.cwd, c.args,
                                      "VORN_FRAMES=20 HOME=" + Quote(base + "/nohome") + " XDG_DATA_HOME=" + Quote(xdg) +
                                          " VORN_TRANSCRIPT=" + Quote(base + "/transcript.txt"),
                                      base + "/out.txt");
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // A folder that holds no game is named in a box as well as on stderr.
        const std::string transcript = TempDir::Read(base + "/transcript.txt");
        const bool boxed = transcript.find("messagebox [Error!] ") != std::string::npos &&
                           transcript.find(c.args.empty() ? c.cwd : c.args) != std::string::npos &&
                           transcript.find("No BasicData, Data/ or a data archive") != std::string::npos;
        EXPECT_EQ(boxed, c.code == 2) << transcript;
        std::string written;
        if (c.writes.rfind("own:", 0) == 0) {
            const std::vector<std::string> own = OwnFolders(xdg + "/vorn-player");
            EXPECT_EQ(own.size(), 1u) << r.out;
            if (own.size() != 1) continue;
            EXPECT_EQ(own[0].rfind(c.writes.substr(4) + "-", 0), 0u) << own[0];
            written = xdg + "/vorn-player/" + own[0];
        } else {
            EXPECT_TRUE(Children(xdg).empty()) << r.out;
            if (!c.writes.empty()) written = w + "/" + c.writes;
        }
        if (written.empty()) {
            EXPECT_EQ(Snapshot(w), before) << r.out;
            continue;
        }
        for (const char* file : {"Game.ini", "Notes/a.txt", "Save/SaveData01.sav"})
            EXPECT_TRUE(fs::is_regular_file(written + "/" + file)) << file << "\n" << r.out;
        // A prying game found no file of the user's ("<NoFile>" is what a
        // read of a missing file gives) and wrote its own.
        if (fs::exists(written + "/stolen.txt")) {
            EXPECT_EQ(TempDir::Read(written + "/stolen.txt"), "<NoFile>");
            EXPECT_EQ(TempDir::Read(written + "/notes.txt"), "the game's");
        }
        // What the run wrote into a game's root is taken away again.
        if (written.rfind(w + "/", 0) == 0) {
            std::error_code ec;
            for (const char* file : {"Game.ini", "Notes/a.txt", "Notes", "Save/SaveData01.sav", "Save",
                                     "Game_ErrorLog.txt"})
                fs::remove(written + "/" + file, ec);
        }
        EXPECT_EQ(Snapshot(w), before) << r.out;
    }
}

// The game beside the player, started without a folder: the player's own
// folder is never written, whatever the environment. Without a user data
// folder nothing is written and the stderr note says why; a missing
// ~/.local/share is made as the XDG rules ask (readable by its owner only).
TEST_F(GameFolderRun, TheGameBesideThePlayerInEveryEnvironment) {
    ASSERT_TRUE(Writer_WriteGameFolder(prog + "/Data/", SavingGame()));
    progBefore = Tree(prog);
    struct Case {
        const char* name;
        std::string unset;  // variables taken away
        std::string env;
        bool writes;        // into <home>/.local/share/vorn-player/<own>
    };
    const std::string home = dir / "home";
    const Case cases[] = {
        {"no HOME", "-u HOME -u XDG_DATA_HOME", "", false},
        {"a relative HOME", "-u XDG_DATA_HOME", "HOME=rel", false},
        {"a relative XDG_DATA_HOME and no HOME", "-u HOME", "XDG_DATA_HOME=rel", false},
        {"a fresh home without ~/.local/share", "-u XDG_DATA_HOME", "HOME=" + Quote(home), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home);
        fs::create_directories(home);
        const std::vector<std::string> outside = Tree(dir.Path());
        const PlayerRunResult r = RunPlayer(player, prog, "", "VORN_FRAMES=20 " + c.env, dir / "out.txt",
                                      "env " + c.unset);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(Tree(prog), progBefore) << r.out;
        EXPECT_NE(r.out.find("the game is in the player's own folder, which is never written"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("cannot be written"), std::string::npos) << r.out;
        if (!c.writes) {
            EXPECT_NE(r.out.find("nothing will be saved"), std::string::npos) << r.out;
            std::vector<std::string> after = Tree(dir.Path());
            after.erase(std::remove(after.begin(), after.end(), "out.txt"), after.end());
            std::vector<std::string> was = outside;
            was.erase(std::remove(was.begin(), was.end(), "out.txt"), was.end());
            EXPECT_EQ(after, was);
            continue;
        }
        const std::string share = home + "/.local/share";
        const std::vector<std::string> own = OwnFolders(share + "/vorn-player");
        EXPECT_EQ(own.size(), 1u) << r.out;
        if (own.size() != 1) continue;
        EXPECT_EQ(own[0].rfind("prog-", 0), 0u) << own[0];
        for (const std::string& made : {home + "/.local", share, share + "/vorn-player", share + "/vorn-player/" + own[0]})
            EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
        for (const char* file : {"Game.ini", "Notes/a.txt", "Save/SaveData01.sav"})
            EXPECT_TRUE(fs::is_regular_file(share + "/vorn-player/" + own[0] + "/" + file)) << file << "\n" << r.out;
    }
}

// Run by the superuser, who passes every access check, an install that grants
// no one the right to write is still an installed game: it is left as it was,
// and its writes go to the game's own folder.
TEST_F(GameFolderRun, AReadOnlyInstallIsLeftAloneByTheSuperuser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser";
    const std::string root = dir / "install/Game";
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", SavingGame()));
    for (const auto& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<std::string> before = Snapshot(root);
    ASSERT_EQ(std::system(("test -w " + Quote(root)).c_str()), 0) << "the superuser may write anywhere";
    const std::string xdg = dir / "xdg";
    fs::create_directories(xdg);
    fs::create_directories(dir / "cwd");
    const PlayerRunResult r =
        RunPlayer(player, dir / "cwd", Quote(root), "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Snapshot(root), before) << r.out;
    const std::vector<std::string> own = OwnFolders(xdg + "/vorn-player");
    ASSERT_EQ(own.size(), 1u) << r.out;
    EXPECT_TRUE(fs::is_regular_file(xdg + "/vorn-player/" + own[0] + "/Save/SaveData01.sav")) << r.out;
    EXPECT_NE(r.out.find("the game folder cannot be written"), std::string::npos) << r.out;
}

// An installed game reached by its path and through links to its root is one
// game: one folder of its own, one save. Its data folder, by its path or
// through a link, plays on its own, in a folder of its own.
TEST_F(GameFolderRun, AGameThroughALinkKeepsItsOwnFolder) {
    const std::string root = dir / "opt/games/Village";
    ASSERT_TRUE(Writer_WriteGameFolder(root + "/Data/", SavingGame()));
    fs::create_directory_symlink(root, dir / "village");
    fs::create_directory_symlink(root + "/Data", dir / "village-data");
    // Read-only for everyone, so the game writes into its own folder.
    for (const auto& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string xdg = dir / "xdg";
    fs::create_directories(xdg);
    fs::create_directories(dir / "cwd");
    struct Way {
        std::string named;
        const char* own;  // the own folder's name before its hash
    };
    const Way ways[] = {{root, "Village-"},
                        {dir / "village", "Village-"},
                        {"../village/", "Village-"},
                        {root + "/Data", "Data-"},
                        {dir / "village-data", "Data-"}};
    for (const Way& w : ways) {
        SCOPED_TRACE(w.named);
        const PlayerRunResult r =
            RunPlayer(player, dir / "cwd", Quote(w.named), "VORN_FRAMES=20 XDG_DATA_HOME=" + Quote(xdg), dir / "out.txt");
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<std::string> own = OwnFolders(xdg + "/vorn-player");
        own.erase(std::remove_if(own.begin(), own.end(),
                                 [&](const std::string& name) { return name.rfind(w.own, 0) != 0; }),
                  own.end());
        ASSERT_EQ(own.size(), 1u) << r.out;
        EXPECT_TRUE(fs::is_regular_file(xdg + "/vorn-player/" + own[0] + "/Save/SaveData01.sav")) << r.out;
    }
    EXPECT_EQ(OwnFolders(xdg + "/vorn-player").size(), 2u);
}

// A root whose Data entry is a link, the game itself packed in Data.vorn
// beside it: the game plays from the archive, and nothing is read or done
// through the link: not a file the game reads by name, not the downloads
// staged there, not the fonts, SoundFonts or archives a data folder may hold.
TEST_F(GameFolderRun, ADataFolderThatIsALinkIsNeverReadThrough) {
    const std::string root = dir / "Game", outside = dir / "outside";
    GameFolderPlan plan = SavingGame();
    plan.parallelScript.insert(plan.parallelScript.begin(), {ReadText(2, "secret.txt"), WriteText(2, "stolen.txt")});
    ASSERT_TRUE(Writer_WriteGameFolder(dir / "loose/", plan));
    PackGame(dir / "loose", root + "/Data.vorn");
    fs::create_directories(outside + "/_NetDownloadData");
    std::ofstream(outside + "/secret.txt") << "outside's secret";
    std::ofstream(outside + "/_NetDownloadData/staged.txt") << "staged";
    std::ofstream(outside + "/Face.ttf") << "no font";
    std::ofstream(outside + "/Sound.sf2") << "no SoundFont";
    std::ofstream(outside + "/Extra.vorn") << "no archive";
    fs::create_directory_symlink("../outside", root + "/Data");
    const std::vector<std::string> before = Contents(outside);
    fs::create_directories(dir / "cwd");
    const PlayerRunResult r = RunPlayer(player, dir / "cwd", Quote(root), "VORN_FRAMES=20", dir / "out.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::is_regular_file(root + "/Notes/a.txt")) << r.out;  // the game's script ran
    // A read by name finds no secret.txt in the game's folders.
    EXPECT_TRUE(fs::is_regular_file(root + "/stolen.txt")) << r.out;
    EXPECT_EQ(TempDir::Read(root + "/stolen.txt"), "<NoFile>");
    EXPECT_EQ(Contents(outside), before);
}
