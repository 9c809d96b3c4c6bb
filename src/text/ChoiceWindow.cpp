/*
 * Runs one on-screen choice prompt. Each frame, Update waits until the message state matches, then
 * opens the prompt. Opening takes the pending choice text from g_System into the text engine,
 * measures it and places the window. Later frames read keys and mouse until Close writes the
 * result into the waiting interpreter and clears the shared g_System fields. Draw paints a
 * nine-part skin, an animated blinking cursor and then the text. LoadSkin fills the image handles
 * that Draw uses, and the destructor releases them.
 */
#include "text/ChoiceWindow.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "interpreter/GameInterpreter.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "sound/SoundManager.h"
#include "text/MessageWindow.h"
#include "text/TextServices.h"

namespace {

// A cursor strip cut into more rows than any real image has pixels is a
// damaged setting: beyond this the rows are not cut at all.
constexpr int kMaxCursorFrames = 10000;

// Bits tested in g_System.choiceExitFlags; a set bit lets that input end the choice with the
// matching cursor value below.
constexpr int kExitLeft = 1, kExitRight = 2, kExitForced = 4;
// These become branch results 100, 101 and 102 once Close adds 2.
constexpr int kLeaveLeft = 98, kLeaveRight = 99, kLeaveForced = 100;

// A modulo that stays non-negative for negative values, e.g. Wrap(-1, 4) = ((-1 % 4) + 4) % 4 = 3;
// count must not be zero.
int Wrap(int value, int count) { return ((value % count) + count) % count; }

// Tile class of the old layouts: 3 for 48-pixel tiles, 2 for 40, 1 for 32, else 0.
int TileClass(int tileSize) {
    switch (tileSize) {
        case 48: return 3;
        case 40: return 2;
        case 32: return 1;
        default: return 0;
    }
}

// Rectangle sides from script-set margins and offsets, kept far from int overflow.
int Side(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 8, INT32_MAX / 8)); }

// An out-of-range index reads as 0, so a choice with no measured line has zero top and height and
// is not selectable.
int Entry(const Text_LineList& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : 0;
}

}  // namespace

Game_ChoiceWindow::Game_ChoiceWindow() { text.choiceMode = 1; }

Game_ChoiceWindow::~Game_ChoiceWindow() { ReleaseImages(); }

// Leaves both lists empty, cursorImage at -1 and cursorLoaded at 0, so LoadSkin can call it before
// every reload.
void Game_ChoiceWindow::ReleaseImages() {
    if (cursorLoaded) {
        KitHandle_Delete(cursorImage);
        cursorLoaded = 0;
    }
    // The whole cursor image is also the first entry of its list: deleting a
    // handle twice is harmless, the kit never hands it out again.
    for (int h : skinCells) KitHandle_Delete(h);
    for (int h : cursorCells) KitHandle_Delete(h);
    skinCells.clear();
    cursorCells.clear();
    cursorImage = -1;
}

void Game_ChoiceWindow::LoadSkin() {
    ReleaseImages();
    // Not a script's reads: a game without these settings has no skin, and no
    // database error is charged to whichever event runs next.
    const int scriptErrors = g_DbReadErrors;
    const std::string skinName = g_SystemDB.DB_ReadString(10, 1, 0);
    const std::string cursorName = g_SystemDB.DB_ReadString(10, 2, 0);
    // A zero or negative frame count reads as one frame.
    cursorFrames = std::clamp(static_cast<int>(g_SystemDB.DB_ReadInt(10, 2, 1)), 1, kMaxCursorFrames);
    g_DbReadErrors = scriptErrors;
    cursorCounter = 0;

    // The returned handle is the whole image, or -1 when it could not load; the cells follow it in
    // skinCells.
    const int skin = Graphic_LoadDivided(skinName, 3, 3, &skinCells, false);
    skinLoaded = skin != -1 ? 1 : 0;
    skinCellWidth = skinCellHeight = 0;
    if (skinLoaded) {
        int w = 0, h = 0;
        KitGraph_GetSize(skin, &w, &h);
        // Cells are a third of the image each way, e.g. a 96 x 96 skin gives 32 x 32 cells.
        skinCellWidth = w / 3;
        skinCellHeight = h / 3;
    }

    cursorImage = Graphic_LoadDivided(cursorName, 3, 3 * cursorFrames, &cursorCells, false);
    cursorLoaded = cursorImage != -1 ? 1 : 0;
    cursorCellWidth = cursorCellHeight = 0;
    if (!cursorLoaded) return;
    int w = 0, h = 0;
    KitGraph_GetSize(cursorImage, &w, &h);
    cursorCellWidth = w / 3;
    // For example, 96 pixels high with 4 frames gives 96 / 12 = 8 per cell; with 40 frames, 96 /
    // 120 = 0, which triggers the report below.
    cursorCellHeight = h / (3 * cursorFrames);
    if (cursorCellHeight == 0) {
        Err_Report(true, Msg_TranslateText("システムデータベース タイプ10「ウィンドウ画像」、データ2の"),
                   Msg_TranslateText("選択肢カーソル指定の「縦分割数」が[画像サイズ/3]を超えています！"),
                   Msg_TranslateText("「縦分割数」を減らしてください。一部環境でゲームが強制終了する可能性があります。"));
    }
}

