#include "platform/MemoryCeiling.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VORN_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_HEAP_HOOKS 1
#endif
#endif

#if defined(VORN_HEAP_HOOKS)
// The sanitizer runtime's own entry points (gcc ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace {

std::atomic<int64_t> g_Ceiling{0};
std::atomic<PlatMemoryReport> g_Report{nullptr};
std::atomic<bool> g_Reached{false};
thread_local bool t_Reporting = false;
pthread_t g_MainThread;
std::atomic<bool> g_HaveMainThread{false};

// Room for the report: held inside the limit from the start, let go when the
// limit is met. A box drawn in the window copies the picture once or twice.
constexpr size_t kReserveBytes = size_t{32} << 20;
void* g_Reserve = nullptr;
// The least ceiling, measured in a release build with every library the
// player starts. A MIDI game on the accelerated renderer (Mesa's llvmpipe) is
// the largest: on 8 processors it ran at 240 MiB and no less, 96 MiB of it
// the heap, the libraries' data and the report's reserve, the rest 18 thread
// stacks of 8 MiB: the driver starts one a processor (at most
// kRendererThreadsMax) and a disk cache thread, and the window, sound and
// the program nine more. The base and the other threads have a margin.
constexpr int64_t kLeastBaseMiB = 128;
constexpr int64_t kRendererThreadsMax = 32;
constexpr int64_t kOtherThreads = 12;

// The data limit before the ceiling, for the programs the player starts.
rlimit g_Inherited{};
std::atomic<bool> g_Limited{false};

void WriteLine(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    while (n > 0) {
        const ssize_t w = ::write(2, text, n);
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

#if defined(VORN_HEAP_HOOKS)
std::atomic<int64_t> g_Live{0};

void OnMalloc(const volatile void*, size_t size) {
    const int64_t live = g_Live.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                         static_cast<int64_t>(size);
    if (live > g_Ceiling.load(std::memory_order_relaxed) && !g_Reached.load(std::memory_order_relaxed))
        Plat_MemoryCeilingReached();
}

void OnFree(const volatile void* p) {
    if (p) g_Live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}
#else
void OnNoMemory() { Plat_MemoryCeilingReached(); }
#endif

}  // namespace

int64_t Plat_LeastMemoryCeilingFor(long online, int64_t stackLimit) {
    constexpr int64_t mib = int64_t{1} << 20;
    // A thread's stack is the stack limit (glibc's own size when there is
    // none), all of it counted in the data limit.
    const int64_t stack = stackLimit < 0 ? 32 * mib : std::clamp<int64_t>(stackLimit, mib, 64 * mib);
    const int64_t processors = std::clamp<int64_t>(online, 1, kRendererThreadsMax);
    const int64_t bytes = kLeastBaseMiB * mib + (processors + kOtherThreads) * stack;
    return (bytes + mib - 1) / mib * mib;
}

int64_t Plat_LeastMemoryCeiling() {
    static const int64_t least = [] {
        int64_t stackLimit = int64_t{8} << 20;
        rlimit limit{};
        if (::getrlimit(RLIMIT_STACK, &limit) == 0)
            stackLimit = limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<int64_t>(std::min<rlim_t>(limit.rlim_cur, INT64_MAX));
        return Plat_LeastMemoryCeilingFor(::sysconf(_SC_NPROCESSORS_ONLN), stackLimit);
    }();
    return least;
}

int64_t Plat_DefaultMemoryCeiling(int64_t machineBytes) {
    const int64_t fourGiB = int64_t{4} << 30;
    const int64_t ceiling = machineBytes > 0 && machineBytes / 2 < fourGiB ? machineBytes / 2 : fourGiB;
    return std::max(ceiling, Plat_LeastMemoryCeiling());
}

int64_t Plat_MachineMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<int64_t>(pages) * pageSize;
}

bool Plat_StartMemoryCeiling(int64_t bytes) {
    if (bytes <= 0 || g_Ceiling.load() > 0) return false;
    g_MainThread = pthread_self();
    g_HaveMainThread = true;
#if defined(VORN_HEAP_HOOKS)
    g_Ceiling = bytes;
    return __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#else
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0) return false;
    // Only the soft limit: a relaunched player sets its own again.
    g_Inherited = limit;
    rlim_t want = static_cast<rlim_t>(bytes);
    if (limit.rlim_max != RLIM_INFINITY && want > limit.rlim_max) want = limit.rlim_max;
    limit.rlim_cur = want;
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) return false;
    g_Ceiling = static_cast<int64_t>(want);
    g_Limited = true;
    g_Reserve = std::malloc(kReserveBytes);
    std::set_new_handler(OnNoMemory);
    return true;
#endif
}

int64_t Plat_MemoryCeiling() { return g_Ceiling.load(); }

void Plat_LiftMemoryCeilingFor(int pid) {
    if (pid > 0 && g_Limited) ::prlimit(static_cast<pid_t>(pid), RLIMIT_DATA, &g_Inherited, nullptr);
}

void Plat_SetMemoryCeilingReport(PlatMemoryReport report) { g_Report = report; }

void Plat_MemoryCeilingReached() {
    if (t_Reporting) {
        // The report itself ran short: what it could not say is said plainly.
        WriteLine("vorn-player: the game needs more memory than the player allows (VORN_MEMORY_MB)\n");
        ::_exit(1);
    }
    if (g_Reached.exchange(true)) {
        // Another thread is reporting; the process ends with it.
        for (;;) ::pause();
    }
    t_Reporting = true;
    std::free(g_Reserve);
    g_Reserve = nullptr;
    const bool mainThread = g_HaveMainThread && pthread_equal(pthread_self(), g_MainThread);
    const int64_t mib = g_Ceiling.load() >> 20;
    if (PlatMemoryReport report = g_Report.load()) {
        report(mib, mainThread);
    } else {
        char line[160];
        std::snprintf(line, sizeof line,
                      "vorn-player: the game needs more memory than the player allows (%lld MiB, VORN_MEMORY_MB)\n",
                      static_cast<long long>(mib));
        WriteLine(line);
    }
    // No destructor runs under the game: a file being written stays under its
    // temporary name, and every file at its own name is whole.
    std::fflush(nullptr);
    ::_exit(1);
}
