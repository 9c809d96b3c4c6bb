#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ShellTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "data/TextEncoding.h"
#include "interpreter/GameInterpreter.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/PlatDebugWindow.h"
#include "platform/PlatTestSupport.h"
#include "shell/DebugPages.h"
#include "shell/DebugText.h"
#include "shell/DebugWindow.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"

namespace {
constexpr int DIK_F3 = 61;

std::string Repeat(const std::string& piece, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// The transcript is the process's: lines of earlier tests are skipped.
size_t g_TranscriptMark = 0;

bool TranscriptHas(const std::string& prefix) {
    const auto& t = Headless_Transcript();
    for (size_t i = g_TranscriptMark; i < t.size(); ++i)
        if (t[i].rfind(prefix, 0) == 0) return true;
    return false;
}

// A 640 x 480 test play on the headless kit, writing into a folder of its own.
class DebugWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartHeadless640(env, dir));
        Err_SetEnv(nullptr);
        g_TestPlay = 1;
        g_EnglishUi = 1;
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_Input = Game_Input();
        g_DebugText.clear();
        g_DebugWindowOpen = 0;
        g_DebugTextChanged = 0;
        g_RunWhenInactive = 0;
        KitWindow_SetRunWhenInactive(0);
        g_TranscriptMark = Headless_Transcript().size();
    }
    void TearDown() override {
        DebugWin_Destroy();
        g_DebugText.clear();
        g_TestPlay = 0;
        g_System = Game_System();
    }
    static void PressF3() {
        Headless_PushKey(DIK_F3, true);
        Input_Poll();
        Shell_HandleSystemKeys();
        Headless_PushKey(DIK_F3, false);
        Input_Poll();
    }
    TempFolder dir;
    PlatEnv env;
};
}  // namespace

