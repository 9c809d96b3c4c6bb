#include "interpreter/WorkMeter.h"

#include <algorithm>

#include "platform/ScriptWork.h"
#include "shell/GameSystem.h"

int g_InterpWorkBudget = INTERP_WORK_BUDGET;

namespace {
Interp_ScriptWork* g_Running = nullptr;
uint64_t g_Frame = 0;
int g_HeldThisFrame = 0;
int g_HeldLastFrame = 0;
// What the other scripts (those not held, and those held by a meter others
// had spent before they began) drew, in the frame under way and in the two
// before it: a script's work may fall in every other frame.
uint64_t g_OthersThisFrame = 0;
uint64_t g_OthersLastFrame = 0;
uint64_t g_OthersFrameBefore = 0;

uint64_t Budget() { return static_cast<uint64_t>(std::max(g_InterpWorkBudget, 1)); }
uint64_t Drawn() { return static_cast<uint64_t>(std::max(g_CommandWorkThisFrame, 0)); }
uint64_t PoolLeft() { return Drawn() >= Budget() ? 0 : Budget() - Drawn(); }
// What the meter keeps for the other scripts: twice what they drew lately,
// half the meter at most.
uint64_t Reserve() { return std::min(2 * std::max(g_OthersLastFrame, g_OthersFrameBefore), Budget() / 2); }
}  // namespace

void Interp_ChargeWork(uint64_t units) { ScriptWork_Add(units); }

void Interp_ChargeBytes(uint64_t bytes, size_t bytesPerUnit) {
    Interp_ChargeWork(ScriptWork_UnitsOfBytes(bytes, bytesPerUnit));
}

uint64_t Interp_ScriptWorkDrawn() {
    if (!g_Running) return 0;
    const uint64_t start = static_cast<uint64_t>(std::max(g_Running->drawStart, 0));
    return Drawn() > start ? Drawn() - start : 0;
}

uint64_t Interp_WorkLeft() {
    if (!g_Running) return PoolLeft();
    if (g_Running->held) return 0;
    const uint64_t budget = Budget();
    const uint64_t reserve = Reserve();
    const uint64_t own = Interp_ScriptWorkDrawn();
    const uint64_t light = std::max<uint64_t>(budget / 1000, 1);
    const uint64_t lightLeft = own >= light ? 0 : light - own;
    const uint64_t pool = g_Running->other ? budget : budget - reserve;
    uint64_t left = std::max(Drawn() >= pool ? 0 : pool - Drawn(), lightLeft);
    if (g_Running->knownSpender) {
        const uint64_t share = std::max<uint64_t>((budget - reserve) / std::max(g_HeldLastFrame, 1), 1);
        left = std::min(left, own >= share ? 0 : share - own);
    }
    return left;
}

bool Interp_WorkSpent() {
    // Asked before every command: the common answer without a division.
    if (g_Running && !g_Running->held && !g_Running->knownSpender &&
        static_cast<uint64_t>(std::max(g_CommandWorkThisFrame, 0)) + Reserve() < Budget())
        return false;
    return Interp_WorkLeft() == 0;
}

void Interp_SpendWork() {
    if (!g_Running) {
        g_CommandWorkThisFrame = std::max(g_CommandWorkThisFrame, g_InterpWorkBudget);
        return;
    }
    if (!g_Running->held) ++g_HeldThisFrame;
    g_Running->held = true;
}

void Interp_BeginFrameWork() {
    g_CommandWorkThisFrame = 0;
    ++g_Frame;
    g_HeldLastFrame = g_HeldThisFrame;
    g_HeldThisFrame = 0;
    g_OthersFrameBefore = g_OthersLastFrame;
    g_OthersLastFrame = g_OthersThisFrame;
    g_OthersThisFrame = 0;
}

void Interp_ResetWorkMeter() {
    g_CommandWorkThisFrame = 0;
    g_HeldThisFrame = g_HeldLastFrame = 0;
    g_OthersThisFrame = g_OthersLastFrame = g_OthersFrameBefore = 0;
    g_Frame += 3;  // no interpreter's marks name a recent frame
}

void Interp_BeginScriptWork(Interp_ScriptWork& work, bool knownSpender, bool other) {
    work.drawStart = g_CommandWorkThisFrame;
    work.knownSpender = knownSpender;
    work.other = other;
    work.held = false;
    work.drewAsOther = false;
    work.outer = g_Running;
    g_Running = &work;
}

void Interp_EndScriptWork(Interp_ScriptWork& work) {
    if (g_Running != &work) return;
    const uint64_t own = Interp_ScriptWorkDrawn();
    const bool spentBefore = static_cast<uint64_t>(std::max(work.drawStart, 0)) + Reserve() >= Budget();
    work.drewAsOther = own > 0 && (!work.held || (spentBefore && !work.knownSpender));
    if (work.drewAsOther) g_OthersThisFrame = std::min(g_OthersThisFrame + own, Budget());
    g_Running = work.outer;
}

Interp_ScriptWork* Interp_RunningScriptWork() { return g_Running; }

uint64_t Interp_WorkFrame() { return g_Frame; }
