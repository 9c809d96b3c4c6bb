#pragma once
// The most heap memory a piece of code holds at once, above what was held when
// the count started: counted through the address sanitizer's allocation
// hooks, so only in sanitizer builds (./test builds with it); elsewhere
// PeakMemory_Counted() is false and the figures are 0.
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own entry points (gcc ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace peak_memory_detail {
inline std::atomic<bool> g_Counting{false};
inline std::atomic<int64_t> g_Live{0};
inline std::atomic<int64_t> g_Peak{0};

#if defined(__SANITIZE_ADDRESS__)
inline void OnMalloc(const volatile void*, size_t size) {
    if (!g_Counting.load(std::memory_order_relaxed)) return;
    const int64_t now = g_Live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = g_Peak.load();
    while (now > peak && !g_Peak.compare_exchange_weak(peak, now)) {
    }
}
inline void OnFree(const volatile void* p) {
    if (!p || !g_Counting.load(std::memory_order_relaxed)) return;
    g_Live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
}
inline bool Install() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}
#else
inline bool Install() { return false; }
#endif
}  // namespace peak_memory_detail

inline bool PeakMemory_Counted() { return peak_memory_detail::Install(); }

// Counts from now on.
inline void PeakMemory_Start() {
    using namespace peak_memory_detail;
    Install();
    g_Live = 0;
    g_Peak = 0;
    g_Counting = true;
}

// Stops counting and gives the peak since PeakMemory_Start, in bytes.
inline int64_t PeakMemory_Stop() {
    using namespace peak_memory_detail;
    g_Counting = false;
    return g_Peak.load();
}
