#include "CmdTestWorld.h"
#include "interpreter/CmdBranch.h"
#include "interpreter/GameVariables.h"

namespace {
class CmdBranchTest : public CmdWorld {
protected:
    // Runs one branch command at indent 2 and returns its branch result.
    int Branch(EventCommand cmd) {
        cmd.indent = 2;
        main.branchResults[2] = -1;
        RunScript({cmd});
        return main.branchResults[2];
    }
};

constexpr int32_t kLiteral = 0x10;

TEST_F(CmdBranchTest, VariableOperatorsFollowTheTable) {
    struct Case {
        int op;
        int32_t left, right;
        bool holds;
    } cases[] = {
        {0, 5, 4, true}, {0, 4, 4, false}, {1, 4, 4, true}, {1, 3, 4, false}, {2, 4, 4, true}, {2, 4, 5, false},
        {3, 4, 4, true}, {3, 5, 4, false}, {4, 3, 4, true}, {4, 4, 4, false}, {5, 3, 4, true}, {5, 4, 4, false},
        {6, 7, 5, true}, {6, 2, 5, false}, {6, 0, 0, true}, {7, 1, 1, false}, {15, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " " << c.left << " " << c.right);
        EXPECT_EQ(Branch(C(111, {1, c.left, c.right, kLiteral | c.op})), c.holds ? 1 : 0);
    }
}

TEST_F(CmdBranchTest, FirstHoldingConditionWins) {
    SetVar(1, 10);
    EXPECT_EQ(Branch(C(111, {0})), 0);
    EXPECT_EQ(Branch(C(111, {2, V(1), 10, kLiteral | 2, V(1), 0, kLiteral | 0})), 1);
    EXPECT_EQ(Branch(C(111, {2, V(1), 11, kLiteral | 2, V(1), 0, kLiteral | 0})), 2);
    // The right operand read through its code, not taken literally.
    SetVar(2, 10);
    EXPECT_EQ(Branch(C(111, {1, V(1), V(2), 2})), 1);
    // Fifteen conditions of which only the last holds; missing arguments read 0.
    std::vector<int32_t> args{15};
    for (int k = 0; k < 14; ++k) args.insert(args.end(), {1, 2, kLiteral | 2});
    args.insert(args.end(), {3, 3, kLiteral | 2});
    EXPECT_EQ(Branch(C(111, args)), 15);
    // Conditions past the command's end read 0 > 0, which never holds.
    EXPECT_EQ(Branch(C(111, {15, 1, 1, kLiteral | 5})), 0);
}

TEST_F(CmdBranchTest, PrelinkedBranchJumpsByItsTable) {
    int32_t a = 5, b = 7;
    EventCommand cmd = C(111, {1, 0, 0, 0}, 2);
    cmd.jumpTargets = {1, 1, 4, 0, 0, 0, 40, 0, 0, 0, 50, 0};  // a < b -> line 40, else 50
    cmd.varPointers = {&a, &b};
    main.currentCommand = &cmd;
    Cmd_BranchOnVariables(main);
    EXPECT_EQ(main.branchResults[2], -100);
    EXPECT_EQ(main.line, 40);
    a = 9;
    Cmd_BranchOnVariables(main);
    EXPECT_EQ(main.line, 50);
}

int32_t Word(int32_t left, int op, bool rightFromVar) {
    return static_cast<int32_t>(static_cast<uint32_t>(left) | (rightFromVar ? 1u << 24 : 0u) | (static_cast<uint32_t>(op) << 28));
}

TEST_F(CmdBranchTest, StringOperators) {
    SetStrVar(1, "abc");
    SetStrVar(2, "b");
    struct Case {
        int op;
        const char* right;
        bool holds;
    } cases[] = {
        {0, "abc", true}, {0, "ab", false}, {1, "ab", true}, {1, "abc", false}, {2, "b", true},
        {2, "x", false},  {2, "", false},   {3, "ab", true}, {3, "b", false},   {4, "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " " << c.right);
        EXPECT_EQ(Branch(C(112, {1, Word(S(1), c.op, false)}, 0, {c.right})), c.holds ? 1 : 0);
    }
    // The right side from a string variable; the second condition is the first to hold.
    EXPECT_EQ(Branch(C(112, {2, Word(S(1), 0, true), Word(S(1), 2, true), S(2), S(2)})), 2);
    // Contains steps over encoded runs: "b" inside a run's bytes is not text.
    SetStrVar(3, std::string("a\x01\x03" "b") + "c");
    EXPECT_EQ(Branch(C(112, {1, Word(S(3), 2, false)}, 0, {"b"})), 0);
}

TEST_F(CmdBranchTest, OnlyTheRightSideIsExpanded) {
    g_CmdServices.expandCodes = [](const std::string& text, int, int, int, int, bool, const std::string&,
                                   const std::string&, bool) {
        return text == "\\v[5]" ? std::to_string(g_Variables.ReadInt(2000005)) : text;
    };
    SetVar(5, 42);
    SetStrVar(1, "42");
    EXPECT_EQ(Branch(C(112, {1, Word(S(1), 0, false)}, 0, {"\\v[5]"})), 1);
    SetStrVar(1, "\\v[5]");
    EXPECT_EQ(Branch(C(112, {1, Word(S(1), 0, false)}, 0, {"\\v[5]"})), 0);
}
}  // namespace
