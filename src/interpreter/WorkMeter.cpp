#include "interpreter/WorkMeter.h"

#include <algorithm>

#include "shell/GameSystem.h"

int g_InterpWorkBudget = INTERP_WORK_BUDGET;

void Interp_ChargeWork(uint64_t units) {
    // Kept below the top of an int whatever is charged.
    const uint64_t now = static_cast<uint64_t>(std::max(g_CommandWorkThisFrame, 0));
    const uint64_t after = now + std::min<uint64_t>(units, INT32_MAX);
    g_CommandWorkThisFrame = static_cast<int>(std::min<uint64_t>(after, INT32_MAX / 2));
}

void Interp_ChargeBytes(uint64_t bytes, size_t bytesPerUnit) {
    const uint64_t per = std::max<size_t>(bytesPerUnit, 1);
    Interp_ChargeWork(bytes / per + (bytes % per != 0 ? 1 : 0));
}

uint64_t Interp_WorkLeft() {
    if (g_CommandWorkThisFrame >= g_InterpWorkBudget) return 0;
    return static_cast<uint64_t>(g_InterpWorkBudget - g_CommandWorkThisFrame);
}

bool Interp_WorkSpent() { return g_CommandWorkThisFrame >= g_InterpWorkBudget; }

void Interp_SpendWork() { g_CommandWorkThisFrame = std::max(g_CommandWorkThisFrame, g_InterpWorkBudget); }