bool Game_ChoiceWindow::Selectable(int c) const { return Entry(text.lineHeights, c) != 0; }

void Game_ChoiceWindow::Open() {
    const int count = g_System.choiceCount;
    cursor = g_Screen.choiceInitialCursor;
    g_Screen.choiceInitialCursor = 0;
    // With count 0, min gives -1 and max raises it to 0.
    cursor = std::max(0, std::min(cursor, count - 1));
    // Runs after Update has set openDelay to 4, so a choice shown with a message uses the screen's
    // delay instead.
    if (g_System.choicesWithMessage) openDelay = g_Screen.openDelay;
    // Measured whole, so every choice shows at once.
    const uint8_t keptInstant = text.instant;
    text.instant = 1;
    // The engine takes the choices themselves, with no copy; what stays
    // behind only marks them pending until the window closes, and the choice
    // slots read the text the engine holds. The choices closed last, offered
    // again, are compared with what it holds and keep their measure (and the
    // pending text its memory, for the next choices joined there). Either
    // way they start afresh.
    if (!g_System.pendingChoices.empty()) {
        text.TakeText(g_System.pendingChoices);
        g_System.ChoicesTakenAs(text.text.Share());
        if (g_System.pendingChoices.empty()) g_System.pendingChoices.assign(1, '\n');
    }
    // Measures the lines, filling lineHeights, lineTops and lineWidths, which the code below
    // reads.
    text.Render(false, 0.0, 1.0, 1.0);
    text.instant = keptInstant;

    // No line to choose (also a count below 1, which leaves nothing to move
    // over): the choice ends at once as a cancel.
    if (text.lineHeights.empty() || count < 1) {
        // The cancel number can be -1; Close then hands the interpreter 1.
        cursor = g_System.choiceCancelCursor;
        Close();
        g_System.lastChoiceIndex = cursor;
        return;
    }
    // Moves forward from the starting cursor, wrapping, to the first selectable choice; when none
    // is selectable, the cursor stays put.
    for (int step = 0, c = cursor; step < count; ++step, c = Wrap(c + 1, count)) {
        if (Selectable(c)) {
            cursor = c;
            break;
        }
    }
    contentWidth = text.lineWidths.get().Max(0);
    // The height runs to the bottom of the last line: its top plus its height.
    contentHeight = (text.lineTops.empty() ? 0 : text.lineTops.back()) + text.lineHeights.back();
    // Data versions before 230 add 26 pixels of padding to each dimension.
    if (Text_Geometry().dataVersion < 230) {
        contentWidth += 26;
        contentHeight += 26;
    }
}

void Game_ChoiceWindow::Step(int direction) {
    const int count = g_System.choiceCount;
    if (count < 1) return;
    cursor = Wrap(cursor + direction, count);
    // At most count further moves, so when nothing is selectable the cursor ends one step from
    // where it began.
    for (int tests = 0; tests < count && !Selectable(cursor); ++tests) cursor = Wrap(cursor + direction, count);
}

