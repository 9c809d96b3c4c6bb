#pragma once
#include <algorithm>
#include <cstdint>

// The arithmetic that setting an effect and drawing it share.

// The value an eased effect shows now: target - (target - start) * left / total.
inline int32_t Effect_Current(int32_t target, int32_t start, int32_t left, int32_t total) {
    return static_cast<int32_t>(target - (int64_t{target} - start) * left / std::max(1, total));
}

// Channel c (0 red, 1 green, 2 blue) of a colour packed as 0xRRGGBB.
inline int32_t Effect_Channel(int32_t packed, int c) { return (packed >> (16 - 8 * c)) & 0xFF; }
