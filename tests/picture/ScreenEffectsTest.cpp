// Screen filters, captures, transitions and masks, drawn on a small back buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "data/GameFiles.h"
#include "data/TempDir.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/PictureEffects.h"
#include "picture/ScreenMask.h"
#include "picture/ScreenTransition.h"
#include "platform/BackBuffer.h"
#include "platform/PlatOs.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace {

constexpr int kW = 8, kH = 4;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

class ScreenEffects : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoot_ = g_DataRoot;
        g_DataRoot = dir_.Path() + "/";
        g_ScreenWidth = kW;
        g_ScreenHeight = kH;
        g_ScreenScale = 1;
        g_FramesPerUpdate = 1;
        Err_SetEnv(nullptr);
        ResetKit();
        g_Screen = Game_Screen(ScreenGeometry());
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_ScreenMask = Game_ScreenMask();
    }
    void TearDown() override {
        g_ScreenMask = Game_ScreenMask();
        g_Screen = Game_Screen(ScreenGeometry());
        Screen_ReleaseCaptureImages();
        g_System = Game_System();
        g_SystemDB = DataBase();
        ResetKit();
        g_DataRoot = savedRoot_;
        g_ScreenWidth = 640;
        g_ScreenHeight = 480;
    }
    static void ResetKit() {
        KitGraph_DeleteAll();
        KitSoftImage_DeleteAll();
        KitMask_SetEnabled(0);
        KitMask_DeleteScreen();
        KitMask_DeleteAll();
        KitScreen_SetDrawTarget(-2);
        KitDraw_SetBlendMode(0, 255);
        KitDraw_SetBright(255, 255, 255);
        Plat_ResizeBackBuffer(kW, kH);
        Fill(kBlack);
    }
    static void Fill(uint32_t argb) {
        Surface& s = Plat_BackBuffer();
        std::fill(s.pixels.begin(), s.pixels.end(), argb);
    }
    static uint32_t At(int x, int y) { return Plat_BackBuffer().At(x, y); }
    static uint32_t Grey(int g) { return 0xFF000000u | static_cast<uint32_t>(g * 0x010101); }
    static void Box(int x1, int y1, int x2, int y2, uint32_t argb) {
        KitDraw_SetBlendMode(0, 255);
        KitDraw_Box(x1, y1, x2, y2, KitDraw_MakeColor((argb >> 16) & 255, (argb >> 8) & 255, argb & 255), 1);
    }
    // An image file in the game folder.
    void WriteImage(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
        Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.Set(x, y, pixel(x, y));
        ASSERT_TRUE(Plat_WritePng(s, dir_ / name));
    }
    // System database type 11 with one rule image per row.
    static void SetTransitionImages(const std::vector<std::string>& names) {
        g_SystemDB.types.resize(12);
        g_SystemDB.tables.resize(12);
        g_SystemDB.tables[11].itemCodes = {2000};
        g_SystemDB.DB_EnsureDataCount(11, static_cast<int>(names.size()));
        g_SystemDB.types[11].dataNames.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i) g_SystemDB.DB_WriteString(11, static_cast<int>(i), 0, names[i]);
    }
    // The lit pixels of the back buffer after a white box over all of it, while
    // the mask is enabled.
    static std::string MaskedBox() {
        Fill(kBlack);
        KitMask_SetEnabled(1);
        Box(0, 0, kW, kH, kWhite);
        KitMask_SetEnabled(0);
        std::string rows;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) rows += At(x, y) == kWhite ? '.' : '#';
            rows += '\n';
        }
        return rows;
    }

    TempDir dir_;
    std::string savedRoot_;
};

// ---- Screen filters ----

