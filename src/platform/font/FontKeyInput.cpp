/*
 * Draws one line of keyboard entry in the default font and lends that drawer to the key-input
 * layer once. The pen moves left to right: first the text before the cursor, then any composition
 * over its own box with a one-pixel underline on its last row, then the rest of the text shifted
 * right by the composition's width. The cursor bar is filled last, so it lies over the glyphs.
 */
#include "platform/font/FontKeyInput.h"

#include "platform/font/FontComposite.h"
#include "platform/font/FontDraw.h"
#include "platform/font/FontHandles.h"

#include <algorithm>
#include <vector>

namespace {

uint32_t Rgb(uint64_t colour) { return static_cast<uint32_t>(colour & 0xFFFFFFu); }

void FillBox(long long x, long long y, int w, int h, uint32_t rgb) {
    // Positions beyond plus or minus 2^30 are skipped, so the cast to int below stays in range.
    // The mask is all 255, so the box is painted solid.
    if (w <= 0 || h <= 0 || x < -(1LL << 30) || x > (1LL << 30) || y < -(1LL << 30) || y > (1LL << 30)) return;
    std::vector<uint8_t> full(static_cast<size_t>(w) * h, 255);
    FontComposite_Mask(static_cast<int>(x), static_cast<int>(y), w, h, full.data(), w, rgb);
}

long long DrawPiece(FontObject& font, long long x, int y, const std::string& text, size_t from, size_t to,
                    uint32_t colour, uint32_t edge) {
    // An empty range draws nothing and leaves the pen where it was.
    if (from >= to) return x;
    FontPlacement at;
    at.x = static_cast<double>(x);
    at.y = y;
    FontDraw_Text(font, text.data() + from, to - from, at, colour, edge);
    return x + FontDraw_Width(font, text.data() + from, to - from);
}

}  // namespace

void FontKeyInput_Draw(const KitKeyInputView& v) {
    FontObject* font = FontHandles_DefaultFont();
    if (!font) return;
    const int size = font->params.size;
    // The bar is a twelfth of the line height, at least one pixel: size 16 gives 1, size 48 gives
    // 4.
    const int bar = std::max(1, size / 12);
    // The cursor is a byte offset: a negative one becomes 0 and one past the end becomes the
    // text's length.
    const size_t cursor = std::min(static_cast<size_t>(std::max(v.cursor, 0)), v.text.size());

    long long x = DrawPiece(*font, v.x, v.y, v.text, 0, cursor, Rgb(v.colours[0]), Rgb(v.colours[7]));
    long long cursorX = x;
    uint32_t cursorColour = Rgb(v.colours[1]);
    if (!v.composition.empty()) {
        const std::string& c = v.composition;
        const size_t cc = std::min(static_cast<size_t>(std::max(v.compositionCursor, 0)), c.size());
        const long long w = FontDraw_Width(*font, c.data(), c.size());
        // The width is capped at 2^20 before the cast to int.
        FillBox(x, v.y, static_cast<int>(std::min<long long>(w, 1 << 20)), size, Rgb(v.colours[2]));
        // While composing, the cursor sits at the composition cursor's offset measured from the
        // composition's start.
        cursorX = x + FontDraw_Width(*font, c.data(), cc);
        DrawPiece(*font, x, v.y, c, 0, c.size(), Rgb(v.colours[0]), Rgb(v.colours[8]));
        FillBox(x, static_cast<long long>(v.y) + size - 1, static_cast<int>(std::min<long long>(w, 1 << 20)), 1,
                Rgb(v.colours[4]));
        cursorColour = Rgb(v.colours[3]);
        x += w;
    }
    DrawPiece(*font, x, v.y, v.text, cursor, v.text.size(), Rgb(v.colours[0]), Rgb(v.colours[7]));
    FillBox(cursorX, v.y, bar, size, cursorColour);
}

void FontKeyInput_Install() {
    static bool installed = false;
    // Later calls return here, so the drawer is set only on the first call.
    if (installed) return;
    installed = true;
    KitKeyInput_SetDrawer(&FontKeyInput_Draw);
}
