/*
 * Drives the hero each frame. Update reads the direction and confirm keys through InputAllowed and
 * KeyStep, and StepTo checks the touch events of the destination before Character_Step moves the
 * hero. The motion phase then glides the hero, records slide offsets, updates the followers, moves
 * the camera, wraps looping axes and steps random and forced routes. Last, it runs
 * CheckTriggersHere for the place reached. The three trigger checks get each event's reach from
 * RangesOf, start events only through Start, and do nothing while an event runs.
 */
#include "map/GamePlayer.h"

#include <algorithm>

#include "map/GameEvent.h"
#include "map/GameMap.h"
#include "map/MapUnits.h"
#include "map/MoveRoutes.h"
#include "picture/GameScreen.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"

Game_Player g_Player;

namespace {

// The map size on each axis, at least 1, so even a map without a size gives loop spans of 2 half
// tiles.
int64_t MapW() { return std::max<int64_t>(1, g_Map.GetWidth()); }
int64_t MapH() { return std::max<int64_t>(1, g_Map.GetHeight()); }

// One looping axis of the hero: pos in half tiles, pixel and display in
// quarter pixels, tiles the map's size on that axis.
void WrapAxis(int32_t& pos, int32_t& pixel, int32_t& display, int64_t tiles, bool cameraHeld) {
    // span is the axis length in half tiles; one half tile is 2 * t quarter pixels, so a hero
    // resting on the grid has pixel == pos * 2 * t.
    const int64_t t = Map_TileSize(), span = 2 * tiles;
    // Nothing to do while pos is inside [0, span) or while the hero is between grid positions;
    // e.g. with t 16, pos 3 rests only at pixel 96.
    if ((pos >= 0 && pos < span) || pixel != static_cast<int64_t>(pos) * 2 * t) return;
    // A held camera keeps the display: only the position is wrapped into the span and the pixel is
    // recomputed from it.
    if (cameraHeld) {
        pos = static_cast<int32_t>(Map_Wrap(pos, span));
        pixel = Map_ClampInt(pos * 2 * t);
        return;
    }
    // Otherwise pos, pixel and display drop by the same amount, so the hero keeps its place on
    // screen; e.g. turns 1, t 16 and 20 tiles take off 40 half tiles and 1280 quarter pixels.
    const int64_t turns = Map_SpanTurns(pos, span);
    const int64_t shift = turns * t * tiles * 4;
    pos = Map_ClampInt(pos - turns * span);
    pixel = Map_ClampInt(pixel - shift);
    display = Map_ClampInt(display - shift);
}

// An event's touch reach: the half-tile ranges rx and ry it reports, and eT, one extra row below
// when the event has tall collision.
struct Ranges {
    int64_t rx = 0, ry = 0, eT = 0;
};

Ranges RangesOf(const Game_Event& e) {
    int32_t r1, r2;
    e.TouchRanges(r1, r2);
    return {r1, r2, e.tallCollision ? 1 : 0};
}

}  // namespace

// Followers sit at index CHARACTER_FIRST_FOLLOWER_ID - id, computed in 64 bits so no id overflows;
// with first follower id -3, id -5 gives index 2.
Game_Character* Player_PartyMember(int32_t id) {
    if (id == CHARACTER_HERO_ID) return &g_Player;
    const int64_t i = static_cast<int64_t>(CHARACTER_FIRST_FOLLOWER_ID) - id;
    if (i < 0 || i >= static_cast<int64_t>(g_Player.followers.size())) return nullptr;
    return &g_Player.followers[static_cast<size_t>(i)];
}

Game_Player::Game_Player() {
    ApplyBasicSettings();
    graphicName.clear();
    isHero = 1;
    id = CHARACTER_HERO_ID;
    cornerSlide = 1;
    // The hero's one extra byte holds the screen's shadow setting; loadedShadow -1 makes the
    // motion phase rewrite that byte whenever it differs from g_Screen.heroShadow.
    extraBytes.assign(1, static_cast<uint8_t>(g_Screen.heroShadow));
    loadedShadow = -1;
    stepped = 0;
    stepTrail.clear();
    route.commands.clear();
    pendingTouch = formationMode = 0;
    formationStep = 0;
    // Followers pass through others and take ids counting down from CHARACTER_FIRST_FOLLOWER_ID by
    // their index.
    for (size_t i = 0; i < followers.size(); ++i) {
        followers[i].passThrough = 1;
        followers[i].isFollower = 1;
        followers[i].id = CHARACTER_FIRST_FOLLOWER_ID - static_cast<int32_t>(i);
    }
    slideTrailX.clear();
    slideTrailY.clear();
}

