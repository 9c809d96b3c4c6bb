#include "interpreter/PreLink.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "catalog/MessageCatalog.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameVariables.h"
#include "interpreter/LineKinds.h"
#include "interpreter/LinkedCode.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "shell/ShellGlobals.h"

namespace {
using List = std::vector<EventCommand>;

constexpr int32_t kLiteralLimit = 1000000;
constexpr int32_t kLastLinkableCode = 16000000;  // above: database cells

int32_t IntArg(const EventCommand& c, size_t i) { return i < c.intArgs.size() ? c.intArgs[i] : 0; }
void SetCode(EventCommand& c, int32_t code) { c.intArgs.at(0) = code; }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool IsLoopHead(int32_t code) { return Interp_IsLoopStart(code); }
bool IsLoopEnd(int32_t code) { return Interp_IsLoopEnd(code); }

size_t g_WindowLooks = 0;
void LookAtWindow() {
    ++g_WindowLooks;
    KitSys_ProcessMessage();
}

// A variable-store cell for a code, or null. Database cells are left to the
// general road (see PreLink.h).
int32_t* Cell(int32_t code, int ce) {
    if (code < kLiteralLimit || code > kLastLinkableCode) return nullptr;
    return g_Variables.GetIntPointer(code, ce);
}

bool CommentLike(const EventCommand& c) {
    const int32_t code = c.Code();
    if (code == 103 || code == FAST_COMMENT_RUN) return true;
    if (g_TestPlay) return false;
    if (code == 107) return true;
    return code == 106 && (c.stringArgs.empty() || !StartsWith(c.stringArgs[0], "MessageBox:"));
}

void PhaseA(List& list) {
    int start = -1;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (CommentLike(list[i])) {
            if (start < 0) start = i;
            continue;
        }
        if (start >= 0 && i - start >= 2) {
            SetCode(list[start], FAST_COMMENT_RUN);
            list[start].jumpTargets = {i - 1};
        }
        start = -1;
    }
}

void Pop(std::vector<int>& stack) {
    if (stack.size() > 1) stack.pop_back();
}

void PhaseB(List& list) {
    std::vector<int> heads{-1};
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const int32_t code = list[i].Code();
        if (IsLoopHead(code)) heads.push_back(i);
        else if (IsLoopEnd(code)) Pop(heads);
        else if ((code == 176 || code == FAST_CONTINUE) && heads.back() != -1) {
            SetCode(list[i], FAST_CONTINUE);
            list[i].jumpTargets = {heads.back(), 0};
        }
    }
}

void PhaseC(List& list) {
    std::vector<int> ends{-1};
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        EventCommand& c = list[i];
        const int32_t code = c.Code();
        if (IsLoopEnd(code)) {
            ends.push_back(i);
        } else if (code == 170) {
            const int e = ends.back();
            Pop(ends);
            if (e != -1) {
                SetCode(list[e], FAST_LOOP_END_ENDLESS);
                list[e].jumpTargets = {i};
            }
        } else if (code == 171 || code == FAST_BREAK) {
            if (ends.back() != -1) {
                SetCode(c, FAST_BREAK);
                c.jumpTargets = {ends.back()};
            } else {
                SetCode(c, 171);
                c.jumpTargets.clear();
            }
        } else if (code == 179 || code == FAST_SKIP_EMPTY_LOOP) {
            // Only a loop with an end can be skipped by a jump to it.
            if (IntArg(c, 1) == 0 && ends.back() != -1) {
                SetCode(c, FAST_SKIP_EMPTY_LOOP);
                c.jumpTargets = {ends.back()};
            } else {
                SetCode(c, 179);
                c.jumpTargets.clear();
            }
            const int e = ends.back();
            Pop(ends);
            if (e != -1) {
                SetCode(list[e], FAST_LOOP_END_COUNTED);
                list[e].jumpTargets = {i};
            }
        } else if (code == FAST_CONTINUE) {
            if (ends.back() == -1 || c.jumpTargets.size() < 2) {
                SetCode(c, 176);
                c.jumpTargets.clear();
            } else {
                c.jumpTargets[1] = ends.back();
            }
        }
    }
}

