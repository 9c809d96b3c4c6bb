#include "interpreter/WorkMeter.h"

#include <algorithm>

#include "platform/ScriptWork.h"

int g_InterpWorkBudget = INTERP_WORK_BUDGET;
uint64_t g_InterpDiskBudget = FILE_WORK_DISK_BYTES_PER_FRAME;

namespace {
Interp_ScriptWork* g_Running = nullptr;
int64_t g_Frame = 0;
int g_HeldThisFrame = 0;
int g_HeldLastFrame = 0;
// Spenders held before they drew (starved), and the oldest frame any of
// them was last served in, in the frame under way and the one before.
int g_StarvedThisFrame = 0;
int g_StarvedLastFrame = 0;
int64_t g_OldestStarvedThisFrame = 0;
int64_t g_OldestStarvedLastFrame = 0;
// What the other scripts (those not held, and those held by a meter others
// had spent before they began) drew, in the frame under way and in the two
// before it: a script's work may fall in every other frame.
uint64_t g_OthersThisFrame = 0;
uint64_t g_OthersLastFrame = 0;
uint64_t g_OthersFrameBefore = 0;

uint64_t Budget() { return static_cast<uint64_t>(std::max(g_InterpWorkBudget, 1)); }
uint64_t Drawn() { return static_cast<uint64_t>(std::max<int64_t>(g_CommandWorkThisFrame, 0)); }
uint64_t Left(uint64_t limit, uint64_t used) { return used >= limit ? 0 : limit - used; }
// What the meter keeps for the other scripts: twice what they drew lately,
// half the meter at most.
// What a script that is not a known spender may always draw in a frame,
// under the frame's ceiling: a thousandth of the meter for its small
// commands, and one ordinary command of any kind (a file written).
uint64_t Light() {
    const uint64_t budget = Budget();
    return budget / 1000 + INTERP_ORDINARY_COMMAND_UNITS * budget / static_cast<uint64_t>(INTERP_WORK_BUDGET) + 1;
}
uint64_t Reserve() { return std::min(2 * std::max(g_OthersLastFrame, g_OthersFrameBefore), Budget() / 2); }
uint64_t DiskBudget() { return std::max<uint64_t>(g_InterpDiskBudget, 1); }
// True when the spent disk meter holds the running script: a known spender
// at once, another once it has handed the disk its light share.
bool DiskHolds(const Interp_ScriptWork& work) {
    if (g_DiskBytesThisFrame < DiskBudget()) return false;
    return work.knownSpender ||
           Left(g_DiskBytesThisFrame, work.diskStart) >= DiskBudget() / FILE_WORK_DISK_LIGHT_SHARE;
}
}  // namespace

void Interp_ChargeWork(uint64_t units) { ScriptWork_Add(units); }

void Interp_ChargeBytes(uint64_t bytes, size_t bytesPerUnit) {
    Interp_ChargeWork(ScriptWork_UnitsOfBytes(bytes, bytesPerUnit));
}

uint64_t Interp_ScriptWorkDrawn() {
    if (!g_Running) return 0;
    return Left(Drawn(), static_cast<uint64_t>(std::max<int64_t>(g_Running->drawStart, 0)));
}

uint64_t Interp_WorkLeft() {
    const uint64_t budget = Budget();
    if (!g_Running) return Left(budget, Drawn());
    if (g_Running->held || DiskHolds(*g_Running)) return 0;
    const uint64_t drawn = Drawn();
    const uint64_t ceiling = Left(2 * budget, drawn);
    if (ceiling == 0) return 0;
    const uint64_t reserve = Reserve();
    const uint64_t own = Interp_ScriptWorkDrawn();
    if (g_Running->knownSpender) {
        // Its turn comes once the spenders that waited longer have run.
        if (g_StarvedLastFrame > 0 && g_Running->servedFrame > g_OldestStarvedLastFrame) return 0;
        const uint64_t share = std::max<uint64_t>((budget - reserve) / static_cast<uint64_t>(std::max(g_HeldLastFrame, 1)), 1);
        // The spenders before it may each have run past their share by the
        // end of a command: a share more keeps the last one's share whole
        // when commands are small, and the spenders' whole draw near the
        // meter less the reserve when they are large.
        return std::min(Left(budget - reserve + share, drawn), Left(share, own));
    }
    const uint64_t pool = g_Running->other ? budget : budget - reserve;
    return std::min(std::max(Left(pool, drawn), Left(Light(), own)), ceiling);
}

