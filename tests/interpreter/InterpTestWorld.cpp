/*
 * Builds the shared world for interpreter tests. SetUp resets the engine globals, installs map
 * services that answer from the Fake_Events list, sends the error reporter's drawn lines into the
 * fixture's reports, and swaps in test handlers for commands 121 and 111. TearDown undoes these
 * changes so that SetUp can run again. RunFrames drives the main interpreter and then each extra
 * one. Fake_Events and Fake_Reports are function-local statics that outlive each test, so SetUp
 * clears or re-points them every time.
 */
#include "InterpTestWorld.h"

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "interpreter/CmdServices.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

// The code becomes intArgs[0] and the args follow it. For example, C(121, {V(1), 1, 0, OPT(1, 0)},
// 1) gives intArgs {121, 2000001, 1, 0, 256} at indent 1.
EventCommand C(int32_t code, std::vector<int32_t> args, int indent, std::vector<std::string> strings) {
    EventCommand c;
    c.intArgs = {code};
    c.intArgs.insert(c.intArgs.end(), args.begin(), args.end());
    c.indent = static_cast<uint8_t>(indent);
    c.stringArgs = std::move(strings);
    return c;
}

std::vector<FakeEvent>& Fake_Events() {
    static std::vector<FakeEvent> events;
    return events;
}

// Returns a reference to the pointer so SetUp and TearDown can re-point it. While it is null,
// RecordLine drops every line.
std::vector<std::vector<std::string>>*& Fake_Reports() {
    static std::vector<std::vector<std::string>>* reports = nullptr;
    return reports;
}

