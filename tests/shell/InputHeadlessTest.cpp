// The poll through the kit: the headless backend plays a scripted input file
// frame by frame and Input_Poll turns it into what the game reads, while the
// window is scaled, goes full screen and loses the focus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "platform/KitSys.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"

namespace fs = std::filesystem;

namespace {

// Runs the headless kit with a script for one test and puts everything back.
class HeadlessKit {
public:
    explicit HeadlessKit(const std::string& script) {
        dir_ = fs::temp_directory_path() / ("vorn_input_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        const fs::path path = dir_ / "input.txt";
        std::ofstream(path) << script;
        setenv("VORN_HEADLESS", "1", 1);
        setenv("VORN_INPUT", path.c_str(), 1);
        Plat_ReloadConfig();
    }
    ~HeadlessKit() {
        KitSys_End();
        unsetenv("VORN_INPUT");
        Plat_State() = PlatState();
        Plat_ReloadConfig();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
};

struct Seen {
    int dir8, dir4, confirmPressed, cancel, fourth, mouseX, mouseY, left, wheel, keyZ, rawZ;
};

}  // namespace

TEST(InputHeadless, AScriptedRunDrivesThePoll) {
    const char* script =
        "@1 key Z down\n"
        "@2 key Z up\n"
        "@2 key Up down\n"
        "@3 key Down down\n"
        "@4 key Down up\n"
        "@5 key Up up\n"
        "@6 pad hat 4500\n"
        "@7 pad hat -1\n"
        "@7 pad b down\n"
        "@8 pad b up\n"
        "@8 pad axis lt 200\n"
        "@9 pad axis lt 0\n"
        "@9 mouse 639 479\n"
        "@10 button left down\n"
        "@11 button left up\n"
        "@12 wheel 2\n"
        "@13 active 0\n"
        "@13 key Z down\n"
        "@14 active 1\n"
        "@16 quit\n";
    HeadlessKit kit(script);
    Input_StartTestScreen(640, 480, 1);
    ASSERT_EQ(KitSys_Init(), 0);

    std::vector<Seen> seen;
    while (KitSys_ProcessMessage() == 0) {
        // Window scaling and full screen change nothing the game reads.
        if (seen.size() == 9) KitWindow_SetScale(2.0, -1.0);
        if (seen.size() == 10) ChangeWindowMode(0);
        Input_Poll();
        const Game_Input& in = g_Input;
        seen.push_back({in.dir8, in.dir4, in.buttonsPressed[BUTTON_CONFIRM], in.buttons[BUTTON_CANCEL],
                        in.buttons[BUTTON_FOURTH], in.mouseX, in.mouseY, in.mouseDown[MOUSE_LEFT], in.wheel,
                        in.keys[44], in.rawKeys[44]});
        KitScreen_Flip();
        ASSERT_LT(seen.size(), 100u);
    }
    ASSERT_EQ(seen.size(), 16u);
    const Seen expected[] = {
        //dir8 dir4 conf canc 4th  mx   my  left wheel Z raw
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1},      // Z: a confirm press
        {8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // Up
        {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // Down over Up
        {8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // Down let go: Up again
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {9, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // hat at 4500: up and right
        {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},      // pad B is button 2: cancel
        {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},      // left trigger: the fourth button
        {0, 0, 0, 0, 0, 639, 479, 0, 0, 0, 0},  // window scale 2 from here
        {0, 0, 0, 0, 0, 639, 479, 1, 0, 0, 0},  // full screen from here
        {0, 0, 0, 0, 0, 639, 479, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 639, 479, 0, 2, 0, 0},
        {0, 0, 0, 0, 0, 639, 479, 0, 0, 0, 1},  // inactive: Z only in the raw table
        {0, 0, 1, 0, 0, 639, 479, 0, 0, 1, 1},  // focus back: Z held is a new press
        {0, 0, 0, 0, 0, 639, 479, 0, 0, 1, 1},
    };
    for (size_t f = 0; f < seen.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Seen& s = seen[f];
        const Seen& e = expected[f];
        EXPECT_EQ(s.dir8, e.dir8);
        EXPECT_EQ(s.dir4, e.dir4);
        EXPECT_EQ(s.confirmPressed, e.confirmPressed);
        EXPECT_EQ(s.cancel, e.cancel);
        EXPECT_EQ(s.fourth, e.fourth);
        EXPECT_EQ(s.mouseX, e.mouseX);
        EXPECT_EQ(s.mouseY, e.mouseY);
        EXPECT_EQ(s.left, e.left);
        EXPECT_EQ(s.wheel, e.wheel);
        EXPECT_EQ(s.keyZ, e.keyZ);
        EXPECT_EQ(s.rawZ, e.rawZ);
    }
    g_Input = Game_Input();
}

TEST(InputHeadless, AGameScreenAtScaleTwoReadsHalfTheSurface) {
    HeadlessKit kit("@0 mouse 639 479\n@1 mouse 101 33\n@2 quit\n");
    Input_StartTestScreen(640, 480, 2);
    KitWindow_SetScale(2.0, -1.0);
    ASSERT_EQ(KitSys_Init(), 0);
    std::vector<std::pair<int, int>> seen;
    while (KitSys_ProcessMessage() == 0) {
        Input_Poll();
        seen.push_back({g_Input.mouseX, g_Input.mouseY});
        KitScreen_Flip();
        ASSERT_LT(seen.size(), 10u);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{319, 239}, {50, 16}}));
    g_ScreenScale = 1;
    g_Input = Game_Input();
}

TEST(InputHeadless, TheCursorHidesOverTheScreenWhenTheGameSaysSo) {
    HeadlessKit kit("@0 mouse 10 10\n@1 active 0\n@2 quit\n");
    Input_StartTestScreen(640, 480, 1);
    ASSERT_EQ(KitSys_Init(), 0);
    // The screen state's switch, whichever name it goes by.
    auto hideCursor = [](auto& screen) {
        if constexpr (requires { screen.mouseVisible; }) screen.mouseVisible = 0;
        else screen.showMouseCursor = 0;
    };
    std::vector<bool> visible;
    while (KitSys_ProcessMessage() == 0) {
        hideCursor(g_Screen);
        Input_Poll();
        visible.push_back(Plat_State().window.mouseVisible);
        KitScreen_Flip();
        ASSERT_LT(visible.size(), 10u);
    }
    EXPECT_EQ(visible, (std::vector<bool>{false, true}));
    g_Screen = Game_Screen();
    g_Input = Game_Input();
}

namespace {

// What the game reads of Z, poll by poll: '.' not held, 'P' held as a new
// confirm press, 'R' held and repeating, 'H' held.
std::string ZByPoll(const std::string& script) {
    HeadlessKit kit(script);
    Input_StartTestScreen(640, 480, 1);
    std::string seen;
    if (KitSys_Init() != 0) return "no kit";
    while (KitSys_ProcessMessage() == 0 && seen.size() < 100) {
        Input_Poll();
        const Game_Input& in = g_Input;
        const bool held = in.keys[44] != 0;
        seen += !held                                  ? '.'
                : in.buttonsPressed[BUTTON_CONFIRM]    ? 'P'
                : in.confirmRepeat                     ? 'R'
                                                       : 'H';
        KitScreen_Flip();
    }
    g_Input = Game_Input();
    return seen;
}

struct KeyPattern {
    const char* what;
    const char* script;
    const char* seen;
};

void ExpectPatterns(const KeyPattern* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(ZByPoll(cases[i].script), cases[i].seen);
    }
}

}  // namespace

// A key that changes at most once between two polls reads as it stands at
// each poll: its press, hold, repeat (at 16 polls held, then every 5) and
// release come at the polls they always came at.
TEST(InputHeadless, OrdinaryKeyPatternsReadAsTheyStandPollByPoll) {
    const KeyPattern cases[] = {
        {"held for three polls", "@2 key Z down\n@5 key Z up\n@8 quit\n", "..PHH..."},
        {"held past the repeat delay", "@1 key Z down\n@24 key Z up\n@26 quit\n",
         ".PHHHHHHHHHHHHHHRHHHHRHH.."},
        {"let go for one poll and pressed again", "@1 key Z down\n@3 key Z up\n@4 key Z down\n@6 key Z up\n@8 quit\n",
         ".PH.PH.."},
        {"a press every other poll", "@1 key Z down\n@2 key Z up\n@3 key Z down\n@4 key Z up\n@6 quit\n", ".P.P.."},
        {"pressed twice without a release (a key's repeat)", "@1 key Z down\n@2 key Z down\n@3 key Z up\n@5 quit\n",
         ".PH.."},
    };
    ExpectPatterns(cases, std::size(cases));
}

// A press let go before the next poll (a tap shorter than a slow frame) is
// seen by that poll as a press, once, and gone at the poll after; a second
// press comes as a press of its own a poll later.
TEST(InputHeadless, APressLetGoWithinOnePollIsSeenByTheNextPollOnce) {
    const KeyPattern cases[] = {
        {"a tap", "@2 key Z down\n@2 key Z up\n@6 quit\n", "..P..."},
        {"two taps", "@2 key Z down\n@2 key Z up\n@2 key Z down\n@2 key Z up\n@5 quit\n", "..P.."},
        // A press the last poll saw held comes back let go for a poll first.
        {"a tap a poll", "@1 key Z down\n@1 key Z up\n@2 key Z down\n@2 key Z up\n@5 quit\n", ".P.P."},
        {"let go and pressed again within a poll while held",
         "@1 key Z down\n@3 key Z up\n@3 key Z down\n@5 key Z up\n@7 quit\n", ".PH.P.."},
        {"a tap after a hold", "@1 key Z down\n@3 key Z up\n@4 key Z down\n@4 key Z up\n@6 quit\n", ".PH.P."},
    };
    ExpectPatterns(cases, std::size(cases));

    // The function keys read the same table: F11 tapped within a poll is one new press.
    HeadlessKit kit("@2 key F11 down\n@2 key F11 up\n@5 quit\n");
    Input_StartTestScreen(640, 480, 1);
    ASSERT_EQ(KitSys_Init(), 0);
    std::string pressed;
    while (KitSys_ProcessMessage() == 0 && pressed.size() < 10) {
        Input_Poll();
        pressed += g_Input.fnPressed[FN_F11] ? 'P' : g_Input.fnDown[FN_F11] ? 'H' : '.';
        KitScreen_Flip();
    }
    EXPECT_EQ(pressed, "..P..");
    g_Input = Game_Input();
}
