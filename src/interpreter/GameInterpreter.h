#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "gamedata/EventCommand.h"
#include "interpreter/LabelSearch.h"
#include "interpreter/LineKinds.h"
#include "interpreter/PreLink.h"
#include "interpreter/WorkMeter.h"

// The commands all interpreters of one frame may run together. Tests lower it
// to reach the overrun quickly; the game never changes it.
inline constexpr int INTERP_COMMAND_BUDGET = 5000000;
extern int g_InterpCommandBudget;
// What the running script may still count this frame before it crosses the
// guard: the frame's budget less the commands it ran in the frames the work
// meter held it over since it last rested (the budget itself outside a run).
int Interp_CommandBudget();
inline constexpr int INTERP_BRANCH_SLOTS = 500;   // branch results, one per indent
inline constexpr int INTERP_ROUTE_NONE = -1000;   // waitRouteOf when no route is waited for
inline constexpr int INTERP_NO_CHARACTER = -1000; // FindCharacter found nobody
inline constexpr int INTERP_ENDLESS_LOOP = 2000000000;
// Nested child runs in one frame. Common-event calls stop at depth 501 by
// their own count; called pages restart that count, so this bounds them too.
inline constexpr int INTERP_MAX_NESTING = 502;

// Where the list being run lives. A common event's list is found again by its
// index on every use, so the common-event store may grow while it runs.
enum InterpListSource : uint8_t {
    INTERP_LIST_NONE,
    INTERP_LIST_OWN,       // ownCommands
    INTERP_LIST_COMMON,    // g_CommonEvents[listIndex].commands
    INTERP_LIST_AUTORUN,   // autorunEvents[listIndex].commands
    INTERP_LIST_EXTERNAL,  // a list the owner keeps alive (externalList)
};

// One running script: a map page or a common event, with its position, branch
// and loop state, waits, and the child it called. Copies take every member
// except an open text entry and the registrations as message, choice or
// transfer waiter, which stay with the original.
class Game_Interpreter {
public:
    Game_Interpreter();
    ~Game_Interpreter();
    Game_Interpreter(const Game_Interpreter& other);
    Game_Interpreter& operator=(const Game_Interpreter& other);
    Game_Interpreter(Game_Interpreter&& other) noexcept;
    Game_Interpreter& operator=(Game_Interpreter&& other) noexcept;

    uint8_t isMain = 0;
    int callDepth = 0;
    int line = -1;
    uint8_t waitMessage = 0;
    uint8_t waitAllMoves = 0;
    uint8_t waitKeyInput = 0;
    int mapId = 0;
    int eventId = -1;
    int commonEventId = -1;
    int waitFrames = 0;
    std::vector<Game_Interpreter> children;
    Game_Interpreter* parent = nullptr;
    int branchResults[INTERP_BRANCH_SLOTS] = {};
    std::vector<EventCommand> ownCommands;
    // The kinds of ownCommands' lines, made with every list the run takes
    // as its own.
    Interp_LineKinds ownKinds;
    std::vector<CommonEventData> autorunEvents;
    std::vector<int> loopIndents;
    std::vector<int> loopCounts;
    uint8_t advanceLine = 1;
    int keyInputLastKey = 0;
    int keyInputLastPad = 0;
    int keyInputParam = 0;
    int textEntry = 0;
    int textEntryTarget = 0;
    std::string textEntryText;
    int textEntryNoCancel = 0;
    int waitTransfer = 0;
    int waitRouteOf = INTERP_ROUTE_NONE;
    int isParallel = 0;
    const EventCommand* currentCommand = nullptr;
    int returnTarget = 0;
    int returnSource = 0;
    uint8_t waitScroll = 0;
    // A label search held over to the next frame by the work meter; copies
    // and every new or ended run drop it.
    std::unique_ptr<Interp_LabelSearch> labelSearch;
    // The label index of the list being run, shared with the callers that
    // run the same list (a common event calling itself holds one index, not
    // one a call); dropped like labelSearch.
    std::shared_ptr<Interp_LabelIndex> labelIndex;
    // A variable operation over a run of targets that the work meter held
    // over to the next frame: its command, its line and the next target's
    // index. Dropped like labelSearch.
    const EventCommand* heldRangeCommand = nullptr;
    int heldRangeLine = -1;
    int64_t heldRangeNext = 0;
    // The stretch of a script's run without a rest, across the frames the
    // work meter held it (kept by a top-level interpreter for its script):
    // the meter's frame it was last held in, and the commands it ran in the
    // held frames (they count toward the guard's budget, as one frame's). A
    // rest starts them afresh. And the meter's frames it last drew in as one
    // of the others (not spending) and last ran a command in.
    int64_t heldWorkFrame = -2;
    int64_t otherWorkFrame = -3;
    int64_t servedWorkFrame = INTERP_WORK_NEVER;
    int64_t heldCommands = 0;

