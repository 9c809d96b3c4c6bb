// The unit table's label rows (bench/UnitTableBench.cpp, BM_UnitTableLabels)
// as the charges give them: each case is the bench's own list and jump, draws
// the units worked out by hand from the rates below, and the processor time
// the bench measured for one call of it over those units lies within half to
// twice a unit's nominal 1.5 ns at both ends of what it measured: the
// fastest call in a list the caches hold, the machine in its fastest state,
// and the slowest in one no cache holds, the machine in its slowest (release
// build, its thread's processor time, the bench pinned to one core of the
// machine at rest, 29 runs of the label rows through both states). A rate
// changed so far that a row leaves those bounds fails here until the table
// is measured again; no time is taken here.
//
// Rates: an index begun 70, a walk begun 140; a line the index or a walk
// looks at 1, through the kinds of the lines the run holds beside its list
// (each call's list here a run's own, as a map page's is); 16 a line the
// index keeps (a label, a jump, a loop start); a label text hashed 1 per 12
// bytes (rounded up); a jump's text looked up: 108 for its own steps (and 1
// per 32 bytes of it), 60 for expanding it when it has codes, its expansion
// hashed, and 1 + 1 per 32 bytes (rounded down) for each label of its hash
// compared; its own entry found by halves, a unit for each
// binary digit of the entries' count; a label with codes looked at 100
// beside its expansion (X, the text engine's units, read off the meter).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "InterpTestWorld.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/GameVariables.h"
#include "interpreter/PreLink.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"

using LabelUnitRatio = InterpWorld;

