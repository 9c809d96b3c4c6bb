/*
 * Runs map events frame by frame on top of the shared character motion. Construction places the
 * event from its record, applies the half-tile shift of the page shown then, and lets Refresh pick
 * and apply the active page. Update then fades erased events, moves the event by its movement
 * type, wraps it on loop maps, checks touch and self-start triggers and runs the parallel page's
 * own interpreter. g_RunningOwner and g_Retired let a page change made from inside that
 * interpreter drop it without destroying the object still executing. The loop helpers give the
 * signed shortest distance used by the chasing movement.
 */
#include "map/GameEvent.h"

#include <algorithm>
#include <cstdlib>

#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "map/MapUnits.h"
#include "map/MoveRoutes.h"
#include "picture/GameScreen.h"
#include "shell/Random.h"

int32_t g_AfterLoadUpdate = 0;

bool Map_EventRunning() { return !g_Screen.interpreter.IsIdle(); }

// Rounds toward minus infinity for negatives, so with span 40: 85 gives 2, 39 gives 0, -1 gives -1
// and -41 gives -2; v minus turns times span then lands in 0..span-1.
int64_t Map_SpanTurns(int64_t v, int64_t span) {
    if (v >= span) return v / span;
    if (v < 0) return -((-v + span - 1) / span);
    return 0;
}

// Both shifted candidates come from the plain difference, computed once; a candidate replaces d
// only when strictly shorter, so an exact half span keeps the plain value. Example: span 40, own
// 2, other 38 gives -36, and then +4 wins.
int64_t Map_LoopDifference(int64_t own, int64_t other, int64_t span, bool loops) {
    int64_t d = own - other;
    if (!loops) return d;
    for (int64_t c : {d - span, d + span}) {
        if (std::llabs(c) < std::llabs(d)) d = c;
    }
    return d;
}

namespace {

// The event whose own interpreter is running now, and the interpreters a page
// change took from it meanwhile: they stay alive until that run has returned.
Game_Event* g_RunningOwner = nullptr;
// Each entry is a whole interpreter list moved out of an event; a moved vector keeps its element
// buffer, so the reference Update holds into it stays valid until this list is cleared.
std::vector<std::vector<Game_Interpreter>> g_Retired;

// At least 1, so spans and Map_SpanTurns never divide by zero on an empty map.
int64_t MapW() { return std::max<int64_t>(1, g_Map.GetWidth()); }
int64_t MapH() { return std::max<int64_t>(1, g_Map.GetHeight()); }

// Moves pos (half tiles) into 0..2 x tiles - 1 by whole map spans, the drawn
// position (quarter pixels) along with it.
void ShiftIntoRange(int32_t& pos, int32_t& pixel, int64_t tiles) {
    const int64_t span = 2 * tiles;
    const int64_t turns = Map_SpanTurns(pos, span);
    pos = Map_ClampInt(pos - turns * span);
    // A half tile is 2 x tile size quarter pixels, so a span of 2 x tiles half tiles moves the
    // drawn position by tiles x tile size x 4; both shift together, so no glide appears.
    pixel = Map_ClampInt(pixel - turns * tiles * Map_TileSize() * 4);
}

// The page shown at construction for the half-tile shift: the last page whose
// conditions hold, else the first.
const EventPageData* PlacementPage(const MapEventData& record) {
    if (record.pages.empty()) return nullptr;
    // Counted down from the last page so the highest matching page wins, the same choice Refresh
    // makes.
    for (size_t i = record.pages.size(); i-- > 0;) {
        if (record.pages[i].TestConditions(record.id)) return &record.pages[i];
    }
    return &record.pages.front();
}

}  // namespace

