#include "platform/font/FontRegistry.h"

#include "platform/ScriptWork.h"
#include "platform/font/FontAlias.h"
#include "platform/font/FontFaces.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

struct Registry {
    FcConfig* config = nullptr;
    std::vector<std::string> privateFiles;
    bool indexValid = false;
    std::map<std::string, std::vector<FontFaceRef>> families;  // folded family -> faces
    // What each character fell back to, per language: pages of 256 code
    // points (made on first use) of 0 not looked up yet, 1 no face has it, or
    // 2 + the face's place in fallbackFaces. Two bytes a character, so that a
    // text of every code point costs a language at most 2.1 MiB.
    std::map<std::string, std::vector<std::unique_ptr<uint16_t[]>>> fallbacks;
    std::vector<FontFaceRef> fallbackFaces;
    size_t fallbackBytes = 0;
    std::map<std::string, FcFontSet*> sortedByLang;  // every font, best first for a language
    // Per language, every character some font of sortedByLang has: a
    // character outside it is known to have no face without walking them.
    std::map<std::string, FcCharSet*> unionByLang;
    std::string language = "ja";
    std::string lastError;

    Registry() { config = FcInitLoadConfigAndFonts(); }
    ~Registry() {
        Invalidate();
        if (config) FcConfigDestroy(config);
    }

    void Invalidate() {
        indexValid = false;
        families.clear();
        fallbacks.clear();
        fallbackFaces.clear();
        fallbackBytes = 0;
        for (auto& [lang, set] : sortedByLang) FcFontSetDestroy(set);
        sortedByLang.clear();
        for (auto& [lang, chars] : unionByLang) FcCharSetDestroy(chars);
        unionByLang.clear();
    }
};

Registry& Reg() {
    static Registry reg;
    return reg;
}

std::string PatternString(FcPattern* p, const char* object, int n = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, n, &s) != FcResultMatch || !s) return {};
    return reinterpret_cast<const char*>(s);
}