void Game_ChoiceWindow::Update() {
    // The phase climbs 3 per frame modulo 140, so blinkAlpha swings between 255 (phase 0) and 185
    // (phase 70).
    blinkPhase = (blinkPhase + 3) % 140;
    blinkAlpha = std::abs(blinkPhase - 70) + 185;
    // Each cursor frame holds for 5 updates, so the counter wraps after 5 x cursorFrames.
    cursorCounter = (cursorCounter + 1) % (5 * std::max(1, cursorFrames));

    // A choice waiting for its message to be fully shown, or a message shown
    // without a choice.
    if (g_System.choicesWithMessage != g_System.messageWindowShown) {
        // -1 tells readers that no choice result exists this frame.
        g_System.lastChoiceIndex = -1;
        return;
    }
    if (openDelay > 0) {
        openDelay -= 1;
        // Once the skin is fully opaque, the delay drops by 3 per frame.
        if (alpha == 255) openDelay -= 2;
        return;
    }
    Window_AdvanceReveal(text);
    // The skin rises 64 per frame while fading in and otherwise falls 60 toward 0, so with fadeIn
    // at 0 it stays hidden.
    alpha = shown && fadeIn ? std::min(255, alpha + 64) : std::max(0, alpha - 60);

    const ScreenGeometry geo = Text_Geometry();
    const int S = geo.scale;
    if (!open) {
        if (g_System.pendingChoices.empty()) {
            if (shown) {
                shown = 0;
                g_System.messageWindowActive = 0;
            }
            g_System.lastChoiceIndex = -1;
            return;
        }
        open = 1;
        g_System.messageWindowActive = 1;
        shown = 1;
        openDelay = 4;
        Open();
        // Read as a signed byte; values other than 0 and 1 keep the previous fadeIn and alpha.
        const int skinMode = static_cast<int8_t>(g_Screen.choiceSkinMode);
        if (skinMode == 0) {
            fadeIn = 0;
            alpha = 0;
        } else if (skinMode == 1) {
            fadeIn = 1;
        }
        // With no set position, the centre defaults to ten tiles, e.g. 480 for 48-pixel tiles, and
        // the window's left edge sits half the content width to the left of it.
        const int64_t centreX = g_Screen.choiceX == -1 ? int64_t{geo.tileSize} * 10 : g_Screen.choiceX;
        windowX = static_cast<int>(std::clamp<int64_t>(centreX - contentWidth / 2, INT32_MIN / 4, INT32_MAX / 4));
        // With no set position, the window centres on 170 / scale; the clamps keep later side sums
        // inside int.
        windowY = g_Screen.choiceY == -1 ? 170 / S - contentHeight / 2
                                         : std::clamp(g_Screen.choiceY, INT32_MIN / 4, INT32_MAX / 4);
        // The text origin is in screen pixels (game pixels times scale). Older layouts inset it by
        // p + 2, e.g. 19 + 2 = 21 for 48-pixel tiles.
        if (geo.dataVersion >= 230) {
            text.originX = static_cast<float>(int64_t{windowX} * S);
            text.originY = static_cast<float>((int64_t{g_Screen.choiceTextOffset} + windowY) * S);
        } else {
            const int p = geo.tileSize * 4 / 10;
            text.originX = static_cast<float>((int64_t{p} + 2 + windowX) * S);
            text.originY = static_cast<float>((int64_t{p} + 2 + windowY) * S);
        }
        // The opening frame reads no input.
        return;
    }

    if (!Window_TextFullyShown(text)) return;
    // Every test that applies acts, in this order: a confirm and a cancel in
    // one frame both close and both sound.
    if (g_System.closeChoicesFlag) {
        // Without the forced-exit bit, a forced close reports the current cursor.
        if (g_System.choiceExitFlags & kExitForced) cursor = kLeaveForced;
        Close();
        return;
    }
    if (g_Input.verticalRepeat == 8) {
        Step(-1);
        Sound_PlaySE(g_Screen.choiceCursorSound);
    }
    if (g_Input.verticalRepeat == 2) {
        Step(+1);
        Sound_PlaySE(g_Screen.choiceCursorSound);
    }
    if (g_Input.buttonsPressed[BUTTON_CONFIRM]) {
        Close();
        Sound_PlaySE(g_Screen.choiceDecideSound);
    }
    // -1 disables cancelling by key or right click.
    const int cancelNumber = g_System.choiceCancelCursor;
    if (cancelNumber != -1 && g_Input.buttonsPressed[BUTTON_CANCEL]) {
        cursor = cancelNumber;
        Close();
        Sound_PlaySE(g_Screen.choiceCancelSound);
    }
    if ((g_System.choiceExitFlags & kExitLeft) && g_Input.dirPressed[DIR_LEFT]) {
        cursor = kLeaveLeft;
        Close();
        Sound_PlaySE(g_Screen.choiceCancelSound);
    }
    if ((g_System.choiceExitFlags & kExitRight) && g_Input.dirPressed[DIR_RIGHT]) {
        cursor = kLeaveRight;
        Close();
        Sound_PlaySE(g_Screen.choiceCancelSound);
    }
    if (g_Screen.mouseConfirm == 1) {
        const int mx = g_Input.mouseX, my = g_Input.mouseY;
        // Takes the shorter of the two lists so that every rect read below has both a top and a
        // height.
        const int lines = static_cast<int>(std::min(text.lineTops.size(), text.lineHeights.size()));
        for (int c = 0; c < lines; ++c) {
            const ChoiceRect r = CursorRect(c);
            // The pointer must be strictly inside the cursor rect; this chooses by position alone,
            // with no test of Selectable.
            if (mx > r.left && mx < r.right && my > r.top && my < r.bottom) {
                cursor = c;
                break;
            }
        }
        if (g_Input.mousePressed[MOUSE_LEFT]) {
            Close();
            Sound_PlaySE(g_Screen.choiceDecideSound);
        }
        if (cancelNumber != -1 && g_Input.mousePressed[MOUSE_RIGHT]) {
            cursor = cancelNumber;
            Close();
            Sound_PlaySE(g_Screen.choiceCancelSound);
        }
    }
    // Also runs after any Close this frame, so the closing cursor is published too.
    g_System.lastChoiceIndex = cursor;
}

