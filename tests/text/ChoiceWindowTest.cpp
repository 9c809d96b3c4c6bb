// The choice window against the system state it shares with the show-choices
// command: opening after its delay, moving over choices that cannot be
// chosen, the keys and mouse buttons that end a choice and the numbers they
// give, a choice that follows a message, the skin fade, and the rectangles of
// the old and new layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MessageWindowFixture.h"
#include "data/DataServices.h"
#include "gamedata/Database.h"
#include "gamedata/EventCommand.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/GameVariables.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/SystemKeys.h"
#include "sound/SoundManager.h"
#include "text/ChoiceWindow.h"
#include "text/MessageWindow.h"

namespace {

// Fixture for the choice window: it shares one choice window, one message window and one
// interpreter, waiter_, which every test passes as the waiter when it pends choices or a message.
// A choice's outcome lands in waiter_.branchResults[0].
class ChoiceWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The images load only after the base set-up ran and did not skip the test.
        if (IsSkipped()) return;
        choice_.LoadSkin();
        message_.LoadCursorImage();
    }

    // One frame of the scene's window steps.
    void Frame() {
        // The choice window updates before the message window and draws after it. Frame ends with
        // Press(), which presses no keys, so a key a test presses lasts one frame.
        choice_.Update();
        message_.Update();
        message_.Draw();
        choice_.Draw();
        Press();
    }
    // Pends the choices and runs the frames until they react to keys.
    void OpenChoices(const std::string& lines, int count, int cancel = -1, int exits = 0) {
        PendChoices(lines, count, cancel, exits, waiter_);
        // Five frames cover the opening delay; the asserts stop any test whose window is not ready
        // for keys by then.
        for (int i = 0; i < 5; ++i) Frame();
        ASSERT_TRUE(choice_.open);
        ASSERT_EQ(choice_.openDelay, 0);
    }
    bool Played(int sound) const {
        // The sound log holds entries written as "2:" and the number. A sound played at any time
        // since the log was last reset counts, which is why tests replace g_SoundManager before
        // what they check.
        const auto& p = g_SoundManager.played;
        return std::find(p.begin(), p.end(), "2:" + std::to_string(sound)) != p.end();
    }
    // Tests set this to -1 first, so -1 reads as "no result yet".
    int Result() const { return waiter_.branchResults[0]; }

    Game_ChoiceWindow choice_;
    Game_MessageWindow message_;
    Game_Interpreter waiter_;
};

TEST_F(ChoiceWindowTest, KeysMoveOverChoicesThatCannotBeChosenAndConfirmGivesChoicePlusTwo) {
    // The empty second line makes choice 1 one that cannot be chosen.
    OpenChoices("Apple\n\nCherry\n", 3);
    EXPECT_EQ(choice_.cursor, 0);
    Frame();
    // The cursor is published to g_System only by a frame after the window opened.
    EXPECT_EQ(g_System.lastChoiceIndex, 0);
    EXPECT_EQ(g_System.messageWindowActive, 1);
    // 2 is down and 8 is up.
    PressVertical(2);
    Frame();
    EXPECT_EQ(choice_.cursor, 2) << "down from 0 skips the empty choice";
    EXPECT_EQ(g_System.lastChoiceIndex, 2);
    PressVertical(2);
    Frame();
    EXPECT_EQ(choice_.cursor, 0) << "and wraps";
    PressVertical(8);
    Frame();
    EXPECT_EQ(choice_.cursor, 2) << "up from 0 wraps to 2";
    EXPECT_TRUE(Played(1));
    EXPECT_EQ(waiter_.waitMessage, 1);
    Press(true);
    Frame();
    EXPECT_FALSE(choice_.open);
    // Confirming at cursor 2 gives 2 + 2 = 4.
    EXPECT_EQ(Result(), 4);
    EXPECT_EQ(waiter_.waitMessage, 0);
    EXPECT_TRUE(Played(0));
    // Confirming clears the pending choices, the indent, the waiter and the active flag together.
    EXPECT_TRUE(g_System.pendingChoices.empty());
    EXPECT_EQ(g_System.choiceIndent, -1);
    EXPECT_EQ(g_System.choiceWaiter, nullptr);
    EXPECT_EQ(g_System.messageWindowActive, 0);
    Frame();
    // The published index drops to -1 only one frame after the close.
    EXPECT_EQ(g_System.lastChoiceIndex, -1) << "no choice is active";
}

