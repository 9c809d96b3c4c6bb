/*
 * Checks the remove-all and replace-all edits that step over coded runs against reference versions
 * that apply the stated rule one edit at a time. Fixed cases cover joins, overlaps, empty needles
 * and runs. A seeded random sweep compares both edits with the references on small texts. Megabyte
 * texts check that texts full of matches, or of matches that only removals make, still finish.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/CodeEdit.h"
#include "text/EncodedText.h"

namespace {

// Builds a byte string so that 0x00 and bytes like the run start 0x01 can be written where a
// string literal would stop or need escapes.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

const std::string kColour19 = B({1, 6, 2, 0x0E, 0x0E, 0x21, 1});  // \c[19]

// The rules as the string command states them, edit by edit: remove the first
// match found from the start until none is left; replace from the start, the
// search going on after each inserted text.
std::string RemoveByRule(std::string text, const std::string& needle) {
    // Each search starts again at 0, so bytes that an erase brings together are found next, even
    // when the new match begins before the erase point. An empty needle leaves the text as it is.
    for (int p; !needle.empty() && (p = Text_FindSkippingCodes(text, needle, 0)) >= 0;)
        text.erase(static_cast<size_t>(p), needle.size());
    return text;
}

std::string ReplaceByRule(std::string text, const std::string& needle, const std::string& with) {
    for (int p = 0; !needle.empty() && (p = Text_FindSkippingCodes(text, needle, p)) >= 0;) {
        text.replace(static_cast<size_t>(p), needle.size(), with);
        // The search goes on after the inserted text, so a replacement holding the needle is not
        // matched again: "aa" with "a" to "aa" gives "aaa" then "aaaa" and stops at 4.
        p += static_cast<int>(with.size());
    }
    return text;
}

std::string Replace(const std::string& text, const std::string& needle, const std::string& with) {
    // Starts with a marker value, so an output left unwritten would show up as a mismatch.
    // SIZE_MAX as the limit means the limit never stops these replacements.
    std::string out = "untouched";
    EXPECT_TRUE(Text_ReplaceAllSkippingCodes(text, needle, with, SIZE_MAX, &out));
    return out;
}

TEST(CodeEdit, RemoveAllTakesTheMatchesEachRemovalJoins) {
    struct Case { const char* name; std::string text, needle, want; } cases[] = {
        {"plain", "a-b-c", "-", "abc"},
        {"empty needle", "a-b", "", "a-b"},
        {"needle longer than the text", "ab", "abc", "ab"},
        {"overlap keeps the rest", "aaa", "aa", "a"},
        {"a removal joins a new match", "aabb", "ab", ""},
        {"joins nested to the middle", "aaabbbab", "ab", ""},
        {"three bytes joined", "ababcc", "abc", ""},
        {"long needle joined", "ababcdcdx", "abcd", "x"},
        {"long needle overlapping itself", "aaaaaaaaa", "aaaa", "a"},
        {"steps over a run", kColour19 + "!x!", "!", kColour19 + "x"},
        {"a needle starting a run looks inside runs", kColour19, B({1}), B({6, 2, 0x0E, 0x0E, 0x21})},
        {"long needles look inside runs", kColour19 + "!", B({0x0E, 0x21, 1, '!'}), B({1, 6, 2, 0x0E})},
        // The run's length byte 0 makes the search look at the byte after it;
        // each removal hands the run a new length byte.
        {"a removal changes a run's length", B({1, 0, 0, 5}) + "z", B({0}), B({1, 5}) + "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text_RemoveAllSkippingCodes(c.text, c.needle), c.want);
    }
}

TEST(CodeEdit, ReplaceAllGoesOnAfterEachInsertedText) {
    struct Case { const char* name; std::string text, needle, with, want; } cases[] = {
        {"plain", "aXbXc", "X", "YY", "aYYbYYc"},
        {"replacement holding the needle", "aa", "a", "aa", "aaaa"},
        {"overlap: left to right", "aaa", "aa", "a", "aa"},
        {"no match made by a replacement", "aabb", "ab", "", "ab"},
        {"long needle", "abcdabcdabcd", "abcd", "-", "---"},
        {"long needle overlapping itself", "aaaaa", "aaaa", "b", "ba"},
        {"steps over a run", kColour19 + "!", "!", "?", kColour19 + "?"},
        {"empty needle", "abc", "", "x", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Replace(c.text, c.needle, c.with), c.want);
    }
}

TEST(CodeEdit, ReplaceAllStopsAtTheLimitAndLeavesTheOutput) {
    std::string out = "kept";
    // Four "a" to "bb" gives eight bytes, one more than the limit of 7, so the call fails and
    // leaves the output as it was.
    EXPECT_FALSE(Text_ReplaceAllSkippingCodes("aaaa", "a", "bb", 7, &out));
    EXPECT_EQ(out, "kept");
    // No match leaves "xyz", whose three bytes already pass the limit of 2, so the limit covers
    // the result even when nothing is replaced.
    EXPECT_FALSE(Text_ReplaceAllSkippingCodes("xyz", "q", "", 2, &out));
    EXPECT_EQ(out, "kept");
    // A result of exactly the limit's size is accepted.
    EXPECT_TRUE(Text_ReplaceAllSkippingCodes("aaaa", "a", "bb", 8, &out));
    EXPECT_EQ(out, "bbbbbbbb");
}

// Texts of a few bytes that make runs, joins and overlaps likely, against the
// rules edit by edit.
TEST(CodeEdit, ManySmallTextsGiveWhatTheRulesGive) {
    std::mt19937 random(7);
    // 0x01 starts a run and 0x00 to 0x03 act as its length byte, so runs of length 0 to 3, cut-off
    // runs and needles starting with 0x01 all turn up.
    const char alphabet[] = {'a', 'b', 0x01, 0x00, 0x02, 0x03};
    auto pick = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += alphabet[random() % sizeof alphabet];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string text = pick(static_cast<int>(random() % 14));
        const std::string needle = pick(1 + static_cast<int>(random() % 5));
        const std::string with = pick(static_cast<int>(random() % 3));
        SCOPED_TRACE(testing::PrintToString(text) + " less " + testing::PrintToString(needle));
        // ASSERT rather than EXPECT stops at the first differing case, so thousands of failures
        // are not printed.
        ASSERT_EQ(Text_RemoveAllSkippingCodes(text, needle), RemoveByRule(text, needle));
        ASSERT_EQ(Replace(text, needle, with), ReplaceByRule(text, needle, with));
    }
}

// A megabyte with half a million matches, or matches that only removals
// make, each once: edits from the start would move the text each time.
TEST(CodeEdit, MegabyteTextsTakeOnePass) {
    const size_t half = size_t{1} << 19;
    std::string pairs;
    for (size_t i = 0; i < half; ++i) pairs += "ab";
    EXPECT_EQ(Text_RemoveAllSkippingCodes(pairs, "a"), std::string(half, 'b'));
    // Removing "ab" from the middle of a's then b's joins a new pair each time, so all 2^20 bytes
    // go.
    EXPECT_EQ(Text_RemoveAllSkippingCodes(std::string(half, 'a') + std::string(half, 'b'), "ab"), "");
    const std::string longNeedle = std::string(4096, 'a') + "b";
    // The long needle matches the text until its last byte at every position, so the text is left
    // unchanged.
    EXPECT_EQ(Text_RemoveAllSkippingCodes(std::string(2 * half, 'a'), longNeedle), std::string(2 * half, 'a'));
    EXPECT_EQ(Text_RemoveAllSkippingCodes(std::string(half, 'a') + std::string(half, 'b'), "aaaabbbb"), "");
    // Each of 2^20 single bytes doubles, giving 2^21 bytes of "b".
    EXPECT_EQ(Replace(std::string(2 * half, 'a'), "a", "bb"), std::string(4 * half, 'b'));
    EXPECT_EQ(Replace(std::string(2 * half, 'a'), longNeedle, "x"), std::string(2 * half, 'a'));
    EXPECT_EQ(Replace(pairs, "ab", ""), "");
}

}  // namespace
