#pragma once
#include <string>

#include "platform/PlatConfig.h"

// Whether the game window's picture, composed in software anyway, is presented
// through GL or through SDL's software renderer.
//
// On X a GL driver that finds its connection gone in the middle of a present
// (Mesa's software rasteriser) goes on with what the failed requests left;
// the present is therefore left at once when that happens (DisplayLoss.h),
// while Xlib alone fails each call on a lost connection and returns. Where GL
// would be Mesa's software rasteriser anyway (no GPU, or an X server that
// offers the client no direct rendering: Xvfb, a remote display) the software
// renderer is also the faster of the two; with a GPU, GL keeps large full
// screens at the game's frame rate.

// What the machine offers GL.
struct PlatGlFacts {
    bool onX = false;              // the window is on an X display
    bool gpuDevice = false;        // a GPU's device node opens for reading and writing
    bool directRendering = false;  // the X server lets its clients draw on the GPU (DRI3, DRI2, NVIDIA's GLX)
};

// True when the picture goes through SDL's software renderer. The user's
// choice holds; left to the machine, X without both a GPU and direct
// rendering presents in software, and other video drivers keep SDL's own
// choice.
bool Plat_PresentInSoftware(PlatRenderer asked, const PlatGlFacts& facts);

// Whether some GPU device node under `devFolder` ("/dev" on a real system:
// dri/renderD*, dri/card*, nvidia0...) opens for reading and writing.
bool Plat_GpuDeviceOpens(const std::string& devFolder);

// Whether the X server of `display` (an Xlib Display*) offers direct
// rendering. False when libX11 cannot be asked.
bool Plat_XOffersDirectRendering(void* display);
