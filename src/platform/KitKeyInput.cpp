/*
 * Keeps the kit's text-entry boxes in one static registry made on first use: entries by handle,
 * the single active handle, and the input method's composition, which belongs to the active entry.
 * The game creates, activates, fills, reads and checks entries. Backends feed typed text,
 * composition and key presses through the Plat_ functions, and text and keys change the active
 * entry only while it is still open. Text is stored as UTF-8 bytes, and cursor moves and deletes
 * step over whole characters. Drawing goes through a drawer that the font layer installs.
 */
#include "platform/KitKeyInput.h"

#include <algorithm>
#include <map>

namespace {

// maxLength counts bytes, and cursor is a byte offset into text that the edits below keep on a
// character start.
struct KeyEntry {
    int maxLength = 0;
    bool cancelAllowed = false;
    std::string text;
    int cursor = 0;
    int state = 0;  // 0 open, 1 confirmed, 2 cancelled
};

// active is 0 when no entry is active; handles start at 1, so 0 never names an entry.
struct KeyInputs {
    std::map<int, KeyEntry> entries;
    int nextHandle = 1;
    int active = 0;
    std::string composition;
    int compositionCursor = 0;
    bool useIme = false;
    uint64_t colours[17] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFF00FFFFu, 0xFFFFFFFFu,
                            0xFF00FFFFu, 0,           0,           0,           0xFFFFFFFFu, 0xFFFFFFFFu,
                            0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Stays null until the font layer sets it; Draw then draws nothing and still returns 0.
    KitKeyInputDrawer drawer = nullptr;
};

KeyInputs& KI() {
    static KeyInputs k;
    return k;
}

KeyEntry* KI_Find(int handle) {
    auto it = KI().entries.find(handle);
    return it == KI().entries.end() ? nullptr : &it->second;
}

// Byte length of the UTF-8 character that starts with `lead`.
int KI_CharLen(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Start of the character before byte offset `pos`.
int KI_PrevChar(const std::string& s, int pos) {
    // Steps back over continuation bytes (10xxxxxx). At pos 0 it returns 0, so Left at the start
    // stays put. Example: "aあ" (4 bytes) with pos 4 steps back to 1.
    int p = pos - 1;
    while (p > 0 && (static_cast<unsigned char>(s[static_cast<size_t>(p)]) & 0xC0) == 0x80) --p;
    return std::max(p, 0);
}

// Keeps only whole characters within `limit` bytes.
std::string KI_Clip(const std::string& s, size_t limit) {
    // Stops before a character that would pass the limit, or that is cut short by the end of the
    // string. Example: "aあ" with limit 3 keeps only "a".
    size_t n = 0;
    while (n < s.size()) {
        const size_t len = static_cast<size_t>(KI_CharLen(static_cast<unsigned char>(s[n])));
        if (n + len > limit || n + len > s.size()) break;
        n += len;
    }
    return s.substr(0, n);
}

}  // namespace

// The four trailing flags are unnamed and unread. Handles count up and are never reused; once the
// counter reaches 0x7FFFFFFF, creation fails with -1 instead of wrapping round to zero or a
// negative value.
int KitKeyInput_Create(int maxLength, int cancelAllowed, int, int, int, int) {
    KeyInputs& k = KI();
    KeyEntry e;
    e.maxLength = std::clamp(maxLength, 1, 65536);
    e.cancelAllowed = cancelAllowed != 0;
    if (k.nextHandle >= 0x7FFFFFFF) return -1;
    const int h = k.nextHandle++;
    k.entries[h] = std::move(e);
    return h;
}

int KitKeyInput_Delete(int handle) {
    KeyInputs& k = KI();
    if (!k.entries.erase(handle)) return -1;
    // The composition belongs to the active entry, so it goes when that entry is deleted.
    if (k.active == handle) {
        k.active = 0;
        k.composition.clear();
    }
    return 0;
}

int KitKeyInput_DeleteAll() {
    KeyInputs& k = KI();
    k.entries.clear();
    k.active = 0;
    k.composition.clear();
    return 0;
}

// Handle 0 is accepted and deactivates every entry. Any switch clears the composition, so
// half-composed text never carries over to another entry. The entry's state is left as it is, so a
// confirmed entry stays confirmed.
int KitKeyInput_Activate(int handle) {
    KeyInputs& k = KI();
    if (handle != 0 && !KI_Find(handle)) return -1;
    k.active = handle;
    k.composition.clear();
    return 0;
}

int KitKeyInput_SetText(int handle, const char* utf8) {
    KeyEntry* e = KI_Find(handle);
    if (!e) return -1;
    // A null pointer reads as empty text. The text is clipped to whole characters within
    // maxLength, and the cursor moves to its end.
    e->text = KI_Clip(utf8 ? utf8 : "", static_cast<size_t>(e->maxLength));
    e->cursor = static_cast<int>(e->text.size());
    return 0;
}

bool KitKeyInput_GetText(int handle, std::string& out) {
    const KeyEntry* e = KI_Find(handle);
    if (!e) return false;
    out = e->text;
    return true;
}

int KitKeyInput_SetUseIme(int on) {
    KI().useIme = on != 0;
    return 0;
}

int KitKeyInput_Check(int handle) {
    const KeyEntry* e = KI_Find(handle);
    return e ? e->state : -1;
}

int KitKeyInput_Draw(int x, int y, int handle, int withComposition) {
    KeyInputs& k = KI();
    const KeyEntry* e = KI_Find(handle);
    if (!e) return -1;
    if (!k.drawer) return 0;
    KitKeyInputView v;
    v.x = x;
    v.y = y;
    v.text = e->text;
    v.cursor = e->cursor;
    // Composition is shown only for the active entry and only when asked for; any other entry
    // draws its committed text alone.
    if (withComposition && handle == k.active) {
        v.composition = k.composition;
        v.compositionCursor = k.compositionCursor;
    }
    std::copy(std::begin(k.colours), std::end(k.colours), v.colours);
    k.drawer(v);
    return 0;
}

int KitKeyInput_SetColors(const uint64_t colours[17]) {
    if (!colours) return -1;
    for (int i = 0; i < 17; ++i)
        if (colours[i] != ~uint64_t{0}) KI().colours[i] = colours[i];
    return 0;
}

void KitKeyInput_SetDrawer(KitKeyInputDrawer drawer) { KI().drawer = drawer; }

// A confirmed or cancelled entry counts as inactive, so KitSys_ProcessMessage turns system text
// input off once Enter or Escape ends the entry.
bool Plat_KeyInputActive() {
    const KeyEntry* e = KI_Find(KI().active);
    return e && e->state == 0;
}

void Plat_KeyInputText(const std::string& utf8) {
    KeyEntry* e = KI_Find(KI().active);
    if (!e || e->state != 0) return;
    // Committed text ends any composition in progress.
    KI().composition.clear();
    // room is the number of bytes left below maxLength, and 0 when the text already fills it.
    // Example: maxLength 5, text "ab", typed "あい": room is 3, so only "あ" is added.
    const size_t room = static_cast<size_t>(e->maxLength) - std::min(e->text.size(), static_cast<size_t>(e->maxLength));
    std::string add = KI_Clip(utf8, room);
    // Control characters never enter the text (a pasted newline would end nothing).
    add.erase(std::remove_if(add.begin(), add.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              add.end());
    // Text goes in at the cursor, and the cursor moves past it, staying on a character start.
    e->text.insert(static_cast<size_t>(e->cursor), add);
    e->cursor += static_cast<int>(add.size());
}

void Plat_KeyInputComposition(const std::string& utf8, int cursor) {
    KeyInputs& k = KI();
    if (!KI_Find(k.active)) return;
    k.composition = utf8;
    // The cursor is clamped into the composition's byte length, so a value out of range from the
    // input method stays inside it.
    k.compositionCursor = std::clamp(cursor, 0, static_cast<int>(utf8.size()));
}

void Plat_KeyInputKey(int dik) {
    KeyInputs& k = KI();
    KeyEntry* e = KI_Find(k.active);
    if (!e || e->state != 0) return;
    // While the input method holds a composition, editing keys belong to it and leave the entry
    // alone.
    if (!k.composition.empty()) return;  // the input method owns the keys while composing
    const int size = static_cast<int>(e->text.size());
    switch (dik) {
        // Either Enter confirms the entry, and the text stays as typed.
        case 28:   // Enter
        case 156:  // keypad Enter
            e->state = 1;
            break;
        case 1:  // Escape
            // Escape does nothing unless cancelling was allowed when the entry was created.
            if (e->cancelAllowed) e->state = 2;
            break;
        case 14:  // Backspace
            if (e->cursor > 0) {
                // Everything from the previous character's start up to the cursor is removed, so
                // one whole character goes. Example: with the cursor after "あ", all 3 bytes go.
                const int p = KI_PrevChar(e->text, e->cursor);
                e->text.erase(static_cast<size_t>(p), static_cast<size_t>(e->cursor - p));
                e->cursor = p;
            }
            break;
        case 211:  // Delete
            if (e->cursor < size) {
                // Limited to the bytes left, so a character cut short at the end is removed only
                // up to the end.
                const int len = std::min(KI_CharLen(static_cast<unsigned char>(e->text[static_cast<size_t>(e->cursor)])),
                                         size - e->cursor);
                e->text.erase(static_cast<size_t>(e->cursor), static_cast<size_t>(len));
            }
            break;
        case 203:  // Left
            e->cursor = KI_PrevChar(e->text, e->cursor);
            break;
        case 205:  // Right
            if (e->cursor < size)
                e->cursor = std::min(size, e->cursor + KI_CharLen(static_cast<unsigned char>(e->text[static_cast<size_t>(e->cursor)])));
            break;
        case 199:  // Home
            e->cursor = 0;
            break;
        case 207:  // End
            e->cursor = size;
            break;
        default:
            break;
    }
}