void Game_Player::Refresh() {
    opacity = 255;
    blendMode = 0;
}

bool Game_Player::InputAllowed() {
    // Input waits while the hero moves, any event runs, a forced route is set, a message window is
    // open, or a transition runs that holds events or belongs to a transfer.
    if (IsMoving() || Map_EventRunning() || forcedRoute) return false;
    if (g_System.messageWindowActive) return false;
    if (g_System.transitionRunning && (g_System.transitionHoldsEvents || g_System.transferTransition)) return false;
    return true;
}

void Game_Player::StepTo(int d, bool turnAnyway) {
    // The destination's touch events are checked before the step, with direction 0 so no slide
    // widening applies; the 64-bit sum is clamped into int32 range.
    CheckTouchAt(Map_ClampInt(static_cast<int64_t>(x) + Map_DirX(d, stepSize)),
                 Map_ClampInt(static_cast<int64_t>(y) + Map_DirY(d, stepSize)), 0);
    Character_Step(*this, d, turnAnyway);
}

void Game_Player::KeyStep(int dir) {
    const uint8_t* on = g_Input.heroEnabled;
    const bool up = on[INPUT_UP], down = on[INPUT_DOWN], left = on[INPUT_LEFT], right = on[INPUT_RIGHT];
    // A diagonal falls back to the one of its two keys that is enabled.
    auto diagonal = [&](int d, bool vertical, bool horizontal, int v, int h) {
        if (vertical && horizontal) return d;
        if (vertical) return v;
        if (horizontal) return h;
        return 0;
    };
    int d = 0;
    // A diagonal needs both its keys; e.g. dir 1 with only down enabled steps 2, and with neither
    // enabled no step is taken.
    switch (dir) {
        case 1: d = diagonal(1, down, left, 2, 4); break;
        case 3: d = diagonal(3, down, right, 2, 6); break;
        case 7: d = diagonal(7, up, left, 8, 4); break;
        case 9: d = diagonal(9, up, right, 8, 6); break;
        case 2: d = down ? 2 : 0; break;
        case 4: d = left ? 4 : 0; break;
        case 6: d = right ? 6 : 0; break;
        case 8: d = up ? 8 : 0; break;
        default: break;
    }
    if (d != 0) StepTo(d, !directionFix);
}

