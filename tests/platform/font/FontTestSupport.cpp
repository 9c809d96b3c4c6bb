/*
 * FontTest_Ink scans every pixel, growing an exclusive-end box around those that differ from the
 * background. It writes the box only when ink was found.
 */
#include "platform/font/FontTestSupport.h"

#include <algorithm>

bool FontTest_Ink(const Surface& s, uint32_t background, InkBox* box) {
    bool any = false;
    InkBox b{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y) != background) {
                any = true;
                b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x + 1), b.y2 = std::max(b.y2, y + 1);
            }
    if (any) *box = b;
    return any;
}
