/*
 * Runs move routes one command at a time for map characters. RunRoute walks the character's route
 * from routeIndex, rewrites each command's arguments with Rewrite, hands the command to a
 * RouteStep that performs it, and then advances the index. A page route (StepPageRoute) passes its
 * event, so steps go through the event's own step methods. A forced route (StepMoveRoute, started
 * by Route_StartForced) passes null and uses plain character steps. Route_StartForced keeps the
 * running route in savedRoute and savedRouteIndex, and RunRoute restores them when a non-repeating
 * forced route reaches its end.
 */
#include <algorithm>
#include <cstdint>
#include <limits>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "map/GameEvent.h"
#include "map/GameMap.h"
#include "map/MapUnits.h"
#include "map/MoveRoutes.h"
#include "picture/GameScreen.h"
#include "shell/ErrorReporter.h"
#include "shell/Random.h"
#include "sound/SoundManager.h"

// The two route runners: an event's own route (its steps are touch steps, so a
// blocked step can start an event-touch page) and a forced route (plain
// character steps). One command of movement or facing ends the frame; setting
// commands run on in the same frame.

namespace {

// A route changed a variable: the map's next update and the main interpreter,
// when it looks for the next event (it sees only the shared flag), refresh
// the pages first.
void RequestRefresh() {
    g_Map.needRefresh = 1;
    g_NeedRefresh = 1;
}

bool In(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Movement codes end the frame and advance only when the step took effect or ROUTE_SKIP is set.
// Facing codes end the frame but always advance. Any other code advances and lets the loop run the
// next command in the same frame.
bool IsMovement(int code) { return code <= 7 || In(code, 16, 21) || code == 53 || code == 54; }
bool IsFacing(int code) { return In(code, 8, 15) || In(code, 22, 27); }

// Arguments a page route reads as values, by command: bit i for argument i.
unsigned ValueArgs(int code) {
    // For example, code 21 (jump) returns 0x3, so arguments 0 and 1 of a page route get the
    // info-field rewrite. A forced route rewrites every argument that way whatever this mask says.
    switch (code) {
        case 21: case 54: return 0x3;
        case 44: case 45: case 46: case 47: case 53: case 55: case 58: return 0x1;
        default: return 0;
    }
}

// The refused argument is then replaced by 0 in Rewrite, and the route goes on.
void ReportRefused(const char* translated) { Err_Report(true, translated, Interp_DescribeLocation(), ""); }

// Rewrites the shortcuts of one argument for the character running the route.
int32_t Rewrite(const Game_Character& c, int32_t a, bool forced, bool infoField) {
    // This range is refused for both kinds of route, and the argument becomes 0.
    if (In(a, 1600000, 1699999)) {
        ReportRefused(Msg_Translate("[動作指定]ではコモンセルフ変数を利用できません。"));
        return 0;
    }
    // Values 1100000..1199999 become a per-character number built from the character id and the
    // last digit. For id 5 and a = 1100003 the result is 1000000 + 50 + 3 = 1000053. Map_ClampInt
    // keeps large ids inside int32. A forced route on the hero or a follower refuses the range
    // instead.
    if (In(a, 1100000, 1199999)) {
        if (forced && (c.isHero || c.isFollower)) {
            ReportRefused(Msg_Translate("[動作指定]主人公あるいは仲間に対してはセルフ変数を利用できません。"));
            return 0;
        }
        return Map_ClampInt(1000000 + static_cast<int64_t>(c.id) * 10 + a % 10);
    }
    // Values 9190000..9199999 map the same way onto 9100000 + id * 10 + digit. This happens only
    // for arguments read as values: every argument of a forced route, but only those flagged by
    // ValueArgs on a page route.
    if (infoField && In(a, 9190000, 9199999)) {
        return Map_ClampInt(9100000 + static_cast<int64_t>(c.id) * 10 + a % 10);
    }
    return a;
}

// One command bound to the character running it. cmd is a copy holding the rewritten arguments, so
// the route's stored command keeps its shortcuts for the next time it runs.
struct RouteStep {
    Game_Character& c;
    Game_Event* ev;  // the event for a page route, null for a forced route
    MoveCommand cmd;

    // A missing argument reads as 0, so short commands never index past args.
    int32_t Arg(size_t i) const { return i < cmd.args.size() ? cmd.args[i] : 0; }
    // Value treats the argument as a variable number and reads that variable. Arg uses the
    // argument literally, as codes 28 and 55 do for the variable they write and 29..31 do for
    // their settings.
    int32_t Value(size_t i) const { return g_Variables.ReadInt(Arg(i)); }

    // Both branches pass turnAnyway as true, unlike code 19 on a forced route.
    void Step(int d) {
        if (ev) {
            ev->TouchStep(d, true);
        } else {
            Character_Step(c, d, true);
        }
    }

    void Face(int d) {
        // A direction-fixed character keeps its facing, and idleFrames resets only when the facing
        // actually changes.
        if (c.directionFix) return;
        c.direction = static_cast<int16_t>(d);
        c.idleFrames = 0;
    }

    // Diagonal facing by code 12..15, with the four-direction fallbacks.
    void FaceDiagonal(int code) {
        // Eight-direction sheets face the true diagonal (code 12 gives 1, code 15 gives 9). Other
        // sheets pick a straight direction from the current one. Code 14 turns a character facing
        // 6 to 4 and a character facing any other way to 8.
        static constexpr int kDiagonal[4] = {1, 3, 7, 9};
        const int16_t cur = c.direction;
        int d;
        if (c.eightDirSheet) {
            d = kDiagonal[code - 12];
        } else {
            switch (code) {
                case 12: d = cur == 6 ? 4 : 2; break;
                case 13: d = cur == 4 ? 6 : 2; break;
                case 14: d = cur == 6 ? 4 : 8; break;
                default: d = cur == 4 ? 6 : 8; break;
            }
        }
        Face(d);
    }

    // Codes 0..7 step in keypad directions 2, 4, 6, 8, 1, 3, 7, 9. Codes 42, 43 and those above 58
    // do nothing here, and since they are neither movement nor facing, the loop runs on.
    void Run() {
        const int code = cmd.code;
        switch (code) {
            case 0: Step(2); break;
            case 1: Step(4); break;
            case 2: Step(6); break;
            case 3: Step(8); break;
            case 4: Step(1); break;
            case 5: Step(3); break;
            case 6: Step(7); break;
            case 7: Step(9); break;
            case 8: Face(2); break;
            case 9: Face(4); break;
            case 10: Face(6); break;
            case 11: Face(8); break;
            case 12: case 13: case 14: case 15: FaceDiagonal(code); break;
            case 16:
                if (ev) {
                    ev->StepRandom();
                } else {
                    c.MoveRandom();
                }
                break;
            case 17:
                if (ev) {
                    ev->StepTowardHero();
                } else {
                    c.MoveTowardHero();
                }
                break;
            case 18: c.MoveAwayFromHero(); break;
            case 19:
                if (ev) {
                    ev->StepForward();
                } else {
                    Character_Step(c, c.direction, false);
                }
                break;
            case 20: c.MoveBackward(); break;
            case 21: c.Jump(Value(0), Value(1)); break;
            case 22: c.TurnRight(); break;
            case 23: c.TurnLeft(); break;
            case 24:
                // The low bit of Rand_Generate(0) chooses: an even number turns right, an odd one
                // left.
                if (Rand_Generate(0) % 2 == 0) {
                    c.TurnRight();
                } else {
                    c.TurnLeft();
                }
                break;
            case 25: FaceRandom(); break;
            case 26: c.TurnTowardHero(); break;
            case 27: c.TurnAwayFromHero(); break;
            case 28:
                // Arg(0) is the variable written, after Rewrite, and Value(1) is the value read.
                // RequestRefresh makes the pages see the write.
                g_Variables.WriteInt(Arg(0), Value(1));
                RequestRefresh();
                break;
            // Setting codes take Arg(0) literally, not as a variable, truncated to int16.
            case 29: c.moveSpeed = static_cast<int16_t>(Arg(0)); break;
            case 30: c.moveFrequency = static_cast<int16_t>(Arg(0)); break;
            case 31: c.animSpeed = static_cast<int16_t>(Arg(0)); break;
            case 32: c.stepAnimation = 1; break;
            case 33: c.stepAnimation = 0; break;
            case 34: c.walkAnimation = 1; break;
            case 35: c.walkAnimation = 0; break;
            case 36: c.directionFix = 1; break;
            case 37: c.directionFix = 0; break;
            case 38: c.passThrough = 1; break;
            case 39: c.passThrough = 0; break;
            case 40: c.alwaysOnTop = 1; break;
            case 41: c.alwaysOnTop = 0; break;
            case 44: c.SetGraphic(g_SystemDB.DB_ReadString(8, Value(0), 0)); break;
            case 45:
                // Read anew for each test and for the store, as scripts expect
                // of random-number codes.
                if (Value(0) < 0) {
                    c.opacity = 0;
                } else if (Value(0) > 255) {
                    c.opacity = 255;
                } else {
                    c.opacity = static_cast<int16_t>(Value(0));
                }
                break;
            case 46: g_SoundManager.Play(2, Value(0), 1, 0, -1); break;
            case 47: c.routeWait = Value(0); break;
            case 48: c.stepSize = 1; break;
            case 49: c.stepSize = 2; break;
            case 50: case 51: case 52: case 56: case 57: {
                // Codes 50..52 give patterns 0..2, and codes 56 and 57 give 3 and 4. The current
                // pattern changes as well only when the map data version is above 305.
                const int16_t p = static_cast<int16_t>(code <= 52 ? code - 50 : code - 53);
                c.basePattern = p;
                if (Map_DataVersion() > 305) c.pattern = p;
                break;
            }
            case 53: c.MoveTowardTarget(true, Value(0), 0); break;
            case 54: c.MoveTowardTarget(false, Value(0), Value(1)); break;
            case 55: {
                // The sum is taken in unsigned arithmetic, so it wraps modulo 2^32 instead of
                // overflowing int32.
                const uint32_t sum = static_cast<uint32_t>(Value(0)) + static_cast<uint32_t>(Value(1));
                g_Variables.WriteInt(Arg(0), static_cast<int32_t>(sum));
                RequestRefresh();
                break;
            }
            case 58: c.height = Value(0); break;
            default: break;
        }
    }

    // Map_Option(2) must be 4 or 8, and any other value leaves the facing unchanged. r = 0..3
    // faces 8, 6, 4 or 2. r = 4..7 (reachable only with eight ways) goes through FaceDiagonal with
    // codes 12..15, so r = 5 becomes code 13.
    void FaceRandom() {
        const int ways = Map_Option(2);
        if (ways != 8 && ways != 4) return;
        const uint32_t r = Rand_Generate(0) & (ways == 8 ? 7u : 3u);
        static constexpr int kStraight[4] = {8, 6, 4, 2};
        if (r < 4) {
            Face(kStraight[r]);
        } else {
            FaceDiagonal(static_cast<int>(12 + r - 4));
        }
    }
};

// While the character moves or jumps, the route waits. The one exception is a forced route while
// g_Screen.routeNoWait is nonzero.
void RunRoute(Game_Character& c, Game_Event* ev) {
    const bool forced = ev == nullptr;
    if ((!forced || g_Screen.routeNoWait == 0) && (c.jumpFrames >= 1 || c.IsMoving())) return;

    // The position is an int16: a longer route is run up to what it can count.
    const int32_t n = static_cast<int32_t>(
        std::min<size_t>(c.route.commands.size(), static_cast<size_t>(std::numeric_limits<int16_t>::max())));
    // An index from a save or a page change is held inside the route.
    c.routeIndex = static_cast<int16_t>(std::clamp<int32_t>(c.routeIndex, 0, n));

    // Each pass runs one command. Only setting commands let the loop continue, so several of them
    // can run in one frame before the first movement or facing.
    for (;;) {
        // A positive routeWait, set by code 47, halts the route here.
        if (c.routeWait > 0) return;
        if (c.routeIndex >= n) {
            // At the end, a repeating route goes back to 0 but waits for the next frame. A
            // finished forced route restores the saved route and its index, clamped to that
            // route's length. It then empties savedRoute so that the next Route_StartForced saves
            // afresh.
            if (c.route.routeFlags & ROUTE_REPEAT) {
                c.routeIndex = 0;
                return;
            }
            if (c.forcedRoute) {
                c.forcedRoute = 0;
                c.route = c.savedRoute;
                const int32_t back = static_cast<int32_t>(std::min<size_t>(
                    c.route.commands.size(), static_cast<size_t>(std::numeric_limits<int16_t>::max())));
                c.routeIndex = static_cast<int16_t>(std::clamp<int32_t>(c.savedRouteIndex, 0, back));
                c.savedRoute.commands.clear();
            }
            c.idleFrames = 0;
            return;
        }

        RouteStep step{c, ev, c.route.commands[static_cast<size_t>(c.routeIndex)]};
        const unsigned pageValues = ValueArgs(step.cmd.code);
        for (size_t i = 0; i < step.cmd.args.size(); ++i) {
            // The i < 32 test keeps the shift inside the unsigned mask, so later page-route
            // arguments keep their raw value.
            const bool info = forced || (i < 32 && (pageValues >> i) & 1u);
            step.cmd.args[i] = Rewrite(c, step.cmd.args[i], forced, info);
        }
        const uint8_t flags = c.route.routeFlags;
        step.Run();

        if (IsMovement(step.cmd.code)) {
            // A movement command advances only if it took effect (the character is now moving or
            // jumping) or the route skips blocked steps. Otherwise the same command is tried again
            // next frame.
            if ((flags & ROUTE_SKIP) || c.IsMoving() || c.jumpFrames > 0) ++c.routeIndex;
            return;
        }
        // Setting commands advance and loop on, while facing commands advance and end the frame.
        ++c.routeIndex;
        if (IsFacing(step.cmd.code)) return;
    }
}

}  // namespace

void Character_Step(Game_Character& c, int d, bool turnAnyway) {
    switch (d) {
        case 2: c.StepDown(turnAnyway); break;
        case 4: c.StepLeft(turnAnyway); break;
        case 6: c.StepRight(turnAnyway); break;
        case 8: c.StepUp(turnAnyway); break;
        case 1: c.StepDownLeft(turnAnyway); break;
        case 3: c.StepDownRight(turnAnyway); break;
        case 7: c.StepUpLeft(turnAnyway); break;
        case 9: c.StepUpRight(turnAnyway); break;
        default: break;
    }
}

void Game_Character::StepMoveRoute() { RunRoute(*this, nullptr); }

void Game_Event::StepPageRoute() { RunRoute(*this, this); }

// savedRoute is filled only while it is empty, so a forced route started over another forced route
// keeps the first saved route. returnDirection and routeWait reset, and the first command runs at
// once.
void Route_StartForced(Game_Character& c, const MoveRoute& route, bool stepTwice) {
    if (c.savedRoute.commands.empty()) {
        c.savedRoute = c.route;
        c.savedRouteIndex = c.routeIndex;
    }
    c.route = route;
    c.forcedRoute = 1;
    c.routeIndex = 0;
    c.returnDirection = 0;
    c.routeWait = 0;
    c.StepMoveRoute();
    if (stepTwice) c.StepMoveRoute();
}
