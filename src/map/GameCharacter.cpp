/*
 * Moves and draws one map character. Its grid place x, y is in half tiles, with slideX, slideY in
 * pixels inside that cell, and pixelX, pixelY is the drawn place in quarter pixels, so the drawn
 * place lies on the grid when pixel equals 2·tile·x + 4·slide. Per frame, UpdateMotion eases pixel
 * toward that point, by jump interpolation or by StepTowardTarget. It also runs the walk pattern,
 * blink, shake and route timers. SlideByPixels moves the grid place itself and, for the hero,
 * scrolls g_Map's display via FollowCamera. The shared g_AnimThresholds table is adjusted once per
 * Character_ResetAnimThresholds.
 */
#include "map/GameCharacter.h"

#include <algorithm>
#include <cstdlib>

#include "catalog/MessageCatalog.h"
#include "interpreter/VarServices.h"
#include "map/GameMap.h"
#include "map/MapUnits.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "shell/ErrorReporter.h"

// The animation counter must exceed the entry picked by Character_TableIndex(animSpeed) before the
// pattern advances.
int32_t g_AnimThresholds[7] = {0, 6, 10, 16, 24, 60, 84};
bool g_AnimThresholdsAdjusted = false;

// Clearing the flag makes the next UpdateMotion decide the pattern-5 adjustment afresh, so it must
// follow any change of option 7.
void Character_ResetAnimThresholds() {
    const int32_t fresh[7] = {0, 6, 10, 16, 24, 60, 84};
    std::copy(fresh, fresh + 7, g_AnimThresholds);
    g_AnimThresholdsAdjusted = false;
}

namespace {

// Map size in tiles, never below 1 so that wrapping never divides by zero.
int64_t MapW() { return std::max<int64_t>(1, g_Map.GetWidth()); }
int64_t MapH() { return std::max<int64_t>(1, g_Map.GetHeight()); }

// Step in quarter pixels per 1/60 s: table A (hero and followers) or B.
int SpeedStep(int speed, bool partyTable) {
    const int i = Character_TableIndex(speed);
    // Both speed tables are interleaved in one list: index 2 gives entries 5 (hero table) and 6.
    return g_GameData.Value(partyTable ? 1 + 2 * i : 2 + 2 * i);
}

void AdjustThresholdsOnce() {
    if (g_AnimThresholdsAdjusted) return;
    g_AnimThresholdsAdjusted = true;
    // The flag is set before this test, so with option 7 not 5 the table stays unchanged until the
    // next reset.
    if (Map_Option(7) != 5) return;
    // With five patterns the intervals shrink: 6, 10, 16 and 24 become 3, 5, 8 and 12; then 60
    // becomes 40 and 84 becomes 63.
    for (int i = 1; i <= 4; ++i) g_AnimThresholds[i] /= 2;
    g_AnimThresholds[5] = g_AnimThresholds[5] * 2 / 3;
    g_AnimThresholds[6] = g_AnimThresholds[6] * 3 / 4;
}

// Sums in 64 bits before Map_ClampInt, so the int32 addition itself cannot overflow.
int32_t AddSaturated(int32_t a, int64_t b) { return Map_ClampInt(static_cast<int64_t>(a) + b); }

}  // namespace

Game_Character::Game_Character() {
    // The starting frame is the middle of the cycle: pattern 2 of five, else 1.
    pattern = Map_Option(7) == 5 ? 2 : 1;
    // An empty name matches no suffix, so sheetKind is 0 here as well.
    SetGraphic("");
    sheetKind = 0;
    eightDirSheet = Map_Option(1) == 8 ? 1 : 0;
    ApplyBasicSettings();
}

void Game_Character::ApplyBasicSettings() {
    tallCollision = Map_Option(9) == 1 ? 1 : 0;
    stepSize = Map_Option(8) == 1 ? 2 : 1;
    if (Map_Option(7) == 3) cycleCentre = basePattern = 1;
    if (Map_Option(7) == 5) cycleCentre = basePattern = 2;
}

