#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/EventCommand.h"

class Game_Interpreter;

// The packed form of a pre-linked list: one 16-byte step per line, in line
// order, so a run of linked commands streams through one array instead of
// visiting each command's record and its separate argument, jump and pointer
// blocks. Built by the pre-link pass from the links it just wrote (nothing is
// decided here that the list's own fast codes and links do not say), and
// owned by the common event, so it is dropped and rebuilt with its list. The
// one thing read from the list as a whole: a jump that found no label, when no
// label of the list can become its text at run time, is known to do nothing,
// so it costs no search of the list each time it runs.
//
// Operands are indices into `cells`: a linked variable cell, or a constant of
// the code's own pool for a literal operand. Jump lines sit in the step itself,
// so the step after a jump is known without another load.
enum LinkedKind : uint8_t {
    LINKED_GENERAL,      // the command's own road (handler, or a fast code of FastPaths)
    LINKED_SKIP,         // a fast code that does nothing
    LINKED_VARIABLE,     // command 121 in its linked form: x, y, form (t, a, b cells)
    LINKED_COMPARE,      // one-condition branch: x operator, t true line, a false line, b extra (left, right)
    LINKED_BRANCH,       // command 111 in its linked form: t extra (count, conditions, else line)
    LINKED_CASE,         // case line: t value, a line when it does not match
    LINKED_CASE_JUMP,    // case line reached after its case ran: a line
    LINKED_BRANCH_END,   // 499
    LINKED_JUMP,         // comment run, empty loop, endless loop end: t line
    LINKED_BREAK,        // t line
    LINKED_CONTINUE,     // t head line, a end line
    LINKED_LOOP_END,     // counted loop end: t head line
    LINKED_UNHANDLED,    // t a code that had no handler when packed: skipped while it still has none
    LINKED_NO_LABEL,     // command 213 whose label no line of the list can ever match: nothing
    // Fast calculations, one kind for each assignment x (0..4) and operator y
    // (0..2; 0..1 for the division x = 4) at LINKED_CALC + 3 x + y: t, a, b cells.
    LINKED_CALC,
    LINKED_CALC_LAST = LINKED_CALC + 13,
};

struct LinkedStep {
    uint8_t kind = LINKED_GENERAL;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t z = 0;  // the indent, or the operand form of LINKED_VARIABLE
    int32_t t = 0;
    int32_t a = 0;
    int32_t b = 0;
};
static_assert(sizeof(LinkedStep) == 16);

struct LinkedCode {
    std::vector<LinkedStep> steps;
    std::vector<int32_t*> cells;
    std::vector<int32_t> extra;      // branch tables
    std::vector<int32_t> constants;  // the literal operands, pointed at by cells
    // Interp_LoopParents of the list, kept when one of its jumps is linked by
    // depth (INTERP_JUMP_BY_DEPTH): the loops such a jump opens are found
    // through it. Empty otherwise.
    std::vector<int32_t> loopParents;
    // The list the steps were built from; steps are used only while the list
    // is that same vector with that many lines.
    const EventCommand* list = nullptr;
    size_t size = 0;

    bool Fits(const std::vector<EventCommand>& commands) const {
        return list == commands.data() && size == commands.size();
    }
};

// Packs a list the pre-link pass has just linked.
std::shared_ptr<const LinkedCode> Interp_PackLinkedCode(const std::vector<EventCommand>& commands);

// The packed code of the list an interpreter runs (a common event, or the main
// interpreter's copy of an autorun one), or null (a map page, any other copy,
// a list replaced since its pass).
const LinkedCode* Interp_LinkedCodeOf(const Game_Interpreter& interp, const std::vector<EventCommand>& list);
