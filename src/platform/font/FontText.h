#pragma once
#include <cstddef>
#include <cstdint>

// Reads the UTF-8 character at `text[*pos]` (pos < length) and moves *pos past
// it. A byte that starts no valid sequence reads as U+FFFD and moves one byte.
uint32_t FontText_Next(const char* text, size_t length, size_t* pos);
