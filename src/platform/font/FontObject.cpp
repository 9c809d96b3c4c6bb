#include "platform/font/FontObject.h"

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

}  // namespace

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
    auto font = std::make_unique<FontObject>();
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
    }
    return &a.pages[page][cp % kFontAdvancePageSize];
}

void Drop(FontGlyphCache& c, size_t slot) {
    const uint32_t cp = c.keys[slot];
    auto it = c.entries.find(cp);
    c.bytes -= it->second.bytes;
    c.entries.erase(it);
    if (slot + 1 != c.keys.size()) {
        c.keys[slot] = c.keys.back();
        c.entries[c.keys[slot]].slot = slot;
    }
    c.keys.pop_back();
}

uint64_t NextRandom(uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

}  // namespace

void FontObject_TrimCache(FontObject& font) {
    FontGlyphCache& c = font.glyphs;
    while (c.bytes > kGlyphCacheBytes && !c.keys.empty()) Drop(c, NextRandom(c.random) % c.keys.size());
}

namespace {

// The handle's missing box, made (and charged) the first time one is drawn.
const FontGlyph& MissingBox(FontObject& font) {
    if (!font.missingBoxMade) {
        font.missingBoxMade = true;
        const bool made = SetSize(font.primary, font.params.size) &&
                          FontGlyph_Render(font.primary, 0, font.ascender, font.style, &font.missingBox);
        if (!made) font.missingBox = FontGlyph{};
        ++font.glyphsMade;
        ScriptWork_Charge(FontObject_GlyphUnits(font.missingBox.w, font.missingBox.h, font.style.edge));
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
        if (!SetSize(font.primary, font.params.size) ||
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
    if (auto it = c.entries.find(cp); it != c.entries.end()) return it->second.glyph;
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
    FontGlyphCache::Entry& entry = c.entries[cp];
    entry.slot = c.keys.size();
    c.keys.push_back(cp);
    FontGlyph& g = entry.glyph;
    if (!IsControl(cp)) {  // control characters draw nothing
        // Faces are shared between handles of different sizes: set ours each time.
        const bool made = SetSize(src.face, font.params.size) &&
                          FontGlyph_Render(src.face, src.index, font.ascender, src.style, &g);
        ++font.glyphsMade;
        ScriptWork_Charge(FontObject_GlyphUnits(g.w, g.h, font.style.edge));
        // The advance comes with the glyph: measuring it later is free.
        if (made && advance && *advance == kNotMeasured) *advance = g.advance;
    }
    entry.bytes = g.fill.capacity() + g.edge.capacity() + kGlyphEntryBytes;
    c.bytes += entry.bytes;
    return g;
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
    if (!SetSize(src.face, font.params.size) || !FontGlyph_Advance(src.face, src.index, src.style, &advance))
        advance = 0;
    ++font.advancesMeasured;
    ScriptWork_Charge(FONT_ADVANCE_UNITS);
    if (slot) *slot = advance;
    return advance;
}
