/*
 * Checks that Fmt_Format accepts Microsoft-style %I64 length prefixes by rewriting them to %ll
 * before formatting, that Fmt_RewriteMsFormat rewrites only real %I64 conversions, and that long
 * results come back whole.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cstdint>

// These formats are written for the Microsoft run time on purpose; the compiler
// reads them as glibc formats.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"

TEST(Format, MicrosoftSixtyFourBitSpecifiers) {
    const int64_t big = INT64_C(-9000000000);
    EXPECT_EQ(Fmt_Format("%I64d", static_cast<long long>(big)), "-9000000000");
    EXPECT_EQ(Fmt_Format("[%8I64d]", 42LL), "[      42]");
    EXPECT_EQ(Fmt_Format("%I64u|%I64x", 18446744073709551615ULL, 255ULL), "18446744073709551615|ff");
    EXPECT_EQ(Fmt_Format("100%% %s %d", "ok", 7), "100% ok 7");
}

TEST(Format, RewriteLeavesOtherSpecifiersAlone) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"%I64d", "%lld"},
        {"%-5I64d", "%-5lld"},
        {"%d %s %I", "%d %s %I"},
        {"%%I64d", "%%I64d"},
        {"trailing %", "trailing %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Fmt_RewriteMsFormat(c.in), c.out);
    }
}

TEST(Format, LongResultsAreNotTruncated) {
    // Zero padding to width 600 gives 599 zeros and then 1, and the whole string must come back.
    const std::string s = Fmt_Format("%0600d", 1);
    EXPECT_EQ(s.size(), 600u);
    EXPECT_EQ(s.back(), '1');
}
