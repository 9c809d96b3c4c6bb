#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Surface.h"

// Images by integer handle. Every handle is checked; -1 means failure and a
// deleted handle is never handed out again, so a stale one answers -1.

// Where image files come from: installed by the file layer so that loads by path
// see archives too. Without one, paths are read from the local file system.
using Gfx_FileReader = std::function<bool(const std::string& path, std::vector<uint8_t>& out)>;
void Gfx_SetFileReader(Gfx_FileReader reader);

// Loading, decoded by content (PNG, JPEG, TIFF, BMP), never by the file's extension.
int KitGraph_LoadFile(const std::string& path, int reverse = 0);
int KitGraph_CreateFromMemory(const void* data, size_t size, const void* alphaData = nullptr, size_t alphaSize = 0,
                              int textureFlag = 1, int reverse = 0);
// New pixels into an existing image handle: its derived cells keep their handles
// and show the new pixels. 0 on success, -1 on failure (the old pixels stay).
int KitGraph_ReloadFile(const std::string& path, int graph, int reverse = 0);
int KitGraph_ReloadFromMemory(const void* data, size_t size, int graph, const void* alphaData = nullptr,
                              size_t alphaSize = 0, int textureFlag = 1, int reverse = 0);

// A plain opaque black image (a capture target).
int KitGraph_Create(int w, int h, int flag = 0);
// A drawable image: with alpha it starts fully transparent, without it opaque black.
int KitGraph_CreateScreen(int w, int h, int alpha);
// An image holding a copy of straight-alpha pixels (tests and generated images).
int KitGraph_CreateFromPixels(const Surface& pixels, bool hasAlpha);
// A sub-image sharing the pixels of src (which may itself be derived); the rectangle
// must lie inside src and be at least 1 x 1.
int KitGraph_Derive(int x, int y, int w, int h, int src);

int KitGraph_GetSize(int graph, int* w, int* h);
// Live graph handles, derived ones included.
int KitGraph_GetHandleCount();
int KitGraph_DeleteAll(int flag = 0);

// Deletes a graph, soft image or mask image by handle; 0 and -1 are harmless.
// Handles of other kinds go to the deleter installed by their owner.
int KitHandle_Delete(int handle, int flag = 0);
void Gfx_SetOtherHandleDeleter(std::function<int(int handle)> deleter);

// Copies the rectangle (x1, y1)-(x2, y2) of the current draw target into the graph at its (0, 0).
int KitGraph_CaptureScreen(int x1, int y1, int x2, int y2, int graph, int useAlpha = 0);
// Saves a graph as PNG with zlib level 0..9.
int KitGraph_SavePng(const std::string& path, int graph, int level = 6);
// A copy of a graph's pixels (straight 0xAARRGGBB); false for a bad handle.
bool Gfx_CopyGraphPixels(int graph, Surface& out);

// Soft images: CPU copies of the draw target that outlive the drawing device.
int KitSoftImage_Create(int w, int h);
int KitSoftImage_CaptureScreen(int x1, int y1, int x2, int y2, int soft);
int KitSoftImage_Delete(int soft);
int KitSoftImage_DeleteAll();
int KitGraph_CreateFromSoftImage(int soft);

// Filters applied in place to a graph's pixels:
//   1 Gaussian blur (pixel width 8/16/32 caps the radius, strength: sigma = strength / 100 pixels)
//   5 hue, saturation, brightness (hue type 0 shift -180..180, 1 absolute 0..360; s, v -255..255, 0 unchanged)
//   6 invert (alpha kept)
//   7 levels (in low, in high, gamma x100, out low, out high)
// 0 on success, -1 for a bad handle or type.
int KitFilter_Apply(int graph, int type, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0);
