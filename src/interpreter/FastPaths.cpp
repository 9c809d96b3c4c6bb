/*
 * Runs the fast codes of pre-linked common events that the dispatcher's own tight calculation loop
 * did not take. Each command carries resolved operands: varPointers point at variable cells,
 * jumpTargets hold destination lines and slot values, and Fast_Operand reads an operand either
 * through its cell or from an inline argument. A jump stores into in.line the line after which the
 * dispatcher resumes, because the dispatcher advances the line before each command. Loop state
 * (loopCounts, loopIndents) and branchResults are shared with the general commands, so both roads
 * must leave them alike.
 */
#include "interpreter/FastPaths.h"

#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "interpreter/CmdDatabase.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "platform/Format.h"
#include "shell/ErrorReporter.h"

namespace {
// A write to a missing row grows the table only below this row number.
constexpr int kMaxFastRows = DB_MAX_INSERT_ROWS;  // the general road never addresses more rows

// A missing slot reads 0.
int32_t JumpTarget(const EventCommand& cmd, size_t i) {
    return i < cmd.jumpTargets.size() ? cmd.jumpTargets[i] : 0;
}

// Pops the loop stacks, tolerating stacks that are already empty.
void PopLoop(Game_Interpreter& in) {
    if (!in.loopIndents.empty()) in.loopIndents.pop_back();
    if (!in.loopCounts.empty()) in.loopCounts.pop_back();
}

// Applies operation op to a cell: division by 0 leaves the cell as it is, modulo by 0 gives 0, and
// an unknown op leaves the cell unchanged.
int32_t ApplyDbOperation(int op, int32_t cell, int32_t v) {
    switch (op) {
    case 0: return v;
    case 1: return Fast_Add(cell, v);
    case 2: return Fast_Sub(cell, v);
    case 3: return Fast_Mul(v, cell);
    case 4: return v == 0 ? cell : Fast_Div(cell, v);
    case 5: return v == 0 ? 0 : Fast_Mod(cell, v);
    case 6: return std::max(cell, v);
    case 7: return std::min(cell, v);
    default: return cell;
    }
}

// The number cell of row d of a type, or null.
int32_t* DbCell(DataBase& db, int type, int d, int index) {
    // Gives null when the type, the row or the item index falls outside the tables, which lets
    // callers tell a missing row apart.
    if (type < 0 || static_cast<size_t>(type) >= db.tables.size()) return nullptr;
    auto& rows = db.tables[type].rows;
    if (d < 0 || static_cast<size_t>(d) >= rows.size()) return nullptr;
    auto& ints = rows[d].ints;
    return index >= 0 && static_cast<size_t>(index) < ints.size() ? &ints[index] : nullptr;
}

// The database selector, item index, operation and check mode come from jump slots, the type from
// intArgs[1] and the row from operand 1. A negative row is reported and nothing else is done.
void RunDatabase(Game_Interpreter& in, const EventCommand& cmd, bool read) {
    DataBase* db = DB_SelectDatabase(JumpTarget(cmd, FAST_DB_SELECTOR_SLOT));
    if (!db) return;
    const int type = cmd.intArgs.size() > 1 ? cmd.intArgs[1] : 0;
    const int index = JumpTarget(cmd, 1);
    const int op = JumpTarget(cmd, 2);
    const int check = JumpTarget(cmd, 4);
    const int32_t d = Fast_Operand(cmd, 1, 2);
    if (d < 0) {
        Err_Report(true, Fmt_Format(Msg_Translate("DB操作：データ番号がマイナスです！ => データ %d"), d),
                   Interp_DescribeLocation(), "");
        return;
    }
    if (!read) {
        const int32_t v = Fast_Operand(cmd, 2, 5);
        int32_t* cell = DbCell(*db, type, d, index);
        const int selector = JumpTarget(cmd, FAST_DB_SELECTOR_SLOT);
        if (!cell && (selector == DB_SELECT_SYSTEM || selector == DB_SELECT_USER)) {
            // The command reads the cell before it writes it, and a row these
            // databases lack is reported by that read: the general command
            // does it all, so a common event reports what a map page does.
            Cmd_OperateDatabase(in);
            return;
        }
        // For the other databases, a missing cell with check 0 grows its type to d + 1 rows, so d
        // = 7 on a type of 3 rows grows it to 8. A nonzero check, a row at kMaxFastRows or above,
        // or an item index still out of range leaves the write undone.
        if (!cell && check == 0 && d < kMaxFastRows && type >= 0 &&
            static_cast<size_t>(type) < db->tables.size()) {
            db->DB_EnsureDataCount(type, d + 1);
            cell = DbCell(*db, type, d, index);
        }
        if (cell) *cell = ApplyDbOperation(op, *cell, v);
        return;
    }
    // The read's target is the third variable pointer; nothing happens without it.
    int32_t* target = cmd.varPointers.size() > 2 ? cmd.varPointers[2] : nullptr;
    if (!target) return;
    const int32_t* source = DbCell(*db, type, d, index);
    int32_t initial = 0;
    // For a missing source, unless check is 1, the type's initial value for item intArgs[3] is
    // used, or 0 when that item has none. With check 1 the target stays unchanged.
    if (!source && check != 1) {
        const int item = cmd.intArgs.size() > 3 ? cmd.intArgs[3] : -1;
        if (type >= 0 && static_cast<size_t>(type) < db->types.size()) {
            const auto& initials = db->types[type].itemInitialValues;
            if (item >= 0 && static_cast<size_t>(item) < initials.size()) initial = initials[item];
        }
        source = &initial;
    }
    if (source) *target = ApplyDbOperation(op, *target, *source);
}

// Assignment x combines a op y b into the target; x = 4 divides the target by a + b or a - b and
// skips when that sum is 0. For example, x = 1, y = 2, a = 3, b = 4 adds 12.
void RunCalc(const EventCommand& cmd, int x, int y) {
    int32_t* t = cmd.varPointers.empty() ? nullptr : cmd.varPointers[0];
    if (!t) return;
    const int32_t a = Fast_Operand(cmd, 1, 2);
    const int32_t b = Fast_Operand(cmd, 2, 3);
    if (x == 4) {
        const int32_t divisor = y == 0 ? Fast_Add(a, b) : Fast_Sub(a, b);
        if (divisor != 0) *t = Fast_Div(*t, divisor);
        return;
    }
    const int32_t r = y == 0 ? Fast_Add(a, b) : y == 1 ? Fast_Sub(a, b) : Fast_Mul(a, b);
    switch (x) {
    case 0: *t = r; break;
    case 1: *t = Fast_Add(*t, r); break;
    case 2: *t = Fast_Sub(*t, r); break;
    case 3: *t = Fast_Mul(r, *t); break;
    default: break;
    }
}

// Indents past the slot count share the last slot.
int BranchSlot(const EventCommand& cmd) { return std::min<int>(cmd.indent, INTERP_BRANCH_SLOTS - 1); }
}  // namespace