void LinkBranch(List& list, int at, int ce) {
    EventCommand& c = list[at];
    const int n = IntArg(c, 1) & 15;
    c.jumpTargets.clear();
    c.varPointers.clear();
    if (n > 4) return;
    std::vector<int32_t> jt(12, 0);
    std::vector<int32_t*> vp(2 * n, nullptr);
    jt[1] = n;
    for (int k = 0; k < n; ++k) {
        const int32_t left = IntArg(c, 2 + 3 * k), right = IntArg(c, 3 + 3 * k), options = IntArg(c, 4 + 3 * k);
        if (left >= 1100000000 || !(vp[2 * k] = Cell(left, ce))) return;
        if (!(options & 16) && right >= kLiteralLimit && !(vp[2 * k + 1] = Cell(right, ce))) return;
        // A literal right operand that the options mark as a literal even
        // though its number is large is still read from the command.
        jt[2 + k] = options & 15;
    }
    const int size = static_cast<int>(list.size());
    std::vector<int> cases;
    int branchEnd = -1;
    for (int i = at + 1; i < size; ++i) {
        if (list[i].indent != c.indent) continue;
        const int32_t code = list[i].Code();
        if (code == 499) {
            branchEnd = i;
            break;
        }
        if (code == 401 || code == 420 || code == FAST_ELSE) {
            if (code == 401 && cases.size() < 4) jt[6 + cases.size()] = i;
            cases.push_back(i);
        }
    }
    if (branchEnd < 0 || cases.size() >= 6) return;
    for (int i : cases) {
        if (list[i].Code() == FAST_ELSE) SetCode(list[i], 420);
        list[i].jumpTargets = {2, branchEnd};
    }
    for (int i = at + 1; i < size; ++i) {
        const int32_t code = list[i].Code();
        if (list[i].indent == c.indent && (code == 420 || code == 499)) {
            jt[10] = i;
            break;
        }
    }
    jt[0] = 1;
    // One condition runs as a fast comparison when its case line exists and
    // its operator is one the comparisons know (0..6); any other stays in the
    // general form, which runs the else as an unlinked page does.
    if (n == 1 && jt[6] > at && jt[2] <= 6) SetCode(c, FAST_COMPARE + jt[2]);
    c.jumpTargets = std::move(jt);
    c.varPointers = std::move(vp);
}

void LinkCalculation(EventCommand& c, int ce) {
    c.jumpTargets.clear();
    c.varPointers.clear();
    const int32_t target = IntArg(c, 1), a = IntArg(c, 2), b = IntArg(c, 3), options = IntArg(c, 4);
    if (c.intArgs.size() < 5 || target == 1100000000 || (options & 0x100FF) != 0) return;
    if (!Var_IsNumeric(a) || !Var_IsNumeric(b) || a >= 1000000000 || b >= 1000000000) return;
    c.jumpTargets.assign(8, 0);
    c.varPointers.assign(3, nullptr);
    int32_t* t = Cell(target, ce);
    int32_t* pa = a < kLiteralLimit ? nullptr : Cell(a, ce);
    int32_t* pb = b < kLiteralLimit ? nullptr : Cell(b, ce);
    if (!t || (a >= kLiteralLimit && !pa) || (b >= kLiteralLimit && !pb)) {
        c.varPointers.clear();
        return;  // stays general; the zeros say it is not linked
    }
    c.varPointers = {t, pa, pb};
    const int x = (options >> 8) & 15, y = (options >> 12) & 15;
    c.jumpTargets[0] = (y == 0 || y == 1) && b == 0 ? 2 : 1;
    c.jumpTargets[1] = x;
    c.jumpTargets[2] = y;
    if (x < 4 && y < 3) {
        SetCode(c, FAST_CALC + 10 * x + y);
    } else if (x == 4 && a < kLiteralLimit && b < kLiteralLimit) {
        if ((y == 0 && Fast_Add(a, b) != 0) || (y == 1 && Fast_Sub(a, b) != 0)) SetCode(c, FAST_CALC + 40 + y);
    }
}

