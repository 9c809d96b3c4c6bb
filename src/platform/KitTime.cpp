/*
 * Provides the kit's clocks. Normally they read CLOCK_MONOTONIC; with the virtual clock on, they
 * read an atomic microsecond counter that moves only when the main thread waits or spins.
 * Millisecond ticks are derived from the microsecond value. Before Plat_MarkMainThread is called,
 * every thread counts as the main thread.
 */
#include "platform/KitTime.h"

#include <atomic>
#include <thread>

#include <time.h>

#include "platform/PlatConfig.h"

namespace {

std::atomic<bool> g_Virtual{false};
// Starts a little above zero so "now - 0" never looks like a fresh start.
std::atomic<int64_t> g_VirtualUs{1'000'000};
std::atomic<std::thread::id> g_MainThread{};

int64_t Time_MonotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

bool Time_OnMainThread() {
    const std::thread::id main = g_MainThread.load();
    return main == std::thread::id() || main == std::this_thread::get_id();
}

}  // namespace

void Plat_UseVirtualClock(bool on) { g_Virtual = on; }
bool Plat_IsVirtualClock() { return g_Virtual; }
void Plat_MarkMainThread() { g_MainThread = std::this_thread::get_id(); }

void Plat_AdvanceVirtualClockUs(int64_t us) {
    if (us > 0) g_VirtualUs += us;
}

int64_t KitTime_GetMicroseconds() { return g_Virtual ? g_VirtualUs.load() : Time_MonotonicUs(); }

int KitTime_GetMilliseconds() {
    // Wraps through uint32 like the system tick count; never signed overflow.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(KitTime_GetMicroseconds() / 1000)));
}

int KitTime_Wait(int ms) {
    if (ms <= 0) return 0;
    if (g_Virtual) {
        // Only the main thread moves the virtual clock, so a worker's waits never change the time
        // the game sees.
        if (Time_OnMainThread()) {
            Plat_AdvanceVirtualClockUs(static_cast<int64_t>(ms) * 1000);
        } else {
            // A worker polling under the virtual clock still yields the CPU.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

void KitTime_SpinUntilUs(int64_t us) {
    if (g_Virtual) {
        if (!Time_OnMainThread()) return;
        int64_t now = g_VirtualUs.load();
        // Raises the counter to us + 1 unless it is already past us; a failed exchange reloads now
        // and retries. Example: a counter at 5000 with us = 7000 ends at 7001.
        while (now <= us && !g_VirtualUs.compare_exchange_weak(now, us + 1)) {
        }
        return;
    }
    while (Time_MonotonicUs() <= us) std::this_thread::yield();
}

bool Plat_LocalTime(std::tm& out) {
    const PlatConfig& cfg = Plat_Config();
    if (cfg.hasFixedTime) {
        out = cfg.fixedTime;
        return true;
    }
    const time_t now = time(nullptr);
    return localtime_r(&now, &out) != nullptr;
}

uint32_t Plat_TickSeed() {
    const PlatConfig& cfg = Plat_Config();
    // Without a configured seed, the millisecond tick is used, which follows the virtual clock
    // when that is on.
    if (cfg.hasSeed) return cfg.seed;
    return static_cast<uint32_t>(KitTime_GetMilliseconds());
}
