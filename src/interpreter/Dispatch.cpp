#include "interpreter/Dispatch.h"
#include "interpreter/CmdBranch.h"
#include "interpreter/CmdDatabase.h"
#include "interpreter/CmdMapParty.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/CmdKeyInput.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/CmdHttp.h"
#include "interpreter/CmdVariable.h"
#include "interpreter/CmdVariablePlus.h"

#include <array>

#include "interpreter/FastPaths.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "shell/GameSystem.h"

namespace {
std::array<InterpCommandEntry, INTERP_MAX_HANDLED_CODE + 1> g_Commands;
bool g_Registered = false;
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
}

bool Game_Interpreter::ExecuteCommands() {
    Interp_RegisterAllCommands();
    --line;
    if (g_CommandsThisFrame >= g_InterpCommandBudget) return true;
    for (;;) {
        if (g_System.titleReentry) return true;
        const std::vector<EventCommand>* list = CommandList();
        ++line;
        g_RunningLine = line;
        // Lists from files end with an end command; a list without one, or a
        // line moved outside it, ends the run instead of reading past it.
        if (!list || line < 0 || static_cast<size_t>(line) >= list->size()) {
            EndRun();
            return true;
        }
        const EventCommand& cmd = (*list)[line];
        currentCommand = &cmd;
        const int32_t code = cmd.intArgs.empty() ? 0 : cmd.intArgs[0];
        if (code >= 0 && code <= INTERP_MAX_HANDLED_CODE) {
            const InterpCommandEntry& entry = g_Commands[code];
            if (entry.fn) {
                const bool result = entry.fn(*this);
                if (entry.end == CMD_TRUE) return true;
                if (entry.end == CMD_RESULT) return result;
                // A handler that ended the run (or cleared the list) ends the batch.
                if (listSource == INTERP_LIST_NONE) return true;
            }
        } else if (code == EventCommand::CODE_END) {
            EndRun();
            return true;
        } else if (code >= INTERP_FAST_FIRST) {
            Interp_RunFastCommand(*this, cmd, code);
        }
        if (++g_CommandsThisFrame >= g_InterpCommandBudget) return true;
    }
}
