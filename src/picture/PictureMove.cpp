// Moving a shown picture: position, pattern, opacity, blend, zoom, angle and
// tone over a number of frames (Move), or its four free corners (MoveEx). A
// move with a delay only joins the picture's queue.
#include <algorithm>
#include <cmath>

#include "catalog/MessageCatalog.h"
#include "interpreter/ScriptPosition.h"
#include "picture/GamePicture.h"
#include "platform/Format.h"
#include "shell/ErrorReporter.h"
#include "shell/ShellGlobals.h"

namespace {

double Between(double target, double start, int32_t left, int32_t total) {
    return target + (start - target) * left / std::max(1, total);
}

int32_t BetweenInt(int32_t target, int32_t start, int32_t left, int32_t total) {
    return static_cast<int32_t>(target + (int64_t{start} - target) * left / std::max(1, total));
}

}  // namespace

// A new move starts from what shows now: whole pixels for the position and
// the corners, exact zoom, integer opacity, angle and tone.
void Game_Picture::RestartFromShown() {
    framesLeft = std::max(framesLeft - g_FramesPerUpdate, -1);
    if (framesLeft < 1) {
        if (freeTransform) {
            for (int i = 0; i < 4; ++i) {
                startCornerX[i] = targetCornerX[i];
                startCornerY[i] = targetCornerY[i];
            }
        } else {
            startX = targetX;
            startY = targetY;
        }
        startOpacity = targetOpacity;
        startZoomX = targetZoomX;
        startZoomY = targetZoomY;
        startAngle = targetAngle;
        for (int c = 0; c < 3; ++c) startTone[c] = targetTone[c];
        return;
    }
    startX = std::trunc(Between(targetX, startX, framesLeft, framesTotal));
    startY = std::trunc(Between(targetY, startY, framesLeft, framesTotal));
    if (freeTransform) {
        for (int i = 0; i < 4; ++i) {
            startCornerX[i] = std::trunc(Between(targetCornerX[i], startCornerX[i], framesLeft, framesTotal));
            startCornerY[i] = std::trunc(Between(targetCornerY[i], startCornerY[i], framesLeft, framesTotal));
        }
    }
    startOpacity = BetweenInt(targetOpacity, startOpacity, framesLeft, framesTotal);
    startZoomX = Between(targetZoomX, startZoomX, framesLeft, framesTotal);
    startZoomY = Between(targetZoomY, startZoomY, framesLeft, framesTotal);
    startAngle = BetweenInt(targetAngle, startAngle, framesLeft, framesTotal);
    for (int c = 0; c < 3; ++c) startTone[c] = BetweenInt(targetTone[c], startTone[c], framesLeft, framesTotal);
}

// The targets every move sets alike, then the pattern check. False after the
// reported error: the move's frames are then not started.
bool Game_Picture::TakeMoveTargets(int32_t pattern, int32_t opacity, int32_t blend, int32_t zoomX, int32_t zoomY,
                                   int32_t angle, int32_t tone) {
    if (pattern != PICTURE_KEEP) targetPattern = pattern;
    if (opacity != PICTURE_KEEP) targetOpacity = opacity;
    if (blend != 15) targetBlend = blend;
    if (zoomX != PICTURE_KEEP && zoomY != PICTURE_KEEP) {
        targetZoomX = zoomX;
        targetZoomY = zoomY;
    }
    if (angle != PICTURE_KEEP) targetAngle = angle;
    if (!(tone & PICTURE_KEEP_TONE_BIT)) Picture_DecodeTone(tone, targetTone);
    if (isText) {
        int w = 0, h = 0;
        text.Measure(&w, &h);
        cellWidth = w;
        cellHeight = h;
    }
    if (!isText && !isWindow && !cells.empty() && static_cast<int64_t>(cells.size()) < targetPattern) {
        Err_Report(true,
                   Fmt_Format(Msg_Translate("ｴﾗｰ【ピクチャ】パターン番号が大きすぎます！ >ID%d パターン%d(Max%d)"),
                              number, targetPattern, static_cast<int>(cells.size())),
                   Msg_Translate("※ディレイが設定されていた場合は、↓の位置とは異なります"), Interp_DescribeLocation());
        return false;
    }
    return true;
}