namespace {
// Starts at 3 so the very first line recorded opens a new report.
int g_LineInReport = 3;

// Groups drawn lines into reports of at most three. A new report opens when y is 200 or the
// current one already holds three lines. The x coordinate is ignored.
void RecordLine(int, int y, const std::string& text) {
    auto* reports = Fake_Reports();
    if (!reports) return;
    if (y == 200 || g_LineInReport >= 3) {
        reports->emplace_back();
        g_LineInReport = 0;
    }
    reports->back().push_back(text);
    ++g_LineInReport;
}

ErrReportEnv MakeEnv() {
    ErrReportEnv env;
    env.drawText = RecordLine;
    return env;
}
// Lives for the whole program, so the pointer passed to Err_SetEnv never dangles between tests.
const ErrReportEnv g_TestEnv = MakeEnv();

// Returns null for an out-of-range index, so each service below answers a default such as -1,
// false or 0.
FakeEvent* At(int index) {
    auto& ev = Fake_Events();
    return index >= 0 && static_cast<size_t>(index) < ev.size() ? &ev[index] : nullptr;
}

// Every lambda reads Fake_Events at call time, so events a test pushes after SetUp are seen.
// eventCommands gives only page 0. characterForcedRoute matches by id, not by index.
Interp_Services FakeServices() {
    Interp_Services s;
    s.currentMapId = [] { return 1; };
    s.eventCount = [] { return static_cast<int>(Fake_Events().size()); };
    s.eventIdAt = [](int i) { return At(i) ? At(i)->id : -1; };
    s.findEventIndex = [](int id) {
        for (size_t i = 0; i < Fake_Events().size(); ++i)
            if (Fake_Events()[i].id == id) return static_cast<int>(i);
        return -1;
    };
    s.eventStartRequested = [](int i) { return At(i) && At(i)->startRequested; };
    s.setEventStartRequested = [](int i, bool on) {
        if (At(i)) At(i)->startRequested = on;
    };
    s.eventErased = [](int i) { return At(i) && At(i)->erased; };
    s.eventTrigger = [](int i) { return At(i) ? At(i)->trigger : 0; };
    s.eventPageCount = [](int i) { return At(i) ? static_cast<int>(At(i)->pages.size()) : 0; };
    s.eventCommands = [](int i) -> const std::vector<EventCommand>* {
        return At(i) && !At(i)->pages.empty() ? &At(i)->pages[0] : nullptr;
    };
    s.turnEventTowardHero = [](int i) {
        if (At(i)) ++At(i)->turned;
    };
    s.turnEventBack = [](int i) {
        if (At(i)) ++At(i)->turnedBack;
    };
    s.characterForcedRoute = [](int who) {
        for (auto& e : Fake_Events())
            if (e.id == who) return e.forcedRoute;
        return false;
    };
    return s;
}

// The general variable operation, enough for scripts whose values stay far
// from the clamp limits.
bool TestOperateVariable(Game_Interpreter& in) {
    const int32_t a = in.ReadIntArg(in.Arg(2)), b = in.ReadIntArg(in.Arg(3));
    // Bits 8-11 choose the assignment and bits 12-15 the operator. Operator 0 adds, 1 subtracts,
    // and any other value multiplies. Assignment 4 divides, with zero leaving the target
    // unchanged, and values above 4 leave it unchanged too. Example: with the target at 18,
    // operands 4 and 0, and OPT(4, 0), r = 4 and the stored result is 18 / 4 = 4.
    const int x = (in.Arg(4) >> 8) & 15, y = (in.Arg(4) >> 12) & 15;
    const int64_t r = y == 0 ? int64_t{a} + b : y == 1 ? int64_t{a} - b : int64_t{a} * b;
    const int64_t t = in.ReadIntArg(in.Arg(1));
    int64_t out = t;
    switch (x) {
    case 0: out = r; break;
    case 1: out = t + r; break;
    case 2: out = t - r; break;
    case 3: out = r * t; break;
    case 4: out = r != 0 ? t / r : t; break;
    default: break;
    }
    in.StoreInt(in.Arg(1), static_cast<int32_t>(out));
    return true;
}

bool TestBranchOnVariables(Game_Interpreter& in) {
    // Each condition uses three args: left at 2+3k, right at 3+3k, and options at 4+3k. Option bit
    // 16 takes right as a literal, and the low nibble picks the comparison. The result is the
    // 1-based index of the first condition that holds, or 0 if none do.
    const int n = in.Arg(1) & 15;
    int result = 0;
    for (int k = 0; k < n && result == 0; ++k) {
        const int32_t options = in.Arg(4 + 3 * k);
        const int32_t left = in.ReadIntArg(in.Arg(2 + 3 * k));
        const int32_t right = (options & 16) ? in.Arg(3 + 3 * k) : in.ReadIntArg(in.Arg(3 + 3 * k));
        if (Event_CompareHolds(static_cast<uint8_t>(options & 15), left, right)) result = k + 1;
    }
    const auto& jt = in.currentCommand->jumpTargets;
    if (!jt.empty() && jt[0] == 1) {
        // The linked form goes straight to the body of the case taken.
        in.branchResults[in.currentCommand->indent] = -100;
        // Results 1 to 4 with a positive target jump to jt[5+result]; everything else goes to
        // jt[10].
        in.line = result >= 1 && result <= 4 && jt[5 + result] > 0 ? jt[5 + result] : jt[10];
        return true;
    }
    in.branchResults[in.currentCommand->indent] = result;
    return true;
}
}  // namespace

