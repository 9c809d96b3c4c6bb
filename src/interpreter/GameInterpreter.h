#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "gamedata/EventCommand.h"
#include "interpreter/PreLink.h"

// The commands all interpreters of one frame may run together. Tests lower it
// to reach the overrun quickly; the game never changes it.
inline constexpr int INTERP_COMMAND_BUDGET = 5000000;
extern int g_InterpCommandBudget;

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

// Where a label search stands that the frame's work meter stopped midway
// (CmdEventControl): the walk from the list's top goes on from `next` at the
// next frame. It names the list (its first line and length) and the jump's
// line it was made for, and holds only numbers and the jump's expanded text,
// so a search found stale is dropped and begun again, never misread. Kept
// with the run, never saved: a loaded game begins its search again.
struct Interp_LabelSearch {
    const EventCommand* list = nullptr;
    size_t size = 0;
    int jumpLine = -1;
    int target = -1;            // a linked jump's label line; -1 for a search by text
    std::string label;          // the jump's text, expanded when the search began
    size_t next = 0;            // the next line to look at
    std::vector<int> open;      // loops open at `next`
    std::vector<int> atLabel;   // loops open at a label found above the jump
    int state = 0;              // 0 above the jump, 1 below it, -1 label found above
    bool atJump = false;
    size_t depthAtJump = 0, lowest = 0, endsOfNothing = 0;
    int found = -1;             // the label line found
};

// The labels and loop lines of the list a run holds, found in one walk from
// its top (CmdEventControl), so that a jump to a text without codes finds its
// label and the loops it changes without walking the list again. It names
// the list (its first line and length) and holds only line numbers and text
// hashes, never the texts: a label is always compared against the list
// itself, so an index found stale is built again, never misread. Its walk may
// be held over to the next frame by the work meter, like a search. Twelve
// bytes a line, a tenth of what the line itself takes, and an entry for each
// first label of a text. Kept with the run and shared with the callers that
// run the same list: copies and every new or ended run drop it.
struct Interp_LabelIndex {
    const EventCommand* list = nullptr;
    size_t size = 0;
    size_t next = 0;                  // the next line to look at while building
    std::vector<int32_t> open;        // loop-start lines open at `next`
    size_t nothingSoFar = 0;          // loop ends met with no loop open before `next`
    // Before each line: the loop-start line of the innermost open loop (-1
    // for none; a loop start's own entry is its parent), the loops open, and
    // the loop ends met with no loop open.
    std::vector<int32_t> top, depth, endsOfNothing;
    // The first label line of each text without codes, by the text's hash,
    // up to the first label whose text has codes (`firstCoded`): from there
    // only the walk knows what a label becomes.
    std::unordered_multimap<uint64_t, int32_t> firstByHash;
    int32_t firstCoded = -1;
    bool Built() const { return next >= size; }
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
