/*
 * Keeps one process-wide table that maps integer handles to the fonts it owns, along with the
 * default font settings and a font made lazily from them. Each handle is a counter value ORed with
 * KITFONT_HANDLE_TAG. The counter only grows, so a deleted handle is never given out again.
 * FontHandles_DeleteAll and FontHandles_DefaultsChanged drop the default font, so the next
 * FontHandles_DefaultFont call builds it anew.
 */
#include "platform/font/FontHandles.h"

#include "platform/font/KitFont.h"

#include <map>

namespace {

constexpr int kFontHandleNumbers = 0x0FFFFFFF;  // the bits below the tag

struct HandleTable {
    std::map<int, std::unique_ptr<FontObject>> fonts;
    int next = 1;
    FontParams defaults;
    std::unique_ptr<FontObject> defaultFont;
    bool defaultTried = false;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

int FontHandles_Add(std::unique_ptr<FontObject> font) {
    HandleTable& t = Table();
    // A null font returns -1 without using a number. Once the counter passes the untagged bits,
    // every later call also returns -1.
    if (!font || t.next > kFontHandleNumbers) return -1;  // every handle has been given out
    int h = KITFONT_HANDLE_TAG | t.next++;
    t.fonts.emplace(h, std::move(font));
    return h;
}

FontObject* FontHandles_Get(int handle) {
    HandleTable& t = Table();
    auto it = t.fonts.find(handle);
    return it == t.fonts.end() ? nullptr : it->second.get();
}

bool FontHandles_Delete(int handle) { return Table().fonts.erase(handle) != 0; }

void FontHandles_DeleteAll() {
    HandleTable& t = Table();
    t.fonts.clear();
    t.defaultFont.reset();
    t.defaultTried = false;
}

FontParams& FontHandles_Defaults() { return Table().defaults; }

FontObject* FontHandles_DefaultFont() {
    HandleTable& t = Table();
    // The flag is set before the attempt, so a failed creation is not retried: nullptr comes back
    // until the defaults change or everything is deleted.
    if (!t.defaultTried) {
        t.defaultTried = true;
        t.defaultFont = FontObject_Create(t.defaults);
    }
    return t.defaultFont.get();
}

void FontHandles_DefaultsChanged() {
    HandleTable& t = Table();
    t.defaultFont.reset();
    t.defaultTried = false;
}
