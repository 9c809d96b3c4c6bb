// A string picture shown over a range of numbers: one text in one font is
// laid out once for the range, and every picture of it measures as a picture
// showing that text alone.
#include <gtest/gtest.h>

#include <string>

#include "picture/GamePicture.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "platform/font/KitFont.h"
#include "text/FontCache.h"
#include "text/TextEngine.h"

namespace {

constexpr int32_t kNeutralTone = 0x646464;

const Game_Picture* Find(int32_t number) {
    for (const Game_Picture& p : g_Pictures.pictures)
        if (p.number == number) return &p;
    return nullptr;
}

void ShowText(int32_t first, int32_t last, const std::string& text) {
    Picture_ShowTextRange(first, last, text, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false);
}

TEST(PictureTextLayout, ARangeLaysOutItsTextOnceAndEachPictureMeasuresAsAlone) {
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    g_FramesPerUpdate = 1;
    g_Pictures.Clear(true);
    const std::string credits = "Staff\nDirector  A. Person\n\nMusic  B. Person\nThanks for playing";
    // Picture 3 showed a longer text before: the rows its new text leaves
    // without width keep what it had, as with a show of its own.
    ShowText(3, 3, "one\ntwo two two two\nthree three three three three");
    ShowText(103, 103, "one\ntwo two two two\nthree three three three three");

    const int64_t before = Text_SharedMeasure::WalksRun();
    ShowText(1, 8, credits);
    EXPECT_EQ(Text_SharedMeasure::WalksRun() - before, 1);
    ShowText(100, 100, credits);
    ShowText(103, 103, credits);
    EXPECT_EQ(Text_SharedMeasure::WalksRun() - before, 3);

    const Game_Picture* alone = Find(100);
    const Game_Picture* staleAlone = Find(103);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(staleAlone, nullptr);
    ASSERT_GT(alone->cellWidth, 0);
    ASSERT_GT(alone->cellHeight, 0);
    for (int32_t n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const Game_Picture* p = Find(n);
        ASSERT_NE(p, nullptr);
        const Game_Picture& want = n == 3 ? *staleAlone : *alone;
        EXPECT_EQ(p->cellWidth, want.cellWidth);
        EXPECT_EQ(p->cellHeight, want.cellHeight);
        EXPECT_EQ(p->text.lineWidths, want.text.lineWidths);
        EXPECT_EQ(p->text.lineTops, want.text.lineTops);
        EXPECT_EQ(p->text.lineHeights, want.text.lineHeights);
        EXPECT_EQ(p->text.linePixelWidths, want.text.linePixelWidths);
        EXPECT_EQ(p->text.maxLinePixelWidth, want.text.maxLinePixelWidth);
        EXPECT_EQ(p->text.codeBytes, want.text.codeBytes);
        EXPECT_EQ(p->text.text, credits);
    }
    EXPECT_NE(Find(3)->text.linePixelWidths, alone->text.linePixelWidths);
    g_Pictures.Clear(true);
}

// Eight pictures given one long text hold it once and lay it out once: one
// measuring walk and one drawing layout for the range, held by reference by
// every picture, and none when the range is given the same text again (the
// font cache having added the text-entry slot at the first handle meanwhile,
// which no walk reads).
TEST(PictureTextLayout, EightPicturesOfOneTextShareOneMeasureAndLayout) {
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    g_FramesPerUpdate = 1;
    g_Pictures.Clear(true);
    g_FontCache.slotFaces.resize(FONT_SLOT_COUNT);
    g_FontCache.slotCharSets.resize(FONT_SLOT_COUNT, KITCHARSET_UTF8);
    // 5,000 lines of "abc".
    std::string text = "abc";
    for (int i = 1; i < 5000; ++i) text += "\nabc";

    const int64_t before = Game_TextEngine::LayoutWalks();
    ShowText(1, 8, text);
    EXPECT_EQ(Game_TextEngine::LayoutWalks() - before, 2);
    EXPECT_EQ(g_FontCache.slotFaces.size(), 5u);
    ShowText(1, 8, text);
    EXPECT_EQ(Game_TextEngine::LayoutWalks() - before, 2);

    const Game_Picture* first = Find(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text.lineWidths.size(), 5000u);
    for (int32_t n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const Game_Picture* p = Find(n);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->text.sourceText.SameAs(first->text.sourceText));
        EXPECT_TRUE(p->text.text.SameAs(first->text.text));
        EXPECT_TRUE(p->text.lineWidths.SameAs(first->text.lineWidths));
        EXPECT_TRUE(p->text.lineTops.SameAs(first->text.lineTops));
        EXPECT_EQ(p->cellWidth, first->cellWidth);
        EXPECT_EQ(p->cellHeight, first->cellHeight);
    }
    g_Pictures.Clear(true);
}

}  // namespace