bool Game_Character::IsMoving() {
    const int64_t t2 = 2 * static_cast<int64_t>(Map_TileSize());
    const bool still = static_cast<int64_t>(pixelX) - 4 * static_cast<int64_t>(slideX) == t2 * x &&
                       static_cast<int64_t>(pixelY) - 4 * static_cast<int64_t>(slideY) == t2 * y;
    // Side effect: refreshes the moving flag, which the end of UpdateMotion copies into the
    // movingBefore history.
    moving = still ? 0 : 1;
    return !still;
}

void Game_Character::MoveTo(int32_t nx, int32_t ny, int unit) {
    const int64_t w = MapW(), h = MapH();
    // With unit 1, nx and ny are half tiles and are checked as tiles after halving; with unit 0
    // they are tiles and are doubled below.
    const int per = unit == 1 ? 2 : 1;
    if (nx / per >= w || ny / per >= h) {
        Err_Report(true,
                   Fmt_Format(Msg_Translate("エラー：キャラクター%dをマップ外[X%d Y%d](Map%d)に場所移動させようとしました"),
                              id, nx, ny, g_Map.mapId),
                   Fmt_Format(Msg_Translate("強制的にマップ内におさめます、このマップ最大位置は[%d,%d]です"),
                              static_cast<int>(w - 1), static_cast<int>(h - 1)),
                   Var_Location());
        // The error is reported, and then the place is clamped to the last tile. Example: width
        // 20, unit 0, nx 25 becomes 19, so x = 38.
        nx = static_cast<int32_t>(std::min<int64_t>(nx, w - 1));
        ny = static_cast<int32_t>(std::min<int64_t>(ny, h - 1));
    }
    x = static_cast<int32_t>((nx % (2 * w)) * (2 - unit));
    y = static_cast<int32_t>((ny % (2 * h)) * (2 - unit));
    slideX = slideY = 0;
    const int64_t t2 = 2 * static_cast<int64_t>(Map_TileSize());
    pixelX = Map_ClampInt(x * t2);
    pixelY = Map_ClampInt(y * t2);
}

int Game_Character::GetScreenX(bool wrapLow) const {
    const int64_t t = Map_TileSize();
    // Screen x in pixels with the character's sprite anchored at half a tile across the cell.
    int64_t sx = Map_CeilDiv4(static_cast<int64_t>(pixelX) - g_Map.displayX) + t / 2;
    if (g_Map.loopX) {
        const int64_t span = MapW() * t;
        // Lifts a negative position by whole map widths until it is not negative.
        if (wrapLow && sx < 0) sx += ((-sx + span - 1) / span) * span;
        const int64_t sw = Map_GameScreenWidth();
        const int64_t l = (span - sw) / 2;
        // On a looping map, a place beyond the screen plus half the spare width draws one map
        // width to the left. Example: tile 16, width 40 gives span 640, and with screen 320, any
        // sx above 480 drops by 640.
        if (sx > std::max<int64_t>(l, 0) + sw) sx -= span;
    }
    return Map_ClampInt(sx + offsetX);
}

int Game_Character::GetScreenY(bool wrapLow) const {
    const int64_t t = Map_TileSize();
    // Jump arc: 0 at both ends, highest at the middle. Operands are held to a
    // range where the square cannot overflow.
    const int64_t half = std::clamp<int64_t>(jumpHalf, -(1 << 30), 1 << 30);
    const int64_t off = std::min<int64_t>(std::llabs(static_cast<int64_t>(jumpFrames) - jumpHalf), 1 << 30);
    // With frames running from 2·half down to 0, off equals half at both ends, so the arc is 0
    // there and negative (upward) mid-jump. Example: tile 16 makes the divisor 10, and half 10
    // peaks at −30 pixels.
    const int64_t jump = (off * off - half * half) * 3 / std::max<int64_t>(1, 160 / t);
    int64_t sy = jump + Map_CeilDiv4(static_cast<int64_t>(pixelY) - g_Map.displayY) - height + t;
    if (g_Map.loopY) {
        const int64_t span = MapH() * t;
        if (wrapLow && sy < 0) sy += ((-sy + span - 1) / span) * span;
        // Keeps the looping result in the range 1 to span.
        if (sy > span) sy -= span;
        if (sy <= 0) sy += span;
    }
    return Map_ClampInt(sy + offsetY);
}

