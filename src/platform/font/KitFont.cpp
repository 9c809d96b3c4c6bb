/*
 * Implements the kit's font calls over the handle table, the registry and the text drawer.
 * Creating a font merges the caller's values with the shared defaults from FontHandles_Defaults,
 * and every default setter ends by calling DefaultsChanged. The plain and scaled draw calls
 * forward to KitString_DrawRotated; the formatted one formats into a string and draws it with the
 * default font. Widths and sizes are read from the FontObject a handle names, and a handle naming
 * no live font gives -1.
 */
#include "platform/font/KitFont.h"

#include "platform/font/FontAlias.h"
#include "platform/font/FontDraw.h"
#include "platform/font/FontHandles.h"
#include "platform/font/FontKeyInput.h"
#include "platform/font/FontRegistry.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Only stored and returned by the cache-count calls; nothing here reads it to size a cache.
int g_cacheCharCount = 0;

// Every entry's set-up sets the default font first, so this is also where the
// text-entry drawing is lent to the key-input layer.
void DefaultsChanged() {
    FontHandles_DefaultsChanged();
    FontKeyInput_Install();
}

size_t LengthOf(const char* text, int length) {
    if (length < 0) return std::strlen(text);
    return static_cast<size_t>(length);  // drawing stops at a zero byte anyway
}

}  // namespace

int CreateFontToHandle(const char* face, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                       int handle) {
    (void)handle;  // handles are always new: a reused number could reach a stale user
    const FontParams& d = FontHandles_Defaults();
    FontParams p;
    // Each argument outside its accepted range falls back to the matching default, except
    // edgeSize, which falls back to 1; e.g. size 0 takes d.size, thickness 15 becomes 10, edgeSize
    // 12 becomes 9.
    p.face = face && *face ? face : d.face;
    p.size = size > 0 ? size : d.size;
    // A too-large size is refused with a reason here, whereas KitFont_SetDefaultSize clamps it.
    if (p.size > kFontMaxSize) {
        PlatFont_SetLastError("font size " + std::to_string(p.size) + " is larger than " +
                              std::to_string(kFontMaxSize));
        return -1;
    }
    p.thickness = thickness > 0 ? std::min(thickness, 10) : d.thickness;
    p.type = type >= 0 ? type : d.type;
    p.charSet = charSet >= 0 ? charSet : d.charSet;
    p.edge = edgeSize >= 0 ? std::min(edgeSize, 9) : 1;
    p.italic = italic != 0;
    return FontHandles_Add(FontObject_Create(p));
}

int KitFont_SetDefaultFace(const char* face, int charSet) {
    FontParams& d = FontHandles_Defaults();
    // A null face is stored as empty; a later CreateFontToHandle without a face then gets that
    // empty face too.
    d.face = face ? face : "";
    d.charSet = charSet;
    DefaultsChanged();
    return 0;
}

int KitFont_SetDefaultSize(int size) {
    // A non-positive size leaves the default unchanged, yet DefaultsChanged still runs, as in the
    // other setters.
    if (size > 0) FontHandles_Defaults().size = std::min(size, kFontMaxSize);
    DefaultsChanged();
    return 0;
}

int KitFont_SetDefaultThickness(int thickness) {
    if (thickness > 0) FontHandles_Defaults().thickness = std::min(thickness, 10);
    DefaultsChanged();
    return 0;
}

int KitFont_SetDefaultType(int type) {
    if (type >= 0) FontHandles_Defaults().type = type;
    DefaultsChanged();
    return 0;
}

int KitFont_SetCacheCharCount(int count) {
    g_cacheCharCount = count;
    return 0;
}

int KitFont_GetCacheCharCount() { return g_cacheCharCount; }

int KitFont_CountInstalled(const char* name, int charSet) {
    (void)charSet;
    if (!name || !*name) return 0;
    // An alias match counts as installed, so a Windows face name that only maps onto another
    // family reports 1.
    return PlatFont_IsInstalled(name) || FontAlias_Find(name) ? 1 : 0;
}

int KitFont_IsValid(int handle) { return FontHandles_Get(handle) ? 1 : 0; }

int KitFont_UsesTextureCache(int handle) { return FontHandles_Get(handle) ? 1 : 0; }

int KitFont_Delete(int handle) { return FontHandles_Delete(handle) ? 0 : -1; }

int KitFont_DeleteAll() {
    FontHandles_DeleteAll();
    return 0;
}

size_t KitFont_HandleMemory() { return FontObject_HandleBytes(); }

int KitFont_GetSize(int handle) {
    FontObject* font = FontHandles_Get(handle);
    return font ? font->params.size : -1;
}

int KitString_Draw(int x, int y, const char* text, uint32_t colour, int handle, uint32_t edgeColour, int vertical) {
    // Unscaled and unturned: scale 1, centre (0, 0), angle 0.
    return KitString_DrawRotated(x, y, 1.0, 1.0, 0, 0, 0.0, colour, handle, edgeColour, vertical, text);
}

int KitString_DrawScaled(int x, int y, double sx, double sy, const char* text, uint32_t colour, int handle,
                         uint32_t edgeColour, int vertical) {
    return KitString_DrawRotated(x, y, sx, sy, 0, 0, 0.0, colour, handle, edgeColour, vertical, text);
}

int KitString_DrawRotated(int x, int y, double sx, double sy, double cx, double cy, double angle, uint32_t colour,
                          int handle, uint32_t edgeColour, int vertical, const char* text) {
    FontObject* font = FontHandles_Get(handle);
    if (!font || !text) return -1;
    FontPlacement at;
    at.x = x;
    at.y = y;
    at.sx = sx;
    at.sy = sy;
    at.cx = cx;
    at.cy = cy;
    at.angle = angle;
    at.vertical = vertical != 0;
    // The length comes from strlen, so only the text before the first zero byte is drawn.
    FontDraw_Text(*font, text, std::strlen(text), at, colour, edgeColour);
    return 0;
}

int KitString_DrawFormatted(int x, int y, uint32_t colour, const char* format, ...) {
    if (!format) return -1;
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes args, so a copy is kept for the second pass that writes the
    // text.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return -1;
    }
    // One extra byte holds the terminator vsnprintf writes; the resize drops it, e.g. n 5
    // allocates 6 and keeps 5.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<size_t>(n));
    FontObject* font = FontHandles_DefaultFont();
    if (!font) return -1;
    FontPlacement at;
    at.x = x;
    at.y = y;
    // Only the position is set; scale, turn and vertical keep FontPlacement's defaults, and the
    // edge colour is 0.
    FontDraw_Text(*font, text.data(), text.size(), at, colour, 0);
    return 0;
}

int KitString_GetWidth(const char* text, int length, int handle) {
    FontObject* font = FontHandles_Get(handle);
    if (!font || !text) return -1;
    long long w = FontDraw_Width(*font, text, LengthOf(text, length));
    // The 64-bit width is clamped into int, so an overlong text reports INT_MAX rather than
    // wrapping.
    return static_cast<int>(std::clamp<long long>(w, INT_MIN, INT_MAX));
}
