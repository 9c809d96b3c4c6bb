// Drawing one picture: what it shows at this moment (its transition and its
// running effects), where (anchor, zoom, angle, free corners, the map it
// follows), and the kit calls that put it on screen. Colours brighter than
// the image are drawn as a second, additive pass of the excess.
#include <algorithm>
#include <cmath>

#include "gamedata/GameData.h"
#include "map/GameMap.h"
#include "picture/EffectMath.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/ScreenMask.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "shell/ShellGlobals.h"

namespace {

// The value of pi the angles of saved games were always turned with.
constexpr double kPi = 3.1415926535;
// Layout values are computed from positions moved this far right and down, so
// that truncating them floors the fractions anchors and zooms add.
constexpr double kShift = 10000.0;

// A layout value as a whole number, truncated; held to a billion so that
// script positions of any size stay representable after the draw scale.
int32_t Whole(double v) { return static_cast<int32_t>(std::trunc(std::clamp(v, -1e9, 1e9))); }

// Looks up the kit's blend mode for the picture's blend setting. Only 0..4 index the table; any
// other value, negative or large, falls back to the same mode that setting 0 uses.
int KitBlend(int32_t blend) {
    static const int kModes[5] = {1, 2, 3, 11, 10};
    return blend >= 0 && blend <= 4 ? kModes[blend] : 1;
}

// These are short local names for the shared effect helpers, so the sums below read the same as in
// the effect command code that fills these members.
constexpr auto Channel = Effect_Channel;
constexpr auto Current = Effect_Current;

// What the running effects add to one drawing.
struct EffectState {
    // There is one offset each for red, green and blue. It is added to the tone both in the main
    // brightness and in the brightness of the excess pass.
    int32_t colour[3] = {0, 0, 0};  // brightness offsets
    // These are game pixels added to every drawn coordinate after layout, the map shift and
    // wrapping.
    int32_t shiftX = 0, shiftY = 0;
    // This is the screen point the point zoom scales distances about. A percent of 100 means no
    // point zoom, and the percent also multiplies the scale of turned and text drawings.
    int32_t pointX = 0, pointY = 0, pointPercent = 100;
};

}  // namespace

// Returns the share of the width and height that lies left of and above the anchor point. Anchor 1
// gives 0.5, 0.5, so the position is the centre; anchor 4 gives 1, 1, the bottom-right corner.
// Anchors outside 0..6 use anchor 0, the top-left.
void Picture_AnchorShare(int anchor, double* ax, double* ay) {
    static const double kShares[7][2] = {{0, 0}, {0.5, 0.5}, {0, 1}, {1, 0}, {1, 1}, {0.5, 0}, {0.5, 1}};
    const double* s = anchor >= 0 && anchor <= 6 ? kShares[anchor] : kShares[0];
    *ax = s[0];
    *ay = s[1];
}

