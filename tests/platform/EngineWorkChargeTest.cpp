// The frames the kit pumps and shows are the engine's work: a modal loop
// that pumps them inside a script's command (a report box waiting for its
// answer) charges the script nothing for their dumps, their transcript or
// the input script's own pictures, and the command counts again after.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlatTestSupport.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/ScriptWork.h"

namespace fs = std::filesystem;

TEST(EngineWorkCharge, FramesPumpedAndDumpedInsideACommandDrawNothing) {
    const fs::path dir = PlatTempDir("engine_work");
    std::ofstream(dir / "input.txt") << "@1 dump scripted.png\n";
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_DUMP", (dir / "dump").string());
    env.Set("VORN_DUMP_FRAMES", "all");
    env.Set("VORN_TRANSCRIPT", (dir / "transcript.txt").string());
    env.Set("VORN_INPUT", (dir / "input.txt").string());
    Plat_ReloadConfig();
    KitScreen_SetMode(320, 240, 32, 60);
    ASSERT_EQ(KitSys_Init(), 0);
    g_CommandWorkThisFrame = 0;
    {
        ScriptWorkScope command;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(KitSys_ProcessMessage(), 0);
            ASSERT_EQ(KitScreen_Flip(), 0);
        }
        // Each dump was a PNG of 76,800 pixels (9,216,000 units at 120 a
        // pixel) and its write: none of it is the command's.
        EXPECT_EQ(g_CommandWorkThisFrame, 0);
        EXPECT_TRUE(ScriptWork_Counting());
        ScriptWork_Charge(9);
    }
    EXPECT_EQ(g_CommandWorkThisFrame, 9);
    g_CommandWorkThisFrame = 0;
    for (const char* name : {"frame-000001.png", "frame-000002.png", "frame-000003.png", "scripted.png"})
        EXPECT_TRUE(fs::exists(dir / "dump" / name)) << name;
    KitSys_End();
    fs::remove_all(dir);
}
