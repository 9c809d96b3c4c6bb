#pragma once

class Game_Interpreter;

// Command 123, key input: reads a basic key, a keyboard key, a pad button, the
// mouse, the analog sticks or the hat switch into a variable, at once or by
// waiting for a press.
void Interp_RegisterKeyInputCommands();

// One poll of the running command 123: stores the result (always when not
// waiting; when waiting only a non-zero one, which ends the wait). Installed as
// g_InterpServices.pollKeyInput for the waits of RunFrame.
void Interp_PollKeyInput(Game_Interpreter& in);
