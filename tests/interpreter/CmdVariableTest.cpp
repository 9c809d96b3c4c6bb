/*
 * Tests command 121, the variable operation, mostly by running one-command scripts and checking
 * the target afterwards. Nearly every test also checks that no report was raised; the error cases
 * instead expect exactly one report with the translated text and an unchanged target. Arguments
 * are target, R1, R2, an option word and, for runs, a count. The option word combines OPT(x, y),
 * which selects the target operation and the operator between R1 and R2, with bits for literal
 * operands, indirection and runs. The linked-road test skips scripts and calls Cmd_OperateVariable
 * on local cells.
 */
#include <climits>

#include "CmdTestWorld.h"
#include "interpreter/CmdVariable.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "shell/GameSystem.h"
#include "catalog/MessageCatalog.h"
#include "platform/Format.h"
#include "shell/Random.h"

namespace {
constexpr int32_t kPlain = 4 | 8;  // both operands are the arguments themselves

class CmdVariableTest : public CmdWorld {};

// x picks what is done to the target, y combines R1 and R2, and old is the target's value before
// the command; going by the case names, extra bit 1 clamps to six digits and bit 2 computes in
// real numbers.
struct IntCase {
    const char* name;
    int x, y;
    int32_t extra;  // further option bits
    int32_t old, r1, r2;
    int32_t expect;
};

// Worked values: angles are in tenths of a degree with R1 as x and R2 as y, so (3,4) gives 531. In
// real mode 10 times 7/2 gives 35, while integer division first makes 10 times 3, which is 30.
TEST_F(CmdVariableTest, GeneralRoadFollowsTheValueTable) {
    const IntCase cases[] = {
        {"add clamps to the value limit", 1, 0, 0, 1999999999, 5, 0, 2000000000},
        {"product clamps", 0, 2, 0, 0, 100000, 100000, 2000000000},
        {"product with the small clamp", 0, 2, 1, 0, 100000, 100000, 999999},
        {"subtract clamps low", 2, 0, 0, -2000000000, 5, 0, -2000000000},
        {"multiply clamps", 3, 0, 0, 2000000000, 2, 0, 2000000000},
        {"division by zero counts as one", 0, 3, 0, 0, 7, 0, 7},
        {"remainder by zero is zero", 0, 4, 0, 3, 7, 0, 0},
        {"INT_MIN / -1 is INT_MIN", 0, 3, 0, 0, INT_MIN, -1, INT_MIN},
        {"INT_MIN % -1 is 0", 0, 4, 0, 5, INT_MIN, -1, 0},
        {"divide by v 0 leaves the target", 4, 0, 0, 10, 0, 0, 10},
        {"target INT_MIN / -1", 4, 0, 0, INT_MIN, -1, 0, INT_MIN},
        {"target remainder by 0", 5, 0, 0, 10, 0, 0, 0},
        {"lower bound", 6, 0, 0, 5, 3, 0, 5},
        {"upper bound", 7, 0, 0, 5, 3, 0, 3},
        {"abs", 8, 0, 0, 0, -5, 0, 5},
        {"abs of INT_MIN stays in range", 8, 5, 0, 0, INT_MIN, -1, 2000000000},
        {"angle up", 9, 0, 0, 0, 0, 10, 900},
        {"angle left", 9, 0, 0, 0, -10, 0, 1800},
        {"angle down", 9, 0, 0, 0, 0, -10, 2700},
        {"angle of nothing", 9, 0, 0, 0, 0, 0, 0},
        {"angle 3,4", 9, 0, 0, 0, 3, 4, 531},
        {"angle with divide counts R2 0 as 1", 9, 3, 0, 0, 0, 0, 900},
        {"sine 300", 10, 0, 0, 0, 300, 0, 499},
        {"sine 900", 10, 0, 0, 0, 900, 0, 1000},
        {"cosine 1800", 11, 0, 0, 0, 1800, 0, -1000},
        {"cosine 900", 11, 0, 0, 0, 900, 0, 0},
        {"kind 12 stores nothing", 12, 0, 0, 77, 1, 2, 77},
        {"operator 7 gives 0", 0, 7, 0, 77, 1, 2, 0},
        {"random of one value", 0, 6, 0, 0, 5, 5, 5},
        {"operator 1 is R1 - R2", 0, 1, 0, 0, 10, 3, 7},
        {"operator 1 clamps", 0, 1, 0, 0, -2000000000, 5, -2000000000},
        {"real operator 1 is R1 - R2", 0, 1, 2, 0, 10, 3, 7},
        {"real divide then multiply", 3, 3, 2, 10, 7, 2, 35},
        {"integer divide then multiply", 3, 3, 0, 10, 7, 2, 30},
        {"real random is 0", 0, 6, 2, 9, 1, 10, 0},
        {"real sum past the limit clamps", 1, 0, 2, 2000000000, 2000000000, 0, 2000000000},
        {"real remainder", 5, 0, 2, 7, 4, 0, 3},
        {"real abs", 8, 0, 2, 0, -9, 0, 9},
        {"real lower bound keeps Old", 6, 0, 2, 5, 3, 0, 5},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetVar(1, c.old);
        // Each case overwrites only V1, so one case's result cannot leak into the next.
        RunScript({C(121, {V(1), c.r1, c.r2, kPlain | c.extra | OPT(c.x, c.y)})});
        EXPECT_EQ(Var(1), c.expect);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(CmdVariableTest, RandomStaysBetweenItsOperands) {
    for (int i = 0; i < 50; ++i) {
        RunScript({C(121, {V(1), 10, 1, OPT(0, 6)})});
        EXPECT_GE(Var(1), 1);
        EXPECT_LE(Var(1), 10);
    }
    // The span from INT_MIN to INT_MAX does not fit in 32 bits; only the absence of a fault is
    // checked here, not the value drawn.
    RunScript({C(121, {V(1), INT_MIN, INT_MAX, kPlain | OPT(0, 6)})});  // the whole range: no fault
}

// From the state 1 the generator gives 16807, 282475249, 1622650073, 984943658,
// 1144108930; each draw between 1 and 10 is 1 + value mod 10.
TEST_F(CmdVariableTest, RandomDrawsFollowTheSeededGenerator) {
    Rand_Generate(2, 1);
    for (int32_t expect : {8, 10, 4, 9, 1}) {
        RunScript({C(121, {V(1), 10, 1, OPT(0, 6)})});
        EXPECT_EQ(Var(1), expect);
    }
    // Reseeding restarts at 16807, the span -3..4 holds 8 values and 16807 mod 8 is 7, which gives
    // the expected 4.
    Rand_Generate(2, 1);
    RunScript({C(121, {V(1), -3, 4, kPlain | OPT(0, 6)})});  // -3 + 16807 mod 8
    EXPECT_EQ(Var(1), 4);
}

TEST_F(CmdVariableTest, OperandsAreReadThroughCodesAndTexts) {
    SetVar(2, 40);
    SetStrVar(1, " 12abc");
    // The text " 12abc" reads as 12, with the leading space skipped and the trailing letters
    // ignored, so 40 + 12 gives 52.
    RunScript({C(121, {V(1), V(2), S(1), OPT(0, 0)})});
    EXPECT_EQ(Var(1), 52);
    SetStrVar(1, "99999999999");  // saturates like the C library
    RunScript({C(121, {V(1), S(1), 0, OPT(0, 0)})});
    EXPECT_EQ(Var(1), 2000000000);  // INT_MAX + 0, clamped to the value limit
    // Parsing saturates at the low end too, and text starting with a non-digit reads as 0.
    EXPECT_EQ(Cmd_Atoi("-99999999999"), INT_MIN);
    EXPECT_EQ(Cmd_Atoi("x1"), 0);
}

TEST_F(CmdVariableTest, RangeWritesConsecutiveTargets) {
    // Bit 65536 makes a run and the fifth argument counts the extra targets: 2 writes V10, V11 and
    // V12, and V13 is untouched.
    RunScript({C(121, {V(10), 7, 0, OPT(0, 0) | 65536, 2})});
    EXPECT_EQ(Var(10), 7);
    EXPECT_EQ(Var(11), 7);
    EXPECT_EQ(Var(12), 7);
    EXPECT_EQ(Var(13), 0);
    // A run that would step past the last code stops there, without overflow.
    RunScript({C(121, {INT_MAX - 1, 1, 0, OPT(0, 0) | 65536, INT_MAX})});
}

// A run of targets draws 28 units a target from the frame's work meter and
// stops where it runs out, silently: with a meter of 10 targets a run of 25
// writes V10..V19 in the first frame, V20..V29 in the second and V30..V34 in
// the third, where the command after it runs too.
TEST_F(CmdVariableTest, ARunOfTargetsPastTheMeterGoesOnAtTheNextFrame) {
    // A budget of 280 units covers exactly ten targets at 28 units each.
    g_InterpWorkBudget = 28 * 10;
    RunScript({C(121, {V(10), 7, 0, OPT(0, 0) | 65536, 24}), C(121, {V(1), 5, 0, OPT(0, 0)})});
    EXPECT_EQ(Var(19), 7);
    EXPECT_EQ(Var(20), 0);
    EXPECT_EQ(Var(1), 0);
    // The line stays at 0, so the interpreter resumes the same run command on the next frame.
    EXPECT_EQ(main.line, 0);
    RunFrames(1);
    EXPECT_EQ(Var(29), 7);
    EXPECT_EQ(Var(30), 0);
    EXPECT_EQ(Var(1), 0);
    RunFrames(1);
    EXPECT_EQ(Var(34), 7);
    EXPECT_EQ(Var(35), 0);
    EXPECT_EQ(Var(1), 5);
    // Exactly 140 units are used in the last frame, for the last five targets; the plain command
    // that follows adds nothing to the counter.
    EXPECT_EQ(g_CommandWorkThisFrame, 28 * 5);
    EXPECT_TRUE(reports.empty());
}

// A target read through a variable that names it, and operands read so,
// cost 10 units more each: a run with all three draws 28 + 3 x 10 = 58 units
// a target, so a meter of 10 such targets holds a run of 25 after its tenth.
TEST_F(CmdVariableTest, ARunReadThroughVariablesDrawsMoreATarget) {
    // V1 names V2, which holds 7, and V3 names V4, which holds 0. Each target V10..V34 names
    // V50..V74, so the run writes 7 + 0 into V50 onward.
    SetVar(1, V(2));
    SetVar(2, 7);
    SetVar(3, V(4));
    for (int i = 0; i < 25; ++i) SetVar(10 + i, V(50 + i));
    g_InterpWorkBudget = 58 * 10;
    // Bits 16, 32 and 64 make the target, R1 and R2 indirect respectively; with the count 24 this
    // is a run of 25.
    RunScript({C(121, {V(10), V(1), V(3), OPT(0, 0) | 65536 | 16 | 32 | 64, 24})});
    EXPECT_EQ(Var(59), 7);
    EXPECT_EQ(Var(60), 0);
    EXPECT_EQ(g_CommandWorkThisFrame, 58 * 10);
    // The two frames cover the other fifteen targets, ten and then five, ending at V74.
    RunFrames(2);
    EXPECT_EQ(Var(74), 7);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CmdVariableTest, IndirectOperandsAndTarget) {
    SetVar(3, V(4));
    SetVar(4, 21);
    SetVar(5, V(6));
    // V5 names V6, and R1 goes through V3, which names V4 holding 21.
    RunScript({C(121, {V(5), V(3), 2, OPT(0, 2) | 16 | 32})});  // V6 = (value at V4) * 2
    EXPECT_EQ(Var(6), 42);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CmdVariableTest, ErrorsReportAndStoreNothing) {
    struct Case {
        const char* name;
        std::vector<int32_t> args;
        std::string text;
    } cases[] = {
        {"indirect R1 below 1,000,000", {V(1), 999999, 0, OPT(0, 0) | 32},
         Fmt_Format(Msg_Translate("変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > %d"), 999999)},
        {"indirect R2 below 1,000,000", {V(1), 0, 5, OPT(0, 0) | 64},
         Fmt_Format(Msg_Translate("変数操作エラー：右辺２に999999以下の場所を読み込もうとしました > %d"), 5)},
        {"indirect target below 1,000,000", {V(2), 1, 0, OPT(0, 0) | 16},
         Fmt_Format(Msg_Translate("変数操作エラーD：999999以下の場所に格納しようとしました > %d"), 5)},
        {"number into a text target", {S(1), 5, 0, OPT(0, 0)},
         Msg_Translate("エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // V2 holds 5, so the indirect-target case resolves to location 5, at or below 999999, and
        // is rejected.
        SetVar(1, 77);
        SetVar(2, 5);
        SetStrVar(1, "keep");
        RunScript({C(121, c.args)});
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0][0], c.text);
        // In every error case neither the numeric nor the text variable changes.
        EXPECT_EQ(Var(1), 77);
        EXPECT_EQ(StrVar(1), "keep");
    }
}

TEST_F(CmdVariableTest, TextTargetsJoinOrReplace) {
    SetStrVar(1, "a");
    SetStrVar(2, "b");
    SetStrVar(3, "c");
    // OPT(1, 0) appends R1 to the text target, while OPT(0, 0) replaces it with R1 joined to R2. A
    // literal 0 appends nothing, but assigning it empties the text.
    RunScript({C(121, {S(1), S(2), 0, OPT(1, 0)})});
    EXPECT_EQ(StrVar(1), "ab");
    RunScript({C(121, {S(1), S(2), S(3), OPT(0, 0)})});
    EXPECT_EQ(StrVar(1), "bc");
    RunScript({C(121, {S(1), S(2), S(3), OPT(0, 1)})});  // operator 1: R2 not used
    EXPECT_EQ(StrVar(1), "b");
    RunScript({C(121, {S(1), 0, 0, OPT(1, 0)})});
    EXPECT_EQ(StrVar(1), "b");
    RunScript({C(121, {S(1), 0, 0, OPT(0, 0)})});
    EXPECT_EQ(StrVar(1), "");
    EXPECT_TRUE(reports.empty());
}

TEST_F(CmdVariableTest, LinkedRoadWrapsAndFloorsItsAngle) {
    struct Case {
        const char* name;
        int form, x, y;
        int32_t t, a, b, expect;
    } cases[] = {
        {"add wraps without clamp", 2, 1, 0, 1999999999, 5, 0, 2000000004},
        {"add wraps past INT_MAX", 2, 1, 0, INT_MAX, 1, 0, INT_MIN},
        {"operator 1 is R1 - R2", 1, 0, 1, 0, 10, 3, 7},
        {"multiply wraps", 1, 0, 2, 0, 65536, 65536, 0},
        {"divide by 0 gives R1", 1, 0, 3, 0, 9, 0, 9},
        {"remainder by 0 gives 0", 1, 0, 4, 5, 9, 0, 0},
        {"INT_MIN / -1", 1, 0, 3, 0, INT_MIN, -1, INT_MIN},
        {"target / 0 unchanged", 2, 4, 0, 11, 0, 0, 11},
        {"target % 0 is 0", 2, 5, 0, 11, 0, 0, 0},
        {"target INT_MIN % -1", 2, 5, 0, INT_MIN, -1, 0, 0},
        {"abs INT_MIN wraps", 2, 8, 0, 0, INT_MIN, 0, INT_MIN},
        {"angle floors", 1, 9, 0, 0, 0, -10, 2699},
        {"one-operand angle", 2, 9, 0, 0, -10, 0, 1800},
        {"sine", 2, 10, 0, 0, 900, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t t = c.t, a = c.a, b = c.b;
        EventCommand cmd = C(121, {V(1), 0, 0, 0});
        // The first three entries give the form and the x and y selectors. Form 1 rows combine a
        // and b, and form 2 rows apply x to t with a; results wrap instead of clamping to
        // 2000000000.
        cmd.jumpTargets = {c.form, c.x, c.y, 0, 0, 0, 0, 0};
        // The cells are locals, so results are read from t directly and V1 named in the arguments
        // is never consulted.
        cmd.varPointers = {&t, &a, &b};
        main.currentCommand = &cmd;
        EXPECT_TRUE(Cmd_OperateVariable(main));
        EXPECT_EQ(t, c.expect);
    }
    // For the same (0, -10), the linked road gives 2699 and Cmd_Angle with false gives 2700.
    EXPECT_EQ(Cmd_Angle(0, -10, false), 2700);
    // A literal operand has no cell and is read from the command itself.
    int32_t t = 1;
    EventCommand cmd = C(121, {V(1), 6, 0, OPT(1, 0)});
    cmd.jumpTargets = {2, 1, 0};
    // The null R1 pointer makes the literal 6 come from the command's arguments, so adding it to t
    // = 1 gives 7.
    cmd.varPointers = {&t, nullptr, nullptr};
    main.currentCommand = &cmd;
    Cmd_OperateVariable(main);
    EXPECT_EQ(t, 7);
}
}  // namespace
