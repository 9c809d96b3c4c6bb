// Command 121: the arithmetic of event scripts. The general road decodes every
// coded number and clamps sums, differences and products to the value limits;
// the linked road of pre-linked common events reads and writes cells directly
// and wraps like 32-bit hardware. Both are computed so that no value from a
// script can overflow into undefined behaviour (INT_MIN / -1 included).
#include "interpreter/CmdVariable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "catalog/MessageCatalog.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "platform/Format.h"
#include "shell/ErrorReporter.h"
#include "shell/Random.h"

namespace {
constexpr int64_t kValueLimit = 2000000000;
constexpr int32_t kSmallLimit = 999999;
constexpr int32_t kDbTarget = 1100000000;
constexpr double kPi = 3.1415926535;  // the scripts' own pi, not the full-precision one

constexpr int32_t OPT_CLAMP_SMALL = 1 << 0;
constexpr int32_t OPT_REAL = 1 << 1;
constexpr int32_t OPT_PLAIN_R1 = 1 << 2;
constexpr int32_t OPT_PLAIN_R2 = 1 << 3;
constexpr int32_t OPT_INDIRECT_TARGET = 1 << 4;
constexpr int32_t OPT_INDIRECT_R1 = 1 << 5;
constexpr int32_t OPT_INDIRECT_R2 = 1 << 6;
constexpr int32_t OPT_RANGE = 1 << 16;

int32_t ClampValue(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kValueLimit, kValueLimit)); }
int32_t ClampCode(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Truncating division and remainder in the int range: a divisor of 0 counts as
// 1, and INT_MIN / -1 gives INT_MIN (remainder 0), as the hardware would wrap.
int32_t Div(int32_t a, int32_t b) { return Fast_Div(a, b == 0 ? 1 : b); }
int32_t Mod(int32_t a, int32_t b) { return Fast_Mod(a, b == 0 ? 1 : b); }

// abs as 32-bit hardware gives it: INT_MIN stays INT_MIN.
int32_t WrapAbs(int32_t a) { return a < 0 ? Fast_Sub(0, a) : a; }

int32_t Random(int32_t r1, int32_t r2) {
    const uint32_t span = static_cast<uint32_t>(WrapAbs(Fast_Sub(r1, r2))) + 1u;
    const uint32_t r = Rand_Generate(0);
    // Only when R1 - R2 wraps to INT_MIN - 1.. does span reach 0; every draw fits then.
    const uint32_t offset = span == 0 ? r : r % span;
    return static_cast<int32_t>(static_cast<uint32_t>(std::min(r1, r2)) + offset);
}

int32_t Sine(double v) { return static_cast<int32_t>(std::trunc(std::sin(v * kPi / 1800) * 1000)); }
int32_t Cosine(double v) { return static_cast<int32_t>(std::trunc(std::cos(v * kPi / 1800) * 1000)); }

// A double truncated toward zero and clamped to the value limits; doubles
// beyond any integer range are clamped before the conversion.
int32_t TruncClamp(double v) {
    return static_cast<int32_t>(std::trunc(std::clamp(v, -static_cast<double>(kValueLimit), static_cast<double>(kValueLimit))));
}

void ReportLine(const std::string& line1) { Err_Report(true, line1, Interp_DescribeLocation(), ""); }

// One operand of the number pass: the argument itself when marked plain, else
// the value it names (a text value read as a number).
int32_t ReadOperand(Game_Interpreter& in, int32_t code, bool plain) {
    if (plain) return code;
    if (Var_IsNumeric(code)) return in.ReadIntArg(code);
    return Cmd_Atoi(in.ReadStringArg(code));
}

// The text pass: X = 1 appends to the target's text, every other kind replaces it.
void TextPass(Game_Interpreter& in, int32_t target, int32_t options, int x, int y) {
    if (options & OPT_INDIRECT_TARGET) target = in.ReadIntArg(in.Arg(1));
    // An append to a text the store keeps grows it in place, unread.
    const bool appends = x == 1 && in.PeekStringArg(target) != nullptr;
    std::string base = x == 1 && !appends ? in.ReadStringArg(target) : std::string();
    const int32_t c1 = (options & OPT_INDIRECT_R1) ? in.ReadIntArg(in.Arg(2)) : in.Arg(2);
    const int32_t c2 = (options & OPT_INDIRECT_R2) ? in.ReadIntArg(in.Arg(3)) : in.Arg(3);
    std::string s;
    if (c1 != 0) {
        if (Var_IsNumeric(c1) || (options & OPT_PLAIN_R1)) {
            Err_Report(true, Msg_Translate("エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました"),
                       Msg_Translate("格納したい場合は、「右辺の左」にだけ、数値を格納して下さい"), Interp_DescribeLocation());
            return;
        }
        std::string text = in.ReadStringArg(c1);
        if (text != VAR_ERROR_TEXT) s = std::move(text);
    }
    if (y == 0 && c2 != 0) {
        std::string text = in.ReadStringArg(c2);
        if (text != VAR_ERROR_TEXT) s += text;
    }
    const std::string expanded = Cmd_ExpandCodes(s, in.eventId, in.commonEventId, in.mapId);
    if (appends && in.AppendStringArg(target, expanded)) return;
    // The reads, the expansion and the store charge the meter themselves;
    // the join is this command's own copy.
    Interp_ChargeWork(Interp_TextCopyUnits(uint64_t{base.size()} + expanded.size()));
    base += expanded;
    in.StoreString(target, base);
}

// One number pass; false when an error ended the command.
bool NumberPass(Game_Interpreter& in, int32_t target, int32_t direct, int32_t options, int x, int y) {
    int32_t old = in.ReadIntArg(direct);
    int32_t r1 = ReadOperand(in, in.Arg(2), options & OPT_PLAIN_R1);
    int32_t r2 = ReadOperand(in, in.Arg(3), options & OPT_PLAIN_R2);
    if (options & OPT_INDIRECT_R1) {
        if (r1 < 1000000) {
            ReportLine(Fmt_Format(Msg_Translate("変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > %d"), r1));
            return false;
        }
        r1 = ReadOperand(in, r1, false);
    }
    if (options & OPT_INDIRECT_R2) {
        if (r2 < 1000000) {
            ReportLine(Fmt_Format(Msg_Translate("変数操作エラー：右辺２に999999以下の場所を読み込もうとしました > %d"), r2));
            return false;
        }
        r2 = ReadOperand(in, r2, false);
    }
    if (options & OPT_INDIRECT_TARGET) {
        target = old;
        if (target < 1000000) {
            ReportLine(Fmt_Format(Msg_Translate("変数操作エラーD：999999以下の場所に格納しようとしました > %d"), target));
            return false;
        }
        old = in.ReadIntArg(target);
    }
    g_NeedRefresh = 1;
    int32_t value = 0;
    const bool store = (options & OPT_REAL) ? Cmd_RealAssign(x, y, old, r1, r2, &value)
                                            : Cmd_IntAssign(x, old, Cmd_IntOperator(y, r1, r2), r1, r2, y, &value);
    if (!store) return true;
    if (options & OPT_CLAMP_SMALL) value = std::clamp(value, -kSmallLimit, kSmallLimit);
    in.StoreInt(target, value);
    return true;
}

// A target of a run costs about this many units of the frame's work meter
// (its old value read, the operands read, the new value stored), and more
// for each of the target and operands read through a variable that names it,
// whose value is a variable read besides (bench/WorkMeterBench, the targets
// of a run, release build, the processor time of a held frame on a machine
// at rest: 34 to 39 ns a plain target, 71 to 78 ns with all three named,
// so 12 to 13 ns a name read).
constexpr uint64_t kUnitsPerTarget = 28;
constexpr uint64_t kUnitsPerIndirection = 10;

uint64_t UnitsPerTarget(int32_t options) {
    uint64_t units = kUnitsPerTarget;
    for (const int32_t flag : {OPT_INDIRECT_TARGET, OPT_INDIRECT_R1, OPT_INDIRECT_R2})
        if (options & flag) units += kUnitsPerIndirection;
    return units;
}

// False when the frame's work meter ran out inside a run of targets: the
// command goes on at the next frame from the next target.
bool GeneralRoad(Game_Interpreter& in) {
    const int32_t arg1 = in.Arg(1);
    const int32_t options = in.Arg(4);
    const int x = (options >> 8) & 15;
    const int y = (options >> 12) & 15;
    const int32_t n = (options & OPT_RANGE) ? std::max(in.Arg(5), 0) : 0;
    int64_t first = 0;
    if (in.heldRangeCommand) {
        if (in.heldRangeCommand == in.currentCommand && in.heldRangeLine == in.line) first = in.heldRangeNext;
        in.heldRangeCommand = nullptr;
    }
    // A run's targets may be counted in thousands of millions: they draw on
    // the meter as they are written, and a run stops where it runs out.
    uint64_t done = 0;
    const uint64_t perTarget = UnitsPerTarget(options);
    const uint64_t left = n > 0 ? Interp_WorkLeft() / perTarget : UINT64_MAX;
    for (int64_t i = first; i <= n; ++i) {
        if (done >= left && i > first) {
            Interp_ChargeWork(done * perTarget);
            Interp_SpendWork();
            in.heldRangeCommand = in.currentCommand;
            in.heldRangeLine = in.line;
            in.heldRangeNext = i;
            return false;
        }
        ++done;
        int64_t direct = int64_t{arg1} + i;
        if (arg1 == kDbTarget) {
            const int64_t a = in.ReadIntArg(in.Arg(5)), b = in.ReadIntArg(in.Arg(6)), c = in.ReadIntArg(in.Arg(7));
            direct = ClampCode(kDbTarget + a * 1000000 + b * 100 + c);
        }
        // A run that would step past the last code stops there.
        if (direct > INT32_MAX) break;
        int32_t target = static_cast<int32_t>(direct);
        if (options & OPT_INDIRECT_TARGET) target = in.ReadIntArg(target);
        if (!Var_IsNumeric(target)) {
            if (n == 0) {
                TextPass(in, target, options, x, y);
                break;
            }
            continue;
        }
        if (!NumberPass(in, target, static_cast<int32_t>(direct), options, x, y)) break;
    }
    if (n > 0) Interp_ChargeWork(done * perTarget);
    return true;
}

// The linked road: the pre-link pass gave the cells of the target and of the
// operands (a literal operand has none and is read from the command).
void LinkedRoad(const EventCommand& cmd) {
    Cmd_LinkedOperation(cmd.varPointers[0], Fast_Operand(cmd, 1, 2), Fast_Operand(cmd, 2, 3), cmd.jumpTargets[0],
                        cmd.jumpTargets[1], cmd.jumpTargets[2]);
}

bool HasLinks(const EventCommand& cmd) {
    if (cmd.jumpTargets.size() < 3 || (cmd.jumpTargets[0] != 1 && cmd.jumpTargets[0] != 2)) return false;
    return !cmd.varPointers.empty() && cmd.varPointers[0];
}
}  // namespace

