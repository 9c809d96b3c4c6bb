#pragma once
#include <cstdint>

#include "gamedata/EventCommand.h"

class Game_Interpreter;

// Codes that the pre-link pass writes into common events. The dispatcher runs
// them without decoding coded numbers or searching for block ends.
inline constexpr int32_t INTERP_FAST_FIRST = 103000;
inline constexpr int32_t FAST_COMMENT_RUN = 103000;
inline constexpr int32_t FAST_COMPARE = 111000;   // + operator 0..6
inline constexpr int32_t FAST_BREAK = 171000;
inline constexpr int32_t FAST_CONTINUE = 176000;
inline constexpr int32_t FAST_SKIP_EMPTY_LOOP = 179000;
inline constexpr int32_t FAST_CALC = 210000;      // + 10 x assignment + operator
inline constexpr int32_t FAST_COPY = 250000;      // + 0..3 (never written by the pass)
inline constexpr int32_t FAST_DB_WRITE = 250100;
inline constexpr int32_t FAST_DB_READ = 250101;
inline constexpr int32_t FAST_ELSE = 420000;
inline constexpr int32_t FAST_LOOP_END_ENDLESS = 498000;
inline constexpr int32_t FAST_LOOP_END_COUNTED = 498001;

// Slot of jumpTargets in which the pass keeps the database selector of a fast
// database command (0 variable, 1 system, 2 user).
inline constexpr int FAST_DB_SELECTOR_SLOT = 5;

// An operand of a linked command: its cell, or, where the pass linked a literal
// (a null pointer), the command's own argument. Reading the literal from the
// command that runs keeps copies of a list (the main interpreter's own copy)
// free of links into another list.
inline int32_t Fast_Operand(const EventCommand& cmd, size_t pointer, size_t argIndex) {
    const int32_t* p = pointer < cmd.varPointers.size() ? cmd.varPointers[pointer] : nullptr;
    if (p) return *p;
    return argIndex < cmd.intArgs.size() ? cmd.intArgs[argIndex] : 0;
}

// Runs one fast code (anything from INTERP_FAST_FIRST up; unknown codes do
// nothing). Moves interp.line as the code demands.
void Interp_RunFastCommand(Game_Interpreter& interp, const EventCommand& cmd, int32_t code);

// Wrapping 32-bit arithmetic of the fast paths. Division truncates toward zero;
// the one quotient that does not fit (INT32_MIN / -1) is INT32_MIN, its
// remainder 0.
inline int32_t Fast_Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Fast_Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Fast_Mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t Fast_Div(int32_t a, int32_t b) {  // b != 0
    return static_cast<int32_t>(static_cast<int64_t>(a) / b);  // INT32_MIN / -1 wraps to INT32_MIN
}
inline int32_t Fast_Mod(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }  // b != 0
