/*
 * Drives Err_Report and Err_Notice against a scripted fake desk: SetUp installs ErrReportEnv
 * callbacks that send pumping, polling, flipping and drawing to a FakeDesk reached through g_Desk.
 * Each test sets the poll script, makes a report, and then checks the counters, the drawn lines,
 * the log file, the stored error text and the shell globals. Poll feeds each scripted InputDevices
 * into g_Input. Once the script runs out, Poll makes the pump report quit, so a wait that never
 * sees its dismissal still ends. SetUp must run before any report, because it installs the env and
 * resets the globals the reporter reads.
 */
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "data/FileHelpers.h"
#include "interpreter/ScriptPosition.h"
#include "save/SaveManager.h"
#include "shell/DebugText.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

namespace {
// A scripted session at the box: what each poll's devices show, and whether
// the pump reports quit from a given pump call on.
struct FakeDesk {
    // One entry per Poll call; polled indexes it and keeps counting past the end.
    std::vector<InputDevices> polls;
    int polled = 0;
    int pumps = 0;
    // Pump call count from which Pump returns -1; -1 here means never.
    int quitFromPump = -1;
    int systemKeys = 0;
    int flips = 0;
    // Every drawText call in order, so tests can check where a wide line was split.
    std::vector<std::pair<int, std::string>> drawn;  // y, text
};
// SetUp sets this and TearDown clears it; the free callbacks below dereference it unchecked, so
// they work only during a fixture test.
FakeDesk* g_Desk = nullptr;

int Pump() {
    ++g_Desk->pumps;
    // With quitFromPump 4, pumps 1 to 3 return 0 and the fourth and every later one return -1.
    return g_Desk->quitFromPump >= 0 && g_Desk->pumps >= g_Desk->quitFromPump ? -1 : 0;
}
int NotQuitting() { return 0; }
void Poll() {
    InputDevices dev;
    // Past the script, an empty device set is fed and quit is armed for the very next pump.
    if (g_Desk->polled < static_cast<int>(g_Desk->polls.size()))
        dev = g_Desk->polls[g_Desk->polled];
    else
        g_Desk->quitFromPump = g_Desk->pumps + 1;  // the script is over: close the window
    ++g_Desk->polled;
    Input_PollFrom(g_Input, dev);
}
void SystemKeys() { ++g_Desk->systemKeys; }
void Flip() { ++g_Desk->flips; }
// Eight pixels per byte: 80 bytes fill the 640-pixel screen SetUp sets, and 81 overflow it.
int Width(const std::string& s) { return static_cast<int>(s.size()) * 8; }
void Draw(int, int y, const std::string& s) { g_Desk->drawn.push_back({y, s}); }

class ErrorReporterTest : public testing::Test {
protected:
    void SetUp() override {
        g_Desk = &desk;
        env.pump = Pump;
        env.isQuitting = NotQuitting;
        env.poll = Poll;
        env.handleSystemKeys = SystemKeys;
        env.flip = Flip;
        env.textWidth = Width;
        env.drawText = Draw;
        Err_SetEnv(&env);
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_Input = Game_Input();
        // The prefix that the folder cut strips from report lines.
        g_BaseDir = "/games/vorn/";
        g_ScreenWidth = 640;
        g_DebugText.clear();
        g_RunningEventId = -1;
        g_RunningCommonEventId = -1;
        g_RunningLine = 0;
        g_CommandsThisFrame = 0;
    }
    void TearDown() override {
        // Clears the env so no later report calls into this fixture's destroyed desk.
        Err_SetEnv(nullptr);
        g_System = Game_System();
        g_Desk = nullptr;
    }
    static InputDevices Keys(std::initializer_list<int> held) {
        InputDevices d;
        // Marks each listed key code as held (1) in an otherwise empty device set.
        for (int k : held) d.keys[k] = 1;
        return d;
    }
    std::string Log() const { return ReadWholeFile(dir.Dir() + "Game_ErrorLog.txt"); }

    TempFolder dir;
    FakeDesk desk;
    ErrReportEnv env;
};
}  // namespace

TEST_F(ErrorReporterTest, LogBytesAreExact) {
    desk.polls = {Keys({28})};
    Err_Report(true, "first", "", "third");
    // Rewinding the script and clearing g_Input makes key 28 a fresh press again for the second
    // report.
    desk.polled = 0;
    g_Input = Game_Input();
    Err_Report(true, "", "", "");
    // Each report appends its three lines with CRLF endings and a 20-dash separator, and empty
    // lines are kept.
    EXPECT_EQ(Log(),
              "first\r\n\r\nthird\r\n--------------------\r\n"
              "\r\n\r\n\r\n--------------------\r\n");
}

