#pragma once
#include <string>

class Game_Interpreter;

// The position of the running script, published while a command runs: the map
// event id and the common event number (-1 when none) and the 0-based line.
extern int g_RunningEventId;
extern int g_RunningCommonEventId;
extern int g_RunningLine;

// The script position for error reports: "処理地点:【マップEv 3 行 12 】" with the
// chain of callers appended when the running script is a called one. Taken
// from g_CurrentInterpreter when set, else from the published globals.
std::string Interp_DescribeLocation();

// The chain of calling interpreters, one level a line ("Ev3 Common5 line2").
// innermostFirst: from interp up through its callers, joined by " <- \r\n";
// else from the outermost caller down to the innermost running child, joined
// by " -> \r\n". A level with a child shows its line less one (the call).
std::string Debug_FormatCallTrace(const Game_Interpreter* interp, bool innermostFirst);
