// The unit table's text rows (bench/UnitTableBench.cpp: a string's text
// copied, stored into memory the store held and past the most it held,
// expanded, appended), as the charges give them: each case draws the units
// worked out by hand from the rates, and the processor time the bench
// measured for one call of it (release build, its thread's processor time,
// a run of every row on the machine at rest, the bench pinned to one core)
// over those units lies within half to twice a unit's nominal 1.5 ns. A
// rate changed so far that a row leaves those bounds fails here until the
// table is measured again; no time is taken here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/CmdServices.h"
#include "interpreter/GameVariables.h"
#include "support/ScriptWorkDrawn.h"

namespace {

constexpr double kNominalNs = 1.5;
constexpr uint64_t kMiB = uint64_t{1} << 20;

uint64_t Up(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
// A copy: 6 a copy, 1 for every 64 bytes of its first MiB but every 128
// of those from 4 KiB to 64 KiB, 1 for every 32 after, 12 for a text of 16
// bytes or more.
uint64_t Copy(uint64_t n) {
    const uint64_t first = std::min(n, kMiB);
    const uint64_t near = std::min(first, uint64_t{64} << 10) - std::min(first, uint64_t{4} << 10);
    return 6 + Up(first - near, 64) + Up(near, 128) + Up(n - first, 32) + (n >= 16 ? 12 : 0);
}
// A store's own steps, for a text too short for an allocation: 10.
uint64_t Stored(uint64_t n) { return Copy(n) + (n < 16 ? 10 : 0); }
// An append: 10 a call, its bytes as a copy's.
uint64_t Append(uint64_t n) {
    const uint64_t first = std::min(n, kMiB);
    return 10 + Up(first, 64) + Up(n - first, 32);
}
// Bytes past the most the texts held: 3 a byte; a string's slot made: 192.
constexpr uint64_t kFresh = 3, kSlot = 192;

struct Row {
    std::string what;
    std::function<void()> ready;  // outside the count
    std::function<void()> call;
    uint64_t units;
    double measuredNs;  // a call's processor time on the bench
};

// A store whose strings 1 to 3 are made, string 1 holding `n` bytes; warm:
// it has held as much as strings may (nothing it stores lands in fresh
// pages).
Game_Variables& Store(size_t n, bool warm) {
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(10);
    g_Variables = Game_Variables(1, sizes);
    g_Variables.WriteString(3000003, nullptr, "");
    g_Variables.WriteString(3000001, nullptr, std::string(n, 'x'));
    if (warm) g_Variables.stringPeak = VAR_STRINGS_MAX_TOTAL_BYTES;
    return g_Variables;
}

TEST(TextUnitTableRatio, TextRowsDrawTheirUnitsWithinTheMeasuredBounds) {
    struct Size {
        size_t bytes;
        // The bench's processor time of a call, ns (0: left out, below).
        double copyNs, storedNs, storedFreshNs, appendNs, appendFreshNs, expandNs;
    };
    // The bench's appends into fresh pages
    // below 8 MiB grow one text over many calls, whose moves a single call
    // here does not make: only its 8 MiB row (each call a text of its own)
    // is this call.
    const Size sizes[] = {
        {1, 19.0, 24.3, 365, 21.1, 0, 43.4},
        {64, 31.0, 41.2, 545, 23.5, 0, 72.9},
        {4096, 112.8, 112.4, 15837, 97.6, 0, 1318},
        {64 << 10, 730, 724, 261079, 1365, 0, 18471},
        {kMiB, 25352, 25619, 4060090, 27947, 0, 260469},
        {8 * kMiB, 315252, 395018, 34330998, 268430, 30448335, 2237892},
    };
    std::vector<Row> rows;
    for (const Size& z : sizes) {
        const size_t n = z.bytes;
        const std::string at = " of " + std::to_string(n) + " bytes";
        if (z.copyNs > 0)
            rows.push_back({"a copy" + at, [n] { Store(n, true); },
                            [n] { EXPECT_EQ(g_Variables.ReadString(3000001).size(), n); }, Copy(n), z.copyNs});
        rows.push_back({"a copy stored over one as long" + at,
                        [n] {
                            Store(n, true);
                            g_Variables.WriteString(3000002, nullptr, std::string(n, 'y'));
                        },
                        [] { g_Variables.WriteString(3000002, nullptr, *g_Variables.PeekString(3000001)); }, Stored(n),
                        z.storedNs});
        // Into a string slot the store makes, past the most it held.
        rows.push_back({"a copy stored into fresh pages" + at, [n] { Store(n, false); },
                        [] { g_Variables.WriteString(3000004, nullptr, *g_Variables.PeekString(3000001)); },
                        Stored(n) + kFresh * n + kSlot, z.storedFreshNs});
        const std::string tail(n, 'a');
        rows.push_back({"an append" + at, [] { Store(0, true); },
                        [tail] { ASSERT_TRUE(g_Variables.AppendString(3000002, tail)); }, Append(n), z.appendNs});
        if (z.appendFreshNs > 0)
            rows.push_back({"an append into fresh pages" + at, [] { Store(0, false); },
                            [tail] { ASSERT_TRUE(g_Variables.AppendString(3000002, tail)); },
                            Append(n) + kFresh * n, z.appendFreshNs});
        // A text without codes: 24 a call and its scan, 3 for every 16 bytes.
        if (z.expandNs > 0)
            rows.push_back({"a plain text expanded" + at, [] { Store(0, true); },
                            [n] { EXPECT_EQ(Cmd_ExpandCodes(std::string(n, 'p'), -1, -1, 0).size(), n); },
                            24 + Up(3 * n, 16), z.expandNs});
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.ready();
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope scope;
            r.call();
        }
        EXPECT_EQ(static_cast<uint64_t>(g_CommandWorkThisFrame), r.units);
        const double ratio = r.measuredNs / (static_cast<double>(r.units) * kNominalNs);
        EXPECT_GE(ratio, 0.5);
        EXPECT_LE(ratio, 2.0);
    }
    g_CommandWorkThisFrame = 0;
    std::array<int, VAR_SET_COUNT> sizes0{};
    g_Variables = Game_Variables(1, sizes0);
}

}  // namespace
