#include "interpreter/WorkMeter.h"

#include <algorithm>

#include "platform/ScriptWork.h"
#include "shell/GameSystem.h"

int g_InterpWorkBudget = INTERP_WORK_BUDGET;

void Interp_ChargeWork(uint64_t units) { ScriptWork_Add(units); }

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
