// Flow control of the dispatcher (branch cases, loops, waits, end of script)
// and the small commands it carries out itself.
#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/DebugText.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace {
// Takes the plain loop end 498 and the linked ones (498000 and 498001 lie in the range), so
// BreakLoop finds the end in lists both before and after the pre-link pass.
bool IsLoopEnd(int32_t code) { return code == 498 || (code >= 498000 && code <= 498999); }

// An interpreter with no list yields a static empty list, so the scans below run no steps instead
// of reading through a null pointer.
const std::vector<EventCommand>& ListOf(const Game_Interpreter& in) {
    static const std::vector<EventCommand> kNone;
    const auto* list = in.CommandList();
    return list ? *list : kNone;
}

// Moves line back to the nearest earlier command with the given indent (the
// loop head); false when there is none.
bool BackToIndent(Game_Interpreter& in, int indent) {
    const auto& list = ListOf(in);
    const int from = std::min<int>(in.line, static_cast<int>(list.size())) - 1;
    for (int i = from; i >= 0; --i)
        if (list[i].indent == indent) {
            Interp_ChargeWork(Interp_LineUnits(static_cast<uint64_t>(from - i + 1), list.size()));
            // Line is left on the head itself, so the first command of the body runs next.
            in.line = i;
            return true;
        }
    Interp_ChargeWork(Interp_LineUnits(static_cast<uint64_t>(std::max(from + 1, 0)), list.size()));
    return false;
}

// Each stack is popped on its own check, so popping when the stacks are empty does nothing.
void PopLoop(Game_Interpreter& in) {
    if (!in.loopIndents.empty()) in.loopIndents.pop_back();
    if (!in.loopCounts.empty()) in.loopCounts.pop_back();
}

// Commands run with no current command count as indent 0.
int Indent(const Game_Interpreter& in) { return in.currentCommand ? in.currentCommand->indent : 0; }

// branchResults holds, for each indent, the case chosen by the branch at that indent. A match
// writes -100 to it, so the later cases of that branch no longer match.
bool CaseMatches(Game_Interpreter& in) {
    int& result = in.branchResults[Indent(in)];
    if (result != in.Arg(1)) return false;
    result = -100;
    return true;
}

bool Case(Game_Interpreter& in) {
    const auto& jt = in.currentCommand->jumpTargets;
    // When the pass wrote 2 into jumpTargets[0], the case jumps to jumpTargets[1] without testing.
    // Storing target-1 makes the target the next command run.
    if (!jt.empty() && jt[0] == 2 && jt.size() > 1) {
        in.line = jt[1] - 1;
        return true;
    }
    if (CaseMatches(in)) return true;
    // A case that does not match jumps to its linked target, or scans for the next command at its
    // indent when it has none.
    if (jt.size() > 1) in.line = jt[1] - 1;
    else in.SkipToSameIndent();
    return true;
}

bool PlainCase(Game_Interpreter& in) {
    if (!CaseMatches(in)) in.SkipToSameIndent();
    return true;
}

// Clears the branch's slot, so a later branch at the same indent starts with no case chosen.
bool BranchEnd(Game_Interpreter& in) {
    in.branchResults[Indent(in)] = -100;
    return true;
}

bool LoopStart(Game_Interpreter& in) {
    in.loopIndents.push_back(Indent(in));
    in.loopCounts.push_back(INTERP_ENDLESS_LOOP);
    return true;
}

bool CountedLoopStart(Game_Interpreter& in) {
    in.loopIndents.push_back(Indent(in));
    const int64_t n = in.ReadIntArg(in.Arg(1));
    // Stores the repeats left after the first pass. For n = 3 it stores 2, and LoopEnd jumps back
    // at 2 and 1 and pops at 0, so the body runs 3 times. The clamp keeps n - 1 from going below
    // INT32_MIN.
    in.loopCounts.push_back(static_cast<int>(std::max<int64_t>(n - 1, INT32_MIN)));
    // A count of 0 or less skips the body, and BreakLoop also pops the entry just pushed.
    if (in.ReadIntArg(in.Arg(1)) <= 0) in.BreakLoop();
    return true;
}

