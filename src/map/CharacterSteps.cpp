/*
 * Moves characters in half-tile units. CanMove checks a step through CanMovePass, which tests the
 * map edges or wrap, the tile passability out of the current cell and into the target, and then
 * events and the hero; the step functions call it before changing x and y. A diagonal step needs
 * all four sides of the corner free, or else it may slide along one axis. The hero's steps reach
 * stepTrail or formationStep through RecordStep. Approach, flee and turn helpers take the shortest
 * signed offset from Difference and pick a direction, while directionFix blocks every facing
 * change.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "map/GameCharacter.h"
#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "map/MapUnits.h"
#include "shell/Random.h"

// Steps of a character on the half-tile grid: the passability test, the eight
// single steps with corner sliding, random, approach and flee moves, jumps and
// turns. A step only moves x/y and the facing; UpdateMotion glides after it.

namespace {

// Gives the map size in half tiles, at least 2, so wrapping always has a positive span.
int64_t Width2() { return 2 * std::max<int64_t>(1, g_Map.GetWidth()); }
int64_t Height2() { return 2 * std::max<int64_t>(1, g_Map.GetHeight()); }

// A character with neither a sheet name nor a chip number does not block party members, and is not
// blocked by the hero.
bool ShowsGraphic(const Game_Character& c) { return !c.graphicName.empty() || c.chipGraphic != -1; }

// Whether a column lies within one half tile of tx around the loop.
bool NearColumn(int64_t col, int64_t tx, int64_t w2) {
    // tx 5 matches columns 4, 5 and 6; on a looping map the neighbours are wrapped first.
    return col == Map_Wrap(tx - 1, w2) || col == Map_Wrap(tx, w2) || col == Map_Wrap(tx + 1, w2);
}

// own - target on one axis; on a loop axis the shortest of the three ways
// around, the direct difference winning ties. adjust adds to the direct
// difference only (allAdjusted: to every candidate).
int64_t Difference(int64_t own, int64_t target, int64_t span, bool loop, int64_t adjust, bool allAdjusted) {
    // On a 40-half-tile loop with own 2 and target 38, raw is −36, and the candidates −76 and 4
    // make the result 4. Approach then steps left across the seam.
    const int64_t raw = own - target;
    const int64_t direct = raw - adjust;
    if (!loop) return direct;
    const int64_t base = allAdjusted ? direct : raw;
    int64_t best = direct;
    for (int64_t c : {base - span, base + span}) {
        if (std::llabs(c) < std::llabs(best)) best = c;
    }
    return best;
}

// One half tile further when the target's pixel offset is a quarter tile or more.
int64_t OffsetAdjust(int32_t slide) { return slide >= Map_TileSize() / 4 ? 1 : 0; }

// Diagonal toward a target at difference (dx, dy) = own - target.
int DiagonalToward(int64_t dx, int64_t dy) {
    // dx > 0 means the target lies to the left and dy > 0 means it lies above, so (3, 5) gives 7
    // (up-left) and (−1, −2) gives 3 (down-right).
    if (dx > 0) return dy > 0 ? 7 : 1;
    return dy > 0 ? 9 : 3;
}

const Game_Character* FindCharacter(int32_t who) {
    // The hero's id comes first, then five follower ids counting down from
    // CHARACTER_FIRST_FOLLOWER_ID to indexes 0 to 4, then map events by id. Other negative ids
    // find nobody.
    if (who == CHARACTER_HERO_ID) return &g_Player;
    if (who <= CHARACTER_FIRST_FOLLOWER_ID && who >= CHARACTER_FIRST_FOLLOWER_ID - 4) {
        return &g_Player.followers[static_cast<size_t>(CHARACTER_FIRST_FOLLOWER_ID - who)];
    }
    if (who >= 0) {
        for (const auto& e : g_Map.events) {
            if (e.id == who) return &e;
        }
    }
    return nullptr;
}

}  // namespace

// With a step of one half tile, a tall-collision character must also pass the same move from one
// row up.
bool Game_Character::CanMove(int32_t px, int32_t py, int d) {
    const int s = stepSize;
    if (!CanMovePass(px, py, d, s)) return false;
    if (s == 1 && tallCollision) return CanMovePass(px, py - 1, d, 1);
    return true;
}

// Checks run in order: bounds, wrap, pass-through, leaving the own cell, entering the target from
// the opposite side (10 − d, so 6 becomes 4), events, then the hero.
bool Game_Character::CanMovePass(int32_t px, int32_t py, int d, int s) {
    const int64_t w2 = Width2(), h2 = Height2();
    int64_t tx = static_cast<int64_t>(px) + Map_DirX(d, s);
    int64_t ty = static_cast<int64_t>(py) + Map_DirY(d, s);
    const int64_t yb = (s == 1 && tallCollision) ? ty + 1 : ty;
    // Without a loop, x may reach only w2 − 2, one less than the y limit. A 20-tile-wide map
    // allows x from 0 to 38, and a tall character's lower row is the one checked for y.
    if (!g_Map.loopX && (tx < 0 || tx >= w2 - 1)) return false;
    if (!g_Map.loopY && (yb < 0 || yb >= h2)) return false;
    if (g_Map.loopX) tx = Map_Wrap(tx, w2);
    if (g_Map.loopY) ty = Map_Wrap(ty, h2);
    if (passThrough) return true;

    if (!g_Map.IsPassable(px, py, d, s)) return false;
    if (!g_Map.IsPassable(static_cast<int32_t>(tx), static_cast<int32_t>(ty), 10 - d, s)) return false;

    // Events block everyone except party members, who pass events that show no graphic.
    const bool party = isHero || isFollower;
    for (const auto& e : g_Map.events) {
        if (e.id == id || e.passThrough) continue;
        const int64_t cx = Map_Wrap(e.x, w2);
        const int64_t ry = Map_Wrap(e.y, h2);
        const bool rowMet = ry == ty || (e.tallCollision && ry == Map_Wrap(ty + 1, h2));
        if (!rowMet || !NearColumn(cx, tx, w2)) continue;
        if (!party || ShowsGraphic(e)) return false;
    }

    // The hero never blocks itself and a pass-through hero blocks nobody. The hero blocks only
    // characters that show a graphic themselves.
    if (!isHero && !g_Player.passThrough) {
        const int64_t hy = Map_Wrap(g_Player.y, h2);
        const bool rowMet = hy == ty || (g_Player.tallCollision && Map_Wrap(static_cast<int64_t>(g_Player.y) - 1, h2) == ty);
        if (rowMet && NearColumn(Map_Wrap(g_Player.x, w2), tx, w2) && ShowsGraphic(*this)) return false;
    }
    return true;
}

// Returns false when a solid event with a graphic matches column px − 1 or px and row py, or one
// row above py for a tall event.
bool Map_IsFreeOfEvents(int32_t px, int32_t py) {
    const int64_t w2 = Width2(), h2 = Height2();
    for (const auto& e : g_Map.events) {
        if (e.passThrough) continue;
        const int64_t ry = Map_Wrap(e.y, h2);
        // A tall event is matched one row below its own, as the editor's games expect.
        const bool rowMet = ry == Map_Wrap(py, h2) || (e.tallCollision && ry == static_cast<int64_t>(py) - 1);
        const int64_t cx = Map_Wrap(e.x, w2);
        const bool colMet = cx == Map_Wrap(static_cast<int64_t>(px) - 1, w2) || cx == px;
        if (rowMet && colMet && ShowsGraphic(e)) return false;
    }
    return true;
}

// idleFrames resets only when the facing is allowed to change.
void Game_Character::FaceStep(int d) {
    if (directionFix) return;
    direction = static_cast<int16_t>(d);
    idleFrames = 0;
}

// Without an eight-direction sheet, a diagonal shows as a straight facing. Down-left while facing
// right shows left and otherwise down; up-left while facing right shows left and otherwise up.
void Game_Character::FaceDiagonal(int d) {
    if (directionFix) return;
    int face = d;
    if (!eightDirSheet) {
        switch (d) {
            case 1: face = direction == 6 ? 4 : 2; break;
            case 3: face = direction == 4 ? 6 : 2; break;
            case 7: face = direction == 6 ? 4 : 8; break;
            case 9: face = direction == 4 ? 6 : 8; break;
            default: break;
        }
    }
    direction = static_cast<int16_t>(face);
    idleFrames = 0;
}

// A positive slide is cleared when the half tile in that direction is blocked; SlideXCheck does
// the same to the right.
void Game_Character::SlideYCheck() {
    if (slideY >= 1 && !CanMove(x, y, 2)) slideY = 0;
}

void Game_Character::SlideXCheck() {
    if (slideX >= 1 && !CanMove(x, y, 6)) slideX = 0;
}

// With turnAnyway, the character faces d even when blocked. A blocked left or up step clears that
// axis's slide, and every down or right attempt rechecks it.
void Game_Character::SingleStep(int d, bool turnAnyway) {
    if (turnAnyway) FaceStep(d);
    if (!CanMove(x, y, d)) {
        if (d == 4) slideX = 0;
        if (d == 8) slideY = 0;
    } else {
        FaceStep(d);
        x = Map_ClampInt(static_cast<int64_t>(x) + Map_DirX(d, stepSize));
        y = Map_ClampInt(static_cast<int64_t>(y) + Map_DirY(d, stepSize));
        idleFrames = 0;
        if (isHero) RecordStep(d);
        lastStepDirection = d;
    }
    if (d == 2) SlideYCheck();
    if (d == 6) SlideXCheck();
}

void Game_Character::DiagonalStep(int d, bool turnAnyway) {
    // From (4, 6) going down-right, the checks are down from (4, 6), right from (4, 6 + v), right
    // from (4, 6) and down from (4 + h, 6); all four must pass.
    const int v = Map_DirY(d, stepSize), h = Map_DirX(d, stepSize);
    const int vd = v > 0 ? 2 : 8, hd = h > 0 ? 6 : 4;
    if (turnAnyway) FaceDiagonal(d);

    if (CanMove(x, y, vd) && CanMove(x, y + v, hd) && CanMove(x, y, hd) && CanMove(x + h, y, vd)) {
        lastStepDirection = d;
        FaceDiagonal(d);
        x = Map_ClampInt(static_cast<int64_t>(x) + h);
        y = Map_ClampInt(static_cast<int64_t>(y) + v);
        idleFrames = 0;
        if (isHero) RecordStep(d);
        switch (d) {
            case 1: SlideYCheck(); break;
            case 3: SlideXCheck(); SlideYCheck(); break;
            case 9: SlideXCheck(); break;
            default: break;
        }
        return;
    }
    // The character slides only when cornerSlide or cornerSlideOnce is set. Vertical is preferred
    // unless the last step already went vertical, in which case horizontal is tried first.
    if (!cornerSlide && !cornerSlideOnce) return;

    int slide = 0;
    if (lastStepDirection != vd && CanMove(x, y, vd)) {
        slide = vd;
    } else if (CanMove(x, y, hd)) {
        slide = hd;
    } else if (CanMove(x, y, vd)) {
        slide = vd;
    }
    if (slide == 0) return;

    lastStepDirection = slide;
    FaceDiagonal(d);
    if (slide == vd) {
        y = Map_ClampInt(static_cast<int64_t>(y) + v);
    } else {
        x = Map_ClampInt(static_cast<int64_t>(x) + h);
    }
    idleFrames = 0;
    // The recorded step is the straight slide direction, not the diagonal.
    if (isHero) RecordStep(slide);

    const bool vertical = slide == vd;
    // After a slide, each diagonal either clears the slide on the axis not moved or rechecks the
    // one moved; down-right only rechecks.
    switch (d) {
        case 1:
            if (vertical) {
                slideX = 0;
                SlideYCheck();
            } else {
                slideY = 0;
            }
            break;
        case 3:
            if (vertical) {
                SlideYCheck();
            } else {
                SlideXCheck();
            }
            break;
        case 7:
            if (vertical) {
                slideX = 0;
            } else {
                slideY = 0;
            }
            break;
        case 9:
            if (vertical) {
                slideX = 0;
            } else {
                slideY = 0;
                SlideXCheck();
            }
            break;
        default: break;
    }
}

void Game_Character::StepDown(bool turnAnyway) { SingleStep(2, turnAnyway); }
void Game_Character::StepLeft(bool turnAnyway) { SingleStep(4, turnAnyway); }
void Game_Character::StepRight(bool turnAnyway) { SingleStep(6, turnAnyway); }
void Game_Character::StepUp(bool turnAnyway) { SingleStep(8, turnAnyway); }
void Game_Character::StepDownLeft(bool turnAnyway) { DiagonalStep(1, turnAnyway); }
void Game_Character::StepDownRight(bool turnAnyway) { DiagonalStep(3, turnAnyway); }
void Game_Character::StepUpLeft(bool turnAnyway) { DiagonalStep(7, turnAnyway); }
void Game_Character::StepUpRight(bool turnAnyway) { DiagonalStep(9, turnAnyway); }

// Even values, 0 included, go to SingleStep; 1, 3, 7 and 9 go to DiagonalStep; 5 and other odd
// values do nothing.
void Game_Character::StepByDirection(int d, bool turnAnyway) {
    if (d % 2 == 0) {
        SingleStep(d, turnAnyway);
    } else if (d >= 1 && d <= 9 && d != 5) {
        DiagonalStep(d, turnAnyway);
    }
}

// In formation mode only the latest direction is kept. Otherwise the newest step goes to the front
// of stepTrail, which grows by one entry per step.
void Game_Character::RecordStep(int d) {
    if (g_Player.formationMode) {
        g_Player.formationStep = d;
    } else {
        stepTrail.insert(stepTrail.begin(), d);
    }
    stepped = 1;
}

// Map option 2 gives the number of ways: 8 uses all of kEight, 4 uses its first four straight
// directions, and anything else does nothing. Since 6 & 3 = 2, a draw of 6 steps right in either
// mode.
void Game_Character::MoveRandom() {
    static constexpr int kEight[8] = {2, 4, 6, 8, 1, 3, 7, 9};
    const int ways = Map_Option(2);
    if (ways != 8 && ways != 4) return;
    const uint32_t r = Rand_Generate(0);
    StepByDirection(kEight[r & (ways == 8 ? 7u : 3u)], false);
}

// dx and dy are own minus target, so a positive dx steps left and a positive dy steps up. With
// eight ways a diagonal is taken whenever both are non-zero, and cornerSlideOnce lets a blocked
// diagonal slide.
void Game_Character::Approach(int32_t dx32, int32_t dy32) {
    const int64_t dx = dx32, dy = dy32;
    if (dx == 0 && dy == 0) return;
    if (Map_Option(2) == 8) {
        cornerSlideOnce = 1;
        if (dx != 0 && dy != 0) {
            StepByDirection(DiagonalToward(dx, dy), true);
        } else if (dx != 0) {
            StepByDirection(dx > 0 ? 4 : 6, true);
        } else {
            StepByDirection(dy > 0 ? 8 : 2, true);
        }
        return;
    }
    FourWayStep(dx, dy, dy > 0 ? 8 : 2, dx > 0 ? 4 : 6);
}

// For dx 3 and dy −1, the horizontal step comes first; if IsMoving then reports false and dy is
// non-zero, the vertical step is tried.
void Game_Character::FourWayStep(int64_t dx, int64_t dy, int vertical, int horizontal) {
    // The longer axis first; a tie is broken by the game's generator.
    int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    if (ax == ay) {
        if (Rand_Generate(0) % 2 == 0) {
            ++ax;
        } else {
            ++ay;
        }
    }
    if (ay > ax) {
        StepByDirection(vertical, true);
        if (!IsMoving() && dx != 0) StepByDirection(horizontal, true);
    } else {
        StepByDirection(horizontal, true);
        if (!IsMoving() && dy != 0) StepByDirection(vertical, true);
    }
}

void Game_Character::MoveTowardHero() {
    const int64_t dx = Difference(x, g_Player.x, Width2(), g_Map.loopX, 0, true);
    const int64_t dy = Difference(y, g_Player.y, Height2(), g_Map.loopY, 0, true);
    Approach(Map_ClampInt(dx), Map_ClampInt(dy));
}

// By character, a is an id; by position, a and b are tile coordinates, doubled into half tiles.
void Game_Character::MoveTowardTarget(bool byCharacter, int32_t a, int32_t b) {
    int64_t dx, dy;
    if (byCharacter) {
        // An id that names nobody on the map (or -1) gives no move.
        const Game_Character* target = FindCharacter(a);
        if (a == -1 || target == nullptr) return;
        // A target slid a quarter tile or more counts one half tile further on that axis, and the
        // adjustment applies to every wrap candidate.
        dx = Difference(x, target->x, Width2(), g_Map.loopX, OffsetAdjust(target->slideX), true);
        dy = Difference(y, target->y, Height2(), g_Map.loopY, OffsetAdjust(target->slideY), true);
    } else {
        dx = Difference(x, 2LL * a, Width2(), g_Map.loopX, 0, true);
        dy = Difference(y, 2LL * b, Height2(), g_Map.loopY, 0, true);
    }
    Approach(Map_ClampInt(dx), Map_ClampInt(dy));
}

void Game_Character::MoveAwayFromHero() {
    const int64_t dx = Difference(x, g_Player.x, Width2(), g_Map.loopX, 0, true);
    const int64_t dy = Difference(y, g_Player.y, Height2(), g_Map.loopY, 0, true);
    if (dx == 0 && dy == 0) return;
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    // With eight ways and data version 220 or later, the step is diagonal when neither axis
    // exceeds three times the other. dx 4, dy 2 gives 3 (down-right); dx 7, dy 2 steps right.
    if (Map_Option(2) == 8 && Map_DataVersion() >= 220) {
        cornerSlideOnce = 1;
        if (dx != 0 && dy != 0 && 3 * ax >= ay && 3 * ay >= ax) {
            const int d = dx <= 0 ? (dy <= 0 ? 7 : 1) : (dy <= 0 ? 9 : 3);
            StepByDirection(d, true);
        } else if (dx != 0 && dy != 0 && ay >= ax) {
            StepByDirection(dy <= 0 ? 8 : 2, true);
        } else if (dx != 0) {
            StepByDirection(dx <= 0 ? 4 : 6, true);
        } else {
            StepByDirection(dy <= 0 ? 8 : 2, true);
        }
        return;
    }
    // Older data, or four ways, uses the straight picker with directions reversed from Approach.
    FourWayStep(dx, dy, dy > 0 ? 2 : 8, dx > 0 ? 6 : 4);
}

// The character steps opposite its facing with directionFix forced on and then restored, so it
// keeps facing forward. Facings outside the eight do nothing.
void Game_Character::MoveBackward() {
    int back = 0;
    switch (direction) {
        case 2: back = 8; break;
        case 8: back = 2; break;
        case 4: back = 6; break;
        case 6: back = 4; break;
        case 1: back = 9; break;
        case 3: back = 7; break;
        case 7: back = 3; break;
        case 9: back = 1; break;
        default: return;
    }
    const uint8_t savedFix = directionFix;
    directionFix = 1;
    StepByDirection(back, false);
    directionFix = savedFix;
}

// The character turns toward the longer axis, vertical on a tie, and a blocked landing only turns
// it; a zero jump skips the check and jumps in place. A jump of (2, 0) with stepSize 2 and
// moveSpeed 4 covers 4 half tiles, so half = (4 − 4 + 15)/2 = 7 and jumpFrames = 14.
void Game_Character::Jump(int32_t dx, int32_t dy) {
    const int64_t a = static_cast<int64_t>(dx) * stepSize;
    const int64_t b = static_cast<int64_t>(dy) * stepSize;
    if (a != 0 || b != 0) {
        if (std::llabs(b) >= std::llabs(a)) {
            FaceStep(b < 0 ? 8 : 2);
        } else {
            FaceStep(a < 0 ? 4 : 6);
        }
        if (!CanMove(Map_ClampInt(x + a), Map_ClampInt(y + b), 0)) return;
    }
    if (walkAnimation || stepAnimation) pattern = basePattern;
    animCounter = 0.0;
    x = Map_ClampInt(x + a);
    y = Map_ClampInt(y + b);
    idleFrames = 0;
    const double dist = std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b);
    // Held well inside the range where the arc's square stays exact.
    const int64_t half = (static_cast<int64_t>(std::min(dist, 4.0e6)) - moveSpeed + 15) / 2;
    jumpHalf = static_cast<int32_t>(half);
    jumpFrames = static_cast<int32_t>(2 * half);
}

// A four-way turn goes 2→4→8→6→2 and leaves diagonals as they are. The eight-way table turns one
// eighth: 2→1→4→7→8→9→6→3→2.
void Game_Character::TurnRight() {
    if (directionFix) return;
    static constexpr int kFour[10] = {0, 1, 4, 3, 8, 5, 2, 7, 6, 9};
    static constexpr int kEight[10] = {0, 4, 1, 2, 7, 5, 3, 8, 9, 6};
    if (direction >= 1 && direction <= 9) {
        direction = static_cast<int16_t>((eightDirSheet ? kEight : kFour)[direction]);
    }
    idleFrames = 0;
}

void Game_Character::TurnLeft() {
    if (directionFix) return;
    static constexpr int kFour[10] = {0, 1, 6, 3, 2, 5, 8, 7, 4, 9};
    static constexpr int kEight[10] = {0, 2, 3, 6, 1, 5, 9, 4, 7, 8};
    if (direction >= 1 && direction <= 9) {
        direction = static_cast<int16_t>((eightDirSheet ? kEight : kFour)[direction]);
    }
    idleFrames = 0;
}

// The character faces diagonally when neither axis exceeds three times the other, otherwise along
// the longer axis, vertical on a tie. The slide adjustment here changes only the direct
// difference.
void Game_Character::TurnTowardHero() {
    const int64_t dx = Difference(x, g_Player.x, Width2(), g_Map.loopX, OffsetAdjust(g_Player.slideX), false);
    const int64_t dy = Difference(y, g_Player.y, Height2(), g_Map.loopY, OffsetAdjust(g_Player.slideY), false);
    if (dx == 0 && dy == 0) return;
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    if (dx != 0 && dy != 0 && 3 * ax >= ay && 3 * ay >= ax) {
        FaceDiagonal(DiagonalToward(dx, dy));
    } else if (ay < ax) {
        FaceStep(dx <= 0 ? 6 : 4);
    } else {
        FaceStep(dy <= 0 ? 2 : 8);
    }
}

// Unlike TurnTowardHero, it faces diagonally only with eight ways and data 220 or later. A hero on
// the same spot makes it face up.
void Game_Character::TurnAwayFromHero() {
    const int64_t dx = Difference(x, g_Player.x, Width2(), g_Map.loopX, OffsetAdjust(g_Player.slideX), false);
    const int64_t dy = Difference(y, g_Player.y, Height2(), g_Map.loopY, OffsetAdjust(g_Player.slideY), false);
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    if (Map_Option(2) == 8 && Map_DataVersion() >= 220 && dx != 0 && dy != 0 && 3 * ax >= ay && 3 * ay >= ax) {
        FaceDiagonal(dx <= 0 ? (dy <= 0 ? 7 : 1) : (dy <= 0 ? 9 : 3));
    } else if (ay >= ax) {
        FaceStep(dy <= 0 ? 8 : 2);
    } else {
        FaceStep(dx <= 0 ? 4 : 6);
    }
}

// The angle is measured clockwise from up in tenths of a degree, 0 to 3599, and rounded into
// 45-degree sectors; the ninth entry takes angles from 3375 up. (1, 1) gives 1350, and (1350 +
// 225)/450 = 3, which picks 3.
void Game_Character::FaceVector(int32_t dx, int32_t dy) {
    if (!eightDirSheet || directionFix) return;
    static constexpr int kSector[9] = {8, 9, 6, 3, 2, 1, 4, 7, 8};
    const double angle = std::atan2(static_cast<double>(dx), -static_cast<double>(dy));
    const int a = static_cast<int>(angle / 3.1415926535 * 1800 + 3600) % 3600;
    direction = static_cast<int16_t>(kSector[std::clamp((a + 225) / 450, 0, 8)]);
    idleFrames = 0;
}
