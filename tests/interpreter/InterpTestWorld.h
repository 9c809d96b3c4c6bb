#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/EventCommand.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"

// One script line: C(121, {target, a, b, options}, indent).
EventCommand C(int32_t code, std::vector<int32_t> args = {}, int indent = 0, std::vector<std::string> strings = {});
// The options word of a variable operation: assignment X, operator Y.
inline int32_t OPT(int x, int y) { return (x << 8) | (y << 12); }
// Normal variable n as a coded number.
inline int32_t V(int n) { return 2000000 + n; }
// The units the expansion of `text` draws from the frame's work meter as a
// command's would (the meter left as it was).
uint64_t ExpansionUnits(const std::string& text);

// A map event of the fake map.
struct FakeEvent {
    int id = 0;
    bool startRequested = false;
    bool erased = false;
    int trigger = 0;
    std::vector<std::vector<EventCommand>> pages{{}};
    int turned = 0;
    int turnedBack = 0;
    bool forcedRoute = false;
};

// A small world for interpreter tests: a fresh system record in the running
// scene, a variable store of 100 variables per set and 8 common events' self
// variables, a fake map, recorded error reports (three lines each), and the
// test-only handlers of the variable operation (121) and the variable branch
// (111) in their general form.
class InterpWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs k frames: the main interpreter, then each extra interpreter.
    void RunFrames(int k);
    int32_t Var(int n) const;
    void SetVar(int n, int32_t value);
    void AddCommonEvent(uint8_t trigger, int32_t condVar, int32_t condValue, std::vector<EventCommand> cmds,
                        int returnSlot = -1);
    // Common event `ce` holds `commands` and runs in `in`, an extra script.
    void StartExtra(Game_Interpreter& in, int ce, std::vector<EventCommand> commands);

    Game_Interpreter main;
    std::vector<Game_Interpreter*> extra;
    std::vector<std::vector<std::string>> reports;

private:
    std::unique_ptr<TempCurrentFolder> cwd_;
    InterpCommandEntry saved121_, saved111_;
    int savedEnglishUi_ = 1;
};

// The fake map the installed services answer from.
std::vector<FakeEvent>& Fake_Events();
// The test's report list (the error reporter's box lines).
std::vector<std::vector<std::string>>*& Fake_Reports();