void Game_Player::Update(int inputPhase, int motionPhase) {
    const bool wasMoving = IsMoving();
    // Taken before the input step, so a key step that changes x or y marks a pending touch in the
    // motion phase.
    const int32_t entryX = x, entryY = y;

    if (inputPhase && InputAllowed()) {
        // Map option 2 selects 8-way or 4-way keys; with any other value no key step is taken, and
        // 4-way mode accepts only the four straight directions.
        const int ways = Map_Option(2);
        if (ways == 8) {
            KeyStep(g_Input.dir8);
        } else if (ways == 4) {
            const int d = g_Input.dir4;
            if (d == 2 || d == 4 || d == 6 || d == 8) KeyStep(d);
        }
    }

    if (motionPhase) {
        if (loadedShadow != g_Screen.heroShadow) {
            if (extraBytes.empty()) extraBytes.resize(1);
            extraBytes[0] = static_cast<uint8_t>(g_Screen.heroShadow);
        }
        const int32_t oldPX = pixelX, oldPY = pixelY;
        if (x != entryX || y != entryY) pendingTouch = 1;

        UpdateMotion();

        // Each frame with a finished slide offset prepends it to both slide trails, newest first,
        // and sets slidThisFrame.
        slidThisFrame = 0;
        if (slideDoneX != 0 || slideDoneY != 0) {
            slideTrailX.insert(slideTrailX.begin(), slideDoneX);
            slideTrailY.insert(slideTrailY.begin(), slideDoneY);
            slidThisFrame = 1;
        }
        UpdateFollowers();
        // FollowCamera receives the pixel position from before UpdateMotion.
        if (g_Screen.cameraHold == 0) FollowCamera(oldPX, oldPY);

        // Loop wrap once the hero rests on the grid; the view moves along
        // unless the camera is held.
        const bool held = g_Screen.cameraHold != 0;
        if (g_Map.loopX) WrapAxis(x, pixelX, g_Map.displayX, MapW(), held);
        if (g_Map.loopY) WrapAxis(y, pixelY, g_Map.displayY, MapH(), held);

        // A random-move hero (moveType 1) takes a route step once idleFrames exceeds 20 *
        // frequency squared, e.g. more than 180 frames at frequency 3; during events only when the
        // screen allows moving then.
        const int64_t freq = moveFrequency;
        if ((g_Screen.moveDuringEvents || !Map_EventRunning()) && freq * freq * 20 < idleFrames && moveType == 1) {
            StepMoveRoute();
        }
        if (forcedRoute) StepMoveRoute();

        if (slideAskedX != 0 || slideAskedY != 0) {
            // A requested slide checks the touch events of the neighbouring position in its
            // direction; a backward axis adds 1 back when the hero already carries a slide offset
            // on it.
            const int32_t ax = slideX >= 1 ? 1 : 0, ay = slideY >= 1 ? 1 : 0;
            const int sx = slideAskedX > 0 ? 1 : slideAskedX < 0 ? -1 : 0;
            const int sy = slideAskedY > 0 ? 1 : slideAskedY < 0 ? -1 : 0;
            const int64_t cx = sx > 0 ? x + 1LL : sx < 0 ? x - 1LL + ax : x;
            const int64_t cy = sy > 0 ? y + 1LL : sy < 0 ? y - 1LL + ay : y;
            // Rows by sy + 1, columns by sx + 1 give a numpad direction, e.g. right and up (sx 1,
            // sy -1) give 9.
            static constexpr int kDir[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
            CheckTouchAt(Map_ClampInt(cx), Map_ClampInt(cy), kDir[sy + 1][sx + 1]);
            FaceVector(slideAskedX, slideAskedY);
        }

        // Position triggers run whenever the hero rests or a slide crossed into a new place.
        // Trigger 3 counts only on arrival (a move just ended, a pending touch or a crossed
        // slide), which also clears pendingTouch; trigger 4 is requested on every such frame.
        if (!IsMoving() || slideCrossed != 0) {
            const bool arrived = wasMoving || pendingTouch || slideCrossed;
            if (arrived) pendingTouch = 0;
            CheckTriggersHere({false, false, false, arrived, true});
        }

        // The per-frame slide fields start the next frame at zero.
        sliding = slideCrossed = 0;
        slideAskedX = slideAskedY = 0;
        slideDoneX = slideDoneY = 0;
    }

    if (inputPhase && !IsMoving() && InputAllowed() && g_Input.heroEnabled[INPUT_CONFIRM] &&
        g_Input.buttonsPressed[BUTTON_CONFIRM]) {
        // Confirm requests trigger 0 only, at the hero's own place and in front of it; both checks
        // run, so two events may start.
        const Request confirm{true, false, false, false, false};
        CheckTriggersHere(confirm);
        CheckConfirmFront(confirm);
    }
}

// Sets only the start request, and only for an event with commands whose erase countdown is -1. It
// returns true for every event passed in, so the callers' flags report a match in range.
bool Game_Player::Start(Game_Event& e) {
    if (!e.commands.empty() && e.eraseFrames == -1) e.startRequested = 1;
    return true;
}

bool Game_Player::CheckTriggersHere(const Request& request) {
    if (Map_EventRunning()) return false;
    // hT widens the row upward by one for a tall hero.
    const int64_t hx = x, hy = y, hT = tallCollision ? 1 : 0;
    bool started = false;
    for (Game_Event& e : g_Map.events) {
        if (e.jumpFrames > 0) continue;
        const Ranges r = RangesOf(e);
        const int64_t ex = e.x, ey = e.y;
        // Rows reach ry above and below the hero, one further up for a tall hero and one further
        // down for a tall event.
        const bool row = ey >= hy - r.ry - hT && ey <= hy + r.ry + r.eT;
        const int k = e.trigger;
        // Triggers 0 to 3 need the event within rx of the hero's column; trigger 4 reaches one
        // half tile further each side, e.g. with rx 0 the event x may be hx - 1 to hx + 1.
        if (k >= 0 && k <= 3 && request[static_cast<size_t>(k)]) {
            if (row && hx - r.rx <= ex && ex <= hx + r.rx) started = Start(e) || started;
        } else if (k == 4 && request[4]) {
            if (row && hx - r.rx - 1 <= ex && ex <= hx + r.rx + 1) started = Start(e) || started;
        }
    }
    return started;
}

bool Game_Player::CheckTouchAt(int32_t px, int32_t py, int d) {
    if (Map_EventRunning()) return false;
    const int64_t hT = tallCollision ? 1 : 0;
    // b and c widen the box by one on the far side when the step runs across a slide offset:
    // sideways with a vertical offset, vertically with a horizontal one.
    const int64_t b = (d == 4 || d == 6) && slideY > 0 ? 1 : 0;
    const int64_t c = (d == 2 || d == 8) && slideX > 0 ? 1 : 0;
    bool started = false;
    for (Game_Event& e : g_Map.events) {
        if ((e.trigger != 3 && e.trigger != 4) || e.jumpFrames > 0) continue;
        const Ranges r = RangesOf(e);
        const int64_t ex = e.x, ey = e.y;
        const bool row = ey >= py - r.ry - hT && ey <= py + r.ry + r.eT + b;
        const bool column = ex >= px - r.rx - 1 && ex <= px + r.rx + 1 + c;
        // Overlappable events are never touched; every event in the box is started, not just the
        // first.
        if (row && column && !e.IsOverlappable()) started = Start(e) || started;
    }
    return started;
}

bool Game_Player::CheckConfirmFront(const Request& request) {
    if (Map_EventRunning()) return false;
    const int d = direction;
    const int64_t s = stepSize, hT = tallCollision ? 1 : 0;
    // Front position: diagonals move both axes, a tall hero facing up looks 2 half tiles up, and a
    // slide offset on a backward axis looks one half tile less far; e.g. facing 6 with stepSize 2
    // at x 10 gives fx 12.
    int64_t fx = x, fy = y;
    if (d == 3 || d == 6 || d == 9) fx = x + s;
    if (d == 1 || d == 4 || d == 7) fx = x - s + (slideX >= 1 ? 1 : 0);
    if (d == 1 || d == 2 || d == 3) fy = y + s;
    if (d == 7 || d == 8 || d == 9) fy = (tallCollision ? y - 2LL : y - s) + (slideY >= 1 ? 1 : 0);
    // On a looping axis the front is brought back into the map: a value at or past 2 * size - 1
    // drops by 2 * size - 1, a negative one rises by 2 * size.
    if (g_Map.loopX) {
        const int64_t w2 = 2 * MapW();
        if (fx >= w2 - 1) fx -= w2 - 1;
        if (fx < 0) fx += w2;
    }
    if (g_Map.loopY) {
        const int64_t h2 = 2 * MapH();
        if (fy >= h2 - 1) fy -= h2 - 1;
        if (fy < 0) fy += h2;
    }

    const int64_t b = (d == 4 || d == 6) && slideY > 0 ? 1 : 0;
    const int64_t c = (d == 2 || d == 8) && slideX > 0 ? 1 : 0;
    // v extends the row upward by the hero's tall height only when facing sideways.
    const int64_t v = (d == 4 || d == 5 || d == 6) ? hT : 0;
    auto requested = [&](const Game_Event& e) {
        return e.trigger >= 0 && e.trigger <= 4 && request[static_cast<size_t>(e.trigger)] && e.jumpFrames <= 0;
    };
    for (Game_Event& e : g_Map.events) {
        if (!requested(e)) continue;
        const Ranges r = RangesOf(e);
        const bool row = e.y >= fy - r.ry - v && e.y <= fy + r.ry + r.eT + b;
        const bool column = e.x >= fx - r.rx - 1 && e.x <= fx + r.rx + 1 + c;
        // The first matching event ends the search.
        if (row && column && !e.IsOverlappable()) return Start(e);
    }

    // Across a counter: one tile further, level with the front row.
    if (!g_Map.IsCounter(Map_ClampInt(fx), Map_ClampInt(fy))) return false;
    // Across a counter the search moves 2 half tiles (one tile) further on each axis the direction
    // moves, without the b, c and v widening.
    if (d == 3 || d == 6 || d == 9) fx += 2;
    if (d == 1 || d == 4 || d == 7) fx -= 2;
    const int64_t ref = (d == 1 || d == 2 || d == 3) ? fy + 2 : (d == 7 || d == 8 || d == 9) ? fy - 2 : fy;
    for (Game_Event& e : g_Map.events) {
        if (!requested(e)) continue;
        const Ranges r = RangesOf(e);
        const bool row = e.y >= ref - r.ry && e.y <= ref + r.ry + r.eT;
        const bool column = e.x >= fx - r.rx - 1 && e.x <= fx + r.rx + 1;
        if (row && column && !e.IsOverlappable()) return Start(e);
    }
    return false;
}
