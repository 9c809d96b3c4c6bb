/*
 * Runs event scripts a frame at a time. An interpreter reads one command list, chosen by
 * listSource: its own copy, a stored common event, one of its autorun copies, or an outside list.
 * RunPasses loops through children, text entry and waits, then calls ExecuteCommands, and stops
 * for the frame at the first thing that holds it. A child runs inside its parent's pass, and
 * g_EnteringChild makes that run count as part of the parent's script. The ScriptRun chain counts
 * each script's commands against the budget and the work meter. Copy, move, Clear and Deregister
 * keep the global waiter pointers aimed at live objects.
 */
#include "interpreter/GameInterpreter.h"

#include <algorithm>
#include <utility>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/LinkedCode.h"
#include "interpreter/PreLink.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/KitKeyInput.h"
#include "platform/KitTime.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

// Commands a script may run in one frame before RunPasses reports an overrun. Interp_CommandBudget
// lowers it by the commands a held script carried over.
int g_InterpCommandBudget = INTERP_COMMAND_BUDGET;
int g_AbortEvents = 0;
std::vector<int> g_ValueWatchList;
int g_DebugWindowOpen = 0;
int g_DebugTextChanged = 0;
Interp_Services g_InterpServices;

namespace {
// The interpreter that waits on a transfer. Move assignment, Clear and Deregister keep it aimed at
// a live object.
Game_Interpreter* g_TransferWaiter = nullptr;
// NestingGuard raises this around each child's frame run, and RunPasses refuses new child runs
// once it reaches INTERP_MAX_NESTING.
int g_Nesting = 0;  // child runs on the stack now

// Drops the count again when the scope is left by any path.
struct NestingGuard {
    NestingGuard() { ++g_Nesting; }
    ~NestingGuard() { --g_Nesting; }
};

// The frame run of a script under way: its top-level interpreter (whose
// children run inside it) and the frame's count of commands when it began.
// A script's command may run another script's frame run (an event's
// update), which nests in it.
struct ScriptRun {
    Game_Interpreter* top = nullptr;
    int commandsStart = 0;
    // The run that was innermost when this one began. RunFrame puts it back into g_Script
    // afterward.
    ScriptRun* outer = nullptr;
};
ScriptRun* g_Script = nullptr;
// Set by a caller just before it runs its child's frame: that run is part of
// the caller's script, not a script of its own.
bool g_EnteringChild = false;
}  // namespace

int Interp_CommandBudget() {
    if (!g_Script || !g_Script->top) return g_InterpCommandBudget;
    // For example, a budget of 1000 with 300 commands held over from earlier frames leaves 700.
    // The result never goes below 0.
    return static_cast<int>(std::max<int64_t>(int64_t{g_InterpCommandBudget} - g_Script->top->heldCommands, 0));
}

int Interp_CurrentMapId() {
    return g_InterpServices.currentMapId ? g_InterpServices.currentMapId() : 0;
}

void Interp_SetTransferWaiter(Game_Interpreter* interp) { g_TransferWaiter = interp; }
Game_Interpreter* Interp_TransferWaiter() { return g_TransferWaiter; }

bool Interp_AutorunHolds(uint8_t trigger, int32_t value, int32_t conditionValue) {
    // The high four bits of trigger choose the comparison, so trigger 0x21 compares with kind 2.
    return Event_CompareHolds(static_cast<uint8_t>(trigger >> 4), value, conditionValue);
}

// ---------------------------------------------------------------- lifecycle

Game_Interpreter::Game_Interpreter() = default;

Game_Interpreter::~Game_Interpreter() {
    // Closing the entry writes its saved text into the target before the object goes away.
    // Deregistering then keeps the globals from pointing at freed memory.
    CloseTextEntry();
    Deregister();
}