// What a script and the clipboard read of the choices a command offered
// (system strings 40..49, the decided choice copied) stands from the command
// on, while the window shows them, after it closes, and when the same
// choices are offered again; slots past the choices read empty.
TEST_F(ChoiceWindowTest, ChoiceSlotsReadTheOfferedTextsWhileTheWindowTakesShowsAndClosesThem) {
    // Slot i is system string 9900040 + i, for i from 0 to 9.
    constexpr int32_t kString1 = 3000001, kSlotString0 = 9900040;
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        std::vector<std::string> slots;  // 0..9, by hand
    } cases[] = {
        {"two plain", {"Yes", "No"}, {"Yes", "No"}},
        {"a string brought in, one empty between", {"\\s[1]", "", "[\\s[1]]"}, {"ab\ncd", "", "[ab\ncd]"}},
        {"eleven texts keep ten", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    // It is static so the lambda can reach it without capturing anything.
    static std::string copied;
    Data_SetClipboardHook([](const std::string& text) {
        copied = text;
        return true;
    });
    // Both settings must be on for the copy to reach the hook; they are turned off again at the
    // end so later tests start without them.
    g_SelectedTextToClipBoardF2 = 1;
    g_ClipBoardUse = 1;
    // For each slot, both the script's read and a copy with that slot as the published choice must
    // give the expected text. An empty slot copies nothing, so the "(kept)" marker stays.
    const auto expectSlots = [&](const Case& c, const char* stage) {
        SCOPED_TRACE(stage);
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            const std::string want = i < static_cast<int>(c.slots.size()) ? c.slots[static_cast<size_t>(i)] : "";
            EXPECT_EQ(g_Variables.ReadString(kSlotString0 + i), want);
            copied = "(kept)";
            g_System.lastChoiceIndex = i;
            Shell_CopyTextToClipboard();
            EXPECT_EQ(copied, want.empty() ? "(kept)" : want);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is written before each case's command, so \s[1] expands to "ab\ncd" when the
        // choices are offered.
        g_Variables.WriteString(kString1, nullptr, "ab\ncd");
        EventCommand command;
        command.intArgs = {102, static_cast<int32_t>(c.sources.size())};
        command.stringArgs = c.sources;
        // The same command is run twice, to check that offering identical choices again still
        // fills the slots.
        for (int offer = 0; offer < 2; ++offer) {
            SCOPED_TRACE(offer == 0 ? "offered" : "offered again");
            Cmd_ShowChoices(waiter_, command);
            expectSlots(c, "pending");
            for (int i = 0; i < 5; ++i) Frame();
            ASSERT_TRUE(choice_.open);
            expectSlots(c, "shown");
            Press(true);
            Frame();
            ASSERT_FALSE(choice_.open);
            expectSlots(c, "closed");
        }
        // A string changed after the command leaves the slots as offered.
        g_Variables.WriteString(kString1, nullptr, "other");
        // The slots hold the text as expanded when the command ran, not a live reference to string
        // 1.
        expectSlots(c, "string changed");
    }
    g_SelectedTextToClipBoardF2 = 0;
    g_ClipBoardUse = 0;
    Data_SetClipboardHook(nullptr);
}

// Results, read off the table: confirm at cursor 1 gives 3; cancel gives its index plus two (2 →
// 4); the left, right and forced-close exits give 100, 101 and 102. The exits field is a bit set:
// 1 for left, 2 for right, 4 for forced close. Confirm beats cancel when both are pressed, yet
// both sounds play.
TEST_F(ChoiceWindowTest, CancelExitsAndForcedCloseGiveTheirNumbers) {
    struct Case {
        const char* name;
        int cancel, exits;
        bool confirm, cancelKey, left, right, force;
        int result;  // -1: still open
        int sound;   // -1: none
        int published;
    } cases[] = {
        {"cancel not allowed", -1, 0, false, true, false, false, false, -1, -1, 1},
        {"cancel", 2, 0, false, true, false, false, false, 4, 2, 2},
        {"confirm and cancel together", 2, 0, true, true, false, false, false, 3, 2, 2},
        {"left without its exit", -1, 0, false, false, true, false, false, -1, -1, 1},
        {"left exit", -1, 1, false, false, true, false, false, 100, 2, 98},
        {"right exit", -1, 2, false, false, false, true, false, 101, 2, 99},
        {"right without its exit", -1, 1, false, false, false, true, false, -1, -1, 1},
        {"forced close with its exit", -1, 4, false, false, false, false, true, 102, -1, -1},
        {"forced close without it", -1, 0, false, false, false, false, true, 3, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh system and sound state, with the result marked "none".
        g_System = Game_System();
        g_SoundManager = Game_SoundManager();
        waiter_.branchResults[0] = -1;
        OpenChoices("Yes\nNo\nMaybe\n", 3, c.cancel, c.exits);
        PressVertical(2);
        Frame();
        // Clears the cursor sound made by the move, and the published index, so only this step's
        // effects are checked.
        g_SoundManager = Game_SoundManager();
        g_System.lastChoiceIndex = -1;
        Press(c.confirm, c.cancelKey, c.left, c.right);
        g_System.closeChoicesFlag = c.force;
        // A single Update reads the pressed keys; Frame is not used, because it would press
        // nothing afterwards and draw.
        choice_.Update();
        Press();
        // The window is closed exactly when a result was given.
        EXPECT_EQ(choice_.open == 0, c.result != -1);
        EXPECT_EQ(Result(), c.result);
        if (c.sound >= 0) {
            EXPECT_TRUE(Played(c.sound));
        }
        if (c.confirm) {
            EXPECT_TRUE(Played(0)) << "both sounds play";
        }
        if (c.sound < 0 && !c.confirm) {
            EXPECT_TRUE(g_SoundManager.played.empty());
        }
        EXPECT_EQ(g_System.lastChoiceIndex, c.published);
        // Both windows are closed so the next case opens from scratch.
        choice_.Close();
        message_.Close();
    }
}

TEST_F(ChoiceWindowTest, TheCursorSoundPlaysEvenWhenTheCursorCannotMove) {
    OpenChoices("Only\n", 1);
    PressVertical(8);
    Frame();
    EXPECT_EQ(choice_.cursor, 0);
    EXPECT_TRUE(Played(1));
    // A sound row without a file plays nothing; neither does a row past the list.
    g_SoundManager = Game_SoundManager();
    // Cursor sounds 3, 40 and -1 are tried in turn; none of these rows plays anything.
    for (int sound : {3, 40, -1}) {
        g_Screen.choiceCursorSound = sound;
        PressVertical(2);
        Frame();
    }
    EXPECT_TRUE(g_SoundManager.played.empty());
}

TEST_F(ChoiceWindowTest, InitialCursorIsLimitedAndConsumed) {
    // 7 is past the last choice, index 2, so it is clamped to 2. After being used it is reset to
    // 0.
    g_Screen.choiceInitialCursor = 7;
    OpenChoices("A\nB\nC\n", 3);
    EXPECT_EQ(choice_.cursor, 2);
    EXPECT_EQ(g_Screen.choiceInitialCursor, 0);
}

TEST_F(ChoiceWindowTest, AChoiceTextWithoutLinesOrACountBelowOneEndsAsACancel) {
    // Counts 0 and -3 end at once, as a cancel at index 1: result 1 + 2 = 3, with no opening delay
    // and no wait left on the interpreter.
    for (int count : {0, -3}) {
        SCOPED_TRACE("count " + std::to_string(count));
        g_System = Game_System();
        PendChoices("A\nB\n", count, 1, 0, waiter_);
        choice_.Update();
        EXPECT_FALSE(choice_.open);
        EXPECT_EQ(Result(), 3);
        EXPECT_EQ(waiter_.waitMessage, 0);
        EXPECT_EQ(g_System.lastChoiceIndex, 1);
        EXPECT_TRUE(g_System.pendingChoices.empty());
        // Frames after this must run without error over an empty choice list.
        for (int i = 0; i < 8; ++i) Frame();  // nothing moves over zero choices
    }
}

TEST_F(ChoiceWindowTest, TheMouseHighlightsAndChoosesWhenAllowed) {
    for (int mouseConfirm : {0, 1}) {
        SCOPED_TRACE("mouse confirm " + std::to_string(mouseConfirm));
        g_System = Game_System();
        // Without mouse confirmation, hovering does not move the cursor and a left click gives
        // nothing. With it, hovering over choice 2 moves there and the click gives 2 + 2 = 4.
        g_Screen.mouseConfirm = mouseConfirm;
        waiter_.branchResults[0] = -1;
        OpenChoices("North\nSouth\nEast\n", 3, 0);
        const ChoiceRect r = choice_.CursorRect(2);
        ClickMouse((r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
        choice_.Update();
        EXPECT_EQ(choice_.cursor, mouseConfirm == 1 ? 2 : 0);
        ClickMouse((r.left + r.right) / 2, (r.top + r.bottom) / 2, true);
        choice_.Update();
        EXPECT_EQ(Result(), mouseConfirm == 1 ? 4 : -1);
        choice_.Close();
    }
    // g_Screen is not reset with g_System, so mouseConfirm is still 1 from the loop's last pass.
    g_System = Game_System();
    OpenChoices("North\nSouth\n", 2, 1);
    ClickMouse(0, 0, false, true);
    choice_.Update();
    // The cancel index 1 gives 1 + 2 = 3.
    EXPECT_EQ(Result(), 3) << "the right button cancels";
    EXPECT_TRUE(Played(2));
    choice_.Close();

    // Where cancel is not allowed the right button does nothing at all.
    g_System = Game_System();
    g_SoundManager = Game_SoundManager();
    waiter_.branchResults[0] = -1;
    OpenChoices("North\nSouth\n", 2, -1);
    // Cleared after opening, so any sound the right button makes would show.
    g_SoundManager = Game_SoundManager();
    ClickMouse(0, 0, false, true);
    choice_.Update();
    EXPECT_TRUE(choice_.open) << "cancel not allowed: the right button keeps the choice open";
    EXPECT_EQ(Result(), -1);
    EXPECT_EQ(choice_.cursor, 0);
    EXPECT_TRUE(g_SoundManager.played.empty());
    choice_.Close();

    // Without mouse confirmation the right button is no cancel either.
    g_System = Game_System();
    // Explicitly 0 here, since the mouse confirmation set earlier still holds.
    g_Screen.mouseConfirm = 0;
    waiter_.branchResults[0] = -1;
    OpenChoices("North\nSouth\n", 2, 1);
    ClickMouse(0, 0, false, true);
    choice_.Update();
    EXPECT_TRUE(choice_.open);
    EXPECT_EQ(Result(), -1);
}

// The mouse takes the first choice whose cursor rectangle holds it, an empty
// choice too: the keys step over such a choice, the mouse does not.
TEST_F(ChoiceWindowTest, TheMouseOverAnEmptyChoiceMovesTheCursorThere) {
    g_Screen.mouseConfirm = 1;
    // The cursor starts at 1, because the keys could not land on the empty choice 0.
    g_Screen.choiceInitialCursor = 1;
    OpenChoices("\nSouth\n", 2);
    ASSERT_EQ(choice_.cursor, 1);
    const ChoiceRect r = choice_.CursorRect(0);
    ClickMouse((r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
    choice_.Update();
    EXPECT_EQ(choice_.cursor, 0);
    EXPECT_EQ(g_System.lastChoiceIndex, 0);
    ClickMouse((r.left + r.right) / 2, (r.top + r.bottom) / 2, true);
    choice_.Update();
    // The empty choice, chosen by mouse, gives 0 + 2 = 2.
    EXPECT_EQ(Result(), 2);
}

TEST_F(ChoiceWindowTest, AChoiceAfterAMessageWaitsForItAndClosesItToo) {
    g_Screen.messageSpeed = 30;
    PendMessage("Well?", waiter_);
    // This marks the choices as following the message, so the choice waits until the message is
    // fully shown.
    g_System.choicesWithMessage = 1;
    PendChoices("Yes\nNo\n", 2, -1, 0, waiter_);
    Frame();
    EXPECT_TRUE(message_.open);
    EXPECT_FALSE(choice_.open) << "the choice waits for the message";
    EXPECT_EQ(g_System.lastChoiceIndex, -1);
    // Up to ten frames with confirm held: confirm must not close the message, so the loop ends
    // only when the message shows.
    for (int i = 0; i < 10 && !g_System.messageWindowShown; ++i) {
        Press(true);  // keys do not close a message that a choice follows
        Frame();
    }
    ASSERT_TRUE(g_System.messageWindowShown);
    EXPECT_FALSE(message_.waitingForInput) << "no key-wait cursor under a choice";
    Frame();
    EXPECT_TRUE(choice_.open);
    EXPECT_TRUE(message_.open);
    Frame();
    PressVertical(2);
    Frame();
    Press(true);
    Frame();
    // Cursor 1 gives 3. Confirming also closes the message and clears its pending text and flags.
    EXPECT_EQ(Result(), 3);
    EXPECT_FALSE(message_.open);
    EXPECT_TRUE(g_System.pendingMessage.empty());
    EXPECT_EQ(g_System.messageWindowFlag, 0);
    EXPECT_EQ(g_System.choicesWithMessage, 0);
    EXPECT_EQ(waiter_.waitMessage, 0);
}

TEST_F(ChoiceWindowTest, SkinFadesInAndTheCursorWaitsForIt) {
    // The test tells the cursor apart from the skin by colour: strong red and green with little
    // blue for the cursor, exact 0x2040C0 for the skin.
    const auto yellowish = [](uint32_t p) {
        return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) > 150 && (p & 0xFF) < 110;
    };
    const auto count = [](const Surface& s, auto match) {
        int n = 0;
        for (uint32_t p : s.pixels) n += match(p) ? 1 : 0;
        return n;
    };
    const auto skinBlue = [](uint32_t p) { return (p & 0xFFFFFF) == 0x2040C0; };
    for (int mode : {0, 1}) {
        SCOPED_TRACE("skin mode " + std::to_string(mode));
        g_System = Game_System();
        g_Screen.choiceSkinMode = static_cast<uint8_t>(mode);
        PendChoices("Left\nRight\n", 2, -1, 0, waiter_);
        for (int i = 0; i < 5; ++i) Frame();
        // The five frames are the opening delay; the fade starts only after it.
        EXPECT_EQ(choice_.alpha, 0) << "the opacity does not change while the delay runs";
        std::vector<int> alphas;
        std::vector<bool> cursorShown;
        for (int i = 0; i < 5; ++i) {
            // The screen is cleared each step, so the counts see only this step's drawing.
            ClearScreen();
            choice_.Update();
            choice_.Draw();
            alphas.push_back(choice_.alpha);
            cursorShown.push_back(count(Plat_BackBuffer(), yellowish) > 0);
        }
        if (mode == 1) {
            // In mode 1 the opacity rises 64 a frame and stops at 255; the cursor is drawn only
            // from the full-opacity frame on.
            EXPECT_EQ(alphas, (std::vector<int>{64, 128, 192, 255, 255}));
            EXPECT_EQ(cursorShown, (std::vector<bool>{false, false, false, true, true}));
            EXPECT_GT(count(Plat_BackBuffer(), skinBlue), 100);
        } else {
            // Mode 0 keeps the opacity at 0 and draws no skin, and the cursor shows from the first
            // frame.
            EXPECT_EQ(alphas, (std::vector<int>{0, 0, 0, 0, 0}));
            EXPECT_EQ(cursorShown, (std::vector<bool>{true, true, true, true, true}));
            EXPECT_EQ(count(Plat_BackBuffer(), skinBlue), 0);
        }
        choice_.Close();
    }
}

// The expected rectangles come from a fixed layout: content 200 by 60 at (100, 50), margin 8, text
// offset 5, and two lines at tops 0 and 30. For example, the version-300 skin's left and right, 92
// and 308, sit 8 pixels outside 100..300. Tile 16 at scale 2 keeps the 32-tile skin but not its
// cursor rectangles.
TEST_F(ChoiceWindowTest, RectanglesFollowVersionAndTileSize) {
    struct Case {
        int version, tile, scale;
        ChoiceRect skin, cursor0, cursor1;
    } cases[] = {
        {300, 32, 1, {92, 50, 308, 120}, {96, 52, 304, 82}, {96, 82, 304, 112}},
        {300, 16, 2, {92, 50, 308, 120}, {98, 54, 302, 80}, {98, 84, 302, 110}},
        {229, 32, 1, {100, 50, 303, 112}, {110, 62, 291, 89}, {110, 92, 291, 119}},
        {229, 48, 1, {100, 50, 316, 122}, {115, 69, 302, 96}, {115, 99, 302, 126}},
        {229, 40, 1, {100, 50, 313, 118}, {116, 66, 297, 93}, {116, 96, 297, 123}},
        {227, 16, 1, {99, 50, 292, 100}, {106, 57, 285, 83}, {106, 87, 285, 113}},
        {227, 48, 1, {100, 50, 316, 122}, {115, 69, 302, 96}, {115, 99, 302, 126}},
    };
    g_Screen.choiceMargin = 8;
    g_Screen.choiceTextOffset = 5;
    choice_.windowX = 100;
    choice_.windowY = 50;
    choice_.contentWidth = 200;
    choice_.contentHeight = 60;
    choice_.text.lineTops = {0, 30};
    choice_.text.lineHeights = {24, 24};
    const auto same = [](const ChoiceRect& a, const ChoiceRect& b) {
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.right, b.right);
        EXPECT_EQ(a.bottom, b.bottom);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + ", tile " + std::to_string(c.tile));
        ScreenGeometry& geo = scope_.world().geometry;
        geo.dataVersion = c.version;
        geo.tileSize = c.tile;
        geo.scale = c.scale;
        same(choice_.SkinRect(), c.skin);
        same(choice_.CursorRect(0), c.cursor0);
        same(choice_.CursorRect(1), c.cursor1);
    }
    // Script-set extremes stay ordered and draw nothing outside the screen.
    scope_.world().geometry = ScreenGeometry();
    // These are the extreme values a script could set.
    g_Screen.choiceMargin = INT32_MAX;
    g_Screen.choiceTextOffset = INT32_MIN;
    g_Screen.choiceCursorBlend = INT32_MAX;
    const ChoiceRect wide = choice_.SkinRect();
    EXPECT_LT(wide.left, wide.right);
    EXPECT_GT(wide.top, wide.bottom);
    choice_.shown = 1;
    choice_.alpha = 255;
    choice_.cursor = 0;
    // No pixel is checked after this Draw; it must simply complete with these values.
    choice_.Draw();
}

TEST_F(ChoiceWindowTest, ItsPlaceCentresTheChoicesOnTheScreen) {
    OpenChoices("One\nTwo\n", 2);
    EXPECT_GT(choice_.contentWidth, 20);
    EXPECT_GT(choice_.contentHeight, 30);
    // By default the window is centred on x 320, and its content is centred on y 170.
    EXPECT_EQ(choice_.windowX, 320 - choice_.contentWidth / 2);
    EXPECT_EQ(choice_.windowY, 170 - choice_.contentHeight / 2);
    choice_.Close();

    g_System = Game_System();
    g_Screen.choiceX = 200;
    g_Screen.choiceY = 40;
    g_Screen.choiceTextOffset = 6;
    OpenChoices("One\nTwo\n", 2);
    EXPECT_EQ(choice_.windowX, 200 - choice_.contentWidth / 2);
    // An explicit place centres x on choiceX but uses choiceY as the top. The text then starts the
    // text offset lower: 40 + 6 = 46.
    EXPECT_EQ(choice_.windowY, 40);
    EXPECT_EQ(choice_.text.originY, 46.0f);
}

// Rows of two heights well past a million lines, measured whole: the four
// choices' rows each add their height and the choice spacing, every row past
// them its height alone, and the content reaches the last row's top plus the
// height the choices' rows end with.
TEST_F(ChoiceWindowTest, RowsOfTwoHeightsPastAMillionLinesAreMeasuredWhole) {
    // With a spacing of 10, each of the first four rows adds its height plus 10.
    g_GameData.Option(12) = 10;  // the choice spacing: 10 pixels at 32-pixel tiles
    constexpr int64_t kLines = 1'040'000;  // 8 bytes a line laid out: under a string's 8 MiB
    std::string lines;
    // Each pair is a 30-pixel "A" row and a 20-pixel "B" row. The final newline is dropped so no
    // empty row follows.
    for (int64_t i = 0; i < kLines / 2; ++i) lines += "\\f[30]A\n\\f[20]B\n";
    lines.pop_back();
    OpenChoices(lines, 4);
    // Rows 0..3: 30 + 20 + 30 + 20 and four gaps; rows 4 .. kLines - 2 in
    // pairs of 30 + 20, and row kLines - 2 of 30 alone.
    const int64_t lastTop = 100 + 4 * 10 + 25 * (kLines - 6) + 30;
    EXPECT_EQ(choice_.contentHeight, lastTop + 20);
    EXPECT_EQ(choice_.contentWidth, std::max(WidthOf("A", 30), WidthOf("B", 20)));
    ASSERT_EQ(choice_.text.lineTops.size(), static_cast<size_t>(kLines));
    // 100 + 40 for the choice rows, then row 4 (30), gives 170.
    EXPECT_EQ(choice_.text.lineTops[5], 30 + 20 + 30 + 20 + 4 * 10 + 30);
    // Row 520000 follows 519996 rows from row 4, an even number, at 25 each on top of 140.
    EXPECT_EQ(choice_.text.lineTops[kLines / 2], 140 + 25 * (kLines / 2 - 4));
    choice_.Close();
}

TEST_F(ChoiceWindowTest, MissingImagesAndAShortCursorStripLeaveWorkingChoices) {
    // Row 1 of system table 10 names an image that does not exist, and row 2's value 9 leaves the
    // cursor strip too short for its rows.
    g_SystemDB.tables[10].rows[1].strings = {"gone.png"};
    g_SystemDB.tables[10].rows[2].ints = {9};  // 12 pixels cannot hold 27 rows
    choice_.LoadSkin();
    EXPECT_FALSE(choice_.skinLoaded);
    EXPECT_TRUE(choice_.cursorLoaded);
    // The cursor image loads, but with a cell height of 0; the choices still move and confirm,
    // giving 1 + 2 = 3.
    EXPECT_EQ(choice_.cursorCellHeight, 0);
    OpenChoices("A\nB\n", 2);
    PressVertical(2);
    Frame();
    Press(true);
    Frame();
    EXPECT_EQ(Result(), 3);
    // Releasing empties both cell lists and marks the cursor unloaded.
    choice_.ReleaseImages();
    EXPECT_TRUE(choice_.skinCells.empty());
    EXPECT_TRUE(choice_.cursorCells.empty());
    EXPECT_FALSE(choice_.cursorLoaded);
}

// One frame of an open choice window with its skin and cursor, written for a
// person to look at.
TEST_F(ChoiceWindowTest, OpenChoiceFrameIsDumped) {
    g_Screen.choiceMargin = 8;
    g_Screen.choiceTextOffset = 6;
    OpenChoices("Go to the well\nAsk about the road\n\\c[1]Leave\n", 3);
    for (int i = 0; i < 4; ++i) Frame();
    PressVertical(2);
    Frame();
    ClearScreen();
    // Full blink strength makes the cursor's colour match the pure yellow searched for below.
    choice_.blinkAlpha = 255;
    choice_.Draw();
    Dump("choice_window");
    const Surface& s = Plat_BackBuffer();
    int x1, y1, x2, y2;
    // FindColour gives the bounding box of a colour. The rectangles' right and bottom lie one past
    // the last pixel drawn, hence the -1.
    FindColour(s, 0x2040C0, &x1, &y1, &x2, &y2);
    const ChoiceRect skin = choice_.SkinRect();
    EXPECT_EQ(x1, skin.left);
    EXPECT_EQ(y1, skin.top);
    EXPECT_EQ(x2, skin.right - 1);
    EXPECT_EQ(y2, skin.bottom - 1);
    FindColour(s, 0xFFFF00, &x1, &y1, &x2, &y2);
    const ChoiceRect cursor = choice_.CursorRect(1);
    EXPECT_EQ(x1, cursor.left);
    EXPECT_EQ(y1, cursor.top);
    EXPECT_EQ(x2, cursor.right - 1);
    EXPECT_EQ(y2, cursor.bottom - 1);
}

}  // namespace
