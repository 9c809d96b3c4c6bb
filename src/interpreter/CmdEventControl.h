#pragma once
#include "gamedata/CommonEventData.h"  // g_LoadedCommonFiles, which command 300 fills

class Game_Interpreter;

// Command 173: erases a map event (this one with -1, ending the run). False.
bool Cmd_EraseEvent(Game_Interpreter& interp);
// Command 175: asks the scene loop to end the program and ends the run.
bool Cmd_EndGame(Game_Interpreter& interp);
// Command 201: gives a character a forced move route. True.
bool Cmd_SetMoveRoute(Game_Interpreter& interp);
// Command 210: calls a common event (with arguments and a return value) or a
// map event's page in a child interpreter. True.
bool Cmd_CallEvent(Game_Interpreter& interp);
// Command 213: continues after a label, opening and closing the loops passed.
// False when the frame's work meter ran out inside its search: it goes on
// from the line reached at the next frame.
bool Cmd_JumpToLabel(Game_Interpreter& interp);
// Command 300: calls a common event by name, or the first common event of a
// ".common" file, loaded once. True.
bool Cmd_CallEventByName(Game_Interpreter& interp);

// Registers commands 173, 175, 201, 210, 213 and 300 with the dispatcher.
void Interp_RegisterEventControlCommands();