// Where a list's labels stand and what its loop lines do to the open loops,
// found in one walk, so that each jump links in the time its own links take
// however long the list and however many jumps it holds.
class LabelIndex {
public:
    explicit LabelIndex(const List& list) {
        std::vector<int> open;  // the loops open at the line reached, walking from the top
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            const EventCommand& l = list[i];
            const int32_t code = l.Code();
            // The first label of a text is the one every jump to it links to:
            // one above the jump wins over any below it, and when none is
            // above, the first below is the first of the list as well.
            if (code == 212 && !l.stringArgs.empty()) first_.try_emplace(l.stringArgs[0], i);
            if (IsLoopHead(code)) {
                const int entry = l.indent * 10 + (code == 170 ? 1 : 0);
                open.push_back(entry);
                loops_.push_back({i, true, entry, static_cast<int>(open.size())});
            } else if (IsLoopEnd(code)) {
                int closed = -1;
                if (!open.empty()) {
                    closed = open.back();
                    open.pop_back();
                }
                loops_.push_back({i, false, closed, static_cast<int>(open.size())});
            } else {
                continue;
            }
            unmatchedEnds_.push_back(unmatchedEnds_.back() + (loops_.back().start || loops_.back().entry >= 0 ? 0 : 1));
        }
        // The lowest depth over any run of loop lines, in a tree of minima.
        lowest_.assign(2 * loops_.size(), 0);
        for (size_t k = 0; k < loops_.size(); ++k) lowest_[loops_.size() + k] = loops_[k].depth;
        for (size_t k = loops_.size(); k-- > 1;) lowest_[k] = std::min(lowest_[2 * k], lowest_[2 * k + 1]);
    }

    // The label line of a text, or -1.
    int Find(const std::string& label) const {
        const auto it = first_.find(label);
        return it == first_.end() ? -1 : it->second;
    }

    // How many loop operations a jump from `at` to `label` replays.
    size_t OpCount(int at, int label) const {
        const auto [from, to] = Between(at, label);
        const size_t ops = to - from;
        return label > at ? ops : ops - (unmatchedEnds_[to] - unmatchedEnds_[from]);
    }

    // Appends the pairs a jump from `at` to `label` replays: forwards, what the
    // loop lines between them do in order (a start opens its loop, an end
    // closes the innermost); backwards, their undoing from the jump up (an end
    // opens again the loop it closed, a start closes its loop; an end that
    // closed nothing gives nothing).
    void AppendOps(int at, int label, std::vector<int32_t>& out) const {
        const auto [from, to] = Between(at, label);
        if (label > at) {
            for (size_t k = from; k < to; ++k) AppendPair(loops_[k].start ? loops_[k].entry : -1, out);
            return;
        }
        for (size_t k = to; k-- > from;) {
            if (loops_[k].start) AppendPair(-1, out);
            else if (loops_[k].entry >= 0) AppendPair(loops_[k].entry, out);
        }
    }

    // What those pairs come to on any loop stack: a loop opened by one pair
    // and closed by a later one leaves no trace, so they close the loops open
    // at the jump down to the lowest depth the walk between reaches (and,
    // forwards, once more for each end met with no loop open), then open
    // again the loops open at the label above that depth.
    std::pair<int32_t, int32_t> Shift(int at, int label) const {
        const auto [from, to] = Between(at, label);
        int lowest = DepthAt(std::min(at, label));
        for (size_t l = from + loops_.size(), r = to + loops_.size(); l < r; l /= 2, r /= 2) {
            if (l & 1) lowest = std::min(lowest, lowest_[l++]);
            if (r & 1) lowest = std::min(lowest, lowest_[--r]);
        }
        int64_t closed = DepthAt(at) - lowest;
        if (label > at) closed += static_cast<int64_t>(unmatchedEnds_[to] - unmatchedEnds_[from]);
        return {static_cast<int32_t>(closed), DepthAt(label) - lowest};
    }

