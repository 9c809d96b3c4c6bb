#pragma once
#include <cstddef>
#include <string>

// The screen-size mask and rule-image transitions.
//
// The mask screen holds one bit per back-buffer pixel: 1 blocks drawing, 0 lets it
// through. While it is enabled every draw onto the current target (text included)
// skips the blocked pixels. Mask images are bitmaps made from an image file: a
// pixel is 1 where its brightest channel is at least 128 and it is not transparent.
int KitMask_CreateScreen();
int KitMask_DeleteScreen();
int KitMask_FillScreen(int value);
int KitMask_LoadFile(const std::string& path);
// The same from an image file's bytes.
int KitMask_LoadFromMemory(const void* data, size_t size);
int KitMask_GetSize(int mask, int* w, int* h);
// Mode 0 writes the whole rectangle of the mask image; mode 1 writes only its 1 bits.
int KitMask_Draw(int x, int y, int mask, int mode);
int KitMask_DeleteAll();
int KitMask_SetEnabled(int enabled);

// A rule image for transitions (a grey image; its red channel is the level).
int KitBlend_LoadTransition(const std::string& path);
int KitBlend_LoadTransitionFromMemory(const void* data, size_t size);
// Draws `oldScreen` at (x, y) through the rule image (stretched to the old screen's
// size): where the rule's grey level g lies below the threshold the new scene (what
// is already drawn) shows, and a band of `border` levels blends softly. With
// T = threshold x (255 + border) / 255 - border, the old screen's alpha is
// clamp((g - T) x 255 / border, 0, 255), scaled by the blend parameter.
int KitBlend_DrawTransition(int x, int y, int oldScreen, int unused, int rule, int threshold, int border);
