/*
 * Loads rule images and draws a rule-driven wipe of a saved screen onto the current draw target.
 * Each old-screen pixel takes its alpha from the grey level of the rule pixel at the same relative
 * position, scaled nearest-neighbour. A 256-entry table built from the threshold and border width
 * maps grey to alpha. Rows are built one at a time and blended into the target with the current
 * blend operation.
 */
#include <algorithm>
#include <vector>

#include "platform/graphics/Blend.h"
#include "platform/graphics/DrawState.h"
#include "platform/graphics/GraphStore.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"

int KitBlend_LoadTransition(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!Gfx_ReadFile(path, bytes)) return -1;
    return KitBlend_LoadTransitionFromMemory(bytes.data(), bytes.size());
}

int KitBlend_LoadTransitionFromMemory(const void* data, size_t size) {
    // An image only: a rule that is no image (a movie, say) loads nothing.
    Gfx_DecodedImage img;
    if (data == nullptr || !Gfx_DecodeImage(static_cast<const uint8_t*>(data), size, img)) return -1;
    return KitGraph_CreateFromPixels(img.pixels, img.hasAlpha);
}

int KitBlend_DrawTransition(int x, int y, int oldScreen, int, int rule, int threshold, int border) {
    Gfx_Graph* oldGraph = Gfx_FindGraph(oldScreen);
    Gfx_Graph* ruleGraph = Gfx_FindGraph(rule);
    if (!oldGraph || !ruleGraph) return -1;
    Gfx_View t = Gfx_TargetView();
    Gfx_View src = Gfx_ViewOf(*oldGraph);
    Gfx_View rv = Gfx_ViewOf(*ruleGraph);
    if (t.Empty() || src.Empty() || rv.Empty()) return 0;
    threshold = std::clamp(threshold, 0, 255);
    // Keeping border at least 1 stops the division by border in the table from ever dividing by
    // zero.
    border = std::clamp(border, 1, 255);
    // The threshold sweeps past both ends of the grey range so that t = 0 keeps the
    // whole old screen and t = 255 removes it, band included.
    const int shifted = threshold * (255 + border) / 255 - border;
    uint8_t alphaOf[256];
    // With threshold 128 and border 64, shifted = 128 * 319 / 255 - 64 = 96. Grey 96 or below then
    // gives alpha 0, grey 128 gives 127, and grey 160 or above gives 255.
    for (int g = 0; g < 256; ++g) alphaOf[g] = static_cast<uint8_t>(std::clamp((g - shifted) * 255 / border, 0, 255));

    // These values are long long so that x + src.w cannot overflow int. The span is clipped to
    // both the target and the old screen.
    long long x0 = std::max<long long>(0, x), y0 = std::max<long long>(0, y);
    long long x1 = std::min<long long>(t.w, static_cast<long long>(x) + src.w);
    long long y1 = std::min<long long>(t.h, static_cast<long long>(y) + src.h);
    if (x0 >= x1 || y0 >= y1) return 0;
    Gfx_BlendOp op = Gfx_CurrentOp(true, t.hasAlpha);
    std::vector<uint32_t> span(static_cast<size_t>(x1 - x0));
    for (long long ty = y0; ty < y1; ++ty) {
        int sy = static_cast<int>(ty - y);
        const uint32_t* srow = src.Row(sy);
        // The rule is stretched over the old screen. For example, with src.h 480 and rv.h 240, row
        // 100 reads rule row 50.
        const uint32_t* rrow = rv.Row(static_cast<int>(static_cast<long long>(sy) * rv.h / src.h));
        for (long long tx = x0; tx < x1; ++tx) {
            int sx = static_cast<int>(tx - x);
            uint32_t r = rrow[static_cast<long long>(sx) * rv.w / src.w];
            // Grey is the plain mean of the rule pixel's three colour bytes.
            uint32_t grey = (((r >> 16) & 255) + ((r >> 8) & 255) + (r & 255)) / 3;
            uint32_t p = srow[sx];
            // An old screen with its own alpha has that alpha scaled by the table value rather
            // than replaced.
            uint32_t a = src.hasAlpha ? Gfx_Div255((p >> 24) * alphaOf[grey]) : alphaOf[grey];
            span[static_cast<size_t>(tx - x0)] = (a << 24) | (p & 0xFFFFFFu);
        }
        // The single span buffer is reused for every row.
        Gfx_BlendTargetRow(t, static_cast<int>(ty), static_cast<int>(x0), static_cast<int>(x1 - x0), span.data(), op);
    }
    return 0;
}
