// Showing a picture: from a file or a screen capture (Show), by four free
// corners (ShowEx), as a window or shape (Show with the window kind) and as
// text (ShowText). A show with a delay only joins the picture's queue; the
// per-frame update runs it later with delay 0.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"
#include "platform/audio/KitMovie.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ErrorReporter.h"
#include "shell/ShellGlobals.h"

namespace {

// A picture's columns times rows must stay below this; DivisionsFit refuses a count equal to it.
constexpr int32_t kMaxCells = 10000;
// The kit's graphic handles already in use plus the new picture's cells must stay below this.
constexpr int32_t kMaxHandles = 32000;

// rfind starting at position 0 can only match at the very start, so this is a prefix test that
// never scans past the first character.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The start of a transition, moved on by the frames left now: positions and
// corners whole, zoom exact, angle and tone in integers.
double Between(double target, double start, int32_t left, int32_t total) {
    // Example: target 100, start 0, left 3, total 4 gives 100 + (0 - 100) * 3 / 4 = 25. With left
    // equal to total the start comes back unchanged, and with left 0 the target. std::max keeps a
    // total of 0 or less from dividing by zero.
    return target + (start - target) * left / std::max(1, total);
}

// The difference is taken in 64 bits so extreme starts and targets cannot overflow, and the
// division truncates toward zero. Example: target 10, start 0, left 1, total 3 gives 10 + (-10 * 1
// / 3) = 10 - 3 = 7.
int32_t BetweenInt(int32_t target, int32_t start, int32_t left, int32_t total) {
    return static_cast<int32_t>(target + (int64_t{start} - target) * left / std::max(1, total));
}

// Decimal number at s[pos]: leading blanks, an optional sign, digits; 0 when
// there are none. pos moves past what was read.
int32_t ReadNumber(const std::string& s, size_t& pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    bool negative = false;
    // Only '-' makes the value negative; either sign is consumed so the digits that follow are
    // read.
    if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
    int64_t v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // Saturates at INT32_MAX, so a long run of digits never overflows; with a minus sign it
        // yields -INT32_MAX.
        v = std::min<int64_t>(v * 10 + (s[pos] - '0'), INT32_MAX);
        ++pos;
    }
    return static_cast<int32_t>(negative ? -v : v);
}

// Reports the picture number, the pattern asked for and the cell count, together with the script
// location.
void ReportPattern(int32_t number, int32_t pattern, size_t cellCount) {
    Err_Report(true,
               Fmt_Format(Msg_Translate("ｴﾗｰ【ピクチャ】パターン番号が大きすぎます！ >ID%d パターン%d(Max%d)"), number,
                          pattern, static_cast<int>(cellCount)),
               Msg_Translate("※ディレイが設定されていた場合は、↓の位置とは異なります"), Interp_DescribeLocation());
}


// Divisions are checked before anything loads: fewer than one each way is
// raised to one (test play says so), and a picture whose cells would pass the
// cell or sprite limits is refused with its report.
bool DivisionsFit(int32_t number, int32_t& columnsArg, int32_t& rowsArg) {
    if (columnsArg < 1 || rowsArg < 1) {
        // The report appears only in test play, but the raise to one below happens in every run.
        if (g_TestPlay)
            Err_Report(true,
                       Fmt_Format(Msg_Translate("[ﾃｽﾄ時専用ｴﾗｰ] ﾋﾟｸﾁｬ %d が分割数(ｻｲｽﾞ)0以下です！ > 横%d 縦%d"), number,
                                  columnsArg, rowsArg),
                       Msg_Translate("ディレイを使用していた場合は↓と位置が変わることがあります"),
                       Interp_DescribeLocation());
        columnsArg = std::max(columnsArg, 1);
        rowsArg = std::max(rowsArg, 1);
    }
    // Multiplied in 64 bits so that large divisions such as 100000 by 100000 cannot overflow
    // before the check.
    const int64_t cellCount = int64_t{columnsArg} * rowsArg;
    // Example: 100 by 100 gives 10000 and is refused; 99 by 101 gives 9999 and passes.
    if (cellCount >= kMaxCells) {
        Err_Report(true,
                   Fmt_Format(Msg_Translate("【エラー】ﾋﾟｸﾁｬ %d の分割数が10000個以上です！ > 横%d 縦%d"), number,
                              columnsArg, rowsArg),
                   Msg_Translate("このピクチャは表示されません。分割数は1万個以内にしてください！"),
                   Interp_DescribeLocation());
        return false;
    }
    // Handles already taken by other pictures leave less room, so the same divisions can pass or
    // fail depending on what is on screen.
    if (KitGraph_GetHandleCount() + cellCount >= kMaxHandles) {
        Err_Report(true,
                   Msg_Translate("総スプライト数が32000を超えました！　これ以上は正常に表示されません。"
                                 "表示中のピクチャや、ピクチャの分割数を減らしてください"),
                   Interp_DescribeLocation(), "");
        return false;
    }
    return true;
}

}  // namespace

