/*
 * Runs the message window frame by frame. Update takes a message left pending in g_System, copies
 * it into the text engine, lays it out once, counts down the open delay, then advances the reveal
 * each frame. It closes on confirm, cancel or a mouse press, on auto-close, on a script's close
 * flag, or on the choice window's flag. Close clears the g_System message state and releases a
 * waiting interpreter. Draw shows the key-wait cursor frame while waitingForInput is set, then
 * renders the text once the delay has run out. The window shares state with the interpreter
 * through g_System, g_Screen and g_Input.
 */
#include "text/MessageWindow.h"

#include <algorithm>

#include "gamedata/Database.h"
#include "interpreter/GameInterpreter.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "text/TextServices.h"

namespace {

// revealProgress is clamped to this, so it stays inside the range Window_TextFullyShown clamps to
// before its int64 cast.
constexpr double kRevealCap = 50'000'000.0;

// A new press of confirm, of cancel, or of the left mouse button when the
// mouse may confirm.
bool ConfirmOrCancelPressed() {
    if (g_Input.buttonsPressed[BUTTON_CONFIRM] || g_Input.buttonsPressed[BUTTON_CANCEL]) return true;
    // The mouse counts only when mouseConfirm is exactly 1.
    return g_Screen.mouseConfirm == 1 && g_Input.mousePressed[MOUSE_LEFT];
}

}  // namespace

void Window_AdvanceReveal(Game_TextEngine& text) {
    // The step scales with frames per update: at 2 frames and speed 30, progress grows by 2 * 30 /
    // 30 = 2 per update.
    const int frames = Text_Geometry().framesPerUpdate;
    text.previousReveal = text.revealProgress;
    if (text.waitingForKey == 0 && text.waitFrames <= 0)
        text.revealProgress = std::min(kRevealCap, text.revealProgress + frames * text.revealSpeed / 30.0);
    // The count can pass below zero (1 - 2 = -1), which still reads as no wait because the reveal
    // test is waitFrames <= 0.
    if (text.waitFrames >= 1) text.waitFrames -= frames;
    if (text.keyWaitEnabled != 0 && g_Input.buttonsPressed[BUTTON_CONFIRM]) text.waitingForKey = 0;
}

bool Window_TextFullyShown(const Game_TextEngine& text) {
    // Clamped before the cast so any double converts defined; 12.7 progress gives 12, plus 3 code
    // bytes is 15, so a 15-byte text counts as shown.
    const double progress = std::clamp(text.revealProgress, -1.0e9, 1.0e9);
    return static_cast<int64_t>(progress) + text.codeBytes >= static_cast<int64_t>(text.text.size());
}

Game_MessageWindow::~Game_MessageWindow() {
    if (cursorImage != -1) KitHandle_Delete(cursorImage);
}

void Game_MessageWindow::LoadCursorImage() {
    if (cursorImage != -1) KitHandle_Delete(cursorImage);
    cursorImage = -1;
    open = waitingForInput = 0;
    placed = openDelay = 0;
    // A game without the window settings simply has no cursor: these reads
    // are not a script's, so they must not count as its database errors.
    const int scriptErrors = g_DbReadErrors;
    const std::string name = g_SystemDB.DB_ReadString(10, 0, 0);
    // At least 1, so the cursor's divisions and modulo never divide by zero.
    cursorFrames = std::max(1, static_cast<int>(g_SystemDB.DB_ReadInt(10, 0, 1)));
    g_DbReadErrors = scriptErrors;
    cursorImage = Graphic_LoadDivided(name, 1, 1, nullptr, false);
    cursorLoaded = cursorImage != -1 ? 1 : 0;
    cursorWidth = cursorHeight = 0;
    if (cursorLoaded) KitGraph_GetSize(cursorImage, &cursorWidth, &cursorHeight);
    cursorCounter = 0;
    // Makes the next shared Measure rebuild the palette from the database.
    text.paletteDirty = 1;
}

void Game_MessageWindow::Update() {
    g_System.messageWindowShown = 0;
    g_System.messageWindowValue = open;
    // Each cursor frame lasts 5 updates: with 3 frames the counter runs 0 to 14 and Draw uses
    // counter / 5.
    cursorCounter = (cursorCounter + 1) % (5 * std::max(1, cursorFrames));

    // While the delay runs, nothing is revealed; on the update it reaches 0 the window is placed
    // and that update still returns.
    if (openDelay > 0) {
        if (--openDelay == 0) Place();
        return;
    }
    Window_AdvanceReveal(text);

    if (open) {
        const bool withChoice = g_System.choicesWithMessage != 0;
        // A close request is ignored while a choice came with the message.
        if (!withChoice && g_System.closeMessageFlag) {
            Close();
            return;
        }
        // The key wait holds here; Window_AdvanceReveal can also end it on confirm when
        // keyWaitEnabled is set.
        if (text.waitingForKey) {
            waitingForInput = 1;
            if (ConfirmOrCancelPressed()) text.waitingForKey = 0;
            return;
        }
        if (Window_TextFullyShown(text)) {
            g_System.messageWindowShown = 1;
            waitingForInput = 1;
            if (!withChoice) {
                if (ConfirmOrCancelPressed()) Close();
                else if (text.autoClose) Close();
            } else {
                // The choice window shows and closes this message; no cursor.
                waitingForInput = 0;
                if (g_System.messageWindowFlag) Close();
            }
        }
        return;
    }

    // placed is cleared on the first update after closing with nothing pending, and only then does
    // messageWindowActive drop to 0.
    if (g_System.pendingMessage.empty()) {
        if (placed) {
            placed = 0;
            g_System.messageWindowActive = 0;
        }
        return;
    }
    open = 1;
    g_System.messageWindowActive = 1;
    text.revealSpeed = g_Screen.messageSpeed;
    // The pending text stays set until the window closes.
    text.sourceText = g_System.pendingMessage;
    text.lastText.clear();
    // Data version 315 and later take the delay from a system variable; older data takes the
    // screen's value.
    openDelay = Text_Geometry().dataVersion >= 315 ? g_System.messageSysVar10 : g_Screen.openDelay;
    // Lays the text out before the first Draw.
    text.Render(false, 0.0, 1.0, 1.0);
    Place();
}