// Computes the layout by mixing start and target values by frames left, then adds effects and the
// map. It writes the drawn rectangle, corners, opacity and text origin back into members, and
// calls the kit only when render is nonzero.
void Game_Picture::Draw(int render) {
    if (removed || blank) return;
    // The total is raised to 1 in the member itself, so every division by T in the mixes below has
    // a nonzero divisor.
    if (framesTotal < 1) framesTotal = 1;
    // A fading picture holds still where its move ends.
    if (erasing) {
        // Once start equals target, mix returns the target whatever r is. During an erase, only
        // the opacity fade below still changes.
        for (int i = 0; i < 4; ++i) {
            startCornerX[i] = targetCornerX[i];
            startCornerY[i] = targetCornerY[i];
        }
        startX = targetX;
        startY = targetY;
        startZoomX = targetZoomX;
        startZoomY = targetZoomY;
        startAngle = targetAngle;
    }
    // r is held at 0 or above, so an overrun frame count never pushes past the target. Example:
    // target 100, start 0, r 1, T 4 gives 100 + (0 - 100) * 1 / 4 = 75.
    const int32_t r = std::max(0, framesLeft), T = framesTotal;
    auto mix = [r, T](double target, double start) { return target + (start - target) * r / T; };
    // Same mix in 64-bit integers, truncating toward zero. Example: target 10, start 0, r 1, T 3
    // gives 10 + (-10) / 3 = 10 - 3 = 7.
    auto mixInt = [r, T](int32_t target, int32_t start) {
        return static_cast<int32_t>(target + (int64_t{start} - target) * r / T);
    };

    // Positions and corners are cut to whole pixels before any mixing, so fractional script
    // positions never move the image by a fraction.
    double tx = std::trunc(targetX), sx = std::trunc(startX), ty = std::trunc(targetY), sy = std::trunc(startY);
    double tcx[4], scx[4], tcy[4], scy[4];
    for (int i = 0; i < 4; ++i) {
        tcx[i] = std::trunc(targetCornerX[i]);
        scx[i] = std::trunc(startCornerX[i]);
        tcy[i] = std::trunc(targetCornerY[i]);
        scy[i] = std::trunc(startCornerY[i]);
    }
    // These locals receive the effect changes, so the effects alter only this drawing and never
    // the stored zoom, angle or opacity.
    double tzx = targetZoomX, szx = startZoomX, tzy = targetZoomY, szy = startZoomY;
    int32_t tAngle = targetAngle, sAngle = startAngle, tOpacity = targetOpacity, sOpacity = startOpacity;

    // Effects.
    EffectState fx;
    for (int c = 0; c < 3; ++c) {
        double o = 0;
        // The flash fades out linearly. A stored channel of 200 with all frames left adds 2.55 *
        // 100 * 2 = 510, falling toward 0. The max guards a zero total.
        if (fx0FramesLeft >= 1)
            o = std::trunc(2.55 * (Channel(fx0Colour, c) - 100) * 2 * fx0FramesLeft / std::max(1, fx0FramesTotal));
        if (fx17FramesLeft >= 1) {
            // Rises to full strength halfway, then falls; a total of 1 has no
            // halfway and adds nothing.
            const int32_t h = fx17FramesTotal / 2;
            if (h != 0) {
                // Example: total 10 gives h 5. With 5 left f is 1, with 8 left (5 - 3) / 5 = 0.4,
                // and with 10 left f is 0.
                const double f = static_cast<double>(h - std::abs(fx17FramesLeft - h)) / h;
                o = std::trunc(f * 2.55 * (Channel(fx17Colour, c) - 100) + o);
            }
        }
        // Unlike the flash, the colour effect always applies. It gives the eased value while
        // frames remain and the target after, and a stored 100 adds nothing.
        const int32_t v = fx1FramesLeft < 1 ? Channel(fx1TargetColour, c)
                                            : Current(Channel(fx1TargetColour, c), Channel(fx1StartColour, c),
                                                      fx1FramesLeft, fx1FramesTotal);
        o = std::trunc(o + 2.55 * (v - 100) * 2);
        // Variant 0 scales by |phase - frames| / frames: full at phase 0, zero at phase equal to
        // frames. Variant 1 falls linearly as the phase rises. Other variants add nothing.
        if (fx5Frames >= 1 && (fx5Variant == 0 || fx5Variant == 1)) {
            const int32_t f = fx5Variant == 0 ? std::abs(fx5Phase - fx5Frames) : fx5Frames - fx5Phase;
            o = std::trunc(o + f * 2.55 * (Channel(fx5Colour, c) - 100) * 2 / fx5Frames);
        }
        fx.colour[c] = static_cast<int32_t>(o);
    }
    fx.shiftX = Current(fx2TargetA, fx2StartA, fx2FramesLeft, fx2FramesTotal);
    fx.shiftY = Current(fx2TargetB, fx2StartB, fx2FramesLeft, fx2FramesTotal);
    // The offset grows from 0 to fx3A while the period is below P, then falls back. Example: A 10,
    // P 4 gives f 2 → 5, f 6 → 10 - 10 * 2 / 4 = 5, f 8 → 0. An odd fx3C keeps the sign positive,
    // an even one flips it.
    if (fx3C >= 1 && fx3Frames != 0) {
        const int64_t P = fx3Frames, f = fx3Period, sign = fx3C % 2 == 1 ? 1 : -1;
        if (f < P) {
            fx.shiftX += static_cast<int32_t>(fx3A * f / P * sign);
            fx.shiftY += static_cast<int32_t>(fx3B * f / P * sign);
        } else {
            fx.shiftX += static_cast<int32_t>((fx3A - fx3A * (f - P) / P) * sign);
            fx.shiftY += static_cast<int32_t>((fx3B - fx3B * (f - P) / P) * sign);
        }
    }
    // Skipped when both ends are 100, so pointPercent stays 100 and does not by itself trigger the
    // placement step further down.
    if (!(fx4TargetC == 100 && fx4StartC == 100)) {
        if (fx4FramesLeft < 1) {
            fx.pointX = fx4TargetA;
            fx.pointY = fx4TargetB;
            fx.pointPercent = fx4TargetC;
        } else {
            fx.pointX = Current(fx4TargetA, fx4StartA, fx4FramesLeft, fx4FramesTotal);
            fx.pointY = Current(fx4TargetB, fx4StartB, fx4FramesLeft, fx4FramesTotal);
            fx.pointPercent = Current(fx4TargetC, fx4StartC, fx4FramesLeft, fx4FramesTotal);
        }
    }
    // The eased percentages multiply both start and target zoom. Example: zoom 100 with an effect
    // of 150 is drawn at 150.
    if (updateFlags[0]) {
        const double mx = Current(fx12TargetA, fx12StartA, fx12FramesLeft, fx12FramesTotal) / 100.0;
        const double my = Current(fx12TargetB, fx12StartB, fx12FramesLeft, fx12FramesTotal) / 100.0;
        tzx *= mx;
        szx *= mx;
        tzy *= my;
        szy *= my;
    }
    // g peaks at frames when the period equals frames and is 0 at periods 0 and 2 * frames.
    // Example: fx7A 20, frames 10, period 5 gives g 5, so 10 zoom points are added. Because this
    // comes after the multiplier, it is not scaled.
    if (fx7Frames != 0 && fx7Period >= 0) {
        const int32_t g = fx7Frames - std::abs(fx7Period - fx7Frames);
        const double ax = std::trunc(static_cast<double>(g) * fx7A / fx7Frames);
        const double ay = std::trunc(static_cast<double>(g) * fx7B / fx7Frames);
        tzx += ax;
        szx += ax;
        tzy += ay;
        szy += ay;
    }
    // Angles are in tenths of a degree (theta is angle * pi / 1800), so 3600 is a full turn.
    if (updateFlags[1]) {
        const int32_t da = Current(fx13Target, fx13Start, fx13FramesLeft, fx13FramesTotal);
        const int32_t dop = Current(fx14Target, fx14Start, fx14FramesLeft, fx14FramesTotal);
        tAngle += da;
        sAngle += da;
        tOpacity += dop;
        sOpacity += dop;
    }
    // The offset is scaled by the shown zoom percent and turned by the shown angle, so the picture
    // swings about a point away from its position. Example: offset 30, 0 at zoom 200 and angle 0
    // adds 60 to X.
    if (updateFlags[2]) {
        const double ox = Current(fx11TargetA, fx11StartA, fx11FramesLeft, fx11FramesTotal);
        const double oy = Current(fx11TargetB, fx11StartB, fx11FramesLeft, fx11FramesTotal);
        const double th = mixInt(tAngle, sAngle) * kPi / 1800.0;
        const double zx = mix(tzx, szx), zy = mix(tzy, szy);
        const double X = std::trunc((ox * zx * std::cos(th) - oy * zy * std::sin(th)) / 100.0);
        const double Y = std::trunc((ox * zx * std::sin(th) + oy * zy * std::cos(th)) / 100.0);
        tx += X;
        sx += X;
        ty += Y;
        sy += Y;
        if (freeTransform)
            for (int i = 0; i < 4; ++i) {
                tcx[i] += X;
                scx[i] += X;
                tcy[i] += Y;
                scy[i] += Y;
            }
    }

    // Layout stays in game pixels and is multiplied by the scale s only at the kit calls.
    const int s = std::max(1, g_ScreenScale);
    const int32_t shownAngle = mixInt(tAngle, sAngle);
    const double theta = shownAngle * kPi / 1800.0;
    const double zoomX = mix(tzx, szx), zoomY = mix(tzy, szy);
    // Not turned only when both angles are equal and a whole number of turns, 0 and -3600
    // included. Angles 0 and 3600 count as turned while they differ.
    const bool turned = !(tAngle == sAngle && tAngle % 3600 == 0);
    double tax = 0, tay = 0, sax = 0, say = 0;
    Picture_AnchorShare(targetAnchor, &tax, &tay);
    Picture_AnchorShare(startAnchor, &sax, &say);

    // The text origin: the top-left corner of the text turned about the
    // anchor point, from the unshifted positions.
    double originX = 0, originY = 0;
    // The origin is kept in drawn pixels (times s) as a double, so it needs none of the shifting
    // the integer rectangle uses.
    if (isText) {
        auto corner = [&](double px, double py, double ax, double ay, double w, double h, double zx, double zy,
                          double* ox, double* oy) {
            const double dx = -ax * w * zx / 100.0, dy = -ay * h * zy / 100.0;
            *ox = px + dx * std::cos(theta) - dy * std::sin(theta);
            *oy = py + dy * std::cos(theta) + dx * std::sin(theta);
        };
        double tox = 0, toy = 0, sox = 0, soy = 0;
        corner(tx, ty, tax, tay, cellWidth, cellHeight, tzx, tzy, &tox, &toy);
        corner(sx, sy, sax, say, previousCellWidth, previousCellHeight, szx, szy, &sox, &soy);
        originX = mix(tox, sox) * s;
        originY = mix(toy, soy) * s;
    }

    // The anchored rectangle, from the shifted positions.
    tx += kShift;
    sx += kShift;
    ty += kShift;
    sy += kShift;
    // Windows lay out by columns and rows rather than cell size, and their previous size is taken
    // to equal the current one.
    const double w = isWindow ? columns : cellWidth, h = isWindow ? rows : cellHeight;
    const double prevW = isWindow ? w : previousCellWidth, prevH = isWindow ? h : previousCellHeight;
    // Example: position 200, anchor share 0.5, width 64, zoom 100 gives a left of 168. Thanks to
    // the shift, a left of -10.5 becomes 9989.5, is cut to 9989, and is unshifted to -11: a floor,
    // not -10.
    const double left = mix(tx - tax * w * tzx / 100.0, sx - sax * prevW * szx / 100.0);
    const double top = mix(ty - tay * h * tzy / 100.0, sy - say * prevH * szy / 100.0);
    int32_t x1 = Whole(left);
    // The far edge is taken from the already whole near edge, so the drawn width is always the
    // truncated w * zoom whatever fraction the near edge lost.
    int32_t x2 = Whole(x1 + w * zoomX / 100.0);
    int32_t y1 = Whole(top);
    int32_t y2 = Whole(static_cast<float>(y1 + h * zoomY / 100.0));
    // A turned image is drawn about the centre of that rectangle.
    double pointX = mix(tx + (0.5 - tax) * w * tzx / 100.0, sx + (0.5 - sax) * prevW * szx / 100.0);
    double pointY = mix(ty + (0.5 - tay) * h * tzy / 100.0, sy + (0.5 - say) * prevH * szy / 100.0);
    const int32_t shift = static_cast<int32_t>(kShift);
    x1 -= shift;
    x2 -= shift;
    y1 -= shift;
    y2 -= shift;
    pointX -= kShift;
    pointY -= kShift;
    // Plain windows get ordered edges because DrawWindow measures pieces from x1 and y1 inward.
    // Shapes keep their order so that a negative zoom mirrors them.
    if (isWindow && shape == -1) {
        if (x2 < x1) std::swap(x1, x2);
        if (y2 < y1) std::swap(y1, y2);
    }

    // Free corners: interpolated in whole pixels, turned about their centre,
    // then zoomed about it.
    int32_t cx[4] = {0, 0, 0, 0}, cy[4] = {0, 0, 0, 0};
    if (freeTransform) {
        int64_t sumX = 0, sumY = 0;
        for (int i = 0; i < 4; ++i) {
            cx[i] = mixInt(Whole(tcx[i]), Whole(scx[i]));
            cy[i] = mixInt(Whole(tcy[i]), Whole(scy[i]));
            sumX += cx[i];
            sumY += cy[i];
        }
        // The centre is the integer mean, truncated toward zero before turning. Example: corner X
        // values 0, 0, 1, 1 give 2 / 4 = 0.
        const double mx = static_cast<double>(sumX / 4), my = static_cast<double>(sumY / 4);
        for (int i = 0; i < 4; ++i) {
            const double dx = cx[i] - mx, dy = cy[i] - my;
            const double tx1 = std::trunc(mx + dx * std::cos(theta) - dy * std::sin(theta));
            const double ty1 = std::trunc(my + dy * std::cos(theta) + dx * std::sin(theta));
            cx[i] = Whole(mx + (tx1 - mx) * zoomX / 100.0);
            cy[i] = Whole(my + (ty1 - my) * zoomY / 100.0);
        }
    }

    // A picture on the map moves with it, and around a looping map.
    loopOffsetX = loopOffsetY = 0;
    if (followsMap) {
        // The map's display position divided by 4 is subtracted from every coordinate. The text
        // origin takes the same shift times s.
        const int32_t dx = g_Map.displayX / 4, dy = g_Map.displayY / 4;
        x1 -= dx;
        x2 -= dx;
        y1 -= dy;
        y2 -= dy;
        pointX -= dx;
        pointY -= dy;
        for (int i = 0; i < 4; ++i) {
            cx[i] -= dx;
            cy[i] -= dy;
        }
        originX -= g_Map.displayX * s / 4;
        originY -= g_Map.displayY * s / 4;
        // Size is the map's extent in pixels. Low is minus half the margin when the map is
        // narrower than the screen, else 0. The lead is the corner centre, the text origin or the
        // near edge. Example: size 320, screen 320, lead -400: the first pass gives -80, the
        // second 240.
        auto wrap = [&](bool horizontal) {
            const int32_t size = (horizontal ? g_Map.GetWidth() : g_Map.GetHeight()) * g_TileSize;
            const int32_t screen = horizontal ? g_ScreenWidth : g_ScreenHeight;
            const int32_t low = -std::max(0, (screen - size) / 2);
            int32_t* c = horizontal ? cx : cy;
            int32_t& a = horizontal ? x1 : y1;
            int32_t& b = horizontal ? x2 : y2;
            double& point = horizontal ? pointX : pointY;
            double& origin = horizontal ? originX : originY;
            int32_t& offset = horizontal ? loopOffsetX : loopOffsetY;
            auto lead = [&]() -> double {
                if (freeTransform) return static_cast<double>((int64_t{c[0]} + c[1] + c[2] + c[3]) / 4);
                return isText ? origin : a;
            };
            auto move = [&](int32_t by) {
                a += by;
                b += by;
                point += by;
                for (int i = 0; i < 4; ++i) c[i] += by;
                origin += static_cast<double>(by) * s;
                offset += by;
            };
            for (int pass = 0; pass < 2; ++pass) {
                if (lead() < low) move(size);
                if (lead() > screen) move(-size);
            }
        };
        if (g_Map.loopX) wrap(true);
        if (g_Map.loopY) wrap(false);
    }

    // The effect shift and the zoom about a screen point move the rectangle,
    // the free corners and the text origin; a turned image keeps its drawing
    // point (the point zoom only scales it).
    if (fx.shiftX != 0 || fx.shiftY != 0 || fx.pointPercent != 100) {
        const int64_t pct = fx.pointPercent;
        // Distances from the point scale by the percent, plus the shift. Example: percent 200,
        // point 100, v 150, shift 0 gives 150 + 100 * 50 / 100 = 200.
        auto place = [pct](int64_t v, int64_t offset, int64_t p) {
            return Whole(static_cast<double>(offset + v + (pct - 100) * (v - p) / 100));
        };
        x1 = place(x1, fx.shiftX, fx.pointX);
        x2 = place(x2, fx.shiftX, fx.pointX);
        y1 = place(y1, fx.shiftY, fx.pointY);
        y2 = place(y2, fx.shiftY, fx.pointY);
        for (int i = 0; i < 4; ++i) {
            cx[i] = place(cx[i], fx.shiftX, fx.pointX);
            cy[i] = place(cy[i], fx.shiftY, fx.pointY);
        }
        originX = std::trunc(fx.shiftX * s + originX + (pct - 100) * (originX - fx.pointX * s) / 100.0);
        originY = std::trunc(fx.shiftY * s + originY + (pct - 100) * (originY - fx.pointY * s) / 100.0);
    }

    // These are the final game-pixel edges after effects and map movement, stored even if the
    // picture then turns out to draw nothing.
    drawnLeft = x1;
    drawnRight = x2;
    drawnTop = y1;
    drawnBottom = y2;
    if (freeTransform) {
        // Read back by the queries in these orders.
        const int xOrder[4] = {0, 2, 1, 3};
        for (int i = 0; i < 4; ++i) {
            drawnCornerX[i] = cx[xOrder[i]];
            drawnCornerY[i] = cy[i];
        }
    }
    if (isText) {
        text.originX = static_cast<float>(originX);
        text.originY = static_cast<float>(originY);
    }

    // The cell shown; a cell beyond the image's cells draws nothing.
    const bool image = !isText && !isWindow;
    // Cells count from 1. While the cells effect runs, its cell is capped at the cell count. With
    // no split cells, any cell of 1 or more draws the whole graphic.
    int32_t cell = targetPattern;
    if (fx8FramesTotal >= 1) cell = std::min(fx8Cell, static_cast<int32_t>(cells.size()));
    int32_t handle = graphic;
    if (image) {
        if (cell < 1) return;
        if (!cells.empty()) {
            if (static_cast<size_t>(cell) > cells.size()) return;
            handle = cells[static_cast<size_t>(cell) - 1];
        }
    }
    // A shown opacity below 1 returns before drawnOpacity is written, so that member keeps its
    // earlier value.
    if (mixInt(tOpacity, sOpacity) < 1) return;
    // The cull applies only to unturned, non-free images. It compares game pixels with the screen
    // size divided by s and allows 10 pixels above the top.
    if (image && !turned && !freeTransform &&
        (std::min(x1, x2) > g_ScreenWidth / s || std::min(y1, y2) > g_ScreenHeight / s || std::max(x1, x2) < 0 ||
         std::max(y1, y2) < -10))
        return;
    // With render 0 this call only updates the layout members and draws nothing.
    if (render == 0) return;

    // The mask is switched only while the screen mask is on: 1 enables it, 0 or -1 disables it,
    // and other modes leave the kit as it is.
    if (g_ScreenMask.maskOn == 1) {
        if (maskMode == 1) KitMask_SetEnabled(1);
        else if (maskMode == 0 || maskMode == -1) KitMask_SetEnabled(0);
    }
    if (nearestSampling == 1) KitDraw_SetSampleMode(0);
    // An erase fades from the target opacity by r / T. Example: opacity 200, r 5, T 10 gives 100.
    const int32_t opacity = static_cast<int32_t>(
        erasing ? std::trunc(static_cast<double>(tOpacity) * r / T) : std::trunc(mix(tOpacity, sOpacity)));
    drawnOpacity = opacity;
    // The kit gets 0..255, while drawnOpacity keeps the unclamped value.
    const int blendParam = std::clamp(opacity, 0, 255);
    int32_t shownTone[3];
    bool brighter = false;
    for (int c = 0; c < 3; ++c) {
        shownTone[c] = static_cast<int32_t>(std::trunc(mix(targetTone[c], startTone[c])));
        // The check uses both ends rather than the shown tone, so a tone above 0 at either end
        // runs the second pass even when its mixed brightness is 0.
        if (targetTone[c] + fx.colour[c] > 0 || startTone[c] + fx.colour[c] > 0) brighter = true;
    }
    // Pictures under the map take the screen tone's darkening like the map.
    int factor[3] = {255, 255, 255};
    // For negative-numbered pictures, with the data version value at 306 or more, a negative
    // screen tone darkens them. Tone -55 gives factor 200; positive tones leave 255.
    if (number < 0 && g_GameData.Value(VAL_DATA_VERSION) >= 306)
        for (int c = 0; c < 3; ++c) factor[c] = g_Screen.tone[c] > 0 ? 255 : 255 + g_Screen.tone[c];
    int bright[3];
    for (int c = 0; c < 3; ++c)
        bright[c] = std::max(0, std::min(255, 255 + shownTone[c] + fx.colour[c]) * factor[c] / 255);

    // Turned and text drawings scale here, because they keep their drawing point and the point
    // zoom only scales them.
    const double scaleX = zoomX / 100.0 * fx.pointPercent / 100.0;
    const double scaleY = zoomY / 100.0 * fx.pointPercent / 100.0;
    // One drawing routine serves both passes, so the excess pass covers exactly the same geometry.
    auto pass = [&]() {
        if (isText) {
            text.Render(true, theta, scaleX, scaleY);
            return;
        }
        if (isWindow) {
            if (shape == -1) DrawWindow(x1, y1, x2, y2, theta);
            else DrawShape(x1 * s, y1 * s, x2 * s, y2 * s);
            return;
        }
        int32_t part = -1;
        int32_t h0 = handle;
        // The cut rectangle is derived anew on each pass and deleted after it, so a second pass
        // draws from its own handle.
        if (cutOn) h0 = part = KitGraph_Derive(cutX, cutY, cutWidth, cutHeight, handle);
        if (h0 > 0) {
            if (freeTransform) {
                auto F = [s](int32_t v) { return static_cast<float>(v * s); };
                // The corners are handed to the kit in the order 0, 1, 3, 2 and scaled to drawn
                // pixels.
                KitDraw_GraphQuadF(F(cx[0]), F(cy[0]), F(cx[1]), F(cy[1]), F(cx[3]), F(cy[3]), F(cx[2]), F(cy[2]),
                                   h0, 1);
            } else if (!turned) {
                KitDraw_GraphStretched(x1 * s, y1 * s, x2 * s, y2 * s, h0, 1);
            } else if (g_GameData.Value(VAL_DATA_VERSION) >= 230) {
                KitDraw_GraphRotatedAtFast(static_cast<float>(pointX * s), static_cast<float>(pointY * s),
                                           cellWidth / 2.0f, cellHeight / 2.0f, static_cast<float>(scaleX * s),
                                           static_cast<float>(scaleY * s), static_cast<float>(theta), h0, 1);
            } else {
                // Older games turn with one scale: zoom X, or zoom Y where zoom X
                // is exactly 100.
                const double t = tzx == 100.0 ? tzy : tzx, st = szx == 100.0 ? szy : szx;
                // Example: zoom X 100 and Y 150 turn at 150; zoom X 80 turns at 80 whatever Y is.
                KitDraw_GraphRotatedF(static_cast<float>(pointX * s), static_cast<float>(pointY * s),
                                      mix(t, st) * fx.pointPercent / 100.0 * 0.01 * s, theta, h0, 1);
            }
        }
        if (part > 0) KitHandle_Delete(part, 0);
    };
    // The first pass uses the picture's blend and brightness up to 255. The second uses blend mode
    // 2 and only the tone above zero.
    KitDraw_SetBlendMode(KitBlend(targetBlend), blendParam);
    KitDraw_SetBright(bright[0], bright[1], bright[2]);
    pass();
    if (brighter) {
        KitDraw_SetBright(std::max(0, shownTone[0] + fx.colour[0]), std::max(0, shownTone[1] + fx.colour[1]),
                          std::max(0, shownTone[2] + fx.colour[2]));
        KitDraw_SetBlendMode(2, blendParam);
        pass();
    }
    // The blend and brightness are put back to their neutral values so the next drawing starts
    // from them.
    KitDraw_SetBlendMode(0, 255);
    KitDraw_SetBright(255, 255, 255);
    if (nearestSampling == 1) KitDraw_SetSampleMode(g_PictureSampleMode);
}

