#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/EventCommand.h"

class Game_Interpreter;

// What a label search needs of each line of a list, two bytes a line in one
// array beside the list: whether the line opens or closes a loop, is a label
// or a jump, and its indent. Walking the lines' own records reads a record
// and its code's block, some 160 bytes a line, so in memory no cache holds
// such a walk waits on memory line by line and costs several times what it
// costs in a cache; this array holds 32 lines a cache line, so a walk over
// it costs about the same wherever the list lies. It is made whenever a list
// a run holds is made (a run's own copy, the common events' lists after the
// pre-link pass, the main interpreter's copies of the autorun events),
// while the list's records are being made or read anyway, and names its
// list (its first line and length): a list replaced since is walked by its
// records instead, never by stale kinds. The pass's fast codes keep every
// line's kind, so linking or unlinking a list leaves its kinds true.
enum Interp_LineKind : uint16_t {
    INTERP_LINE_OTHER = 0,
    INTERP_LINE_LOOP_START = 1,
    INTERP_LINE_LOOP_END = 2,
    INTERP_LINE_LABEL = 3,  // 212
    INTERP_LINE_JUMP = 4,   // 213
};
// Bits 0-2 the kind, bit 3 set on an endless loop's start (170), bits 8-15
// the line's indent.
inline constexpr uint16_t INTERP_LINE_KIND_BITS = 7;
inline constexpr uint16_t INTERP_LINE_ENDLESS = 8;

struct Interp_LineKinds {
    const EventCommand* list = nullptr;
    size_t size = 0;
    std::vector<uint16_t> kinds;

    bool Fits(const std::vector<EventCommand>& commands) const {
        return list == commands.data() && size == commands.size() && kinds.size() == size;
    }
};

// `kinds` when it names `list`, else null.
inline const Interp_LineKinds* Interp_KindsNaming(const Interp_LineKinds* kinds,
                                                  const std::vector<EventCommand>& list) {
    return kinds && kinds->Fits(list) ? kinds : nullptr;
}

uint16_t Interp_LineKindOf(const EventCommand& cmd);
inline Interp_LineKind Interp_KindOf(uint16_t packed) {
    return static_cast<Interp_LineKind>(packed & INTERP_LINE_KIND_BITS);
}
// The entry a loop start opens in the run's open loops: its indent x 10,
// + 1 for an endless loop.
inline int Interp_LoopEntryOf(uint16_t packed) {
    return (packed >> 8) * 10 + ((packed & INTERP_LINE_ENDLESS) ? 1 : 0);
}

// Makes `out` name `list` with its lines' kinds. `same`, when it names a
// list the caller knows holds the same lines (the list `list` was copied
// from), gives them without looking at the lines again.
void Interp_FillLineKinds(Interp_LineKinds& out, const std::vector<EventCommand>& list,
                          const Interp_LineKinds* same = nullptr);

// The kinds of the list a run holds, or null when none names it (a list the
// run was handed from outside, a common event changed since its pass).
const Interp_LineKinds* Interp_LineKindsOf(const Game_Interpreter& in, const std::vector<EventCommand>& list);