void Interp_RunFastCommand(Game_Interpreter& in, const EventCommand& cmd, int32_t code) {
    switch (code) {
    case FAST_COMMENT_RUN:
    case FAST_SKIP_EMPTY_LOOP:
    case FAST_LOOP_END_ENDLESS:
        in.line = JumpTarget(cmd, 0);
        return;
    case FAST_BREAK:
        in.line = JumpTarget(cmd, 0);
        PopLoop(in);
        return;
    // With a count left, the count is decremented and the line goes to slot 0. An empty or spent
    // count leaves through slot 1 and pops the loop.
    case FAST_CONTINUE:
        if (!in.loopCounts.empty() && in.loopCounts.back() > 0) {
            --in.loopCounts.back();
            in.line = JumpTarget(cmd, 0);
        } else {
            in.line = JumpTarget(cmd, 1);
            PopLoop(in);
        }
        return;
    case FAST_LOOP_END_COUNTED:
        if (!in.loopCounts.empty() && in.loopCounts.back() > 0) {
            --in.loopCounts.back();
            in.line = JumpTarget(cmd, 0);
        } else {
            PopLoop(in);
        }
        return;
    case FAST_ELSE: {
        const int k = BranchSlot(cmd);
        // A match with intArgs[1] resets the slot to -100 and runs on; otherwise the line jumps to
        // slot 1 minus one.
        if (in.branchResults[k] == (cmd.intArgs.size() > 1 ? cmd.intArgs[1] : 0))
            in.branchResults[k] = -100;
        else
            in.line = JumpTarget(cmd, 1) - 1;
        return;
    }
    case FAST_DB_WRITE: RunDatabase(in, cmd, false); return;
    case FAST_DB_READ: RunDatabase(in, cmd, true); return;
    default: break;
    }
    // The offset from FAST_COMPARE is the comparison kind. The branch slot is reset first, then
    // the line goes to slot 6 when the comparison holds and to slot 10 when it does not.
    if (code >= FAST_COMPARE && code <= FAST_COMPARE + 6) {
        in.branchResults[BranchSlot(cmd)] = -100;
        const bool holds = Event_CompareHolds(static_cast<uint8_t>(code - FAST_COMPARE), Fast_Operand(cmd, 0, 2), Fast_Operand(cmd, 1, 3));
        in.line = JumpTarget(cmd, holds ? 6 : 10);
        return;
    }
    // The code is FAST_CALC + 10x + y. Pairs outside x 0..3 with y 0..2, or x 4 with y 0..1, do
    // nothing: FAST_CALC + 23 means x = 2, y = 3, which is ignored.
    if (code >= FAST_CALC && code <= FAST_CALC + 41) {
        const int x = (code - FAST_CALC) / 10, y = (code - FAST_CALC) % 10;
        if ((x < 4 && y < 3) || (x == 4 && y < 2)) RunCalc(cmd, x, y);
        return;
    }
    // The copy codes apply one operand: offset 0 sets, 1 adds, 2 subtracts and 3 multiplies.
    if (code >= FAST_COPY && code <= FAST_COPY + 3) {
        int32_t* t = cmd.varPointers.empty() ? nullptr : cmd.varPointers[0];
        if (!t) return;
        const int32_t a = Fast_Operand(cmd, 1, 2);
        switch (code - FAST_COPY) {
        case 0: *t = a; break;
        case 1: *t = Fast_Add(*t, a); break;
        case 2: *t = Fast_Sub(*t, a); break;
        default: *t = Fast_Mul(a, *t); break;
        }
    }
}