// Tone packs three parts: the value divided by 65536, the next 256s, and the low byte. Example:
// 100 * 65536 + 100 * 256 + 100 gives parts 100, 100, 100 and outputs 0, 0, 0. A part of 150 gives
// 50 * 255 / 100 = 127 after truncation.
void Picture_DecodeTone(int32_t tone, int32_t out[3]) {
    const int32_t parts[3] = {tone / 65536, (tone % 65536) / 256, tone % 256};
    // Times 2.55 in exact integers: 0 gives -255 and 200 gives 255, which the
    // floating-point product misses by one.
    for (int c = 0; c < 3; ++c) out[c] = (parts[c] - 100) * 255 / 100;
}

void Picture_AnchorOffset(int anchor, int32_t w, int32_t h, int32_t* dx, int32_t* dy) {
    // Each row gives the share of width and height for one anchor: 0 is none, 1 is half, 2 is the
    // whole size.
    static const int kShares[7][2] = {{0, 0}, {1, 1}, {0, 2}, {2, 0}, {2, 2}, {1, 0}, {1, 2}};
    // An anchor outside 0 to 6 falls back to row 0, giving a zero offset.
    const int* s = anchor >= 0 && anchor <= 6 ? kShares[anchor] : kShares[0];
    // Example: anchor 1 with a 64 by 33 cell gives dx 32 and dy 16, since the integer half of 33
    // is 16.
    auto part = [](int share, int32_t size) { return share == 0 ? 0 : share == 1 ? size / 2 : size; };
    *dx = part(s[0], w);
    *dy = part(s[1], h);
}

// Shape codes written: 0 square, 1 line, 2 circle, 3 triangle, 4 and 5 the X and Y gradients.
// Returns false only for a name matching none of these; the triangle and gradient set param, and
// other outputs are left as the caller had them.
bool Picture_ParseShape(const std::string& name, int32_t* shape, int32_t* param, int32_t* filled, bool* badTriangle) {
    *badTriangle = false;
    // FRAME may stand anywhere in the name; when it is absent *filled is left untouched, so the
    // caller's value (Show sets 1 first) stands.
    const bool frame = name.find("FRAME") != std::string::npos;
    if (StartsWith(name, "<SQUARE>")) {
        *shape = 0;
    } else if (StartsWith(name, "<LINE>")) {
        *shape = 1;
        return true;  // a line has no outline form
    } else if (StartsWith(name, "<CIRCLE>")) {
        *shape = 2;
    } else if (StartsWith(name, "<TRI-")) {
        *shape = 3;
        // Skips the five characters of "<TRI-" so the direction word is matched at the start.
        const std::string rest = name.substr(5);
        // An unknown direction still returns true with shape 3, leaving *param at its previous
        // value and only raising badTriangle.
        if (StartsWith(rest, "DOWN>")) *param = 1;
        else if (StartsWith(rest, "LEFT>")) *param = 2;
        else if (StartsWith(rest, "RIGHT>")) *param = 3;
        else if (StartsWith(rest, "UP>")) *param = 4;
        else *badTriangle = true;
    } else if ((StartsWith(name, "<GRADX-") || StartsWith(name, "<GRADY-")) && name.size() == 15) {
        *shape = name[5] == 'X' ? 4 : 5;
        // Example: "<GRADY-911-119>" has 15 characters; name[5] is 'Y' so shape is 5, and the
        // digits at 7 to 9 and 11 to 13 join into "911119", giving param 911119.
        const std::string digits = name.substr(7, 3) + name.substr(11, 3);
        *param = std::atoi(digits.c_str());
    } else {
        // Nothing but badTriangle (cleared above) has been written on this path.
        return false;
    }
    // Reached for square, circle, triangle and gradient, but never for a line, which returned
    // earlier.
    if (frame) *filled = 0;
    return true;
}

