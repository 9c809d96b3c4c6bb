#pragma once
#include <cstdint>
#include <map>
#include <string>

class Game_Interpreter;
struct EventCommand;

// Pictures whose commands write trace lines into the debug text (number -> 1).
extern std::map<int, int> g_PictureWatchList;

// Command 101: hands the expanded message to the message window through the
// system state and makes the interpreter wait on it; a 102 right after it opens
// in the same frame. False (run again next frame) while a message or choices
// are pending.
bool Cmd_ShowMessage(Game_Interpreter& interp);
// The set-up of a 102 (given as a copy): the choice texts and settings for the
// choice window. False when every choice text came out empty: then the branch
// result is the cancel case at once and the interpreter does not wait.
bool Cmd_ShowChoices(Game_Interpreter& interp, EventCommand command);
// Command 106: message boxes, picture and value watches, and lines of the
// debug text. Always true.
bool Cmd_ShowDebugText(Game_Interpreter& interp);

// The trace lines of the watched pictures numbered first..last while the
// debug window is open; word is the translated "New", "Move", "Delete",
// "Delay Reset" or "Effect",
// the first three with "(D" delay ")" when delayed.
void Cmd_PictureWatchTrace(int32_t first, int32_t last, const char* word, int32_t delay);

// Registers commands 101, 102 and 106 with the dispatcher.
void Interp_RegisterMessageCommands();
