#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CmdTestWorld.h"
#include "data/TempDir.h"
#include "interpreter/CmdExtended.h"
#include "interpreter/WorkMeter.h"
#include "net/HttpTransfer.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "platform/PlatConfig.h"
#include "platform/PlatProcess.h"
#include "platform/SafeFile.h"
#include "platform/Surface.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "save/SaveManager.h"
#include "shell/DebugText.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace fs = std::filesystem;

// Command 10001 in a game folder of its own ("game/" inside a temporary
// folder); the current folder is elsewhere, so every path must be joined to
// the game folder to land there.
namespace {

const char* kOutside = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";

class CmdExtendedTest : public CmdWorld {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        Interp_RegisterExtendedCommand();
        savedBase_ = g_BaseDir;
        fs::create_directories(dir / "game");
        g_BaseDir = dir / "game/";
        g_Screen = Game_Screen();
        g_System.tilesChanged = 0;
    }
    void TearDown() override {
        if (savedW_ > 0) {
            g_ScreenWidth = savedW_;
            g_ScreenHeight = savedH_;
        }
        g_Screen = Game_Screen();
        g_System.tilesChanged = 0;
        g_BaseDir = savedBase_;
        CmdWorld::TearDown();
    }
    void Run(int32_t sub, const std::string& text) { RunScript({C(10001, {sub}, 0, {text})}); }
    std::string Game(const std::string& rel) const { return dir / ("game/" + rel); }
    // Names in the game folder that the test did not put there.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
            names.push_back(fs::relative(e.path(), dir.Path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A 320 x 240 draw screen of one colour, for the captures.
    void SmallScreen() {
        savedW_ = g_ScreenWidth;
        savedH_ = g_ScreenHeight;
        Plat_ResizeBackBuffer(320, 240);
        KitScreen_SetDrawTarget(-2);
        KitDraw_Box(0, 0, 320, 240, 0x336699, 1);
        g_ScreenWidth = 320;
        g_ScreenHeight = 240;
    }

    TempDir dir;
    std::string savedBase_;
    int savedW_ = 0, savedH_ = 0;
};

TEST_F(CmdExtendedTest, ChipImageTextsFillTheSlotFromTheFiveFields) {
    struct Case {
        const char* text;
        size_t slot;
        const char* name;
        int32_t dx, dy, frames, wait;
    } cases[] = {
        {"tree=>3,0,-8/4,10", 4, "tree", 0, -8, 4, 10},
        // Missing separators repeat the first field, then leave empty ones.
        {"tree=>5", 6, "tree", 5, 5, 1, 1},
        {"pond=> +2, 7 ,x/0,-3", 3, "pond", 7, 0, 1, 1},
        {"a=>b=>1,2,3/4,5,6", 1 + 0, "", 0, 0, 0, 0},  // "b" is no number: slot 1 is never written
        {"wave=>100031,1,2/3,4", 100032, "wave", 1, 2, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_Screen = Game_Screen();
        g_System.tilesChanged = 0;
        Run(20, c.text);
        EXPECT_TRUE(reports.empty());
        if (c.slot <= 1) {
            EXPECT_TRUE(g_Screen.chipImageNames.empty());
            EXPECT_EQ(g_System.tilesChanged, 0);
            continue;
        }
        ASSERT_EQ(g_Screen.chipImageNames.size(), c.slot + 1);
        for (const auto* list : {&g_Screen.chipImageOffsetX, &g_Screen.chipImageOffsetY,
                                 &g_Screen.chipImageFrameCounts, &g_Screen.chipImageFrameTimes})
            ASSERT_EQ(list->size(), c.slot + 1);
        EXPECT_EQ(g_Screen.chipImageNames[c.slot], c.name);
        EXPECT_EQ(g_Screen.chipImageOffsetX[c.slot], c.dx);
        EXPECT_EQ(g_Screen.chipImageOffsetY[c.slot], c.dy);
        EXPECT_EQ(g_Screen.chipImageFrameCounts[c.slot], c.frames);
        EXPECT_EQ(g_Screen.chipImageFrameTimes[c.slot], c.wait);
        EXPECT_EQ(g_Screen.chipImageNames[c.slot - 1], "");
        EXPECT_EQ(g_System.tilesChanged, 1);
    }
}

TEST_F(CmdExtendedTest, ChipImageTextIsExpandedAndSlotsNeverShrinkTheLists) {
    SetVar(1, 2);
    Run(20, "far=>9,1,1/1,1");
    Run(20, "near=>\\v[1],-4,6/2,3");
    ASSERT_EQ(g_Screen.chipImageNames.size(), 11u);
    EXPECT_EQ(g_Screen.chipImageNames[3], "near");
    EXPECT_EQ(g_Screen.chipImageOffsetX[3], -4);
    EXPECT_EQ(g_Screen.chipImageNames[10], "far");
}

TEST_F(CmdExtendedTest, ChipSlotsNoChipCanReachAreRefusedWithAReport) {
    for (const char* text : {"x=>100032", "x=>2000000000", "x=>2147483647", "x=>99999999999999"}) {
        SCOPED_TRACE(text);
        reports.clear();
        Run(20, text);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0][0], "[MapSetting Error] チップ番号が大きすぎます。");
        EXPECT_TRUE(g_Screen.chipImageNames.empty());
        EXPECT_TRUE(g_Screen.chipImageFrameTimes.empty());
        EXPECT_EQ(g_System.tilesChanged, 0);
    }
}

TEST_F(CmdExtendedTest, ChipImageTextWithoutArrowIsReported) {
    for (const char* text : {"tree,3,0", "=", ""}) {
        SCOPED_TRACE(text);
        reports.clear();
        Run(20, text);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0][0], "[MapSetting Error] Not found \"=>\"");
        EXPECT_TRUE(g_Screen.chipImageNames.empty());
    }
}

