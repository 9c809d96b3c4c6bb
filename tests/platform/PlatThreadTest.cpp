// Threads the player starts: one the machine refuses is reported to the
// caller, never thrown, and leaves nothing running.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/PlatThread.h"

namespace {

// Refused starts for the life of a test, whichever way they are refused.
struct RefusedStarts {
    explicit RefusedStarts(bool byEnvironment) : env_(byEnvironment) {
        if (env_) setenv("VORN_NO_THREADS", "1", 1);
        else Plat_RefuseThreadStarts(true);
    }
    ~RefusedStarts() {
        if (env_) unsetenv("VORN_NO_THREADS");
        else Plat_RefuseThreadStarts(false);
    }
    bool env_;
};

}  // namespace

TEST(PlatThread, AStartedThreadRunsItsWork) {
    std::atomic<int> ran{0};
    std::thread t;
    const uint64_t refused = Plat_RefusedThreadStarts();
    ASSERT_TRUE(Plat_StartThread(t, [&ran] { ran.fetch_add(1); }));
    ASSERT_TRUE(t.joinable());
    t.join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(Plat_RefusedThreadStarts(), refused);
}

// Refused (as a thread limit or a full memory ceiling refuses one): false,
// no thread held, the work not run, the refusal counted; and the next start
// once the machine gives threads again runs.
TEST(PlatThread, ARefusedStartRunsNothingAndHoldsNoThread) {
    for (const bool byEnvironment : {false, true}) {
        SCOPED_TRACE(byEnvironment ? "VORN_NO_THREADS=1" : "test support");
        std::atomic<int> ran{0};
        {
            RefusedStarts refuse(byEnvironment);
            std::thread t;
            const uint64_t refused = Plat_RefusedThreadStarts();
            EXPECT_FALSE(Plat_StartThread(t, [&ran] { ran.fetch_add(1); }));
            EXPECT_FALSE(t.joinable());
            EXPECT_EQ(Plat_RefusedThreadStarts(), refused + 1);
        }
        EXPECT_EQ(ran.load(), 0);
        std::thread t;
        ASSERT_TRUE(Plat_StartThread(t, [&ran] { ran.fetch_add(1); }));
        t.join();
        EXPECT_EQ(ran.load(), 1);
    }
}

// Only "1" refuses: an empty or other value is the ordinary machine.
TEST(PlatThread, OnlyOneInTheEnvironmentRefuses) {
    for (const char* value : {"", "0", "yes"}) {
        SCOPED_TRACE(value);
        setenv("VORN_NO_THREADS", value, 1);
        std::thread t;
        EXPECT_TRUE(Plat_StartThread(t, [] {}));
        if (t.joinable()) t.join();
    }
    unsetenv("VORN_NO_THREADS");
}