TEST_F(ScreenEffects, FiltersDrawThroughTheWorkScreenSetAThenSetB) {
    g_Screen.filtersOn = 1;
    g_Screen.filterA.hue = 120;  // at rest: a hue shift of a third of a turn
    g_Screen.filterB.hue = 120;
    g_Screen.ApplyFilters(0);
    ASSERT_NE(g_Screen.workScreen, -1);
    EXPECT_EQ(KitScreen_GetDrawTarget(), g_Screen.workScreen);
    KitScreen_ClearDrawTarget();
    Box(0, 0, kW, kH, kRed);  // the map
    g_Screen.ApplyFilters(1);
    Box(4, 0, kW, kH, kRed);  // a picture over the map, after set A
    EXPECT_EQ(At(0, 0), kBlack) << "nothing reaches the back buffer before phase 2";
    g_Screen.ApplyFilters(2);
    EXPECT_EQ(KitScreen_GetDrawTarget(), -2);
    EXPECT_EQ(At(0, 0), kBlue);   // red, turned twice
    EXPECT_EQ(At(5, 0), kGreen);  // turned by set B only
}

TEST_F(ScreenEffects, FiltersOffDrawStraightToTheBackBuffer) {
    g_Screen.filterA.hue = 120;
    g_Screen.ApplyFilters(0);
    EXPECT_EQ(KitScreen_GetDrawTarget(), -2);
    Box(0, 0, kW, kH, kRed);
    g_Screen.ApplyFilters(1);
    g_Screen.ApplyFilters(2);
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(g_Screen.workScreen, -1);
}

TEST_F(ScreenEffects, BlurSpreadsAPointAndBrightnessFadesDuringAChange) {
    g_Screen.filtersOn = 1;
    g_Screen.filterA.blurLevel = 1;  // at rest: strength 100
    g_Screen.ApplyFilters(0);
    KitScreen_ClearDrawTarget();
    KitDraw_SetBlendMode(0, 255);
    KitDraw_Box(3, 1, 4, 2, KitDraw_MakeColor(255, 255, 255), 1);
    g_Screen.ApplyFilters(1);
    g_Screen.ApplyFilters(2);
    EXPECT_LT(At(3, 1) & 0xFF, 255u);
    EXPECT_GT(At(2, 1) & 0xFF, 0u);
    EXPECT_EQ(At(2, 1) & 0xFF, At(4, 1) & 0xFF);  // symmetric

    // Half-way through a change from brightness 0 to -255: the value shown is
    // -255 + (0 + 255) x 2 / 4 = -128, so white becomes 255 x 127 / 255.
    g_Screen.filterA = ScreenFilterSet();
    g_Screen.filterA.brightness = -255;
    g_Screen.filterA.hsbFrames = 4;
    g_Screen.filterA.hsbFramesLeft = 2;
    g_Screen.ApplyFilters(0);
    Box(0, 0, kW, kH, kWhite);
    g_Screen.ApplyFilters(1);
    g_Screen.ApplyFilters(2);
    EXPECT_EQ(At(0, 0), Grey(127));
}

// ---- Captures ----

TEST_F(ScreenEffects, CapturesCopyTheDrawTargetOncePerFrame) {
    Box(0, 0, kW, kH, kRed);
    ASSERT_EQ(g_Screen.CaptureScreen(1), 1);  // the first capture is taken at once
    EXPECT_EQ(g_Screen.CaptureScreen(1), 0);  // and kept
    Surface pixels;
    ASSERT_TRUE(Gfx_CopyGraphPixels(g_Screen.mapCaptureGraph, pixels));
    EXPECT_EQ(pixels.At(7, 3), kRed);

    Box(0, 0, kW, kH, kGreen);
    g_Screen.screenCaptureRequest = 1;
    EXPECT_EQ(g_Screen.CaptureScreen(2), 1);
    Box(0, 0, kW, kH, kBlue);
    g_Screen.screenCaptureRequest = 1;  // asked twice in one frame: one capture
    EXPECT_EQ(g_Screen.CaptureScreen(2), 0);
    ASSERT_TRUE(Gfx_CopyGraphPixels(g_Screen.screenCaptureGraph, pixels));
    EXPECT_EQ(pixels.At(0, 0), kGreen);
    g_Screen.UpdateTone(1);  // the next frame
    EXPECT_EQ(g_Screen.CaptureScreen(2), 1);
    ASSERT_TRUE(Gfx_CopyGraphPixels(g_Screen.screenCaptureGraph, pixels));
    EXPECT_EQ(pixels.At(0, 0), kBlue);
    EXPECT_EQ(g_Screen.CaptureScreen(3), 0);
}