int Game_Character::GetScreenBaseY() const {
    const int64_t t = Map_TileSize();
    int64_t b = t + Map_CeilDiv4(static_cast<int64_t>(pixelY) - g_Map.displayY);
    if (g_Map.loopY) {
        const int64_t span = MapH() * t;
        if (b < 0) b += ((-b + span - 1) / span) * span;
        // Positions more than a map height below the top edge of the view are pulled back one span
        // before they are normalised.
        const int64_t b1 = b > span - Map_FloorDiv4(g_Map.displayY) ? b - span : b;
        int64_t b2 = b1 > 0 ? b1 : b1 + span;
        if (b2 > span) b2 -= span;
        b = b2;
    }
    return Map_ClampInt(b + offsetY);
}

void Game_Character::UpdateMotion() {
    const int f = Map_FrameFactor();
    AdjustThresholdsOnce();

    if (jumpFrames > 0) {
        jumpFrames = std::max(0, jumpFrames - f);
        const int64_t c = jumpFrames;
        const int64_t t = Map_TileSize();
        const int64_t tx = (static_cast<int64_t>(x) * t + slideX * 2LL) * 2;
        const int64_t ty = (static_cast<int64_t>(y) * t + slideY * 2LL) * 2;
        // Weighted average with c remaining frames: pixel 0, target 100, c 3 gives 25, and c 0
        // lands exactly on target.
        pixelX = Map_ClampInt((static_cast<int64_t>(pixelX) * c + tx) / (c + 1));
        pixelY = Map_ClampInt((static_cast<int64_t>(pixelY) * c + ty) / (c + 1));
    } else if (IsMoving() || sliding) {
        StepTowardTarget();
    } else {
        // While standing, the counter advances only to animate in place, at the step rate, or to
        // bring a moved pattern back to basePattern.
        if (animateWhenStill == 1 && walkAnimation) {
            animCounter += f;
        } else if (stepAnimation) {
            animCounter += 0.75 * f;
        } else if (pattern != basePattern) {
            animCounter += f;
        }
        idleFrames = AddSaturated(idleFrames, f);
    }

    if (flashFrames > 0) --flashFrames;

    if (blinkPeriod > 0) {
        // Kind 0 doubles the cycle; the phase runs 0 to period−1.
        const int64_t period = blinkKind == 0 ? 2LL * blinkPeriod : blinkPeriod;
        blinkPhase = static_cast<int32_t>((static_cast<int64_t>(blinkPhase) + 1) % period);
    }

    if (shakeCount < 1) {
        offsetX = offsetY = 0;
    } else {
        // The sign flips each time shakeCount changes, so successive swings go opposite ways.
        const int64_t s = (shakeCount % 2 != 0) ? 1 : -1;
        const int64_t h = std::max(1, shakeHalf);
        const int64_t o = shakePhase;
        int64_t ax, ay;
        // The phase counts down from 2·half, so each swing rises from 0 to shakeX at the midpoint
        // and falls back to 0.
        if (o < h) {
            ax = shakeX * o / h;
            ay = shakeY * o / h;
        } else {
            ax = shakeX - shakeX * (o - h) / h;
            ay = shakeY - shakeY * (o - h) / h;
        }
        offsetX = Map_ClampInt(ax * s);
        offsetY = Map_ClampInt(ay * s);
        --shakePhase;
        if (shakePhase <= 0) {
            // Counts of 100000 and above alternate between two neighbouring values instead of
            // falling, so the shake never ends.
            if (shakeCount >= 100000) {
                shakeCount += (shakeCount % 2 == 0) ? 1 : -1;
            } else {
                --shakeCount;
            }
            shakePhase = static_cast<int32_t>(2 * h);
        }
    }

    if (fadeFrames > 0) --fadeFrames;

    if (animCounter > g_AnimThresholds[Character_TableIndex(animSpeed)]) {
        // A character idle for more than one frame step, with no step or still animation, snaps
        // back to its base pattern.
        if (!stepAnimation && idleFrames > f && animateWhenStill == 0) {
            pattern = basePattern;
            animStep = 0;
        } else {
            const int n = Map_Option(7);
            if (Map_Option(34) != 0) {
                // A pattern count of 0 leaves the pattern as it is.
                if (n >= 1) {
                    // Option 34 makes a plain loop over n patterns, offset by cycleCentre.
                    animStep = static_cast<int16_t>((animStep + 1) % n);
                    pattern = static_cast<int16_t>((cycleCentre + animStep) % n);
                }
            } else if (n == 3) {
                animStep = static_cast<int16_t>((animStep + 1) % 4);
                // Steps 0 to 3 give centre, centre+1, centre, centre−1.
                pattern = static_cast<int16_t>(animStep <= 1 ? cycleCentre + animStep : cycleCentre - animStep + 2);
            } else if (n == 5) {
                animStep = static_cast<int16_t>((animStep + 1) % 8);
                // Steps 0 to 7 swing centre, +1, +2, +1, centre, −1, −2, −1.
                pattern = static_cast<int16_t>(animStep <= 4 ? cycleCentre + 2 - std::abs(2 - animStep)
                                                             : cycleCentre + std::abs(6 - animStep) - 2);
            }
        }
        animCounter = 0.0;
    }

    // A move route advances only once its wait has run out. The hero's route is never stepped
    // here.
    if (routeWait > 0) {
        routeWait -= f;
    } else if (!isHero && forcedRoute) {
        StepMoveRoute();
    }

    // Keeps two frames of history for the moving flag and the slide distances.
    movingBefore2 = movingBefore;
    movingBefore = moving;
    slideDoneX2 = slideDoneX1;
    slideDoneY2 = slideDoneY1;
    slideDoneX1 = slideDoneX;
    slideDoneY1 = slideDoneY;
}

