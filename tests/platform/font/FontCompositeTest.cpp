#include "platform/BackBuffer.h"
#include "platform/font/FontComposite.h"

#include <gtest/gtest.h>

// The back buffer is opaque: coverage mixes the colour into what is there.
TEST(FontComposite, CoverageBlendsTheColourOverTheTarget) {
    struct Case {
        uint32_t target;
        uint8_t coverage;
        uint32_t expected;
    } cases[] = {
        {0xFF000000u, 0, 0xFF000000u},    {0xFF000000u, 255, 0xFFFF8000u},
        {0xFF000000u, 128, 0xFF804000u},  {0xFF0000FFu, 128, 0xFF80407Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.target << " " << int(c.coverage));
        Plat_ResizeBackBuffer(4, 2);
        Plat_BackBuffer().Set(1, 1, c.target);
        const uint8_t mask[4] = {0, 0, 0, c.coverage};  // 2 x 2, rows 2 bytes apart
        FontComposite_Mask(0, 0, 2, 2, mask, 2, 0x00FF8000u);
        EXPECT_EQ(Plat_BackBuffer().At(1, 1), c.expected);
        EXPECT_EQ(Plat_BackBuffer().At(0, 0), 0xFF000000u);
    }
    // Clipped on every side without touching memory outside the target.
    Plat_ResizeBackBuffer(4, 2);
    const uint8_t full[36] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    FontComposite_Mask(-2, -2, 6, 6, full, 6, 0x00FFFFFFu);
    for (uint32_t p : Plat_BackBuffer().pixels) EXPECT_EQ(p, 0xFFFFFFFFu);
}
