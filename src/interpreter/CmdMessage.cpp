// Commands 101, 102 and 106: texts from event
// scripts reach the message, choice and debug windows. Nothing is drawn here;
// the windows read the hand-off fields of g_System and release the waiting
// interpreter (the interpreter takes its registration back when it goes away).
#include "interpreter/CmdMessage.h"

#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "gamedata/EventCommand.h"
#include "interpreter/CmdServices.h"
#include "interpreter/CmdVariable.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"
#include "shell/DebugText.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "text/TextExpand.h"

// Keyed and ordered by picture number so Cmd_PictureWatchTrace can walk a number range with
// lower_bound; the value written is 1 and only the keys are read here.
std::map<int, int> g_PictureWatchList;

namespace {
// Caps both the choice count taken from the settings word and the number of choice texts kept.
constexpr int kChoiceSlots = Game_System::kChoiceSlots;

// rfind starting at position 0 can only match at the front, so this tests a prefix without
// scanning the rest of the text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Expands codes with the interpreter's event, common event and map ids and default options for
// everything else.
std::string Expand(Game_Interpreter& in, const std::string& text) {
    return Cmd_ExpandCodes(text, in.eventId, in.commonEventId, in.mapId);
}

// The watch request after its prefix: "ON=" starts, anything else stops (a
// leading "OFF=" dropped); the number is the expanded rest's leading number.
bool ParseWatch(Game_Interpreter& in, std::string rest, int32_t* number) {
    bool start = false;
    if (StartsWith(rest, "ON=")) {
        start = true;
        rest.erase(0, 3);
    } else if (StartsWith(rest, "OFF=")) {
        rest.erase(0, 4);
    }
    *number = Cmd_Atoi(Expand(in, rest));
    return start;
}

void AppendDebugLine(const std::string& utf8Line) {
    // Text is added only while the window is open, but the changed flag is raised either way.
    if (g_DebugWindowOpen) g_DebugText += DebugText_FromUtf8(utf8Line) + "\r\n";
    g_DebugTextChanged = 1;
}

// Turns each line feed into CR LF, the line end the debug text is built with.
std::string ReplaceNewlines(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

// The shortcut numbers of the running script turned into real codes; false
// (reported) for a map self variable without a map event.
bool MapWatchCode(Game_Interpreter& in, int32_t* v) {
    // Widened to 64 bits so the sums below cannot overflow before they are clamped back into int32
    // range.
    const int64_t code = *v;
    // Example: 1600005 with commonEventId 3 gives 5 + 300 + 15000000 = 15000305; only the last two
    // digits of the code are kept.
    if (code >= 1600000 && code <= 1699999) {
        *v = static_cast<int32_t>(std::clamp<int64_t>(code % 100 + int64_t{in.commonEventId} * 100 + 15000000, INT32_MIN, INT32_MAX));
    } else if (code >= 1100000 && code <= 1199999) {
        // This range needs the calling map event's id; with -1 the request is reported, *v is left
        // as it was and the caller drops the watch.
        if (in.eventId == -1) {
            Err_Report(true,
                       Fmt_Format(Msg_Translate("マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"), *v),
                       Interp_DescribeLocation(), "");
            return false;
        }
        *v = static_cast<int32_t>(std::clamp<int64_t>(code % 10 + int64_t{in.eventId} * 10 + 1000000, INT32_MIN, INT32_MAX));
    } else if (code >= 9190000 && code <= 9199999) {
        *v = static_cast<int32_t>(std::clamp<int64_t>(code % 10 + int64_t{in.eventId} * 10 + 9100000, INT32_MIN, INT32_MAX));
    }
    return true;
}

// Handler for a 102 reached on its own rather than consumed by a 101: it waits while anything is
// pending, then shows the choices without a message and reports done even when they were all
// empty.
bool ShowChoicesInline(Game_Interpreter& in) {
    if (!g_System.pendingMessage.empty() || !g_System.pendingChoices.empty()) return false;
    g_System.closeChoicesFlag = 1;
    g_System.choicesWithMessage = 0;
    // The command is copied into the by-value parameter, so moving its strings out in
    // Cmd_ShowChoices leaves the script's command list intact.
    Cmd_ShowChoices(in, *in.currentCommand);
    return true;
}
}  // namespace

bool Cmd_ShowMessage(Game_Interpreter& in) {
    if (!g_System.pendingMessage.empty() || !g_System.pendingChoices.empty()) return false;
    const std::string text = Cmd_ExpandCodes(in.StringArg(0), in.eventId, in.commonEventId, in.mapId, 0, true,
                                             g_Variables.GetSystemString(26), g_Variables.GetSystemString(27), true);
    in.waitMessage = 1;
    g_System.messageWaiterKind = 1;
    g_System.messageWaiter = &in;
    // An empty text becomes one space so pendingMessage stays non-empty and the pending checks
    // still see a message in flight; lastMessageText keeps the text as expanded.
    g_System.pendingMessage = text.empty() ? " " : text;
    g_System.lastMessageText = text;
    g_System.messageSysVar10 = g_Variables.GetSystemVar(10);
    // Copies only when both services exist and the first one agrees; the clipboard gets the text
    // with its codes stripped.
    if (g_CmdServices.messageToClipboard && g_CmdServices.copyToClipboard && g_CmdServices.messageToClipboard())
        g_CmdServices.copyToClipboard(Cmd_StripCodes(text));
    g_System.closeMessageFlag = 0;
    const std::vector<EventCommand>* list = in.CommandList();
    const size_t next = static_cast<size_t>(in.line) + 1;
    // A 102 right after this command is consumed here: in.line moves onto it so it is not run
    // separately, and choicesWithMessage is cleared again if all its texts came out empty.
    if (list && in.line >= 0 && next < list->size() && (*list)[next].Code() == 102) {
        in.line += 1;
        g_System.choicesWithMessage = 1;
        if (!Cmd_ShowChoices(in, (*list)[next])) g_System.choicesWithMessage = 0;
    }
    return true;
}

bool Cmd_ShowChoices(Game_Interpreter& in, EventCommand cmd) {
    // The settings word packs the count in bits 0-3, the cancel case in bits 4-7 and the exit
    // flags in bits 8-11; without it there are zero choices.
    const int32_t settings = cmd.intArgs.size() > 1 ? cmd.intArgs[1] : 0;
    g_System.closeChoicesFlag = 0;
    // The window has ten slots: more texts than that are dropped.
    g_System.choiceCount = std::min(settings & 0xF, kChoiceSlots);
    g_System.ClearChoiceSlots();
    // Each choice is expanded straight into the one joined text, each slot a
    // part of it: no choice is made apart and copied in.
    std::vector<std::string> texts = std::move(cmd.stringArgs);
    if (texts.size() > static_cast<size_t>(kChoiceSlots)) texts.resize(kChoiceSlots);
    std::vector<Text_JoinedPart> parts;
    Cmd_ExpandJoined(&g_System.pendingChoices, std::move(texts), '\n', in.eventId, in.commonEventId, in.mapId,
                     &parts);
    bool allEmpty = true;
    // Each slot records where its text lies inside pendingChoices as a start and a length; one
    // text-append unit is charged per part.
    for (size_t i = 0; i < parts.size(); ++i) {
        g_System.choiceStart[i] = parts[i].start;
        g_System.choiceLength[i] = parts[i].length;
        allEmpty = allEmpty && parts[i].length == 0;
        ScriptWork_Charge(Interp_TextAppendUnits(1));
    }
    in.waitMessage = 1;
    const int cancelCase = (settings >> 4) & 0xF;
    // Cancel cases 0 and 1 give cursors -2 and -1; from 2 up the cursor is the case minus 2.
    g_System.choiceCancelCursor = cancelCase - 2;
    g_System.choiceExitFlags = (settings >> 8) & 0xF;
    g_System.choiceIndent = cmd.indent;
    g_System.choiceWaiter = &in;
    // When every text is empty the window never opens: the choice state is undone and the branch
    // at this indent takes the cancel case at once.
    if (!allEmpty) return true;
    g_System.closeChoicesFlag = 1;
    g_System.closeMessageFlag = 0;
    g_System.pendingChoices.clear();
    in.branchResults[cmd.indent] = cancelCase;
    in.waitMessage = 0;
    return false;
}

bool Cmd_ShowDebugText(Game_Interpreter& in) {
    const std::string& s = in.StringArg(0);
    // The prefixes are tested in order; 11, 13 and 9 are their lengths, cut off before the rest is
    // parsed.
    if (StartsWith(s, "MessageBox:")) {
        if (g_CmdServices.messageBox) g_CmdServices.messageBox("Message", Expand(in, s.substr(11)));
    } else if (StartsWith(s, "PictureWatch:")) {
        int32_t n = 0;
        if (ParseWatch(in, s.substr(13), &n)) {
            // Starting a watch already in the map only writes 1 again, so no number is listed
            // twice.
            g_PictureWatchList[n] = 1;
            AppendDebugLine(Fmt_Format(Msg_Translate("# 開始 ﾋﾟｸﾁｬ番号監視 %d"), n));
        } else {
            g_PictureWatchList.erase(n);
            AppendDebugLine(Fmt_Format(Msg_Translate("# 終了 ﾋﾟｸﾁｬ番号監視 %d"), n));
        }
        return true;
    } else if (StartsWith(s, "ValWatch:")) {
        int32_t v = 0;
        const bool start = ParseWatch(in, s.substr(9), &v);
        // A failed mapping was already reported; the command still counts as done.
        if (!MapWatchCode(in, &v)) return true;
        auto& list = g_ValueWatchList;
        if (start) {
            // The value list is a plain sequence, so duplicates are filtered here, and a stop
            // removes every copy.
            if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
            AppendDebugLine(Fmt_Format(Msg_Translate("# 開始 変数監視=> %d"), v));
        } else {
            list.erase(std::remove(list.begin(), list.end(), v), list.end());
            AppendDebugLine(Fmt_Format(Msg_Translate("# 停止 変数監視=> %d"), v));
        }
        return true;
    }
    // Plain debug text is dropped while the window is closed and, unlike AppendDebugLine, the
    // changed flag is not raised.
    if (!g_DebugWindowOpen) return true;
    // Codes are expanded, newlines made CR LF, leftover codes stripped and the result converted
    // from UTF-8; the running command's origin follows on the same line.
    g_DebugText += DebugText_FromUtf8(Cmd_StripCodes(ReplaceNewlines(Expand(in, s))));
    g_DebugText += DebugText_FromUtf8(Err_Origin(g_RunningEventId, g_RunningCommonEventId, g_RunningLine));
    g_DebugText += "\r\n";
    g_DebugTextChanged = 1;
    return true;
}

void Cmd_PictureWatchTrace(int32_t first, int32_t last, const char* word, int32_t delay) {
    // Returns before building anything when the window is closed, nothing is watched or the range
    // is inverted.
    if (!g_DebugWindowOpen || g_PictureWatchList.empty() || first > last) return;
    std::string label = word;
    // Example: delay 30 adds "(D30)" with the translated D.
    if (delay >= 1) label += Fmt_Format("(%s%d)", Msg_Translate("D"), delay);
    const std::string origin = Err_Origin(g_RunningEventId, g_RunningCommonEventId, g_RunningLine);
    // lower_bound finds the first watched number not below first, and the ordered keys let the
    // loop stop past last, so only watched numbers in range are visited.
    for (auto it = g_PictureWatchList.lower_bound(first); it != g_PictureWatchList.end() && it->first <= last; ++it) {
        const std::string line = Fmt_Format(Msg_Translate("# PictureWatch=> %d <%s>"), it->first, label.c_str());
        g_DebugText += DebugText_FromUtf8(line);
        g_DebugText += "\r\n    ";
        g_DebugText += DebugText_FromUtf8(origin);
        g_DebugText += "\r\n";
        g_DebugTextChanged = 1;
    }
}

void Interp_RegisterMessageCommands() {
    // 101 and 102 use CMD_RESULT, so their false return holds the command for a retry; 106 is
    // registered with CMD_NEXT.
    Interp_RegisterCommand(101, Cmd_ShowMessage, CMD_RESULT);
    Interp_RegisterCommand(102, ShowChoicesInline, CMD_RESULT);
    Interp_RegisterCommand(106, Cmd_ShowDebugText, CMD_NEXT);
}
