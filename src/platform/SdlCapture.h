#pragma once
#include "platform/Surface.h"

// For the desktop test: the next present also reads back what the window shows
// (at the window's pixel size, letterbox included).
void Plat_SdlCaptureNextPresent();
const Surface& Plat_SdlCaptured();

// For the desktop test: message boxes skip the system's and are drawn in the
// game window, as on a desktop that cannot show them.
void Plat_SdlForceDrawnBoxes(bool on);

// For the desktop test: the name of the game window's SDL renderer
// ("software", "opengl"...), empty without a window.
const char* Plat_SdlRendererName();