void Game_ChoiceWindow::Close() {
    // The engine keeps the choices (not drawn while nothing is shown) for
    // the same choices offered again.
    open = 0;
    shown = 0;
    const int slot = g_System.choiceIndent;
    Game_Interpreter* waiter = g_System.choiceWaiter;
    if (slot >= 0 && waiter != nullptr) {
        // A branch result is the choice plus 2, e.g. choice 0 gives 2. A slot past the table still
        // releases the wait.
        if (slot < INTERP_BRANCH_SLOTS) waiter->branchResults[slot] = cursor + 2;
        waiter->waitMessage = 0;
    }
    // Emptying the pending text stops Update from reopening the window on the next frame.
    g_System.pendingChoices.clear();
    g_System.choiceIndent = -1;
    g_System.choiceWaiter = nullptr;
    g_System.messageWindowActive = 0;
    g_System.closeChoicesFlag = 0;
    g_System.closeMessageFlag = 0;
    alpha = 0;
    // A message shown with this choice closes with it.
    g_System.messageWindowFlag = g_System.choicesWithMessage;
}

ChoiceRect Game_ChoiceWindow::SkinRect() const {
    const ScreenGeometry geo = Text_Geometry();
    const int64_t x = windowX, y = windowY, w = contentWidth, h = contentHeight;
    ChoiceRect r;
    r.top = Side(y);
    // From version 230, the margin widens both sides and the bottom gets twice the text offset.
    if (geo.dataVersion >= 230) {
        const int64_t margin = g_Screen.choiceMargin;
        r.left = Side(x - margin);
        r.right = Side(x + w + margin);
        r.bottom = Side(y + h + 2 * int64_t{g_Screen.choiceTextOffset});
        return r;
    }
    const int k = TileClass(geo.tileSize);
    // Older layouts offset by tile class, e.g. class 0 gives left x - 1 and right x + w + 16 - 3 -
    // 10 - 11 = x + w - 8.
    r.left = Side(x - (k == 0 ? 1 : 0));
    r.right = Side(x + w + 16 - (k < 3 ? 3 : 0) - (k < 2 ? 10 : 0) - (k == 0 ? 11 : 0));
    // Before version 228, class 3 gives bottom y + h + 12 and class 0 gives y + h - 10.
    if (geo.dataVersion < 228)
        r.bottom = Side(y + h + 2 - (k == 0 ? 12 : 0) + (k == 3 ? 10 : 0));
    else
        r.bottom = Side(y + h + 12 + (k == 2 ? 6 : 0) - (k < 3 ? 10 : 0) - (k == 0 ? 12 : 0));
    return r;
}

