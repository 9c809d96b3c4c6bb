#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Whole-text edits that find their matches as Text_FindSkippingCodes does
// (EncodedText.h: needles of 1..3 bytes not starting with 0x01 step over
// runs, longer ones are plain searches). Each runs in time linear in the
// text and the needle, however the matches fall.

// The text with needle removed, as removing the first match found from the
// start, again and again until none is left, would give it: a removal that
// joins two parts into a new match removes that one too ("aabb" less "ab" is
// ""). An empty needle removes nothing.
std::string Text_RemoveAllSkippingCodes(std::string_view text, std::string_view needle);

// The text with each match of needle replaced by with, from the start, the
// search going on after each inserted text (so a replacement never makes a
// match of its own). An empty needle replaces nothing. False when the result
// would be longer than limit bytes; out is then left as it was.
bool Text_ReplaceAllSkippingCodes(std::string_view text, std::string_view needle, std::string_view with,
                                  size_t limit, std::string* out);