TEST(DebugWindowTail, ShowsTheLastBytesBegunOnAWholeCharacter) {
    const std::string ascii1999(1999, 'a');
    const std::string ascii5000 = std::string(3000, 'x') + std::string(2000, 'y');
    // 3-byte characters: 2,000 bytes from the end falls inside one, so the
    // shown text begins at the next whole one.
    const std::string kana = Repeat("あ", 1000);  // 3,000 bytes
    // Shift-JIS "ア" is 0x83 0x41: its trail byte is a letter on its own.
    const std::string sjis = "z" + Repeat("\x83\x41", 1200) + "z";  // 2,402 bytes: byte 402 is a trail
    // An escape run (0x01, length, data) across the cut is shown whole or not at all.
    const std::string run = std::string(10, 'b') + "\x01\x05" "abcd" + std::string(1996, 'c');
    const struct {
        const char* name;
        std::string text;
        int codePage;
        std::string shown;
    } cases[] = {
        {"short text whole", ascii1999, 65001, ascii1999},
        {"long text tail", ascii5000, 65001, std::string(2000, 'y')},
        {"utf-8 cut inside a character", kana, 65001, Repeat("あ", 666)},
        {"shift-jis cut between lead and trail", sjis, 932, Repeat("\x83\x41", 999) + "z"},
        {"escape run at the cut", run, 65001, std::string(1996, 'c')},
        {"line breaks", Repeat("ab\r\n", 1000), 65001, Repeat("ab\r\n", 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = DebugWin_Tail(c.text, 2000, c.codePage);
        EXPECT_LE(shown.size(), 2000u);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(DebugWindowPlace, StandsBesideTheGameButInsideItsMonitor) {
    PlatMonitor left, right;
    left.bounds = {0, 0, 1920, 1080};
    right.bounds = {1920, 0, 1280, 1024};
    const struct {
        const char* name;
        PlatRect game;
        ShellRect fallback;
        int x, y;
    } cases[] = {
        {"room on the right", {100, 50, 640, 480}, {}, 742, 50},
        {"game near the right edge", {1400, 80, 640, 480}, {}, 1720, 80},
        {"second monitor", {2000, 10, 640, 480}, {}, 2642, 10},
        {"right edge of the second monitor", {2500, 10, 640, 480}, {}, 3000, 10},
        {"off every monitor, monitor at start", {3500, 0, 640, 480}, {0, 0, 800, 600}, 600, 0},
        {"off every monitor, none known", {3500, 0, 640, 480}, {}, 4142, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int x = 0, y = 0;
        DebugWin_Place(c.game, {left, right}, c.fallback, 200, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(DebugWindow, OpeningEmptiesTheTextAndTheBoxShowsTheTail) {
    g_DebugText = "written before";
    DebugWin_Create();
    ASSERT_EQ(g_DebugWindowOpen, 1);
    EXPECT_TRUE(PlatDebug_IsOpen());
    EXPECT_EQ(g_DebugText, "");
    EXPECT_EQ(g_DebugTextChanged, 1);
    EXPECT_TRUE(TranscriptHas("debugwin open "));
    DebugWin_Refresh();
    EXPECT_EQ(PlatDebug_Text(), "");
    EXPECT_EQ(g_DebugTextChanged, 0);

    // An escaped backslash shows as one; only the newest 2,000 bytes show.
    g_DebugText = std::string(3000, 'o') + "\r\nC:\x01\x02\x01path\r\n";
    g_DebugTextChanged = 1;
    DebugWin_Refresh();
    const std::string& shown = PlatDebug_Text();
    EXPECT_EQ(shown.size(), 1998u);  // the three bytes of the run become one backslash
    EXPECT_EQ(shown.substr(shown.size() - 9), "C:\\path\r\n");
    EXPECT_TRUE(TranscriptHas("debugwin text " + std::string(1987, 'o') + "\\nC:\\\\path\\n"));
}

TEST_F(DebugWindow, ARefreshWhileClosedOnlyClearsTheFlag) {
    g_DebugText = "kept";
    g_DebugTextChanged = 1;
    DebugWin_Refresh();
    EXPECT_EQ(g_DebugTextChanged, 0);
    EXPECT_FALSE(PlatDebug_IsOpen());
    EXPECT_EQ(g_DebugText, "kept");
}

TEST_F(DebugWindow, F3OpensAndClosesItInTestPlayOnly) {
    const struct {
        int testPlay;
        bool openAfterFirst;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.testPlay);
        g_TestPlay = c.testPlay;
        PressF3();
        EXPECT_EQ(g_DebugWindowOpen == 1, c.openAfterFirst);
        EXPECT_EQ(PlatDebug_IsOpen(), c.openAfterFirst);
        PressF3();
        EXPECT_EQ(g_DebugWindowOpen, 0);
        EXPECT_FALSE(PlatDebug_IsOpen());
    }
}

TEST_F(DebugWindow, TheCloseBoxClosesItWithinThePump) {
    DebugWin_Create();
    PlatDebug_PushAction(PLATDEBUG_CLOSE);
    EXPECT_EQ(g_DebugWindowOpen, 1);  // nothing happens before the pump
    KitSys_ProcessMessage();
    EXPECT_EQ(g_DebugWindowOpen, 0);
    EXPECT_FALSE(PlatDebug_IsOpen());
    EXPECT_EQ(Headless_Transcript().back(), "debugwin close");
}

TEST_F(DebugWindow, TheSaveButtonWritesTheLogAndPutsBackRunWhenInactive) {
    DebugWin_Create();
    g_DebugText = "line one\r\nline two\r\n";
    PlatDebug_PushAction(PLATDEBUG_SAVE);
    KitSys_ProcessMessage();
    EXPECT_EQ(ReadWholeFile(dir.Dir() + "DebugLog.txt"), "line one\r\nline two\r\n");
    EXPECT_TRUE(TranscriptHas("shell-open " + dir.Dir() + "DebugLog.txt"));
    EXPECT_EQ(Plat_State().window.runWhenInactive, false);
    // The report of the save reaches the window too.
    EXPECT_NE(g_DebugText.find("DebugLog.txt"), std::string::npos);
}

TEST_F(DebugWindow, AFailedSaveIsNotReportedAsSaved) {
    // A folder in the way of the file: the write fails.
    std::filesystem::create_directory(dir.Dir() + "DebugLog.txt");
    g_DebugText = "text";
    DebugWin_SaveLog();
    EXPECT_FALSE(TranscriptHas("shell-open"));
    EXPECT_EQ(g_System.errorText, "");
}

TEST_F(DebugWindow, AReportReachesTheBox) {
    DebugWin_Create();
    Err_Report(false, "boom", "", "");
    EXPECT_EQ(g_DebugText.rfind("boom\r\n", 0), 0u);
    DebugWin_Refresh();
    EXPECT_EQ(PlatDebug_Text().rfind("boom\r\n", 0), 0u);
}

TEST_F(DebugWindow, RendersTheTextBoxLabelAndButton) {
    DebugWin_Create();
    g_DebugText = "Hello";
    g_DebugTextChanged = 1;
    DebugWin_Refresh();
    const Surface picture = PlatDebug_Render();
    ASSERT_EQ(picture.width, PLATDEBUG_WIDTH);
    ASSERT_EQ(picture.height, PLATDEBUG_HEIGHT);
    // Some ink in the text box's first line, none in its last.
    auto inkIn = [&](int y0, int y1) {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 2; x < PLATDEBUG_WIDTH - 2; ++x) ink += (picture.At(x, y) & 0xFFFFFF) < 0x808080;
        return ink;
    };
    EXPECT_GT(inkIn(2, 17), 0);
    EXPECT_EQ(inkIn(400, 438), 0);
    EXPECT_EQ(PlatDebug_HitTest(160, 460), PLATDEBUG_SAVE);
    EXPECT_EQ(PlatDebug_HitTest(20, 460), 0);
    EXPECT_EQ(PlatDebug_HitTest(160, 100), 0);
}

namespace {
// The text box is 200 x 440 with a one-pixel border; its scroll bars, 14
// pixels thick, stand inside the border on its right and at its bottom, each
// with a 14-pixel arrow square at both ends.
constexpr int kVBarX = 200 - 1 - 14;  // 185: the vertical bar's first column
constexpr int kHBarY = 440 - 1 - 14;  // 425: the horizontal bar's first row
constexpr int kHTrack0 = 1 + 14, kHTrack1 = kVBarX - 14;  // the horizontal bar's track
constexpr int kVTrack0 = 1 + 14, kVTrack1 = kHBarY - 14;  // the vertical bar's track

bool Dark(uint32_t c) { return (c & 0xFFFFFF) < 0x808080; }

// The rightmost column with ink in the first text line, left of the vertical
// bar; -1 when none.
int LastInkColumn(const Surface& p) {
    for (int x = kVBarX - 1; x >= 1; --x)
        for (int y = 2; y < 17; ++y)
            if (Dark(p.At(x, y))) return x;
    return -1;
}

// The thumb along a bar's track: the pixels of `along` (x or y, from `t0` to
// `t1`) where the picture differs from `plain`, the same bar with nothing to
// scroll. first = -1 when there is no thumb.
struct Span {
    int first = -1, last = -1;
};
Span Thumb(const Surface& p, const Surface& plain, bool horizontal) {
    Span r;
    const int t0 = horizontal ? kHTrack0 : kVTrack0, t1 = horizontal ? kHTrack1 : kVTrack1;
    for (int i = t0; i < t1; ++i) {
        const int x = horizontal ? i : kVBarX + 7, y = horizontal ? kHBarY + 7 : i;
        if (p.At(x, y) == plain.At(x, y)) continue;
        if (r.first < 0) r.first = i;
        r.last = i;
    }
    return r;
}

void ShowText(const std::string& text) {
    g_DebugText = text;
    g_DebugTextChanged = 1;
    DebugWin_Refresh();
}
}  // namespace

// A line longer than the box is wide is not cut away: the horizontal bar
// shows a thumb, its arrow and track scroll the line to its end, which then
// stands whole inside the box, and dragging the thumb brings the start back.
TEST_F(DebugWindow, ALongLineScrollsSidewaysToItsEndOnTheHorizontalBar) {
    DebugWin_Create();
    ShowText("short\r\n");
    const Surface plain = PlatDebug_Render();
    EXPECT_EQ(Thumb(plain, plain, true).first, -1);

    // Wide letters with no gaps between them, so the ink shows where the
    // line stands.
    std::string line;
    for (int i = 0; i < 30; ++i) line += "MW";
    ShowText(line + "\r\n");
    Surface p = PlatDebug_Render();
    EXPECT_GE(LastInkColumn(p), kVBarX - 3) << "the line reaches the bar";
    Span thumb = Thumb(p, plain, true);
    ASSERT_EQ(thumb.first, kHTrack0) << "a thumb at the start of the track";
    EXPECT_LT(thumb.last, kHTrack1 - 20) << "shorter than the track";

    // The right arrow: one step of 16 pixels.
    ASSERT_TRUE(PlatDebug_MouseDown(kVBarX - 7, kHBarY + 7));
    PlatDebug_MouseUp();
    EXPECT_EQ(PlatDebug_ScrollX(), 16);
    // The track right of the thumb, a page at a time, until the end.
    int before = -1;
    for (int i = 0; i < 40 && PlatDebug_ScrollX() != before; ++i) {
        before = PlatDebug_ScrollX();
        ASSERT_TRUE(PlatDebug_MouseDown(kHTrack1 - 1, kHBarY + 7));
        PlatDebug_MouseUp();
    }
    EXPECT_GT(PlatDebug_ScrollX(), 16);
    p = PlatDebug_Render();
    const int end = LastInkColumn(p);
    EXPECT_LT(end, kVBarX - 1) << "the line's end is inside the box";
    EXPECT_GT(end, kVBarX - 16) << "the line's end stands at the right edge";
    thumb = Thumb(p, plain, true);
    EXPECT_EQ(thumb.last, kHTrack1 - 1) << "the thumb at the end of the track";

    // The thumb dragged to the left end: back at the start.
    ASSERT_TRUE(PlatDebug_MouseDown((thumb.first + thumb.last) / 2, kHBarY + 7));
    PlatDebug_MouseMove(0, kHBarY + 7);
    PlatDebug_MouseUp();
    EXPECT_EQ(PlatDebug_ScrollX(), 0);
    PlatDebug_MouseMove(kHTrack1, kHBarY + 7);
    EXPECT_EQ(PlatDebug_ScrollX(), 0) << "a thumb let go no longer follows the mouse";
    // Text and the label are no bar.
    EXPECT_FALSE(PlatDebug_MouseDown(50, 50));
    EXPECT_FALSE(PlatDebug_MouseDown(20, 460));
}

// Many lines: the box shows the last ones, the vertical bar's arrows scroll a
// line and its track a page. The box has room for 29 lines: (425 - 1 - 2 x 3)
// / 14 pixels a line.
TEST_F(DebugWindow, ManyLinesScrollByLineAndPageOnTheVerticalBar) {
    DebugWin_Create();
    ShowText("short\r\n");
    const Surface plain = PlatDebug_Render();
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
    // 890 bytes: all of it reaches the box.
    ShowText(text);
    ASSERT_EQ(PlatDebug_TopLine(), 100 - 29);
    Span thumb = Thumb(PlatDebug_Render(), plain, false);
    EXPECT_EQ(thumb.last, kVTrack1 - 1) << "the thumb at the end of the track";
    EXPECT_GT(thumb.first, kVTrack0);

    const struct {
        int y, topLine;
    } clicks[] = {{5, 100 - 29 - 1}, {kVTrack0 + 2, 100 - 29 - 1 - 29}, {kHBarY - 5, 100 - 29 - 29}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.y);
        ASSERT_TRUE(PlatDebug_MouseDown(kVBarX + 7, c.y));
        PlatDebug_MouseUp();
        EXPECT_EQ(PlatDebug_TopLine(), c.topLine);
    }
    PlatDebug_Scroll(-1000, 0);
    EXPECT_EQ(PlatDebug_TopLine(), 0);
    EXPECT_EQ(Thumb(PlatDebug_Render(), plain, false).first, kVTrack0);
}
