#include "platform/font/FontObject.h"

#include "platform/FileWorkRates.h"
#include "platform/KitSys.h"
#include "platform/ScriptWork.h"
#include "platform/font/FontRegistry.h"

#include <algorithm>
#include <climits>

namespace {

bool SetSize(FT_Face face, int size) {
    // The size is the line height: ascender minus descender, as the text
    // engine lays lines out `size` pixels tall with the glyph tops at y.
    FT_Size_RequestRec req{};
    req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    req.width = 0;
    req.height = static_cast<FT_Long>(size) * 64;
    return FT_Request_Size(face, &req) == 0;
}

bool IsBold(int weight) { return weight >= 180; }  // fontconfig: 180 demibold, 200 bold

// Sets a face the handle draws from to the handle's size (faces are shared
// between handles of different sizes: set each time). The handle's first
// load at its size costs more than those after it, and is charged so.
bool SizeFor(FontObject& font, FT_Face face) {
    if (!font.looked) {
        font.looked = true;
        ScriptWork_Charge(FONT_HANDLE_FIRST_LOOK_UNITS);
    }
    return SetSize(face, font.params.size);
}

size_t g_handleBytes = 0;

// Brings the handle's share of g_handleBytes up to what it holds now.
void Recount(FontObject& font) {
    const size_t now = sizeof(FontObject) + font.advances.bytes +
                       font.advances.pages.capacity() * sizeof(font.advances.pages[0]) +
                       font.missingBox.fill.capacity() + font.missingBox.edge.capacity();
    g_handleBytes = g_handleBytes - font.ownBytes + now;
    font.ownBytes = now;
}

}  // namespace

size_t FontObject_HandleBytes() { return g_handleBytes; }

std::string FontObject_LangOfCharSet(int charSet) {
    switch (charSet) {
        case 1: case 128: return "ja";     // Shift-JIS
        case 2: case 129: return "ko";     // Hangul
        case 3: case 136: return "zh-tw";  // Big5
        case 4: case 134: return "zh-cn";  // GB2312
        default: return {};
    }
}

std::unique_ptr<FontObject> FontObject_Create(const FontParams& params) {
    ScriptWork_Charge(FONT_HANDLE_UNITS);
    auto font = std::make_unique<FontObject>();
    Recount(*font);
    font->params = params;
    font->lang = FontObject_LangOfCharSet(params.charSet);
    if (font->lang.empty()) font->lang = PlatFont_Language();
    font->wantBold = params.thickness >= 7;
    FontFaceRef ref;
    if (!FontReg_Resolve(params.face, font->lang, font->wantBold, params.italic, &ref)) {
        PlatFont_SetLastError("no font can stand in for \"" + params.face + "\"");
        return nullptr;
    }
    std::string error;
    font->primary = FontFaces_Get(ref.file, ref.index, &error);
    if (!font->primary) {
        PlatFont_SetLastError(error);
        return nullptr;
    }
    if (!SetSize(font->primary, params.size)) {
        PlatFont_SetLastError("font cannot be set to size " + std::to_string(params.size) + ": " + ref.file);
        return nullptr;
    }
    font->ascender = static_cast<int>((font->primary->size->metrics.ascender + 32) >> 6);
    font->style.antialias = (params.type & 2) != 0;
    font->style.edge = (params.type & 1) ? std::clamp(params.edge, 0, 9) : 0;
    font->style.embolden = font->wantBold && !IsBold(ref.weight);
    font->style.oblique = params.italic && !ref.italic;
    return font;
}

