/*
 * Runs the headless platform end to end. With VORN_HEADLESS set, KitSys_Init reads its settings
 * from the environment (input script, frame limit, dump folder and frames, transcript file).
 * KitSys_ProcessMessage then feeds scripted events into the same input state the game reads, and
 * KitScreen_Flip counts and hashes each presented frame. Message boxes, clipboard, shell calls,
 * titles and mode changes are written to a transcript rather than shown. Each test sets its
 * environment through PlatEnv before KitSys_Init, because a bad setting makes init fail.
 */
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlatTestSupport.h"
#include "platform/BackBuffer.h"
#include "platform/KitInput.h"
#include "platform/KitKeyInput.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/PlatOs.h"
#include "platform/PlatProcess.h"

namespace fs = std::filesystem;

namespace {

// Writes the script as input.txt in dir and returns its path, ready for VORN_INPUT.
std::string WriteScript(const fs::path& dir, const std::string& text) {
    const fs::path p = dir / "input.txt";
    std::ofstream(p) << text;
    return p.string();
}

}  // namespace

// Each scripted event shows up in the first pump after the frame it names was
// presented, and not a frame earlier.
TEST(Headless, ScriptedInputArrivesAtTheFrameItNames) {
    const fs::path dir = PlatTempDir("script");
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_INPUT", WriteScript(dir, "@3 key Z down\n@5 key Z up\n@4 mouse 10 20\n@4 button right down\n"
                                           "@6 wheel 2\n@7 pad a down\n@7 pad axis lx -32768\n@8 active 0\n@9 quit\n"));
    ASSERT_EQ(KitSys_Init(), 0);
    struct Seen {
        int z, mx, my, buttons, wheel, padMask, active;
    };
    std::vector<Seen> seen;
    // Pump f sees the events stamped @f, since f frames have been flipped by then; the loop ends
    // when the pump reports the scripted quit.
    while (KitSys_ProcessMessage() == 0) {
        uint8_t keys[256];
        KitInput_GetKeyState(keys);
        Seen s{};
        // Code 44 is Z, the same code KeyMap gives the name.
        s.z = keys[44];
        KitInput_GetMousePosition(&s.mx, &s.my);
        s.buttons = KitInput_GetMouseButtons();
        s.wheel = KitInput_GetMouseWheel();
        s.padMask = KitInput_GetPadMask(KIT_PAD1);
        s.active = KitWindow_IsActive();
        seen.push_back(s);
        KitScreen_Flip();
        ASSERT_LT(seen.size(), 100u);
    }
    ASSERT_EQ(seen.size(), 9u);  // frames 0..8 were polled; the quit came after frame 9
    for (size_t f = 0; f < seen.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(seen[f].z, f >= 3 && f < 5 ? 1 : 0);
        // Position, buttons and pad state stay set once they arrive; the right button reads as 2.
        EXPECT_EQ(seen[f].mx, f >= 4 ? 10 : 0);
        EXPECT_EQ(seen[f].buttons, f >= 4 ? 2 : 0);
        // The wheel clears when it is read, so the 2 shows only on frame 6.
        EXPECT_EQ(seen[f].wheel, f == 6 ? 2 : 0);
        // "pad a down" sets 0x10, and lx at -32768 sets KIT_PAD_LEFT.
        EXPECT_EQ(seen[f].padMask, f >= 7 ? (KIT_PAD_LEFT | 0x10) : 0);
        EXPECT_EQ(seen[f].active, f >= 8 ? 0 : 1);
    }
    EXPECT_EQ(KitWindow_IsQuitting(), 1);
    fs::remove_all(dir);
}

TEST(Headless, FrameLimitEndsThePumpAndDumpsChosenFrames) {
    const fs::path dir = PlatTempDir("dump");
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_FRAMES", "4");
    env.Set("VORN_DUMP", dir.string());
    env.Set("VORN_DUMP_FRAMES", "2,4");
    KitScreen_SetMode(32, 24, 32, 60);
    ASSERT_EQ(KitSys_Init(), 0);
    int turns = 0;
    while (KitSys_ProcessMessage() == 0) {
        Plat_BackBuffer().Set(0, 0, 0xFF000000u | static_cast<uint32_t>(turns));
        KitScreen_Flip();
        ASSERT_LT(++turns, 100);
    }
    // VORN_FRAMES 4 makes the pump stop after the fourth flip, so the loop body runs four times.
    EXPECT_EQ(turns, 4);
    EXPECT_EQ(Headless_FrameCount(), 4);
    ASSERT_EQ(Headless_FrameHashes().size(), 4u);
    EXPECT_NE(Headless_FrameHashes()[0], Headless_FrameHashes()[1]);
    // Turns 0 to 3 wrote the pixel, so the last presented frame holds 3.
    EXPECT_EQ(Headless_LastFrame().At(0, 0), 0xFF000003u);
    EXPECT_EQ(Headless_LastFrame().width, 32);
    // Dump files are named by frame number counted from 1 and padded to six digits, and only the
    // frames listed in VORN_DUMP_FRAMES are written.
    EXPECT_FALSE(fs::exists(dir / "frame-000001.png"));
    EXPECT_TRUE(fs::exists(dir / "frame-000002.png"));
    EXPECT_TRUE(fs::exists(dir / "frame-000004.png"));
    fs::remove_all(dir);
}

