#pragma once
#include <cstddef>
#include <cstdint>

// The kit's fonts and text. Font handles are positive integers, checked and
// never reused; -1 means failure. Colours are 0x00RRGGBB (KitDraw_MakeColor).
// Strings are UTF-8. Text is drawn onto the current draw target.

// Font types: bit 0 draws an edge, bit 1 anti-aliases.
constexpr int KITFONT_NORMAL = 0;
constexpr int KITFONT_EDGE = 1;
constexpr int KITFONT_ANTIALIAS = 2;
constexpr int KITFONT_ANTIALIAS_8X8 = 34;
constexpr int KITFONT_ANTIALIAS_EDGE_8X8 = 35;
constexpr int KITCHARSET_UTF8 = 7;
constexpr int KITCODEPAGE_UTF8 = 65001;
// Font handles carry this tag in bits 28..30, so that a handle given to a
// kit-wide delete call can be told apart from image and sound handles.
constexpr int KITFONT_HANDLE_TAG = 0x40000000;
constexpr int KITFONT_HANDLE_TAG_MASK = 0x70000000;

// Creates a font handle. face: a family name (empty or null: the default face;
// a face not installed is substituted); size: line height in pixels (<= 0: the
// default); thickness 1..10 (<= 0: the default); type -1: the default; charSet
// 1..4 prefers Japanese, Korean, Traditional or Simplified Chinese faces;
// edgeSize 0..9 (-1: 1); italic 0/1; handle: ignored (new handles only).
// Returns the handle, or -1 when no face can be used (PlatFont_LastError says why).
int CreateFontToHandle(const char* face, int size, int thickness, int type, int charSet = -1, int edgeSize = -1,
                       int italic = 0, int handle = -1);

// Defaults used by CreateFontToHandle and KitString_DrawFormatted. Return 0.
int KitFont_SetDefaultFace(const char* face, int charSet);
int KitFont_SetDefaultSize(int size);
int KitFont_SetDefaultThickness(int thickness);
int KitFont_SetDefaultType(int type);
// Recorded only: each handle keeps its glyphs by bytes (FontObject.h).
int KitFont_SetCacheCharCount(int count);
int KitFont_GetCacheCharCount();

// 1 when a font of this family is installed (system or private), or when it is
// a Windows face that we stand in for; else 0. charSet is not consulted.
int KitFont_CountInstalled(const char* name, int charSet);

// 1 when the handle names a live font, else 0.
int KitFont_IsValid(int handle);
// 1 for a live font (every glyph is cached), else 0.
int KitFont_UsesTextureCache(int handle);
// Deletes one font; 0, or -1 when the handle is not live.
int KitFont_Delete(int handle);
// Deletes every font handle. Returns 0.
int KitFont_DeleteAll();
// Bytes the fonts hold apart from their glyphs (their advances and missing
// boxes); the glyphs of all fonts share a bound of their own.
size_t KitFont_HandleMemory();

// Draws text with its top-left at (x, y): the edge first (edge fonts), then
// the characters. vertical 1 stacks the characters downwards. 0, or -1 for a
// bad handle or a null string.
int KitString_Draw(int x, int y, const char* text, uint32_t colour, int handle, uint32_t edgeColour = 0,
                   int vertical = 0);
// As KitString_Draw, the glyphs scaled by sx, sy.
int KitString_DrawScaled(int x, int y, double sx, double sy, const char* text, uint32_t colour, int handle,
                         uint32_t edgeColour = 0, int vertical = 0);
// Draws text scaled by sx, sy and turned by `angle` radians (clockwise on the
// screen) about (cx, cy) of the unscaled text, which lands on (x, y).
int KitString_DrawRotated(int x, int y, double sx, double sy, double cx, double cy, double angle, uint32_t colour,
                          int handle, uint32_t edgeColour, int vertical, const char* text);
// printf-formatted text in the default font.
int KitString_DrawFormatted(int x, int y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The advance width in pixels of the first `length` bytes of `text` (stopping at
// a zero byte; length < 0: the whole string), or -1 for a bad handle.
int KitString_GetWidth(const char* text, int length, int handle);
// The line height (font size) of a handle, or -1.
int KitFont_GetSize(int handle);

// The byte length of the character at `p` in code page `codePage` (65001
// UTF-8, 932 Shift-JIS, 936/949/950 double-byte, others single-byte); -1 when
// it cannot be determined (a stray or cut-off UTF-8 sequence).
int KitChar_GetCharBytes(int codePage, const char* p);