namespace {

// Where the glyph of `cp` comes from: the handle's face, or a face that has
// the character, with the style that face needs.
struct GlyphSource {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    FontGlyphStyle style;
};

GlyphSource SourceOf(const FontObject& font, uint32_t cp) {
    GlyphSource src{font.primary, FT_Get_Char_Index(font.primary, cp), font.style};
    if (src.index == 0) {
        FontFaceRef ref;
        if (FontReg_FallbackFor(cp, font.lang, &ref)) {
            if (FT_Face other = FontFaces_Get(ref.file, ref.index, nullptr)) {
                src.face = other;
                src.index = FT_Get_Char_Index(other, cp);
                src.style.embolden = font.wantBold && !IsBold(ref.weight);
                src.style.oblique = font.params.italic && !ref.italic;
            }
        }
    }
    return src;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || cp == 0x7F; }

// The source every character no face has comes to.
bool IsMissingBox(const FontObject& font, const GlyphSource& src) { return src.face == font.primary && src.index == 0; }

constexpr int32_t kNotMeasured = INT32_MIN;
// Kept for a character that draws the handle's missing box: its advance is
// the box's.
constexpr int32_t kMissingBox = INT32_MIN + 1;

// Where the advance of `cp` is kept (kNotMeasured until it is), its page
// made on first use; null past U+10FFFF.
int32_t* AdvanceSlot(FontObject& font, uint32_t cp) {
    const uint32_t page = cp / kFontAdvancePageSize;
    if (page >= kFontAdvancePages) return nullptr;
    FontAdvances& a = font.advances;
    if (page >= a.pages.size()) a.pages.resize(page + 1);
    if (!a.pages[page]) {
        a.pages[page] = std::make_unique<int32_t[]>(kFontAdvancePageSize);
        std::fill_n(a.pages[page].get(), kFontAdvancePageSize, kNotMeasured);
        a.bytes += kFontAdvancePageBytes;
        Recount(font);
    }
    return &a.pages[page][cp % kFontAdvancePageSize];
}

// The order of use of every handle's glyphs, dropped from the front: the
// glyphs last drawn in older frames first, then this frame's, those made in
// it (the last made first) before those it found made. It lives as long as
// the process: handles in static tables may go after it at exit.
struct GlyphStore {
    std::list<FontGlyphUse> order;
    std::list<FontGlyphUse>::iterator frameStart = order.end();  // this frame's first
    int64_t frame = -1;
    size_t bytes = 0;
    // The most bytes the glyphs have held together: a glyph that takes the
    // store past it lands in pages the process takes anew.
    size_t most = 0;
    uint64_t made = 0;
    size_t bound = kGlyphCacheBytes;
};

GlyphStore& Store() {
    static GlyphStore* store = new GlyphStore;
    return *store;
}

// Starts a new frame's part of the order when the screen was presented
// since the last glyph was drawn.
void SeeFrame(GlyphStore& s) {
    const int64_t now = KitScreen_FlipCount();
    if (now != s.frame) {
        s.frame = now;
        s.frameStart = s.order.end();
    }
}

void Unlink(GlyphStore& s, std::list<FontGlyphUse>::iterator use) {
    if (use == s.frameStart) ++s.frameStart;
    s.order.erase(use);
}

// Marks a kept glyph drawn in this frame.
void Touch(GlyphStore& s, FontGlyphCache::Entry& e) {
    SeeFrame(s);
    if (e.frame == s.frame) return;
    e.frame = s.frame;
    s.order.splice(s.order.end(), s.order, e.use);
    if (s.frameStart == s.order.end()) s.frameStart = e.use;
}

// Drops glyphs from the front of the order until `incoming` more bytes fit.
void MakeRoom(GlyphStore& s, size_t incoming) {
    while (!s.order.empty() && s.bytes + incoming > s.bound) {
        const FontGlyphUse u = s.order.front();
        FontGlyphCache& c = u.font->glyphs;
        auto it = c.entries.find(u.cp);
        c.bytes -= it->second.bytes;
        s.bytes -= it->second.bytes;
        Unlink(s, it->second.use);
        c.entries.erase(it);
    }
}

}  // namespace

FontObject::~FontObject() {
    g_handleBytes -= ownBytes;
    GlyphStore& s = Store();
    for (auto& [cp, e] : glyphs.entries) {
        s.bytes -= e.bytes;
        Unlink(s, e.use);
    }
}

size_t FontObject_GlyphBytes() { return Store().bytes; }

void FontObject_ForgetGlyphsMost() {
    GlyphStore& s = Store();
    s.most = s.bytes;
}

uint64_t FontObject_GlyphsMade() { return Store().made; }

void FontObject_SetGlyphBound(size_t bytes) {
    GlyphStore& s = Store();
    s.bound = bytes > 0 ? bytes : kGlyphCacheBytes;
    MakeRoom(s, 0);
}

