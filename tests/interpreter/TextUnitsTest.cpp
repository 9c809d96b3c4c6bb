// What a script's text copies draw, from one byte to the most a string
// holds: a call, the bytes at the cache's pace up to 1 MiB and at the
// memory's beyond, and an allocation once the text is too long to sit
// inside its string; bytes that land in pages the process takes anew (the
// texts kept growing past the most they held, a string's slot made) are
// charged apart, at their faults' cost, so a warm and a cold store of the
// same text draw apart.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "support/ScriptWorkDrawn.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Each case by hand: the bytes copied, the units a copy of them draws
// (6 a copy, 1 per 64 bytes up to 4 KiB, 1 per 128 from there to 64 KiB, 1
// per 64 from there to 1 MiB, 1 per 32 beyond, each rounded up, 12 for a
// text of 16 bytes or more).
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
        {4097, 6 + 64 + 1 + 12},
        {4096 + 128, 6 + 64 + 1 + 12},
        {4096 + 129, 6 + 64 + 2 + 12},
        {65536, 6 + 64 + 480 + 12},
        {65537, 6 + 64 + 480 + 1 + 12},
        {kMiB, 6 + 64 + 480 + 15360 + 12},
        {kMiB + 1, 6 + 64 + 480 + 15360 + 1 + 12},
        {kMiB + 32, 6 + 64 + 480 + 15360 + 1 + 12},
        {kMiB + 33, 6 + 64 + 480 + 15360 + 2 + 12},
        {8 * kMiB, 6 + 64 + 480 + 15360 + 229376 + 12},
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
// are charged again at 3 a byte (fresh pages), as is each string's slot
// the store makes (32 bytes, and its move as the list grows: 192 units); a
// text stored where the store already held as much draws its copy alone.
TEST(TextUnits, AStoreGrowingPastTheMostItHeldDrawsItsFreshPagesApart) {
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(10);
    Game_Variables store(1, sizes);
    const std::string big(8 * kMiB, 'x');
    const uint64_t copy = 6 + 64 + 480 + 15360 + 229376 + 12;
    const uint64_t fresh = 3 * 8 * kMiB;
    const uint64_t slot = 2 * 32 * 3;
    const struct {
        const char* what;
        int32_t code;
        size_t bytes;
        uint64_t units;
    } steps[] = {
        {"the first 8 MiB, into fresh pages (slots 0 and 1 made)", 3000001, 8 * kMiB, copy + fresh + 2 * slot},
        {"the same string again: its memory is held", 3000001, 8 * kMiB, copy},
        {"a second string: the store grows", 3000002, 8 * kMiB, copy + fresh + slot},
        {"the second emptied: the store's own steps", 3000002, 0, 10},
        {"a third where the second was", 3000003, 8 * kMiB, copy + slot},
        {"a fourth, 1 MiB past the most held", 3000004, kMiB, 6 + 64 + 480 + 15360 + 12 + 3 * kMiB + slot},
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

// An append past the most the store held: its bytes land in fresh pages
// (3 a byte), and when the buffer must move into one larger than any a
// text has had, the text it moves lands there too; into one no larger, in
// room the buffers outgrown gave back, at the call's copy pace. String 2 of
// 4,096 bytes in a buffer of its size, 1,024 appended: 10 a call, 16 for
// the bytes at a copy's rate, 3,072 for them fresh and 12,288 for the
// 4,096 moved (into a buffer of 8,192); 1,024 again, into the room the move
// left: nothing moves; string 3 of 2,048 bytes in a buffer of its size,
// 1,024 appended past the most held: its 2,048 move into a buffer of 4,096,
// no larger than string 2's, and draw nothing fresh; and below the most
// the store held, nothing lands fresh.
TEST(TextUnits, AnAppendPastTheMostHeldDrawsTheTextItsBufferMovesIntoNewRoom) {
    std::array<int, VAR_SET_COUNT> sizes{};
    Game_Variables store(1, sizes);
    std::string text(4096, 't');
    text.shrink_to_fit();
    store.WriteString(3000002, nullptr, text);
    ASSERT_EQ(store.PeekString(3000002)->capacity(), 4096u);
    const std::string tail(1024, 'a');
    const struct {
        const char* what;
        int32_t code;
        bool warm;
        uint64_t units;
    } steps[] = {
        {"the buffer moves into new room", 3000002, false, 10 + 16 + 3072 + 12288},
        {"into its room", 3000002, false, 10 + 16 + 3072},
        {"another buffer moves into room given back", 3000003, false, 10 + 16 + 3072},
        {"below the most held", 3000002, true, 10 + 16},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.code == 3000003) {
            std::string short2(2048, 's');
            short2.shrink_to_fit();
            store.WriteString(3000003, nullptr, short2);
            ASSERT_EQ(store.PeekString(3000003)->capacity(), 2048u);
        }
        if (s.warm) store.stringPeak = VAR_STRINGS_MAX_TOTAL_BYTES;
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope scope;
            ASSERT_TRUE(store.AppendString(s.code, tail));
        }
        EXPECT_EQ(static_cast<uint64_t>(g_CommandWorkThisFrame), s.units);
    }
    EXPECT_EQ(store.PeekString(3000002)->size(), 4096u + 3 * 1024u);
    EXPECT_GT(store.PeekString(3000003)->capacity(), 2048u);
    g_CommandWorkThisFrame = 0;
}

}  // namespace

