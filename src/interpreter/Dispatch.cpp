#include "interpreter/Dispatch.h"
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

#include <algorithm>
#include <array>
#include <cstdint>

#include "interpreter/FastPaths.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "shell/GameSystem.h"

namespace {
std::array<InterpCommandEntry, INTERP_MAX_HANDLED_CODE + 1> g_Commands;
bool g_Registered = false;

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
}

bool Game_Interpreter::ExecuteCommands() {
    Interp_RegisterAllCommands();
    --line;
    if (g_CommandsThisFrame >= g_InterpCommandBudget) return true;
    // The list is found once and kept while only fast codes run: they move the
    // line and write variable cells but never start, end or replace a run. Any
    // handler may, so the list is found again after one.
    const EventCommand* list = nullptr;
    int size = 0;
    for (;;) {
        if (g_System.titleReentry) return true;
        if (!list) {
            const std::vector<EventCommand>* found = CommandList();
            if (found) {
                list = found->data();
                size = static_cast<int>(std::min<size_t>(found->size(), INT32_MAX));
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
        const EventCommand& cmd = list[line];
        currentCommand = &cmd;
        const int32_t code = cmd.intArgs.empty() ? 0 : cmd.intArgs[0];
        if (code >= INTERP_FAST_FIRST && RunLinkedCalc(cmd, code)) {
            // The calculations that follow run in a tight loop: they touch
            // nothing but variable cells, so the line, the count and the
            // published position are kept in registers until the loop ends.
            const int budget = g_InterpCommandBudget;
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
            Interp_RunFastCommand(*this, cmd, code);
            // The database codes may report an error, which runs outside code.
            if (code == FAST_DB_WRITE || code == FAST_DB_READ) list = nullptr;
        } else if (code >= 0 && code <= INTERP_MAX_HANDLED_CODE) {
            const InterpCommandEntry& entry = g_Commands[code];
            if (entry.fn) {
                const bool result = entry.fn(*this);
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
        if (++g_CommandsThisFrame >= g_InterpCommandBudget) return true;
    }
}