namespace {

// The handle's missing box, made (and charged) the first time one is drawn.
const FontGlyph& MissingBox(FontObject& font) {
    if (!font.missingBoxMade) {
        font.missingBoxMade = true;
        const bool made = SizeFor(font, font.primary) &&
                          FontGlyph_Render(font.primary, 0, font.ascender, font.style, &font.missingBox);
        if (!made) font.missingBox = FontGlyph{};
        ++font.glyphsMade;
        ++Store().made;
        Recount(font);
        ScriptWork_Charge(
            FontObject_GlyphUnits(font.missingBox.w, font.missingBox.h, font.style.edge));
        if (made && !font.missingAdvanceKnown) {
            font.missingAdvance = font.missingBox.advance;
            font.missingAdvanceKnown = true;
        }
    }
    return font.missingBox;
}

// The advance of the handle's missing box, measured (and charged) the first
// time one is asked for.
int MissingAdvance(FontObject& font) {
    if (!font.missingAdvanceKnown) {
        font.missingAdvanceKnown = true;
        if (!SizeFor(font, font.primary) ||
            !FontGlyph_Advance(font.primary, 0, font.style, &font.missingAdvance))
            font.missingAdvance = 0;
        ++font.advancesMeasured;
        ScriptWork_Charge(FONT_ADVANCE_UNITS);
    }
    return font.missingAdvance;
}

}  // namespace

const FontGlyph& FontObject_Glyph(FontObject& font, uint32_t cp) {
    FontGlyphCache& c = font.glyphs;
    GlyphStore& store = Store();
    if (auto it = c.entries.find(cp); it != c.entries.end()) {
        Touch(store, it->second);
        return it->second.glyph;
    }
    int32_t* advance = IsControl(cp) ? nullptr : AdvanceSlot(font, cp);
    if (advance && *advance == kMissingBox) return MissingBox(font);
    GlyphSource src;
    if (!IsControl(cp)) {
        src = SourceOf(font, cp);
        if (IsMissingBox(font, src)) {
            if (advance) *advance = kMissingBox;
            ScriptWork_Charge(FONT_MISSING_LOOK_UNITS);
            return MissingBox(font);
        }
    }
    FontGlyph g;
    if (!IsControl(cp)) {  // control characters draw nothing
        const bool made = SizeFor(font, src.face) &&
                          FontGlyph_Render(src.face, src.index, font.ascender, src.style, &g);
        if (!made) g = FontGlyph{};
        ++font.glyphsMade;
        ++store.made;
        ScriptWork_Charge(FontObject_GlyphUnits(g.w, g.h, font.style.edge));
        // The advance comes with the glyph: measuring it later is free.
        if (made && advance && *advance == kNotMeasured) *advance = g.advance;
    }
    const size_t bytes = g.fill.capacity() + g.edge.capacity() + kGlyphEntryBytes;
    SeeFrame(store);
    MakeRoom(store, bytes);
    // A store growing past the most it held (until it is full) takes fresh
    // pages for what it keeps, their faults and zeroing costing several
    // times the drawing of a pixel; below that mark, the memory of glyphs
    // dropped is used again.
    if (store.bytes + bytes > store.most) {
        if (!IsControl(cp)) ScriptWork_Charge(FileWork_FreshUnits(store.bytes + bytes - std::max(store.most, store.bytes)));
        store.most = store.bytes + bytes;
    }
    FontGlyphCache::Entry& entry = c.entries[cp];
    entry.glyph = std::move(g);
    entry.bytes = bytes;
    entry.frame = store.frame;
    // Made in this frame: ahead of the glyphs it found made, so that it goes
    // first should this frame's glyphs pass the bound.
    entry.use = store.order.insert(store.frameStart, FontGlyphUse{&font, cp});
    store.frameStart = entry.use;
    c.bytes += bytes;
    store.bytes += bytes;
    return entry.glyph;
}

int FontObject_Advance(FontObject& font, uint32_t cp) {
    if (IsControl(cp)) return 0;
    int32_t* slot = AdvanceSlot(font, cp);
    if (slot && *slot == kMissingBox) return MissingAdvance(font);
    if (slot && *slot != kNotMeasured) return *slot;
    int advance = 0;
    const GlyphSource src = SourceOf(font, cp);
    if (IsMissingBox(font, src)) {
        if (slot) *slot = kMissingBox;
        ScriptWork_Charge(FONT_MISSING_LOOK_UNITS);
        return MissingAdvance(font);
    }
    if (!SizeFor(font, src.face) || !FontGlyph_Advance(src.face, src.index, src.style, &advance))
        advance = 0;
    ++font.advancesMeasured;
    ScriptWork_Charge(FONT_ADVANCE_UNITS);
    if (slot) *slot = advance;
    return advance;
}
