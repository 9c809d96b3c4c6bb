/*
 * Holds the single back buffer, created at 640 x 480 on first use.
 */
#include "platform/BackBuffer.h"

Surface& Plat_BackBuffer() {
    static Surface back(640, 480);
    return back;
}

void Plat_ResizeBackBuffer(int w, int h) {
    Plat_BackBuffer() = Surface(w, h);
}
