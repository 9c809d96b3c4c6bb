#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/TempDir.h"
#include "interpreter/GameInterpreter.h"
#include "net/HttpTransfer.h"

// A program folder of its own, a fake clock that records every pause (and on
// which thread), direct connections, a variable store with string variables,
// and the error reports as their lines.
class NetWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Polls like the frame loop (a few ms apart, bounded) until the transfer
    // is finished, then once more so the cells show the outcome.
    bool PollUntilIdle(int maxMs = 15000);
    std::string StrVar(int n) const;
    // Pauses made so far on the main thread and on the worker, in ms.
    int MainPauses() const;
    int WorkerPauses() const;
    void ClearPauses();
    std::string Base() const { return dir.Path() + "/"; }

    TempDir dir;
    Game_Interpreter waiter;
    std::vector<std::vector<std::string>> reports;

private:
    std::string savedCwd_;
    std::string savedProxy_, savedPort_;
};

// A string variable as a coded number.
inline int32_t StrCode(int n) { return 3000000 + n; }