    // The list being run (null when idle).
    const std::vector<EventCommand>* CommandList() const;
    bool IsIdle() const { return CommandList() == nullptr; }
    InterpListSource listSource = INTERP_LIST_NONE;
    int listIndex = -1;
    const std::vector<EventCommand>* externalList = nullptr;
    // Non-null exactly while a run is on (the "main interpreter running" value
    // reads it). Read the list itself through CommandList().
    const std::vector<EventCommand>* commands = nullptr;

    // Lifecycle. Every caller resets the main interpreter with main = true.
    void Reset(bool main = true);
    void Clear();
    // Starting a run: Clear, the current map id, the list and the ids, line 0.
    // An empty own list gets an end command so the run ends at once.
    void StartOwnRun(std::vector<EventCommand> commands, int eventId, int commonEventId);
    void StartCommonEventRun(int commonEvent, int eventId);
    void StartExternalRun(const std::vector<EventCommand>* commands, int eventId, int commonEventId);
    void RunFrame();
    void EndRun();
    void StartNextEvent();

    // The dispatcher: runs commands until one waits, yields or ends the run.
    bool ExecuteCommands();

    // Argument access with the "this event / this common event" shortcuts.
    int32_t ReadIntArg(int32_t code);
    std::string ReadStringArg(int32_t code);
    void StoreInt(int32_t code, int32_t value);
    void StoreString(int32_t code, std::string value);
    // The text a string variable or a common event's string holds, read in
    // place (Game_Variables::PeekString), with the same shortcuts; null for
    // every other code.
    const std::string* PeekStringArg(int32_t code);
    // `tail` appended to the target's text in place (Game_Variables::
    // AppendString), with the same shortcuts as StoreString; false, having
    // done nothing, when the target is no text the store keeps: the caller
    // joins and stores it.
    bool AppendStringArg(int32_t code, std::string_view tail);
    // The target's text cut to its first `bytes` bytes in place
    // (Game_Variables::KeepFront), with the same shortcuts; false, having
    // done nothing, when the target is no text the store keeps.
    bool KeepFrontArg(int32_t code, size_t bytes);
    // A character by its code: -7..-3 followers 0..4 (returned as -7..-3), -2 the
    // hero, an event id 0 and up; INTERP_NO_CHARACTER when nobody.
    int FindCharacter(int code);

    // Integer argument i of the current command, 0 past its end.
    int32_t Arg(size_t i) const;
    // String argument i of the current command, "" past its end.
    const std::string& StringArg(size_t i) const;

    // Moves line to just before the next command with the current command's
    // indent; past the list it stops before the end command.
    bool SkipToSameIndent();
    // Leaves the innermost open loop (nothing when none is open or its end is
    // missing).
    void BreakLoop();

private:
    void SyncCommands() { commands = CommandList(); }
    void CopyFrom(const Game_Interpreter& other);
    void ReturnFromChild();
    bool PollTextEntry();
    void ReportOverrun();
    void RunPasses();
    void HeldByMeter();
    void CloseTextEntry();
    void Deregister();
};

// Published position of the interpreter that ran last (see ScriptPosition.h for
// the line and ids).
extern Game_Interpreter* g_CurrentInterpreter;
// Set before every dispatch; the map update refreshes event pages when set.
extern uint8_t g_NeedRefresh;  // defined with the map
// Stops every interpreter for the rest of the frame (a game was loaded).
extern int g_AbortEvents;
// The common-event codes whose writes the debug window shows.
extern std::vector<int> g_ValueWatchList;
// 1 while the debug window is open.
extern int g_DebugWindowOpen;
extern int g_DebugTextChanged;

// The interpreter the running HTTP transfer clears waitTransfer of; cleared
// when that interpreter goes away.
void Interp_SetTransferWaiter(Game_Interpreter* interp);
Game_Interpreter* Interp_TransferWaiter();

// Whether the autorun comparison of a common event holds for value.
bool Interp_AutorunHolds(uint8_t trigger, int32_t value, int32_t conditionValue);
