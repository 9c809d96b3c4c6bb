#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/font/FontObject.h"

// Where and how a string is drawn: the text's own point (cx, cy) is scaled by
// (sx, sy), turned by `angle` radians and lands on (x, y).
struct FontPlacement {
    double x = 0, y = 0;
    double sx = 1, sy = 1;
    double cx = 0, cy = 0;
    double angle = 0;
    bool vertical = false;
};

// Draws `length` bytes of UTF-8 text (stopping at a zero byte) onto the draw
// target: every edge first, then every character.
void FontDraw_Text(FontObject& font, const char* text, size_t length, const FontPlacement& at,
                   uint32_t colour, uint32_t edgeColour);

// The advance of `length` bytes of text (stopping at a zero byte).
long long FontDraw_Width(FontObject& font, const char* text, size_t length);
