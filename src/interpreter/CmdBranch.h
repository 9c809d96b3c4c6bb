#pragma once

class Game_Interpreter;

// Command 111: up to fifteen numeric conditions; the first that holds (1..15,
// else 0) becomes the branch result of the command's indent. A pre-linked 111
// jumps to its case by itself and leaves -100. Always true.
bool Cmd_BranchOnVariables(Game_Interpreter& interp);
// Command 112: the same over texts (equal, differ, contains, starts with); only
// the right side is expanded. Always true.
bool Cmd_BranchOnStrings(Game_Interpreter& interp);

// Registers commands 111 and 112 with the dispatcher.
void Interp_RegisterBranchCommands();
