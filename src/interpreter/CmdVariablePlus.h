#pragma once
#include <cstdint>

// Command 124, the variable operation+, and command 122, the string operation.

// 1 until test play has reported a position outside the map once.
extern uint8_t g_PosErrorPending;

// Assignment x of the variable operation+ (0..8) combining the target's old
// value with v; false for 9..15 (nothing stored). Never traps.
bool Cmd_PlusAssign(int x, int32_t old, int32_t v, int32_t* out);

void Interp_RegisterVariablePlusCommand();
void Interp_RegisterStringCommand();
