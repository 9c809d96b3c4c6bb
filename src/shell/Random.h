#pragma once
#include <cstdint>

// The game's own random generator, separate from the run time's rand() that
// the data-file descrambling draws from. A Lehmer generator (x * 16807 mod
// 2^31 - 1) that never yields more than 2,000,000,000, seeded from the tick
// count on first use.
//
// Mode 0: the next value. Mode 2: set the state to `value` and return it.
// Any other mode (1 by convention): return the state. In every mode a result
// of 0 re-seeds from the tick count and returns the new state.
uint32_t Rand_Generate(int mode, uint32_t value = 0);

// The seed the generator takes from a tick count: the tick count itself for
// 1..2,000,000,000 (so a fixed VORN_SEED=N gives the state N); a tick of 0
// gives 1 and larger ticks wrap into that range, values the generator itself
// could have produced.
uint32_t Rand_SeedFromTicks(uint64_t ticks);