void InterpWorld::SetUp() {
    // Reported errors are appended to the log in the current folder.
    cwd_ = std::make_unique<TempCurrentFolder>();
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    savedEnglishUi_ = g_EnglishUi;
    g_EnglishUi = 0;  // the engine's own texts
    g_CommonEvents.clear();
    CommonEvent_ResizeList(8);
    // A list holding only the end command is what AddCommonEvent treats as free.
    for (auto& ce : g_CommonEvents) ce.commands = {C(-1)};
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(100);
    g_Variables = Game_Variables(8, sizes);
    g_CommandsThisFrame = 0;
    Interp_ResetWorkMeter();
    g_InterpCommandBudget = INTERP_COMMAND_BUDGET;
    g_InterpWorkBudget = INTERP_WORK_BUDGET;
    g_FramesPerUpdate = 1;
    g_TestPlay = 0;
    g_AbortEvents = 0;
    g_DbReadErrors = 0;  // a missed database read of a test before is not this one's
    g_CurrentInterpreter = nullptr;
    g_RunningEventId = g_RunningCommonEventId = -1;
    g_RunningLine = 0;
    Fake_Events().clear();
    g_InterpServices = FakeServices();
    Fake_Reports() = &reports;
    g_LineInReport = 3;
    Err_SetEnv(&g_TestEnv);
    // TearDown restores these entries before any later SetUp saves again, so a test that calls
    // TearDown then SetUp never saves the test handler as the original.
    saved121_ = Interp_GetCommand(121);
    saved111_ = Interp_GetCommand(111);
    Interp_RegisterCommand(121, TestOperateVariable, CMD_NEXT);
    Interp_RegisterCommand(111, TestBranchOnVariables, CMD_NEXT);
    main = Game_Interpreter();
    main.Reset(true);
}

void InterpWorld::TearDown() {
    Interp_RegisterCommand(121, saved121_.fn, saved121_.end);
    Interp_RegisterCommand(111, saved111_.fn, saved111_.end);
    Err_SetEnv(nullptr);
    g_EnglishUi = savedEnglishUi_;
    Fake_Reports() = nullptr;
    g_InterpServices = Interp_Services();
    g_CurrentInterpreter = nullptr;
    g_InterpCommandBudget = INTERP_COMMAND_BUDGET;
    g_InterpWorkBudget = INTERP_WORK_BUDGET;
    cwd_.reset();
}

// Zeroing the command count and starting the work meter each frame keeps the per-frame budgets
// fresh for every pass.
void InterpWorld::RunFrames(int k) {
    for (int i = 0; i < k; ++i) {
        g_CommandsThisFrame = 0;
        Interp_BeginFrameWork();
        main.RunFrame();
        for (auto* in : extra) in->RunFrame();
    }
}

// Reads set 0 without a bounds check, so n must stay below the 100 variables sized in SetUp.
int32_t InterpWorld::Var(int n) const { return g_Variables.intSets[0][n]; }
void InterpWorld::SetVar(int n, int32_t value) { g_Variables.intSets[0][n] = value; }

void InterpWorld::AddCommonEvent(uint8_t trigger, int32_t condVar, int32_t condValue,
                                 std::vector<EventCommand> cmds, int returnSlot) {
    // The first common event still holding only its end command takes it.
    for (auto& ce : g_CommonEvents) {
        // The generated name marks the slot as taken, so the next call picks a different one. Once
        // all 8 are used, the test fails.
        if (ce.commands.size() == 1 && ce.name.empty()) {
            ce.trigger = trigger;
            ce.conditionVar = condVar;
            ce.conditionValue = condValue;
            ce.commands = std::move(cmds);
            ce.returnSlot = returnSlot;
            ce.name = "ce" + std::to_string(ce.id);
            return;
        }
    }
    FAIL() << "no free common event";
}

uint64_t ExpansionUnits(const std::string& text) {
    // Returns the meter's growth across one command scope, then puts the counter back so the
    // frame's work is unchanged. The inner block ends the scope before the meter is read.
    const int64_t before = g_CommandWorkThisFrame;
    {
        ScriptWorkScope command;
        Cmd_ExpandCodes(text, -1, -1, -1);
    }
    const int64_t units = g_CommandWorkThisFrame - before;
    g_CommandWorkThisFrame = before;
    return static_cast<uint64_t>(units);
}

void InterpWorld::StartExtra(Game_Interpreter& in, int ce, std::vector<EventCommand> commands) {
    // Put in place by hand, without the pass: no kinds of the lines an
    // earlier pass made may stand for the new list.
    g_CommonEvents[static_cast<size_t>(ce)].commands = std::move(commands);
    g_CommonEvents[static_cast<size_t>(ce)].lineKinds.reset();
    in.StartCommonEventRun(ce, -1);
    // Only the pointer is kept, so `in` must outlive every RunFrames call that follows.
    extra.push_back(&in);
}
