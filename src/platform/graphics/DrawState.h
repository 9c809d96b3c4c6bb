#pragma once
#include <cstdint>

#include "platform/graphics/GraphStore.h"

// The global drawing state every draw call reads: each caller sets what it needs.
struct Gfx_DrawState {
    int blendMode = 0;     // 0 none, 1 alpha, 2 add, 3 subtract, 4 multiply, 10 inverted alpha, 11 multiply by alpha
    int blendParam = 255;  // 0..255
    int brightR = 255, brightG = 255, brightB = 255;
    int sampleMode = 0;  // 0 nearest, anything else bilinear
    bool maskEnabled = false;
    int drawTarget = -2;  // -2 the back buffer, else a screen graph
};

Gfx_DrawState& Gfx_State();

// The current draw target as a view; empty when the target graph was deleted.
Gfx_View Gfx_TargetView();

// The mask row for target row y when masking gates this draw, else nullptr.
// A mask byte of 1 blocks the pixel under it.
const uint8_t* Gfx_MaskRow(int y, int* maskWidth);

// Copies the rectangle (x1, y1)-(x2, y2) of the draw target, clipped, into dst at (0, 0).
bool Gfx_CopyFromTarget(int x1, int y1, int x2, int y2, Gfx_View dst);

struct Gfx_BlendOp;
// Blends n source pixels onto target row y from column x0 (already clipped to the
// target), honouring the mask screen when it is enabled.
void Gfx_BlendTargetRow(const Gfx_View& t, int y, int x0, int n, const uint32_t* src, const Gfx_BlendOp& op);
