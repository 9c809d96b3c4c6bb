#pragma once
#include <cstdint>
#include <string>

#include "platform/Surface.h"

// A few drawing helpers for the demo game's images. Colours are 0xAARRGGBB
// with straight alpha; everything is clipped to the surface.
namespace demo {

constexpr uint32_t CLEAR = 0x00000000u;

uint32_t Rgb(int r, int g, int b, int a = 255);
// The colour made lighter (amount > 0) or darker (amount < 0), -255..255.
uint32_t Shade(uint32_t colour, int amount);
// A small fixed hash of a position, for speckles that look the same every build.
uint32_t Hash(int x, int y, int seed);

void FillRect(Surface& s, int x, int y, int w, int h, uint32_t colour);
void FrameRect(Surface& s, int x, int y, int w, int h, uint32_t colour);
void FillEllipse(Surface& s, int cx, int cy, int rx, int ry, uint32_t colour);
// Speckles of `colour` over a rectangle, about one pixel in `every`.
void Speckle(Surface& s, int x, int y, int w, int h, uint32_t colour, int every, int seed);
// Copies a whole surface onto another at (x, y), skipping clear pixels.
void Blit(Surface& to, const Surface& from, int x, int y);

// Writes the surface as a PNG under folder + relative path, creating folders.
bool SavePng(const Surface& s, const std::string& folder, const std::string& relative, std::string* error);

}  // namespace demo