TEST_F(CmdExtendedTest, ResetEmptiesTheListsWithoutTellingTheTileMap) {
    Run(20, "tree=>3,0,-8/4,10");
    g_System.tilesChanged = 0;
    Run(20, "RESET");
    EXPECT_TRUE(g_Screen.chipImageNames.empty());
    EXPECT_TRUE(g_Screen.chipImageOffsetX.empty());
    EXPECT_TRUE(g_Screen.chipImageOffsetY.empty());
    EXPECT_TRUE(g_Screen.chipImageFrameCounts.empty());
    EXPECT_TRUE(g_Screen.chipImageFrameTimes.empty());
    EXPECT_EQ(g_System.tilesChanged, 0);
}

TEST_F(CmdExtendedTest, LeadingNumberReadsLikeTheRunTime) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"12ab", 12}, {"  -7", -7}, {"+3", 3}, {"", 0}, {"x1", 0}, {"- 4", 0},
                 {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"-2147483648", INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(Interp_LeadingNumber(c.text), c.value) << c.text;
}

TEST_F(CmdExtendedTest, OtherSubCodesFinishAndChangeNothing) {
    for (int32_t sub : {0, 15, 19, 21, -1}) {
        RunScript({C(10001, {sub}, 0, {"a>>b"}), C(121, {V(1), 5, 0, OPT(0, 0)})});
        EXPECT_EQ(Var(1), 5);
        SetVar(1, 0);
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(Listing(), std::vector<std::string>{"game"});
}

TEST_F(CmdExtendedTest, CopyReplacesAnExistingDestination) {
    dir.Write("game/Data/a.txt", "new bytes");
    dir.Write("game/Data/b.txt", "old");
    Run(18, "Data/a.txt>>Data/b.txt");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(TempDir::Read(Game("Data/b.txt")), "new bytes");
    EXPECT_EQ(TempDir::Read(Game("Data/a.txt")), "new bytes");
    Run(18, "Data/a.txt>>Data/c.txt");
    EXPECT_EQ(TempDir::Read(Game("Data/c.txt")), "new bytes");
}

TEST_F(CmdExtendedTest, CopyWithoutSourceKeepsTheDestination) {
    dir.Write("game/keep.txt", "precious");
    struct Case {
        const char* text;
        const char* line1;
    } cases[] = {
        {"missing.txt>>keep.txt", nullptr},  // a failed copy stops nothing
        {"Data>>keep.txt", nullptr},         // a folder is no file
        {"keep.txt>>keep.txt", nullptr},                                        // onto itself
        {"keep.txt keep2.txt", "[Copy Error] Not found \">>\""},
        {">>keep.txt", kOutside},
    };
    fs::create_directories(Game("Data"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reports.clear();
        Run(18, c.text);
        if (c.line1) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0][0], c.line1);
        } else {
            EXPECT_TRUE(reports.empty());
        }
        EXPECT_EQ(TempDir::Read(Game("keep.txt")), "precious");
    }
    // No temporary file is left behind.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"game", "game/Data", "game/keep.txt"}));
}

TEST_F(CmdExtendedTest, FailedCopyIsNotedInTheTestPlayDebugText) {
    g_TestPlay = 1;
    g_DebugWindowOpen = 1;
    g_DebugText.clear();
    Run(18, "missing.txt>>keep.txt");
    EXPECT_TRUE(reports.empty());
    EXPECT_NE(g_DebugText.find("[Copy Error]"), std::string::npos) << g_DebugText;
    g_DebugText.clear();
    g_DebugWindowOpen = 0;
    g_TestPlay = 0;
}