private:
    struct LoopLine {
        int line;
        bool start;
        int entry;  // a start: the loop it opens; an end: the loop it closed, or -1
        int depth;  // the loops open after it
    };

    // The loop lines strictly between the jump and its label, as indices.
    std::pair<size_t, size_t> Between(int at, int label) const {
        const int low = std::min(at, label), high = std::max(at, label);
        const auto byLine = [](const LoopLine& l, int line) { return l.line < line; };
        const auto from = std::lower_bound(loops_.begin(), loops_.end(), low + 1, byLine);
        const auto to = std::lower_bound(from, loops_.end(), high, byLine);
        return {static_cast<size_t>(from - loops_.begin()), static_cast<size_t>(to - loops_.begin())};
    }

    // The loops open at a line that is no loop line.
    int DepthAt(int line) const {
        const auto byLine = [](const LoopLine& l, int at) { return l.line < at; };
        const auto next = std::lower_bound(loops_.begin(), loops_.end(), line, byLine);
        return next == loops_.begin() ? 0 : std::prev(next)->depth;
    }

    static void AppendPair(int entry, std::vector<int32_t>& out) {
        if (entry < 0) {
            out.push_back(-1);
            out.push_back(-1);
        } else {
            out.push_back(entry / 10);
            out.push_back(entry % 10 == 1 ? 2000000000 : 0);
        }
    }

    std::unordered_map<std::string, int> first_;
    std::vector<LoopLine> loops_;
    // unmatchedEnds_[k]: how many of the first k loop lines are ends that
    // closed nothing.
    std::vector<size_t> unmatchedEnds_{0};
    // lowest_[loops_.size() + k] = loops_[k].depth; lowest_[k] the smaller of
    // its two below.
    std::vector<int> lowest_;
};

// A jump with few loop lines between it and its label carries their pairs;
// one with more carries what they come to (see INTERP_JUMP_BY_DEPTH), so every
// jump whose label is found is linked, whatever the list's length, in a few
// numbers.
void LinkLabelJump(EventCommand& c, int at, const LabelIndex& labels) {
    c.jumpTargets.clear();
    const std::string label = c.stringArgs.empty() ? std::string() : c.stringArgs[0];
    if (label.find('\\') != std::string::npos) return;
    const int labelLine = labels.Find(label);
    if (labelLine < 0) return;
    const size_t ops = labels.OpCount(at, labelLine);
    if (ops > static_cast<size_t>(INTERP_JUMP_PAIRS_KEPT)) {
        const auto [closed, opened] = labels.Shift(at, labelLine);
        c.jumpTargets = {INTERP_JUMP_BY_DEPTH, labelLine, closed, opened};
        return;
    }
    std::vector<int32_t> jt{1, labelLine, static_cast<int32_t>(ops)};
    jt.reserve(3 + 2 * ops);
    labels.AppendOps(at, labelLine, jt);
    c.jumpTargets = std::move(jt);
}

void LinkDatabase(EventCommand& c, int ce) {
    c.jumpTargets.clear();
    c.varPointers.clear();
    if (c.intArgs.size() < 5) return;
    int32_t f = c.intArgs[4];
    const int sel = (f >> 8) & 15;
    if ((f & 0xF0000) && c.stringArgs.size() >= 2) {
        if (f & 0x10000) {
            const int t = DB_FindTypeByName(sel, c.stringArgs[1]);
            if (t >= 0) {
                c.intArgs[1] = t;
                if (c.intArgs[2] != -3 && c.intArgs[3] != -3) f &= ~0x10000;
            }
        }
        c.intArgs[4] = f;
        if (c.intArgs[1] >= 0 && c.intArgs[1] < kLiteralLimit) {
            if ((f & 0x20000) && (sel == DB_SELECT_SYSTEM || sel == DB_SELECT_USER) && c.stringArgs.size() >= 3) {
                const int d = DB_FindDataByName(sel, c.intArgs[1], c.stringArgs[2]);
                if (d < 0) return;
                c.intArgs[2] = d;
                if (c.intArgs[3] != -3) f &= ~0x20000;
                c.intArgs[4] = f;
            }
            if ((f & 0x40000) && c.stringArgs.size() >= 4) {
                const int item = DB_FindItemByName(sel, c.intArgs[1], c.stringArgs[3]);
                if (item < 0) return;
                c.intArgs[3] = item;
                if (c.intArgs[2] != -3) f &= ~0x40000;
                c.intArgs[4] = f;
            }
        }
    }
    if (c.intArgs.size() < 6) return;
    const int direction = (f >> 12) & 15;
    const int32_t type = c.intArgs[1], data = c.intArgs[2], item = c.intArgs[3], value = c.intArgs[5];
    DataBase* db = DB_SelectDatabase(sel);
    if (!db || direction > 1 || (f & 15) != 0 || (f & 0x20000)) return;
    if (!Var_IsNumeric(value) || value >= 1000000000) return;
    if (type < 0 || type >= kLiteralLimit || item < 0 || item >= kLiteralLimit || data < 0) return;
    if (static_cast<size_t>(type) >= db->types.size() || static_cast<size_t>(type) >= db->tables.size()) return;
    const auto& codes = db->tables[type].itemCodes;
    if (static_cast<size_t>(item) >= codes.size() || codes[item] < 1000 || codes[item] > 1999) return;
    int32_t* dataCell = data < kLiteralLimit ? nullptr : Cell(data, ce);
    int32_t* valueCell = value < kLiteralLimit ? nullptr : Cell(value, ce);
    if (data >= kLiteralLimit && !dataCell) return;
    if (value >= kLiteralLimit && !valueCell) return;
    if (direction == 1 && !valueCell) return;  // a read needs a variable to land in
    const int rows = db->DB_GetDataCount(type);
    const int check = (sel == DB_SELECT_SYSTEM || sel == DB_SELECT_USER) && data < rows ? 1 : 0;
    c.jumpTargets = {1, codes[item] - 1000, (f >> 4) & 15, direction, check, sel};
    c.varPointers = {nullptr, dataCell, valueCell, nullptr};
    SetCode(c, direction == 0 ? FAST_DB_WRITE : FAST_DB_READ);
}