// Outputs are written only when the prefix and length test passes. Example:
// "<CUT/X10-50/Y0-20>pic.png" reads 10, 50, 0, 20, giving x 10, width 40, y 0, height 20, and rest
// "pic.png". A missing number reads as 0.
bool Picture_ParseCut(const std::string& name, int32_t* x, int32_t* w, int32_t* y, int32_t* h, std::string* rest) {
    // Names shorter than 14 characters are never taken as cuts, even with the prefix.
    if (!StartsWith(name, "<CUT/X") || name.size() < 14) return false;
    size_t pos = 6;
    const int32_t x1 = ReadNumber(name, pos);
    if (pos < name.size() && name[pos] == '-') ++pos;
    const int32_t x2 = ReadNumber(name, pos);
    // pos never passes the string's end because ReadNumber stays within it, so compare cannot go
    // out of range here.
    if (name.compare(pos, 2, "/Y") == 0) pos += 2;
    const int32_t y1 = ReadNumber(name, pos);
    if (pos < name.size() && name[pos] == '-') ++pos;
    const int32_t y2 = ReadNumber(name, pos);
    *x = x1;
    *w = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x2} - x1, INT32_MIN, INT32_MAX));
    *y = y1;
    *h = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y2} - y1, INT32_MIN, INT32_MAX));
    // The search starts after the numbers; without a closing '>' the whole name, prefix included,
    // is kept as the rest.
    const size_t close = name.find('>', pos);
    *rest = close == std::string::npos ? name : name.substr(close + 1);
    return true;
}

// A picture that follows the map keeps its position in map pixels: the
// display position is added when it starts following and taken off again
// when it stops (for relative positions).
void Game_Picture::ConvertPosition(int32_t blendWord, bool relative, double* x, double* y) {
    // The map's display position divided by 4 is the offset added or removed.
    const int32_t dx = g_Map.displayX / 4, dy = g_Map.displayY / 4;
    // Bit 0x100 of the blend word asks to follow the map. Example: display 400 gives dx 100, so an
    // absolute x of 10 becomes 110. A relative show on a picture already following skips the add,
    // since its start is already in map pixels and the offset would be counted twice.
    if (blendWord & 0x100) {
        if (!(relative && followsMap == 1)) {
            *x += dx;
            *y += dy;
        }
        followsMap = 1;
    } else if (followsMap == 1) {
        followsMap = 0;
        if (relative) {
            *x -= dx;
            *y -= dy;
        }
    }
}

// The cut becomes its part inside the loaded cell, at least one pixel, so the
// drawn part is never an empty or inverted rectangle; the cell takes its size.
void Game_Picture::ClampCut() {
    // Example with limit 32: cutX -10 and width 50 give end 40, from 0 and size 32; cutX 40 and
    // width 20 give from 31, end 32 and size 1.
    auto clampSpan = [](int32_t& from, int32_t& size, int32_t limit) {
        // The end is kept in 64 bits so that from plus size cannot overflow.
        const int64_t end = int64_t{from} + size;
        // A limit of 0 or less clamps from to 0 rather than to a negative bound.
        from = std::clamp(from, 0, std::max(limit - 1, 0));
        size = static_cast<int32_t>(std::clamp<int64_t>(end, int64_t{from} + 1, std::max(limit, from + 1)) - from);
    };
    clampSpan(cutX, cutWidth, cellWidth);
    clampSpan(cutY, cutHeight, cellHeight);
    // The cell shrinks to the cut, so later anchor offsets use the cut's size.
    cellWidth = std::min(cutWidth, cellWidth);
    cellHeight = std::min(cutHeight, cellHeight);
}

