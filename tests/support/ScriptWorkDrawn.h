#pragma once
// For tests of what a primitive draws on the frame's work meter
// (platform/ScriptWork.h) as a script's command runs it, and as the engine
// runs it for itself.
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/ScriptWork.h"

// The units `work` draws run inside a command, and outside one.
inline std::pair<uint64_t, uint64_t> ScriptWork_DrawnInsideAndOutside(const std::function<void()>& work) {
    g_CommandWorkThisFrame = 0;
    {
        ScriptWorkScope scope;
        work();
    }
    const uint64_t inside = static_cast<uint64_t>(g_CommandWorkThisFrame);
    g_CommandWorkThisFrame = 0;
    work();
    const uint64_t outside = static_cast<uint64_t>(g_CommandWorkThisFrame);
    g_CommandWorkThisFrame = 0;
    return {inside, outside};
}
