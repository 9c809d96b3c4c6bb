// What main sets up before anything else, each case in a child process of its
// own (the settings hold for a whole process): a write to a connection whose
// far end has gone fails instead of killing the player, the programs it
// starts get the default back, and the memory ceiling ends a process that
// passes it with its report and exit code 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/MemoryCeiling.h"
#include "platform/PlatProcess.h"

namespace {

// Runs body in a child process; the child's wait status.
template <class Body>
int InChild(Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

TEST(ProcessStart, AWriteToAClosedSocketFailsWithEpipeNotASignal) {
    const int status = InChild([] {
        signal(SIGPIPE, SIG_DFL);  // as a process starts, whatever ran this test
        unsetenv("VORN_MEMORY_MB");
        Plat_StartProcess();
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 3;
        close(ends[1]);
        const char byte = 'x';
        const ssize_t n = write(ends[0], &byte, 1);
        return n == -1 && errno == EPIPE ? 0 : 4;
    });
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A signal ignored stays ignored across exec: a program the player starts
// would otherwise never die of a closed pipe, as programs expect to.
TEST(ProcessStart, ProgramsThePlayerStartsGetSigpipeBack) {
    const int status = InChild([] {
        signal(SIGPIPE, SIG_DFL);
        unsetenv("VORN_MEMORY_MB");
        Plat_StartProcess();
        // -1: the shell was killed by the signal it sent itself.
        return Plat_RunAndWait({"sh", "-c", "kill -PIPE $$; exit 0"}) == -1 ? 0 : 5;
    });
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// 4 GiB, or half the machine where that is less, never below the least (at
// least 128 MiB and a stack for each processor and twelve more).
TEST(ProcessStart, TheDefaultCeilingIsFourGibOrHalfTheMachine) {
    const int64_t gib = int64_t{1} << 30;
    const int64_t least = Plat_LeastMemoryCeiling();
    ASSERT_GE(least, int64_t{128 + 13} << 20);
    ASSERT_LT(least, gib);
    const std::pair<int64_t, int64_t> cases[] = {
        {64 * gib, 4 * gib}, {8 * gib, 4 * gib}, {6 * gib, 3 * gib}, {2 * gib, gib},
        {0, 4 * gib},        {400 << 20, least}, {2 * least - 2, least},
    };
    for (const auto& [machine, ceiling] : cases) EXPECT_EQ(Plat_DefaultMemoryCeiling(machine), ceiling) << machine;
    EXPECT_GT(Plat_MachineMemory(), 0);
}

// The least ceiling grows with the processors (the renderer's driver starts
// a thread for each, up to 32) and with the stack size: 128 MiB and a stack
// for each processor and twelve other threads, in whole MiB. This machine's
// least is the rule applied to its own processors and stack limit.
TEST(ProcessStart, TheLeastCeilingHasAStackForEachProcessorAndTwelveMore) {
    constexpr int64_t mib = int64_t{1} << 20;
    const struct {
        long processors;
        int64_t stack;
        int64_t leastMiB;
    } cases[] = {
        {1, 8 * mib, 128 + 13 * 8},         // 232
        {8, 8 * mib, 128 + 20 * 8},         // 288
        {32, 8 * mib, 128 + 44 * 8},        // 480
        {64, 8 * mib, 128 + 44 * 8},        // the driver's threads stop at 32
        {0, 8 * mib, 128 + 13 * 8},         // an unknown count is one
        {-1, 8 * mib, 128 + 13 * 8},
        {8, -1, 128 + 20 * 32},             // no stack limit: glibc's 32 MiB
        {8, 100 * mib, 128 + 20 * 64},      // at most 64 MiB a stack
        {8, 512 << 10, 128 + 20 * 1},       // at least 1 MiB
        {1, 8 * mib + 1, 128 + 13 * 8 + 1}, // 13 bytes past a MiB round up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processors << " processors, stack " << c.stack);
        EXPECT_EQ(Plat_LeastMemoryCeilingFor(c.processors, c.stack), c.leastMiB * mib);
    }
    rlimit stack{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    const int64_t limit = stack.rlim_cur == RLIM_INFINITY ? -1 : static_cast<int64_t>(stack.rlim_cur);
    EXPECT_EQ(Plat_LeastMemoryCeiling(), Plat_LeastMemoryCeilingFor(sysconf(_SC_NPROCESSORS_ONLN), limit));
}

// Memory built past the ceiling, in blocks a game could build one by one:
// the report hook runs once and the process leaves with exit code 1.
TEST(ProcessStart, PassingTheCeilingReportsOnceAndExitsWithOne) {
    const int status = InChild([] {
        setenv("VORN_MEMORY_MB", std::to_string(Plat_LeastMemoryCeiling() >> 20).c_str(), 1);
        Plat_SetMemoryCeilingReport([](int64_t mib, bool mayShowBox) {
            std::fprintf(stderr, "report %lld %d\n", static_cast<long long>(mib), mayShowBox ? 1 : 0);
            if (mib == Plat_LeastMemoryCeiling() >> 20 && mayShowBox) _exit(42);
        });
        Plat_StartProcess();
        if (Plat_MemoryCeiling() != Plat_LeastMemoryCeiling()) return 6;
        std::vector<std::vector<char>> held;
        for (int64_t i = 0; i < (Plat_LeastMemoryCeiling() >> 22) + 16; ++i) held.emplace_back(size_t{4} << 20, char(i));
        return 7;  // never reached
    });
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 42);

    // Without a report hook: a plain line, and exit code 1.
    const int plain = InChild([] {
        setenv("VORN_MEMORY_MB", std::to_string(Plat_LeastMemoryCeiling() >> 20).c_str(), 1);
        Plat_StartProcess();
        std::vector<std::vector<char>> held;
        for (int64_t i = 0; i < (Plat_LeastMemoryCeiling() >> 22) + 16; ++i) held.emplace_back(size_t{4} << 20, char(i));
        return 7;
    });
    ASSERT_FALSE(WIFSIGNALED(plain)) << "killed by signal " << WTERMSIG(plain);
    EXPECT_EQ(WEXITSTATUS(plain), 1);
}
