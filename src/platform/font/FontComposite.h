#pragma once
#include <cstdint>

#include "platform/Surface.h"

// Where text is drawn: the current draw target.
Surface& FontComposite_Target();

// Blends a w x h coverage mask (rows `stride` bytes apart) in the colour `rgb`
// (0x00RRGGBB) onto `target` with its top-left corner at (x, y), clipped to the
// target. Every text pixel goes through here.
void FontComposite_Mask(Surface& target, int x, int y, int w, int h, const uint8_t* mask, int stride, uint32_t rgb);