void Game_Character::StepTowardTarget() {
    const int f = Map_FrameFactor();
    const int64_t t = Map_TileSize();
    const int64_t d = static_cast<int64_t>(SpeedStep(moveSpeed, isFollower || isHero)) * f;
    const int64_t tx = (static_cast<int64_t>(x) * t + 2LL * slideX) * 2;
    const int64_t ty = (static_cast<int64_t>(y) * t + 2LL * slideY) * 2;
    // Off-axis steps are scaled by the screen's diagonal percentages, but never below 1 quarter
    // pixel.
    const int64_t dv = std::max<int64_t>(1, d * g_Screen.diagonalPercentY / 100);
    const int64_t dh = std::max<int64_t>(1, d * g_Screen.diagonalPercentX / 100);
    int64_t px = pixelX, py = pixelY;

    // An axis takes the full step only when the other axis is already aligned. Down goes first,
    // then the horizontal axis, then up. Each result is capped at the target, so there is no
    // overshoot.
    if (ty > py) py = std::min(py + (px == tx ? d : dv), ty);
    if (tx < px) px = std::max(px - (ty == py ? d : dh), tx);
    if (tx > px) px = std::min(px + (ty == py ? d : dh), tx);
    if (ty < py) py = std::max(py - (tx == px ? d : dv), ty);
    pixelX = Map_ClampInt(px);
    pixelY = Map_ClampInt(py);

    // Cleared once, net of slide, x has passed column x while y sits exactly on row y.
    if (px - 4LL * slideX > 2 * t * x && py - 4LL * slideY == 2 * t * y) cornerSlideOnce = 0;
    if (px == tx && py == ty) idleFrames = AddSaturated(idleFrames, f);
    if (walkAnimation) {
        animCounter += f;
    } else if (stepAnimation) {
        animCounter += 0.75 * f;
    }
}