void Game_Interpreter::CopyFrom(const Game_Interpreter& o) {
    isMain = o.isMain;
    callDepth = o.callDepth;
    line = o.line;
    waitMessage = o.waitMessage;
    waitAllMoves = o.waitAllMoves;
    waitKeyInput = o.waitKeyInput;
    mapId = o.mapId;
    eventId = o.eventId;
    commonEventId = o.commonEventId;
    waitFrames = o.waitFrames;
    children = o.children;
    // The copied children point back at this object, not at the original.
    for (auto& child : children) child.parent = this;
    parent = o.parent;
    std::copy(std::begin(o.branchResults), std::end(o.branchResults), branchResults);
    ownCommands = o.ownCommands;
    // Line kinds are rebuilt for this object's own copy of the list, from the original's kinds and
    // list.
    Interp_FillLineKinds(ownKinds, ownCommands, Interp_KindsNaming(&o.ownKinds, o.ownCommands));
    autorunEvents = o.autorunEvents;
    loopIndents = o.loopIndents;
    loopCounts = o.loopCounts;
    advanceLine = o.advanceLine;
    keyInputLastKey = o.keyInputLastKey;
    keyInputLastPad = o.keyInputLastPad;
    keyInputParam = o.keyInputParam;
    textEntry = 0;  // the open entry belongs to the original
    textEntryTarget = o.textEntryTarget;
    textEntryText = o.textEntryText;
    textEntryNoCancel = o.textEntryNoCancel;
    waitTransfer = o.waitTransfer;
    waitRouteOf = o.waitRouteOf;
    isParallel = o.isParallel;
    // Pointers into the original's list and caches tied to it are dropped, so the copy never reads
    // the original's list through them.
    currentCommand = nullptr;  // found again by the dispatcher
    returnTarget = o.returnTarget;
    returnSource = o.returnSource;
    waitScroll = o.waitScroll;
    labelSearch.reset();  // a copy begins its search again
    labelIndex.reset();   // and names a list of its own
    heldRangeCommand = nullptr;
    heldWorkFrame = o.heldWorkFrame;
    otherWorkFrame = o.otherWorkFrame;
    servedWorkFrame = o.servedWorkFrame;
    heldCommands = o.heldCommands;
    listSource = o.listSource;
    listIndex = o.listIndex;
    externalList = o.externalList;
    SyncCommands();
}

Game_Interpreter::Game_Interpreter(const Game_Interpreter& other) { CopyFrom(other); }

Game_Interpreter& Game_Interpreter::operator=(const Game_Interpreter& other) {
    if (this != &other) {
        // The open entry is closed first, saving its text, because CopyFrom sets the handle to 0
        // and the handle would otherwise be lost.
        CloseTextEntry();
        CopyFrom(other);
    }
    return *this;
}

// Members start at their defaults and then take everything from the move assignment.
Game_Interpreter::Game_Interpreter(Game_Interpreter&& other) noexcept { *this = std::move(other); }

Game_Interpreter& Game_Interpreter::operator=(Game_Interpreter&& other) noexcept {
    if (this == &other) return *this;
    CloseTextEntry();
    // CopyFrom fills the plain fields. The lists, the children, the entry handle and the caches
    // are then moved over, replacing the copies CopyFrom made.
    CopyFrom(other);
    children = std::move(other.children);
    for (auto& child : children) child.parent = this;
    ownCommands = std::move(other.ownCommands);
    ownKinds = std::move(other.ownKinds);
    autorunEvents = std::move(other.autorunEvents);
    // The entry handle passes to this object, and the source gets 0, so only one object ever
    // closes it.
    textEntry = std::exchange(other.textEntry, 0);
    currentCommand = other.currentCommand;
    labelSearch = std::move(other.labelSearch);
    labelIndex = std::move(other.labelIndex);
    heldRangeCommand = other.heldRangeCommand;
    heldRangeLine = other.heldRangeLine;
    heldRangeNext = other.heldRangeNext;
    SyncCommands();
    // Registrations follow the object to its new place.
    if (g_System.messageWaiter == &other) g_System.messageWaiter = this;
    if (g_System.choiceWaiter == &other) g_System.choiceWaiter = this;
    if (g_TransferWaiter == &other) g_TransferWaiter = this;
    if (g_CurrentInterpreter == &other) g_CurrentInterpreter = this;
    return *this;
}