// The frame loop's fast pacing: a coarse wait, then a spin on the microsecond
// counter that pumps on every pass. Under the virtual clock 60 such turns take
// one virtual second and end at once.
TEST(Headless, VirtualClockLetsAPacedLoopFinish) {
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    ASSERT_EQ(KitSys_Init(), 0);
    const int64_t startUs = KitTime_GetMicroseconds();
    int lastMs = KitTime_GetMilliseconds();
    int64_t lastUs = startUs;
    int pumps = 0;
    for (int turn = 0; turn < 60; ++turn) {
        ASSERT_EQ(KitSys_ProcessMessage(), 0);
        const int elapsed = KitTime_GetMilliseconds() - lastMs;
        KitTime_Wait(std::max(0, 16 - elapsed));
        // This spin ends only because the clock moves on while pumping; the pump cap turns a clock
        // that never moves into a failure instead of a hang.
        while (KitTime_GetMicroseconds() <= lastUs + 16650) {
            ASSERT_EQ(KitSys_ProcessMessage(), 0);
            ASSERT_LT(++pumps, 100000);
        }
        lastMs = KitTime_GetMilliseconds();
        lastUs = KitTime_GetMicroseconds();
        KitScreen_Flip();
    }
    const int64_t took = KitTime_GetMicroseconds() - startUs;
    // Each turn lasts past 16650 µs, so 60 turns take at least 999000 µs; the upper bound of
    // 1080000 µs leaves room for overshoot.
    EXPECT_GE(took, 60 * 16650);
    EXPECT_LE(took, 60 * 18000);

    // SpinUntilUs jumps straight to the goal.
    const int64_t goal = KitTime_GetMicroseconds() + 123456;
    KitTime_SpinUntilUs(goal);
    // The clock ends one microsecond past the goal, not on it.
    EXPECT_EQ(KitTime_GetMicroseconds(), goal + 1);
}

TEST(Headless, DialogsAndShellCallsGoToTheTranscript) {
    const fs::path dir = PlatTempDir("transcript");
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_TRANSCRIPT", (dir / "t.txt").string());
    ASSERT_EQ(KitSys_Init(), 0);
    // An OK/cancel box returns 1 at once, without waiting for anyone.
    EXPECT_EQ(Plat_MessageBox("Caption", "Body text", PLAT_MB_OKCANCEL), 1);
    EXPECT_TRUE(Plat_SetClipboardText("copied \xE3\x81\x82"));
    EXPECT_EQ(Plat_GetClipboardText(), "copied \xE3\x81\x82");
    EXPECT_TRUE(Plat_ShellOpen("/tmp/DebugLog.txt"));
    KitWindow_SetTitle("Title");
    const std::vector<std::string>& t = Headless_Transcript();
    auto has = [&](const std::string& line) { return std::find(t.begin(), t.end(), line) != t.end(); };
    EXPECT_TRUE(has("messagebox [Caption] Body text"));
    EXPECT_TRUE(has("clipboard copied \xE3\x81\x82"));
    EXPECT_TRUE(has("shell-open /tmp/DebugLog.txt"));
    EXPECT_TRUE(has("title Title"));
    std::ifstream in(dir / "t.txt");
    std::string first;
    std::getline(in, first);
    // The transcript file opens with a start line, before any recorded call.
    EXPECT_EQ(first.rfind("start ", 0), 0u);
    fs::remove_all(dir);
}

namespace {
int g_Restored = 0;
void CountRestore() { ++g_Restored; }
}  // namespace

TEST(Headless, DeviceLossRunsTheRestoreCallback) {
    const fs::path dir = PlatTempDir("lost");
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_INPUT", WriteScript(dir, "@1 lose-device\n"));
    g_Restored = 0;
    KitScreen_SetRestoreCallback(CountRestore);
    ASSERT_EQ(KitSys_Init(), 0);
    // Pump 0 comes before frame 1, so the scripted loss has not happened yet.
    KitSys_ProcessMessage();
    EXPECT_EQ(g_Restored, 0);
    KitScreen_Flip();
    // After one flip the @1 lose-device event fires and the restore callback runs once.
    KitSys_ProcessMessage();
    EXPECT_EQ(g_Restored, 1);
    // A loss raised directly also runs the callback.
    Headless_SimulateDeviceLoss();
    EXPECT_EQ(g_Restored, 2);
    fs::remove_all(dir);
}