void Game_Character::SetGraphic(const std::string& name) {
    graphicName = name;
    sheetKind = 0;
    auto has = [&](const char* a, const char* b) {
        return name.find(a) != std::string::npos || name.find(b) != std::string::npos;
    };
    // Later tests override earlier ones, so a name containing "$.png" always gives −1. Only
    // all-lower and all-upper extensions match.
    if (has("T.png", "T.PNG")) sheetKind = 1;
    if (has("TX.png", "TX.PNG")) sheetKind = 2;
    if (has("$.png", "$.PNG")) sheetKind = -1;
}

void Game_Character::SetOverlayGraphic(int n, const std::string& name) {
    n = std::clamp(n, 1, 5);
    // Slots 1 to 5 map to indices 0 to 4. Trailing empty names are trimmed, so clearing the last
    // slot shrinks the list.
    if (overlayNames.size() < static_cast<size_t>(n)) overlayNames.resize(static_cast<size_t>(n));
    overlayNames[static_cast<size_t>(n - 1)] = name;
    overlayChanged = 1;
    while (!overlayNames.empty() && overlayNames.back().empty()) overlayNames.pop_back();
}

void Game_Character::SlideByPixels(int32_t dx, int32_t dy) {
    const int32_t oldPX = pixelX, oldPY = pixelY;
    slideAskedX = AddSaturated(slideAskedX, dx);
    slideAskedY = AddSaturated(slideAskedY, dy);
    const int32_t savedStep = stepSize;
    // Held at 1 while CanMove is consulted, then restored after the loops.
    stepSize = 1;
    const int64_t h2 = std::max(1, Map_TileSize() / 2);
    int64_t px = pixelX, py = pixelY;
    int64_t rx = dx, ry = dy;

    if (rx > 0) {
        sliding = 1;
        for (;;) {
            // Blocked to the right, or below the next half tile while slid down: the sub-cell
            // slide is dropped and the pixel snaps back to column x.
            if (!CanMove(x, y, 6) || (slideY > 0 && !CanMove(x + 1, y, 2))) {
                px -= 4LL * slideX;
                slideX = 0;
                break;
            }
            // Each crossed half tile adds 1 to x and 4·h2 quarter pixels. Example: h2 8, slideX 3,
            // dx 6 moves x by 1, then slideX by −2 to 1; net 24 quarter pixels.
            if (rx + slideX < h2) {
                slideX += static_cast<int32_t>(rx);
                px += 4 * rx;
                break;
            }
            ++x;
            slideCrossed = 1;
            px += 4 * h2;
            // An exact half-tile remainder ends on the new cell with the slide unchanged.
            if (rx == h2) break;
            rx -= h2;
        }
    } else if (rx < 0) {
        sliding = 1;
        while (rx != 0) {
            if (!CanMove(x, y, 4) || (slideY > 0 && !CanMove(x - 1, y, 2))) {
                // Blocked to the left, the character backs up only as far as removing its current
                // slide.
                const int64_t m = std::max<int64_t>(rx, -static_cast<int64_t>(slideX));
                px += 4 * m;
                slideX += static_cast<int32_t>(m);
                break;
            }
            // Example: slideX 2, dx −5, h2 8 first moves x by −1 with rx 3, then slideX becomes 5;
            // net −20 quarter pixels.
            if (rx + slideX >= 0) {
                slideX += static_cast<int32_t>(rx);
                px += 4 * rx;
                break;
            }
            --x;
            slideCrossed = 1;
            px -= 4 * h2;
            rx += h2;
        }
    }

    if (ry > 0) {
        sliding = 1;
        for (;;) {
            // The vertical pass repeats the horizontal rules with down (2) and up (8), using the
            // already updated x and slideX.
            if (!CanMove(x, y, 2) || (slideX > 0 && !CanMove(x, y + 1, 6))) {
                py -= 4LL * slideY;
                slideY = 0;
                break;
            }
            if (ry + slideY < h2) {
                slideY += static_cast<int32_t>(ry);
                py += 4 * ry;
                break;
            }
            ++y;
            slideCrossed = 1;
            py += 4 * h2;
            if (ry == h2) break;
            ry -= h2;
        }
    } else if (ry < 0) {
        sliding = 1;
        while (ry != 0) {
            if (!CanMove(x, y, 8) || (slideX > 0 && !CanMove(x, y - 1, 6))) {
                const int64_t m = std::max<int64_t>(ry, -static_cast<int64_t>(slideY));
                py += 4 * m;
                slideY += static_cast<int32_t>(m);
                break;
            }
            if (ry + slideY >= 0) {
                slideY += static_cast<int32_t>(ry);
                py += 4 * ry;
                break;
            }
            --y;
            slideCrossed = 1;
            py -= 4 * h2;
            ry += h2;
        }
    }

    pixelX = Map_ClampInt(px);
    pixelY = Map_ClampInt(py);
    stepSize = savedStep;
    // Records the pixels actually moved, which can be less than the slideAsked totals when
    // blocked.
    slideDoneX = AddSaturated(slideDoneX, (static_cast<int64_t>(pixelX) - oldPX) / 4);
    slideDoneY = AddSaturated(slideDoneY, (static_cast<int64_t>(pixelY) - oldPY) / 4);
    if (isHero && g_Screen.cameraHold == 0) FollowCamera(oldPX, oldPY);
}

