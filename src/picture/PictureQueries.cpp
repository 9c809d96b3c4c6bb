// Reading pictures back: the numbered properties scripts store in variables,
// the text a text code shows, and the debug window's watch line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/PictureEffects.h"
#include "platform/Format.h"
#include "platform/audio/KitMovie.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

namespace {

// The value pi was always taken as for picture angles.
constexpr double kPi = 3.1415926535;
// An angle sum above this (2 pi less a margin) puts the point inside.
constexpr double kInsideSum = 6.233185307;

// Clamping first keeps the cast to int32 within range for any large double.
int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(std::clamp(v, -2147483648.0, 2147483647.0))); }

// Value shown now. A count of frames left below 0 counts as 0, so a finished move gives the
// target. Target 100, start 0, left 3, total 4 gives 75.
double ShownPair(double target, double start, int32_t left, int32_t total) {
    return (start - target) * std::max(0, left) / std::max(1, total) + target;
}

struct Point {
    double x, y;
};

// The angle at the mouse between the vectors to a and b. Lengths are taken
// whole; a point closer than a pixel to a corner adds nothing.
double AngleAt(Point m, Point a, Point b) {
    const double ax = a.x - m.x, ay = a.y - m.y, bx = b.x - m.x, by = b.y - m.y;
    const double la = std::trunc(std::hypot(ax, ay)), lb = std::trunc(std::hypot(bx, by));
    if (la <= 0 || lb <= 0) return 0;
    // Truncated lengths can push the ratio past ±1; the clamp keeps acos defined.
    return std::acos(std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0));
}

// Sums the angles the edges subtend at m. For a point inside a convex polygon the sum is 2 pi;
// outside it is smaller.
bool Inside(Point m, const Point* polygon, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += AngleAt(m, polygon[i], polygon[(i + 1) % n]);
    return sum > kInsideSum;
}

}  // namespace

