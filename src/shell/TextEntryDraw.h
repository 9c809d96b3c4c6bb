#pragma once

class Game_Interpreter;

// Draws the keyboard text entry that the innermost child of the interpreter
// chain holds open, if any, in the text palette's colours 10 to 12 at the
// screen state's entry position.
void Input_DrawTextEntry(const Game_Interpreter& interp);

// Every open entry of the frame: the main interpreter's, then each map event's
// first interpreter, then each parallel common event's.
void Input_DrawTextEntries();
