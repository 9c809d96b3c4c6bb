#pragma once
#include <string>
#include <string_view>

// Conversions between the engine's UTF-8 text, UTF-16 text and the code pages
// that game data is stored in. Every result is returned by value, so the HTTP
// worker and the main thread can convert at the same time.

// Locale names indexed by the language setting of Game.dat; the code page is
// the number after the last '.'.
inline constexpr int LOCALE_TABLE_SIZE = 7;
extern const char* const g_LocaleTable[LOCALE_TABLE_SIZE];

// The language setting read from Game.dat; selects the code page of data strings.
extern int g_LanguageSetting;

// Locale name for a language setting. Settings outside the table fall back to
// the Western code page 1252.
const char* Text_LocaleForLanguage(int setting);
// Locale of the current g_LanguageSetting.
const char* Text_DataLocale();
// Decimal number after the last '.' of the locale name; 0 when there is none
// (0 stands for the system code page, which is UTF-8 here).
int Text_LocaleCodePage(const char* locale);

std::u16string Text_Utf8ToWide(std::string_view text);
std::string Text_WideToUtf8(std::u16string_view text);
// A byte-order mark that starts a text of two or more units is dropped.
std::string Text_WideToCodePage(std::u16string_view text, const char* locale);
// Characters the code page lacks become its default character '?'.
std::string Text_Utf8ToCodePage(std::string_view text, const char* locale);
// Bytes the code page does not define become the code page's default character.
std::string Text_CodePageToUtf8(std::string_view bytes, const char* locale);
// As Text_CodePageToUtf8, but the escape runs (0x01, L, L-1 bytes) that text
// commands are kept in pass through unchanged.
std::string Text_CodePageToUtf8Escaped(std::string_view bytes, const char* locale);

// Same conversions addressed by code page number (65001 is UTF-8).
std::string Text_CodePageNumberToUtf8(std::string_view bytes, int codePage);
std::string Text_Utf8ToCodePageNumber(std::string_view text, int codePage);