void Game_Picture::Move(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blend, int32_t frames,
                        int32_t zoomX, int32_t zoomY, int32_t angle, int32_t tone, int32_t delay, bool relative) {
    if (Enqueue(delay, PICTURE_KIND_MOVE,
                {x, y, pattern, opacity, blend, frames, zoomX, zoomY, angle, tone, relative ? 1 : 0}, std::string()))
        return;
    RestartFromShown();
    startAnchor = targetAnchor;
    if (!freeTransform) {
        targetX = x + (relative ? startX : 0);
        targetY = y + (relative ? startY : 0);
    } else {
        // The corner figure keeps its shape: shifted, or centred on (x, y).
        double dx = x, dy = y;
        if (!relative) {
            double sumX = 0, sumY = 0;
            for (int i = 0; i < 4; ++i) {
                sumX += startCornerX[i];
                sumY += startCornerY[i];
            }
            dx = x - std::trunc(sumX * 0.25);
            dy = y - std::trunc(sumY * 0.25);
        }
        for (int i = 0; i < 4; ++i) {
            targetCornerX[i] = startCornerX[i] + dx;
            targetCornerY[i] = startCornerY[i] + dy;
        }
    }
    if (!TakeMoveTargets(pattern, opacity, blend, zoomX, zoomY, angle, tone)) return;
    framesLeft = framesTotal = frames;
}

void Game_Picture::MoveEx(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                          int32_t y3, int32_t pattern, int32_t opacity, int32_t blend, int32_t frames, int32_t zoomX,
                          int32_t zoomY, int32_t angle, int32_t tone, int32_t delay, bool relative) {
    if (Enqueue(delay, PICTURE_KIND_MOVE_CORNERS,
                {x0, y0, x1, y1, x2, y2, x3, y3, pattern, opacity, blend, frames, zoomX, zoomY, angle, tone,
                 relative ? 1 : 0},
                std::string()))
        return;
    if (isText || isWindow) {
        Move(x0, y0, pattern, opacity, blend, frames, zoomX, zoomY, angle, tone, 0, relative);
        return;
    }
    if (!freeTransform) {
        // Corners from the rectangle the picture occupies now, in whole
        // pixels, so the corner move starts where the picture stands.
        const double h = g_ScreenScale == 1 ? 0.5 : 0.0;
        auto edges = [&](double x, double y, int anchor, double w, double hh, double zx, double zy, double out[4]) {
            double ax = 0, ay = 0;
            Picture_AnchorShare(anchor, &ax, &ay);
            out[0] = x - ax * w * zx / 100.0;
            out[1] = y - ay * hh * zy / 100.0;
            out[2] = out[0] + w * zx / 100.0 + h;
            out[3] = out[1] + hh * zy / 100.0 + h;
        };
        double e[4];
        edges(targetX, targetY, targetAnchor, cellWidth, cellHeight, targetZoomX, targetZoomY, e);
        if (framesLeft != -1) {
            double s[4];
            edges(startX, startY, startAnchor, previousCellWidth, previousCellHeight, startZoomX, startZoomY, s);
            const double r = std::max(0, framesLeft), t = std::max(1, framesTotal);
            for (int k = 0; k < 4; ++k) e[k] = e[k] + (s[k] - e[k]) * r / t;
        }
        const double left = std::trunc(e[0]), top = std::trunc(e[1]);
        const double right = std::trunc(e[2]), bottom = std::trunc(e[3]);
        const double cx[4] = {left, right, left, right}, cy[4] = {top, top, bottom, bottom};
        for (int i = 0; i < 4; ++i) {
            // Inside a running move the start is the rectangle shown now too,
            // rather than corners a plain move never kept up to date.
            targetCornerX[i] = startCornerX[i] = cx[i];
            targetCornerY[i] = startCornerY[i] = cy[i];
        }
    }
    const uint8_t wasFree = freeTransform;
    freeTransform = 1;  // the start values are taken as for corners
    RestartFromShown();
    freeTransform = wasFree;
    startAnchor = targetAnchor;
    const int32_t c[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    for (int i = 0; i < 4; ++i) {
        targetCornerX[i] = c[2 * i] + (relative ? startCornerX[i] : 0);
        targetCornerY[i] = c[2 * i + 1] + (relative ? startCornerY[i] : 0);
    }
    if (!TakeMoveTargets(pattern, opacity, blend, zoomX, zoomY, angle, tone)) return;
    framesLeft = framesTotal = frames;
    freeTransform = 1;
}