Game_Event::Game_Event(const MapEventData& record) : data(record) {
    id = record.id;
    erased = 0;
    startRequested = 0;
    passThrough = 1;
    activePage = -1;
    trigger = 0;
    eraseFramesLeft = eraseFrames = -1;
    // Record coordinates are whole tiles; MoveTo turns them into half tiles and sets the drawn
    // position.
    MoveTo(record.x, record.y, 0);
    if (const EventPageData* p = PlacementPage(data)) {
        const int64_t t2 = 2 * static_cast<int64_t>(Map_TileSize());
        // Flag 0x40 moves the event up one half tile and 0x80 moves it left one; the drawn
        // position is set to the same place so the event starts at rest instead of gliding there.
        if (p->route.pageFlags & 0x40) {
            y = Map_ClampInt(y - 1LL);  // the placed (and, off the map, clamped) row
            pixelY = Map_ClampInt(y * t2);
        }
        if (p->route.pageFlags & 0x80) {
            x = Map_ClampInt(x - 1LL);
            pixelX = Map_ClampInt(x * t2);
        }
    }
    // activePage is -1 here, so any matching page counts as a change and is applied in full.
    Refresh();
}

void Game_Event::DropInterpreters() {
    // This applies only when this event's own interpreter is executing right now, i.e. a page
    // change from its own script; otherwise the list is simply destroyed.
    if (g_RunningOwner == this && !interpreters.empty()) {
        g_Retired.push_back(std::move(interpreters));
    }
    interpreters.clear();
}

void Game_Event::TouchRanges(int32_t& r1, int32_t& r2) const {
    r1 = r2 = 0;
    // Both stay 0 without an active page or with fewer than three page bytes.
    if (activePage < 0 || page.pageBytes.size() < 3) return;
    r1 = page.pageBytes[1];
    r2 = page.pageBytes[2];
}

void Game_Event::Refresh() {
    int32_t n = -1;
    // An erased event matches no page, which sends it down the clearing branch below.
    if (!erased) {
        for (int32_t i = static_cast<int32_t>(data.pages.size()) - 1; i >= 0; --i) {
            if (data.pages[static_cast<size_t>(i)].TestConditions(id)) {
                n = i;
                break;
            }
        }
    }
    // On the same page nothing is reapplied, so speed, graphic or route changes made by scripts
    // survive condition checks.
    if (n == activePage) return;

    // With no page, the event becomes an invisible, passable figure without a script, and any
    // parallel interpreter goes.
    if (n < 0) {
        activePage = -1;
        startRequested = 0;
        chipGraphic = -1;
        SetGraphic("");
        SetOverlayGraphic(0, "");
        passThrough = 1;
        moveType = 0;
        trigger = 0;
        commands.clear();
        DropInterpreters();
        return;
    }

    page = data.pages[static_cast<size_t>(n)];
    activePage = n;
    startRequested = 0;
    chipGraphic = page.graphicNumber;
    const MoveRoute& r = page.route;
    const uint8_t bits = r.pageFlags;
    // During the update after loading a save, look and movement settings stay as the save held
    // them; the route, flags and script below are still taken from the page.
    if (!g_AfterLoadUpdate) {
        SetGraphic(page.graphicFile);
        // Flag bits: 0 step animation, 1 walk animation, 2 direction fix, 3 pass through, 4 always
        // on top, 5 tall collision; 0x40 and 0x80 are read only at construction.
        walkAnimation = (bits >> 1) & 1;
        stepAnimation = bits & 1;
        opacity = page.opacity;
        blendMode = page.drawByte;
        moveType = r.setting0;
        moveSpeed = r.setting2;
        moveFrequency = r.setting3;
        animSpeed = r.setting1;
    }
    // Direction and pattern are written only when they differ, so a page with the same facing
    // keeps returnDirection.
    if (direction != page.direction) {
        direction = pageDirection = page.direction;
        returnDirection = 0;
    }
    if (pattern != page.pattern) pattern = basePattern = page.pattern;
    if (forcedRoute) {
        // The forced route goes on; the page's route waits for its end.
        savedRoute = r;
        savedRouteIndex = 0;
    } else {
        route = r;
        routeIndex = 0;
    }
    eraseFramesLeft = eraseFrames = -1;
    tallCollision = (bits >> 5) & 1;
    directionFix = (bits >> 2) & 1;
    passThrough = (bits >> 3) & 1;
    alwaysOnTop = (bits >> 4) & 1;
    trigger = page.startKind;
    commands = page.commands;
    extraBytes = page.pageBytes;
    // Map option 8 equal to 1 makes every step two half tiles.
    stepSize = Map_Option(8) == 1 ? 2 : 1;

    // The old page's interpreter goes in every case; a parallel page (trigger 2) gets a fresh one,
    // which Update starts on its commands.
    DropInterpreters();
    if (trigger == 2) {
        Game_Interpreter in;
        in.isMain = 0;
        in.callDepth = 0;
        in.Clear();
        in.isParallel = 1;
        interpreters.push_back(std::move(in));
    }
    // A touch page checks at once unless the main interpreter is busy; a self-start page with a
    // script asks to start.
    if (trigger == 4 && !Map_EventRunning()) CheckTriggers();
    if (trigger == 1 && !commands.empty()) startRequested = 1;
}

