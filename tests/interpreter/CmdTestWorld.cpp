/*
 * Prepares a fixture in which the variable, branch, message and event-control command families are
 * registered on top of the base interpreter world. SetUp saves the global command services and
 * swaps in lambdas that record erases, forced move routes and message boxes into static vectors.
 * It also resets watch lists and debug flags, and TearDown puts the saved services back. RunScript
 * closes a script and starts it on the main interpreter. The Window* methods act as the message
 * and choice windows by reading the waiter fields of g_System and releasing the waiting
 * interpreter.
 */
#include "CmdTestWorld.h"

#include "gamedata/Database.h"
#include "interpreter/CmdBranch.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/CmdVariable.h"
#include "interpreter/GameVariables.h"
#include "shell/GameSystem.h"

void CmdWorld::SetUp() {
    InterpWorld::SetUp();
    Interp_RegisterVariableCommands();
    Interp_RegisterBranchCommands();
    Interp_RegisterMessageCommands();
    Interp_RegisterEventControlCommands();
    saved_ = g_CmdServices;
    g_CmdServices = Cmd_Services();
    // These records are static inline members, so they outlive each test and must be emptied here
    // or one test would see another's entries.
    erased.clear();
    forced.clear();
    forcedTwice.clear();
    boxes.clear();
    // An erase succeeds and is recorded only for an id that exists among the fake events; unknown
    // ids return false and leave no record.
    g_CmdServices.eraseEvent = [](int id, int fade) {
        for (auto& e : Fake_Events())
            if (e.id == id) {
                erased.emplace_back(id, fade);
                return true;
            }
        return false;
    };
    g_CmdServices.eventPageCommands = [](int index, int page) -> const std::vector<EventCommand>* {
        auto& ev = Fake_Events();
        // A negative or past-the-end event index or page yields nullptr instead of indexing out of
        // range.
        if (index < 0 || static_cast<size_t>(index) >= ev.size()) return nullptr;
        auto& pages = ev[static_cast<size_t>(index)].pages;
        return page >= 0 && static_cast<size_t>(page) < pages.size() ? &pages[static_cast<size_t>(page)] : nullptr;
    };
    g_CmdServices.forceMoveRoute = [](int who, const MoveRoute& route, bool twice) {
        forced.emplace_back(who, route);
        forcedTwice.push_back(twice);
    };
    g_CmdServices.messageBox = [](const std::string&, const std::string& text) { boxes.push_back(text); };
    g_PictureWatchList.clear();
    g_ValueWatchList.clear();
    g_LoadedCommonFiles.clear();
    g_DebugWindowOpen = 0;
    g_DbReadErrors = 0;
}

void CmdWorld::TearDown() {
    g_DbReadErrors = 0;
    g_CmdServices = saved_;
    g_PictureWatchList.clear();
    g_ValueWatchList.clear();
    g_LoadedCommonFiles.clear();
    g_DebugWindowOpen = 0;
    InterpWorld::TearDown();
}

void CmdWorld::RunScript(std::vector<EventCommand> cmds, int frames, int eventId, int commonEventId) {
    // A command of code -1 is appended as the script's end, so callers list only their own
    // commands.
    cmds.push_back(C(-1));
    main.StartOwnRun(std::move(cmds), eventId, commonEventId);
    RunFrames(frames);
}

std::string CmdWorld::StrVar(int n) const { return g_Variables.ReadString(S(n)); }
void CmdWorld::SetStrVar(int n, const std::string& text) { g_Variables.WriteString(S(n), nullptr, text); }

void CmdWorld::WindowTakesMessage() {
    // An empty pending message is not recorded, so closing a window with nothing shown adds no
    // entry.
    if (!g_System.pendingMessage.empty()) shownMessages.push_back(g_System.pendingMessage);
}

void CmdWorld::WindowClosesMessage() {
    WindowTakesMessage();
    g_System.pendingMessage.clear();
    // The waiter kind is read before it is reset to -1, and only kind 1 clears the waiter's
    // waitMessage so it resumes.
    const int kind = g_System.messageWaiterKind;
    g_System.messageWaiterKind = -1;
    if (kind == 1 && g_System.messageWaiter) g_System.messageWaiter->waitMessage = 0;
}

void CmdWorld::WindowChooses(int index) {
    Game_Interpreter* waiter = g_System.choiceWaiter;
    // Results are stored offset by 2: choice 0 gives 2, and a cancel with choiceCancelCursor 1
    // gives 3.
    const int result = index < 0 ? g_System.choiceCancelCursor + 2 : index + 2;
    // A negative choiceIndent names no branch slot, so nothing is written and the waiter stays
    // blocked.
    if (waiter && g_System.choiceIndent >= 0) {
        waiter->branchResults[g_System.choiceIndent] = result;
        waiter->waitMessage = 0;
    }
    g_System.pendingChoices.clear();
    g_System.choiceIndent = -1;
    g_System.choiceWaiter = nullptr;
    // A choice shown together with a message also closes that message, which releases any message
    // waiter.
    if (!g_System.pendingMessage.empty()) WindowClosesMessage();
}
