#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Small string helpers shared by the engine.

std::string Text_IntToString(int32_t value);
// Every occurrence of search replaced; the search resumes after each inserted
// replacement. An empty search text leaves the text as it is.
std::string Text_ReplaceAll(std::string_view text, std::string_view search,
                            std::string_view replacement);
// RFC 4648 Base64 with '=' padding, on one line.
std::string Text_Base64Encode(const void* bytes, size_t count);
// Letters, digits and "&*-.=_" stay; a space becomes '+'; every other byte %XX.
std::string Text_UrlEncode(std::string_view text);
// Puts a non-empty text on the clipboard; false when there is none or it fails.
bool Text_CopyToClipboard(const std::string& text);
// Well-formed by the lead-byte rule, up to the first NUL. Null gives false.
bool Text_IsValidUtf8(const char* text);
// The same for the bytes of a view, NULs included.
bool Text_IsValidUtf8(std::string_view text);
// Width in half-width cells: ASCII printables and half-width katakana count 1,
// other multi-byte characters 2, control bytes and stray bytes 0.
int Text_Utf8DisplayWidth(std::string_view text);