namespace {

constexpr double kNominalNs = 1.5;

uint64_t Up(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The units one jump at `line` of the run draws, as the dispatcher runs it.
uint64_t JumpUnits(Game_Interpreter& in, int line, int landing) {
    const std::vector<EventCommand>& l = *in.CommandList();
    in.line = line;
    in.currentCommand = &l[static_cast<size_t>(line)];
    g_CommandWorkThisFrame = 0;
    {
        ScriptWorkScope command;
        EXPECT_TRUE(Cmd_JumpToLabel(in));
    }
    EXPECT_EQ(in.line, landing);
    return static_cast<uint64_t>(g_CommandWorkThisFrame);
}

struct Measured {
    double warmNs, coldNs;  // the bench's processor time of a call
};

void ExpectWithin(const char* what, size_t size, uint64_t units, Measured m) {
    SCOPED_TRACE(std::string(what) + " at " + std::to_string(size));
    for (const double ns : {m.warmNs, m.coldNs}) {
        const double ratio = ns / (static_cast<double>(units) * kNominalNs);
        EXPECT_GE(ratio, 0.5) << ns << " ns for " << units << " units";
        EXPECT_LE(ratio, 2.0) << ns << " ns for " << units << " units";
    }
}

}  // namespace

// A run's first jump by text in a list of n lines (a jump to "end" on line 0,
// comments and variable additions, the label "end" on line n - 2, the end
// command), the run's own copy: the index begun (70), its n lines, the jump
// and the label kept (32), "end" hashed (1), looked up (110) and the jump's
// entry found among 2 (2).
TEST_F(LabelUnitRatio, AnIndexBuiltDrawsItsLinesWithinTheMeasuredBounds) {
    struct Case {
        size_t lines;
        uint64_t lineUnits;
        Measured ns;
    };
    const Case cases[] = {
        {64, 64, {215, 609}},
        {4096, 4096, {4051, 9106}},
        {65536, 65536, {62049, 132895}},
    };
    for (const Case& c : cases) {
        std::vector<EventCommand> list{C(213, {}, 0, {"end"})};
        for (size_t k = 0; list.size() + 2 < c.lines; ++k)
            list.push_back(k % 2 ? C(121, {V(1), V(1), 1, 0}) : C(103, {}, 0, {"a comment"}));
        list.push_back(C(212, {}, 0, {"end"}));
        list.push_back(C(-1));
        ASSERT_EQ(list.size(), c.lines);
        Game_Interpreter in;
        in.StartOwnRun(list, -1, -1);
        const uint64_t units = JumpUnits(in, 0, static_cast<int>(c.lines) - 2);
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(units, 70 + c.lineUnits + 32 + 1 + 110 + 2);
        ExpectWithin("an index built", c.lines, units, c.ns);
    }
}

// A copy of a linked list (links without loop parents) jumping from its
// line n - 2 back over empty loops to its label on line 0: the walk begun
// (140) and lines 0 to n - 2 looked at (n - 1 lines).
TEST_F(LabelUnitRatio, ACopysWalkDrawsItsLinesWithinTheMeasuredBounds) {
    struct Case {
        size_t lines;
        uint64_t lineUnits;
        Measured ns;
    };
    const Case cases[] = {
        {65, 64, {162, 523}},
        {4097, 4096, {5775, 11224}},
        {65537, 65536, {92225, 159513}},
    };
    for (const Case& c : cases) {
        std::vector<EventCommand> list{C(212, {}, 0, {"L"})};
        while (list.size() + 2 < c.lines) {
            list.push_back(C(170));
            list.push_back(C(498));
        }
        list.push_back(C(213, {}, 0, {"L"}));
        list.push_back(C(-1));
        ASSERT_EQ(list.size(), c.lines);
        g_CommonEvents[0].commands = list;
        Interp_PrelinkCommonEvents();
        Game_Interpreter in;
        in.StartOwnRun(g_CommonEvents[0].commands, -1, -1);
        const uint64_t units = JumpUnits(in, static_cast<int>(c.lines) - 2, 0);
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(units, 140 + c.lineUnits);
        ExpectWithin("a copy's walk", c.lines, units, c.ns);
    }
}

// A jump to "\\s[1]" (string 1 a text of n bytes) landing on the label of
// that text through an index built before: the lookup's own steps (108; its
// 5 bytes scanned under a unit), the expansion (X and 60 beside it)
// hashed, compared whole with the label,
// and the jump's entry found among 2 (2).
TEST_F(LabelUnitRatio, ALookupDrawsItsBytesWithinTheMeasuredBounds) {
    struct Case {
        size_t bytes;
        Measured ns;
    };
    const Case cases[] = {
        {1, {309, 924}},
        {64, {322, 1033}},
        {4096, {1188, 2880}},
        {65536, {14032, 19791}},
        {size_t{1} << 20, {257722, 340290}},
    };
    for (const Case& c : cases) {
        const std::string text(c.bytes, 'l');
        g_Variables.WriteString(3000001, nullptr, text);
        const std::vector<EventCommand> list{C(212, {}, 0, {text}), C(213, {}, 0, {"\\s[1]"}), C(-1)};
        Game_Interpreter in;
        in.StartExternalRun(&list, -1, -1);
        JumpUnits(in, 1, 0);  // the index built first, as the bench's runs
        const uint64_t units = JumpUnits(in, 1, 0);
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(units, ExpansionUnits("\\s[1]") + 60 + 108 + Up(c.bytes, 12) + 1 + c.bytes / 32 + 2);
        ExpectWithin("a lookup", c.bytes, units, c.ns);
    }
}

// A jump to a plain label "end" below n labels whose texts have codes
// ("\\s[2]" and a number, string 2 = "x"), each expanded and looked at
// (100 beside its expansion), its 2 to 6 bytes compared under a unit: the
// lookup's own steps (108), "end" hashed (1) and compared (1), and the
// jump's entry found among n + 2 (its binary digits).
TEST_F(LabelUnitRatio, LabelsWithCodesDrawTheirExpansionsWithinTheMeasuredBounds) {
    struct Case {
        size_t labels;
        uint64_t entryLooks;
        Measured ns;
    };
    const Case cases[] = {
        {1, 2, {355, 924}},
        {64, 7, {17357, 36087}},
        {4096, 13, {1065334, 2135775}},
    };
    g_Variables.WriteString(3000002, nullptr, "x");
    for (const Case& c : cases) {
        std::vector<EventCommand> list;
        uint64_t expansions = 0;
        for (size_t k = 0; k < c.labels; ++k) {
            const std::string label = "\\s[2]" + std::to_string(k);
            list.push_back(C(212, {}, 0, {label}));
            expansions += ExpansionUnits(label) + 100;
        }
        list.push_back(C(212, {}, 0, {"end"}));
        list.push_back(C(213, {}, 0, {"end"}));
        list.push_back(C(-1));
        Game_Interpreter in;
        in.StartExternalRun(&list, -1, -1);
        const int jump = static_cast<int>(c.labels) + 1;
        JumpUnits(in, jump, jump - 1);  // the index built first
        const uint64_t units = JumpUnits(in, jump, jump - 1);
        SCOPED_TRACE(c.labels);
        EXPECT_EQ(units, 110 + expansions + c.entryLooks);
        ExpectWithin("labels with codes", c.labels, units, c.ns);
    }
}