void Game_Interpreter::Deregister() {
    if (g_System.messageWaiter == this) g_System.messageWaiter = nullptr;
    if (g_System.choiceWaiter == this) g_System.choiceWaiter = nullptr;
    if (g_TransferWaiter == this) g_TransferWaiter = nullptr;
    if (g_CurrentInterpreter == this) g_CurrentInterpreter = nullptr;
}

void Game_Interpreter::CloseTextEntry() {
    // The text written back is the text kept from before the entry opened, so closing without
    // confirming leaves the target as it was.
    if (textEntry == 0) return;
    g_System.textEntryActive = 0;
    KitKeyInput_Delete(textEntry);
    textEntry = 0;
    g_Screen.textEntryState = -1;
    StoreString(textEntryTarget, textEntryText);
}

const std::vector<EventCommand>* Game_Interpreter::CommandList() const {
    switch (listSource) {
    case INTERP_LIST_OWN: return &ownCommands;
    case INTERP_LIST_COMMON:
        // An index outside the store gives null, and so does INTERP_LIST_NONE. Callers then see no
        // list.
        return listIndex >= 0 && static_cast<size_t>(listIndex) < g_CommonEvents.size()
                   ? &g_CommonEvents[listIndex].commands : nullptr;
    case INTERP_LIST_AUTORUN:
        return listIndex >= 0 && static_cast<size_t>(listIndex) < autorunEvents.size()
                   ? &autorunEvents[listIndex].commands : nullptr;
    case INTERP_LIST_EXTERNAL: return externalList;
    case INTERP_LIST_NONE: break;
    }
    return nullptr;
}

void Game_Interpreter::Reset(bool main) {
    CloseTextEntry();
    callDepth = 0;
    // A run that goes on keeps its own copy of its list, without links: the
    // cells they point at may belong to a store that was rebuilt since.
    if (listSource == INTERP_LIST_AUTORUN && isMain && listIndex >= 0 &&
        static_cast<size_t>(listIndex) < autorunEvents.size()) {
        const Interp_LineKinds* kinds = autorunEvents[listIndex].lineKinds.get();
        ownCommands = std::move(autorunEvents[listIndex].commands);
        // The moved list keeps its buffer, so the autorun copy's kinds still name it.
        Interp_FillLineKinds(ownKinds, ownCommands, Interp_KindsNaming(kinds, ownCommands));
        listSource = INTERP_LIST_OWN;
    }
    // Links in its own list are removed, because the cells they point at may belong to a store
    // rebuilt since.
    if (listSource == INTERP_LIST_OWN) Interp_UnlinkList(ownCommands);
    isMain = main ? 1 : 0;
    if (isMain) {
        autorunEvents.clear();
        for (const auto& ce : g_CommonEvents) {
            if (ce.StartKind() != CE_START_AUTO) continue;
            // Each common event that starts automatically gets its own copy here, and
            // StartNextEvent runs that copy in place.
            autorunEvents.push_back(ce);
            // The copy's links are the original's; its packed code must name
            // the copy's own list.
            CommonEventData& copy = autorunEvents.back();
            // Packed code is only rebuilt for copies that had some.
            if (copy.linkedCode) copy.linkedCode = Interp_PackLinkedCode(copy.commands);
            auto kinds = std::make_shared<Interp_LineKinds>();
            Interp_FillLineKinds(*kinds, copy.commands, Interp_KindsNaming(ce.lineKinds.get(), ce.commands));
            copy.lineKinds = std::move(kinds);
        }
    }
    // An interpreter that is not main has no autorun copies left to read.
    if (listSource == INTERP_LIST_AUTORUN) listSource = INTERP_LIST_NONE;
    SyncCommands();
    Clear();
}

