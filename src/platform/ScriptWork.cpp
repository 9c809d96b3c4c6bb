#include "platform/ScriptWork.h"

#include <algorithm>
#include <climits>

int g_CommandWorkThisFrame = 0;

namespace {
// Per thread: only the main thread runs commands, so a worker's primitives
// never count and never touch the draw.
thread_local int t_CommandDepth = 0;
}  // namespace

void ScriptWork_Add(uint64_t units) {
    const uint64_t now = static_cast<uint64_t>(std::max(g_CommandWorkThisFrame, 0));
    const uint64_t after = now + std::min<uint64_t>(units, INT_MAX);
    g_CommandWorkThisFrame = static_cast<int>(std::min<uint64_t>(after, INT_MAX / 2));
}

void ScriptWork_Charge(uint64_t units) {
    if (t_CommandDepth > 0) ScriptWork_Add(units);
}

void ScriptWork_ChargeBytes(uint64_t bytes, size_t bytesPerUnit) {
    if (t_CommandDepth <= 0) return;
    ScriptWork_Add(ScriptWork_UnitsOfBytes(bytes, bytesPerUnit));
}

bool ScriptWork_Counting() { return t_CommandDepth > 0; }

ScriptWorkScope::ScriptWorkScope() { ++t_CommandDepth; }
ScriptWorkScope::~ScriptWorkScope() { --t_CommandDepth; }

ScriptWorkPause::ScriptWorkPause() : depth_(t_CommandDepth) { t_CommandDepth = 0; }
ScriptWorkPause::~ScriptWorkPause() { t_CommandDepth = depth_; }