bool LoopEnd(Game_Interpreter& in) {
    // With no loop open, or no repeats left, the end pops the loop and the script carries on past
    // it.
    if (in.loopCounts.empty() || in.loopCounts.back() <= 0) {
        PopLoop(in);
        return true;
    }
    --in.loopCounts.back();
    // Without a head at this indent (a damaged list) the loop is left.
    if (!BackToIndent(in, Indent(in))) PopLoop(in);
    return true;
}

bool ContinueLoop(Game_Interpreter& in) {
    // With no repeats left, continuing would be the same as leaving, so it breaks out to the
    // loop's end.
    if (!in.loopCounts.empty() && in.loopCounts.back() <= 0) {
        in.BreakLoop();
        return true;
    }
    if (in.loopIndents.empty() || in.loopCounts.empty()) return true;
    --in.loopCounts.back();
    // Jumps to the head of the innermost loop, whose indent is on loopIndents. This may differ
    // from the current command's indent.
    if (!BackToIndent(in, in.loopIndents.back())) PopLoop(in);
    return true;
}

bool Break(Game_Interpreter& in) {
    in.BreakLoop();
    return true;
}

bool Wait(Game_Interpreter& in) {
    // A negative wait becomes 0. RunPasses takes g_FramesPerUpdate off waitFrames on each frame it
    // is positive.
    in.waitFrames = in.ReadIntArg(in.Arg(1)) < 0 ? 0 : in.ReadIntArg(in.Arg(1));
    return true;
}

bool EndEvent(Game_Interpreter& in) {
    in.EndRun();
    return true;
}

bool ReturnToTitle(Game_Interpreter& in) {
    // RunPasses stops at the scene state SCENE_RESTART, so no later command runs after this.
    g_System.sceneState = SCENE_RESTART;
    g_Variables.SetSystemVar(120, 2);
    in.EndRun();
    return true;
}

void ReportMissingCommonEvent(int number) {
    // Reports only in test play, and the reservation is dropped either way.
    if (!g_TestPlay) return;
    Err_Report(true, Msg_Translate("【テストプレイ専用エラー】"),
               Fmt_Format(Msg_Translate("存在しないコモンEv%dを呼び出そうとしました"), number), "");
}

bool ReserveEvent(Game_Interpreter& in) {
    const int32_t v = in.ReadIntArg(in.Arg(1));
    const int64_t count = static_cast<int64_t>(g_CommonEvents.size());
    if (v >= 600000) {
        if (count == 0) return true;
        // Picks a common event relative to this one, clamped to the store. With commonEventId 5, v
        // = 600102 gives 7, and v = 600000 gives -95, which is clamped to 0.
        const int64_t i = std::clamp<int64_t>(int64_t{in.commonEventId} + v - 600100, 0, count - 1);
        g_System.reservedCommonEvent = static_cast<int>(i);
    } else if (v >= 500000) {
        // A reservation of a common event that does not exist would start nothing.
        if (v - 500000 >= count) ReportMissingCommonEvent(v - 500000);
        else g_System.reservedCommonEvent = v - 500000;
    } else {
        // Any other value names a map event. It is only marked to start if it exists, the page
        // number in Arg(2) is below its page count, its page has commands and it is not erased.
        // StartNextEvent then picks it up.
        const auto& svc = g_InterpServices;
        const int index = svc.findEventIndex ? svc.findEventIndex(v) : -1;
        if (index < 0) return true;
        const int pages = svc.eventPageCount ? svc.eventPageCount(index) : 0;
        if (in.ReadIntArg(in.Arg(2)) >= pages) return true;
        const auto* commands = svc.eventCommands ? svc.eventCommands(index) : nullptr;
        if (!commands || commands->empty()) return true;
        if (svc.eventErased && svc.eventErased(index)) return true;
        if (svc.setEventStartRequested) svc.setEventStartRequested(index, true);
    }
    return true;
}

bool CloseChoices(Game_Interpreter&) {
    g_System.closeChoicesFlag = 1;
    return true;
}