// Every show calls this before setting new targets, so a new transition begins from where the
// running one stands. corners chooses whether the four corners or x and y are moved; the other set
// is untouched.
void Game_Picture::AdvanceTransition(bool corners) {
    // Steps by the frames of one update and never goes below -1.
    framesLeft = std::max(framesLeft - g_FramesPerUpdate, -1);
    if (framesLeft > 0) {
        if (corners) {
            for (int i = 0; i < 4; ++i) {
                startCornerX[i] = std::trunc(Between(targetCornerX[i], startCornerX[i], framesLeft, framesTotal));
                startCornerY[i] = std::trunc(Between(targetCornerY[i], startCornerY[i], framesLeft, framesTotal));
            }
        } else {
            startX = std::trunc(Between(targetX, startX, framesLeft, framesTotal));
            startY = std::trunc(Between(targetY, startY, framesLeft, framesTotal));
        }
        startZoomX = Between(targetZoomX, startZoomX, framesLeft, framesTotal);
        startZoomY = Between(targetZoomY, startZoomY, framesLeft, framesTotal);
        // While frames remain, pattern, opacity and blend keep their start values; only position,
        // zoom, angle and tone move.
        startAngle = BetweenInt(targetAngle, startAngle, framesLeft, framesTotal);
        for (int c = 0; c < 3; ++c) startTone[c] = BetweenInt(targetTone[c], startTone[c], framesLeft, framesTotal);
        return;
    }
    // Finished or never started: every start takes its target at once.
    if (corners) {
        for (int i = 0; i < 4; ++i) {
            startCornerX[i] = targetCornerX[i];
            startCornerY[i] = targetCornerY[i];
        }
    } else {
        startX = targetX;
        startY = targetY;
    }
    startPattern = targetPattern;
    startOpacity = targetOpacity;
    startBlend = targetBlend;
    startZoomX = targetZoomX;
    startZoomY = targetZoomY;
    startAngle = targetAngle;
    for (int c = 0; c < 3; ++c) startTone[c] = targetTone[c];
}

// Returns false only when delay is below 1, so the caller runs the command now; true means the
// caller must return, whether the command was queued or dropped. queuedArgs and queuedTexts each
// gain one entry per queued command, so they stay the same length.
bool Game_Picture::Enqueue(int32_t delay, int32_t kind, std::vector<int32_t> args, std::string textArg) {
    if (delay < 1) return false;
    // Past the total of all queues a command is dropped, and the operation
    // that met it reports that once.
    if (g_Pictures.queued >= PICTURE_QUEUED_TOTAL_CAP) {
        // Returns true even when dropped so the caller does not run the command at once instead.
        ++g_PictureQueueRefusals;
        return true;
    }
    ++g_Pictures.queued;
    // Example: args {a, b} with delay 5 and kind K are stored as {5, K, a, b}.
    args.insert(args.begin(), {delay, kind});
    queuedArgs.push_back(std::move(args));
    // Each text entry is a list whose first item is the text; the watch line, when taken, is its
    // second.
    queuedTexts.push_back({std::move(textArg)});
    // In test play with the debug window open, the watch line of the queued
    // command goes with it.
    if (g_TestPlay && g_DebugWindowOpen >= 1) {
        // The watch operation is 1 for both move kinds, 2 for erase and 0 for every other kind.
        const int operation = kind == PICTURE_KIND_MOVE || kind == PICTURE_KIND_MOVE_CORNERS ? 1
                              : kind == PICTURE_KIND_ERASE                                   ? 2
                                                                                             : 0;
        queuedTexts.back().push_back(TraceWatch(operation));
    }
    return true;
}

// name is changed in place: a cut prefix is stripped, so the caller stores only the remainder as
// its source.
bool Game_Picture::LoadFileSource(int32_t columnsArg, int32_t rowsArg, std::string& name) {
    std::string rest;
    // ParseCut writes the cut fields only when it matches, so a name without a cut leaves them as
    // Show set them.
    if (Picture_ParseCut(name, &cutX, &cutWidth, &cutY, &cutHeight, &rest)) {
        cutOn = 1;
        name = rest;
    }
    // A screenshot sets capture kind 2 and asks the screen for a capture; the image file is
    // reloaded only when the capture returns 1.
    if (StartsWith(name, "<SCREENSHOT>")) {
        captureKind = 2;
        g_Screen.screenCaptureRequest = 1;
        if (g_Screen.CaptureScreen(2) == 1) Picture_ReloadImageFile(name);
        // The load result is ignored here, so a screenshot show never fails at this step.
        LoadSource(columnsArg, rowsArg, name);
    } else if (!LoadSource(columnsArg, rowsArg, name)) {
        return false;
    }
    // Kept inside the cell and at least one pixel, so the drawn part is never
    // an empty or inverted rectangle.
    if (cutOn) ClampCut();
    return true;
}

