/*
 * Shows a test-play page listing pictures, each with three text rows and a miniature, and lets the
 * user page through it until leaving. Debug_DrawPictureInspector builds the list once and captures
 * the current screen into an offscreen copy. It then loops: DrawPage draws the dimmed copy with
 * one page of blocks, and each poll decides between paging forward, paging back and leaving.
 * Debug_InspectorRows builds the text, showing moving values where they stand now by interpolating
 * between target and start with the frames left. g_InspectorPage keeps the page between openings,
 * and the loop runs inside a modal wait so each poll reads the live devices.
 */
#include "shell/PictureInspector.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/TextUtil.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "shell/DebugPages.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"
#include "shell/StatusLine.h"
#include "text/EncodedText.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kHoldPolls = 12;  // a key held longer pages on as a new press would

uint32_t Yellow() { return KitDraw_MakeColor(255, 255, 111); }
uint32_t Grey() { return KitDraw_MakeColor(220, 220, 220); }

// A value in motion: target + (start - target) x left / total, truncated.
int InMotion(double target, double start, const Game_Picture& p) {
    // Frames left below zero count as zero, so the value is at its target, and a total below one
    // counts as one, so there is no division by zero. Example: target 100, start 0, 15 of 30
    // frames left gives 100 - 100 x 15 / 30 = 50.
    const double left = std::max(0, p.framesLeft);
    const double total = std::max(1, p.framesTotal);
    return static_cast<int>(std::trunc(target + (start - target) * left / total));
}

const char* AnchorName(int kind) {
    // Kinds 0..6 each have a translated name; any other kind shows as empty.
    switch (kind) {
        case 0: return Msg_Translate("左上");
        case 1: return Msg_Translate("中心");
        case 2: return Msg_Translate("左下");
        case 3: return Msg_Translate("右上");
        case 4: return Msg_Translate("右下");
        case 5: return Msg_Translate("中央上");
        case 6: return Msg_Translate("中央下");
        default: return "";
    }
}

// The text of a string picture as the inspector lists it: plain, its codes
// in source form, at most 150 bytes, line breaks written as "\n".
std::string ShownText(const Game_Picture& p) {
    const std::string plain = Text_StripCodes(Text_RestoreCodes(p.text.sourceText));
    std::string cut = Debug_CutUtf8(plain, 150);
    // The CRLF pair is replaced first, so each pair becomes one escape and leaves no carriage
    // return in front of it.
    cut = Text_ReplaceAll(cut, "\r\n", "\\n");
    return Text_ReplaceAll(cut, "\n", "\\n");
}

// The pictures the page lists: every live one, or those under the point.
std::vector<const Game_Picture*> Listed(bool filter, int mx, int my) {
    std::vector<const Game_Picture*> out;
    for (const Game_Picture& p : g_Pictures.pictures) {
        if (p.removed) continue;
        if (filter && !Debug_PictureUnderPoint(p, mx, my)) continue;
        out.push_back(&p);
    }
    return out;
}