bool CloseMessage(Game_Interpreter&) {
    g_System.closeMessageFlag = 1;
    return true;
}

bool ClearDebugText(Game_Interpreter&) {
    if (g_DebugWindowOpen) {
        g_DebugText.clear();
        g_DebugTextChanged = 1;
    }
    return true;
}

bool Speech(Game_Interpreter&) {
    Err_Report(true,
               Msg_Translate("【合成音声】＜エラー＞ Vorn RPGエディターVer2.00より、合成音声機能は使用できなくなりました。"),
               Msg_Translate("この処理は実行されません。"), Interp_DescribeLocation());
    return true;
}

bool TransitionImage(Game_Interpreter& in) {
    const int image = in.Arg(1);
    // With four or more int args, the time is read from Arg(3) through ReadIntArg. Otherwise it is
    // the low 16 bits of Arg(2), and bit 16 of Arg(2) is the hold flag. For example, Arg(2) =
    // 0x1001E gives time 30 and hold 1.
    const int time = in.currentCommand->intArgs.size() >= 4 ? in.ReadIntArg(in.Arg(3)) : (in.Arg(2) & 0xFFFF);
    const uint8_t hold = (in.Arg(2) >> 16) & 1;
    // A registered transitionSetup takes over. Otherwise the values are left on g_Screen.
    if (g_CmdServices.transitionSetup) {
        g_CmdServices.transitionSetup(image, time, hold != 0);
        return true;
    }
    g_Screen.transitionImage = image;
    g_Screen.transitionFrames = time;
    g_Screen.transitionHold = hold;
    return true;
}

bool PrepareTransition(Game_Interpreter&) {
    // Gives false while a message window is shown or a transition is running.
    if (g_System.messageWindowShown || g_System.transitionRunning) return false;
    return g_CmdServices.transitionPrepare ? g_CmdServices.transitionPrepare() : true;
}

// The frame as last drawn (the back buffer holds it until this turn draws)
// into the still image, made or remade at the size of the screen.
void CaptureStillScreen() {
    int& still = g_System.stillScreen;
    int w = 0, h = 0;
    // A still image whose size can't be read, or no longer matches the screen, is deleted and then
    // made again below.
    if (still >= 0 && (KitGraph_GetSize(still, &w, &h) != 0 || w != g_ScreenWidth || h != g_ScreenHeight)) {
        KitHandle_Delete(still);
        still = -1;
    }
    if (still < 0) still = KitGraph_CreateScreen(g_ScreenWidth, g_ScreenHeight, 0);
    // If the screen image can't be made, nothing is captured.
    if (still < 0) return;
    const int target = KitScreen_GetDrawTarget();
    // The draw target is switched for the capture and then put back, so later drawing goes where
    // it went before.
    KitScreen_SetDrawTarget(-2);
    KitGraph_CaptureScreen(0, 0, g_ScreenWidth, g_ScreenHeight, still);
    KitScreen_SetDrawTarget(target);
}

bool FreezeScreen(Game_Interpreter&) {
    g_Screen.drawScene = 0;
    CaptureStillScreen();  // shown in place of the scene until command 178
    return true;
}

bool LiveDrawing(Game_Interpreter&) {
    g_Screen.drawScene = 1;
    return true;
}

bool WaitAllMoves(Game_Interpreter& in) {
    // RunPasses clears this once no forced route is left.
    in.waitAllMoves = 1;
    return true;
}

bool MoveDuringEventsOn(Game_Interpreter&) {
    g_Screen.moveDuringEvents = 1;
    return true;
}

bool MoveDuringEventsOff(Game_Interpreter&) {
    g_Screen.moveDuringEvents = 0;
    return true;
}

bool Nothing(Game_Interpreter&) { return true; }
}  // namespace

