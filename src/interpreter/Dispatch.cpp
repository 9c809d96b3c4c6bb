#include "interpreter/Dispatch.h"
#include "interpreter/InterpServices.h"
#include "interpreter/CmdBranch.h"
#include "interpreter/CmdDatabase.h"
#include "interpreter/CmdMapParty.h"
#include "interpreter/CmdScreen.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/CmdExtended.h"
#include "interpreter/CmdKeyInput.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/CmdSaveLoad.h"
#include "interpreter/CmdHttp.h"
#include "interpreter/CmdVariable.h"
#include "interpreter/CmdVariablePlus.h"
#include "gamedata/EventCommand.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "interpreter/FastPaths.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/LinkedCode.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
#include "platform/audio/KitMovie.h"
#include "shell/GameSystem.h"

namespace {
std::array<InterpCommandEntry, INTERP_MAX_HANDLED_CODE + 1> g_Commands;
bool g_Registered = false;
// The handlers registered by the families themselves, for the codes whose
// linked forms the packed run carries out in their place.
std::array<InterpCommandFn, 6> g_StockHandlers{};
constexpr std::array<int, 6> kPackedHandlerCodes{111, 121, 401, 420, 499, 213};

// The linked calculation with one of the four assignments and add, subtract or
// multiply (the commonest fast code), run here without the trip through every
// fast code. False, with nothing done, for any other command; a command whose
// links are not as the pass leaves them goes the general fast road.
inline bool RunLinkedCalc(const EventCommand& cmd, int32_t code) {
    const uint32_t k = static_cast<uint32_t>(code - FAST_CALC);
    if (k > 32 || k % 10 > 2 || cmd.varPointers.size() != 3 || cmd.intArgs.size() < 4) return false;
    int32_t* const* p = cmd.varPointers.data();
    int32_t* t = p[0];
    if (!t) return false;
    const int32_t* args = cmd.intArgs.data();
    const int32_t a = p[1] ? *p[1] : args[2];
    const int32_t b = p[2] ? *p[2] : args[3];
    const uint32_t y = k % 10;
    const int32_t r = y == 0 ? Fast_Add(a, b) : y == 1 ? Fast_Sub(a, b) : Fast_Mul(a, b);
    switch (k / 10) {
    case 0: *t = r; break;
    case 1: *t = Fast_Add(*t, r); break;
    case 2: *t = Fast_Sub(*t, r); break;
    default: *t = Fast_Mul(r, *t); break;
    }
    return true;
}

template <int X, int Y>
inline void Calc(int32_t* t, int32_t a, int32_t b) {
    if constexpr (X == 4) {
        const int32_t divisor = Y == 0 ? Fast_Add(a, b) : Fast_Sub(a, b);
        if (divisor != 0) *t = Fast_Div(*t, divisor);
    } else {
        const int32_t r = Y == 0 ? Fast_Add(a, b) : Y == 1 ? Fast_Sub(a, b) : Fast_Mul(a, b);
        if constexpr (X == 0) *t = r;
        else if constexpr (X == 1) *t = Fast_Add(*t, r);
        else if constexpr (X == 2) *t = Fast_Sub(*t, r);
        else *t = Fast_Mul(r, *t);
    }
}

void PopLoop(Game_Interpreter& in) {
    if (!in.loopIndents.empty()) in.loopIndents.pop_back();
    if (!in.loopCounts.empty()) in.loopCounts.pop_back();
}

// The handler registered at start, going on in the same batch: the packed
// step does what it would (a packed step never holds on the work meter).
bool Stock(int code, size_t slot) {
    const InterpCommandEnd end = g_Commands[code].end;
    return g_Commands[code].fn == g_StockHandlers[slot] && (end == CMD_NEXT || end == CMD_NEXT_UNLESS_HELD);
}

enum class PackedStop { Budget, General, Continue };

// When the window was last asked about a close: the meter's frame, its draw
// then and the handled commands since. It is asked every 64 handled
// commands, and after any that drew a light allowance: a command that draws
// nothing is quick, and the ask reads a clock.
constexpr int kLookEveryCommands = 64;
struct LookState {
    int64_t frame = -1;
    int64_t drawn = 0;
    int commands = 0;
};
LookState g_Look;
bool LookDue() {
    const int64_t frame = Interp_WorkFrame();
    if (frame != g_Look.frame) g_Look = LookState{frame, 0, 0};
    if (++g_Look.commands < kLookEveryCommands &&
        g_CommandWorkThisFrame - g_Look.drawn < static_cast<int64_t>(INTERP_WORK_BUDGET / 1000))
        return false;
    g_Look.commands = 0;
    g_Look.drawn = g_CommandWorkThisFrame;
    return true;
}

// Runs the packed steps from in.line while they need no handler. Nothing a
// step does starts, ends or replaces a run, so the list stays where it is and
// the line, the count and the published position live in registers until the
// run of steps ends:
//   Budget   the frame budget is used up (line and position as after the command);
//   General  the step at in.line takes its command's own road;
//   Continue the next line is outside the list (in.line is the one before it).
PackedStop RunPacked(Game_Interpreter& in, const LinkedCode& code, const EventCommand* list, int size, int budget) {
    const LinkedStep* const steps = code.steps.data();
    int32_t* const* const cells = code.cells.data();
    const int32_t* const extra = code.extra.data();
    const bool stockBranch = Stock(111, 0), stockVariable = Stock(121, 1);
    const bool stockFlow = Stock(401, 2) && Stock(420, 3) && Stock(499, 4);
    int count = g_CommandsThisFrame;
    int at = in.line;
    for (;;) {
        const LinkedStep s = steps[at];
        int next = at;
        switch (s.kind) {
#define VORN_CALC_STEP(X, Y) \
    case LINKED_CALC + 3 * X + Y: Calc<X, Y>(cells[s.t], *cells[s.a], *cells[s.b]); break;
        VORN_CALC_STEP(0, 0) VORN_CALC_STEP(0, 1) VORN_CALC_STEP(0, 2)
        VORN_CALC_STEP(1, 0) VORN_CALC_STEP(1, 1) VORN_CALC_STEP(1, 2)
        VORN_CALC_STEP(2, 0) VORN_CALC_STEP(2, 1) VORN_CALC_STEP(2, 2)
        VORN_CALC_STEP(3, 0) VORN_CALC_STEP(3, 1) VORN_CALC_STEP(3, 2)
        VORN_CALC_STEP(4, 0) VORN_CALC_STEP(4, 1)
#undef VORN_CALC_STEP
        case LINKED_SKIP: break;
        case LINKED_VARIABLE:
            if (!stockVariable) goto general;
            Cmd_LinkedOperation(cells[s.t], *cells[s.a], *cells[s.b], s.z, s.x, s.y);
            break;
        case LINKED_COMPARE:
            in.branchResults[s.z] = -100;
            next = Event_CompareHolds(s.x, *cells[extra[s.b]], *cells[extra[s.b + 1]]) ? s.t : s.a;
            break;
        case LINKED_BRANCH: {
            if (!stockBranch) goto general;
            in.branchResults[s.z] = -100;
            const int32_t* e = extra + s.t;
            const int n = e[0];
            next = e[1 + 4 * n];
            for (int k = 0; k < n; ++k, e += 4) {
                if (Event_CompareHolds(static_cast<uint8_t>(e[1]), *cells[e[2]], *cells[e[3]])) {
                    next = e[4];
                    break;
                }
            }
            break;
        }
        case LINKED_CASE:
            if (!stockFlow) goto general;
            if (in.branchResults[s.z] == s.t) in.branchResults[s.z] = -100;
            else next = s.a;
            break;
        case LINKED_CASE_JUMP:
            if (!stockFlow) goto general;
            next = s.a;
            break;
        case LINKED_BRANCH_END:
            if (!stockFlow) goto general;
            in.branchResults[s.z] = -100;
            break;
        case LINKED_NO_LABEL:
            if (!Stock(213, 5)) goto general;
            break;
        case LINKED_UNHANDLED:
            // Codes past the table are skipped like codes without a handler.
            if (static_cast<uint32_t>(s.t) <= static_cast<uint32_t>(INTERP_MAX_HANDLED_CODE) && g_Commands[s.t].fn)
                goto general;
            break;
        case LINKED_JUMP: next = s.t; break;
        case LINKED_BREAK:
            next = s.t;
            PopLoop(in);
            break;
        case LINKED_CONTINUE:
            if (!in.loopCounts.empty() && in.loopCounts.back() > 0) {
                --in.loopCounts.back();
                next = s.t;
            } else {
                next = s.a;
                PopLoop(in);
            }
            break;
        case LINKED_LOOP_END:
            if (!in.loopCounts.empty() && in.loopCounts.back() > 0) {
                --in.loopCounts.back();
                next = s.t;
            } else {
                PopLoop(in);
            }
            break;
        default:
        general:
            in.line = at;
            g_RunningLine = at;
            g_CommandsThisFrame = count;
            return PackedStop::General;
        }
        if (++count >= budget || next < -1 || next >= size - 1) {
            in.line = next;
            g_RunningLine = at;
            in.currentCommand = &list[at];
            g_CommandsThisFrame = count;
            return count >= budget ? PackedStop::Budget : PackedStop::Continue;
        }
        at = next + 1;
    }
}
}  // namespace

