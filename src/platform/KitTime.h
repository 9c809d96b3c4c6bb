#pragma once
#include <cstdint>
#include <ctime>

// The kit's clocks. With the real clock they follow CLOCK_MONOTONIC; in headless
// running they are a virtual clock that moves only when the main thread waits
// (KitTime_Wait, KitTime_SpinUntilUs) and by one millisecond on every message
// pump, so paced loops run as fast as the CPU allows and always end.
// Every function may be called from any thread.

// Millisecond tick (wraps like the system tick count).
int KitTime_GetMilliseconds();

// Microsecond counter.
int64_t KitTime_GetMicroseconds();

// Waits `ms` milliseconds (0 or less returns at once). Returns 0.
int KitTime_Wait(int ms);

// Returns once the microsecond counter exceeds `us`. Under the virtual clock the
// counter jumps there; callers that must keep pumping messages while they wait
// loop on the pump and the counter instead.
void KitTime_SpinUntilUs(int64_t us);

// The local date and time (pinned by VORN_FIXED_TIME). Returns false only when
// the system cannot say.
bool Plat_LocalTime(std::tm& out);

// The seed the program takes from the tick count (VORN_SEED replaces it).
uint32_t Plat_TickSeed();

// Internal to the platform: chooses the virtual clock and advances it.
void Plat_UseVirtualClock(bool on);
bool Plat_IsVirtualClock();
void Plat_AdvanceVirtualClockUs(int64_t us);
// The thread that started the kit; waits on other threads never move the virtual clock.
void Plat_MarkMainThread();