// Runs now only when delay is below 1; otherwise the fourteen numbers and the name are queued. A
// failing step sets removed and returns before source or any target changes, though the reset
// flags, the removed work screen and a change to followsMap from ConvertPosition stay.
void Game_Picture::Show(int32_t columnsArg, int32_t rowsArg, int32_t x, int32_t y, int32_t pattern, int32_t opacity,
                        int32_t blendWord, int32_t frames, int32_t zoomX, int32_t zoomY, int32_t angle,
                        int32_t anchor, int32_t tone, int32_t delay, bool relative, int32_t kind, std::string name) {
    if (Enqueue(delay, kind,
                {columnsArg, rowsArg, x, y, pattern, opacity, blendWord, frames, zoomX, zoomY, angle, anchor, tone,
                 relative ? 1 : 0},
                name))
        return;
    const bool window = kind == PICTURE_KIND_WINDOW;
    // 1. A fresh start; any work screen of filters goes.
    removed = blank = erasing = isText = 0;
    isWindow = window ? 1 : 0;
    shapeFilled = 1;
    // -1 until LoadFileSource marks a screenshot with kind 2.
    captureKind = -1;
    cutOn = 0;
    RemoveWorkScreen();
    // The sampling mode is taken from the screen's setting at the time of the show.
    nearestSampling = g_Screen.nextPictureNearest;

    // 2. Divisions, checked before anything loads.
    if (!window) {
        // Windows skip the division check, since their image always loads as 3 by 3 and their
        // columns and rows are kept as a size.
        if (!DivisionsFit(number, columnsArg, rowsArg)) {
            removed = 1;
            return;
        }
    }

    // 3. Position and blend.
    double px = x, py = y;
    ConvertPosition(blendWord, relative, &px, &py);
    // The low four bits are the blend; 15 keeps the previous target blend.
    const int32_t blend = blendWord & 0xF;
    // Bit 0x200 sets the window piece mode.
    windowPieceMode = (blendWord & 0x200) ? 1 : 0;
    // Remembers whether a graphic was loaded before this show; 0 here marks a new picture in step
    // 15.
    previousGraphic = graphic;

    if (window) {
        // 4. A window: nine pieces of an image, or a drawn shape.
        freeTransform = 0;
        // An empty name also takes this path and goes to LoadSource.
        if (name.empty() || name[0] != '<') {
            if (!LoadSource(3, 3, name)) {
                removed = 1;
                return;
            }
        } else {
            bool badTriangle = false;
            // A name that matches no shape is reported and the picture removed.
            if (!Picture_ParseShape(name, &shape, &shapeParam, &shapeFilled, &badTriangle)) {
                Err_Report(true, std::string(Msg_Translate("[ピクチャ表示]対応する図形モードがありません　＞　")) + "FileName",
                           Msg_Translate("選択例一覧=>[<SQUARE><LINE><TRI-?\?>(?\?=UP/DOWN/LEFT/RIGHT) "
                                         "<CIRCLE><GRADX-999-000><GRADY-911-119>]"),
                           Interp_DescribeLocation());
                removed = 1;
                return;
            }
            // A bad triangle direction is reported, but the shape still shows as a triangle with
            // the previous shapeParam.
            if (badTriangle)
                Err_Report(true,
                           Msg_Translate("[ピクチャ表示] <TRI-?\?\?>で入力可能な?\?\?は DOWN,LEFT,RIGHT,UP のみです"),
                           name, Interp_DescribeLocation());
        }
    } else {
        // 5. A file, a capture, or a cut of either.
        if (!LoadFileSource(columnsArg, rowsArg, name)) {
            removed = 1;
            return;
        }
    }
    // 6.
    columns = columnsArg;
    rows = rowsArg;
    // 7. A movie shown again starts from its first frame, also when it comes
    // from the cache, where the load leaves it as it was (play fails on
    // anything that is no movie).
    if (KitMovie_Play(graphic, 1, 0) == 0) {
        KitMovie_Seek(graphic, 0);
        KitMovie_Play(graphic, 1, 0);
    }

    // 8-9. The name the picture lets go, and the one it takes.
    if (name != source) {
        if (!releaseName.empty()) {
            // The owner recorded is this picture's number.
            g_ReleasedImages[releaseName] = 1;
            g_ReleasedImageOwners[releaseName] = number;
        }
        // Leaving free transform: the corners are first advanced as AdvanceTransition would, then
        // their mean becomes the position. Example: corner x values 0, 100, 0, 100 give x 50.
        // Start and target are set equal so the position does not jump.
        if (freeTransform == 1) {
            freeTransform = 0;
            double sumX = 0, sumY = 0;
            for (int i = 0; i < 4; ++i) {
                if (framesLeft > 0) {
                    startCornerX[i] = std::trunc(Between(targetCornerX[i], startCornerX[i], framesLeft, framesTotal));
                    startCornerY[i] = std::trunc(Between(targetCornerY[i], startCornerY[i], framesLeft, framesTotal));
                } else {
                    startCornerX[i] = targetCornerX[i];
                    startCornerY[i] = targetCornerY[i];
                }
                sumX += startCornerX[i];
                sumY += startCornerY[i];
            }
            targetX = startX = sumX * 0.25;
            targetY = startY = sumY * 0.25;
        }
    }
    source = name;
    releaseName = source;
    // The image now shown is removed from the release table, so it is not let go while in use.
    if (!source.empty()) g_ReleasedImages.erase(source);

    // 10-13. Placement.
    AdvanceTransition(freeTransform == 1);
    startAnchor = targetAnchor;
    if (freeTransform == 0) {
        // A relative show adds the current start, which AdvanceTransition has just moved on.
        targetX = px + (relative ? startX : 0);
        targetY = py + (relative ? startY : 0);
        if (previousGraphic != 0) {
            // The picture stays where it is drawn when its anchor changes.
            int32_t oldX = 0, oldY = 0, newX = 0, newY = 0;
            // Example: old anchor 0, new anchor 1, cell 64 by 32, zoom 100: old (0, 0), new (32,
            // 16), so startX gains 32 and startY 16; at zoom 200 they gain 64 and 32.
            Picture_AnchorOffset(targetAnchor, cellWidth, cellHeight, &oldX, &oldY);
            Picture_AnchorOffset(anchor, cellWidth, cellHeight, &newX, &newY);
            startX -= std::trunc((oldX - newX) * startZoomX / 100.0);
            startY -= std::trunc((oldY - newY) * startZoomY / 100.0);
        }
    } else {
        // Free transform: an absolute show moves all corners so their truncated centre lands at
        // the given point, a relative one moves them by it. Example: corner x 0, 100, 0, 100 and x
        // 300 give centre 50, offset 250 and targets 250, 350, 250, 350.
        double sumX = 0, sumY = 0;
        for (int i = 0; i < 4; ++i) {
            sumX += startCornerX[i];
            sumY += startCornerY[i];
        }
        const double ox = relative ? px : px - std::trunc(sumX * 0.25);
        const double oy = relative ? py : py - std::trunc(sumY * 0.25);
        for (int i = 0; i < 4; ++i) {
            targetCornerX[i] = startCornerX[i] + ox;
            targetCornerY[i] = startCornerY[i] + oy;
        }
    }

    // 14. Targets.
    int32_t decoded[3] = {0, 0, 0};
    Picture_DecodeTone(tone, decoded);
    // PICTURE_KEEP in any of these arguments keeps the earlier target.
    if (pattern != PICTURE_KEEP) targetPattern = pattern;
    if (opacity != PICTURE_KEEP) targetOpacity = opacity;
    if (zoomX != PICTURE_KEEP) targetZoomX = zoomX;
    if (zoomY != PICTURE_KEEP) targetZoomY = zoomY;
    if (angle != PICTURE_KEEP) targetAngle = angle;
    if (blend != 15) targetBlend = blend;
    // The anchor is always replaced; it has no keep value.
    targetAnchor = static_cast<int16_t>(anchor);
    // With the keep-tone bit set, the decoded tone is discarded.
    if (!(tone & PICTURE_KEEP_TONE_BIT))
        for (int c = 0; c < 3; ++c) targetTone[c] = decoded[c];

    // 15. A new picture starts at its targets and fades in from nothing.
    if (previousGraphic == 0) {
        startAngle = targetAngle;
        startPattern = targetPattern;
        startX = px;
        startY = py;
        startOpacity = 0;
        startBlend = targetBlend;
        startZoomX = targetZoomX;
        startZoomY = targetZoomY;
        for (int c = 0; c < 3; ++c) startTone[c] = targetTone[c];
    }
    // Set in every case, since the start position was already shifted to the new anchor above.
    startAnchor = static_cast<int16_t>(anchor);
    previousCellWidth = cellWidth;
    previousCellHeight = cellHeight;

    // 16. More patterns than cells: reported, and no transition starts.
    if (!isText && !isWindow && !cells.empty() && static_cast<int64_t>(cells.size()) < targetPattern) {
        ReportPattern(number, targetPattern, cells.size());
        return;
    }
    // 17.
    loopOffsetX = loopOffsetY = 0;
    framesLeft = framesTotal = frames;
}

