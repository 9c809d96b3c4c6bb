#pragma once
#include <cstdint>
#include <string>

class Game_Interpreter;

// Command 121, the variable operation: a value from two operands and an
// operator, combined with one target or a run of targets by an assignment
// kind, or texts joined into a string target. Pre-linked common events take
// the linked road through their cell links. True, but false when the frame's
// work meter ran out inside a run of targets: the command goes on at the
// next frame from the next target (see WorkMeter.h).
bool Cmd_OperateVariable(Game_Interpreter& interp);

// The linked road's arithmetic on a target cell: form 1 combines r1 and r2 by
// operator y, any other form takes r1 alone; assignment x then writes the
// target. Wraps like 32-bit hardware.
void Cmd_LinkedOperation(int32_t* target, int32_t r1, int32_t r2, int32_t form, int32_t x, int32_t y);

// Registers command 121 with the dispatcher.
void Interp_RegisterVariableCommands();

// The pieces of the arithmetic, shared with tests.
// The decimal number at the start of a text as the C library reads it (white
// space, sign, digits), saturated to the int limits; 0 without digits.
int32_t Cmd_Atoi(const std::string& text);
// Operator y of the general road in integer mode (random draws from the game's
// generator); 7..15 give 0.
int32_t Cmd_IntOperator(int y, int32_t r1, int32_t r2);
// Assignment x of the general road in integer mode; false for 12..15 (nothing
// stored).
bool Cmd_IntAssign(int x, int32_t old, int32_t v, int32_t r1, int32_t r2, int y, int32_t* out);
// The same in real mode.
bool Cmd_RealAssign(int x, int y, int32_t old, int32_t r1, int32_t r2, int32_t* out);
// The angle of the vector (x, y) in tenths of a degree, 0..3599: truncated
// toward zero on the general road, floored on the linked road.
int32_t Cmd_Angle(int32_t x, int32_t y, bool linked);