// A save or load snapshot copies the screen state; letting the copy go must not
// free the live screen's capture images, and the last owner frees them.
TEST_F(ScreenEffects, CaptureImagesOutliveSnapshotsAndGoWithTheirLastOwner) {
    g_Screen.CaptureScreen(1);
    const int32_t image = g_Screen.mapCaptureImage;
    ASSERT_NE(image, -1);
    {
        Game_Screen snapshot = g_Screen;
        Game_Screen another{ScreenGeometry()};
        another = snapshot;
    }
    Screen_ReleaseCaptureImages();
    const int graph = KitGraph_CreateFromSoftImage(image);
    EXPECT_NE(graph, -1) << "a snapshot freed the live capture";
    KitHandle_Delete(graph);

    g_Screen = Game_Screen(ScreenGeometry());  // a load or the title replaces it
    Screen_ReleaseCaptureImages();
    EXPECT_EQ(KitGraph_CreateFromSoftImage(image), -1);
}

// ---- Transitions ----

TEST_F(ScreenEffects, PlainFadeCountsDownAndDrawsTheOldScreenFading) {
    Fill(kWhite);  // the frame on screen when the script prepares
    g_System.CreateTransitionScreens();
    Transition_Setup(-1, 20, true);
    EXPECT_EQ(g_Screen.transitionImage, -1);
    EXPECT_EQ(g_Screen.transitionFrames, 20);
    EXPECT_EQ(g_System.nextTransitionKind, 1);
    ASSERT_TRUE(Transition_Prepare());
    EXPECT_FALSE(Transition_IsRunning());
    ASSERT_TRUE(Transition_Execute());
    EXPECT_TRUE(Transition_HoldsEvents());
    EXPECT_FALSE(Transition_Execute()) << "a second start waits for the first";

    // Each update lowers the counter by one: 18, 17, ..., 0 frames left are
    // drawn, 19 frames, and the frame with -1 left ends it.
    std::vector<int> alphas;
    for (int frame = 0; frame < 30 && Transition_IsRunning(); ++frame) {
        Transition_UpdateTimers(1);
        Fill(kBlack);  // the new scene
        g_System.DrawTransition();
        if (Transition_IsRunning()) alphas.push_back(static_cast<int>(At(0, 0) & 0xFF));
    }
    ASSERT_EQ(alphas.size(), 19u);
    EXPECT_NEAR(alphas.front(), 18 * 255 / 20, 1);
    EXPECT_NEAR(alphas[9], 9 * 255 / 20, 1);
    EXPECT_EQ(alphas.back(), 0);
    EXPECT_EQ(g_System.runningTransitionKind, -1);
    EXPECT_FALSE(Transition_HoldsEvents());
}

TEST_F(ScreenEffects, RuleImageWipesByGreyLevel) {
    // Grey 0, 85, 170, 255 in columns of two.
    WriteImage("rule.png", kW, kH, [](int x, int) { return Grey(x / 2 * 85); });
    SetTransitionImages({"rule.png"});
    g_System.CreateTransitionScreens();
    Fill(kWhite);
    Transition_Setup(0, 4, false);
    ASSERT_GT(g_System.nextTransitionImage, 0);
    EXPECT_EQ(g_System.nextTransitionKind, 0);
    EXPECT_EQ(g_System.transitionImagePath, g_DataRoot + "rule.png");
    ASSERT_TRUE(Transition_Execute());
    EXPECT_FALSE(Transition_HoldsEvents());
    // With T = threshold x 319 / 255 - 64 the old screen's alpha is
    // clamp((grey - T) x 255 / 64). Frames left 3 of 4: threshold 255 - 191 =
    // 64, T = 16: grey 0 shows the new scene (black), 85 and up the old screen
    // ((85 - 16) x 255 / 64 is past 255).
    Transition_UpdateTimers(1);
    g_System.transitionTimerNext = 3;
    Fill(kBlack);
    g_System.DrawTransition();
    EXPECT_EQ(At(0, 0), kBlack);
    EXPECT_EQ(At(2, 0), kWhite);
    EXPECT_EQ(At(7, 3), kWhite);
    // 1 of 4: threshold 192, T = 176: only grey 255 keeps the old screen.
    g_System.transitionTimerNext = 1;
    Fill(kBlack);
    g_System.DrawTransition();
    EXPECT_EQ(At(1, 0), kBlack);
    EXPECT_EQ(At(5, 0), kBlack);
    EXPECT_EQ(At(6, 0), kWhite);

    // Loading another rule while this one runs keeps it until the end.
    const int running = g_System.runningTransitionImage;
    Transition_Setup(-1, 10, false);
    int w = 0, h = 0;
    EXPECT_EQ(KitGraph_GetSize(running, &w, &h), 0);
    g_System.transitionTimerNext = -1;
    g_System.DrawTransition();
    EXPECT_FALSE(Transition_IsRunning());
    EXPECT_EQ(KitGraph_GetSize(running, &w, &h), -1);
}

