// Commands that change which script runs and where: erase an event, end the
// game, force a move route, call common events and event pages, jump to
// labels, and call common events by name from ".common" files.
#include "interpreter/CmdEventControl.h"

#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/EventCommand.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/LabelSearch.h"
#include "interpreter/PreLink.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "platform/Format.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace {
// Codes below this name a map event whose page command 210 calls; from here up, the code less this
// base names a common event, so 500012 calls common event 12.
constexpr int kCommonCallBase = 500000;
// From this base a code is relative to the calling common event, with 600100 meaning the caller
// itself. For example, caller 7 with 600098 calls common event 5, clamped to the existing events.
constexpr int kRelativeCallBase = 600000;
// Once the caller's depth passes this, command 210 refuses the call, while command 300 only
// reports it.
constexpr int kMaxCallDepth = 500;
// A common self variable's code is this base plus the event times 100 plus the slot. Number
// arguments go to slots 0 upward and texts to 5 upward, so number 2 of common event 3 is 15000302.
constexpr int kCommonSelfBase = 15000000;
// Flag bit of command 300 that asks for its name to be expanded before the lookup.
constexpr int32_t kFlagExpandName = 1 << 8;
// Flag bit that asks for the called event's return value.
constexpr int32_t kFlagWantsReturn = 1 << 24;

// Codes are computed in 64 bits and saturated here, so an event index times 100 beyond the 32-bit
// range gives INT32_MAX instead of wrapping.
int32_t ToCode(int64_t code) { return static_cast<int32_t>(std::clamp<int64_t>(code, INT32_MIN, INT32_MAX)); }
int CommonEventCount() { return static_cast<int>(g_CommonEvents.size()); }

std::string Expand(Game_Interpreter& in, const std::string& text, int scanMode = 0) {
    return Cmd_ExpandCodes(text, in.eventId, in.commonEventId, in.mapId, scanMode);
}


// ------------------------------------------------------------ calls

// The caller's one child, fresh, with no return value pending yet.
Game_Interpreter& AdoptChild(Game_Interpreter& in) {
    // Any earlier child is dropped and the return pair cleared, so a finished call's return cannot
    // be taken for this one.
    in.children.clear();
    in.children.emplace_back();
    in.returnTarget = 0;
    in.returnSource = 0;
    Game_Interpreter& child = in.children.front();
    // The returned reference lives in the caller's children and stays valid until that vector
    // changes.
    child.parent = &in;
    child.isParallel = in.isParallel;
    return child;
}

// Arguments in, the child, and the return value of a call of common event ce
// (commands 210 and 300 share them).
void CallCommonEvent(Game_Interpreter& in, int ce) {
    // The flags pack n numbers in bits 0-3, m texts in bits 4-7 and literal marks in bits 12-19.
    // Flags 0x1023 give n 3 and m 2: numbers come from Arg(3..5), text 0 from StringArg(1), and
    // text 1 from the variable coded in Arg(7).
    const int32_t flags = in.Arg(2);
    const int n = flags & 15;
    const int m = (flags >> 4) & 15;
    for (int k = 0; k < n; ++k)
        g_Variables.WriteInt(ToCode(kCommonSelfBase + int64_t{ce} * 100 + k), in.ReadIntArg(in.Arg(3 + static_cast<size_t>(k))));
    for (int k = 0; k < m; ++k) {
        // Only the first eight texts have a literal bit; any later text is read from a variable
        // code.
        const bool literal = k < 8 && (flags >> (12 + k)) & 1;
        std::string text = literal ? Expand(in, in.StringArg(1 + static_cast<size_t>(k)))
                                   : in.ReadStringArg(in.Arg(3 + static_cast<size_t>(n + k)));
        g_Variables.WriteString(ToCode(kCommonSelfBase + 5 + int64_t{ce} * 100 + k), nullptr, std::move(text));
    }

    // Arguments are written before the child starts, so its self variables already hold them at
    // its first line.
    Game_Interpreter& child = AdoptChild(in);
    child.StartCommonEventRun(ce, in.eventId);
    child.callDepth = in.callDepth + 1;
    child.isMain = in.isMain;

    const int32_t slot = g_CommonEvents[static_cast<size_t>(ce)].returnSlot;
    // Nothing is returned unless the flag asks for it and the called event has a slot, where -1
    // means none.
    if (!(flags & kFlagWantsReturn) || slot == -1) return;
    // The target code follows the n number codes and m text codes; self-variable shortcuts become
    // full codes of the caller.
    int32_t t = in.Arg(3 + static_cast<size_t>(n + m));
    if (t >= 1600000 && t <= 1699999) {
        // This is the caller's common self variable: with caller 4, 1600012 becomes 15000412.
        t = ToCode(kCommonSelfBase + int64_t{in.commonEventId} * 100 + t % 100);
    } else if (t >= 1100000 && t <= 1199999) {
        // A map self variable needs a calling map event. Without one, the error is reported and no
        // return is set up, though the child has already started.
        if (in.eventId == -1) {
            Err_Report(true,
                       Fmt_Format(Msg_Translate("マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"), t),
                       Interp_DescribeLocation(), "");
            return;
        }
        // With event 5, 1100003 gives 1000053.
        t = ToCode(1000000 + int64_t{in.eventId} * 10 + t % 10);
    } else if (t >= 9190000 && t <= 9199999) {
        // With event 5, 9190007 gives 9100057.
        t = ToCode(9100000 + int64_t{in.eventId} * 10 + t % 10);
    }
    // The caller keeps the pair: the source is the called event's self variable at its return
    // slot, and the target is the resolved code.
    in.returnSource = ToCode(kCommonSelfBase + int64_t{ce} * 100 + slot);
    in.returnTarget = t;
}