void Game_MessageWindow::Place() {
    const ScreenGeometry geo = Text_Geometry();
    // Default x is (width / 2) / 20, so 640 gives 16; set positions are scaled in int64 so the
    // product cannot overflow int.
    text.originX = static_cast<float>(g_Screen.messageX == -1 ? (geo.width / 2) / 20
                                                              : static_cast<int64_t>(g_Screen.messageX) * geo.scale);
    text.originY = static_cast<float>(g_Screen.messageY == -1 ? static_cast<int>(geo.height * 9.5 / 15.0)
                                                              : static_cast<int64_t>(g_Screen.messageY) * geo.scale);
    placed = 1;
}

void Game_MessageWindow::Close() {
    waitingForInput = 0;
    text.sourceText.clear();
    open = 0;
    // Only a waiter of kind 1 has its waitMessage cleared; any other is just dropped.
    if (g_System.messageWaiterKind == 1 && g_System.messageWaiter != nullptr) g_System.messageWaiter->waitMessage = 0;
    g_System.closeMessageFlag = 0;
    g_System.pendingMessage.clear();
    g_System.messageWaiterKind = -1;
    g_System.messageWaiter = nullptr;
    g_System.messageWindowActive = 0;
    g_System.choicesWithMessage = 0;
    g_System.messageWindowFlag = 0;
}

void Game_MessageWindow::Draw() {
    const ScreenGeometry geo = Text_Geometry();
    // The strip's height split by frames: 96 over 3 frames gives 32.
    const int frameHeight = cursorHeight / std::max(1, cursorFrames);
    if (cursorLoaded && waitingForInput && cursorImage != -1 && frameHeight > 0 && cursorWidth > 0) {
        if (Text_SoftMode()) KitDraw_SetBlendMode(1, 254);
        else KitDraw_SetBlendMode(0, 255);
        const int frame = std::min(cursorCounter / 5, cursorFrames - 1);
        const int sourceY = frame * frameHeight;
        const int cx = g_Screen.waitCursorX;
        const bool defaultPlace = g_Screen.messageY == -1;
        int y;
        if (defaultPlace) {
            // Default y is height * 14.2 / 15, so 480 gives 454.
            y = static_cast<int>(geo.height * 14.2 / 15.0);
        } else {
            const int64_t wanted = int64_t{g_Screen.messageY} + g_Screen.waitCursorOffsetY;
            // A set y is clamped to 0 .. height * 14.5 / 15, which is 464 at 480.
            y = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(static_cast<int>(geo.height * 14.5 / 15.0), wanted)));
        }
        const int left = cx - cursorWidth / 2;
        const int S = geo.scale;
        if (S <= 1) {
            KitDraw_GraphRect(left, y, 0, sourceY, cursorWidth, frameHeight, cursorImage, 1);
        } else {
            // At the default place y is already in window pixels; the frame is
            // stretched to its own height at every tile size.
            const int y1 = defaultPlace ? y : y * S;
            // With S = 2, y = 100, a 96-high strip of 3 frames: y1 = 200, y2 = 96 * 2 / 3 + 200 =
            // 264.
            const int y2 = defaultPlace ? y1 + frameHeight * S : (cursorHeight * S) / cursorFrames + y * S;
            const int part = KitGraph_Derive(0, sourceY, cursorWidth, frameHeight, cursorImage);
            if (part != -1) {
                // The right edge is cx + (width - width / 2), so an odd width keeps every pixel:
                // 15 spans cx - 7 to cx + 8.
                KitDraw_GraphStretched(left * S, y1, (cx + cursorWidth - cursorWidth / 2) * S, y2, part, 1);
                // The derived handle is made and deleted on every drawn frame.
                KitHandle_Delete(part);
            }
        }
    }
    // The text draws only once the open delay has run out.
    if (openDelay < 1) {
        KitDraw_SetBlendMode(0, 255);
        text.Render(true, 0.0, 1.0, 1.0);
    }
}