TEST(Headless, BadScriptOrSwitchRefusesToStart) {
    const fs::path dir = PlatTempDir("bad");
    {
        PlatEnv env;
        env.Set("VORN_HEADLESS", "1");
        env.Set("VORN_INPUT", WriteScript(dir, "@1 key Q down\n@2 jump\n"));
        EXPECT_EQ(KitSys_Init(), -1);
        EXPECT_EQ(KitSys_ProcessMessage(), -1);
    }
    {
        PlatEnv env;
        env.Set("VORN_HEADLESS", "1");
        // A frame limit that is not a number also stops start-up.
        env.Set("VORN_FRAMES", "ten");
        EXPECT_EQ(KitSys_Init(), -1);
    }
    fs::remove_all(dir);
}

// Typed text reaches the active entry; Enter confirms it.
TEST(Headless, ScriptedTextFillsTheActiveEntry) {
    const fs::path dir = PlatTempDir("text");
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_INPUT", WriteScript(dir, "@1 text \"\xE3\x81\x82\xE3\x81\x84\"\n@2 key Return down\n"));
    ASSERT_EQ(KitSys_Init(), 0);
    const int h = KitKeyInput_Create(20, 1, 0, 0, 0, 0);
    ASSERT_GT(h, 0);
    KitKeyInput_Activate(h);
    // Pumps 1 and 2 deliver the text and then Enter to the active entry.
    for (int f = 0; f < 3; ++f) {
        KitSys_ProcessMessage();
        KitScreen_Flip();
    }
    KitSys_ProcessMessage();
    EXPECT_EQ(KitKeyInput_Check(h), 1);
    std::string text;
    ASSERT_TRUE(KitKeyInput_GetText(h, text));
    EXPECT_EQ(text, "\xE3\x81\x82\xE3\x81\x84");
    KitKeyInput_Delete(h);
    fs::remove_all(dir);
}

TEST(Headless, ScreenModeAndWindowSettingsAreCheckedAndApplied) {
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    // Before init, a width of 0, a 24-bit depth and a zero scale are all refused.
    EXPECT_EQ(KitScreen_SetMode(0, 240, 32, 60), -1);
    EXPECT_EQ(KitScreen_SetMode(320, 240, 24, 60), -1);
    EXPECT_EQ(KitWindow_SetScale(0.0, -1.0), -1);
    ASSERT_EQ(KitSys_Init(), 0);
    ASSERT_EQ(KitScreen_SetMode(320, 240, 32, 60), 0);
    EXPECT_EQ(Plat_BackBuffer().width, 320);
    EXPECT_EQ(Plat_BackBuffer().height, 240);
    // A y scale of -1 takes the x scale, as GetScale shows.
    ASSERT_EQ(KitWindow_SetScale(2.001, -1.0), 0);
    double x = 0, y = 0;
    EXPECT_DOUBLE_EQ(KitWindow_GetScale(&x, &y), 2.001);
    EXPECT_DOUBLE_EQ(y, 2.001);
    ChangeWindowMode(0);
    const std::vector<std::string>& t = Headless_Transcript();
    // The transcript must hold one mode line for windowed and one for fullscreen.
    EXPECT_NE(std::find(t.begin(), t.end(), "mode 320x240 window style 7"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "mode 320x240 fullscreen style 7"), t.end());
    PlatRect r;
    ChangeWindowMode(1);
    ASSERT_TRUE(Plat_GetWindowRect(r));
    // 320 times 2.001 is 640.32, cut to 640 whole pixels.
    EXPECT_EQ(r.w, 640);
    EXPECT_EQ(KitScreen_GetDisplayCount(), 1);
    int w = 0, h = 0;
    Plat_FullScreenClientSize(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1040);
}

// Restarting never goes through a shell; headless records the argument vector and leaves with 0.
TEST(HeadlessDeathTest, RelaunchRecordsTheArgumentsAndExits) {
    const fs::path dir = PlatTempDir("relaunch");
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_TRANSCRIPT", (dir / "t.txt").string());
    // The third argument holds spaces and a semicolon, and it must come back as one quoted
    // argument.
    char a0[] = "vorn-player", a1[] = "-f", a2[] = "My Game; rm -rf /";
    char* argv[] = {a0, a1, a2};
    Plat_SetArgs(3, argv);
    // Plat_Relaunch ends the process, so it runs in a death-test child; the parent then reads the
    // transcript the child wrote.
    EXPECT_EXIT(
        {
            KitSys_Init();
            Plat_Relaunch();
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(dir / "t.txt");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("\"-f\" \"My Game; rm -rf /\""), std::string::npos) << all;
    fs::remove_all(dir);
}
