// The line metrics' list: whatever is written, read back as a plain list of
// ints would give it, across blocks, progressions broken and mended, lines
// set inside a progression, runs appended at once, cuts and growth; and its
// largest line and sum.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "text/LineList.h"

namespace {

// B is the list's block length, so cases sized as multiples of B plus a remainder cross block
// edges and end inside a partly filled block.
constexpr size_t B = Text_LineList::kBlockLines;

// Reads the list three separate ways: its size, each line by index, and the bulk ToVector copy. A
// fault in one read path therefore fails even when the others agree. The per-line ASSERT stops at
// the first wrong line and names it.
void ExpectSame(const Text_LineList& list, const std::vector<int>& want) {
    ASSERT_EQ(list.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(list[i], want[i]) << "line " << i;
    EXPECT_EQ(list.ToVector(), want);
}

TEST(TextLineList, ReadsBackWhatWasWritten) {
    const struct {
        const char* what;
        std::function<void(Text_LineList&, std::vector<int>&)> write;
    } cases[] = {
        {"tops one pitch apart over three blocks",
         [](Text_LineList& l, std::vector<int>& v) {
             // Each line is first added as 0 and then set, line by line as a layout walk would.
             // The values 27 * i form a single progression over 3B + 5 lines.
             for (size_t i = 0; i < 3 * B + 5; ++i) {
                 l.resize(i + 1, 0);
                 l.set(i, static_cast<int>(27 * i));
                 v.push_back(static_cast<int>(27 * i));
             }
         }},
        {"a line's width growing as the walk goes, the last line broken then mended",
         [](Text_LineList& l, std::vector<int>& v) {
             for (size_t i = 0; i < B + 10; ++i) {
                 l.resize(i + 1, 0);
                 // Each line is set three times before the next one is added, so only its last
                 // value, 14, may survive. The list ends as one constant run.
                 for (int w : {5, 9, 14}) l.set(i, w);
                 v.push_back(14);
             }
         }},
        {"every line different, then a line inside set",
         [](Text_LineList& l, std::vector<int>& v) {
             for (size_t i = 0; i < 2 * B; ++i) {
                 // (i * i) % 97 gives 0, 1, 4, 9, 16, … whose steps 1, 3, 5, 7 never repeat, so no
                 // two neighbouring steps match.
                 const int x = static_cast<int>((i * i) % 97);
                 l.resize(i + 1, 0);
                 l.set(i, x);
                 v.push_back(x);
             }
             // The overwrite falls in the second block after both blocks are full.
             l.set(B + 3, -7);
             v[B + 3] = -7;
         }},
        {"a line inside a progression set, then set back",
         [](Text_LineList& l, std::vector<int>& v) {
             for (size_t i = 0; i < 50; ++i) {
                 l.resize(i + 1, 0);
                 l.set(i, static_cast<int>(3 * i));
                 v.push_back(static_cast<int>(3 * i));
             }
             l.set(20, 1000);
             l.set(21, 1001);
             l.set(20, 60);
             v[21] = 1001;
         }},
        {"steps past an int's range",
         [](Text_LineList& l, std::vector<int>& v) {
             // Neighbouring values such as INT_MIN then INT_MAX differ by more than an int can
             // hold, yet each value must read back exactly.
             for (const int x : {INT_MIN, INT_MAX, INT_MIN, 0, INT_MAX, INT_MAX}) {
                 l.resize(l.size() + 1, 0);
                 l.set(l.size() - 1, x);
                 v.push_back(x);
             }
         }},
        {"grown with a fill, cut inside a block, grown again",
         [](Text_LineList& l, std::vector<int>& v) {
             // Grows to 2B + 7 lines of 21 and sets line B to 30. It then cuts to B + 1 lines, so
             // line B is the last kept line, inside the second block. Growing again must fill with
             // 0, and line B + 39 is set last.
             l.resize(2 * B + 7, 21);
             v.assign(2 * B + 7, 21);
             l.set(B, 30);
             v[B] = 30;
             l.resize(B + 1);
             v.resize(B + 1);
             l.resize(B + 40, 0);
             v.resize(B + 40, 0);
             l.set(B + 39, 4);
             v[B + 39] = 4;
         }},
        {"heights cut back to the choices and filled with nothing",
         [](Text_LineList& l, std::vector<int>& v) {
             // After the cut to two lines, regrowing with 0 must not bring back the old 21, 40, 7,
             // 9.
             l = {21, 31, 21, 40, 7, 9};
             v = {21, 31, 21, 40, 7, 9};
             l.resize(2);
             l.resize(6, 0);
             v = {21, 31, 0, 0, 0, 0};
         }},
        {"runs appended: one pitch over blocks, after a progression it follows",
         [](Text_LineList& l, std::vector<int>& v) {
             // AppendRun(start, step, count) adds count lines of start + step × k. The second run
             // starts at 27 × (2B + 3), which continues the first run exactly.
             l.AppendRun(0, 27, 2 * B + 3);
             for (size_t i = 0; i < 2 * B + 3; ++i) v.push_back(static_cast<int>(27 * i));
             l.AppendRun(static_cast<int>(27 * (2 * B + 3)), 27, B);
             for (size_t i = 2 * B + 3; i < 3 * B + 3; ++i) v.push_back(static_cast<int>(27 * i));
         }},
        {"runs appended that break the progression before them, and after a tail",
         [](Text_LineList& l, std::vector<int>& v) {
             l = {5, 7};
             l.AppendRun(10, 2, 4);  // 9 would follow
             // A step of 0 gives a constant run of 3, push_back adds a single line, and the last
             // run falls by 5 over B lines.
             l.AppendRun(3, 0, 3);
             l.push_back(1);
             l.AppendRun(-4, -5, B);
             v = {5, 7, 10, 12, 14, 16, 3, 3, 3, 1};
             for (int i = 0; i < static_cast<int>(B); ++i) v.push_back(-4 - 5 * i);
         }},
        {"a run of one line, and of none",
         [](Text_LineList& l, std::vector<int>& v) {
             // A run of one line adds only its start, whatever the step. A run of none adds
             // nothing, so the second 9 in the list comes from the third call.
             l.AppendRun(8, 100, 1);
             l.AppendRun(9, 100, 0);
             l.AppendRun(9, 0, 1);
             v = {8, 9};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Text_LineList list;
        std::vector<int> want;
        c.write(list, want);
        ExpectSame(list, want);
        // A copy must compare equal to its source through operator==.
        const Text_LineList copy = list;
        EXPECT_TRUE(copy == list);
    }
}

TEST(TextLineList, LargestLineAndSumReadEveryLine) {
    Text_LineList widths, tops, heights;
    // All three lists reach 3B lines: widths a constant 10, tops stepping by 20, heights a
    // constant 20.
    for (size_t i = 0; i < 3 * B; ++i) {
        widths.resize(i + 1, 0);
        widths.set(i, 10);
        tops.resize(i + 1, 0);
        tops.set(i, static_cast<int>(20 * i));
        heights.resize(i + 1, 0);
        heights.set(i, 20);
    }
    widths.set(B + 17, 55);  // one wide line inside the second block
    heights.set(B + 17, 50);
    EXPECT_EQ(widths.Max(0), 55);
    // The last line's top and height: 20 x (3B - 1) + 20.
    EXPECT_EQ(Text_LineList::MaxSum(tops, heights, 0), static_cast<int>(20 * (3 * B - 1) + 20));
    // Heights shorter than the tops: only the lines both have count.
    heights.resize(B + 18);
    // Heights now stop at line B + 17, whose top 20 × (B + 17) plus height 50 is the largest sum.
    // Tops beyond that line are not counted.
    EXPECT_EQ(Text_LineList::MaxSum(tops, heights, 0), static_cast<int>(20 * (B + 17) + 50));
    // A list with no lines gives back the argument.
    EXPECT_EQ(Text_LineList().Max(-1), -1);
}

}  // namespace