// The miniature of the screen beside a block, marking where the picture stands.
void DrawMiniature(const Game_Picture& p, int y) {
    // The screen is scaled down by d in both directions. A 480-high screen at scale 1 gives 480 /
    // 30 = 16, so the miniature is 30 pixels high. d is at least 1 on small screens.
    const int d = std::max(1, (g_ScreenHeight / 30) / std::max(1, g_ScreenScale));
    const uint32_t frame = KitDraw_MakeColor(155, 155, 155);
    if (p.freeTransform) {
        // A freely transformed picture gets a fixed frame whatever the screen width, with its four
        // drawn corners mapped into it.
        KitDraw_Box(549, y - 1, 591, y + 31, frame, 0);
        int cx[4], cy[4];
        for (int i = 0; i < 4; ++i) {
            cx[i] = 550 + static_cast<int>(p.drawnCornerX[i]) / d;
            cy[i] = y + static_cast<int>(p.drawnCornerY[i]) / d;
        }
        const uint32_t fill = KitDraw_MakeColor(105, 55, 55), edge = KitDraw_MakeColor(255, 105, 105);
        // Corners 0 and 3 are opposite, so the quad is filled as triangles 0-1-2 and 1-3-2 and
        // outlined in the order 0, 1, 3, 2.
        KitDraw_Triangle(cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], fill, 1);
        KitDraw_Triangle(cx[1], cy[1], cx[3], cy[3], cx[2], cy[2], fill, 1);
        KitDraw_Line(cx[0], cy[0], cx[1], cy[1], edge);
        KitDraw_Line(cx[1], cy[1], cx[3], cy[3], edge);
        KitDraw_Line(cx[3], cy[3], cx[2], cy[2], edge);
        KitDraw_Line(cx[2], cy[2], cx[0], cy[0], edge);
        return;
    }
    // On screens wider than 800 the miniature moves right, past the longer text rows.
    const int x0 = g_ScreenWidth > 800 ? 630 : 500;
    const int height = std::max(1, g_ScreenHeight);
    // The frame width keeps the screen's aspect: 30 x 640 / 480 = 40 pixels for a 640 x 480
    // screen.
    KitDraw_Box(x0 - 1, y - 1, x0 + 30 * g_ScreenWidth / height + 1, y + 31, frame, 0);
    // Drawn edges may come in either order, so the box uses the smaller and larger value of each
    // pair.
    const int left = static_cast<int>(std::min(p.drawnLeft, p.drawnRight));
    const int right = static_cast<int>(std::max(p.drawnLeft, p.drawnRight));
    const int top = static_cast<int>(std::min(p.drawnTop, p.drawnBottom));
    const int bottom = static_cast<int>(std::max(p.drawnTop, p.drawnBottom));
    const int bx0 = x0 + left / d, by0 = y + top / d, bx1 = x0 + 1 + right / d, by1 = y + 1 + bottom / d;
    // The box is filled half-transparently, then outlined opaque.
    KitDraw_SetBlendMode(1, 120);
    KitDraw_Box(bx0, by0, bx1, by1, KitDraw_MakeColor(205, 105, 105), 1);
    KitDraw_SetBlendMode(0, 255);
    KitDraw_Box(bx0, by0, bx1, by1, KitDraw_MakeColor(255, 105, 105), 0);
}

// Draws page `page` of the list; `shownEnd` gets the list index just past the
// last picture looked at.
void DrawPage(int copy, const std::vector<const Game_Picture*>& list, int page, int perPage, int rowHeight) {
    const int n = static_cast<int>(list.size());
    KitDraw_SetBlendMode(0, 255);
    // Each redraw starts from the captured screen, so earlier pages leave nothing behind. The
    // black box at alpha 190 dims the copy under the text.
    KitDraw_Graph(0, 0, copy, 0);
    KitDraw_SetBlendMode(1, 190);
    KitDraw_Box(0, 0, g_ScreenWidth, g_ScreenHeight, 0, 1);
    KitDraw_SetBlendMode(0, 255);
    KitString_DrawFormatted(0, 0, Yellow(), "%s",
                            Msg_Translate("■ピクチャ詳細一覧 (上下キー・ホイールでページ切り替え / キャンセル･Ctrlで抜ける）"));
    int y = 2 * rowHeight;
    int k = page * perPage, drawn = 0;
    const uint32_t rule = KitDraw_MakeColor(127, 127, 255);
    // Blocks are four rows high, and a block is started only while its top is above the last 28
    // pixels. This matches the perPage the caller computes.
    while (k < n && y < g_ScreenHeight - 28) {
        const Game_Picture& p = *list[static_cast<size_t>(k)];
        DrawMiniature(p, y);
        const auto rows = Debug_InspectorRows(p);
        KitString_DrawFormatted(0, y, kWhite, "%s", rows[0].c_str());
        KitString_DrawFormatted(0, y + rowHeight, Grey(), "%s", rows[1].c_str());
        KitString_DrawFormatted(0, y + 2 * rowHeight, Grey(), "%s", rows[2].c_str());
        // The rule stops 30 pixels short of the right edge, and never goes past 770, leaving room
        // for the scroll bar.
        KitDraw_Line(0, y + 3 * rowHeight + 4, std::min(g_ScreenWidth - 30, 770), y + 3 * rowHeight + 4, rule);
        y += 4 * rowHeight;
        ++k;
        ++drawn;
    }
    // The footer shows how far the list reaches with this page: with 10 pictures and 4 per page,
    // page 1 shows 8 / 10 and page 2 shows 10 / 10.
    KitString_DrawFormatted(0, y, Yellow(), "%s",
                            Fmt_Format(Msg_Translate("■■■■  %d / %d ■■■■"), std::min((page + 1) * perPage, n), n)
                                .c_str());
    KitDraw_SetBlendMode(1, 190);
    const int total = std::max(1, n);
    const uint32_t outline = KitDraw_MakeColor(225, 225, 255), bar = KitDraw_MakeColor(125, 125, 255);
    // The bar spans the indexes drawn, k - drawn to k, out of n. With 10 pictures and 4 per page,
    // page 1 on a 640 screen fills 5 + 4 x 470 / 10 = 193 to 5 + 8 x 470 / 10 = 381. Widths from
    // 641 to 799 get no bar.
    if (g_ScreenWidth <= 640) {
        KitDraw_Box(620, 5, 636, 475, outline, 0);
        KitDraw_Box(620, 5 + (k - drawn) * 470 / total, 636, 5 + k * 470 / total, bar, 1);
    } else if (g_ScreenWidth >= 800) {
        const int span = g_ScreenHeight - 10;
        KitDraw_Box(780, 5, 796, g_ScreenHeight - 5, outline, 0);
        KitDraw_Box(780, 5 + (k - drawn) * span / total, 796, 5 + k * span / total, bar, 1);
    }
    KitDraw_SetBlendMode(0, 255);
    KitScreen_Flip();
}

}  // namespace

