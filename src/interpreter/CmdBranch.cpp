// Commands 111 and 112: tests that choose the case line to run. Every operand
// is read through the interpreter's argument readers, so the "this event" and
// "this common event" shortcuts work in every condition.
#include "interpreter/CmdBranch.h"

#include "gamedata/EventCommand.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/WorkMeter.h"
#include "text/EncodedText.h"

namespace {
constexpr int kMaxConditions = 15;
constexpr int kLinkedConditions = 4;
constexpr int kJumpTableSize = 11;  // entries 0..10 are read

void SetBranchResult(Game_Interpreter& in, int value) {
    // The indent byte always lies inside the 500 slots.
    in.branchResults[in.currentCommand->indent] = value;
}

// The pre-linked form: compare the linked operands and continue after the line
// the jump table names. False when the table is incomplete (the general form
// runs instead).
bool RunLinked(Game_Interpreter& in, const EventCommand& cmd) {
    const std::vector<int32_t>& jt = cmd.jumpTargets;
    if (jt.size() < kJumpTableSize) return false;
    const int count = jt[1];
    if (count < 0 || count > kLinkedConditions) return false;
    SetBranchResult(in, -100);
    for (int i = 1; i <= count; ++i) {
        // A condition without a cell reads its operand from the command.
        const size_t k = static_cast<size_t>(i - 1);
        const int32_t left = Fast_Operand(cmd, 2 * k, 2 + 3 * k);
        const int32_t right = Fast_Operand(cmd, 2 * k + 1, 3 + 3 * k);
        if (Event_CompareHolds(static_cast<uint8_t>(jt[1 + i] & 15), left, right)) {
            in.line = jt[5 + i];
            return true;
        }
    }
    in.line = jt[10];
    return true;
}

bool TextHolds(int op, const std::string& left, const std::string& right, Text_SearchWork* work) {
    switch (op) {
        case 0: return left == right;
        case 1: return left != right;
        case 2: return Cmd_FindSkippingCodes(left, right, 0, work) >= 0;
        case 3: return Cmd_FindSkippingCodes(left, right, 0, work) == 0;
        default: return false;
    }
}
}  // namespace

bool Cmd_BranchOnVariables(Game_Interpreter& in) {
    const EventCommand& cmd = *in.currentCommand;
    if (!cmd.jumpTargets.empty() && RunLinked(in, cmd)) return true;
    const int n = in.Arg(1) & kMaxConditions;
    int result = 0;
    for (int k = 1; k <= n; ++k) {
        const size_t base = 2 + 3 * static_cast<size_t>(k - 1);
        const int32_t flags = in.Arg(base + 2);
        const int32_t left = in.ReadIntArg(in.Arg(base));
        const int32_t right = (flags & 0x10) ? in.Arg(base + 1) : in.ReadIntArg(in.Arg(base + 1));
        if (Event_CompareHolds(static_cast<uint8_t>(flags & 15), left, right)) {
            result = k;
            break;
        }
    }
    SetBranchResult(in, result);
    return true;
}

bool Cmd_BranchOnStrings(Game_Interpreter& in) {
    const int n = in.Arg(1) & kMaxConditions;
    int result = 0;
    for (int k = 1; k <= n; ++k) {
        const uint32_t word = static_cast<uint32_t>(in.Arg(1 + static_cast<size_t>(k)));
        const std::string left = in.ReadStringArg(static_cast<int32_t>(word & 0xFFFFFF));
        // The command's own text is expanded where it lies, not copied first.
        const std::string right =
            (word >> 24) & 15
                ? Cmd_ExpandCodes(in.ReadStringArg(in.Arg(1 + static_cast<size_t>(n + k))), in.eventId,
                                  in.commonEventId, in.mapId)
                : Cmd_ExpandCodes(in.StringArg(static_cast<size_t>(k - 1)), in.eventId, in.commonEventId, in.mapId);
        // The reads and the expansion charge the meter themselves; a search
        // passes the left text (and counts what it stops at), a comparison
        // walks both whole.
        const int how = static_cast<int>(word >> 28);
        Interp_ChargeWork(Interp_TextCopyUnits(left.size()) + Interp_TextCopyUnits(right.size()));
        Text_SearchWork work;
        const bool holds = TextHolds(how, left, right, &work);
        if (how == 2 || how == 3) Interp_ChargeWork(Interp_SearchUnits(left.size(), work.runs, work.followed));
        if (holds) {
            result = k;
            break;
        }
    }
    SetBranchResult(in, result);
    return true;
}

void Interp_RegisterBranchCommands() {
    Interp_RegisterCommand(111, Cmd_BranchOnVariables, CMD_NEXT);
    Interp_RegisterCommand(112, Cmd_BranchOnStrings, CMD_NEXT);
}