// Nine pieces of a skin: corners at their size, edges and centre stretched
// or tiled. Only the centre's tile pattern turns with the picture.
void Game_Picture::DrawWindow(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double angle) {
    // Needs nine cells in a 3 by 3 grid: 0, 2, 6 and 8 are corners, 1 and 7 the top and bottom
    // edges, 3 and 5 the sides, and 4 the centre.
    if (cells.size() < 9) return;
    const int s = std::max(1, g_ScreenScale);
    const int32_t cw = cellWidth, ch = cellHeight;
    auto stretch = [&](int cell, int32_t a, int32_t b, int32_t c, int32_t d) {
        KitDraw_GraphStretchedF(static_cast<float>(a * s), static_cast<float>(b * s), static_cast<float>(c * s),
                                static_cast<float>(d * s), cells[static_cast<size_t>(cell)], 1);
    };
    stretch(0, x1, y1, x1 + cw, y1 + ch);
    stretch(2, x2 - cw, y1, x2, y1 + ch);
    stretch(6, x1, y2 - ch, x1 + cw, y2);
    stretch(8, x2 - cw, y2 - ch, x2, y2);
    if (windowPieceMode == 0) {
        stretch(3, x1, y1 + ch, x1 + cw, y2 - ch);
        stretch(5, x2 - cw, y1 + ch, x2, y2 - ch);
        stretch(1, x1 + cw, y1, x2 - cw, y1 + ch);
        stretch(4, x1 + cw, y1 + ch, x2 - cw, y2 - ch);
        stretch(7, x1 + cw, y2 - ch, x2 - cw, y2);
        return;
    }
    // Tiling needs a positive cell size: the leftover below divides by it.
    if (cw < 1 || ch < 1) return;
    // Tiles centred on each edge: the pattern starts half a leftover in.
    const int32_t ex = ((x2 - cw - x1) % (2 * cw)) / 2, ey = ((y2 - ch - y1) % (2 * ch)) / 2;
    auto tile = [&](int cell, int32_t a, int32_t b, int32_t c, int32_t d, int32_t ox, int32_t oy, double th) {
        KitDraw_GraphTiled(a * s, b * s, c * s, d * s, ox, oy, s, th, cells[static_cast<size_t>(cell)], 1);
    };
    tile(3, x1, y1 + ch, x1 + cw, y2 - ch, 0, ey, 0.0);
    tile(5, x2 - cw, y1 + ch, x2, y2 - ch, 0, ey, 0.0);
    tile(1, x1 + cw, y1, x2 - cw, y1 + ch, ex, 0, 0.0);
    tile(4, x1 + cw, y1 + ch, x2 - cw, y2 - ch, ex, ey, angle);
    tile(7, x1 + cw, y2 - ch, x2 - cw, y2, ex, 0, 0.0);
}

