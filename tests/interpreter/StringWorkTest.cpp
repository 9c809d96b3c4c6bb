// The primitives that move a script's texts charge the frame's work meter
// where they work, so a command no one listed is metered by what it calls, and
// a loop of the largest work a command allows is held at the meter: with the
// meter lowered to four rounds of what the rounds must at least cost, a loop
// runs two to four rounds in its frame (a command does its work whole and the
// meter holds the next), then goes on at the next frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmdTestWorld.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
#include "text/TextExpand.h"

namespace {

constexpr uint64_t kM = uint64_t{8} << 20;  // the most a string holds

// One text of `bytes` copied; `bytes` passed by the scan for codes (eight
// at a time).
uint64_t Copied(uint64_t bytes) { return Interp_TextCopyUnits(bytes); }
uint64_t Passed(uint64_t bytes) { return Interp_ExpandPassUnits(bytes); }
// `bytes` of a text without runs searched past codes for a short needle: 13
// a search and 1 for every 32 bytes.
uint64_t Searched(uint64_t bytes) { return 13 + (bytes + 31) / 32; }

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += text;
    return out;
}

class StringWorkTest : public CmdWorld {};

// Each case: the loop's body (counted by variable 1 after it) and the units
// a round must at least draw, by the rule of each primitive it calls.
TEST_F(StringWorkTest, ALoopOfTheLargestWorkIsHeldAtTheMeter) {
    struct Case {
        const char* what;
        std::vector<EventCommand> body;
        uint64_t roundUnits;
    };
    const std::vector<Case> cases = {
        // String 1 said 2,000 times: the kept 8 MiB copied out of the
        // expansion; the result scanned for codes by the second expansion;
        // stored.
        {"a text saying an 8 MiB string 2,000 times",
         {C(122, {S(2), 0, 0}, 1, {Repeat("\\s[1]", 2000)})},
         2 * Copied(kM) + Passed(kM)},
        // String 1 read and searched, a byte at a time, for what it does not
        // hold (the branch on strings' own work), and compared.
        {"a branch searching an 8 MiB string",
         {C(112, {1, S(1) | (2 << 28)}, 1, {"xy"}), C(401, {1}, 1), C(499, {}, 1)},
         2 * Copied(kM) + Searched(kM)},
        // Four 8 MiB strings read and stored into the called event's strings.
        {"a call handing on four 8 MiB strings",
         {C(210, {500000, 4 << 4, S(1), S(1), S(1), S(1)}, 1)},
         8 * Copied(kM)},
        // String 1 read, searched for a line end it does not hold
        // (operation 2) and cut there, scanned for codes, stored.
        {"a first line taken from an 8 MiB string",
         {C(122, {S(2), 1 | (2 << 8), S(1)}, 1)},
         3 * Copied(kM) + Searched(kM) + Passed(kM)},
        // Read, scanned for codes, joined to the empty text and stored: a
        // string target of the variable command.
        {"a variable command setting a string to an 8 MiB string",
         {C(121, {S(2), S(1), 0, 0}, 1)},
         3 * Copied(kM) + Passed(kM)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main = Game_Interpreter();
        main.Reset(true);
        SetVar(1, 0);
        SetStrVar(1, std::string(kM, 'x'));
        // The store has held as much before: the loop's texts land in
        // memory it holds (what fresh pages draw is TextUnitsTest's).
        g_Variables.stringPeak = VAR_STRINGS_MAX_TOTAL_BYTES;
        g_InterpWorkBudget = static_cast<int>(4 * c.roundUnits);
        std::vector<EventCommand> script = {C(170)};
        script.insert(script.end(), c.body.begin(), c.body.end());
        script.push_back(C(121, {V(1), 1, 0, 1 << 8}, 1));
        script.push_back(C(498));
        RunScript(script);
        EXPECT_GE(Var(1), 2);
        EXPECT_LE(Var(1), 4);
        EXPECT_GE(static_cast<uint64_t>(g_CommandWorkThisFrame), 4 * c.roundUnits);
        const int32_t first = Var(1);
        RunFrames(1);
        EXPECT_GT(Var(1), first);
    }
}

// An append grows its target in place: it draws the units of what it adds
// (the text expanded and appended), the same whatever the target already
// holds, from nothing to nearly the most a string holds. Appends by the
// string command (into a string variable, and into the running common
// event's own string) and by the variable command's text pass, each of
// "item \v[1], " with variable 1 = 7, so "item 7, " (8 bytes) is added.
TEST_F(StringWorkTest, AnAppendDrawsWhatItAddsWhateverTheTargetHolds) {
    struct Road {
        const char* what;
        EventCommand append;
        int32_t target;  // as stored
        int commonEvent;
    };
    const Road roads[] = {
        {"string command", C(122, {S(2), 1 << 8, 0}, 0, {"item \\v[1], "}), S(2), -1},
        {"string command, a common event's string", C(122, {1600005, 1 << 8, 0}, 0, {"item \\v[1], "}), 15000105, 1},
        {"variable command", C(121, {S(2), S(3), 0, OPT(1, 0)}), S(2), -1},
    };
    const size_t sizes[] = {0, 1, 4096, size_t{1} << 20, kM - 8};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        int64_t first = -1;
        for (const size_t size : sizes) {
            SCOPED_TRACE(size);
            main = Game_Interpreter();
            main.Reset(true);
            reports.clear();
            SetVar(1, 7);
            SetStrVar(3, "item \\v[1], ");
            g_Variables.WriteString(road.target, nullptr, std::string(size, 't'));
            // The store has held as much before, so no append lands past the
            // most it held (what growth into fresh pages draws is
            // TextUnitsTest's): the draw is the append's alone.
            g_Variables.stringPeak = VAR_STRINGS_MAX_TOTAL_BYTES;
            RunScript({road.append}, 1, -1, road.commonEvent);
            EXPECT_TRUE(reports.empty());
            const std::string now = g_Variables.ReadString(road.target);
            ASSERT_EQ(now.size(), size + 8);
            EXPECT_EQ(now.substr(size), "item 7, ");
            if (first < 0) first = g_CommandWorkThisFrame;
            EXPECT_EQ(g_CommandWorkThisFrame, first);
            g_Variables.WriteString(road.target, nullptr, "");
        }
        // Far below one copy of the text the target held (a 1 MiB copy).
        EXPECT_LT(static_cast<uint64_t>(first), Copied(uint64_t{1} << 20) / 16);
        EXPECT_GT(first, 0);
    }
}

