// The message window against the system state it shares with the show-message
// command: opening, the reveal by speed and frame factor, the waits in the
// text, the keys that close it, where it stands and where its key-wait cursor
// is drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "MessageWindowFixture.h"
#include "gamedata/Database.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "text/MessageWindow.h"

namespace {

using MessageWindowTest = WindowTest;

// One frame as the loop runs it: Update, then Draw.
void Frame(Game_MessageWindow& w) {
    w.Update();
    w.Draw();
}

// Updates (with drawing) until the text is fully shown; the count, or -1.
int UpdatesUntilShown(Game_MessageWindow& w, int limit = 100) {
    // Counting starts at 1, so a window shown by the first call gives 1. Reaching the limit gives
    // -1.
    for (int n = 1; n <= limit; ++n) {
        Frame(w);
        if (g_System.messageWindowShown) return n;
    }
    return -1;
}

int WhitePixels() {
    const Surface& s = Plat_BackBuffer();
    int n = 0;
    // Counts pixels whose RGB is pure white, ignoring alpha, as a sign that text was drawn.
    for (uint32_t p : s.pixels) n += (p & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
    return n;
}

TEST_F(MessageWindowTest, RevealFollowsSpeedAndFrameFactor) {
    struct Case {
        int frames, speed, updates;
    } cases[] = {{1, 30, 5}, {2, 30, 3}, {1, 60, 3}, {1, 240, 1}, {3, 30, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames per update, speed " + std::to_string(c.speed));
        // A fresh system for each case, because the previous case left its message shown.
        g_System = Game_System();
        scope_.world().geometry.framesPerUpdate = c.frames;
        g_Screen.messageSpeed = c.speed;
        Game_MessageWindow w;
        Game_Interpreter waiter;
        PendMessage("Hello", waiter);
        Frame(w);  // opens; nothing is revealed in the opening update
        ASSERT_TRUE(w.open);
        EXPECT_EQ(w.text.revealProgress, 0.0);
        // The count leaves out the opening update.
        EXPECT_EQ(UpdatesUntilShown(w), c.updates);
        EXPECT_TRUE(w.waitingForInput);
        EXPECT_TRUE(w.open);
    }
}

TEST_F(MessageWindowTest, PendingTextStaysUntilAKeyClosesAndReleasesTheWaiter) {
    struct Case {
        const char* name;
        bool confirm, cancel, click;
        int mouseConfirm;
        bool closes;
    } cases[] = {
        {"confirm", true, false, false, 0, true},
        {"cancel", false, true, false, 0, true},
        {"left click, mouse may confirm", false, false, true, 1, true},
        {"left click, mouse may not confirm", false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_System = Game_System();
        g_Screen.mouseConfirm = c.mouseConfirm;
        Game_MessageWindow w;
        Game_Interpreter waiter;
        PendMessage("Hi there", waiter);
        Frame(w);
        EXPECT_EQ(g_System.messageWindowActive, 1);
        // A key while the text is still revealing does nothing.
        Press(true, true);
        Frame(w);
        // Cleared at once, so later frames do not see the press again.
        Press();
        EXPECT_TRUE(w.open);
        EXPECT_EQ(g_System.pendingMessage, "Hi there");
        EXPECT_EQ(waiter.waitMessage, 1);
        // The text is fully shown before the closing key is given.
        ASSERT_GT(UpdatesUntilShown(w), 0);

        Press(c.confirm, c.cancel);
        // Set after Press, because Press clears the mouse presses.
        g_Input.mousePressed[MOUSE_LEFT] = c.click;
        Frame(w);
        Press();
        g_Input.mousePressed[MOUSE_LEFT] = 0;
        EXPECT_EQ(!w.open, c.closes);
        EXPECT_EQ(g_System.pendingMessage.empty(), c.closes);
        EXPECT_EQ(waiter.waitMessage == 0, c.closes);
        if (!c.closes) continue;
        // Closing lets go of the waiter entirely: the pointer becomes null, the kind -1, the
        // active flag 0, and the source text empty.
        EXPECT_EQ(g_System.messageWaiter, nullptr);
        EXPECT_EQ(g_System.messageWaiterKind, -1);
        EXPECT_EQ(g_System.messageWindowActive, 0);
        EXPECT_EQ(w.text.sourceText, "");
        // The frame after, with nothing pending, the window lets go of its place.
        EXPECT_EQ(w.placed, 1);
        Frame(w);
        EXPECT_EQ(w.placed, 0);
    }
}

TEST_F(MessageWindowTest, OpenDelayPostponesTheRevealAndTheText) {
    for (int delay : {0, 3}) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        g_System = Game_System();
        g_Screen.openDelay = delay;
        Game_MessageWindow w;
        Game_Interpreter waiter;
        PendMessage("WWWW", waiter);
        ClearScreen();
        // The opening frame takes its delay from g_Screen.openDelay.
        Frame(w);
        EXPECT_EQ(w.openDelay, delay);
        // The buffer is cleared before each delay frame, so any white pixel would have come from
        // that frame's drawing.
        for (int i = 0; i < delay; ++i) {
            ClearScreen();
            Frame(w);
            EXPECT_EQ(w.text.revealProgress, 0.0);
            EXPECT_EQ(WhitePixels(), 0) << "no text while the delay runs";
        }
        ClearScreen();
        // On the first frame after the delay, the progress reaches 1.0 and text appears.
        Frame(w);
        EXPECT_EQ(w.text.revealProgress, 1.0);
        EXPECT_GT(WhitePixels(), 0);
    }
}

TEST_F(MessageWindowTest, NewerDataTakesTheOpenDelayTheCommandKept) {
    // With data version 315, the delay comes from messageSysVar10 (2), not from g_Screen.openDelay
    // (9).
    scope_.world().geometry.dataVersion = 315;
    g_Screen.openDelay = 9;
    g_System.messageSysVar10 = 2;
    Game_MessageWindow w;
    Game_Interpreter waiter;
    PendMessage("x", waiter);
    Frame(w);
    EXPECT_EQ(w.openDelay, 2);
}

TEST_F(MessageWindowTest, TimedWaitHoldsAndKeyWaitNeedsItsOwnPress) {
    Game_MessageWindow w;
    Game_Interpreter waiter;
    // "\\." after the A is a timed wait. The loop counts runs of frames in which the progress does
    // not move, and the longest run must be 16.
    PendMessage("A\\.BCDEFGH", waiter);
    Frame(w);
    int still = 0, longestStill = 0;
    for (int i = 0; i < 60 && !g_System.messageWindowShown; ++i) {
        const double before = w.text.revealProgress;
        Frame(w);
        still = w.text.revealProgress == before ? still + 1 : 0;
        longestStill = std::max(longestStill, still);
    }
    EXPECT_TRUE(g_System.messageWindowShown);
    EXPECT_EQ(longestStill, 16) << "the wait holds sixteen frames, once";
    // Closed directly, so the key-wait part starts from a closed window.
    w.Close();

    g_System = Game_System();
    PendMessage("A\\!B", waiter);
    Frame(w);
    // Five more frames bring the reveal to the "\\!" key wait after the A.
    for (int i = 0; i < 5; ++i) Frame(w);
    EXPECT_TRUE(w.text.waitingForKey);
    EXPECT_TRUE(w.waitingForInput) << "the cursor shows at a key wait";
    EXPECT_FALSE(g_System.messageWindowShown);
    Press(false, true);  // cancel ends a key wait too
    Frame(w);
    Press();
    EXPECT_TRUE(w.open) << "the press ends the key wait, not the message";
    EXPECT_FALSE(w.text.waitingForKey);
    EXPECT_GT(UpdatesUntilShown(w), 0);
    Press(true);
    Frame(w);
    Press();
    EXPECT_FALSE(w.open);
}

TEST_F(MessageWindowTest, AutoCloseAndCloseRequestNeedNoKey) {
    Game_MessageWindow w;
    Game_Interpreter waiter;
    // "\\^" closes the window by itself once shown, within ten frames and with no key.
    PendMessage("Bye\\^", waiter);
    Frame(w);
    for (int i = 0; i < 10 && w.open; ++i) Frame(w);
    EXPECT_FALSE(w.open);
    EXPECT_EQ(waiter.waitMessage, 0);

    for (int withChoice : {0, 1}) {
        SCOPED_TRACE(withChoice ? "a choice follows" : "no choice");
        g_System = Game_System();
        PendMessage("Hold on", waiter);
        Frame(w);
        // Both flags are set after the opening frame. The close request shuts the window only when
        // no choice follows.
        g_System.choicesWithMessage = static_cast<uint8_t>(withChoice);
        g_System.closeMessageFlag = 1;
        Frame(w);
        EXPECT_EQ(w.open != 0, withChoice == 1);
        w.Close();
    }
}

TEST_F(MessageWindowTest, PlaceFollowsTheScreenSettings) {
    struct Case {
        int width, height, scale, x, y;
        float originX, originY;
    } cases[] = {
        {640, 480, 1, -1, -1, 16, 304},
        {800, 600, 1, -1, -1, 20, 380},
        {640, 480, 2, 10, 20, 20, 40},
        {640, 480, 1, 10, -1, 10, 304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        g_System = Game_System();
        ScreenGeometry& geo = scope_.world().geometry;
        geo.width = c.width;
        geo.height = c.height;
        geo.scale = c.scale;
        g_Screen.messageX = c.x;
        g_Screen.messageY = c.y;
        Game_MessageWindow w;
        Game_Interpreter waiter;
        PendMessage("x", waiter);
        Frame(w);
        EXPECT_EQ(w.text.originX, c.originX);
        EXPECT_EQ(w.text.originY, c.originY);
    }
}

TEST_F(MessageWindowTest, KeyWaitCursorIsPlacedAndSizedForEveryTileSize) {
    struct Case {
        int scale, tile, messageY, offsetY;
        // With waitCursorX 160 at scale 1, the red frame spans x 152–167 (16 wide) and 12 rows.
        // Scale 2 doubles both, to x 304–335 and 24 rows, whatever the tile size. A y of 400 with
        // offset 100 would leave the screen, so the frame ends at row 475 instead.
        int x1, y1, x2, y2;  // red pixels, inclusive
    } cases[] = {
        {1, 32, -1, 0, 152, 454, 167, 465},
        {2, 16, -1, 0, 304, 454, 335, 477},
        {2, 32, -1, 0, 304, 454, 335, 477},  // the frame keeps its own height
        {1, 32, 100, 50, 152, 150, 167, 161},
        {2, 16, 100, 50, 304, 300, 335, 323},
        {1, 32, 400, 100, 152, 464, 167, 475},  // kept on the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", tile " + std::to_string(c.tile) + ", y " +
                     std::to_string(c.messageY));
        g_System = Game_System();
        ScreenGeometry& geo = scope_.world().geometry;
        geo.scale = c.scale;
        geo.tileSize = c.tile;
        g_Screen.messageY = c.messageY;
        g_Screen.waitCursorX = 160;
        g_Screen.waitCursorOffsetY = static_cast<int16_t>(c.offsetY);
        // A speed of 240 shows the one-space text quickly, so the key-wait cursor is up.
        g_Screen.messageSpeed = 240;
        Game_MessageWindow w;
        w.LoadCursorImage();
        ASSERT_TRUE(w.cursorLoaded);
        EXPECT_EQ(w.cursorFrames, 2);
        Game_Interpreter waiter;
        PendMessage(" ", waiter);
        ASSERT_GT(UpdatesUntilShown(w), 0);
        ClearScreen();
        // Counter 0 draws the first, red frame.
        w.cursorCounter = 0;
        w.Draw();
        int x1, y1, x2, y2;
        FindColour(Plat_BackBuffer(), 0xFF0000, &x1, &y1, &x2, &y2);
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(y1, c.y1);
        EXPECT_EQ(x2, c.x2);
        EXPECT_EQ(y2, c.y2);
        // Counter 5..9 shows the second frame.
        ClearScreen();
        w.cursorCounter = 5;
        w.Draw();
        FindColour(Plat_BackBuffer(), 0x00FF00, &x1, &y1, &x2, &y2);
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(y2, c.y2);
        // No red pixel remains, so only the second frame was drawn.
        FindColour(Plat_BackBuffer(), 0xFF0000, &x1, &y1, &x2, &y2);
        EXPECT_EQ(x1, -1);
    }
}

TEST_F(MessageWindowTest, MissingCursorImageLeavesAWorkingWindow) {
    // Row 0 now names a file that does not exist. Loading reports failure and one frame, yet
    // confirm still closes the window.
    g_SystemDB.tables[10].rows[0].strings = {"nothing.png"};
    g_SystemDB.tables[10].rows[0].ints = {0};
    Game_MessageWindow w;
    w.LoadCursorImage();
    EXPECT_FALSE(w.cursorLoaded);
    EXPECT_EQ(w.cursorFrames, 1);
    Game_Interpreter waiter;
    PendMessage("x", waiter);
    ASSERT_GT(UpdatesUntilShown(w), 0);
    w.Draw();
    Press(true);
    Frame(w);
    Press();
    EXPECT_FALSE(w.open);
}

// One frame of an open message with its cursor, written for a person to look at.
TEST_F(MessageWindowTest, OpenMessageFrameIsDumped) {
    // With waitCursorX 320, the red frame should start at x 312, just as 160 gave 152.
    g_Screen.waitCursorX = 320;
    g_Screen.messageSpeed = 240;
    Game_MessageWindow w;
    w.LoadCursorImage();
    Game_Interpreter waiter;
    PendMessage("Hello, traveller. The \\c[1]old well\\c[0] is dry.\nTake the road north.", waiter);
    ASSERT_GT(UpdatesUntilShown(w), 0);
    ClearScreen();
    w.cursorCounter = 0;
    w.Draw();
    Dump("message_window");
    // More than 200 white pixels shows that the two lines of text were drawn.
    EXPECT_GT(WhitePixels(), 200);
    int x1, y1, x2, y2;
    FindColour(Plat_BackBuffer(), 0xFF0000, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 312);  // the cursor only: the red text is not pure red
    EXPECT_EQ(y1, 454);
    EXPECT_EQ(y2, 465);
}

}  // namespace
