// What a script's text copies draw, from one byte to the most a string
// holds: a call, the bytes at the cache's pace up to 1 MiB and as fresh
// memory beyond, and an allocation once the text is too long to sit inside
// its string; bytes that land in pages the process takes anew (the texts
// kept growing past the most they held) are charged apart, at their
// faults' cost, so a warm and a cold store of the same text draw apart.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "support/ScriptWorkDrawn.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Each case by hand: the bytes copied, the units a copy of them draws
// (6 a copy, 1 per 64 bytes up to 1 MiB, 2 per 3 beyond, rounded up, 12
// for a text of 16 bytes or more).
TEST(TextUnits, ACopyDrawsItsBytesAtTheCachesPaceThenTheMemorysAndAnAllocation) {
    const struct {
        uint64_t bytes;
        uint64_t units;
    } cases[] = {
        {0, 0},
        {1, 6 + 1},
        {15, 6 + 1},
        {16, 6 + 1 + 12},
        {64, 6 + 1 + 12},
        {65, 6 + 2 + 12},
        {4096, 6 + 64 + 12},
        {kMiB, 6 + 16384 + 12},
        {kMiB + 1, 6 + 16384 + 1 + 12},
        {kMiB + 3, 6 + 16384 + 2 + 12},
        {8 * kMiB, 6 + 16384 + 4893355 + 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Interp_TextCopyUnits(c.bytes), c.units);
    }
    // A byte that lands in fresh pages costs more than any a copy draws.
    EXPECT_GT(Interp_TextFreshUnits(3), Interp_TextCopyUnits(8 * kMiB + 3) - Interp_TextCopyUnits(8 * kMiB));
}

// A store of texts drawn step by step: each text stored is charged its
// copy, and the bytes by which the texts held pass the most they ever held
// are charged again at 4 a byte (fresh pages); a text stored where the
// store already held as much draws its copy alone. A slot past the last
// the list of strings holds draws twice a slot's bytes at the same rate
// (the list, empty at first, moves as it doubles).
TEST(TextUnits, AStoreGrowingPastTheMostItHeldDrawsItsFreshPagesApart) {
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(10);
    Game_Variables store(1, sizes);
    const std::string big(8 * kMiB, 'x');
    const uint64_t copy = 6 + 16384 + 4893355 + 12;
    const uint64_t fresh = 4 * 8 * kMiB;
    const uint64_t slot = 4 * 2 * sizeof(std::string);
    const struct {
        const char* what;
        int32_t code;
        size_t bytes;
        uint64_t units;
    } steps[] = {
        {"the first 8 MiB, into fresh pages", 3000001, 8 * kMiB, copy + fresh + 2 * slot},
        {"the same string again: its memory is held", 3000001, 8 * kMiB, copy},
        {"a second string: the store grows", 3000002, 8 * kMiB, copy + fresh + slot},
        {"the second emptied", 3000002, 0, 0},
        {"a third where the second was", 3000003, 8 * kMiB, copy + slot},
        {"a fourth, 1 MiB past the most held", 3000004, kMiB, 6 + 16384 + 12 + 4 * kMiB + slot},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope scope;
            store.WriteString(s.code, nullptr, big.substr(0, s.bytes));
        }
        EXPECT_EQ(static_cast<uint64_t>(g_CommandWorkThisFrame), s.units);
        EXPECT_EQ(store.ReadStringUncharged(s.code).size(), s.bytes);
    }
    g_CommandWorkThisFrame = 0;
}

}  // namespace
