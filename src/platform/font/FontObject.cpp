#include "platform/font/FontObject.h"

#include "platform/font/FontRegistry.h"

#include <algorithm>

namespace {

// A handle caches at most this many glyphs; text that runs through more
// characters than this starts the cache afresh.
constexpr size_t kGlyphCacheLimit = 4096;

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

void FontObject_TrimCache(FontObject& font) {
    if (font.glyphs.size() >= kGlyphCacheLimit) font.glyphs.clear();
}

const FontGlyph& FontObject_Glyph(FontObject& font, uint32_t cp) {
    if (auto it = font.glyphs.find(cp); it != font.glyphs.end()) return it->second;
    FontGlyph& g = font.glyphs[cp];
    if (cp < 0x20 || cp == 0x7F) return g;  // control characters draw nothing

    FT_Face face = font.primary;
    FontGlyphStyle style = font.style;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) {
        FontFaceRef ref;
        if (FontReg_FallbackFor(cp, font.lang, &ref)) {
            if (FT_Face other = FontFaces_Get(ref.file, ref.index, nullptr)) {
                face = other;
                index = FT_Get_Char_Index(other, cp);
                style.embolden = font.wantBold && !IsBold(ref.weight);
                style.oblique = font.params.italic && !ref.italic;
            }
        }
    }
    // Faces are shared between handles of different sizes: set ours each time.
    if (SetSize(face, font.params.size)) FontGlyph_Render(face, index, font.ascender, style, &g);
    return g;
}
