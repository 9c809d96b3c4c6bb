/*
 * Checks that a key-input field draws its text, cursor and composition in the colours set for
 * them. Colours counts back-buffer pixels by RGB. The test draws once plainly and once while
 * composing, and compares the counts.
 */
#include "platform/BackBuffer.h"
#include "platform/PngWrite.h"
#include "platform/KitKeyInput.h"
#include "platform/font/FontTestSupport.h"
#include "platform/font/KitFont.h"

#include <map>

namespace {

std::map<uint32_t, int> Colours() {
    std::map<uint32_t, int> n;
    for (uint32_t p : Plat_BackBuffer().pixels) ++n[p & 0xFFFFFF];
    return n;
}

}  // namespace

TEST(FontKeyInput, DrawsTheTextTheCursorAndTheComposition) {
    REQUIRE_FONT_FILE(kDejaVuSans, "fonts-dejavu-core");
    KitFont_SetDefaultFace("DejaVu Sans", KITCHARSET_UTF8);
    KitFont_SetDefaultSize(20);
    KitFont_SetDefaultType(KITFONT_NORMAL);
    uint64_t colours[17];
    // Entries not set below are all ones.
    for (auto& c : colours) c = ~uint64_t{0};
    colours[0] = 0x00FF00;  // text
    colours[1] = 0x0000FF;  // cursor
    colours[2] = 0x404040;  // composition background
    colours[3] = 0xFF00FF;  // cursor while composing
    colours[4] = 0xFFFF00;  // underline
    ASSERT_EQ(KitKeyInput_SetColors(colours), 0);
    int h = KitKeyInput_Create(100, 1, 0, 0, 0, 0);
    ASSERT_GT(h, 0);
    ASSERT_EQ(KitKeyInput_Activate(h), 0);
    ASSERT_EQ(KitKeyInput_SetText(h, "Ab"), 0);

    Plat_ResizeBackBuffer(200, 60);
    ASSERT_EQ(KitKeyInput_Draw(10, 10, h, 1), 0);
    std::map<uint32_t, int> n = Colours();
    EXPECT_GT(n[0x00FF00], 20);
    EXPECT_GE(n[0x0000FF], 20);  // a bar one line tall
    EXPECT_EQ(n.count(0x404040), 0u);
    // The bar stands after the text.
    const int bar = 10 + KitString_GetWidth("Ab", -1, CreateFontToHandle(nullptr, -1, -1, -1));
    EXPECT_EQ(Plat_BackBuffer().At(bar, 15) & 0xFFFFFF, 0x0000FFu);

    // While composing, the background and underline colours appear. The cursor takes its composing
    // colour, so the plain cursor colour disappears.
    Plat_KeyInputComposition("xy", 1);
    Plat_ResizeBackBuffer(200, 60);
    ASSERT_EQ(KitKeyInput_Draw(10, 10, h, 1), 0);
    n = Colours();
    EXPECT_GT(n[0x404040], 20);
    EXPECT_GT(n[0xFFFF00], 5);
    EXPECT_GE(n[0xFF00FF], 20);
    EXPECT_EQ(n.count(0x0000FF), 0u);
    if (HasFailure()) Plat_WritePng(Plat_BackBuffer(), FontTest_TempDir("keyinput") + "/frame.png");
}
