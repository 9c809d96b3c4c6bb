#pragma once
#include "platform/graphics/GraphStore.h"

// Transformed image drawing. Every destination pixel whose centre (X, Y) lies in a
// convex region (the intersection of linear constraints) takes the source sample at
// u = a X + b Y + c, v = d X + e Y + f: the nearest texel or a bilinear mix, always
// clamped to the graph's rectangle (or wrapped around it for tiling).

struct Gfx_Linear {
    double p = 0, q = 0, r = 0;  // p X + q Y + r
    bool strict = false;         // > 0 rather than >= 0
};

struct Gfx_AffineDraw {
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    Gfx_Linear limits[6];
    int limitCount = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;  // bounds of the region
    bool wrap = false;
    void Limit(double p, double q, double r, bool strict) { limits[limitCount++] = Gfx_Linear{p, q, r, strict}; }
    // Confines the region to the source rectangle 0 <= u < w, 0 <= v < h.
    void LimitToSource(int w, int h);
};

// Draws through the current state; `trans` lets the image's alpha count.
void Gfx_DrawAffine(Gfx_Graph& graph, const Gfx_AffineDraw& draw, int trans);