bool Game_Event::IsOverlappable() {
    const bool noGraphic = chipGraphic == -1 && graphicName.empty();
    // A visible, solid event never lets the hero on; one without a graphic, or with pass-through,
    // still needs passable map ground at its spot.
    if (!noGraphic && !passThrough) return false;
    return g_Map.IsPassable(x, y, 0, Map_Option(8) + 1);
}

void Game_Event::CheckTriggers() {
    if (trigger == 4 && !Map_EventRunning()) {
        int32_t r1, r2;
        TouchRanges(r1, r2);
        const int64_t hx = g_Player.x, hy = g_Player.y, a = g_Player.tallCollision;
        const int64_t a2 = tallCollision ? 0 : a;
        const int64_t ex = x, ey = y;
        // The hero must be inside the touch rectangle: x within r1 + 1 half tiles either side, y
        // from r2 + a above to r2 + a2 below, with a the hero's tall bit and a2 dropping it for a
        // tall event. With r1 = r2 = 0 and a = 0, x may differ by 1 and y must match.
        if (hy >= ey - r2 - a && ey + r2 >= hy - a2 && hx >= ex - r1 - 1 && ex + r1 + 1 >= hx && jumpFrames <= 0 &&
            IsOverlappable() && !commands.empty() && eraseFrames == -1) {
            startRequested = 1;
        }
    }
    // Self start is requested on every frame while the page has a script and no erase runs.
    if (trigger == 1 && !commands.empty() && eraseFrames == -1) startRequested = 1;
}

void Game_Event::CheckTouchAt(int32_t px, int32_t py) {
    if (Map_EventRunning()) return;
    // The ranges come from the map's stored event with this id; if none is found, nothing is
    // checked.
    const int index = g_Map.mapData.FindEventIndex(id);
    if (index < 0 || static_cast<size_t>(index) >= g_Map.events.size()) return;
    int32_t r1, r2;
    g_Map.events[static_cast<size_t>(index)].TouchRanges(r1, r2);
    const int64_t hx = g_Player.x, hy = g_Player.y, a = g_Player.tallCollision;
    const int64_t qx = px, qy = py;
    // Unlike CheckTriggers, this uses the hero's tall bit on both sides and needs the event not
    // overlappable, since it stands where the step leads.
    if (trigger == 4 && hy >= qy - r2 - a && qy + r2 >= hy - a && hx >= qx - r1 - 1 && qx + r1 + 1 >= hx &&
        jumpFrames <= 0 && !IsOverlappable() && !commands.empty() && eraseFrames == -1) {
        startRequested = 1;
    }
}

void Game_Event::TouchStep(int d, bool turnAnyway) {
    if (d < 1 || d > 9 || d == 5) return;
    int32_t r1, r2;
    TouchRanges(r1, r2);
    // The spot ahead is checked when the step is blocked or the page widens its touch area; the
    // step itself is tried afterwards either way.
    if (!CanMove(x, y, d) || r1 != 0 || r2 != 0) {
        CheckTouchAt(Map_ClampInt(static_cast<int64_t>(x) + Map_DirX(d, stepSize)),
                     Map_ClampInt(static_cast<int64_t>(y) + Map_DirY(d, stepSize)));
    }
    Character_Step(*this, d, turnAnyway);
}