// Runs a map event's page as the child. A v of -1 means this event, and a negative page takes the
// event's list from eventCommands. A missing service counts as no event.
void CallPage(Game_Interpreter& in, int32_t v) {
    const auto& svc = g_InterpServices;
    const int32_t id = v == -1 ? in.eventId : v;
    const int32_t page = in.ReadIntArg(in.Arg(2));
    const int index = id >= 0 && svc.findEventIndex ? svc.findEventIndex(id) : -1;
    const int pages = index >= 0 && svc.eventPageCount ? svc.eventPageCount(index) : 0;
    // An unknown event, or a page past the last, calls nothing; test play reports it, showing the
    // page counted from 1.
    if (index < 0 || page >= pages) {
        if (g_TestPlay)
            Err_Report(true, Msg_Translate("【テストプレイ専用エラー】"),
                       Fmt_Format(Msg_Translate("存在しないマップEv%d,ページ%dを呼び出そうとしました"), in.ReadIntArg(in.Arg(1)),
                                  ToCode(int64_t{in.ReadIntArg(in.Arg(2))} + 1)),
                       "");
        return;
    }
    const std::vector<EventCommand>* list = nullptr;
    if (page < 0) list = svc.eventCommands ? svc.eventCommands(index) : nullptr;
    else list = g_CmdServices.eventPageCommands ? g_CmdServices.eventPageCommands(index, page) : nullptr;
    // An empty list gets an end command, so the run ends at its first line.
    AdoptChild(in).StartOwnRun(list ? *list : std::vector<EventCommand>(), id, -1);
}

}  // namespace

bool Cmd_EraseEvent(Game_Interpreter& in) {
    // Arg(1) as written decides the path. Zero or more names the event to erase (read through
    // ReadIntArg) and the run moves on; a negative value erases this event and ends the run.
    const int32_t written = in.Arg(1);
    const int32_t t = in.ReadIntArg(written);
    const int32_t fade = std::max(in.ReadIntArg(in.Arg(2)), 0);
    auto erase = [fade](int id) { return g_CmdServices.eraseEvent && g_CmdServices.eraseEvent(id, fade); };
    if (written >= 0) {
        erase(t);
        in.line += 1;
        return false;
    }
    if (in.eventId >= 0) {
        // If the map has changed since this run began, its event id belongs to another map, so
        // nothing is erased.
        if (in.mapId != Interp_CurrentMapId()) {
            in.EndRun();
            return false;
        }
        erase(in.eventId);
        in.EndRun();
        // Only the main interpreter at call depth 0 goes on to start the next event.
        if (in.isMain && in.callDepth == 0) in.StartNextEvent();
        return false;
    }
    // A common event run without a map event cannot erase itself. The error is reported and the
    // line skipped, as happens for a run with neither id.
    if (in.commonEventId >= 0)
        Err_Report(true, Msg_Translate("【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。"),
                   Interp_DescribeLocation(), "");
    in.line += 1;
    return false;
}

