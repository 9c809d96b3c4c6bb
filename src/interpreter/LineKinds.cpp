/*
 * Packs each command into two bytes holding its kind, endless flag and indent, fills a list's
 * array of these by copying or decoding, and looks up the array for the list a run holds.
 */
#include "interpreter/LineKinds.h"

#include "gamedata/CommonEventData.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/PreLink.h"

uint16_t Interp_LineKindOf(const EventCommand& cmd) {
    const int32_t code = cmd.Code();
    uint16_t kind = INTERP_LINE_OTHER;
    // Code 170 adds the endless bit, so a 170 at indent 2 packs as 0x0209 and Interp_LoopEntryOf
    // gives 21.
    if (Interp_IsLoopStart(code)) kind = INTERP_LINE_LOOP_START | (code == 170 ? INTERP_LINE_ENDLESS : 0);
    else if (Interp_IsLoopEnd(code)) kind = INTERP_LINE_LOOP_END;
    else if (code == 212) kind = INTERP_LINE_LABEL;
    else if (code == 213) kind = INTERP_LINE_JUMP;
    return static_cast<uint16_t>(kind | (uint16_t{cmd.indent} << 8));
}

void Interp_FillLineKinds(Interp_LineKinds& out, const std::vector<EventCommand>& list, const Interp_LineKinds* same) {
    // A run keeps its kinds from list to list: one long list run once must
    // not leave its room behind for every short one after it.
    if (out.kinds.capacity() > 2 * list.size() + 4096) out.kinds = {};
    // Copies only when `same` covers exactly as many lines as `list`; otherwise every line is
    // decoded afresh.
    if (same && same->size == list.size() && same->kinds.size() == list.size()) {
        if (same != &out) out.kinds = same->kinds;
    } else {
        out.kinds.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) out.kinds[i] = Interp_LineKindOf(list[i]);
    }
    // Fits compares this pointer and the size, so a reallocated or resized list no longer matches
    // these kinds.
    out.list = list.data();
    out.size = list.size();
}

const Interp_LineKinds* Interp_LineKindsOf(const Game_Interpreter& in, const std::vector<EventCommand>& list) {
    const Interp_LineKinds* kinds = nullptr;
    const auto of = [](const std::vector<CommonEventData>& events, int index) -> const Interp_LineKinds* {
        // A negative or too-large index yields null instead of reading outside the events.
        if (index < 0 || static_cast<size_t>(index) >= events.size()) return nullptr;
        return events[static_cast<size_t>(index)].lineKinds.get();
    };
    switch (in.listSource) {
    case INTERP_LIST_OWN: kinds = &in.ownKinds; break;
    case INTERP_LIST_COMMON: kinds = of(g_CommonEvents, in.listIndex); break;
    case INTERP_LIST_AUTORUN: kinds = of(in.autorunEvents, in.listIndex); break;
    default: break;
    }
    return Interp_KindsNaming(kinds, list);
}
