#pragma once
#include <cstdint>

// Compositing entry points for other platform parts (the glyph renderer) that draw
// onto the current draw target through the same global state as the image and
// shape calls: blend mode and parameter, brightness per colour, mask use and the
// clip to the target's edges.

// Composites an 8-bit coverage mask (0 = untouched, 255 = full) of w x h values,
// rows `stride` bytes apart, at (x, y) of the current draw target in the colour
// `rgb` (0xRRGGBB, as KitDraw_MakeColor makes it). Coverage acts as the source
// alpha, so every blend mode treats a glyph like an image with an alpha channel
// drawn with its transparency flag.
void Gfx_CompositeCoverage(const uint8_t* coverage, int stride, int w, int h, int x, int y, uint32_t rgb);

// Composites a straight-alpha 0xAARRGGBB image of w x h pixels, rows `stride`
// pixels apart, 1:1 at (x, y) of the current draw target with the current state.
// `useAlpha` false treats every pixel as opaque.
void Gfx_CompositeImage(const uint32_t* pixels, int stride, int w, int h, int x, int y, bool useAlpha);

// The size of the current draw target (0 x 0 when it is gone), for callers that
// lay out or clip before compositing.
void Gfx_TargetSize(int* w, int* h);
