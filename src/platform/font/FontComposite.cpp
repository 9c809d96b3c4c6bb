#include "platform/font/FontComposite.h"

#include "platform/graphics/Composite.h"
#include "platform/graphics/DrawState.h"

// Text goes through the graphics layer like every other draw, so it honours the
// draw target, blend mode, brightness and mask screen.

void FontComposite_TargetSize(int* w, int* h) {
    const Gfx_View view = Gfx_TargetView();
    *w = view.Empty() ? 0 : view.w;
    *h = view.Empty() ? 0 : view.h;
}

bool FontComposite_SmoothSampling() { return Gfx_State().sampleMode != 0; }

void FontComposite_Mask(int x, int y, int w, int h, const uint8_t* mask, int stride, uint32_t rgb) {
    Gfx_CompositeCoverage(mask, stride, w, h, x, y, rgb);
}