int32_t Game_Picture::GetProperty(int index) {
    // Map scroll is taken out only for pictures that follow the map, at display / 4.
    const int32_t mx = followsMap ? g_Map.displayX / 4 : 0;
    const int32_t my = followsMap ? g_Map.displayY / 4 : 0;
    auto corner = [this](bool x, int i) {
        return x ? ShownPair(targetCornerX[i], startCornerX[i], framesLeft, framesTotal)
                 : ShownPair(targetCornerY[i], startCornerY[i], framesLeft, framesTotal);
    };
    auto position = [&](bool x) -> int32_t {
        const int32_t loop = x ? loopOffsetX : loopOffsetY;
        const int32_t m = x ? mx : my;
        if (freeTransform) {
            int64_t s = 0;
            // Each partial sum is truncated before the next corner is added, and the total is
            // divided by 4 with integer division.
            for (int i = 0; i < 4; ++i) s = Trunc(corner(x, i) + static_cast<double>(s));
            return static_cast<int32_t>(s / 4 + loop - m);
        }
        return Trunc((x ? ShownX() : ShownY()) - m + loop);
    };
    switch (index) {
    case 0: return position(true);
    case 1: return position(false);
    case 2: return isWindow ? Trunc(columns * targetZoomX / 100.0) : cellWidth;
    case 3: return isWindow ? Trunc(rows * targetZoomY / 100.0) : cellHeight;
    case 4: return targetPattern;
    case 5: return ShownOpacity();
    case 6: return ShownAngle();
    // The X zoom, unless it is exactly 100, in which case the Y zoom.
    case 7: return ShownZoomX() == 100.0 ? Trunc(ShownZoomY()) : Trunc(ShownZoomX());
    case 8: {
        if (removed) return 0;
        Draw(0);
        // Effect 13's angle at this frame, in integers: target 900, start 0, 1 of 4 frames left
        // gives 900 - 900 / 4 = 675.
        const int32_t fxAngle = static_cast<int32_t>(
            fx13Target - (int64_t{fx13Target} - fx13Start) * fx13FramesLeft / std::max(1, fx13FramesTotal));
        // Angles are in tenths of a degree: 900 gives pi / 2.
        const double theta = (ShownAngle() + static_cast<double>(fxAngle)) * kPi / 1800.0;
        const Point m{static_cast<double>(g_Input.mouseX), static_cast<double>(g_Input.mouseY)};
        // The turned or corner-based hit test applies only at data version 230 or later and never
        // to windows. Everything else uses the plain box below.
        if (g_GameData.Value(VAL_DATA_VERSION) >= 230 && !isWindow && (freeTransform || theta != 0)) {
            if (freeTransform) {
                const Point p[4] = {{drawnCornerX[0], drawnCornerY[0]},
                                    {drawnCornerX[2], drawnCornerY[1]},
                                    {drawnCornerX[3], drawnCornerY[3]},
                                    {drawnCornerX[1], drawnCornerY[2]}};
                // The quadrilateral is split along both diagonals into four triangles, and a hit
                // in any of them counts.
                const Point triangles[4][3] = {
                    {p[0], p[2], p[3]}, {p[0], p[1], p[2]}, {p[1], p[2], p[3]}, {p[3], p[0], p[1]}};
                for (const auto& t : triangles)
                    if (Inside(m, t, 3)) return 1;
                return 0;
            }
            // The box turns about its truncated centre.
            const double cx = std::trunc((drawnLeft + drawnRight) * 0.5);
            const double cy = std::trunc((drawnTop + drawnBottom) * 0.5);
            const Point box[4] = {
                {drawnLeft, drawnTop}, {drawnRight, drawnTop}, {drawnRight, drawnBottom}, {drawnLeft, drawnBottom}};
            Point turned[4];
            for (int i = 0; i < 4; ++i) {
                const double dx = box[i].x - cx, dy = box[i].y - cy;
                turned[i] = {cx + dx * std::cos(theta) - dy * std::sin(theta),
                             cy + dx * std::sin(theta) + dy * std::cos(theta)};
            }
            return Inside(m, turned, 4) ? 1 : 0;
        }
        double left, right, top, bottom;
        if (freeTransform) {
            // Sentinels that the first corner replaces.
            left = top = 999999;
            right = bottom = -999999;
            for (int i = 0; i < 4; ++i) {
                left = std::trunc(std::min(left, drawnCornerX[i]));
                right = std::trunc(std::max(right, drawnCornerX[i]));
                top = std::trunc(std::min(top, drawnCornerY[i]));
                bottom = std::trunc(std::max(bottom, drawnCornerY[i]));
            }
        } else {
            // Ordered, so a box drawn with left past right still tests.
            left = std::min(drawnLeft, drawnRight);
            right = std::max(drawnLeft, drawnRight);
            top = std::min(drawnTop, drawnBottom);
            bottom = std::max(drawnTop, drawnBottom);
        }
        // Edges are inclusive.
        return m.x >= left && m.x <= right && m.y >= top && m.y <= bottom ? 1 : 0;
    }
    case 9:
        if (removed) return 0;
        // An erasing picture counts only while its frames run.
        if (erasing) return framesLeft > 0 ? 1 : 0;
        return 1;
    case 10: {
        if (!isText) return -1;
        // How far the reveal reaches after this update; 1 once it covers the whole text.
        const double reach = std::trunc(text.revealProgress) + text.codeBytes -
                             g_FramesPerUpdate * text.revealSpeed / 30.0 + 1.0;
        return reach >= static_cast<double>(text.text.size()) ? 1 : 0;
    }
    case 11: return Trunc(ShownZoomX());
    case 12: return Trunc(ShownZoomY());
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: {
        if (!freeTransform) return -1;
        const int i = (index - 13) / 2;
        const bool x = (index - 13) % 2 == 0;
        return Trunc(corner(x, i) - (x ? mx : my));
    }
    case 21: {
        const int32_t at = KitMovie_Tell(graphic);
        // While the movie is not playing, a position within 24 of the length reports the length
        // itself.
        if (moviePlaying == 0) {
            const int32_t length = GetProperty(22);
            if (length > 0 && int64_t{length} - at <= 24) return length;
        }
        return at;
    }
    case 22: {
        // The frame time is at least 1. The length is total frames times frame time over 1000,
        // clamped to int32.
        const int64_t frameTime = std::max(1, KitMovie_GetFrameTime(graphic));
        const int64_t ms = int64_t{KitMovie_GetTotalFrames(graphic)} * frameTime / 1000;
        return static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
    }
    default: return -1;
    }
}

std::string Game_Picture::TraceWatch(int operation) const {
    // Empty unless the debug window is open and this number is watched. Operations other than 0, 1
    // and 2 leave only "/D".
    if (g_DebugWindowOpen < 1 || g_PictureWatchList.empty() || g_PictureWatchList.count(number) == 0) return {};
    std::string word;
    if (operation == 0) word = Msg_Translate("New");
    else if (operation == 1) word = Msg_Translate("Move");
    else if (operation == 2) word = Msg_Translate("Delete");
    word += "/D";
    std::string line = Fmt_Format(Msg_Translate("# PictureWatch=> %d <%s>"), number, word.c_str());
    line += "\r\n     -->[";
    if (g_RunningEventId != -1) line += Fmt_Format("MapEv%d/", g_RunningEventId);
    if (g_RunningCommonEventId != -1) line += Fmt_Format(Msg_Translate("ｺﾓﾝ%d/"), g_RunningCommonEventId);
    line += Fmt_Format(Msg_Translate("%d行]"), g_RunningLine);
    return line;
}

// The text up to the first NUL, from the text engine for text pictures and from the source
// otherwise.
std::string Picture_GetText(int32_t n) {
    const Game_Picture* p = Picture_Find(n);
    if (p == nullptr) return "<<NotFound>>";
    const std::string& whole = p->isText ? p->text.sourceText.get() : p->source;
    return whole.substr(0, whole.find('\0'));
}

bool Picture_Property(int32_t n, int property, int32_t* out) {
    Game_Picture* p = Picture_Find(n);
    if (p == nullptr) return false;
    *out = p->GetProperty(property);
    return true;
}
