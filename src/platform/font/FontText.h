#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads the UTF-8 character at `text[*pos]` (pos < length) and moves *pos past
// it. A byte that starts no valid sequence reads as U+FFFD and moves one byte.
uint32_t FontText_Next(const char* text, size_t length, size_t* pos);

// Appends code point `cp` (at most U+10FFFF) to `out` in UTF-8.
void FontText_Append(uint32_t cp, std::string& out);