TEST_F(CmdExtendedTest, CopyOntoAFolderFailsAndLeavesIt) {
    dir.Write("game/a.txt", "x");
    dir.Write("game/Saves/s.dat", "slot");
    Run(18, "a.txt>>Saves");
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(fs::is_directory(Game("Saves")));
    EXPECT_EQ(TempDir::Read(Game("Saves/s.dat")), "slot");
}

TEST_F(CmdExtendedTest, FolderIsCreatedInTheGameFolderAsStored) {
    Run(16, "Saves");
    Run(16, "Saves\\Sub");
    Run(16, "Saves");  // already there: nothing to say
    SetVar(1, 4);
    Run(16, "Slot\\v[1]");  // not expanded (and "Slot" does not exist)
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(fs::is_directory(Game("Saves/Sub")));
    EXPECT_FALSE(fs::exists(Game("Slot4")));
    EXPECT_FALSE(fs::exists("Saves"));  // the current folder is not the game folder
}

// Every file operation refuses a path that could leave the game folder, with
// the report, and touches nothing.
TEST_F(CmdExtendedTest, PathsThatCouldLeaveTheGameFolderAreRefused) {
    dir.Write("game/src.txt", "s");
    dir.Write("outside.txt", "mine");
    const std::string absolute = dir / "outside.txt";
    const char* paths[] = {"../outside.txt", "..", ".", "./x", "a/../../outside.txt", "a/./b", "/tmp/vorn-x",
                           "\\x", "//host/share", "\\\\host\\share", "C:x", "x.txt:stream", "..\\outside.txt",
                           "%HOME%/x", ""};
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        struct Op {
            int32_t sub;
            std::string text;
        } ops[] = {{16, p}, {17, p}, {18, std::string("src.txt>>") + p}, {18, std::string(p) + ">>copy.txt"}};
        for (const Op& op : ops) {
            SCOPED_TRACE(op.text);
            reports.clear();
            Run(op.sub, op.text);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0][0], kOutside);
        }
    }
    reports.clear();
    Run(18, "src.txt>>" + absolute);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(TempDir::Read(absolute), "mine");
    EXPECT_FALSE(fs::exists("/tmp/vorn-x"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"game", "game/src.txt", "outside.txt"}));
}

TEST_F(CmdExtendedTest, ScreenshotWritesTheDrawScreenAsJpeg) {
    const int savedW = g_ScreenWidth, savedH = g_ScreenHeight;
    Plat_ResizeBackBuffer(16, 8);
    KitScreen_SetDrawTarget(-2);
    KitDraw_Box(0, 0, 16, 8, 0x000000, 1);
    KitDraw_Box(0, 0, 8, 8, 0xFF0000, 1);
    g_ScreenWidth = 16;
    g_ScreenHeight = 8;
    fs::create_directories(Game("Shots"));
    SetVar(1, 3);
    Run(17, "Shots/shot\\v[1].jpg");
    g_ScreenWidth = savedW;
    g_ScreenHeight = savedH;
    EXPECT_TRUE(reports.empty());
    const std::string bytes = TempDir::Read(Game("Shots/shot3.jpg"));
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    const int g = KitGraph_LoadFile(Game("Shots/shot3.jpg"));
    Surface px;
    ASSERT_TRUE(Gfx_CopyGraphPixels(g, px));
    EXPECT_EQ(px.width, 16);
    EXPECT_EQ(px.height, 8);
    EXPECT_NEAR(static_cast<int>((px.At(2, 4) >> 16) & 255), 255, 8);
    EXPECT_NEAR(static_cast<int>((px.At(13, 4) >> 16) & 255), 0, 8);
    KitGraph_DeleteAll(0);
}

TEST_F(CmdExtendedTest, RestartFlushesSavesAndAbortsTheTransfer) {
    const int flushes = g_SaveFlushCount;
    const std::string savedProxy = g_Proxy;
    g_Proxy = "NO";  // nothing listens on port 1: the request fails in the worker
    Net_InitState();
    ASSERT_TRUE(g_HttpTransfer.Net_StartRequest("http://127.0.0.1:1/big.bin", "", true, 2000001, nullptr, false, "",
                                                true));
    g_PrivateFonts = {"Game.ttf"};
    g_DebugWindowOpen = 1;
    Interp_PrepareRestart();
    EXPECT_EQ(g_SaveFlushCount, flushes + 1);
    EXPECT_TRUE(g_SaveManager.pending.empty());
    EXPECT_FALSE(g_HttpTransfer.thread.joinable());
    EXPECT_TRUE(g_PrivateFonts.empty());
    EXPECT_EQ(g_DebugWindowOpen, 0);
    Net_InitState();
    g_Proxy = savedProxy;
    // The settings file is written back only when it was read.
    EXPECT_FALSE(fs::exists(Game("Game.ini")));
}