int32_t Cmd_Atoi(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{INT32_MAX} + 1) break;  // saturated either way
    }
    return ClampCode(negative ? -value : value);
}

int32_t Cmd_IntOperator(int y, int32_t r1, int32_t r2) {
    switch (y) {
        case 0: return ClampValue(int64_t{r1} + r2);
        case 1: return ClampValue(int64_t{r1} - r2);
        case 2: return ClampValue(int64_t{r1} * r2);
        case 3: return Div(r1, r2);
        case 4: return Mod(r1, r2);
        case 5: return r1 & r2;
        case 6: return Random(r1, r2);
        default: return 0;
    }
}

int32_t Cmd_Angle(int32_t x, int32_t y, bool linked) {
    const double a = std::atan2(static_cast<double>(y), static_cast<double>(x));
    if (linked) return static_cast<int32_t>(static_cast<int64_t>(std::trunc(a / kPi * 1800 + 3600)) % 3600);
    return static_cast<int32_t>((3600 - static_cast<int64_t>(std::trunc(a / -kPi * 1800))) % 3600);
}

void Cmd_LinkedOperation(int32_t* target, int32_t r1, int32_t r2, int32_t form, int32_t x, int32_t y) {
    int32_t v = r1;
    int32_t angleY = 0;
    if (form == 1) {
        angleY = r2;
        switch (y) {
            case 0: v = Fast_Add(r1, r2); break;
            case 1: v = Fast_Sub(r1, r2); break;
            case 2: v = Fast_Mul(r1, r2); break;
            case 3: v = r2 == 0 ? r1 : Fast_Div(r1, r2); break;
            case 4: v = r2 == 0 ? 0 : Fast_Mod(r1, r2); break;
            case 5: v = r1 & r2; break;
            case 6: v = Random(r1, r2); break;
            default: v = 0; break;
        }
    }
    int32_t& t = *target;
    switch (x) {
        case 0: t = v; break;
        case 1: t = Fast_Add(t, v); break;
        case 2: t = Fast_Sub(t, v); break;
        case 3: t = Fast_Mul(t, v); break;
        case 4: if (v != 0) t = Fast_Div(t, v); break;
        case 5: t = v == 0 ? 0 : Fast_Mod(t, v); break;
        case 6: t = std::max(t, v); break;
        case 7: t = std::min(t, v); break;
        case 8: t = WrapAbs(v); break;
        case 9: t = Cmd_Angle(form == 1 ? r1 : v, angleY, true); break;
        case 10: t = Sine(v); break;
        case 11: t = Cosine(v); break;
        default: break;
    }
}