void Game_Event::TouchStepDown(bool turnAnyway) { TouchStep(2, turnAnyway); }
void Game_Event::TouchStepLeft(bool turnAnyway) { TouchStep(4, turnAnyway); }
void Game_Event::TouchStepRight(bool turnAnyway) { TouchStep(6, turnAnyway); }
void Game_Event::TouchStepUp(bool turnAnyway) { TouchStep(8, turnAnyway); }
void Game_Event::TouchStepDownLeft(bool turnAnyway) { TouchStep(1, turnAnyway); }
void Game_Event::TouchStepDownRight(bool turnAnyway) { TouchStep(3, turnAnyway); }
void Game_Event::TouchStepUpLeft(bool turnAnyway) { TouchStep(7, turnAnyway); }
void Game_Event::TouchStepUpRight(bool turnAnyway) { TouchStep(9, turnAnyway); }

void Game_Event::StepRandom() {
    static constexpr int kOrder[8] = {2, 4, 6, 8, 1, 3, 7, 9};
    const int ways = Map_Option(2);
    // Map option 2 gives the allowed ways; any value but 4 or 8 leaves the event still.
    if (ways != 8 && ways != 4) return;
    const uint32_t r = Rand_Generate(0);
    // With 8 ways the low three bits pick any entry; with 4 ways only the first four, the straight
    // directions.
    TouchStep(kOrder[r & (ways == 8 ? 7u : 3u)], false);
}

void Game_Event::StepForward() { TouchStep(direction, false); }

void Game_Event::StepTowardHero() {
    // The difference is own minus hero, so a positive dx means the hero is to the left (4) and a
    // positive dy means it is above (8).
    const int64_t dx = Map_LoopDifference(x, g_Player.x, 2 * MapW(), g_Map.loopX);
    const int64_t dy = Map_LoopDifference(y, g_Player.y, 2 * MapH(), g_Map.loopY);
    if (dx == 0 && dy == 0) return;
    const int ways = Map_Option(2);
    if (ways == 8) {
        // With 8 ways it takes one diagonal step when both axes differ; for example dx 3, dy -2
        // gives 1 (down-left).
        cornerSlideOnce = 1;
        if (dx != 0 && dy != 0) {
            if (dx > 0) {
                TouchStep(dy > 0 ? 7 : 1, true);
            } else {
                TouchStep(dy > 0 ? 9 : 3, true);
            }
        } else if (dx != 0) {
            TouchStep(dx > 0 ? 4 : 6, true);
        } else {
            TouchStep(dy > 0 ? 8 : 2, true);
        }
        return;
    }
    if (ways != 4) return;
    int64_t h = std::llabs(dx), v = std::llabs(dy);
    // A tie is broken by a random bit that makes one axis count as longer.
    if (h == v) {
        if (Rand_Generate(0) & 1u) {
            ++v;
        } else {
            ++h;
        }
    }
    const int horizontal = dx > 0 ? 4 : 6, vertical = dy > 0 ? 8 : 2;
    // The longer axis goes first; if that step left the event still, the other axis is tried when
    // it differs. Example: dx 3, dy -1 tries 4, then 2 if blocked.
    if (h > v) {
        TouchStep(horizontal, true);
        if (!IsMoving() && dy != 0) TouchStep(vertical, true);
    } else {
        TouchStep(vertical, true);
        if (!IsMoving() && dx != 0) TouchStep(horizontal, true);
    }
}

