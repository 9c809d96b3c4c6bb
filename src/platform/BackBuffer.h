#pragma once
#include "platform/Surface.h"

// The back buffer that every frame is drawn into. KitScreen_SetMode sizes it,
// the drawing operations write into it when it is the draw target, and
// KitScreen_Flip presents it (keeping its content, so a frame can build on the last).
Surface& Plat_BackBuffer();

// Resizes the back buffer to w x h, cleared to opaque black.
void Plat_ResizeBackBuffer(int w, int h);
