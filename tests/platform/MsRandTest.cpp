#include "platform/MsRand.h"

#include <gtest/gtest.h>

TEST(MsRand, MatchesTheMicrosoftRunTimeSequence) {
    MsRand r;
    // Start state 1, as srand(1) and a run time that was never seeded.
    EXPECT_EQ(r.Next(), 41);
    EXPECT_EQ(r.Next(), 18467);
    EXPECT_EQ(r.Next(), 6334);
    EXPECT_EQ(r.Next(), 26500);
    EXPECT_EQ(r.Next(), 19169);
}

TEST(MsRand, ReseedingRestartsTheSequence) {
    MsRand r(12345);
    const int first = r.Next();
    r.Next();
    r.Seed(12345);
    EXPECT_EQ(r.Next(), first);
    r.Seed(0);
    EXPECT_EQ(r.Next(), 38);  // (0 * 214013 + 2531011) >> 16 & 0x7FFF
}