std::string Debug_CutUtf8(const std::string& text, size_t limit) {
    // Text within the limit is returned whole. Longer text ends at the last unit boundary not past
    // limit bytes, so no UTF-8 sequence or 0x01 run is split.
    if (text.size() <= limit) return text;
    size_t i = 0, cut = 0;
    while (i < text.size() && i <= limit) {
        // cut records each boundary reached at or before the limit, and the unit starting there is
        // left out because it may end past the limit. Example: limit 5 on a one-byte letter and
        // two three-byte characters stops at boundary 4, keeping the letter and the first
        // character.
        cut = i;
        if (text[i] == 0x01 && i + 1 < text.size()) {
            // A 0x01 byte followed by a byte n is taken as one unit of n + 1 bytes, and at least
            // 2, so it is never cut apart.
            i += std::max<size_t>(2, static_cast<size_t>(static_cast<unsigned char>(text[i + 1])) + 1);
            continue;
        }
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    if (i <= limit) cut = i;
    return text.substr(0, cut);
}

bool Debug_PictureUnderPoint(const Game_Picture& p, int x, int y) {
    // Removed pictures never match, even when this is called from outside Listed.
    if (p.removed) return false;
    double left, right, top, bottom;
    if (p.freeTransform) {
        // A freely transformed picture is tested against the bounding box of its four corners, not
        // the quad itself.
        left = *std::min_element(p.drawnCornerX, p.drawnCornerX + 4);
        right = *std::max_element(p.drawnCornerX, p.drawnCornerX + 4);
        top = *std::min_element(p.drawnCornerY, p.drawnCornerY + 4);
        bottom = *std::max_element(p.drawnCornerY, p.drawnCornerY + 4);
    } else {
        left = std::min(p.drawnLeft, p.drawnRight);
        right = std::max(p.drawnLeft, p.drawnRight);
        top = std::min(p.drawnTop, p.drawnBottom);
        bottom = std::max(p.drawnTop, p.drawnBottom);
    }
    // Left and top edges count as inside, right and bottom as outside, so a picture spanning 0 to
    // 100 covers 0..99.
    return x >= left && x < right && y >= top && y < bottom;
}

std::string Debug_ScriptOriginText(const int32_t origin[4], bool moving) {
    std::string s;
    // Each part is written only when its entry is not -1. The map number appears only together
    // with an event, and moving picks the other event label.
    if (origin[1] != -1) {
        s += " Map" + std::to_string(origin[0]);
        s += (moving ? " MapEv" : " Ev") + std::to_string(origin[1]);
    }
    if (origin[2] != -1) s += Msg_Translate(" コモン") + std::to_string(origin[2]);
    if (origin[3] != -1) s += " / " + std::to_string(origin[3]) + Msg_Translate("行 ");
    return s;
}

std::array<std::string, 3> Debug_InspectorRows(const Game_Picture& p) {
    std::array<std::string, 3> rows;
    std::string label, src;
    // Kinds are checked in this order, so a freely transformed text picture is labelled as free
    // transform but still lists its text.
    if (p.freeTransform) {
        label = Msg_Translate("自由変形:");
    } else if (p.isText) {
        label = Msg_Translate("文字列:");
    } else if (p.isWindow) {
        label = Msg_Translate("ウィンドウ:");
    } else {
        label = Msg_Translate("ファイル:");
    }
    src = p.isText ? ShownText(p) : p.source;
    if (p.freeTransform) {
        int c[8];
        for (int i = 0; i < 4; ++i) {
            // Each corner is shown where it is now, interpolated between its start and its target.
            c[2 * i] = InMotion(p.targetCornerX[i], p.startCornerX[i], p);
            c[2 * i + 1] = InMotion(p.targetCornerY[i], p.startCornerY[i], p);
        }
        rows[0] = Fmt_Format(Msg_Translate("■ID: %d / 左上[%d,%d] 右上[%d,%d] 左下[%d,%d] 右下[%d,%d] / %s%s"), p.number,
                             c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], label.c_str(), src.c_str());
    } else {
        int x = InMotion(p.targetX, p.startX, p), y = InMotion(p.targetY, p.startY, p);
        if (p.followsMap) {
            // A picture that follows the map is shown at its screen position: the map's display
            // offset divided by 4 is subtracted.
            x -= g_Map.displayX / 4;
            y -= g_Map.displayY / 4;
        }
        x += p.loopOffsetX;
        y += p.loopOffsetY;
        int w = p.cellWidth, h = p.cellHeight;
        // A window's size is its columns and rows scaled by the target zoom, so 200 columns at 150
        // percent show as 300.
        if (p.isWindow) {
            w = static_cast<int>(p.columns * p.targetZoomX / 100);
            h = static_cast<int>(p.rows * p.targetZoomY / 100);
        }
        rows[0] = Fmt_Format(Msg_Translate("■ID: %d / X:%d Y:%d [%s] サイズ=X:%d Y:%d / %s%s"), p.number, x, y,
                             AnchorName(p.targetAnchor), w, h, label.c_str(), src.c_str());
    }
    // The delay is the first entry of the first queued argument list, but only when that list has
    // at least two entries; otherwise it is 0.
    const int delay = !p.queuedArgs.empty() && p.queuedArgs.front().size() >= 2 ? p.queuedArgs.front()[0] : 0;
    rows[1] = Fmt_Format(Msg_Translate("　不透明度:%d / 角度:%d / 拡大率 横%d％ 縦%d％ /動作フレーム:残%d(ディレイ:%d)"),
                         InMotion(p.targetOpacity, p.startOpacity, p), InMotion(p.targetAngle, p.startAngle, p),
                         InMotion(p.targetZoomX, p.startZoomX, p), InMotion(p.targetZoomY, p.startZoomY, p),
                         std::max(0, p.framesLeft), delay);
    rows[2] = Fmt_Format(Msg_Translate("　最後に[表示]したEv 【%s】 /  最後に[移動]したEv 【%s】"),
                         Debug_ScriptOriginText(p.showOrigin, false).c_str(),
                         Debug_ScriptOriginText(p.moveOrigin, true).c_str());
    return rows;
}