// A rule image and a mask image the game keeps in its write folder, apart
// from the game, are found there as its pictures are.
TEST_F(ScreenEffects, RuleAndMaskImagesAreFoundInTheWriteFolder) {
    const std::string savedBase = g_BaseDir, savedDirName = g_DataDirName;
    g_BaseDir = dir_.Path() + "/root/";
    g_DataDirName = "Data/";
    g_DataRoot = g_BaseDir + g_DataDirName;
    Plat_SetWriteDir(dir_.Path() + "/write");
    std::filesystem::create_directories(dir_ / "write/Data");
    WriteImage("write/Data/rule.png", kW, kH, [](int x, int) { return Grey(x / 2 * 85); });
    WriteImage("write/Data/half.png", 4, 2, [](int, int) { return kWhite; });
    SetTransitionImages({"rule.png"});
    Transition_Setup(0, 4, false);
    EXPECT_GT(g_System.nextTransitionImage, 0);
    EXPECT_NE(g_ScreenMask.LoadMask("half.png"), -1);
    EXPECT_TRUE(g_System.errorText.empty()) << g_System.errorText;
    Plat_SetWriteDir("");
    g_BaseDir = savedBase;
    g_DataDirName = savedDirName;
}

TEST_F(ScreenEffects, TransitionImageReloadAndFailures) {
    SetTransitionImages({"missing.png", "../outside.png"});
    Transition_Setup(0, 30, true);
    EXPECT_EQ(g_System.nextTransitionImage, -1);  // reported nothing, loads nothing
    Transition_Setup(1, 30, true);
    EXPECT_EQ(g_System.nextTransitionImage, -1);
    // A plain fade, then the reload after a graphics loss: nothing changes.
    g_System.LoadTransitionImage(-1, 30, true);
    g_System.LoadTransitionImage(-2, 0, false);
    EXPECT_EQ(g_System.transitionTime, 30);
    EXPECT_EQ(g_System.transitionHoldsEvents, 1);
    EXPECT_EQ(g_System.nextTransitionKind, 1);
    EXPECT_EQ(g_System.nextTransitionImage, 0);
    EXPECT_TRUE(g_System.errorText.empty());
}

