/*
 * Builds the script-position text for error reports and the trace of nested interpreter calls.
 * Interp_DescribeLocation reads the current interpreter when one is set, and otherwise the
 * published g_Running* globals. When the running script was called by another, it appends the
 * caller chain from Debug_FormatCallTrace, flattened onto one line. A static initializer registers
 * the describer with the database and variable-store reports before main runs.
 */
#include "interpreter/ScriptPosition.h"

#include "catalog/MessageCatalog.h"
#include "data/TextUtil.h"
#include "gamedata/DatabaseReport.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/VarServices.h"
#include "platform/Format.h"
#include "shell/GameSystem.h"

// -1 stands for no map event and no common event. These globals are read only while
// g_CurrentInterpreter is null.
int g_RunningEventId = -1;
int g_RunningCommonEventId = -1;
int g_RunningLine = 0;

namespace {
// The database and variable-store reports name the script position too; the
// hooks are set before main runs, so every report has it.
const bool g_PositionHooksInstalled = [] {
    DB_SetPositionHook(Interp_DescribeLocation);
    g_VarServices.describeLocation = Interp_DescribeLocation;
    return true;
}();
}  // namespace

namespace {
std::string TraceLevel(const Game_Interpreter& in) {
    std::string text;
    if (in.eventId != -1) text += "Ev" + std::to_string(in.eventId) + " ";
    if (in.commonEventId != -1) text += "Common" + std::to_string(in.commonEventId);
    const int line = in.children.empty() ? in.line : in.line - 1;
    return text + " line" + std::to_string(line);
}
}  // namespace

std::string Debug_FormatCallTrace(const Game_Interpreter* interp, bool innermostFirst) {
    if (!interp) return "";
    std::string text;
    // The chains are bounded by the nesting of child runs; the counts guard
    // against a parent link that loops.
    int guard = 100000;
    // Walks from the given level up through its parents, so the innermost level is printed first.
    if (innermostFirst) {
        for (const Game_Interpreter* in = interp; in && guard-- > 0; in = in->parent) {
            if (!text.empty()) text += " <- \r\n";
            text += TraceLevel(*in);
        }
        return text;
    }
    // Climbs to the outermost caller first, then descends through each level's first child. Both
    // loops draw on the one guard, so a long climb shortens the descent.
    const Game_Interpreter* top = interp;
    while (top->parent && guard-- > 0) top = top->parent;
    for (const Game_Interpreter* in = top; in && guard-- > 0;
         in = in->children.empty() ? nullptr : &in->children.front()) {
        if (!text.empty()) text += " -> \r\n";
        text += TraceLevel(*in);
    }
    return text;
}

std::string Interp_DescribeLocation() {
    const Game_Interpreter* in = g_CurrentInterpreter;
    const int eventId = in ? in->eventId : g_RunningEventId;
    const int commonEventId = in ? in->commonEventId : g_RunningCommonEventId;
    const int line = in ? in->line : g_RunningLine;
    std::string text = Msg_Translate("処理地点:【");
    if (eventId != -1) text += Fmt_Format(Msg_Translate("マップEv %d "), eventId);
    if (commonEventId != -1) text += Fmt_Format(Msg_Translate("コモンEv %d "), commonEventId);
    text += Fmt_Format(Msg_Translate("行 %d 】"), line);
    // The trace starts at the parent because the running level is already named above.
    if (in && in->parent)
        text += "       <=[ " + Text_ReplaceAll(Debug_FormatCallTrace(in->parent, true), "\r\n", "") + " ]";
    return text;
}