// Shapes are white, so the picture's colour and brightness tint them. The
// rectangle is in drawn pixels and keeps its orientation (a negative zoom
// mirrors the shape).
void Game_Picture::DrawShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint32_t white = KitDraw_MakeColor(255, 255, 255);
    switch (shape) {
    case 0:
        KitDraw_Box(x1, y1, x2, y2, white, shapeFilled);
        break;
    case 1:
        KitDraw_Line(x1, y1, x2, y2, white, shapeFilled);
        break;
    case 2:
        // The radii are half of absolute spans, so a mirrored rectangle still gives positive
        // radii.
        KitDraw_Oval((x1 + x2) / 2, (y1 + y2) / 2, std::abs(x2 - x1) / 2, std::abs(y2 - y1) / 2, white, shapeFilled,
                     1);
        break;
    case 3: {
        const int32_t mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        // Param 1 points down to the middle of the bottom, 2 points left, 3 points right, 4 points
        // up. Any other param draws nothing.
        switch (shapeParam) {
        case 1: KitDraw_Triangle(x1, y1, x2, y1, mx, y2, white, shapeFilled); break;
        case 2: KitDraw_Triangle(x2, y1, x2, y2, x1, my, white, shapeFilled); break;
        case 3: KitDraw_Triangle(x1, y1, x1, y2, x2, my, white, shapeFilled); break;
        case 4: KitDraw_Triangle(x1, y2, x2, y2, mx, y1, white, shapeFilled); break;
        default: break;
        }
        break;
    }
    case 4:
    case 5: {
        // Six digits: start red, green, blue, end red, green, blue; each digit
        // d is the channel d x 29 (at most 255).
        int32_t from[3], to[3];
        for (int c = 0; c < 3; ++c) {
            auto digit = [this](int place) {
                int32_t v = std::max(shapeParam, 0);
                for (int k = 0; k < place; ++k) v /= 10;
                return v % 10;
            };
            // Example: 900090 goes from red 9 * 29 = 261, held to 255, to green 255. Negative
            // params count as 0.
            from[c] = std::min(255, digit(5 - c) * 29);
            to[c] = std::min(255, digit(2 - c) * 29);
        }
        const bool across = shape == 4;
        const int s = std::max(1, g_ScreenScale);
        const int32_t a = across ? x1 : y1, b = across ? x2 : y2;
        // There are n strips of s drawn pixels each; the coordinates here are already in drawn
        // pixels.
        const int64_t n = std::abs(int64_t{b} - a) / s;
        // One strip per game pixel; only the strips that can reach the
        // screen are sent.
        const int64_t limit = across ? g_ScreenWidth : g_ScreenHeight;
        // Strip i covers a + i * s to a + (i + 1) * s. The bounds keep a strip of margin on each
        // side and are held within 0..n.
        const int64_t first = std::clamp<int64_t>((-int64_t{a}) / s - 1, 0, n);
        const int64_t last = std::clamp<int64_t>((limit - a) / s + 1, 0, n);
        for (int64_t i = first; i < last; ++i) {
            int ch[3];
            // Example: from 255 to 0 with n 10, strip 5 is 255 - 1275 / 10 = 255 - 127 = 128.
            for (int c = 0; c < 3; ++c) ch[c] = static_cast<int>(from[c] - i * (from[c] - to[c]) / n);
            const int32_t p = static_cast<int32_t>(a + i * s);
            const uint32_t colour = KitDraw_MakeColor(ch[0], ch[1], ch[2]);
            if (across) KitDraw_Box(p, y1, p + s, y2, colour, 1);
            else KitDraw_Box(x1, p, x2, p + s, colour, 1);
        }
        // The closing box fills from the last whole strip to the far edge in the end colour,
        // covering a remainder of less than one game pixel.
        const int32_t end = static_cast<int32_t>(a + n * s);
        const uint32_t closing = KitDraw_MakeColor(to[0], to[1], to[2]);
        if (across) KitDraw_Box(end, y1, x2, y2, closing, 1);
        else KitDraw_Box(x1, end, x2, y2, closing, 1);
        break;
    }
    default:
        break;
    }
}
