#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which faces exist: the system's fonts through fontconfig, the private font
// files the shell registers, and the alias table for Windows face names.

// Registers a *.ttf / *.ttc file as a private font, usable by its family names
// until it is removed. Returns the number of faces it added; 0 when the file is
// refused (PlatFont_LastError says why). Registering a file twice counts once.
int PlatFont_AddPrivateFile(const std::string& path);

// Unregisters one private font file; false when it was not registered.
bool PlatFont_RemovePrivateFile(const std::string& path);

// Unregisters every private font file.
void PlatFont_ClearPrivateFiles();

// The private font files in registration order.
std::vector<std::string> PlatFont_PrivateFiles();

// True when a system or private font has exactly this family name (any of its
// localised names), compared without regard to ASCII letter case.
bool PlatFont_IsInstalled(const std::string& family);

// The language (fontconfig form: "ja", "ko", "zh-tw", "zh-cn", "en") whose
// faces substitution and per-character fallback prefer. Starts as "ja".
void PlatFont_SetLanguage(const std::string& lang);
const std::string& PlatFont_Language();

// The reason of the last refusal of the font layer.
const std::string& PlatFont_LastError();
void PlatFont_SetLastError(const std::string& message);

// One face of a font file.
struct FontFaceRef {
    std::string file;
    int index = 0;
    int weight = 80;   // fontconfig weight: 80 regular, 200 bold
    bool italic = false;
    bool isPrivate = false;  // from a registered private font file
};

// The face to draw `face` with: an exact family, else its alias targets, else
// fontconfig's substitute for the language `lang`. False only when no font at
// all can be found.
bool FontReg_Resolve(const std::string& face, const std::string& lang, bool bold, bool italic, FontFaceRef* out);

// A face that has the character `cp`, preferring `lang`; false when none has it.
// The answer is remembered until the fonts change. Looking it up the first
// time tests the union of the installed faces' characters (made once a
// language, with their order): a character none has is known then, for
// FONT_FALLBACK_UNITS_PER_FACE. Else it walks the faces, best first for
// `lang`, until one has it: inside a script's command (platform/ScriptWork.h)
// that charges FONT_FALLBACK_UNITS_PER_FACE for each face looked at. From
// bench/FontBench.cpp, BM_FontAdvanceMake kind 14 when a character no face
// has still walked all 145 faces of the bench machine: 25.5 us against 2.8 us
// for the same advance of a character the face has, so 155 ns a face: 150
// units (225 ns). Known from the union instead, the same row now takes 0.13
// to 0.19 us a character, the box's advance measured once a handle.
bool FontReg_FallbackFor(uint32_t cp, const std::string& lang, FontFaceRef* out);
inline constexpr uint64_t FONT_FALLBACK_UNITS_PER_FACE = 150;

// Bytes the remembered answers of FontReg_FallbackFor take, all languages.
size_t FontReg_FallbackMemory();

// Forgets what was learnt of the installed faces, as when the fonts change:
// the next lookups are first lookups again (benches and tests).
void FontReg_Forget();
