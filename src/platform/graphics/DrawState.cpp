/*
 * Holds the single global draw state, the setters that update it, the lookup of the current draw
 * target, and the clear of that target. Target -2 is the back buffer, viewed as opaque. Any other
 * value is a graph handle looked up again on each call, so a deleted graph gives an empty view
 * instead of stale pixels.
 */
#include "platform/graphics/DrawState.h"

#include <algorithm>

#include "platform/BackBuffer.h"
#include "platform/graphics/KitDraw.h"

Gfx_DrawState& Gfx_State() {
    static Gfx_DrawState state;
    return state;
}

Gfx_View Gfx_TargetView() {
    int target = Gfx_State().drawTarget;
    if (target == -2) return Gfx_ViewOfSurface(Plat_BackBuffer(), false);
    Gfx_Graph* g = Gfx_FindGraph(target);
    if (!g) return Gfx_View{};
    return Gfx_ViewOf(*g);
}

void KitDraw_SetBlendMode(int mode, int param) {
    Gfx_DrawState& st = Gfx_State();
    st.blendMode = mode;
    // The parameter is clamped to 0..255; the mode is stored unchecked.
    st.blendParam = std::clamp(param, 0, 255);
}

void KitDraw_SetBright(int r, int g, int b) {
    Gfx_DrawState& st = Gfx_State();
    st.brightR = std::clamp(r, 0, 255);
    st.brightG = std::clamp(g, 0, 255);
    st.brightB = std::clamp(b, 0, 255);
}

void KitDraw_SetSampleMode(int mode) { Gfx_State().sampleMode = mode; }

uint32_t KitDraw_MakeColor(int r, int g, int b) {
    return (static_cast<uint32_t>(std::clamp(r, 0, 255)) << 16) | (static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8) |
           static_cast<uint32_t>(std::clamp(b, 0, 255));
}

int KitScreen_SetDrawTarget(int target) {
    if (target != -2) {
        Gfx_Graph* g = Gfx_FindGraph(target);
        // Unknown handles and graphs that are not screens return -1 and leave the current target
        // unchanged.
        if (!g || !g->isScreen) return -1;
    }
    Gfx_State().drawTarget = target;
    return 0;
}

int KitScreen_GetDrawTarget() { return Gfx_State().drawTarget; }

int KitScreen_ClearDrawTarget() {
    Gfx_View v = Gfx_TargetView();
    if (v.Empty()) return -1;
    // A target with alpha is cleared to transparent black, any other target to opaque black.
    uint32_t fill = v.hasAlpha ? 0u : 0xFF000000u;
    for (int y = 0; y < v.h; ++y) std::fill(v.Row(y), v.Row(y) + v.w, fill);
    return 0;
}
