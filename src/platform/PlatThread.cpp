#include "platform/PlatThread.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

std::atomic<bool> g_Refuse{false};
std::atomic<uint64_t> g_Refused{0};

// Read at each start, not once: starts are few, and a test may set it.
bool RefusedByEnvironment() {
    const char* v = std::getenv("VORN_NO_THREADS");
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace

bool Plat_StartThread(std::thread& thread, std::function<void()> work) {
    if (g_Refuse.load() || RefusedByEnvironment()) {
        g_Refused.fetch_add(1);
        return false;
    }
    try {
        thread = std::thread(std::move(work));
        return true;
    } catch (const std::system_error&) {
        // No thread (EAGAIN: a thread limit, or no room for its stack).
        g_Refused.fetch_add(1);
        return false;
    }
}

void Plat_RefuseThreadStarts(bool refuse) { g_Refuse.store(refuse); }

uint64_t Plat_RefusedThreadStarts() { return g_Refused.load(); }