// The headless backend records the relaunch in place of doing it: the kept
// argument vector, every argument as it was, never through a shell.
TEST_F(CmdExtendedTest, RestartRelaunchesWithTheKeptArguments) {
    const std::string transcript = dir / "t.txt";
    char a0[] = "vorn-player", a1[] = "-f", a2[] = "My Game; rm -rf ~";
    char* argv[] = {a0, a1, a2};
    const std::vector<std::string> saved = Plat_Args();
    EXPECT_EXIT(
        {
            setenv("VORN_HEADLESS", "1", 1);
            setenv("VORN_TRANSCRIPT", transcript.c_str(), 1);
            Plat_ReloadConfig();
            Plat_SetArgs(3, argv);
            RunScript({C(10001, {14}), C(121, {V(1), 5, 0, OPT(0, 0)})});
            std::exit(3);  // never reached: the command does not return
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(transcript);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("relaunch \""), std::string::npos) << all;
    EXPECT_NE(all.find("\" \"-f\" \"My Game; rm -rf ~\""), std::string::npos) << all;
}

}  // namespace

// The frame's work meter holds a loop of copies or captures: under a meter
// lowered to a few passes' worth, a loop of 20 passes (each counted in
// variable 1) makes at most three in its frame.
// A copy of 4 MiB reads it (8 bytes a unit: 524,288) and writes it (1 unit
// for every 10 bytes of its first MiB, 104,858, and 1 for every 3 after,
// 1,048,576, and 36,000 for the write's open and rename): 1,713,722 units,
// so a meter of 4,000,000 is spent by the third copy.
TEST_F(CmdExtendedTest, ALoopOfCopiesIsHeldByTheMeter) {
    const std::string bytes(size_t{4} << 20, 'c');
    dir.Write("game/big.bin", bytes);
    g_InterpWorkBudget = 4000000;
    RunScript({C(179, {20}), C(10001, {18}, 1, {"big.bin>>copy.bin"}), C(121, {V(1), 1, 0, OPT(1, 0)}, 1), C(498),
               C(-1)});
    EXPECT_GE(Var(1), 1);
    EXPECT_LE(Var(1), 3);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(TempDir::Read(Game("copy.bin")), bytes);
}

// A capture of a 320 x 240 screen encodes 76,800 pixels at 9 units for
// every 2 and 4,000 for the encoder (349,600) and writes the file (36,000
// for its open and rename and 1 unit for every 10 bytes of a few KiB), so a
// meter of 1,000,000 is spent by the third capture.
TEST_F(CmdExtendedTest, ALoopOfScreenshotsIsHeldByTheMeter) {
    SmallScreen();
    g_InterpWorkBudget = 1000000;
    RunScript({C(179, {20}), C(10001, {17}, 1, {"shot.jpg"}), C(121, {V(1), 1, 0, OPT(1, 0)}, 1), C(498), C(-1)});
    EXPECT_GE(Var(1), 1);
    EXPECT_LE(Var(1), 3);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(TempDir::Read(Game("shot.jpg")).substr(0, 3), "\xFF\xD8\xFF");
}

// A loop of file work is held by the fixed units of its passes, however
// long the disk takes: beside a writer that keeps the disk busy (8 MiB
// written a pass), a copy of 4,096 bytes draws 6,000 (its name's one part
// walked where it is looked for: the write folder is the root here) + 512
// (its source, 8 bytes a unit) + 410 (1 unit for every 10 bytes written) +
// 36,000 (the write's open and rename) = 42,922 units, and an empty text written 36,000 (the
// files are there before, so no pass looks for a new name); under a meter
// of four and a half passes the loop counts four, as it would on a quiet
// disk.
TEST_F(CmdExtendedTest, ALoopOfFileWorkIsHeldByItsUnitsHoweverBusyTheDisk) {
    dir.Write("game/small.bin", std::string(4096, 's'));
    dir.Write("game/copy.bin", "");
    dir.Write("game/text.txt", "");
    const struct {
        const char* what;
        EventCommand work;
        const char* file;
        int units;
    } cases[] = {
        {"copies", C(10001, {18}, 1, {"small.bin>>copy.bin"}), "copy.bin", 42922},
        {"texts written", C(122, {S(1), 6 << 8, 0}, 1, {"text.txt"}), "text.txt", 36000},
    };
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        const std::vector<uint8_t> block(size_t{8} << 20, 'd');
        while (!stop.load()) SafeFile_Write(dir.Path(), "busy.bin", block.data(), block.size());
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetVar(1, 0);
        Interp_ResetWorkMeter();
        g_InterpWorkBudget = c.units * 9 / 2;
        RunScript({C(179, {20}), c.work, C(121, {V(1), 1, 0, OPT(1, 0)}, 1), C(498), C(-1)});
        EXPECT_EQ(Var(1), 4);
        EXPECT_TRUE(reports.empty());
        EXPECT_TRUE(fs::exists(Game(c.file)));
    }
    stop = true;
    busy.join();
}
