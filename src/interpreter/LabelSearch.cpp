#include "interpreter/LabelSearch.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "gamedata/EventCommand.h"
#include "interpreter/CmdServices.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/LineKinds.h"
#include "interpreter/LinkedCode.h"
#include "interpreter/PreLink.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
#include "text/TextExpand.h"

namespace {

std::string Expand(Game_Interpreter& in, const std::string& text) {
    return Cmd_ExpandCodes(text, in.eventId, in.commonEventId, in.mapId, 0);
}

void PopLoop(Game_Interpreter& in) {
    if (!in.loopIndents.empty()) in.loopIndents.pop_back();
    if (!in.loopCounts.empty()) in.loopCounts.pop_back();
}
void PushLoop(Game_Interpreter& in, int indent, int count) {
    in.loopIndents.push_back(indent);
    in.loopCounts.push_back(count);
}

// The open-loop entry of a loop start: indent x 10, + 1 for an endless loop.
int LoopEntry(const EventCommand& cmd) { return Interp_LoopEntryOf(Interp_LineKindOf(cmd)); }

// Closes the `closed` innermost open loops (as many as are open) and opens
// `opened`, outermost first: what a jump's loop operations come to, done in
// the loops it changes. The work done goes on the frame's meter. The loops
// opened are added to each list in one step: a jump into thousands of
// nested loops grows each list once, not loop by loop.
void ShiftLoops(Game_Interpreter& in, size_t closed, const std::vector<int>& opened) {
    const size_t open = std::max(in.loopIndents.size(), in.loopCounts.size());
    const size_t indents = in.loopIndents.size() - std::min(closed, in.loopIndents.size());
    const size_t counts = in.loopCounts.size() - std::min(closed, in.loopCounts.size());
    in.loopIndents.resize(indents + opened.size());
    in.loopCounts.resize(counts + opened.size());
    for (size_t k = 0; k < opened.size(); ++k) {
        in.loopIndents[indents + k] = opened[k] / 10;
        in.loopCounts[counts + k] = opened[k] % 10 == 1 ? INTERP_ENDLESS_LOOP : 0;
    }
    Interp_ChargeWork(std::min(closed, open) + opened.size());
}

// A line's code lies in memory of its own, apart from the line, and a line
// is a record of its own too: a walk of a list no cache holds asks for the
// record of a line well ahead and for the code of a nearer one, whose record
// has come in by then, so it waits on many misses side by side instead of
// one after another. A walk begins by asking for the lines it is about to
// meet, so a short walk is not a row of misses either.
constexpr size_t kLookAhead = 12;
constexpr size_t kLineAhead = 48;
void LookAhead(const std::vector<EventCommand>& list, size_t i) {
    if (i + kLineAhead < list.size()) __builtin_prefetch(&list[i + kLineAhead]);
    if (i + kLookAhead < list.size()) __builtin_prefetch(list[i + kLookAhead].intArgs.data());
}
void LookAheadFrom(const std::vector<EventCommand>& list, size_t i) {
    const size_t lines = std::min(list.size(), i + kLineAhead);
    for (size_t k = i; k < lines; ++k) __builtin_prefetch(&list[k]);
    for (size_t k = i; k < std::min(lines, i + kLookAhead); ++k) __builtin_prefetch(list[k].intArgs.data());
}

// The lines of a list as a walk reads them: their kinds, where the list has
// them (LineKinds.h), else each line's own record, asked for ahead. A walk
// is written once over either; what a line costs differs, and is charged
// as such (Interp_LabelLineHalfUnits).
struct KindLines {
    const uint16_t* kinds;
    static constexpr bool kRecords = false;
    void Start(size_t) const {}
    uint16_t At(size_t i) const { return kinds[i]; }
};
struct RecordLines {
    const std::vector<EventCommand>& list;
    static constexpr bool kRecords = true;
    void Start(size_t i) const { LookAheadFrom(list, i); }
    uint16_t At(size_t i) const {
        LookAhead(list, i);
        return Interp_LineKindOf(list[i]);
    }
};

// Runs `walk` over the list's lines in the form the run holds them.
template <class F>
auto WithLines(const Game_Interpreter& in, const std::vector<EventCommand>& list, const F& walk) {
    if (const Interp_LineKinds* kinds = Interp_LineKindsOf(in, list)) return walk(KindLines{kinds->kinds.data()});
    return walk(RecordLines{list});
}

// How a jump went: landed (or found nothing: the run goes on after it), not
// linked after all (the search takes it), or held by the frame's work meter.
enum class Jump { Done, Unlinked, Held };

// `isLabel` of a line, with `limit` (what the script may still draw besides
// the walk's own `work`) asked afresh when it drew on the meter itself.
template <class IsLabel>
bool LabelAt(const IsLabel& isLabel, size_t i, const EventCommand& cmd, uint64_t& work, uint64_t& limit) {
    const int64_t before = g_CommandWorkThisFrame;
    const bool found = isLabel(i, cmd, work);
    if (g_CommandWorkThisFrame != before) limit = Interp_WorkLeft();
    return found;
}

// The search of the list from its top for a jump's label: the first label
// above the jump, else the first below it. What the loop lines between do to
// the open loops is not kept line by line: a loop opened and closed again
// between the two leaves no trace, so the jump closes the loops open at the
// jump down to the lowest depth the walk between reaches (forwards, once more
// for each loop end met with no loop open) and opens again those open at the
// label above that depth.
//
// The walk draws the units of a line looked at (Interp_LabelLineHalfUnits), and what `isLabel` adds for the label lines
// it looks at, from the frame's meter. When the meter runs out it stops at a
// line boundary, with its state kept in `s`, and false; the next frame's call
// goes on from there. A line's own work is always done whole, so every frame
// moves the walk on and every search ends.
template <class Lines, class IsLabel>
bool Walk(Interp_LabelSearch& s, const std::vector<EventCommand>& list, const Lines& lines, const IsLabel& isLabel) {
    const uint64_t perLine = Interp_LabelLineHalfUnits(list.size(), Lines::kRecords);
    // What the script may draw is asked once, and again only after a label
    // text's expansion has drawn on the meter itself: never line by line.
    uint64_t limit = Interp_WorkLeft();
    uint64_t work = 0, halves = 0;
    bool done = false;
    size_t i = s.next;
    lines.Start(i);
    for (; i < list.size(); ++i) {
        if (work + halves / 2 >= limit) break;
        halves += perLine;
        const uint16_t kind = lines.At(i);
        if (static_cast<int>(i) == s.jumpLine) {
            s.atJump = true;
            s.depthAtJump = s.open.size();
            if (s.state == -1) {
                done = true;
                break;
            }
            s.state = 1;
            s.lowest = s.open.size();
            continue;
        }
        switch (Interp_KindOf(kind)) {
        case INTERP_LINE_LOOP_START: s.open.push_back(Interp_LoopEntryOf(kind)); break;
        case INTERP_LINE_LOOP_END:
            if (!s.open.empty()) s.open.pop_back();
            else if (s.state == 1) ++s.endsOfNothing;
            s.lowest = std::min(s.lowest, s.open.size());
            break;
        default:
            if (s.state != -1 && LabelAt(isLabel, i, list[i], work, limit)) {
                s.found = static_cast<int>(i);
                if (s.state == 1) {
                    done = true;
                    break;
                }
                s.state = -1;
                s.atLabel = s.open;
                s.lowest = s.open.size();
            }
            break;
        }
        if (done) break;
    }
    Interp_ChargeWork(work + (halves + 1) / 2);
    if (!done && i < list.size()) {
        s.next = i;
        return false;
    }
    return true;
}

// Where a finished walk lands: the loops to close and open, or false when no
// label matched.
bool Landing(const Interp_LabelSearch& s, size_t& closed, std::vector<int>& opened) {
    if (s.found < 0 || !s.atJump) return false;
    const std::vector<int>& openAtLabel = s.state == 1 ? s.open : s.atLabel;
    const size_t lowest = std::min({s.lowest, s.depthAtJump, openAtLabel.size()});
    closed = s.depthAtJump - lowest + s.endsOfNothing;
    opened.assign(openAtLabel.begin() + static_cast<std::ptrdiff_t>(lowest), openAtLabel.end());
    return true;
}

// The search the interpreter holds for this jump, or a fresh one. A held
// search is the same search only for the same list, length, jump line and
// target; anything else drops it.
Interp_LabelSearch& SearchFor(Game_Interpreter& in, const std::vector<EventCommand>& list, int target, bool& fresh) {
    Interp_LabelSearch* s = in.labelSearch.get();
    fresh = !s || s->list != list.data() || s->size != list.size() || s->jumpLine != in.line || s->target != target;
    if (fresh) {
        in.labelSearch = std::make_unique<Interp_LabelSearch>();
        s = in.labelSearch.get();
        s->list = list.data();
        s->size = list.size();
        s->jumpLine = in.line;
        s->target = target;
        Interp_ChargeWork(INTERP_LABEL_BEGIN_UNITS);
    }
    return *s;
}

// Lands a finished search, or keeps it for the next frame.
Jump Finish(Game_Interpreter& in, bool walked) {
    if (!walked) {
        // The script's share of the meter ran out midway: the script is held
        // for the rest of the frame, and this jump goes on from the line reached.
        Interp_SpendWork();
        return Jump::Held;
    }
    const std::unique_ptr<Interp_LabelSearch> s = std::move(in.labelSearch);
    size_t closed = 0;
    std::vector<int> opened;
    if (!Landing(*s, closed, opened)) return Jump::Done;
    ShiftLoops(in, closed, opened);
    in.line = s->found;
    return Jump::Done;
}

// The loops a jump linked by depth opens: the `count` innermost ones open at
// its label, outermost first, through the list's loop parents. False when
// the list has no such parents (a copy of a linked list) or they do not fit.
bool LoopsOpenAt(const Game_Interpreter& in, const std::vector<EventCommand>& list, int line, size_t count,
                 std::vector<int>& out) {
    const LinkedCode* code = Interp_LinkedCodeOf(in, list);
    if (!code || code->loopParents.size() != list.size() || count > list.size()) return false;
    const std::vector<int32_t>& parents = code->loopParents;
    out.assign(count, 0);
    int32_t at = parents[static_cast<size_t>(line)];
    for (size_t k = count; k-- > 0;) {
        if (at < 0 || static_cast<size_t>(at) >= list.size() || !Interp_IsLoopStart(list[static_cast<size_t>(at)].Code()))
            return false;
        out[k] = LoopEntry(list[static_cast<size_t>(at)]);
        at = parents[static_cast<size_t>(at)];
    }
    Interp_ChargeWork(count);
    return true;
}

Jump JumpByDepth(Game_Interpreter& in, const std::vector<int32_t>& jt) {
    const std::vector<EventCommand>* list = in.CommandList();
    if (!list || jt.size() < 4 || jt[1] < 0 || static_cast<size_t>(jt[1]) >= list->size() || jt[2] < 0 || jt[3] < 0)
        return Jump::Unlinked;
    const int target = jt[1];
    std::vector<int> opened;
    if (LoopsOpenAt(in, *list, target, static_cast<size_t>(jt[3]), opened)) {
        ShiftLoops(in, static_cast<size_t>(jt[2]), opened);
        in.line = target;
        return Jump::Done;
    }
    // A copy of the list keeps the links but not the parents: the label is
    // known, the loops are found by the walk.
    bool fresh = false;
    Interp_LabelSearch& s = SearchFor(in, *list, target, fresh);
    const bool walked = WithLines(in, *list, [&](const auto& lines) {
        return Walk(s, *list, lines, [target](size_t i, const EventCommand&, uint64_t&) {
            return static_cast<int>(i) == target;
        });
    });
    if (walked && s.found < 0) {
        in.labelSearch.reset();
        return Jump::Unlinked;
    }
    return Finish(in, walked);
}

Jump JumpLinked(Game_Interpreter& in, const std::vector<int32_t>& jt) {
    if (jt[0] == INTERP_JUMP_BY_DEPTH) return JumpByDepth(in, jt);
    if (jt.size() < 3 || jt[2] < 0 || jt.size() < 3 + 2 * static_cast<size_t>(jt[2])) return Jump::Unlinked;
    for (int32_t i = 0; i < jt[2]; ++i) {
        const int32_t a = jt[3 + 2 * i], b = jt[4 + 2 * i];
        if (a == -1) PopLoop(in);
        else PushLoop(in, a, b);
    }
    Interp_ChargeWork(static_cast<uint64_t>(jt[2]));
    in.line = jt[1];
    return Jump::Done;
}

// A jump the pass found no label for, in a list whose labels cannot become
// its text at run time (its packed code says so): nothing to search.
bool NeverFound(const Game_Interpreter& in) {
    const std::vector<EventCommand>* list = in.CommandList();
    const LinkedCode* code = list ? Interp_LinkedCodeOf(in, *list) : nullptr;
    return code && in.line >= 0 && static_cast<size_t>(in.line) < code->steps.size() &&
           code->steps[static_cast<size_t>(in.line)].kind == LINKED_NO_LABEL;
}

// True when a text may expand to something else than itself: it holds a
// text code, or another expander than the text engine's stands in.
// Its lists are kept between calls: a jump by text asks at every jump, and
// two lists made and let go each time cost more than the scan of a short
// text. A text of many codes leaves them no larger than a page's worth.
bool HasCodes(const std::string& text) {
    if (g_CmdServices.expandCodes) return true;
    thread_local std::vector<int32_t> kinds, positions;
    kinds.clear();
    positions.clear();
    Text_ScanCodes(text, kinds, positions, false);
    const bool coded = !kinds.empty();
    if (kinds.capacity() > 1024) {
        kinds = {};
        positions = {};
    }
    return coded;
}

uint64_t TextHash(const std::string& text) { return std::hash<std::string_view>{}(text); }
uint64_t HashUnits(size_t bytes) { return (bytes + INTERP_HASH_BYTES_PER_UNIT - 1) / INTERP_HASH_BYTES_PER_UNIT; }

// The index of the run's list, built on from the line reached, the units
// of a line looked at (Interp_LabelLineHalfUnits and the index's own half
// unit, rounded up over the lines of a call), INTERP_LABEL_MARK_UNITS a line it
// keeps, and what hashing, comparing and scanning each label text comes to
// (a unit at least for each text of its hash compared). False when the
// meter ran out first: the building goes on from there at the next frame.
template <class Lines>
bool BuildIndex(Interp_LabelIndex& x, const std::vector<EventCommand>& list, const Lines& lines) {
    const uint64_t limit = Interp_WorkLeft();
    const uint64_t perLine = Interp_LabelLineHalfUnits(list.size(), Lines::kRecords) +
                             (Lines::kRecords ? INTERP_LABEL_INDEX_LINE_HALF_UNITS : 0);
    uint64_t work = 0, halves = 0;
    size_t i = x.next;
    lines.Start(i);
    for (; i < list.size(); ++i) {
        if (work + halves / 2 >= limit) break;
        halves += perLine;
        const uint16_t kind = lines.At(i);
        const Interp_LineKind what = Interp_KindOf(kind);
        if (what == INTERP_LINE_OTHER) continue;
        if (what != INTERP_LINE_LOOP_END) {
            x.marks.push_back({static_cast<int32_t>(i), x.open.empty() ? -1 : x.open.back(),
                               static_cast<int32_t>(x.open.size()), static_cast<int32_t>(x.nothingSoFar),
                               what == INTERP_LINE_LOOP_START ? Interp_LoopEntryOf(kind) : 0});
            work += INTERP_LABEL_MARK_UNITS;
        }
        const auto mark = static_cast<int32_t>(x.marks.size()) - 1;
        if (what == INTERP_LINE_LOOP_START) {
            x.open.push_back(mark);
        } else if (what == INTERP_LINE_LOOP_END) {
            if (!x.open.empty()) x.open.pop_back();
            else ++x.nothingSoFar;
        } else if (what == INTERP_LINE_LABEL && !list[i].stringArgs.empty()) {
            const std::string& text = list[i].stringArgs[0];
            const uint64_t h = TextHash(text);
            work += HashUnits(text.size());
            bool seen = false;
            for (auto [it, end] = x.firstByHash.equal_range(h); it != end && !seen; ++it) {
                work += 1 + text.size() / INTERP_COPY_BYTES_PER_UNIT;
                const EventCommand& first = list[static_cast<size_t>(it->second.line)];
                seen = !first.stringArgs.empty() && first.stringArgs[0] == text;
            }
            if (seen) continue;
            work += text.size() / INTERP_COPY_BYTES_PER_UNIT;
            const bool coded = HasCodes(text);
            x.firstByHash.emplace(h, Interp_LabelIndex::First{static_cast<int32_t>(i), mark, coded});
            if (coded) x.coded.emplace_back(static_cast<int32_t>(i), mark);
        }
    }
    Interp_ChargeWork(work + (halves + 1) / 2);
    x.next = i;
    return x.Built();
}

// The run's index for this list: its own, a caller's that names the same
// list (both live, so the same first line is the same list; a unit a caller
// looked at, 502 at most), or a fresh one.
Interp_LabelIndex& IndexFor(Game_Interpreter& in, const std::vector<EventCommand>& list) {
    const auto names = [&list](const Interp_LabelIndex* x) {
        return x && x->list == list.data() && x->size == list.size();
    };
    if (names(in.labelIndex.get())) return *in.labelIndex;
    uint64_t looked = 0;
    for (const Game_Interpreter* p = in.parent; p; p = p->parent) {
        ++looked;
        if (names(p->labelIndex.get()) && p->CommandList() == &list) {
            in.labelIndex = p->labelIndex;
            break;
        }
    }
    Interp_ChargeWork(looked);
    Interp_LabelIndex* x = in.labelIndex.get();
    if (!names(x)) {
        in.labelIndex = std::make_shared<Interp_LabelIndex>();
        x = in.labelIndex.get();
        x->list = list.data();
        x->size = list.size();
        Interp_ChargeWork(INTERP_LABEL_INDEX_BEGIN_UNITS);
    }
    return *x;
}

// The first label whose text is `label` itself, a label without codes
// (null for none): the lookup's own steps (INTERP_LABEL_LOOKUP_UNITS), the
// jump's text scanned for codes (`text`, as the jump holds it) and its
// expansion hashed, and compared whole with each first label of its hash
// (a unit each however short, so texts made to share a hash cost what they
// are).
const Interp_LabelIndex::First* FirstPlain(const Interp_LabelIndex& x, const std::vector<EventCommand>& list,
                                           const std::string& text, const std::string& label) {
    uint64_t work = INTERP_LABEL_LOOKUP_UNITS + text.size() / INTERP_COPY_BYTES_PER_UNIT + HashUnits(label.size());
    const Interp_LabelIndex::First* found = nullptr;
    for (auto [it, end] = x.firstByHash.equal_range(TextHash(label)); it != end && !found; ++it) {
        work += 1 + label.size() / INTERP_COPY_BYTES_PER_UNIT;
        if (it->second.coded) continue;
        const EventCommand& cmd = list[static_cast<size_t>(it->second.line)];
        if (cmd.Code() == 212 && !cmd.stringArgs.empty() && cmd.stringArgs[0] == label) found = &it->second;
    }
    Interp_ChargeWork(work);
    return found;
}

// The mark of the jump's own line, found by halves (a unit a look, as many
// as the marks' count has binary digits), or -1 when the line is none the
// index keeps.
int32_t MarkOf(const Interp_LabelIndex& x, int line) {
    const auto it = std::lower_bound(x.marks.begin(), x.marks.end(), line,
                                     [](const Interp_LabelIndex::Mark& m, int l) { return m.line < l; });
    Interp_ChargeWork(std::bit_width(x.marks.size()));
    return it != x.marks.end() && it->line == line ? static_cast<int32_t>(it - x.marks.begin()) : -1;
}

// Lands on the label of mark `found` through the list's index: the loops
// open at a line are a path of loop parents, so the lowest depth between the
// jump and its label is the depth of the two paths' common loop. Walking
// both paths up to it costs INTERP_LABEL_PARENT_HALF_UNITS half units a
// parent followed (rounded up), and the loops the jump closes and opens a
// unit each.
void Land(Game_Interpreter& in, const Interp_LabelIndex& x, int32_t found) {
    const int32_t from = MarkOf(x, in.line);
    if (from < 0 || found < 0 || static_cast<size_t>(found) >= x.marks.size()) return;
    const Interp_LabelIndex::Mark& at = x.marks[static_cast<size_t>(from)];
    const Interp_LabelIndex::Mark& to = x.marks[static_cast<size_t>(found)];
    int32_t a = at.top, b = to.top;
    int32_t da = at.depth, db = to.depth;
    const auto top = [&x](int32_t m) { return x.marks[static_cast<size_t>(m)].top; };
    const auto entry = [&x](int32_t m) { return x.marks[static_cast<size_t>(m)].entry; };
    std::vector<int> opened;
    opened.reserve(static_cast<size_t>(std::max(db, 0)));
    uint64_t parents = 0;
    while (da > db) {
        a = top(a);
        --da;
        ++parents;
    }
    while (db > da) {
        opened.push_back(entry(b));
        b = top(b);
        --db;
        ++parents;
    }
    while (a != b) {
        opened.push_back(entry(b));
        a = top(a);
        b = top(b);
        --da;
        --db;
        parents += 2;
    }
    std::reverse(opened.begin(), opened.end());
    // Forwards, each loop end met with no loop open closes one more.
    size_t closed = static_cast<size_t>(at.depth - da);
    if (to.line > at.line) closed += static_cast<size_t>(to.endsOfNothing - at.endsOfNothing);
    Interp_ChargeWork((parents * INTERP_LABEL_PARENT_HALF_UNITS + 1) / 2);
    ShiftLoops(in, closed, opened);
    in.line = to.line;
}

// The search the run holds for this jump by text, or null (a stale one is
// dropped).
Interp_LabelSearch* HeldSearch(Game_Interpreter& in, const std::vector<EventCommand>& list) {
    Interp_LabelSearch* s = in.labelSearch.get();
    if (s && s->list == list.data() && s->size == list.size() && s->jumpLine == in.line && s->target < 0) return s;
    in.labelSearch.reset();
    return nullptr;
}

// Keeps the jump's search with the run for the next frame and holds the
// script: the meter ran out midway.
Jump Hold(Game_Interpreter& in, const std::vector<EventCommand>& list, Interp_LabelSearch* s, std::string label,
          bool indexed, int candidate, size_t next) {
    if (!s) {
        in.labelSearch = std::make_unique<Interp_LabelSearch>();
        s = in.labelSearch.get();
        s->list = list.data();
        s->size = list.size();
        s->jumpLine = in.line;
        s->label = std::move(label);
    }
    s->indexed = indexed;
    s->candidate = candidate;
    s->next = next;
    Interp_SpendWork();
    return Jump::Held;
}

// A jump by text, through the list's index. The jump lands where a walk of
// the list from its top would: on the first label, in the list's order,
// whose text expands to the jump's (a label found above the jump is met
// before the jump; when none is, the first below is the first of the list
// too). A plain label's text is itself, found by its hash; a label with
// codes becomes its text only when expanded, so those above the first plain
// match are expanded in order (each text once: its later labels never win),
// the first that matches winning. The jump's text is expanded once, when the
// search begins, and kept with a held search, as the labels looked at so
// far: the meter is asked before each label with codes but the first of a
// frame, whose expansion drew on it, so every frame moves the search on.
Jump JumpByText(Game_Interpreter& in, const std::vector<EventCommand>& list) {
    const std::string& text = in.StringArg(0);
    Interp_LabelSearch* s = HeldSearch(in, list);
    const bool coded = !s && HasCodes(text);
    const std::string expanded = coded ? Expand(in, text) : std::string();
    if (coded) Interp_ChargeWork(INTERP_LABEL_EXPANDED_UNITS);
    const std::string& label = s ? s->label : coded ? expanded : text;
    Interp_LabelIndex& x = IndexFor(in, list);
    if (!x.Built() && !WithLines(in, list, [&](const auto& lines) { return BuildIndex(x, list, lines); }))
        return Hold(in, list, s, label, false, -1, 0);
    const bool resumed = s && s->indexed;
    const Interp_LabelIndex::First* plain = resumed ? nullptr : FirstPlain(x, list, text, label);
    const int32_t candidate = resumed ? s->candidate : plain ? plain->mark : -1;
    const int32_t candidateLine =
        candidate >= 0 && static_cast<size_t>(candidate) < x.marks.size() ? x.marks[static_cast<size_t>(candidate)].line : -1;
    int32_t found = candidate;
    const size_t from = resumed ? s->next : 0;
    for (size_t k = from; k < x.coded.size(); ++k) {
        const auto [line, mark] = x.coded[k];
        if (candidateLine >= 0 && line > candidateLine) break;
        if (k > from && Interp_WorkLeft() == 0) return Hold(in, list, s, label, true, candidate, k);
        const std::string made = Expand(in, list[static_cast<size_t>(line)].stringArgs[0]);
        // The label looked at, and compared whole only when the lengths agree.
        Interp_ChargeWork(INTERP_LABEL_CODED_UNITS +
                          (made.size() == label.size() ? made.size() / INTERP_COPY_BYTES_PER_UNIT : 0));
        if (made == label) {
            found = mark;
            break;
        }
    }
    in.labelSearch.reset();
    if (found >= 0) Land(in, x, found);
    return Jump::Done;
}

}  // namespace

bool Interp_JumpToLabel(Game_Interpreter& in) {
    const EventCommand& cmd = *in.currentCommand;
    if (!cmd.jumpTargets.empty()) {
        const Jump j = JumpLinked(in, cmd.jumpTargets);
        if (j != Jump::Unlinked) return j == Jump::Done;
    }
    if (cmd.jumpTargets.empty() && NeverFound(in)) return true;
    const std::vector<EventCommand>* list = in.CommandList();
    // A jump that is not a line of its list has no label to land on.
    if (!list || in.line < 0 || static_cast<size_t>(in.line) >= list->size()) return true;
    return JumpByText(in, *list) == Jump::Done;
}