// Drops the run's state and registrations, but keeps line, listSource, isMain, callDepth and any
// open text entry. The Start functions call it before choosing a list.
void Game_Interpreter::Clear() {
    mapId = 0;
    eventId = -1;
    commonEventId = -1;
    waitMessage = waitAllMoves = waitKeyInput = 0;
    waitFrames = 0;
    children.clear();
    std::fill(branchResults, branchResults + 50, 0);
    // Both loop stacks go together, so they never drift apart.
    loopIndents.clear();
    loopCounts.clear();
    keyInputLastKey = keyInputLastPad = 0;
    returnTarget = returnSource = 0;
    labelSearch.reset();
    labelIndex.reset();
    heldRangeCommand = nullptr;
    heldCommands = 0;
    // Windows and transfers must not write into a run that is gone.
    if (g_System.messageWaiter == this) g_System.messageWaiter = nullptr;
    if (g_System.choiceWaiter == this) g_System.choiceWaiter = nullptr;
    if (g_TransferWaiter == this) g_TransferWaiter = nullptr;
}

namespace {
// Must come after listSource and listIndex are set, because it takes the commands pointer from
// CommandList.
void BeginRun(Game_Interpreter& in, int eventId, int commonEventId) {
    in.mapId = Interp_CurrentMapId();
    in.eventId = eventId;
    in.commonEventId = commonEventId;
    in.line = 0;
    in.currentCommand = nullptr;
    std::fill(in.branchResults, in.branchResults + 50, 0);
    in.commands = in.CommandList();
}
}  // namespace

void Game_Interpreter::StartOwnRun(std::vector<EventCommand> commands, int ev, int ce) {
    Clear();
    ownCommands = std::move(commands);
    // An empty list is handed to EventCommand_EndList before it runs.
    if (ownCommands.empty()) EventCommand_EndList(ownCommands);
    Interp_FillLineKinds(ownKinds, ownCommands);
    listSource = INTERP_LIST_OWN;
    BeginRun(*this, ev, ce);
}

void Game_Interpreter::StartCommonEventRun(int ce, int ev) {
    Clear();
    listSource = INTERP_LIST_COMMON;
    // The index is not checked here. CommandList gives null for one outside the store.
    listIndex = ce;
    BeginRun(*this, ev, ce);
}

void Game_Interpreter::StartExternalRun(const std::vector<EventCommand>* commands, int ev, int ce) {
    Clear();
    listSource = INTERP_LIST_EXTERNAL;
    externalList = commands;
    BeginRun(*this, ev, ce);
}

void Game_Interpreter::EndRun() {
    // Ends the run: no list, line -1, and the loop stacks and caches cleared.
    listSource = INTERP_LIST_NONE;
    externalList = nullptr;
    commands = nullptr;
    currentCommand = nullptr;
    line = -1;
    loopIndents.clear();
    loopCounts.clear();
    labelSearch.reset();
    labelIndex.reset();
    heldRangeCommand = nullptr;
    // On title reentry the event is not turned back.
    if (g_System.titleReentry) return;
    // Only the main interpreter at depth 0 turns its map event back, and only when the event still
    // exists. It then forgets the event's id.
    if (isMain && callDepth == 0 && eventId >= 0) {
        const int index = g_InterpServices.findEventIndex ? g_InterpServices.findEventIndex(eventId) : -1;
        if (index >= 0) {
            if (g_InterpServices.turnEventBack) g_InterpServices.turnEventBack(index);
            eventId = -1;
        }
    }
}

