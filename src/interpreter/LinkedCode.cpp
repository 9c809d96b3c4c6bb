#include "interpreter/LinkedCode.h"

#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "gamedata/CommonEventData.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/PreLink.h"

namespace {
int32_t IntArg(const EventCommand& c, size_t i) { return i < c.intArgs.size() ? c.intArgs[i] : 0; }
int32_t Jump(const EventCommand& c, size_t i) { return i < c.jumpTargets.size() ? c.jumpTargets[i] : 0; }
int32_t* Pointer(const EventCommand& c, size_t i) { return i < c.varPointers.size() ? c.varPointers[i] : nullptr; }

// A line one before a jump target (case lines continue after the line they
// name); false when it does not fit.
bool LineBefore(int32_t target, int32_t* out) {
    if (target == std::numeric_limits<int32_t>::min()) return false;
    *out = target - 1;
    return true;
}

// A text that expanding its codes leaves as it stands: none of the bytes that
// start a code.
bool Plain(std::string_view text) { return text.find_first_of(std::string_view("\\\r<\x01", 4)) == std::string_view::npos; }

// The labels of a list as a jump's search at run time compares them. A jump
// that found none at linking can find none at run time while its own text and
// every label are plain: the texts are then compared as they stand.
class Labels {
public:
    explicit Labels(const std::vector<EventCommand>& commands) {
        for (const EventCommand& c : commands) {
            if (c.Code() != 212 || c.stringArgs.empty()) continue;
            plain_ = plain_ && Plain(c.stringArgs[0]);
            texts_.insert(c.stringArgs[0]);
        }
    }
    bool NeverFound(const EventCommand& jump) const {
        const std::string_view text = jump.stringArgs.empty() ? std::string_view() : jump.stringArgs[0];
        return jump.jumpTargets.empty() && plain_ && Plain(text) && texts_.count(text) == 0;
    }

private:
    bool plain_ = true;
    std::unordered_set<std::string_view> texts_;
};

class Packer {
public:
    explicit Packer(LinkedCode& code) : code_(code) {}