void Debug_DrawPictureInspector() {
    // Outside test play nothing is captured or drawn.
    if (!g_TestPlay) return;
    // Holding Shift or the middle button when the page opens lists only the pictures under the
    // mouse. The list then stays fixed while the page is open.
    const bool filter = g_Input.shiftDown || g_Input.mouseDown[MOUSE_MIDDLE];
    const std::vector<const Game_Picture*> list = Listed(filter, g_Input.mouseX, g_Input.mouseY);
    // The screen as it was is kept in an offscreen copy and redrawn under every page.
    const int copy = KitGraph_CreateScreen(g_ScreenWidth, g_ScreenHeight, 0);
    KitGraph_CaptureScreen(0, 0, g_ScreenWidth, g_ScreenHeight, copy);
    KitDraw_SetBright(255, 255, 255);
    Debug_SetFont();
    const int rowHeight = g_TileSize == 16 && g_ScreenScale == 1 ? 9 : 10;
    const int n = static_cast<int>(list.size());
    // A 480-high screen with 10-pixel rows fits (480 - 28) / 40 = 11 pictures per page, and at
    // least one fits on any screen.
    const int perPage = std::max(1, (g_ScreenHeight - 28) / (4 * rowHeight));
    const int lastPage = n > 0 ? (n - 1) / perPage : 0;
    // The remembered page is clamped because the list may have shrunk since the page was last
    // open. An empty list gives page 0.
    int page = std::clamp(g_InspectorPage, 0, lastPage);

    // The page reads the live devices even while a replay plays back: the
    // recording never saw it.
    Input_BeginModalWait();
    bool redraw = true;
    int held = 0, upHeld = 0;
    for (;;) {
        if (redraw) {
            DrawPage(copy, list, page, perPage, rowHeight);
            redraw = false;
            // Hold counters restart after each page change, so a held key pages again only after
            // more than 12 further polls.
            held = upHeld = 0;
        }
        // A quit request ends the modal wait and sets the scene to exit before returning.
        if (KitSys_ProcessMessage() == -1) {
            Input_EndModalWait();
            g_System.sceneState = SCENE_EXIT;
            return;
        }
        Input_Poll();
        const Game_Input& in = g_Input;
        const bool confirm = in.buttonsPressed[BUTTON_CONFIRM] || in.mousePressed[MOUSE_LEFT];
        // Forward comes from a confirm press, a left click, a dir4Pressed of 2, or the wheel
        // turned to a negative value.
        bool forward = confirm || in.dir4Pressed == 2 || in.wheel <= -1;
        bool leaveOnLast = confirm;
        if (in.buttons[BUTTON_CONFIRM] || in.mouseDown[MOUSE_LEFT] || in.dir4 == 2) {
            if (++held > kHoldPolls) {
                forward = true;
                // Past the hold limit, forward fires on every poll. Leaving on the last page still
                // needs confirm or the left button, not a held dir4 of 2.
                leaveOnLast = leaveOnLast || in.buttons[BUTTON_CONFIRM] || in.mouseDown[MOUSE_LEFT];
            }
        } else {
            held = 0;
        }
        bool back = in.dir4Pressed == 8 || in.wheel >= 1;
        if (in.dir4 == 8) {
            if (++upHeld > kHoldPolls) back = true;
        } else {
            upHeld = 0;
        }
        if (forward) {
            // Forward pages on only while pictures remain beyond this page. On the last page it
            // leaves only for confirm, and leaving resets the remembered page to 0. A forward from
            // dir4 or the wheel is ignored there.
            if (n > (page + 1) * perPage) {
                ++page;
                redraw = true;
                continue;
            }
            if (leaveOnLast) {
                g_InspectorPage = 0;
                break;
            }
        }
        if (back) {
            // Back on the first page still redraws it.
            page = std::max(0, page - 1);
            redraw = true;
            continue;
        }
        // Ctrl is taken only when newly pressed, but cancel and the right button leave while
        // merely held. Leaving this way keeps the current page for the next opening.
        if (in.ctrlPressed || in.buttons[BUTTON_CANCEL] || in.mouseDown[MOUSE_RIGHT]) {
            g_InspectorPage = page;
            break;
        }
        // Reached only when this poll neither paged nor left.
        Debug_PageWait();
    }
    Input_EndModalWait();
    KitHandle_Delete(copy);
    // The font size goes back to the screen's default once the page closes.
    KitFont_SetDefaultSize(g_Screen.defaultFontSize);
}