// The angle's operands: with division or remainder an R2 of 0 counts as 1.
static int32_t AngleOf(int y, int32_t r1, int32_t r2) {
    if ((y == 3 || y == 4) && r2 == 0) r2 = 1;
    return Cmd_Angle(r1, r2, false);
}

bool Cmd_IntAssign(int x, int32_t old, int32_t v, int32_t r1, int32_t r2, int y, int32_t* out) {
    switch (x) {
        case 0: *out = v; return true;
        case 1: *out = ClampValue(int64_t{old} + v); return true;
        case 2: *out = ClampValue(int64_t{old} - v); return true;
        case 3: *out = ClampValue(int64_t{old} * v); return true;
        case 4: *out = Div(old, v); return true;
        case 5: *out = Mod(old, v); return true;
        case 6: *out = std::max(old, v); return true;
        case 7: *out = std::min(old, v); return true;
        case 8: *out = ClampValue(std::abs(int64_t{v})); return true;
        case 9: *out = AngleOf(y, r1, r2); return true;
        case 10: *out = Sine(v); return true;
        case 11: *out = Cosine(v); return true;
        default: return false;
    }
}

bool Cmd_RealAssign(int x, int y, int32_t old, int32_t r1, int32_t r2, int32_t* out) {
    double f = 0;
    switch (y) {
        case 0: f = static_cast<double>(r1) + r2; break;
        case 1: f = static_cast<double>(r1) - r2; break;
        case 2: f = std::clamp(static_cast<double>(r1) * r2, -static_cast<double>(kValueLimit), static_cast<double>(kValueLimit)); break;
        case 3: f = static_cast<double>(r1) / (r2 == 0 ? 1 : r2); break;
        case 4: f = Mod(r1, r2); break;
        case 5: f = r1 & r2; break;
        default: f = 0; break;
    }
    const double o = old;
    switch (x) {
        case 0: *out = TruncClamp(f); return true;
        case 1: *out = TruncClamp(o + f); return true;
        case 2: *out = TruncClamp(o - f); return true;
        case 3: *out = TruncClamp(o * f); return true;
        case 4: *out = TruncClamp(o / (f == 0 ? 1.0 : f)); return true;
        case 5: {
            int64_t t = static_cast<int64_t>(std::trunc(std::clamp(f, -4e18, 4e18)));
            if (t == 0) t = 1;
            *out = ClampValue(int64_t{old} % t);
            return true;
        }
        case 6: *out = f > o ? TruncClamp(f) : old; return true;
        case 7: *out = f < o ? TruncClamp(f) : old; return true;
        case 8: *out = TruncClamp(std::fabs(f)); return true;
        case 9: *out = AngleOf(y, r1, r2); return true;
        case 10: *out = Sine(f); return true;
        case 11: *out = Cosine(f); return true;
        default: return false;
    }
}

bool Cmd_OperateVariable(Game_Interpreter& interp) {
    const EventCommand* cmd = interp.currentCommand;
    if (cmd && HasLinks(*cmd)) {
        LinkedRoad(*cmd);
        return true;
    }
    return GeneralRoad(interp);
}

void Interp_RegisterVariableCommands() { Interp_RegisterCommand(121, Cmd_OperateVariable, CMD_NEXT_UNLESS_HELD); }