// Always queued as PICTURE_KIND_CORNERS with twenty numbers and the name; the kind argument is not
// used.
void Game_Picture::ShowEx(int32_t columnsArg, int32_t rowsArg, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t pattern, int32_t opacity,
                          int32_t blendWord, int32_t frames, int32_t zoomX, int32_t zoomY, int32_t angle,
                          int32_t anchor, int32_t tone, int32_t delay, bool relative, int32_t kind, std::string name) {
    if (Enqueue(delay, PICTURE_KIND_CORNERS,
                {columnsArg, rowsArg, x0, y0, x1, y1, x2, y2, x3, y3, pattern, opacity, blendWord, frames, zoomX,
                 zoomY, angle, anchor, tone, relative ? 1 : 0},
                name))
        return;
    (void)kind;
    removed = blank = erasing = isText = 0;
    isWindow = 0;
    shape = -1;
    captureKind = -1;
    cutOn = 0;
    nearestSampling = g_Screen.nextPictureNearest;
    // Entering free transform, corners are seeded from the last drawn rectangle: 0 left and top, 1
    // right and top, 2 left and bottom, 3 right and bottom. This happens before the division
    // check, so a refused show still seeds them.
    if (freeTransform == 0) {
        // Corners from the rectangle the picture was last drawn in.
        targetCornerX[0] = targetCornerX[2] = drawnLeft;
        targetCornerX[1] = targetCornerX[3] = drawnRight;
        targetCornerY[0] = targetCornerY[1] = drawnTop;
        targetCornerY[2] = targetCornerY[3] = drawnBottom;
    }

    if (!DivisionsFit(number, columnsArg, rowsArg)) {
        removed = 1;
        return;
    }

    // All four corners move by the same map offset.
    double cx[4] = {double(x0), double(x1), double(x2), double(x3)};
    double cy[4] = {double(y0), double(y1), double(y2), double(y3)};
    double ox = 0, oy = 0;
    ConvertPosition(blendWord, relative, &ox, &oy);
    for (int i = 0; i < 4; ++i) {
        cx[i] += ox;
        cy[i] += oy;
    }
    RemoveWorkScreen();
    const int32_t blend = blendWord & 0xF;
    previousGraphic = graphic;

    if (!LoadFileSource(columnsArg, rowsArg, name)) {
        removed = 1;
        return;
    }
    // Unlike Show, no corner folding: the picture stays in free transform.
    if (name != source && !releaseName.empty()) {
        g_ReleasedImages[releaseName] = 1;
        g_ReleasedImageOwners[releaseName] = number;
    }
    source = name;
    releaseName = source;
    if (!source.empty()) g_ReleasedImages.erase(source);

    AdvanceTransition(true);
    startAnchor = targetAnchor;
    if (previousGraphic != 0) {
        int32_t oldX = 0, oldY = 0, newX = 0, newY = 0;
        Picture_AnchorOffset(targetAnchor, cellWidth, cellHeight, &oldX, &oldY);
        Picture_AnchorOffset(anchor, cellWidth, cellHeight, &newX, &newY);
        startX -= std::trunc((oldX - newX) * startZoomX / 100.0);
        startY -= std::trunc((oldY - newY) * startZoomY / 100.0);
    }
    // A relative show adds each corner's current start.
    for (int i = 0; i < 4; ++i) {
        targetCornerX[i] = cx[i] + (relative ? startCornerX[i] : 0);
        targetCornerY[i] = cy[i] + (relative ? startCornerY[i] : 0);
    }

    int32_t decoded[3] = {0, 0, 0};
    Picture_DecodeTone(tone, decoded);
    if (pattern != PICTURE_KEEP) targetPattern = pattern;
    if (opacity != PICTURE_KEEP) targetOpacity = opacity;
    // From data version 312 on, angle and zoom are always reset to 0 and 100, and the arguments
    // are ignored.
    if (g_GameData.Value(VAL_DATA_VERSION) >= 312) {
        targetAngle = 0;
        targetZoomX = targetZoomY = 100.0;
    } else {
        if (zoomX != PICTURE_KEEP) targetZoomX = zoomX;
        if (zoomY != PICTURE_KEEP) targetZoomY = zoomY;
        if (angle != PICTURE_KEEP) targetAngle = angle;
    }
    if (blend != 15) targetBlend = blend;
    targetAnchor = static_cast<int16_t>(anchor);
    if (!(tone & PICTURE_KEEP_TONE_BIT))
        for (int c = 0; c < 3; ++c) targetTone[c] = decoded[c];

    // A new picture's corners start and end at the given points, replacing any relative target, so
    // only opacity changes over its frames.
    if (previousGraphic == 0) {
        for (int i = 0; i < 4; ++i) {
            startCornerX[i] = targetCornerX[i] = cx[i];
            startCornerY[i] = targetCornerY[i] = cy[i];
        }
        // An angle of PICTURE_KEEP starts at 0 here.
        startAngle = angle == PICTURE_KEEP ? 0 : angle;
        startPattern = targetPattern;
        startOpacity = 0;
        startBlend = targetBlend;
        startZoomX = targetZoomX;
        startZoomY = targetZoomY;
        for (int c = 0; c < 3; ++c) startTone[c] = targetTone[c];
    }
    startAnchor = static_cast<int16_t>(anchor);
    previousCellWidth = cellWidth;
    previousCellHeight = cellHeight;

    if (!cells.empty() && static_cast<int64_t>(cells.size()) < targetPattern) {
        ReportPattern(number, targetPattern, cells.size());
        return;
    }
    loopOffsetX = loopOffsetY = 0;
    framesLeft = framesTotal = frames;
    // Set last; the next ShowEx reads it to skip seeding, and Show reads it to fold the corners
    // back into a position.
    freeTransform = 1;
}