bool Game_Interpreter::SkipToSameIndent() {
    const auto& list = ListOf(*this);
    const int indent = currentCommand ? currentCommand->indent : 0;
    const int size = static_cast<int>(list.size());
    // The lines looked at go on the frame's work meter (an unlinked list's
    // blocks may be long).
    const int from = std::max(line + 1, 0);
    for (int i = from; i < size; ++i)
        if (list[i].indent == indent) {
            Interp_ChargeWork(Interp_LineUnits(static_cast<uint64_t>(i - from + 1), list.size()));
            line = i - 1;
            return true;
        }
    Interp_ChargeWork(Interp_LineUnits(static_cast<uint64_t>(std::max(size - from, 0)), list.size()));
    // No such command: the list's end command runs next.
    line = std::max(size - 2, line);
    return true;
}

// Finds the end of the innermost loop: the first loop-end command after the current line at the
// loop's indent, never checking the list's last command. Line is set on that end and the loop is
// popped, so the command after the end runs next. When no end is found, line and the stacks are
// left as they were.
void Game_Interpreter::BreakLoop() {
    if (loopIndents.empty()) return;
    const int k = loopIndents.back();
    const auto& list = ListOf(*this);
    const int last = static_cast<int>(list.size()) - 1;
    const int from = std::max(line + 1, 0);
    for (int i = from; i < last; ++i) {
        if (IsLoopEnd(list[i].Code()) && list[i].indent == k) {
            Interp_ChargeWork(Interp_LineUnits(static_cast<uint64_t>(i - from + 1), list.size()));
            PopLoop(*this);
            line = i;
            return;
        }
    }
    Interp_ChargeWork(Interp_LineUnits(static_cast<uint64_t>(std::max(last - from, 0)), list.size()));
}

// Binds each code to its handler. Codes 103, 212, 1000, 1001 and 1002 share Nothing. 401 and 420
// go through Case, which can follow a linked jump, and 402 and 421 through PlainCase, which always
// scans.
void Interp_RegisterFlowCommands() {
    Interp_RegisterCommand(103, Nothing, CMD_NEXT);
    Interp_RegisterCommand(104, CloseChoices, CMD_TRUE);
    Interp_RegisterCommand(105, CloseMessage, CMD_TRUE);
    Interp_RegisterCommand(107, ClearDebugText, CMD_NEXT);
    Interp_RegisterCommand(141, Speech, CMD_NEXT);
    Interp_RegisterCommand(160, TransitionImage, CMD_TRUE);
    Interp_RegisterCommand(161, PrepareTransition, CMD_RESULT);
    Interp_RegisterCommand(170, LoopStart, CMD_NEXT);
    Interp_RegisterCommand(171, Break, CMD_NEXT);
    Interp_RegisterCommand(172, EndEvent, CMD_TRUE);
    Interp_RegisterCommand(174, ReturnToTitle, CMD_TRUE);
    Interp_RegisterCommand(176, ContinueLoop, CMD_NEXT);
    Interp_RegisterCommand(177, FreezeScreen, CMD_TRUE);
    Interp_RegisterCommand(178, LiveDrawing, CMD_TRUE);
    Interp_RegisterCommand(179, CountedLoopStart, CMD_NEXT);
    Interp_RegisterCommand(180, Wait, CMD_TRUE);
    Interp_RegisterCommand(202, WaitAllMoves, CMD_TRUE);
    Interp_RegisterCommand(211, ReserveEvent, CMD_TRUE);
    Interp_RegisterCommand(212, Nothing, CMD_NEXT);
    Interp_RegisterCommand(230, MoveDuringEventsOn, CMD_TRUE);
    Interp_RegisterCommand(231, MoveDuringEventsOff, CMD_TRUE);
    Interp_RegisterCommand(401, Case, CMD_NEXT);
    Interp_RegisterCommand(402, PlainCase, CMD_NEXT);
    Interp_RegisterCommand(420, Case, CMD_NEXT);
    Interp_RegisterCommand(421, PlainCase, CMD_NEXT);
    Interp_RegisterCommand(498, LoopEnd, CMD_NEXT);
    Interp_RegisterCommand(499, BranchEnd, CMD_NEXT);
    Interp_RegisterCommand(1000, Nothing, CMD_NEXT);
    Interp_RegisterCommand(1001, Nothing, CMD_NEXT);
    Interp_RegisterCommand(1002, Nothing, CMD_TRUE);
}