// Starts at most one run per call, in this order: a reserved common event, then the first map
// event asked to start that is not erased, then the first autorun copy whose condition holds.
void Game_Interpreter::StartNextEvent() {
    auto& svc = g_InterpServices;
    if (g_NeedRefresh && svc.refreshEvents) svc.refreshEvents();

    const int reserved = g_System.reservedCommonEvent;
    if (reserved >= 0) {
        g_System.reservedCommonEvent = -1;
        // A reservation past the store's end is dropped (it would name nothing).
        if (static_cast<size_t>(reserved) < g_CommonEvents.size()) {
            const int keepEvent = eventId;
            // The stored list is copied as the run's own, and the current event id is kept.
            StartOwnRun(g_CommonEvents[reserved].commands, keepEvent, reserved);
            return;
        }
    }

    const int count = svc.eventCount ? svc.eventCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (!svc.eventStartRequested || !svc.eventStartRequested(i)) continue;
        if (svc.eventErased && svc.eventErased(i)) continue;
        const int trigger = svc.eventTrigger ? svc.eventTrigger(i) : 0;
        // Events with trigger 1 keep their start request, so they are found again on a later call.
        // All others have it cleared and face the hero.
        if (trigger != 1) {
            if (svc.setEventStartRequested) svc.setEventStartRequested(i, false);
            if (svc.turnEventTowardHero) svc.turnEventTowardHero(i);
        }
        const std::vector<EventCommand>* page = svc.eventCommands ? svc.eventCommands(i) : nullptr;
        StartOwnRun(page ? *page : std::vector<EventCommand>{}, svc.eventIdAt ? svc.eventIdAt(i) : -1, -1);
        return;
    }

    for (size_t i = 0; i < autorunEvents.size(); ++i) {
        const CommonEventData& ce = autorunEvents[i];
        int32_t code = ce.conditionVar;
        // Codes in 1600000..1699999 are turned into a code tied to this common event. For id 12,
        // 1600005 becomes 15000000 + 1200 + 5 = 15001205.
        if (code >= 1600000 && code <= 1699999) code = 15000000 + ce.id * 100 + code % 100;
        // The override is reset before each read.
        g_Variables.mapIdOverride = -1;
        const int32_t value = g_Variables.ReadInt(code);
        if (!Interp_AutorunHolds(ce.trigger, value, ce.conditionValue)) continue;
        // The copy taken by Reset is run in place: it is already the run's own.
        Clear();
        listSource = INTERP_LIST_AUTORUN;
        listIndex = static_cast<int>(i);
        BeginRun(*this, -1, ce.id);
        return;
    }
}

// ---------------------------------------------------------------- frame run

void Game_Interpreter::ReportOverrun() {
    const int64_t ms = (KitTime_GetMicroseconds() - g_System.frameStamps[0]) / 1000;
    std::string timing;
    // Timing advice is added only when the frame took at least 17 ms per update frame. With
    // g_FramesPerUpdate 2, that is 34 ms or more, and the advice asks for 32.
    if (ms >= 17LL * g_FramesPerUpdate)
        timing = Fmt_Format(Msg_Translate("1フレームの処理時間が %d msになっています、1フレームの処理はなるべく%dms以下にしてください"),
                            static_cast<int>(std::min<int64_t>(ms, INT32_MAX)), 16 * g_FramesPerUpdate);
    Err_Report(true, Msg_Translate("1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります"),
               timing, Interp_DescribeLocation());
}

void Game_Interpreter::ReturnFromChild() {
    if (returnTarget != 0) {
        // Always gives a slot from 0 to 99, even for negative codes: -7 gives 93, and 105 gives 5.
        // Slots 5 to 9 return a string, and all others return an int.
        const int slot = ((returnSource % 100) + 100) % 100;
        if (slot >= 5 && slot <= 9)
            StoreString(returnTarget, ReadStringArg(returnSource));
        else
            StoreInt(returnTarget, ReadIntArg(returnSource));
        returnTarget = returnSource = 0;
    }
    // The finished child is always the front one, because RunPasses only runs children.front().
    children.erase(children.begin());
}

