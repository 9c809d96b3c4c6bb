#pragma once
#include <cstdint>

// Where text pixels go: the current draw target. Every text pixel passes
// through these three calls, so the drawing state of the graphics layer (blend
// mode, brightness, mask, draw target, sampling) can take them over in one place.

// The size of the current draw target, for clipping transformed glyphs.
void FontComposite_TargetSize(int* w, int* h);

// Blends a w x h coverage mask (rows `stride` bytes apart) in the colour `rgb`
// (0x00RRGGBB) onto the draw target with its top-left corner at (x, y), clipped.
void FontComposite_Mask(int x, int y, int w, int h, const uint8_t* mask, int stride, uint32_t rgb);

// True when scaled and turned glyphs are sampled bilinearly, false for the
// nearest pixel.
bool FontComposite_SmoothSampling();