ChoiceRect Game_ChoiceWindow::CursorRect(int c) const {
    const ScreenGeometry geo = Text_Geometry();
    const int64_t x = windowX, w = contentWidth;
    const int64_t top = int64_t{windowY} + Entry(text.lineTops, c);
    const int64_t height = Entry(text.lineHeights, c);
    ChoiceRect r;
    if (geo.dataVersion >= 230) {
        const int S = geo.scale;
        // The margin is capped at 4 and then divided by scale, e.g. margin 10 at scale 2 gives 2,
        // and t = 3 / 2 = 1.
        const int64_t m = std::min(g_Screen.choiceMargin, 4) / S;
        const int64_t t = 3 / S;
        const int64_t offset = g_Screen.choiceTextOffset;
        r.left = Side(x - m);
        r.right = Side(x + w + m);
        r.top = Side(top + offset - t);
        r.bottom = Side(top + height + offset + t);
        return r;
    }
    const int k = TileClass(geo.tileSize);
    // For 48-pixel tiles p = 19 and q = 9, giving left x + 15, right x + w + 2, top line top + 19
    // and bottom line bottom + 22.
    const int p = geo.tileSize * 4 / 10;
    const int q = geo.tileSize * 2 / 10;
    r.left = Side(x - 13 + (k < 3 ? 5 : 0) + (k == 0 ? 5 : 0) + q + p);
    r.right = Side(x + w + 21 - p - (k == 0 ? 12 : 0) - (k < 2 ? 10 : 0) - (k < 3 ? 8 : 0));
    r.top = Side(top + p + (k == 0 ? 1 : 0));
    r.bottom = Side(top + height + p + 3);
    return r;
}

void Game_ChoiceWindow::DrawNinePart(const ChoiceRect& r, const std::vector<int>& cells, size_t first, int cellW,
                                     int cellH) const {
    // Needs nine cells from first; index 0 holds the whole image, so a set starts at 1.
    if (cells.size() < first + 9) return;
    const int S = Text_Geometry().scale;
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int cw = cellW, ch = cellH;
    // Cells are numbered 1 to 9 row by row. Corners keep their cell size, while edges and centre
    // stretch between them; game pixels are multiplied by scale.
    const auto part = [&](int cell, int x1, int y1, int x2, int y2) {
        KitDraw_GraphStretched(x1 * S, y1 * S, x2 * S, y2 * S, cells[first + cell - 1], 1);
    };
    part(1, L, T, L + cw, T + ch);
    part(3, R - cw, T, R, T + ch);
    part(2, L + cw, T, R - cw, T + ch);
    part(4, L, T + ch, L + cw, B - ch);
    part(6, R - cw, T + ch, R, B - ch);
    part(5, L + cw, T + ch, R - cw, B - ch);
    part(7, L, B - ch, L + cw, B);
    part(9, R - cw, B - ch, R, B);
    part(8, L + cw, B - ch, R - cw, B);
}

void Game_ChoiceWindow::Draw() {
    if (!shown) return;
    if (alpha != 0 && skinLoaded) {
        // Full opacity and partial opacity use different blend modes.
        if (alpha == 255) KitDraw_SetBlendMode(0, 255);
        else KitDraw_SetBlendMode(1, alpha);
        DrawNinePart(SkinRect(), skinCells, 1, skinCellWidth, skinCellHeight);
    }
    const bool hasLine = cursor >= 0 && cursor < static_cast<int>(text.lineHeights.size());
    // While fading in, the cursor waits for the skin to reach full opacity.
    if ((fadeIn == 0 || alpha == 255) && hasLine && cursorLoaded) {
        KitDraw_SetBlendMode(static_cast<int>(std::min<int64_t>(int64_t{g_Screen.choiceCursorBlend} + 1, INT32_MAX)),
                             blinkAlpha);
        // For example, counter 12 gives frame 2, whose nine cells start at 9 x 2 + 1 = 19; the min
        // keeps the frame within the strip.
        const int frame = std::min(cursorCounter / 5, cursorFrames - 1);
        DrawNinePart(CursorRect(cursor), cursorCells, 9 * static_cast<size_t>(frame) + 1, cursorCellWidth,
                     cursorCellHeight);
    }
    // The blend mode is reset so the text draws unaffected by the skin or cursor settings.
    KitDraw_SetBlendMode(0, 255);
    // The text appears only once the open delay has run out.
    if (openDelay < 1) text.Render(true, 0.0, 1.0, 1.0);
}