// Step 3 of the frame run: true while the entry is still open.
bool Game_Interpreter::PollTextEntry() {
    const bool esc = g_Input.escPressed != 0;
    // A simulated Enter confirms the entry without asking the kit.
    const bool force = g_Input.injectedEnter != 0;
    const bool oldData = g_GameData.Value(VAL_DATA_VERSION) <= 202;
    int answer = 0;
    // Esc closes the entry only when the data version is 202 or below, or the entry allows cancel.
    // An injected Enter closes it without asking the kit. Otherwise a kit answer of 0 means the
    // entry is still open.
    if (!((esc && (oldData || textEntryNoCancel == 0)) || force)) {
        answer = KitKeyInput_Check(textEntry);
        if (answer == 0) return true;
    }
    g_System.textEntryActive = 0;
    const int handle = std::exchange(textEntry, 0);
    // Any close but a confirm writes back the text from before the entry, unchanged.
    if (esc || (!force && answer != 1)) {
        KitKeyInput_Delete(handle);
        g_Screen.textEntryState = -1;
        StoreString(textEntryTarget, textEntryText);
        textEntryNoCancel = 0;
        return false;
    }
    g_Screen.textEntryState = 0;
    std::string typed;
    KitKeyInput_GetText(handle, typed);
    KitKeyInput_Delete(handle);
    std::string cleaned;
    // Every \x01 byte is dropped from the typed text, and each backslash becomes the three bytes
    // \x01\x02\x01. For example, "a\b" becomes "a\x01\x02\x01b". The result is then appended to
    // the saved text.
    for (char c : typed) {
        if (c == '\x01') continue;
        if (c == '\\') cleaned += "\x01\x02\x01";
        else cleaned += c;
    }
    textEntryText += cleaned;
    StoreString(textEntryTarget, textEntryText);
    return false;
}

void Game_Interpreter::RunFrame() {
    if (g_AbortEvents || g_System.sceneState < 0) return;
    // A child's run belongs to its parent's script, so it skips the script and work-meter setup
    // below.
    if (std::exchange(g_EnteringChild, false)) {
        RunPasses();
        return;
    }
    Interp_ScriptWork work;
    const int64_t frame = Interp_WorkFrame();
    // The meter is told whether this script was held on the frame just before and whether it drew
    // as another script within the last two frames. It also gets the last frame on which it was
    // served.
    Interp_BeginScriptWork(work, heldWorkFrame + 1 == frame, otherWorkFrame + 2 >= frame, servedWorkFrame);
    ScriptRun run;
    run.top = this;
    run.commandsStart = g_CommandsThisFrame;
    run.outer = g_Script;
    // Nested script runs chain through outer, and g_Script is put back in the same order after
    // RunPasses.
    g_Script = &run;
    RunPasses();
    g_Script = run.outer;
    Interp_EndScriptWork(work);
    if (work.drewAsOther) otherWorkFrame = frame;
    if (!work.starved) servedWorkFrame = frame;
    // A run that rested (a wait, a message, its end, a command of its own
    // holding) ends its stretch without a wait.
    if (!work.held) heldCommands = 0;
}

// The script stopped for this frame where the work meter held it. Its run
// has not rested: the commands it ran this frame go on counting toward the
// guard's budget at the next, so an endless loop the meter holds is reported
// when its commands reach the guard's count, as one that is never held; a
// long step of fewer commands is never reported, however many frames the
// meter spreads it over.
void Game_Interpreter::HeldByMeter() {
    ScriptRun* run = g_Script;
    if (!run || !run->top) return;
    Game_Interpreter& top = *run->top;
    top.heldWorkFrame = Interp_WorkFrame();
    // For example, if the run began counting at 100 and the frame is now at 400, 300 more commands
    // are held over. Counting restarts at 400, so those 300 are never added twice.
    top.heldCommands += std::max(g_CommandsThisFrame - run->commandsStart, 0);
    run->commandsStart = g_CommandsThisFrame;
}