void Game_Event::Update() {
    const int f = Map_FrameFactor();

    // Once the countdown is below 1 the event is erased and Refresh clears its page. Opacity
    // follows the frames left: start 255, 30 frames, 15 left gives 127; a zero length divides by
    // 1.
    if (eraseFrames != -1 && !erased) {
        if (eraseFramesLeft < 1) {
            erased = 1;
            Refresh();
        }
        eraseFramesLeft = Map_ClampInt(static_cast<int64_t>(eraseFramesLeft) - f);
        const int64_t divisor = eraseFrames == 0 ? 1 : eraseFrames;
        opacity = static_cast<int16_t>(static_cast<int64_t>(eraseStartOpacity) * eraseFramesLeft / divisor);
    }

    UpdateMotion();

    const int64_t freq = moveFrequency;
    // An event moves only after more than 20 x frequency² idle frames, for example over 180 at
    // frequency 3. During a main-interpreter run it waits unless the screen allows movement during
    // events.
    if ((!Map_EventRunning() || g_Screen.moveDuringEvents) && freq * freq * 20 < idleFrames) {
        switch (moveType) {
            case 1: StepPageRoute(); break;
            case 2: {
                // For the random type, four of six draws move randomly, one steps forward and one
                // only resets the idle count.
                const uint32_t r = Rand_Generate(0) % 6;
                if (r <= 3) {
                    StepRandom();
                } else if (r == 4) {
                    StepForward();
                } else {
                    idleFrames = 0;
                }
                break;
            }
            case 3: {
                const int64_t dx = Map_LoopDifference(x, g_Player.x, 2 * MapW(), g_Map.loopX);
                const int64_t dy = Map_LoopDifference(y, g_Player.y, 2 * MapH(), g_Map.loopY);
                // Within 20 half tiles summed over both axes, the chase type mostly approaches
                // (four of six), otherwise it moves randomly or forward; farther away it only
                // wanders.
                if (std::llabs(dx) + std::llabs(dy) < 20) {
                    const uint32_t r = Rand_Generate(0) % 6;
                    if (r <= 3) {
                        StepTowardHero();
                    } else if (r == 4) {
                        StepRandom();
                    } else {
                        StepForward();
                    }
                } else {
                    StepRandom();
                }
                break;
            }
            default: break;
        }
    }

    // A diagonal pixel slide touches the corner cell.
    if (slideAskedX != 0 && slideAskedY != 0) {
        const int64_t cx = slideAskedX > 0 ? x + 1LL : x - 1LL + (slideX > 0 ? 1 : 0);
        const int64_t cy = slideAskedY > 0 ? y + 1LL : y - 1LL + (slideY > 0 ? 1 : 0);
        CheckTouchAt(Map_ClampInt(cx), Map_ClampInt(cy));
    }

    // Loop wrap: sideways at once, up and down only once the glide arrived.
    const int64_t t2 = 2 * static_cast<int64_t>(Map_TileSize());
    if (g_Map.loopX) {
        const int64_t home = x * t2;
        // ShiftIntoRange moves the position and the drawn position by whole map spans together.
        if ((x < 0 && pixelX >= home) || (x >= 2 * MapW() && pixelX <= home)) ShiftIntoRange(x, pixelX, MapW());
    }
    if (g_Map.loopY) {
        const int64_t home = y * t2;
        if ((y < 0 && pixelY <= home) || (y >= 2 * MapH() && pixelY >= home)) ShiftIntoRange(y, pixelY, MapH());
    }

    CheckTriggers();

    // A running erase stops the parallel page.
    if (!interpreters.empty() && eraseFrames == -1) {
        Game_Interpreter& in = interpreters.front();
        if (in.IsIdle()) {
            // A finished parallel page starts again from its first command.
            in.StartOwnRun(commands, data.id, -1);
            in.waitFrames = 0;
        }
        // The previous owner is restored afterwards so nested runs work; retired interpreters are
        // freed only when the outermost run has returned.
        Game_Event* const outer = g_RunningOwner;
        g_RunningOwner = this;
        in.RunFrame();
        g_RunningOwner = outer;
        if (outer == nullptr) g_Retired.clear();
    }

    // The slide records for this frame are cleared before the next frame's pixel slides.
    sliding = slideCrossed = 0;
    slideAskedX = slideAskedY = 0;
    slideDoneX = slideDoneY = 0;
}