// A cut that keeps the target's front (operation 10, "up to b") cuts the
// text in place: it draws the source's expansion (24 a call, 1 for its
// byte walked), the source's byte walked for CRs (1), its search of the
// target up to the "b" and the "b" (13 a search and 1 for every 32 bytes
// walked, rounded up: its 4 bytes 1, so 14) and the 3 bytes kept copied
// into a buffer of their size (7), the same whatever the target held after
// them; a source not found stores "<<NotFound>>" as before.
TEST_F(StringWorkTest, ACutKeepingTheFrontDrawsItsSearchWhateverTheTargetHolds) {
    const size_t sizes[] = {1024, 64 << 10, kM - 4};
    for (const size_t size : sizes) {
        SCOPED_TRACE(size);
        main = Game_Interpreter();
        main.Reset(true);
        reports.clear();
        SetStrVar(2, "aaab" + std::string(size, 't'));
        g_Variables.stringPeak = VAR_STRINGS_MAX_TOTAL_BYTES;
        RunScript({C(122, {S(2), 10 << 8, 0}, 0, {"b"})});
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(StrVar(2), "aaa");
        EXPECT_EQ(g_CommandWorkThisFrame, 25 + 1 + 14 + 7);
        // The buffer the cut left gives its room back.
        EXPECT_LE(g_Variables.PeekString(S(2))->capacity(), size_t{70});
    }
    SetStrVar(2, "aaa");
    RunScript({C(122, {S(2), 10 << 8, 0}, 0, {"b"})});
    EXPECT_EQ(StrVar(2), "<<NotFound>>");
}

// The expansion charges from inside, and only a script's command is
// charged: the same expansion outside a command draws nothing.
TEST_F(StringWorkTest, AnExpansionIsChargedOnlyInsideACommand) {
    SetStrVar(1, std::string(1 << 20, 'x'));
    g_CommandWorkThisFrame = 0;
    const std::string out = Text_ExpandCodes(-1, -1, -1, false, false, nullptr, nullptr, false, "\\s[1]");
    EXPECT_EQ(out.size(), size_t{1} << 20);
    EXPECT_EQ(g_CommandWorkThisFrame, 0);
    {
        ScriptWorkScope command;
        Text_ExpandCodes(-1, -1, -1, false, false, nullptr, nullptr, false, "\\s[1]");
    }
    // At least the value copied out as the result.
    EXPECT_GE(static_cast<uint64_t>(g_CommandWorkThisFrame), Copied(uint64_t{1} << 20));
}

// A branch on what a text holds draws its search by what the search did:
// each run it steps over 6 more than a plain byte in its place, and each
// byte a four-byte needle follows (a partial match at every byte of a text
// of its first letter) 3 for every 2, rounded up, besides the bytes it
// passes. Each pair differs only there: the same lengths read, copied and
// expanded.
TEST_F(StringWorkTest, ASearchDrawsWhatItStopsAt) {
    auto draw = [&](const std::string& text, const std::string& needle) {
        main = Game_Interpreter();
        main.Reset(true);
        SetStrVar(1, text);
        g_Variables.stringPeak = VAR_STRINGS_MAX_TOTAL_BYTES;
        RunScript({C(112, {1, S(1) | (2 << 28)}, 0, {needle}), C(401, {1}, 0), C(499, {}, 0)});
        return static_cast<int64_t>(g_CommandWorkThisFrame);
    };
    std::string runs;
    for (int k = 0; k < 1000; ++k) runs += std::string("\x01\x02\x01", 3);
    EXPECT_EQ(draw(runs, "xy") - draw(std::string(3000, 'z'), "xy"), 6 * 1000);
    EXPECT_EQ(draw(std::string(3001, 'x'), "xxxy") - draw(std::string(3001, 'x'), "abcd"), (3 * 3001 + 1) / 2);
}

}  // namespace
