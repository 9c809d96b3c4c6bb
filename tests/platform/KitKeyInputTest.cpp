/*
 * Tests the text entries made by KitKeyInput_Create. Text, keys and composition go through the
 * Plat_KeyInput* calls to the active entry. KitKeyInput_Check reports its state (0 editing, 1
 * confirmed, 2 cancelled, -1 for a bad handle), and KitKeyInput_Draw passes a view of it to the
 * drawer set by KitKeyInput_SetDrawer.
 */
#include "platform/KitKeyInput.h"

#include <gtest/gtest.h>

namespace {

struct Entry {
    int h;
    // Creates the entry and makes it the active one so key calls reach it; the destructor deletes
    // the handle.
    explicit Entry(int max, int cancel) : h(KitKeyInput_Create(max, cancel, 0, 0, 0, 0)) { KitKeyInput_Activate(h); }
    ~Entry() { KitKeyInput_Delete(h); }
    std::string Text() const {
        std::string s;
        KitKeyInput_GetText(h, s);
        return s;
    }
};

const std::string kA = "\xE3\x81\x82";  // あ, three bytes

}  // namespace

TEST(KitKeyInput, EditingWorksOnWholeCharacters) {
    Entry e(64, 1);
    Plat_KeyInputText("ab" + kA + "c");
    Plat_KeyInputKey(203);  // Left: before c
    Plat_KeyInputKey(14);   // Backspace removes あ whole
    EXPECT_EQ(e.Text(), "abc");
    Plat_KeyInputKey(199);  // Home
    Plat_KeyInputKey(211);  // Delete
    EXPECT_EQ(e.Text(), "bc");
    Plat_KeyInputText(kA);
    EXPECT_EQ(e.Text(), kA + "bc");
    Plat_KeyInputText("x\ny\t");  // control characters never enter
    EXPECT_EQ(e.Text(), kA + "xybc");
    EXPECT_EQ(KitKeyInput_Check(e.h), 0);
}

TEST(KitKeyInput, MaximumLengthKeepsWholeCharacters) {
    Entry e(5, 1);
    Plat_KeyInputText("ab" + kA + kA);  // 2 + 3 fits, the second あ does not
    EXPECT_EQ(e.Text(), "ab" + kA);
    // SetText trims to the limit too: two three-byte characters make 6 bytes, so only one fits in
    // 5.
    EXPECT_EQ(KitKeyInput_SetText(e.h, (kA + kA).c_str()), 0);
    EXPECT_EQ(e.Text(), kA);
}

TEST(KitKeyInput, EnterConfirmsEscapeCancelsOnlyWhenAllowed) {
    {
        Entry e(10, 0);
        // Code 1 is Escape here and 28 is Enter.
        Plat_KeyInputKey(1);
        EXPECT_EQ(KitKeyInput_Check(e.h), 0) << "no cancel allowed";
        Plat_KeyInputKey(28);
        EXPECT_EQ(KitKeyInput_Check(e.h), 1);
        Plat_KeyInputText("late");
        EXPECT_EQ(e.Text(), "") << "a finished entry takes no more text";
    }
    {
        Entry e(10, 1);
        Plat_KeyInputKey(1);
        EXPECT_EQ(KitKeyInput_Check(e.h), 2);
    }
}

TEST(KitKeyInput, CompositionHoldsKeysUntilCommitted) {
    Entry e(10, 1);
    Plat_KeyInputComposition("ka", 2);
    Plat_KeyInputKey(28);
    EXPECT_EQ(KitKeyInput_Check(e.h), 0) << "Enter belongs to the input method while composing";
    // Committing the text ends the composition, so the next Enter confirms.
    Plat_KeyInputText(kA);
    EXPECT_EQ(e.Text(), kA);
    Plat_KeyInputKey(28);
    EXPECT_EQ(KitKeyInput_Check(e.h), 1);
}

TEST(KitKeyInput, HandlesAreCheckedAndNeverReused) {
    const int a = KitKeyInput_Create(10, 1, 0, 0, 0, 0);
    ASSERT_GT(a, 0);
    EXPECT_EQ(KitKeyInput_Delete(a), 0);
    // A deleted handle is unknown to every call, and the next Create gives a new number.
    EXPECT_EQ(KitKeyInput_Delete(a), -1);
    EXPECT_EQ(KitKeyInput_Check(a), -1);
    EXPECT_EQ(KitKeyInput_Activate(a), -1);
    const int b = KitKeyInput_Create(10, 1, 0, 0, 0, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(KitKeyInput_Check(0), -1);
    std::string s;
    EXPECT_FALSE(KitKeyInput_GetText(12345, s));
    KitKeyInput_Delete(b);
}

namespace {
KitKeyInputView g_Drawn;
int g_Draws = 0;
void Capture(const KitKeyInputView& v) {
    g_Drawn = v;
    ++g_Draws;
}
}  // namespace

TEST(KitKeyInput, DrawHandsTheViewToTheDrawerWithColours) {
    KitKeyInput_SetDrawer(Capture);
    Entry e(10, 1);
    Plat_KeyInputText("hi");
    Plat_KeyInputComposition(kA, 3);
    uint64_t colours[17];
    // Every slot starts as all ones, which SetColors takes as keeping the current colour; only
    // slot 0 is set.
    for (uint64_t& c : colours) c = ~uint64_t{0};
    colours[0] = 0xFF112233u;
    KitKeyInput_SetColors(colours);
    g_Draws = 0;
    EXPECT_EQ(KitKeyInput_Draw(7, 9, e.h, 1), 0);
    ASSERT_EQ(g_Draws, 1);
    EXPECT_EQ(g_Drawn.x, 7);
    EXPECT_EQ(g_Drawn.text, "hi");
    // The cursor sits after "hi", and the uncommitted composition comes separately from the text.
    EXPECT_EQ(g_Drawn.cursor, 2);
    EXPECT_EQ(g_Drawn.composition, kA);
    EXPECT_EQ(g_Drawn.colours[0], 0xFF112233u);
    EXPECT_NE(g_Drawn.colours[1], ~uint64_t{0}) << "all-ones keeps the slot";
    EXPECT_EQ(KitKeyInput_Draw(0, 0, 999999, 1), -1);
    // The drawer is global, so it is cleared so that later tests do not capture.
    KitKeyInput_SetDrawer(nullptr);
}