void Game_Character::FollowCamera(int32_t oldPX, int32_t oldPY) {
    const int64_t t = Map_TileSize();
    const int64_t sw = Map_GameScreenWidth(), sh = Map_GameScreenHeight();
    const int64_t mx = g_Screen.heroCenterX, my = g_Screen.heroCenterY;
    const int64_t spanX = MapW() * t, spanY = MapH() * t;
    // Hero position on screen, brought into range on looping maps.
    int64_t sx = pixelX / 4 - g_Map.displayX / 4;
    int64_t sy = pixelY / 4 - g_Map.displayY / 4;
    if (g_Map.loopX && sx < 0) sx += ((-sx + spanX - 1) / spanX) * spanX;
    if (g_Map.loopY && sy < 0) sy += ((-sy + spanY - 1) / spanY) * spanY;

    int64_t dxq = g_Map.displayX, dyq = g_Map.displayY;
    // The view scrolls by the hero's own delta only once the hero is past the centre line, which
    // is offset by heroCenter. On a fixed map it is clamped between 0 and the map size minus the
    // screen.
    if (pixelY > oldPY && 4 * sy > 2 * (sh + 2 * my - t)) {
        dyq += static_cast<int64_t>(pixelY) - oldPY;
        if (!g_Map.loopY) dyq = std::max<int64_t>(0, std::min(dyq, (t * MapH() - sh) * 4));
    }
    if (pixelX < oldPX && 4 * sx < 2 * (sw + 2 * mx - t)) {
        dxq -= static_cast<int64_t>(oldPX) - pixelX;
        // Leftward and upward scrolling wraps on looping maps and otherwise stops at 0.
        dxq = g_Map.loopX ? Map_Wrap(dxq, spanX * 4) : std::max<int64_t>(0, dxq);
    }
    if (pixelX > oldPX && 4 * sx > 2 * (sw + 2 * mx - t)) {
        dxq += static_cast<int64_t>(pixelX) - oldPX;
        if (!g_Map.loopX) dxq = std::max<int64_t>(0, std::min(dxq, (t * MapW() - sw) * 4));
    }
    if (pixelY < oldPY && 4 * sy < 2 * (sh + 2 * my - t)) {
        dyq -= static_cast<int64_t>(oldPY) - pixelY;
        dyq = g_Map.loopY ? Map_Wrap(dyq, spanY * 4) : std::max<int64_t>(0, dyq);
    }
    g_Map.displayX = Map_ClampInt(dxq);
    g_Map.displayY = Map_ClampInt(dyq);
}

void Game_Character::ResetMotion() {
    const int64_t t2 = 2 * static_cast<int64_t>(Map_TileSize());
    // Snaps the drawn place onto the grid place plus slide and cancels any jump and walk
    // animation.
    pixelX = Map_ClampInt(x * t2 + 4LL * slideX);
    pixelY = Map_ClampInt(y * t2 + 4LL * slideY);
    jumpFrames = 0;
    pattern = basePattern;
    animStep = 0;
    animCounter = 0.0;
}
