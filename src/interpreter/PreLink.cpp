#include "interpreter/PreLink.h"

#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameVariables.h"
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

bool IsLoopHead(int32_t code) { return code == 170 || code == 179 || code == 179000; }
bool IsLoopEnd(int32_t code) { return code == 498 || code == 498000 || code == 498001; }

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

void LinkLabelJump(List& list, int at) {
    EventCommand& c = list[at];
    c.jumpTargets.clear();
    const std::string label = c.stringArgs.empty() ? std::string() : c.stringArgs[0];
    if (label.find('\\') != std::string::npos) return;
    int state = 0, labelLine = -1;
    std::vector<int> open, ops;
    auto pop = [&open]() {
        if (open.empty()) return -1;
        const int top = open.back();
        open.pop_back();
        return top;
    };
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const EventCommand& l = list[i];
        const int32_t code = l.Code();
        const bool isLabel = code == 212 && !l.stringArgs.empty() && l.stringArgs[0] == label;
        const int entry = l.indent * 10 + (code == 170 ? 1 : 0);
        if (state == 0) {
            if (i == at) state = 1;
            else if (isLabel) {
                labelLine = i;
                state = -1;
            } else if (IsLoopHead(code)) open.push_back(entry);
            else if (IsLoopEnd(code)) pop();
        } else if (state == 1) {
            if (IsLoopHead(code)) {
                open.push_back(entry);
                ops.push_back(entry);
            } else if (IsLoopEnd(code)) {
                pop();
                ops.push_back(-1);
            } else if (isLabel) {
                labelLine = i;
                break;
            }
        } else {
            if (i == at) break;
            if (IsLoopHead(code)) {
                open.push_back(entry);
                ops.insert(ops.begin(), -1);
            } else if (IsLoopEnd(code)) {
                const int top = pop();
                if (top >= 0) ops.insert(ops.begin(), top);
            }
        }
    }
    if (labelLine < 0) return;
    std::vector<int32_t> jt{1, labelLine, 0};
    for (int e : ops) {
        ++jt[2];
        if (e < 0) {
            jt.push_back(-1);
            jt.push_back(-1);
        } else {
            jt.push_back(e / 10);
            jt.push_back(e % 10 == 1 ? 2000000000 : 0);
        }
    }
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

bool PhaseD(List& list, int ce) {
    // Case lines are linked again by their branch or below.
    for (auto& c : list) {
        TurnBack(c);
        if (c.Code() == 401 || c.Code() == 420) c.jumpTargets.clear();
    }
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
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
        case 213: LinkLabelJump(list, i); break;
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

// Links the common events from `first` on. The events before it were linked
// by an earlier pass and are left alone, so a load that appends a few events
// costs what it appends, however many came before.
void LinkFrom(size_t first) {
    // The undo copy is needed only where "ValWatch:" can stop the pass.
    std::vector<List> before;
    if (g_TestPlay) {
        before.reserve(g_CommonEvents.size() - std::min(first, g_CommonEvents.size()));
        for (size_t i = first; i < g_CommonEvents.size(); ++i) before.push_back(g_CommonEvents[i].commands);
    }
    for (size_t i = first; i < g_CommonEvents.size(); ++i) {
        if (i % 40 == 0) KitSys_ProcessMessage();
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
        KitSys_ProcessMessage();
        KitTime_Wait(400);
        return;
    }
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
}