void Interp_RegisterCommand(int code, InterpCommandFn fn, InterpCommandEnd end) {
    if (code < 0 || code > INTERP_MAX_HANDLED_CODE) return;
    g_Commands[code] = InterpCommandEntry{fn, end};
}

InterpCommandEntry Interp_GetCommand(int code) {
    Interp_RegisterAllCommands();
    if (code < 0 || code > INTERP_MAX_HANDLED_CODE) return {};
    return g_Commands[code];
}

void Interp_RegisterAllCommands() {
    if (g_Registered) return;
    g_Registered = true;
    Interp_RegisterFlowCommands();
    Interp_RegisterVariableCommands();
    Interp_RegisterBranchCommands();
    Interp_RegisterMessageCommands();
    Interp_RegisterEventControlCommands();
    Interp_RegisterKeyInputCommands();
    Interp_RegisterDatabaseCommands();
    Interp_RegisterMapPartyCommands();
    Interp_RegisterHttpCommands();
    Interp_RegisterVariablePlusCommand();
    Interp_RegisterStringCommand();
    Interp_RegisterExtendedCommand();
    Interp_RegisterScreenCommands();
    Interp_RegisterTransferSoundCommands();
    Interp_RegisterSaveLoadCommands();
    for (size_t i = 0; i < kPackedHandlerCodes.size(); ++i) g_StockHandlers[i] = g_Commands[kPackedHandlerCodes[i]].fn;
}

