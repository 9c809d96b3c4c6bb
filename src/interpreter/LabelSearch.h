#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "gamedata/EventCommand.h"

class Game_Interpreter;

// The search of a run's list for a label jump's label (command 213): the
// linked jumps the pre-link pass left, the list's label index for every jump
// by text, and, for a copy of a linked list, the walk from the list's top to
// the label its link names, each drawing what it looks at from the frame's
// work meter (WorkMeter.h). A search or an index the meter stops midway is
// kept with the run and goes on from where it stopped at the next frame.

// Where a label search stands that the frame's work meter stopped midway
// (Interp_JumpToLabel). A jump by text: its text expanded when the search
// began, and, once the list's index answered, the first plain label of that
// text (`candidate`, its mark in the index) and the labels with codes above it looked at so far
// (`next`); the next frame goes on from there. A copy's walk to a known
// label line: the walk from the list's top goes on from `next`. It names the
// list (its first line and length) and the jump's line it was made for, and
// holds only numbers and the jump's expanded text, so a search found stale
// is dropped and begun again, never misread. Kept with the run, never
// saved: a loaded game begins its search again.
struct Interp_LabelSearch {
    const EventCommand* list = nullptr;
    size_t size = 0;
    int jumpLine = -1;
    int target = -1;            // a linked jump's label line; -1 for a search by text
    std::string label;          // the jump's text, expanded when the search began
    bool indexed = false;       // the index answered: `candidate` and `next` count
    int candidate = -1;         // the index's mark of the first label of the plain text `label`
    size_t next = 0;            // the next line (a walk) or label with codes (by text) to look at
    std::vector<int> open;      // loops open at `next`
    std::vector<int> atLabel;   // loops open at a label found above the jump
    int state = 0;              // 0 above the jump, 1 below it, -1 label found above
    bool atJump = false;
    size_t depthAtJump = 0, lowest = 0, endsOfNothing = 0;
    int found = -1;             // the label line found
};

// The labels and loop lines of the list a run holds, found in one walk from
// its top (Interp_JumpToLabel), so that a jump finds its label and the loops
// it changes without walking the list again. It names the list (its first
// line and length) and holds only line numbers and text hashes, never the
// texts: a label is always compared against the list itself, so an index
// found stale is built again, never misread. Its walk may be held over to
// the next frame by the work meter, like a search. It keeps an entry only
// for the lines a jump lands from, on or through (labels, jumps and loop
// starts), twenty bytes each, and one for each first label of a text: a
// list of other lines takes no memory however long it is. Kept with the
// run and shared with the callers that run the same list: copies and every
// new or ended run drop it.
struct Interp_LabelIndex {
    const EventCommand* list = nullptr;
    size_t size = 0;
    size_t next = 0;                  // the next line to look at while building
    std::vector<int32_t> open;        // marks of the loop starts open at `next`
    size_t nothingSoFar = 0;          // loop ends met with no loop open before `next`
    // A label, jump or loop-start line, and what stands before it: the mark
    // of the innermost open loop's start (-1 for none; a loop start's own
    // entry is its parent), the loops open, and the loop ends met with no
    // loop open; a loop start's own entry in the open loops (its indent x
    // 10, + 1 for an endless loop), which a jump into it opens without
    // reading the list's line again. In the list's order.
    struct Mark {
        int32_t line, top, depth, endsOfNothing, entry;
    };
    std::vector<Mark> marks;
    // The first label line of each text, by the text's hash, and its mark; a
    // text with codes is marked, for only its expansion at the jump says
    // what it becomes. Later labels of a text are never where a jump lands.
    struct First {
        int32_t line;
        int32_t mark;
        bool coded;
    };
    std::unordered_multimap<uint64_t, First> firstByHash;
    // The first label line of each text with codes, in the list's order,
    // and its mark.
    std::vector<std::pair<int32_t, int32_t>> coded;
    bool Built() const { return next >= size; }
};

// Continues after the current jump's label, opening and closing the loops
// passed; a label not found leaves the run going on after the jump. False
// when the script's share of the work meter ran out inside the search (the
// script is held): it goes on from the line reached at the next frame.
bool Interp_JumpToLabel(Game_Interpreter& in);