int PatternInt(FcPattern* p, const char* object, int fallback) {
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

FontFaceRef RefOf(FcPattern* p) {
    FontFaceRef r;
    r.file = PatternString(p, FC_FILE);
    r.index = PatternInt(p, FC_INDEX, 0);
    r.weight = PatternInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    r.italic = PatternInt(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    return r;
}

void BuildIndex(Registry& r) {
    if (r.indexValid || !r.config) return;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pat(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> os(
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_SCALABLE, nullptr),
        FcObjectSetDestroy);
    FcFontSet* set = FcFontList(r.config, pat.get(), os.get());
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            FcBool scalable = FcFalse;
            if (FcPatternGetBool(p, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
            FontFaceRef ref = RefOf(p);
            if (ref.file.empty()) continue;
            ref.isPrivate = std::find(r.privateFiles.begin(), r.privateFiles.end(), ref.file) != r.privateFiles.end();
            // Condensed and expanded members of a family come last among equals.
            int width = PatternInt(p, FC_WIDTH, FC_WIDTH_NORMAL);
            if (width != FC_WIDTH_NORMAL) ref.weight += 1000;
            for (int n = 0;; ++n) {
                std::string fam = PatternString(p, FC_FAMILY, n);
                if (fam.empty()) break;
                r.families[FontAlias_Fold(fam)].push_back(ref);
            }
        }
        FcFontSetDestroy(set);
    }
    r.indexValid = true;
}

// The member of a family closest to the wanted weight and slant.
FontFaceRef Best(const std::vector<FontFaceRef>& faces, bool bold, bool italic) {
    int want = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const FontFaceRef* best = nullptr;
    long bestScore = 0;
    for (const FontFaceRef& f : faces) {
        long score = std::labs(static_cast<long>(f.weight) - want) + (f.italic != italic ? 10000 : 0);
        // Among equals a game's own font file wins over the system's copy.
        if (!best || score < bestScore ||
            (score == bestScore && (f.isPrivate != best->isPrivate ? f.isPrivate : f.file < best->file))) {
            best = &f;
            bestScore = score;
        }
    }
    FontFaceRef out = *best;
    if (out.weight >= 1000) out.weight -= 1000;
    return out;
}

bool FindFamily(Registry& r, const std::string& family, bool bold, bool italic, FontFaceRef* out) {
    BuildIndex(r);
    auto it = r.families.find(FontAlias_Fold(family));
    if (it == r.families.end() || it->second.empty()) return false;
    *out = Best(it->second, bold, italic);
    return true;
}

bool HasChar(const FontFaceRef& ref, uint32_t cp) {
    FT_Face face = FontFaces_Get(ref.file, ref.index, nullptr);
    return face && FT_Get_Char_Index(face, cp) != 0;
}

// Every scalable font ordered for `lang` once; a missing character then only
// needs a walk down the list testing each font's character set.
FcFontSet* SortedFor(Registry& r, const std::string& lang) {
    if (auto it = r.sortedByLang.find(lang); it != r.sortedByLang.end()) return it->second;
    if (!r.config) return nullptr;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pat(FcPatternCreate(), FcPatternDestroy);
    if (!lang.empty()) FcPatternAddString(pat.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(r.config, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(r.config, pat.get(), FcFalse, nullptr, &result);
    r.sortedByLang[lang] = sorted;
    return sorted;
}

// The characters any font of SortedFor(lang) has, made with it (once, like
// the sort: a few milliseconds); null when it could not be made.
FcCharSet* UnionFor(Registry& r, const std::string& lang) {
    if (auto it = r.unionByLang.find(lang); it != r.unionByLang.end()) return it->second;
    FcFontSet* sorted = SortedFor(r, lang);
    FcCharSet* all = FcCharSetCreate();
    for (int i = 0; all && sorted && i < sorted->nfont; ++i) {
        FcCharSet* cs = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch) continue;
        if (!FcCharSetMerge(all, cs, nullptr)) {
            FcCharSetDestroy(all);
            all = nullptr;
        }
    }
    r.unionByLang[lang] = all;
    return all;
}

}  // namespace

const std::string& PlatFont_LastError() { return Reg().lastError; }
void PlatFont_SetLastError(const std::string& message) { Reg().lastError = message; }

void PlatFont_SetLanguage(const std::string& lang) { Reg().language = lang; }

const std::string& PlatFont_Language() { return Reg().language; }

int PlatFont_AddPrivateFile(const std::string& path) {
    Registry& r = Reg();
    if (!r.config) {
        r.lastError = "the font configuration could not be loaded";
        return 0;
    }
    struct stat st {};
    // A game's font file: a link there is not followed.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        r.lastError = "font file not found: " + path;
        return 0;
    }
    // Check the file with FreeType first: fontconfig accepts a damaged file
    // silently and the face would only fail later, when text is drawn.
    std::string error;
    int faces = FontFaces_Count(path, &error);
    if (faces <= 0) {
        r.lastError = error;
        return 0;
    }
    for (int i = 0; i < faces; ++i) {
        if (!FontFaces_Get(path, i, &error)) {
            r.lastError = error;
            return 0;
        }
    }
    if (std::find(r.privateFiles.begin(), r.privateFiles.end(), path) != r.privateFiles.end()) return faces;
    if (!FcConfigAppFontAddFile(r.config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        r.lastError = "font file could not be registered: " + path;
        return 0;
    }
    r.privateFiles.push_back(path);
    r.Invalidate();
    return faces;
}

bool PlatFont_RemovePrivateFile(const std::string& path) {
    Registry& r = Reg();
    auto it = std::find(r.privateFiles.begin(), r.privateFiles.end(), path);
    if (it == r.privateFiles.end()) return false;
    r.privateFiles.erase(it);
    // fontconfig can only drop every application font at once: drop them all
    // and register the others again.
    FcConfigAppFontClear(r.config);
    for (const std::string& f : r.privateFiles)
        FcConfigAppFontAddFile(r.config, reinterpret_cast<const FcChar8*>(f.c_str()));
    r.Invalidate();
    return true;
}

void PlatFont_ClearPrivateFiles() {
    Registry& r = Reg();
    if (r.privateFiles.empty()) return;
    r.privateFiles.clear();
    if (r.config) FcConfigAppFontClear(r.config);
    r.Invalidate();
}

std::vector<std::string> PlatFont_PrivateFiles() { return Reg().privateFiles; }

bool PlatFont_IsInstalled(const std::string& family) {
    Registry& r = Reg();
    BuildIndex(r);
    return r.families.count(FontAlias_Fold(family)) != 0;
}

bool FontReg_Resolve(const std::string& face, const std::string& lang, bool bold, bool italic, FontFaceRef* out) {
    Registry& r = Reg();
    if (FindFamily(r, face, bold, italic, out)) return true;
    std::string hint = lang;
    if (const FontAlias* a = FontAlias_Find(face)) {
        for (const char* target : a->targets)
            if (FindFamily(r, target, bold, italic, out)) return true;
        hint = a->lang;
    }
    if (!r.config) return false;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pat(FcPatternCreate(), FcPatternDestroy);
    if (!face.empty()) FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    if (!hint.empty()) FcPatternAddString(pat.get(), FC_LANG, reinterpret_cast<const FcChar8*>(hint.c_str()));
    FcPatternAddInteger(pat.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(r.config, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(r.config, pat.get(), &result);
    if (!match) return false;
    *out = RefOf(match);
    FcPatternDestroy(match);
    return !out->file.empty();
}

namespace {

constexpr uint32_t kFallbackPage = 256;
constexpr uint16_t kFallbackMissing = 1;

// The remembered answer for `cp` in `lang`, made room for; null past U+10FFFF.
uint16_t* FallbackSlot(Registry& r, const std::string& lang, uint32_t cp) {
    const uint32_t page = cp / kFallbackPage;
    if (page >= 0x110000 / kFallbackPage) return nullptr;
    std::vector<std::unique_ptr<uint16_t[]>>& pages = r.fallbacks[lang];
    if (pages.size() <= page) pages.resize(page + 1);
    if (!pages[page]) {
        pages[page] = std::make_unique<uint16_t[]>(kFallbackPage);  // zeroed: not looked up
        r.fallbackBytes += kFallbackPage * sizeof(uint16_t);
    }
    return &pages[page][cp % kFallbackPage];
}

// The answer to remember for `ref`: its place among the faces fallen back to.
uint16_t FallbackCode(Registry& r, const FontFaceRef& ref) {
    for (size_t i = 0; i < r.fallbackFaces.size(); ++i)
        if (r.fallbackFaces[i].file == ref.file && r.fallbackFaces[i].index == ref.index) return static_cast<uint16_t>(i + 2);
    if (r.fallbackFaces.size() + 2 > UINT16_MAX) return 0;  // not remembered
    r.fallbackFaces.push_back(ref);
    return static_cast<uint16_t>(r.fallbackFaces.size() + 1);
}

}  // namespace

size_t FontReg_FallbackMemory() { return Reg().fallbackBytes; }

void FontReg_Forget() { Reg().Invalidate(); }

bool FontReg_FallbackFor(uint32_t cp, const std::string& lang, FontFaceRef* out) {
    Registry& r = Reg();
    uint16_t* slot = FallbackSlot(r, lang, cp);
    if (slot && *slot == kFallbackMissing) return false;
    if (slot && *slot >= 2) {
        *out = r.fallbackFaces[*slot - 2];
        return true;
    }
    // The walk below takes only a font whose set has the character: when none
    // has it (a hostile text of unassigned or private-use characters), the
    // answer is known from their union at the cost of one font's test.
    if (FcCharSet* all = UnionFor(r, lang); all && !FcCharSetHasChar(all, cp)) {
        if (slot) *slot = kFallbackMissing;
        ScriptWork_Charge(FONT_FALLBACK_UNITS_PER_FACE);
        return false;
    }
    FcFontSet* sorted = SortedFor(r, lang);
    bool found = false;
    int examined = 0;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        ++examined;
        FcCharSet* cs = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, cp))
            continue;
        FontFaceRef ref = RefOf(sorted->fonts[i]);
        if (!ref.file.empty() && HasChar(ref, cp)) {
            *out = ref;
            found = true;
        }
    }
    if (slot) *slot = found ? FallbackCode(r, *out) : kFallbackMissing;
    ScriptWork_Charge(static_cast<uint64_t>(examined) * FONT_FALLBACK_UNITS_PER_FACE);
    return found;
}