    // The cell index of an operand as Fast_Operand reads it: the pointer when
    // linked, else the command's own argument as a constant.
    int32_t Operand(const EventCommand& c, size_t pointer, size_t argIndex) {
        if (int32_t* p = Pointer(c, pointer)) return Cell(p);
        return Constant(IntArg(c, argIndex));
    }
    int32_t Cell(int32_t* p) {
        auto [it, added] = cellIndex_.try_emplace(p, static_cast<int32_t>(code_.cells.size()));
        if (added) code_.cells.push_back(p);
        return it->second;
    }
    int32_t Constant(int32_t value) {
        auto [it, added] = constantIndex_.try_emplace(value, static_cast<int32_t>(code_.cells.size()));
        if (added) {
            code_.cells.push_back(nullptr);  // pointed at the pool once it stops growing
            constantSlots_.emplace_back(it->second, static_cast<int32_t>(code_.constants.size()));
            code_.constants.push_back(value);
        }
        return it->second;
    }
    void Finish() {
        for (const auto& [cell, k] : constantSlots_) code_.cells[static_cast<size_t>(cell)] = &code_.constants[static_cast<size_t>(k)];
    }

private:
    LinkedCode& code_;
    std::unordered_map<int32_t*, int32_t> cellIndex_;
    std::unordered_map<int32_t, int32_t> constantIndex_;
    std::vector<std::pair<int32_t, int32_t>> constantSlots_;
};

// The step for one command; LINKED_GENERAL wherever the packed run would not
// do exactly what the command's own road does.
LinkedStep Step(const EventCommand& c, Packer& pack, std::vector<int32_t>& extra, const Labels& labels) {
    LinkedStep s;
    const int32_t code = c.Code();
    s.z = c.indent;
    if (code >= INTERP_FAST_FIRST) {
        switch (code) {
        case FAST_COMMENT_RUN:
        case FAST_SKIP_EMPTY_LOOP:
        case FAST_LOOP_END_ENDLESS:
            s.kind = LINKED_JUMP;
            s.t = Jump(c, 0);
            return s;
        case FAST_BREAK:
            s.kind = LINKED_BREAK;
            s.t = Jump(c, 0);
            return s;
        case FAST_CONTINUE:
            s.kind = LINKED_CONTINUE;
            s.t = Jump(c, 0);
            s.a = Jump(c, 1);
            return s;
        case FAST_LOOP_END_COUNTED:
            s.kind = LINKED_LOOP_END;
            s.t = Jump(c, 0);
            return s;
        case FAST_ELSE:
            if (!LineBefore(Jump(c, 1), &s.a)) return s;
            s.kind = LINKED_CASE;
            s.t = IntArg(c, 1);
            return s;
        case FAST_DB_WRITE:
        case FAST_DB_READ: return s;
        default: break;
        }
        if (code >= FAST_COMPARE && code <= FAST_COMPARE + 6) {
            s.kind = LINKED_COMPARE;
            s.x = static_cast<uint8_t>(code - FAST_COMPARE);
            s.t = Jump(c, 6);
            s.a = Jump(c, 10);
            s.b = static_cast<int32_t>(extra.size());
            extra.push_back(pack.Operand(c, 0, 2));
            extra.push_back(pack.Operand(c, 1, 3));
            return s;
        }
        if (code >= FAST_CALC && code <= FAST_CALC + 41) {
            const int x = (code - FAST_CALC) / 10, y = (code - FAST_CALC) % 10;
            s.kind = LINKED_SKIP;
            if (!((x < 4 && y < 3) || (x == 4 && y < 2)) || !Pointer(c, 0)) return s;
            s.kind = static_cast<uint8_t>(LINKED_CALC + 3 * x + y);
            s.t = pack.Cell(Pointer(c, 0));
            s.a = pack.Operand(c, 1, 2);
            s.b = pack.Operand(c, 2, 3);
            return s;
        }
        if (code >= FAST_COPY && code <= FAST_COPY + 3) return s;
        s.kind = LINKED_SKIP;  // unknown fast codes do nothing
        return s;
    }
    const auto& jt = c.jumpTargets;
    switch (code) {
    case 121:
        // As the handler tells its linked form (see CmdVariable).
        if (jt.size() < 3 || (jt[0] != 1 && jt[0] != 2) || !Pointer(c, 0)) return s;
        if (jt[1] < 0 || jt[1] > 255 || jt[2] < 0 || jt[2] > 255) return s;
        s.kind = LINKED_VARIABLE;
        s.x = static_cast<uint8_t>(jt[1]);
        s.y = static_cast<uint8_t>(jt[2]);
        s.z = static_cast<uint8_t>(jt[0]);
        s.t = pack.Cell(Pointer(c, 0));
        s.a = pack.Operand(c, 1, 2);
        s.b = pack.Operand(c, 2, 3);
        return s;
    case 111: {
        // As the handler tells its linked form (see CmdBranch).
        if (jt.size() < 11 || jt[1] < 0 || jt[1] > 4) return s;
        const int n = jt[1];
        s.kind = LINKED_BRANCH;
        s.t = static_cast<int32_t>(extra.size());
        extra.push_back(n);
        for (int k = 0; k < n; ++k) {
            extra.push_back(jt[2 + k] & 15);
            extra.push_back(pack.Operand(c, 2 * k, 2 + 3 * k));
            extra.push_back(pack.Operand(c, 2 * k + 1, 3 + 3 * k));
            extra.push_back(jt[6 + k]);
        }
        extra.push_back(jt[10]);
        return s;
    }
    case 401:
    case 420:
        if (jt.size() < 2 || !LineBefore(jt[1], &s.a)) return s;
        if (jt[0] == 2) {
            s.kind = LINKED_CASE_JUMP;
        } else {
            s.kind = LINKED_CASE;
            s.t = IntArg(c, 1);
        }
        return s;
    case 499: s.kind = LINKED_BRANCH_END; return s;
    case 213:
        if (labels.NeverFound(c)) s.kind = LINKED_NO_LABEL;
        return s;
    default:
        if (code == EventCommand::CODE_END) return s;
        s.kind = LINKED_UNHANDLED;
        s.t = code;
        return s;
    }
}
}  // namespace

std::shared_ptr<const LinkedCode> Interp_PackLinkedCode(const std::vector<EventCommand>& commands) {
    auto code = std::make_shared<LinkedCode>();
    code->list = commands.data();
    code->size = commands.size();
    code->steps.reserve(commands.size());
    Packer pack(*code);
    const Labels labels(commands);
    bool byDepth = false;
    for (const EventCommand& c : commands) {
        code->steps.push_back(Step(c, pack, code->extra, labels));
        byDepth = byDepth || (c.Code() == 213 && !c.jumpTargets.empty() && c.jumpTargets[0] == INTERP_JUMP_BY_DEPTH);
    }
    if (byDepth) code->loopParents = Interp_LoopParents(commands);
    pack.Finish();
    return code;
}

const LinkedCode* Interp_LinkedCodeOf(const Game_Interpreter& in, const std::vector<EventCommand>& list) {
    const std::vector<CommonEventData>* events = nullptr;
    if (in.listSource == INTERP_LIST_COMMON) events = &g_CommonEvents;
    else if (in.listSource == INTERP_LIST_AUTORUN) events = &in.autorunEvents;
    if (!events || in.listIndex < 0 || static_cast<size_t>(in.listIndex) >= events->size()) return nullptr;
    const LinkedCode* code = (*events)[static_cast<size_t>(in.listIndex)].linkedCode.get();
    return code && code->Fits(list) ? code : nullptr;
}