int NextSameIndent(const List& list, int at) {
    for (int i = at + 1; i < static_cast<int>(list.size()); ++i)
        if (list[i].indent == list[at].indent) return i;
    return -1;
}

// Codes of an earlier pass that this pass links afresh.
void TurnBack(EventCommand& c) {
    const int32_t code = c.Code();
    if (code >= FAST_COMPARE && code <= FAST_COMPARE + 6) SetCode(c, 111);
    else if (code >= FAST_CALC && code <= FAST_CALC + 43 && (code - FAST_CALC) % 10 <= 3) SetCode(c, 121);
    else if (code == FAST_DB_WRITE || code == FAST_DB_READ) SetCode(c, 250);
    else if (code == FAST_ELSE) SetCode(c, 420);
    else return;
    c.jumpTargets.clear();
    c.varPointers.clear();
}

// Lines linked between two looks at the window: a list of a few hundred
// thousand lines keeps it answering as a pass over many short lists does.
constexpr int kLinesBetweenMessages = 4096;

bool PhaseD(List& list, int ce) {
    // Case lines are linked again by their branch or below.
    bool jumps = false;
    for (auto& c : list) {
        TurnBack(c);
        if (c.Code() == 401 || c.Code() == 420) c.jumpTargets.clear();
        jumps = jumps || c.Code() == 213;
    }
    // Nothing below changes a label or a loop line, so the index found here
    // holds for the whole phase.
    std::optional<LabelIndex> labels;
    if (jumps) labels.emplace(list);
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (i > 0 && i % kLinesBetweenMessages == 0) LookAtWindow();
        EventCommand& c = list[i];
        switch (c.Code()) {
        case 106:
            if (g_TestPlay) {
                if (!c.stringArgs.empty() && StartsWith(c.stringArgs[0], "ValWatch:")) return false;
            } else if (!c.stringArgs.empty() && !StartsWith(c.stringArgs[0], "MessageBox:")) {
                SetCode(c, 103);
            }
            break;
        case 111: LinkBranch(list, i, ce); break;
        case 121: LinkCalculation(c, ce); break;
        case 213: LinkLabelJump(c, i, *labels); break;
        case 250: LinkDatabase(c, ce); break;
        case 401:
        case 420:
            if (c.jumpTargets.empty()) {
                const int next = NextSameIndent(list, i);
                if (next < 0) break;
                c.jumpTargets = {1, next};
                if (c.Code() == 420) SetCode(c, FAST_ELSE);
            }
            break;
        default: break;
        }
    }
    return true;
}
}  // namespace

bool Interp_PrelinkList(List& commands, int commonEventIndex) {
    for (auto& c : commands)
        if (c.intArgs.empty()) c.intArgs.push_back(0);
    PhaseA(commands);
    PhaseB(commands);
    PhaseC(commands);
    return PhaseD(commands, commonEventIndex);
}

