#include "platform/ScriptWork.h"

#include <algorithm>
#include <cstdint>

int64_t g_CommandWorkThisFrame = 0;
uint64_t g_DiskBytesThisFrame = 0;

namespace {
// Per thread: only the main thread runs commands, so a worker's primitives
// never count and never touch the draw.
thread_local int t_CommandDepth = 0;
}  // namespace

void ScriptWork_Add(uint64_t units) {
    // A charge is a size times a rate: far below 2^62 for any size memory
    // holds, and so is a frame's sum of them (the meter stops each script
    // near its allowance). The bound only keeps a wild caller from wrapping.
    constexpr uint64_t kTop = uint64_t{1} << 62;
    const uint64_t now = static_cast<uint64_t>(std::max<int64_t>(g_CommandWorkThisFrame, 0));
    g_CommandWorkThisFrame = static_cast<int64_t>(std::min(now + std::min(units, kTop), kTop));
}

void ScriptWork_Charge(uint64_t units) {
    if (t_CommandDepth > 0) ScriptWork_Add(units);
}

void ScriptWork_ChargeBytes(uint64_t bytes, size_t bytesPerUnit) {
    if (t_CommandDepth <= 0) return;
    ScriptWork_Add(ScriptWork_UnitsOfBytes(bytes, bytesPerUnit));
}

bool ScriptWork_Counting() { return t_CommandDepth > 0; }

void ScriptWork_HandToDisk(uint64_t bytes) {
    // Saturates like the draw: no frame's writes come near the top.
    if (t_CommandDepth > 0) g_DiskBytesThisFrame += std::min(bytes, UINT64_MAX - g_DiskBytesThisFrame);
}

ScriptWorkScope::ScriptWorkScope() { ++t_CommandDepth; }
ScriptWorkScope::~ScriptWorkScope() { --t_CommandDepth; }

ScriptWorkPause::ScriptWorkPause() : depth_(t_CommandDepth) { t_CommandDepth = 0; }
ScriptWorkPause::~ScriptWorkPause() { t_CommandDepth = depth_; }