bool Game_Interpreter::ExecuteCommands() {
    Interp_RegisterAllCommands();
    --line;
    // The script's budget: a run the work meter held over frames without a
    // rest brings the commands it ran in them.
    const int budget = Interp_CommandBudget();
    if (g_CommandsThisFrame >= budget) return true;
    // The list is found once and kept while only fast codes run: they move the
    // line and write variable cells but never start, end or replace a run. Any
    // handler may, so the list is found again after one.
    const EventCommand* list = nullptr;
    const LinkedCode* packed = nullptr;
    int size = 0;
    for (;;) {
        if (g_System.titleReentry) return true;
        if (!list) {
            const std::vector<EventCommand>* found = CommandList();
            if (found) {
                list = found->data();
                size = static_cast<int>(std::min<size_t>(found->size(), INT32_MAX));
                packed = Interp_LinkedCodeOf(*this, *found);
            }
        }
        ++line;
        g_RunningLine = line;
        // Lists from files end with an end command; a list without one, or a
        // line moved outside it, ends the run instead of reading past it.
        if (!list || line < 0 || line >= size) {
            EndRun();
            return true;
        }
        // The work meter holds this script: this command begins at the next
        // frame, as if the frame had ended here for it alone.
        if (Interp_WorkSpent()) {
            Interp_SpendWork();
            return false;
        }
        if (packed && packed->steps[line].kind != LINKED_GENERAL) {
            const PackedStop stop = RunPacked(*this, *packed, list, size, budget);
            if (stop == PackedStop::Budget) return true;
            if (stop == PackedStop::Continue) continue;
        }
        const EventCommand& cmd = list[line];
        currentCommand = &cmd;
        const int32_t code = cmd.intArgs.empty() ? 0 : cmd.intArgs[0];
        if (code >= INTERP_FAST_FIRST && RunLinkedCalc(cmd, code)) {
            // The calculations that follow run in a tight loop: they touch
            // nothing but variable cells, so the line, the count and the
            // published position are kept in registers until the loop ends.
            int count = g_CommandsThisFrame + 1, at = line;
            while (count < budget && at + 1 < size) {
                const EventCommand& next = list[at + 1];
                if (next.intArgs.empty() || !RunLinkedCalc(next, next.intArgs[0])) break;
                ++at;
                ++count;
            }
            line = at;
            g_RunningLine = at;
            currentCommand = &list[at];
            g_CommandsThisFrame = count;
            if (count >= budget) return true;
            continue;
        }
        if (code >= INTERP_FAST_FIRST) {
            const ScriptWorkScope scriptWork;
            Interp_RunFastCommand(*this, cmd, code);
            // The database codes may report an error, which runs outside code.
            if (code == FAST_DB_WRITE || code == FAST_DB_READ) list = nullptr;
        } else if (code >= 0 && code <= INTERP_MAX_HANDLED_CODE) {
            const InterpCommandEntry& entry = g_Commands[code];
            if (entry.fn) {
                // Movies do work inside a command that only their meter
                // bounds when done once a frame (an open finished at once to
                // tell a length, a save or a seek): the work meter bounds it
                // across the frame's commands.
                const uint64_t movieWork = KitMovie_WorkDone();
                bool result;
                {
                    const ScriptWorkScope scriptWork;
                    result = entry.fn(*this);
                }
                if (const uint64_t movies = KitMovie_WorkDone() - movieWork; movies != 0)
                    Interp_ChargeWork(ScriptWork_UnitsOfNs(movies * KITMOVIE_WORK_UNIT_NS));
                if (!result && entry.end == CMD_NEXT_UNLESS_HELD) {
                    // It ran out of the script's work midway: the script is held.
                    Interp_SpendWork();
                    return false;
                }
                // A loop of commands, quick or long (saves, copies,
                // imports), still hears a close of the window.
                if (LookDue() && g_InterpServices.lookBetweenCommands && g_InterpServices.lookBetweenCommands())
                    return true;
                if (entry.end == CMD_TRUE) return true;
                if (entry.end == CMD_RESULT) return result;
                // A handler that ended the run (or cleared the list) ends the batch.
                if (listSource == INTERP_LIST_NONE) return true;
                list = nullptr;
            }
        } else if (code == EventCommand::CODE_END) {
            EndRun();
            return true;
        }
        if (++g_CommandsThisFrame >= budget) return true;
    }
}