bool Cmd_EndGame(Game_Interpreter& in) {
    // The scene loop sees the state and shuts down once the frame has unwound.
    g_System.sceneState = SCENE_EXIT;
    in.EndRun();
    return true;
}

bool Cmd_SetMoveRoute(Game_Interpreter& in) {
    const int32_t written = in.Arg(1);
    const int who = in.FindCharacter(written);
    if (who == INTERP_NO_CHARACTER) return true;
    // A character of 0 or more is refreshed through refreshEvent before the route is given.
    if (who >= 0 && g_CmdServices.refreshEvent) g_CmdServices.refreshEvent(who);
    const EventCommand& cmd = *in.currentCommand;
    if (cmd.moveRoutes.empty()) return true;
    const MoveRoute& route = cmd.moveRoutes[0];
    // Route flag bit 4 makes the interpreter wait on this character, stored as the code as
    // written.
    if (route.routeFlags & 4) in.waitRouteOf = written;
    MoveRoute resolved = route;
    if (g_GameData.Value(VAL_DATA_VERSION) >= 230) {
        // Self-variable shortcuts in the arguments name the moved character's event.
        const int ownEvent = in.eventId;
        // The moved character borrows the interpreter's event id while arguments are read, and the
        // id is restored afterwards.
        in.eventId = who;
        for (MoveCommand& mc : resolved.commands) {
            // Commands 28 and 55 keep their first argument raw and read every other argument
            // twice, so a variable holding another code yields that code's value.
            const bool keepFirst = mc.code == 28 || mc.code == 55;
            for (size_t j = 0; j < mc.args.size(); ++j) {
                if (keepFirst && j == 0) continue;
                mc.args[j] = in.ReadIntArg(mc.args[j]);
                if (keepFirst) mc.args[j] = in.ReadIntArg(mc.args[j]);
            }
        }
        in.eventId = ownEvent;
    }
    // Whether system variable 50 is non-zero is passed as the last argument.
    if (g_CmdServices.forceMoveRoute) g_CmdServices.forceMoveRoute(who, resolved, g_Variables.GetSystemVar(50) != 0);
    return true;
}

bool Cmd_CallEvent(Game_Interpreter& in) {
    // Read as 64 bits so the relative arithmetic below cannot overflow.
    int64_t v = in.ReadIntArg(in.Arg(1));
    if (v < kCommonCallBase) {
        CallPage(in, static_cast<int32_t>(v));
        return true;
    }
    const int count = CommonEventCount();
    if (v >= kRelativeCallBase) {
        // With no common events the index is 0, which the next check sends down the missing-event
        // path.
        const int64_t ce = count == 0 ? 0 : std::clamp<int64_t>(in.commonEventId + v - 600100, 0, count - 1);
        v = ce + kCommonCallBase;
    }
    // Only the remainder counts, so 1000012 also calls event 12.
    const int ce = static_cast<int>(v % kCommonCallBase);
    if (ce >= count) {
        if (g_TestPlay)
            Err_Report(true, Msg_Translate("【テストプレイ専用エラー】"),
                       Fmt_Format(Msg_Translate("存在しないコモンEv%dを呼び出そうとしました"), in.ReadIntArg(in.Arg(1)) % kCommonCallBase),
                       "");
        return true;
    }
    // Past 500 levels the call is refused and reported with the event's number and name.
    if (in.callDepth > kMaxCallDepth) {
        Err_Report(true, Msg_Translate("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。"),
                   Fmt_Format(Msg_Translate("コモンイベント %d [%s]"), ce, g_CommonEvents[static_cast<size_t>(ce)].name.c_str()),
                   Interp_DescribeLocation());
        return true;
    }
    CallCommonEvent(in, ce);
    return true;
}

bool Cmd_JumpToLabel(Game_Interpreter& in) { return Interp_JumpToLabel(in); }