TEST_F(ErrorReporterTest, SilentOutsideTheRunningGame) {
    struct Case {
        int scene;
        int reentry;
    };
    for (Case c : {Case{SCENE_RESTART, 0}, Case{SCENE_EXIT, 0}, Case{SCENE_RUNNING, 1}}) {
        // Tags the case as scene × 10 + reentry.
        SCOPED_TRACE(c.scene * 10 + c.reentry);
        g_System.sceneState = c.scene;
        g_System.titleReentry = static_cast<uint8_t>(c.reentry);
        const int flushes = g_SaveFlushCount;
        // In each of these states nothing is flushed, polled, stored or logged.
        Err_Report(true, "x", "y", "z");
        EXPECT_EQ(g_SaveFlushCount, flushes);
        EXPECT_EQ(desk.polled, 0);
        EXPECT_TRUE(g_System.errorText.empty());
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(ErrorReporterTest, FolderCutErrorTextAndOrigin) {
    desk.polls = {Keys({28})};
    g_RunningEventId = 3;
    g_RunningCommonEventId = 12;
    g_RunningLine = 40;
    const int flushes = g_SaveFlushCount;
    Err_Report(true, "missing /games/vorn/Data/a.png here", "/games/vorn/Data/b.png", "at /games/vorn/c");
    EXPECT_EQ(g_SaveFlushCount, flushes + 1);
    EXPECT_EQ(g_System.errorText, "missing Data/a.png here\nData/b.png\nat /games/vorn/c");
    EXPECT_EQ(Log(), "missing Data/a.png here\r\nData/b.png\r\nat /games/vorn/c\r\n--------------------\r\n");
    EXPECT_NE(g_DebugText.find("at /games/vorn/c -->[MapEv3/"), std::string::npos);
    EXPECT_EQ(g_DebugText.substr(g_DebugText.size() - 2), "\r\n");
    EXPECT_EQ(desk.flips, 1);

    // The last argument switches the cut: true strips the folder prefix, false returns the text
    // unchanged.
    EXPECT_EQ(Err_CutFolder("/a/b/", "/a/", true), "b/");
    EXPECT_EQ(Err_CutFolder("x /a/", "/a/", false), "x /a/");
}

// A notice is shown, logged and waited for as a report is, flushes nothing,
// and leaves the latest report's text (system string 54) as it was.
TEST_F(ErrorReporterTest, ANoticeIsShownButKeepsTheLatestReportsText) {
    desk.polls = {Keys({28}), {}, Keys({28})};
    Err_Report(true, "failed", "why", "");
    desk.polled = 0;
    desk.quitFromPump = -1;
    g_Input = Game_Input();
    const int flushes = g_SaveFlushCount;
    const int flips = desk.flips;
    // Paths in a notice are cut as a report's are.
    Err_Notice("moved /games/vorn/Save/a.sav", "to Save/a.sav.x", "");
    EXPECT_EQ(g_SaveFlushCount, flushes);
    EXPECT_EQ(desk.flips, flips + 1);
    EXPECT_GT(desk.polled, 0);
    EXPECT_EQ(g_System.errorText, "failed\nwhy\n");
    EXPECT_EQ(Log(),
              "failed\r\nwhy\r\n\r\n--------------------\r\n"
              "moved Save/a.sav\r\nto Save/a.sav.x\r\n\r\n--------------------\r\n");
    EXPECT_NE(g_DebugText.find("moved Save/a.sav"), std::string::npos);
}

TEST_F(ErrorReporterTest, OriginParts) {
    g_EnglishUi = 0;
    // An id of -1 leaves out that part of the origin; in these three cases the line number is kept
    // even when it is 0.
    EXPECT_EQ(Err_Origin(-1, -1, 7), " -->[7行]");
    EXPECT_EQ(Err_Origin(2, -1, 7), " -->[MapEv2/7行]");
    EXPECT_EQ(Err_Origin(2, 5, 0), " -->[MapEv2/ｺﾓﾝ5/0行]");
    // Restores the English UI for later tests.
    g_EnglishUi = 1;
}

TEST_F(ErrorReporterTest, Dismissal) {
    struct Case {
        const char* name;
        std::vector<InputDevices> polls;
        int polled;
        int systemKeys;
    };
    std::vector<InputDevices> held(20, Keys({44}));  // Z, the configured confirm key
    std::vector<InputDevices> heldWithGap(5, Keys({44}));
    heldWithGap.push_back(Keys({}));
    heldWithGap.insert(heldWithGap.end(), 20, Keys({44}));
    std::vector<InputDevices> click = {Keys({}), Keys({})};
    click[1].mouseButtons = 1;
    // polled is where the wait ended. A fresh press ends it on the poll that shows it (3). A key
    // held since before the box ends it only at poll 11 of 20. A release followed by a new press
    // ends it at poll 7, and a click at poll 2. F11 or F12 end it on the poll that shows them and
    // call the system-key handler once.
    const Case cases[] = {
        {"fresh press", {Keys({}), Keys({}), Keys({28})}, 3, 0},
        {"held from before", held, 11, 0},
        {"released, then pressed again", heldWithGap, 7, 0},
        {"click", click, 2, 0},
        {"F12 held", {Keys({}), Keys({88})}, 2, 1},
        {"F11 held", {Keys({87})}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Input = Game_Input();
        if (c.polls[0].keys[44]) Input_PollFrom(g_Input, Keys({44}));  // held before the report
        desk.polls = c.polls;
        desk.polled = 0;
        desk.systemKeys = 0;
        Err_Report(true, "a", "b", "c");
        EXPECT_EQ(desk.polled, c.polled);
        EXPECT_EQ(desk.systemKeys, c.systemKeys);
        // No dismissal route leaves the running state.
        EXPECT_EQ(g_System.sceneState, SCENE_RUNNING);
    }
}

TEST_F(ErrorReporterTest, QuitDuringTheWaitEndsTheScene) {
    desk.quitFromPump = 4;  // the second pair of pumps, after the first poll
    Err_Report(true, "a", "b", "c");
    EXPECT_EQ(desk.polled, 1);
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);
    // A quit during the wait ends the scene and sets g_CommandsThisFrame to 5000000, while the
    // error text stays stored.
    EXPECT_EQ(g_CommandsThisFrame, 5000000);
    EXPECT_EQ(g_System.errorText, "a\nb\nc");
}

TEST_F(ErrorReporterTest, QuitBeforeTheBoxShowsNothing) {
    g_System.sceneState = SCENE_RUNNING;
    // When the game is already quitting before the box, the report is logged but not shown,
    // flipped or stored.
    env.isQuitting = [] { return 1; };
    Err_Report(true, "a", "b", "c");
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);
    EXPECT_EQ(g_CommandsThisFrame, 5000000);
    EXPECT_TRUE(g_System.errorText.empty());
    EXPECT_EQ(desk.flips, 0);
    EXPECT_EQ(Log(), "a\r\nb\r\nc\r\n--------------------\r\n");
}

TEST_F(ErrorReporterTest, WideLinesAreHalved) {
    desk.polls = {Keys({28})};
    const std::string wide(81, 'w');  // 648 pixels
    Err_Report(true, wide, "short", wide);
    ASSERT_EQ(desk.drawn.size(), 4u);
    // The 81 bytes split into 40 and 41, since the first half rounds down, and the halves are
    // drawn 10 pixels apart from y 200.
    EXPECT_EQ(desk.drawn[0], (std::pair<int, std::string>{200, std::string(40, 'w')}));
    EXPECT_EQ(desk.drawn[1], (std::pair<int, std::string>{210, std::string(41, 'w')}));
    EXPECT_EQ(desk.drawn[2].first, 234);
    EXPECT_EQ(desk.drawn[3], (std::pair<int, std::string>{260, wide}));  // line 3 is never cut
}

TEST(ErrorSplit, HalvesAtCharacterAndRunBoundaries) {
    struct Case {
        std::string line, first, second;
    };
    const Case cases[] = {
        {"abcde", "ab", "cde"},
        {"abcd", "ab", "cd"},
        {"", "", ""},
        {"\xE3\x81\x82\xE3\x81\x84", "\xE3\x81\x82", "\xE3\x81\x84"},
        {"a\xE3\x81\x82", "a", "\xE3\x81\x82"},
        {std::string("ab\x01\x04" "cdeXYZ", 10), "ab", std::string("\x01\x04" "cdeXYZ", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The cut falls at half the bytes rounded down ("abcde" gives 2). It moves back so that a
        // three-byte UTF-8 character, or the run starting at byte 0x01, stays whole in the second
        // half.
        auto halves = Err_SplitHalves(c.line);
        EXPECT_EQ(halves.first, c.first);
        EXPECT_EQ(halves.second, c.second);
    }
}

// A line of megabytes (a name a script made) is cut to its start and "...":
// logged, drawn and kept no longer than a short line's bound.
TEST_F(ErrorReporterTest, LongLinesAreCutBeforeTheyAreLoggedOrDrawn) {
    desk.polls = {Keys({28})};
    const std::string name = "../" + std::string(size_t{4} << 20, 'n');
    Err_Report(true, "first", name, "third");
    // The cut keeps ERROR_LOG_LINE_BYTES bytes in all: the 3-byte "../", the name's first
    // ERROR_LOG_LINE_BYTES − 6 bytes and "...".
    const std::string cut = "../" + std::string(ERROR_LOG_LINE_BYTES - 6, 'n') + "...";
    EXPECT_EQ(Log(), "first\r\n" + cut + "\r\nthird\r\n--------------------\r\n");
    ASSERT_FALSE(desk.drawn.empty());
    std::string drawnLine2;
    for (const auto& [y, text] : desk.drawn)
        if (y == 234 || y == 244) drawnLine2 += text;
    EXPECT_EQ(drawnLine2, cut);
    EXPECT_EQ(g_System.errorText, "first\n" + cut + "\nthird");
}