void Game_Interpreter::RunPasses() {
    g_RunningEventId = eventId;
    g_RunningCommonEventId = commonEventId;
    g_RunningLine = line;
    for (;;) {
        // Each pass counts as one command against the budget. After a report, the script waits 3
        // frames and all counts start over, so the report does not repeat on the very next pass.
        if (++g_CommandsThisFrame > Interp_CommandBudget()) {
            ReportOverrun();
            waitFrames = 3;
            g_CommandsThisFrame = 0;
            if (g_Script && g_Script->top) {
                g_Script->top->heldCommands = 0;
                g_Script->commandsStart = 0;
            }
        }
        if (!children.empty()) {
            // At the nesting limit, every child is dropped along with the return it would have
            // made.
            if (g_Nesting >= INTERP_MAX_NESTING) {
                // Calls that restart their depth count (page calls) could
                // otherwise nest without end on one stack.
                Err_Report(true, Msg_Translate("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。"),
                           "", Interp_DescribeLocation());
                children.clear();
                returnTarget = returnSource = 0;
            } else {
                Game_Interpreter& child = children.front();
                child.parent = this;
                {
                    NestingGuard guard;
                    // Marks the child's RunFrame as part of this script. The flag is reset right
                    // after, in case the child returned before reading it.
                    g_EnteringChild = true;
                    child.RunFrame();
                    g_EnteringChild = false;
                }
                if (g_AbortEvents || g_System.sceneState <= 0) return;
                // An idle child has finished, so its return value is stored and it is removed.
                if (!children.empty() && children.front().IsIdle()) ReturnFromChild();
                // While a child is still busy, the parent does not go on this frame.
                if (!children.empty()) return;
            }
        }
        if (textEntry != 0 && PollTextEntry()) return;
        if (waitTransfer != 0 || waitMessage) return;
        // A cleared advanceLine moves the line by one and ends the frame, so that step waits a
        // frame.
        if (!advanceLine) {
            ++line;
            advanceLine = 1;
            return;
        }
        if (g_System.transitionRunning && (g_System.transitionHoldsEvents || g_System.transferTransition)) return;
        if (waitRouteOf != INTERP_ROUTE_NONE) {
            const int who = FindCharacter(waitRouteOf);
            if (who != INTERP_NO_CHARACTER && g_InterpServices.characterForcedRoute &&
                g_InterpServices.characterForcedRoute(who))
                return;
            waitRouteOf = INTERP_ROUTE_NONE;
        }
        if (waitAllMoves) {
            if (g_InterpServices.anyForcedRoute && g_InterpServices.anyForcedRoute()) return;
            waitAllMoves = 0;
        }
        if (waitScroll) {
            if (g_InterpServices.scrollPending && g_InterpServices.scrollPending()) return;
            waitScroll = 0;
        }
        // Key input waiting always ends the frame. pollKeyInput decides when waitKeyInput clears,
        // and without that service the wait is dropped.
        if (waitKeyInput) {
            if (g_InterpServices.pollKeyInput) g_InterpServices.pollKeyInput(*this);
            else waitKeyInput = 0;
            return;
        }
        if (waitFrames > 0) {
            waitFrames -= g_FramesPerUpdate;
            return;
        }
        // A transfer to a different map holds the script until the map changes.
        if (g_System.transferRequested && g_System.transferMap != Interp_CurrentMapId()) return;
        if (g_System.sceneState == SCENE_RESTART) return;
        if (IsIdle()) {
            // Only the main interpreter at depth 0 looks for a new event. Others stay idle until
            // given a run.
            if (isMain && callDepth == 0) StartNextEvent();
            if (IsIdle()) return;
        }
        g_RunningEventId = eventId;
        g_RunningCommonEventId = commonEventId;
        g_RunningLine = line;
        g_NeedRefresh = 1;
        g_CurrentInterpreter = this;
        const bool finished = ExecuteCommands();
        // A script stopped inside ExecuteCommands ends the frame. If the work meter held it, its
        // commands are carried into the next frame's budget.
        if (!finished) {
            const Interp_ScriptWork* work = Interp_RunningScriptWork();
            if (work && work->held) HeldByMeter();
            return;
        }
        if (g_System.sceneState <= 0) return;
        // A database read error found during the commands is reported once, with the event, the
        // common event and the line, and then the count is cleared.
        if (g_DbReadErrors >= 1) {
            Err_Report(true, Fmt_Format(Msg_Translate("Ev%d Common%d Line%d DBの存在しない部分を読みに行こうとしました"),
                                        eventId, commonEventId, line),
                       "", "");
            g_DbReadErrors = 0;
        }
        if (g_AbortEvents) return;
        // Moves past the command that finished, and the loop takes the next pass.
        ++line;
    }
}