bool Cmd_CallEventByName(Game_Interpreter& in) {
    std::string name = in.StringArg(0);
    // The name is expanded in scan mode 1, and only when flag bit 8 is set.
    if (in.Arg(2) & kFlagExpandName) name = Expand(in, name, 1);
    int ce = -1;
    // Any name containing ".common" is treated as a file to load, and only the main interpreter
    // may load one.
    if (name.find(".common") != std::string::npos) {
        if (!in.isMain) {
            Err_Report(true, Msg_Translate("【エラー】並列イベント中では.commonファイルの読み込みはできません。"),
                       Interp_DescribeLocation(), "");
            return true;
        }
        if (g_TestPlay)
            Err_Report(true, Msg_Translate("【テストプレイ専用メッセージ】.commonファイル読み込み機能は2.00でサポート対象外になりました。"),
                       Msg_Translate("正常動作は保証できませんのでご了承ください"), Interp_DescribeLocation());
        // Keyed by the name as given: two spellings of one file load it
        // twice, each copy within the budget of the game's data.
        const auto loaded = g_LoadedCommonFiles.find(name);
        // Holds the first new index on a fresh load, or -1 when the file was loaded before.
        int added = -1;
        if (loaded != g_LoadedCommonFiles.end()) {
            ce = loaded->second;
        } else {
            const int first = CommonEventCount();
            // The loader refuses paths that leave the game folder and names
            // that are not ".common" files.
            const int read = CommonEvent_LoadExtraFile(name, first);
            // A file not found (or refused) calls nothing; only a damaged or
            // too large one has told of itself.
            if (read < 0) return true;
            const size_t total = g_CommonEvents.size();
            // The common self-variable stores grow to cover the appended events and never shrink.
            g_Variables.commonSelfInts.resize(std::max(total, g_Variables.commonSelfInts.size()),
                                              std::vector<int32_t>(VAR_COMMON_SELF_INTS, 0));
            g_Variables.commonSelfStrings.resize(std::max(total, g_Variables.commonSelfStrings.size()),
                                                 std::vector<std::string>(VAR_COMMON_SELF_STRINGS));
            g_LoadedCommonFiles[name] = first;
            // New names overwrite existing entries, so a file's event shadows an older one of the
            // same name in later name calls.
            for (int i = first; i < first + read && static_cast<size_t>(i) < total; ++i)
                g_CommonEventNameMap[g_CommonEvents[static_cast<size_t>(i)].name] = i;
            // The file's first event is the one called.
            ce = first;
            added = first;
        }
        // Interpreters find their common event's list by index, so only the
        // command being run needs pointing again into the grown store.
        const std::vector<EventCommand>* list = in.CommandList();
        if (list && in.line >= 0 && static_cast<size_t>(in.line) < list->size())
            in.currentCommand = &(*list)[static_cast<size_t>(in.line)];
        // Only what this load appended is linked: linking every event again
        // at each load made a game's loads cost the square of their number.
        if (added >= 0) Interp_PrelinkAddedCommonEvents(static_cast<size_t>(added));
    } else {
        const auto found = g_CommonEventNameMap.find(name);
        if (found == g_CommonEventNameMap.end()) return true;
        ce = found->second;
    }
    // Catches a remembered index that lies past the store.
    if (ce < 0 || ce >= CommonEventCount()) return true;
    // Unlike command 210, the call still goes ahead after this report.
    if (in.callDepth > kMaxCallDepth)
        Err_Report(true, Msg_Translate("コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。"),
                   Interp_DescribeLocation(), "");
    CallCommonEvent(in, ce);
    return true;
}

void Interp_RegisterEventControlCommands() {
    Interp_RegisterCommand(173, Cmd_EraseEvent, CMD_RESULT);
    Interp_RegisterCommand(175, Cmd_EndGame, CMD_TRUE);
    Interp_RegisterCommand(201, Cmd_SetMoveRoute, CMD_RESULT);
    Interp_RegisterCommand(210, Cmd_CallEvent, CMD_RESULT);
    Interp_RegisterCommand(213, Cmd_JumpToLabel, CMD_NEXT_UNLESS_HELD);
    Interp_RegisterCommand(300, Cmd_CallEventByName, CMD_RESULT);
}
