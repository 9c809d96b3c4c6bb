#pragma once

class Game_Interpreter;

// How a command ends its turn in the dispatcher.
enum InterpCommandEnd {
    CMD_NEXT,    // counted; the next command follows in the same batch
    CMD_TRUE,    // the batch ends; the next command follows in this frame
    CMD_RESULT,  // the handler decides: true as CMD_TRUE, false holds the command
    // As CMD_NEXT, unless the handler returns false: the script's share of
    // the frame's work meter (WorkMeter.h) ran out inside it, so the script
    // is held, the batch ends without counting it and the command runs again
    // at the next frame, going on where it stopped.
    CMD_NEXT_UNLESS_HELD,
};

// A command handler. currentCommand is set; Arg/StringArg read its arguments.
// The return value counts only for CMD_RESULT and CMD_NEXT_UNLESS_HELD.
using InterpCommandFn = bool (*)(Game_Interpreter& interp);

struct InterpCommandEntry {
    InterpCommandFn fn = nullptr;
    InterpCommandEnd end = CMD_NEXT;
};

// Codes 0..INTERP_MAX_HANDLED_CODE take handlers; every code without one is
// skipped and counted like a comment. The fast codes of pre-linked common
// events (103000 and up) are run by the dispatcher itself.
inline constexpr int INTERP_MAX_HANDLED_CODE = 10001;

void Interp_RegisterCommand(int code, InterpCommandFn fn, InterpCommandEnd end);
InterpCommandEntry Interp_GetCommand(int code);

// Each command family registers its handlers from its own file; this runs
// every family's registration once (the dispatcher calls it on first use).
void Interp_RegisterAllCommands();

// The families.
void Interp_RegisterFlowCommands();