namespace {

// The bench's text cases (bench/UnitTableBench: appends and stores of 1
// byte to 8 MiB, into memory the store held and past the most it held),
// drawn through the store, each against its units worked by hand: an
// append 10 a call, 1 per 64 bytes up to 1 MiB and 1 per 32 beyond; a
// store the copy of its text (6, the bytes: 1 per 128 of those from 4 KiB
// to 64 KiB, 12 from 16 bytes on, and the store's own steps, 10, below 16
// bytes); and past
// the most the store held 3 a byte more. So a fresh byte draws 96 times a
// warm byte of a long text, as the bench's fresh rows cost (3 to 4.5 ns a
// byte against 0.03 to 0.04).
TEST(TextUnits, TheBenchsTextCasesDrawTheirUnitsWorkedByHand) {
    const struct {
        uint64_t bytes;
        uint64_t append;  // warm
        uint64_t store;   // warm
    } cases[] = {
        {1, 10 + 1, 6 + 1 + 10},
        {64, 10 + 1, 6 + 1 + 12},
        {4096, 10 + 64, 6 + 64 + 12},
        {64 << 10, 10 + 1024, 6 + 64 + 480 + 12},
        {kMiB, 10 + 16384, 6 + 64 + 480 + 15360 + 12},
        {8 * kMiB, 10 + 16384 + 229376, 6 + 64 + 480 + 15360 + 229376 + 12},
    };
    std::array<int, VAR_SET_COUNT> sizes{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string text(c.bytes, 'a');
        for (const bool fresh : {false, true}) {
            SCOPED_TRACE(fresh ? "fresh" : "warm");
            Game_Variables store(1, sizes);
            // Slots made and (warm) the most held raised, outside the count.
            store.WriteString(3000003, nullptr, "");
            if (!fresh) store.stringPeak = VAR_STRINGS_MAX_TOTAL_BYTES;
            const uint64_t freshUnits = fresh ? 3 * c.bytes : 0;
            g_CommandWorkThisFrame = 0;
            {
                ScriptWorkScope scope;
                ASSERT_TRUE(store.AppendString(3000002, text));
            }
            EXPECT_EQ(static_cast<uint64_t>(g_CommandWorkThisFrame), c.append + freshUnits);
            g_CommandWorkThisFrame = 0;
            {
                ScriptWorkScope scope;
                store.WriteString(3000003, nullptr, text);
            }
            EXPECT_EQ(static_cast<uint64_t>(g_CommandWorkThisFrame), c.store + freshUnits);
        }
    }
    g_CommandWorkThisFrame = 0;
}

}  // namespace