void Interp_UnlinkList(List& commands) {
    for (auto& c : commands) {
        if (c.intArgs.empty()) continue;
        TurnBack(c);
        switch (c.Code()) {
        case FAST_COMMENT_RUN: SetCode(c, 103); break;
        case FAST_BREAK: SetCode(c, 171); break;
        case FAST_CONTINUE: SetCode(c, 176); break;
        case FAST_SKIP_EMPTY_LOOP: SetCode(c, 179); break;
        case FAST_LOOP_END_ENDLESS:
        case FAST_LOOP_END_COUNTED: SetCode(c, 498); break;
        default: break;
        }
        c.jumpTargets.clear();
        c.varPointers.clear();
    }
}

namespace {
// Set when "ValWatch:" turned linking off for the common events the last full
// pass saw; events added to them after that stay unlinked too.
bool g_LinkingOff = false;

// The pass itself; when "ValWatch:" stops it, every event goes back to its
// general form and linking stays off (true).
bool LinkEvents(size_t first) {
    // The undo copy is needed only where "ValWatch:" can stop the pass.
    std::vector<List> before;
    if (g_TestPlay) {
        before.reserve(g_CommonEvents.size() - std::min(first, g_CommonEvents.size()));
        for (size_t i = first; i < g_CommonEvents.size(); ++i) before.push_back(g_CommonEvents[i].commands);
    }
    for (size_t i = first; i < g_CommonEvents.size(); ++i) {
        if (i % 40 == 0) LookAtWindow();
        CommonEventData& ce = g_CommonEvents[i];
        if (Interp_PrelinkList(ce.commands, static_cast<int>(i))) {
            ce.linkedCode = Interp_PackLinkedCode(ce.commands);
            continue;
        }
        // Every event goes back to its general form: those of this pass from
        // their copies, those linked before from their links.
        for (size_t k = 0; k < g_CommonEvents.size(); ++k) {
            g_CommonEvents[k].linkedCode.reset();
            if (k >= first && k - first < before.size()) g_CommonEvents[k].commands = before[k - first];
            Interp_UnlinkList(g_CommonEvents[k].commands);
        }
        g_LinkingOff = true;
        KitWindow_SetTitle(Msg_Translate("* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。"));
        LookAtWindow();
        KitTime_Wait(400);
        return true;
    }
    return false;
}

// The kinds of the lines of the common events from `first` on, made from
// their lists as the pass leaves them.
void MakeLineKinds(size_t first) {
    for (size_t i = first; i < g_CommonEvents.size(); ++i) {
        auto kinds = std::make_shared<Interp_LineKinds>();
        Interp_FillLineKinds(*kinds, g_CommonEvents[i].commands);
        g_CommonEvents[i].lineKinds = std::move(kinds);
    }
}

// Links the common events from `first` on. The events before it were linked
// by an earlier pass and are left alone, so a load that appends a few events
// costs what it appends, however many came before.
void LinkFrom(size_t first) {
    // A stopped pass restored the lists of every event.
    MakeLineKinds(LinkEvents(first) ? 0 : first);
}
}  // namespace

void Interp_PrelinkCommonEvents() {
    g_LinkingOff = false;
    LinkFrom(0);
}

void Interp_PrelinkAddedCommonEvents(size_t first) {
    // Only a pass in test play turns linking off.
    if (!g_LinkingOff || !g_TestPlay) {
        LinkFrom(first);
        return;
    }
    for (size_t i = first; i < g_CommonEvents.size(); ++i) {
        g_CommonEvents[i].linkedCode.reset();
        Interp_UnlinkList(g_CommonEvents[i].commands);
    }
    MakeLineKinds(first);
}

bool Interp_IsLoopStart(int32_t code) { return code == 170 || code == 179 || code == 179000; }
bool Interp_IsLoopEnd(int32_t code) { return code == 498 || code == 498000 || code == 498001; }

std::vector<int32_t> Interp_LoopParents(const std::vector<EventCommand>& commands) {
    std::vector<int32_t> parents(commands.size(), -1);
    std::vector<int32_t> open;
    for (size_t i = 0; i < commands.size(); ++i) {
        parents[i] = open.empty() ? -1 : open.back();
        const int32_t code = commands[i].Code();
        if (Interp_IsLoopStart(code)) open.push_back(static_cast<int32_t>(i));
        else if (Interp_IsLoopEnd(code) && !open.empty()) open.pop_back();
    }
    return parents;
}

size_t Interp_PrelinkWindowLooks() { return g_WindowLooks; }