TEST_F(ScreenEffects, TwoPhaseTransitionFadesToTheClearedScreenThenFromIt) {
    g_System.CreateTransitionScreens();
    Fill(kWhite);
    g_System.LoadTransitionImage(-1, 4, false);
    ASSERT_TRUE(Transition_Execute(true));
    EXPECT_TRUE(Transition_HoldsEvents());
    // The first phase: the old screen fades over the cleared screen, until the
    // frame whose frames left fall to -1 captures what is drawn then.
    int frames = 0;
    while (g_System.transferTransition && frames < 10) {
        Transition_UpdateTimers(1);
        Fill(kBlack);
        g_System.DrawTransition();
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    EXPECT_TRUE(Transition_IsRunning());
    EXPECT_EQ(g_System.transitionTimerNext, 4);
    // The second phase: 2 of 4 left, the black capture half over the new scene.
    Transition_UpdateTimers(1);
    Fill(kWhite);
    g_System.DrawTransition();
    EXPECT_NEAR(static_cast<int>(At(0, 0) & 0xFF), 255 - 127, 1);
}

TEST_F(ScreenEffects, PreparedTransitionHoldsUntilItRuns) {
    g_System.CreateTransitionScreens();
    g_System.messageWindowShown = 1;
    EXPECT_FALSE(Transition_Prepare());
    g_System.messageWindowShown = 0;
    Fill(kWhite);
    ASSERT_TRUE(Transition_Prepare());
    // A script that prepares and waits a long time (over a minute at 30
    // frames a second) still finds the screen frozen.
    for (int update = 0; update < 2000; ++update) Transition_UpdateTimers(2);
    EXPECT_EQ(g_System.transitionPrepared, 1);
    // The run fades out the screen captured when it was prepared, not the
    // half-built scene drawn since.
    Fill(kBlack);
    ASSERT_TRUE(Transition_Execute());
    Transition_UpdateTimers(1);
    Fill(kBlack);
    g_System.DrawTransition();
    EXPECT_GT(At(0, 0) & 0xFF, 200u);
}

TEST_F(ScreenEffects, ResetRequestEndsAHoldingTransition) {
    g_System.LoadTransitionImage(-1, 30, false);
    Transition_Execute();
    Transition_EndNow();  // scripts do not wait for it: it goes on
    EXPECT_TRUE(Transition_IsRunning());
    g_System.transitionRunning = 0;
    g_System.LoadTransitionImage(-1, 30, true);
    Transition_Execute();
    Transition_EndNow();
    EXPECT_FALSE(Transition_IsRunning());
    EXPECT_EQ(g_System.runningTransitionKind, -1);
}

TEST_F(ScreenEffects, ClipMouseClampsItsSetting) {
    g_System.ClipMouse(5);
    EXPECT_EQ(g_System.mouseLock, 1);
    g_System.ClipMouse(-7);
    EXPECT_EQ(g_System.mouseLock, 0);
    g_System.ClipMouse(-1);
    EXPECT_EQ(g_System.mouseLock, 0);
}

// ---- Masks ----

TEST_F(ScreenEffects, MaskFillsAndStampsBlockDrawing) {
    // A 4 x 2 image: the left half white (blocks), the right half black.
    WriteImage("half.png", 4, 2, [](int x, int) { return x < 2 ? kWhite : kBlack; });
    g_ScreenMask.Fill(1);
    EXPECT_EQ(g_ScreenMask.maskOn, 1);
    g_ScreenMask.ApplyCommand(2, 1, 0, 0, "half.png");  // mode 0: the whole rectangle
    EXPECT_EQ(MaskedBox(),
              "########\n"
              "####..##\n"
              "####..##\n"
              "########\n");
    g_ScreenMask.Fill(0);
    g_ScreenMask.ApplyCommand(4, 1, 1, 1, "half.png");  // centred on (4, 1); mode 1: set bits only
    EXPECT_EQ(MaskedBox(),
              "..##....\n"
              "..##....\n"
              "........\n"
              "........\n");
    ASSERT_EQ(g_ScreenMask.commands.size(), 2u);
    EXPECT_EQ(g_ScreenMask.commands[1], (std::array<int32_t, 3>{2, 0, 1}));
}

// A masked picture drawn last in its class leaves no mask behind: what the
// scene draws next (the message and choice windows, the next class) shows.
TEST_F(ScreenEffects, MaskIsSwitchedOffAfterAClassOfPicturesIsDrawn) {
    WriteImage("red.png", 2, 2, [](int, int) { return kRed; });
    g_Pictures.Clear(true);
    for (int32_t number : {1, 100001})
        Picture_ShowRange(number, number, "red.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, 0x646464, 0, false,
                          false);
    Picture_EffectRange(1, 100001, 1001, 0, 0, 0, 0);  // both masked
    g_ScreenMask.Fill(1);  // every pixel blocked
    struct Case {
        int cls;
        int32_t number;
    };
    for (const Case c : {Case{0, 1}, Case{1, 100001}}) {
        SCOPED_TRACE(c.cls);
        Fill(kBlack);
        Picture_DrawClass(c.cls);
        EXPECT_EQ(At(0, 0), kBlack);  // the picture itself was masked
        Box(0, 0, kW, kH, kWhite);
        EXPECT_EQ(At(0, 0), kWhite);
        EXPECT_EQ(At(kW - 1, kH - 1), kWhite);
    }
    g_Pictures.Clear(true);
}

TEST_F(ScreenEffects, MaskLogKeepsTheCommandsSinceTheLastFill) {
    WriteImage("m.png", 40, 30, [](int, int) { return kWhite; });
    g_ScreenScale = 2;
    g_ScreenMask.ApplyCommand(10, 20, 0, 1, "m.png");  // makes the screen, logged as a fill of 0
    g_ScreenMask.ApplyCommand(-6000, 0, 1, 0, "m.png");
    g_ScreenMask.ApplyCommand(1, 1, 2, 0, "m.png");  // mode 2: neither drawn nor logged
    ASSERT_EQ(g_ScreenMask.commands.size(), 3u);
    EXPECT_EQ(g_ScreenMask.commands[0], (std::array<int32_t, 3>{MASK_FILL_ENTRY, -1, 0}));
    EXPECT_EQ(g_ScreenMask.commands[1], (std::array<int32_t, 3>{0, 25, 0}));
    EXPECT_EQ(g_ScreenMask.commands[2], (std::array<int32_t, 3>{-9998, 0, 1}));
    EXPECT_EQ(g_ScreenMask.commandNames[1], "m.png");
    EXPECT_EQ(g_ScreenMask.loadedMasks.size(), 1u);
    g_ScreenMask.Fill(1);
    ASSERT_EQ(g_ScreenMask.commands.size(), 1u);
    EXPECT_EQ(g_ScreenMask.commands[0], (std::array<int32_t, 3>{MASK_FILL_ENTRY, -1, 1}));
}

TEST_F(ScreenEffects, MaskIsRebuiltAfterTheGraphicsAreLost) {
    WriteImage("dot.png", 2, 2, [](int, int) { return kWhite; });
    g_ScreenMask.Fill(0);
    g_ScreenMask.ApplyCommand(1, 1, 0, 0, "dot.png");
    g_ScreenMask.ApplyCommand(5, 2, 1, 0, "dot.png");
    const std::string before = MaskedBox();
    ASSERT_EQ(before,
              "........\n"
              ".##.....\n"
              ".##..##.\n"
              ".....##.\n");
    // The device goes: the mask screen and every mask image with it.
    KitMask_DeleteScreen();
    KitMask_DeleteAll();
    const auto log = g_ScreenMask.commands;
    Mask_Rebuild();
    EXPECT_EQ(MaskedBox(), before);
    EXPECT_EQ(g_ScreenMask.commands, log);
    EXPECT_EQ(g_ScreenMask.recording, 1);
    EXPECT_EQ(g_ScreenMask.maskOn, 1);
}

TEST_F(ScreenEffects, MaskClearAllAndAMissingImageReportedOnce) {
    Mask_ClearAll();  // no mask screen: nothing but forgetting
    EXPECT_EQ(g_ScreenMask.maskOn, 0);
    EXPECT_TRUE(g_ScreenMask.commands.empty());

    g_ScreenMask.ApplyCommand(0, 0, 0, 0, "nothere.png");
    EXPECT_NE(g_System.errorText.find("nothere.png"), std::string::npos);
    g_System.errorText.clear();
    g_ScreenMask.ApplyCommand(0, 0, 0, 0, "nothere.png");
    EXPECT_TRUE(g_System.errorText.empty()) << "reported again";
    EXPECT_EQ(g_ScreenMask.commands.size(), 3u);  // the stamps are logged all the same
    g_ScreenMask.ApplyCommand(0, 0, 0, 0, "../escape.png");
    EXPECT_EQ(g_ScreenMask.loadedMasks.at("../escape.png"), -1);

    g_ScreenMask.Fill(1);
    Mask_ClearAll();
    EXPECT_TRUE(g_ScreenMask.loadedMasks.empty());
    EXPECT_EQ(MaskedBox(), "........\n........\n........\n........\n");
    EXPECT_EQ(g_ScreenMask.commands.size(), 1u);
}

}  // namespace