bool Interp_WorkSpent() {
    // Asked before every command: the common answer without a division.
    if (g_Running && !g_Running->held && !g_Running->knownSpender &&
        Drawn() + Reserve() < Budget() && g_DiskBytesThisFrame < DiskBudget())
        return false;
    return Interp_WorkLeft() == 0;
}

void Interp_SpendWork() {
    if (!g_Running) {
        g_CommandWorkThisFrame = std::max<int64_t>(g_CommandWorkThisFrame, g_InterpWorkBudget);
        return;
    }
    if (!g_Running->held) ++g_HeldThisFrame;
    g_Running->held = true;
}

void Interp_BeginFrameWork() {
    g_CommandWorkThisFrame = 0;
    g_DiskBytesThisFrame = 0;
    ++g_Frame;
    g_HeldLastFrame = g_HeldThisFrame;
    g_HeldThisFrame = 0;
    g_StarvedLastFrame = g_StarvedThisFrame;
    g_OldestStarvedLastFrame = g_OldestStarvedThisFrame;
    g_StarvedThisFrame = 0;
    g_OthersFrameBefore = g_OthersLastFrame;
    g_OthersLastFrame = g_OthersThisFrame;
    g_OthersThisFrame = 0;
}

void Interp_ResetWorkMeter() {
    g_CommandWorkThisFrame = 0;
    g_DiskBytesThisFrame = 0;
    g_HeldThisFrame = g_HeldLastFrame = 0;
    g_StarvedThisFrame = g_StarvedLastFrame = 0;
    g_OthersThisFrame = g_OthersLastFrame = g_OthersFrameBefore = 0;
    g_Frame += 3;  // no interpreter's marks name a recent frame
}

void Interp_BeginScriptWork(Interp_ScriptWork& work, bool knownSpender, bool other, int64_t servedFrame) {
    work.drawStart = g_CommandWorkThisFrame;
    work.diskStart = g_DiskBytesThisFrame;
    work.knownSpender = knownSpender;
    work.other = other;
    work.held = false;
    work.drewAsOther = false;
    work.starved = false;
    work.servedFrame = servedFrame;
    work.outer = g_Running;
    g_Running = &work;
}

void Interp_EndScriptWork(Interp_ScriptWork& work) {
    if (g_Running != &work) return;
    const uint64_t own = Interp_ScriptWorkDrawn();
    const bool spentBefore = static_cast<uint64_t>(std::max<int64_t>(work.drawStart, 0)) + Reserve() >= Budget();
    work.drewAsOther = own > 0 && (!work.held || (spentBefore && !work.knownSpender));
    if (work.drewAsOther) g_OthersThisFrame = std::min(g_OthersThisFrame + own, Budget());
    // A run held before it drew began no command: it waits for its turn.
    // (Its commands that drew nothing ran while the draw stood where it was
    // when the run began, so nothing held it before they ran.)
    work.starved = work.held && own == 0;
    if (work.starved) {
        g_OldestStarvedThisFrame =
            g_StarvedThisFrame == 0 ? work.servedFrame : std::min(g_OldestStarvedThisFrame, work.servedFrame);
        ++g_StarvedThisFrame;
    }
    g_Running = work.outer;
}

Interp_ScriptWork* Interp_RunningScriptWork() { return g_Running; }

int64_t Interp_WorkFrame() { return g_Frame; }
