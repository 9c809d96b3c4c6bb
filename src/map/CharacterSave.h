#pragma once
#include <cstdint>

// The fewest bytes a character's save section takes in any format: the fixed
// fields of the oldest layout with an empty name (length only), two empty
// routes and no reserved values. Counts of characters read from a save are
// checked against it before anything is sized by them.
inline constexpr int64_t CHARACTER_SAVE_MIN_BYTES = 4 * 4 + 1 + 4 + 2 + 4 * 2 + 2 + 2 * 10 + 6 * 2 + 3 + 4;
