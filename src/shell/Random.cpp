/*
 * One generator state is shared by Rand_Generate and Reseed, and the first call in any mode seeds
 * it from the tick count.
 */
#include "shell/Random.h"

#include "platform/KitTime.h"

namespace {
constexpr uint64_t kModulus = 2147483647u;
constexpr uint64_t kLimit = 2000000000u;
uint32_t g_RandState = 0;
bool g_RandSeeded = false;

uint32_t Reseed() {
    g_RandState = Rand_SeedFromTicks(Plat_TickSeed());
    g_RandSeeded = true;
    return g_RandState;
}
}  // namespace

uint32_t Rand_SeedFromTicks(uint64_t ticks) {
    if (ticks == 0) return 1;
    // Ticks of 2,000,000,000 give 2,000,000,000, and 2,000,000,001 wraps to 1.
    return static_cast<uint32_t>((ticks - 1) % kLimit) + 1;
}

uint32_t Rand_Generate(int mode, uint32_t value) {
    if (!g_RandSeeded) Reseed();
    uint32_t result;
    if (mode == 0) {
        uint64_t x = (static_cast<uint64_t>(g_RandState) * 16807u) % kModulus;
        while (x > kLimit) x = (x * 16807u) % kModulus;
        g_RandState = static_cast<uint32_t>(x);
        result = g_RandState;
    } else if (mode == 2) {
        g_RandState = value;
        result = value;
    } else {
        result = g_RandState;
    }
    if (result == 0) result = Reseed();
    return result;
}
