#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/EventCommand.h"

// The common-event pre-link pass. Runs over every list of g_CommonEvents after
// the common events were loaded and after the variable store was rebuilt
// (start-up, title, the test-play reload, an applied save, command 300), and
// before the main interpreter is reset. It records block ends, loop heads,
// labels and variable cells in each command's jumpTargets and varPointers, and
// rewrites suitable commands into the fast codes (FastPaths.h). Lines never
// move. Each linked list is then packed into the common event's linkedCode
// (LinkedCode.h), which the dispatcher runs in its place.
//
// Links: varPointers hold cells of the variable store (variable sets and
// common-event self variables) only. A null entry stands for a literal operand:
// readers take the command's own argument (Fast_Operand), so a copied list
// never points into another list. Database cells are never linked as pointers,
// since scripts add and remove rows; the fast database codes find their cell
// on every use.
//
// In test play a debug text starting "ValWatch:" turns the whole pass off: every
// list goes back to its state before the pass, without any fast code or packed
// code.
void Interp_PrelinkCommonEvents();

// The same pass over the common events from index `first` on only, for a load
// that appended them (command 300 reading a ".common" file), so that a load
// costs what it adds. The events before keep the links of their own pass: a
// second pass would give the same, but for an operand naming the self
// variables of a common event that did not exist then, which stays in the
// general form and runs alike. When "ValWatch:" turned linking off, the added
// events stay in their general form; one met among them turns it off for all.
void Interp_PrelinkAddedCommonEvents(size_t first);

// The pass over one list (phases A to D); false when it met "ValWatch:" in test
// play. commonEventIndex owns the list's "this common event" codes. It builds
// no packed code: a common event's list relinked here alone must have its
// linkedCode dropped or packed again.
bool Interp_PrelinkList(std::vector<EventCommand>& commands, int commonEventIndex);

// Turns every fast code of a list back into its general command and drops the
// links.
void Interp_UnlinkList(std::vector<EventCommand>& commands);

// Loop lines as the pass and the label search both see them: 170, 179 and
// 179000 open a loop, 498, 498000 and 498001 close the innermost open one (or
// nothing when none is open). A branch end (499) is no loop line.
bool Interp_IsLoopStart(int32_t code);
bool Interp_IsLoopEnd(int32_t code);

// A linked jump whose loop operations would be long keeps, in place of its
// pairs, what they come to: [INTERP_JUMP_BY_DEPTH, label line, loops closed,
// loops opened]. The loops opened are the innermost ones open at the label,
// found through the list's loop parents (LinkedCode's loopParents), so a jump
// costs the loops it leaves and enters, never the lines it passes over, and a
// list's jumps take a few numbers each however far they go.
inline constexpr int32_t INTERP_JUMP_BY_DEPTH = 2;
// A jump keeps its pairs while they are this few.
inline constexpr int32_t INTERP_JUMP_PAIRS_KEPT = 8;

// For each line of a list, the line of the loop start that was innermost open
// just before it (-1 at the top level), as a walk from the top sees the loops.
// For a loop start that is the loop it opens inside; following these from the
// innermost loop open at a line gives every loop open there.
std::vector<int32_t> Interp_LoopParents(const std::vector<EventCommand>& commands);

// How many times the pass has looked at the window since the program started
// (before every 40th list, and every 4,096 lines inside a long one).
size_t Interp_PrelinkWindowLooks();