// Takes twelve numbers and the text; as in Show, the queued copy is replayed later with delay 0.
void Game_Picture::ShowText(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blendWord, int32_t frames,
                            int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone, int32_t delay,
                            bool relative, const Text_SharedString& textArg) {
    // Only a delayed show keeps a copy of the text in the queue.
    if (delay >= 1 && Enqueue(delay, PICTURE_KIND_TEXT,
                              {x, y, pattern, opacity, blendWord, frames, zoomX, zoomY, angle, anchor, tone,
                               relative ? 1 : 0},
                              textArg))
        return;
    removed = blank = erasing = 0;
    isText = 1;
    isWindow = 0;
    shape = -1;
    shapeFilled = 1;
    RemoveWorkScreen();
    captureKind = -1;
    cutOn = 0;
    nearestSampling = g_Screen.nextPictureNearest;

    double px = x, py = y;
    ConvertPosition(blendWord, relative, &px, &py);
    const int32_t blend = blendWord & 0xF;

    // Held by reference: the pictures of a range given one text hold one
    // copy, made (and charged) by the range.
    text.sourceText = textArg;
    // Cleared so nothing of the previous text's display carries over.
    text.lastText.clear();
    text.instant = 0;
    text.pointSampling = nearestSampling;

    // The old image name is marked released, but unlike Show no owner is recorded.
    if (!releaseName.empty()) g_ReleasedImages[releaseName] = 1;
    releaseName.clear();
    source.clear();
    previousGraphic = 0;
    graphic = 0;

    // Starts are all overwritten below, so the advance matters only for the relative targets that
    // follow.
    AdvanceTransition(false);
    startAnchor = targetAnchor;
    targetX = px + (relative ? startX : 0);
    targetY = py + (relative ? startY : 0);

    int32_t decoded[3] = {0, 0, 0};
    Picture_DecodeTone(tone, decoded);
    if (pattern != PICTURE_KEEP) targetPattern = pattern;
    if (opacity != PICTURE_KEEP) targetOpacity = opacity;
    if (zoomX != PICTURE_KEEP) targetZoomX = zoomX;
    if (zoomY != PICTURE_KEEP) targetZoomY = zoomY;
    if (angle != PICTURE_KEEP) targetAngle = angle;
    if (blend != 15) targetBlend = blend;
    targetAnchor = static_cast<int16_t>(anchor);
    if (!(tone & PICTURE_KEEP_TONE_BIT))
        for (int c = 0; c < 3; ++c) targetTone[c] = decoded[c];

    // Every text show starts like a new picture.
    startAngle = targetAngle;
    startPattern = targetPattern;
    startX = px;
    startY = py;
    startOpacity = 0;
    startBlend = targetBlend;
    startZoomX = targetZoomX;
    startZoomY = targetZoomY;
    startAnchor = static_cast<int16_t>(anchor);
    for (int c = 0; c < 3; ++c) startTone[c] = targetTone[c];

    framesLeft = framesTotal = frames;

    // The text's origin follows the start position just set.
    text.originX = static_cast<float>(startX);
    text.originY = static_cast<float>(startY);
    text.revealSpeed = g_Screen.textSpeed;
    int w = 0, h = 0;
    // The measured size becomes the cell size, so anchors and cuts use the text's extent.
    text.Measure(&w, &h);
    cellWidth = previousCellWidth = w;
    cellHeight = previousCellHeight = h;
    loopOffsetX = loopOffsetY = 0;
}
