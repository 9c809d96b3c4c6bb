// Moves, the per-frame update of effects and movies, and the drawing of
// image, window and shape pictures, checked against pixels worked out here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "PictureDrawWorld.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/EventCommand.h"
#include "gamedata/GameData.h"
#include "gamedata/DataFolders.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/PictureCommand.h"
#include "platform/KitTime.h"
#include "platform/PngWrite.h"
#include "platform/audio/KitMovie.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "writer/SoundWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t K = PICTURE_KEEP;
constexpr int32_t kNeutral = 0x646464;
constexpr int32_t kKeepTone = PICTURE_KEEP_TONE_BIT;

class PictureMoveDrawTest : public PictureDrawWorld {
protected:
    // Each pixel tells where it is: red x * 8, green y * 8.
    void WriteCoordImage(const std::string& name, int w, int h) {
        WriteImage(name, w, h, [](int x, int y) { return static_cast<uint32_t>((x * 8) << 16 | (y * 8) << 8); });
    }
    static Game_Picture* Show(int32_t number, const std::string& name, int32_t x, int32_t y, int32_t anchor = 0,
                              int32_t columns = 1, int32_t rows = 1, int32_t pattern = 1) {
        Picture_ShowRange(number, number, name, columns, rows, x, y, pattern, 255, 0, 0, 100, 100, 0, anchor, kNeutral,
                          0, false, false);
        Game_Picture* p = Picture_Find(number);
        p->nearestSampling = 1;
        return p;
    }
    Surface Pixels() {
        Surface px;
        EXPECT_TRUE(Gfx_CopyGraphPixels(screen_, px));
        return px;
    }
    static uint32_t Rgb(const Surface& s, int x, int y) { return s.At(x, y) & 0xFFFFFFu; }
};

TEST_F(PictureMoveDrawTest, MovesInterpolateAndRestartFromWhatShows) {
    WriteCoordImage("a.png", 8, 8);
    Game_Picture* p = Show(1, "a.png", 100, 0);
    p->Move(200, 50, K, 55, 15, 10, 150, 50, 900, kKeepTone, 0, false);
    EXPECT_EQ(p->targetOpacity, 55);
    EXPECT_EQ(p->targetBlend, 0);          // 15 keeps the blend
    EXPECT_EQ(p->targetZoomX, 150.0);
    for (int i = 0; i < 4; ++i) Picture_UpdateAll();
    p = Picture_Find(1);
    EXPECT_EQ(p->framesLeft, 6);
    // A second move halfway starts from the values shown one frame on: five
    // of ten frames left of (100 -> 200), zoom 100 -> 150 exact.
    p->Move(0, 0, K, K, 15, 4, K, 10, K, kKeepTone, 0, true);
    EXPECT_EQ(p->startX, 150.0);
    EXPECT_EQ(p->startY, 25.0);
    EXPECT_EQ(p->startZoomX, 125.0);
    EXPECT_EQ(p->startAngle, 450);
    EXPECT_EQ(p->startOpacity, 155);  // 55 + 200 * 5 / 10
    EXPECT_EQ(p->targetX, 150.0);       // relative (0, 0) from the new start
    EXPECT_EQ(p->targetZoomX, 150.0);   // one zoom alone is not taken
    EXPECT_EQ(p->targetAngle, 900);

    // Relative at rest; zero frames show the targets at once.
    Show(2, "a.png", 100, 0)->Move(10, 0, K, K, 15, 0, K, K, K, kKeepTone, 0, true);
    p = Picture_Find(2);
    EXPECT_EQ(p->targetX, 110.0);
    EXPECT_EQ(p->ShownX(), 110.0);
    Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(2)->framesLeft, -1);
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(PictureMoveDrawTest, FrameFactorAndQueuedMoves) {
    WriteCoordImage("a.png", 8, 8);
    g_FramesPerUpdate = 2;
    Game_Picture* p = Show(1, "a.png", 0, 0);
    // Ten frames at F = 2: the fifth update (counting the one of the frame the
    // move was made in) reaches the target.
    p->Move(100, 0, K, K, 15, 10, K, K, K, kKeepTone, 0, false);
    for (int i = 0; i < 4; ++i) Picture_UpdateAll();
    EXPECT_LT(Picture_Find(1)->ShownX(), 100.0);
    Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(1)->ShownX(), 100.0);
    // Delay 3 at F = 2 runs in the third update; the queued kinds 2 and 6.
    p = Picture_Find(1);
    p->Move(7, 8, K, K, 1, 0, K, K, K, kKeepTone, 3, false);
    p->MoveEx(0, 0, 10, 0, 0, 10, 10, 10, K, K, 15, 0, K, K, K, kKeepTone, 5, false);
    EXPECT_EQ(p->queuedArgs.size(), 2u);
    EXPECT_EQ(p->queuedArgs[0][1], PICTURE_KIND_MOVE);
    Picture_UpdateAll();
    Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(1)->targetX, 100.0);
    Picture_UpdateAll();
    p = Picture_Find(1);
    EXPECT_EQ(p->targetX, 7.0);
    EXPECT_EQ(p->targetBlend, 1);
    EXPECT_EQ(p->freeTransform, 0);
    Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(1)->freeTransform, 1);
    EXPECT_TRUE(Picture_Find(1)->queuedArgs.empty());
}

TEST_F(PictureMoveDrawTest, CornerMovesStartFromTheDrawnRectangle) {
    WriteCoordImage("a.png", 10, 6);
    // Anchor 5 (top centre) at (50, 20): the image covers (45, 20)-(55, 26);
    // one pixel of the half is added at scale 1 and truncated away again.
    Game_Picture* p = Show(1, "a.png", 50, 20, 5);
    p->MoveEx(0, 0, 0, 0, 0, 0, 0, 0, K, K, 15, 10, K, K, K, kKeepTone, 0, true);
    const double wantX[4] = {45, 55, 45, 55}, wantY[4] = {20, 20, 26, 26};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p->startCornerX[i], wantX[i]) << i;
        EXPECT_EQ(p->startCornerY[i], wantY[i]) << i;
        EXPECT_EQ(p->targetCornerX[i], wantX[i]) << i;
    }
    EXPECT_EQ(p->freeTransform, 1);
    // A plain move in corner mode: relative shifts, absolute centres the
    // truncated mean of the corners on the point.
    p->Move(10, 0, K, K, 15, 0, K, K, K, kKeepTone, 0, true);
    EXPECT_EQ(p->targetCornerX[0], 55.0);
    p->Move(0, 0, K, K, 15, 0, K, K, K, kKeepTone, 0, false);
    Picture_UpdateAll();
    EXPECT_EQ(p->targetCornerX[0], -5.0);
    EXPECT_EQ(p->targetCornerX[3], 5.0);
    EXPECT_EQ(p->targetCornerY[0], -3.0);
    // Text and window pictures move plainly.
    Picture_ShowTextRange(2, 2, "hi", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false);
    Picture_Find(2)->MoveEx(5, 6, 0, 0, 0, 0, 0, 0, K, K, 15, 0, K, K, K, kKeepTone, 0, false);
    EXPECT_EQ(Picture_Find(2)->freeTransform, 0);
    EXPECT_EQ(Picture_Find(2)->targetX, 5.0);
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(PictureMoveDrawTest, PatternBeyondTheCellsKeepsTheFramesLeft) {
    WriteCoordImage("a.png", 8, 4);
    Game_Picture* p = Show(1, "a.png", 0, 0, 0, 2, 1);
    p->Move(30, 0, 5, K, 15, 20, K, K, K, kKeepTone, 0, false);
    EXPECT_NE(TakeReport().find("Pattern number is too large! > ID1 Pattern 5(Max2)"), std::string::npos);
    EXPECT_EQ(p->targetX, 30.0);  // the targets already set stay
    EXPECT_EQ(p->framesTotal, 0);
    p->MoveEx(0, 0, 1, 0, 0, 1, 1, 1, 3, K, 15, 20, K, K, K, kKeepTone, 0, false);
    TakeReport();
    EXPECT_EQ(p->freeTransform, 0);
}

TEST_F(PictureMoveDrawTest, EffectCountersCellAnimationAndActivityFlags) {
    Game_Picture p;
    p.number = 1;
    p.removed = 1;  // updated, never drawn
    // Back and forth over cells 2..4, one step every 2 updates.
    p.fx8A = 2;
    p.fx8B = 4;
    p.fx8Cell = 2;
    p.fx8FramesTotal = p.fx8FramesLeft = 2;
    p.fx8Variant = 2;
    std::vector<int32_t> seen;
    for (int i = 0; i < 12; ++i) {
        p.Update();
        seen.push_back(p.fx8Cell);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 3, 4, 4, 3, 3, 2, 2, 3, 3, 4}));
    // Once: stops on the last cell and moves the pattern with it.
    p.fx8Variant = 0;
    p.fx8Cell = 1;
    p.fx8A = 1;
    p.fx8B = 2;
    p.fx8FramesTotal = p.fx8FramesLeft = 1;
    p.Update();
    EXPECT_EQ(p.targetPattern, 2);
    p.Update();
    EXPECT_EQ(p.fx8FramesTotal, 0);

    // A shake of 100,000 half swings or more never ends: the count flips.
    p.fx3C = 100000;
    p.fx3Frames = 1;
    p.fx3Period = 2;
    std::vector<int32_t> counts;
    for (int i = 0; i < 6; ++i) {
        p.Update();
        counts.push_back(p.fx3C);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{100000, 100001, 100001, 100000, 100000, 100001}));
    p.fx3C = 2;
    p.fx3Period = 1;
    p.Update();
    p.Update();
    p.Update();
    EXPECT_EQ(p.fx3C, 0);

    // Activity flags: on while an eased effect runs or rests off its neutral
    // value.
    p.Update();
    EXPECT_EQ(p.updateFlags[0], 0);
    EXPECT_EQ(p.updateFlags[1], 0);
    EXPECT_EQ(p.updateFlags[2], 0);
    p.fx12TargetA = 150;
    p.fx12FramesTotal = p.fx12FramesLeft = 2;
    p.fx14Target = -50;
    p.fx14FramesTotal = p.fx14FramesLeft = 1;
    p.Update();
    EXPECT_EQ(p.updateFlags[0], 1);
    EXPECT_EQ(p.fx12StartA, 100);
    EXPECT_EQ(p.updateFlags[1], 1);
    EXPECT_EQ(p.fx14Start, -50);
    p.Update();
    EXPECT_EQ(p.fx12StartA, 150);
    EXPECT_EQ(p.updateFlags[0], 1);  // the multiplier stays at 150
}

TEST_F(PictureMoveDrawTest, EventCommandMovesARangeAndRecordsTheOrigin) {
    WriteCoordImage("a.png", 8, 8);
    Show(3, "a.png", 0, 0);
    Show(4, "a.png", 0, 0);
    Show(9, "a.png", 0, 0);
    Picture_RegisterCommands();
    const InterpCommandEntry entry = Interp_GetCommand(150);
    Game_Interpreter in;
    auto run = [&](std::vector<int32_t> args) {
        EventCommand cmd;
        cmd.intArgs = std::move(args);
        in.currentCommand = &cmd;
        entry.fn(in);
        in.currentCommand = nullptr;
    };
    const int savedLine = g_RunningLine;
    g_RunningLine = 17;
    // Move 3..5, blend 2, relative, zoom mode 3 (X 120, Y from argument 19).
    const int32_t flags = 1 | (2 << 8) | (1 << 16) | (3 << 20) | 0x1000000;
    run({150, flags, 3, 0, 0, 0, K, 128, 5, 6, 120, 450, 0, 0x64C864, 0, 5, 0, 0, 0, 80});
    for (int n : {3, 4}) {
        const Game_Picture* p = Picture_Find(n);
        EXPECT_EQ(p->targetX, 5.0);
        EXPECT_EQ(p->targetY, 6.0);
        EXPECT_EQ(p->targetOpacity, 128);
        EXPECT_EQ(p->targetBlend, 2);
        EXPECT_EQ(p->targetZoomX, 120.0);
        EXPECT_EQ(p->targetZoomY, 80.0);
        EXPECT_EQ(p->targetAngle, 450);
        EXPECT_EQ(p->targetTone[1], 255);
        EXPECT_EQ(p->moveOrigin[3], 17);
    }
    EXPECT_EQ(Picture_Find(9)->moveOrigin[3], -1);
    // With bit 26 the four corners move.
    run({150, 1 | 0x4000000, 9, 0, 0, 0, K, K, 1, 2, 100, 0, 0, kKeepTone, 0, 0, 0, 0, 0, 0, 3, 4, 5, 6, 7, 8});
    const Game_Picture* p = Picture_Find(9);
    EXPECT_EQ(p->freeTransform, 1);
    EXPECT_EQ(p->targetCornerX[3], 7.0);
    EXPECT_EQ(p->targetCornerY[3], 8.0);
    EXPECT_EQ(TakeReport(), "");
    g_RunningLine = savedLine;
}

// Placement: anchors, truncation, zoom, culling, and the pixels the kit
// gets for a stretched, a turned and a free-cornered image.
TEST_F(PictureMoveDrawTest, LayoutAndImagePixels) {
    WriteCoordImage("a.png", 32, 32);
    WriteCoordImage("b.png", 33, 33);
    const struct {
        const char* name;
        double x, y;
        int anchor;
        double zoom;
        double left, top, right, bottom;
    } cases[] = {
        {"a.png", 10, 20, 0, 100, 10, 20, 42, 52},
        {"a.png", -3.5, 0, 0, 100, -3, 0, 29, 32},
        {"b.png", 0, 0, 1, 100, -17, -17, 16, 16},
        {"a.png", 40, 40, 4, 200, -24, -24, 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::to_string(c.anchor));
        Game_Picture* p = Show(1, c.name, 0, 0, c.anchor);
        p->targetX = p->startX = c.x;
        p->targetY = p->startY = c.y;
        p->targetZoomX = p->startZoomX = p->targetZoomY = p->startZoomY = c.zoom;
        p->Draw(0);
        EXPECT_EQ(p->drawnLeft, c.left);
        EXPECT_EQ(p->drawnTop, c.top);
        EXPECT_EQ(p->drawnRight, c.right);
        EXPECT_EQ(p->drawnBottom, c.bottom);
    }

    // Stretched at zoom 200 with anchor 4 (the last case): the pixel centred
    // on (30.5, 35.5) shows image point ((30.5 + 24) / 2, (35.5 + 24) / 2).
    Game_Picture* p = Picture_Find(1);
    KitScreen_ClearDrawTarget();
    p->Draw(1);
    Surface px = Pixels();
    EXPECT_EQ(Rgb(px, 30, 35), static_cast<uint32_t>((27 * 8) << 16 | (29 * 8) << 8));
    EXPECT_EQ(Rgb(px, 41, 30), 0u);

    // Turned by 90 degrees about the centre of (10, 10)-(18, 18): the pixel
    // whose centre is d from (14, 14) shows image point (4, 4) + (dy, -dx).
    WriteCoordImage("c.png", 8, 8);
    p = Show(2, "c.png", 10, 10);
    Picture_Find(1)->removed = 1;
    p->targetAngle = p->startAngle = 900;
    KitScreen_ClearDrawTarget();
    p->Draw(1);
    px = Pixels();
    for (int y = 11; y < 17; ++y)
        for (int x = 11; x < 17; ++x) {
            const double dx = x + 0.5 - 14, dy = y + 0.5 - 14;
            const int u = static_cast<int>(std::floor(4 + dy)), v = static_cast<int>(std::floor(4 - dx));
            EXPECT_EQ(Rgb(px, x, y), static_cast<uint32_t>((u * 8) << 16 | (v * 8) << 8)) << x << "," << y;
        }
    // A full turn with equal start and target counts as upright: culled
    // when off screen, and drawn unturned.
    p->targetAngle = p->startAngle = 3600;
    p->targetX = p->startX = 700;
    p->Draw(0);
    EXPECT_EQ(p->drawnLeft, 700.0);

    // Free corners: the 8 x 8 image on (4, 4)-(20, 12), twice as wide.
    p->targetX = p->startX = 4;
    p->targetY = p->startY = 4;
    p->targetAngle = p->startAngle = 0;
    p->MoveEx(4, 4, 20, 4, 4, 12, 20, 12, K, K, 15, 0, K, K, K, kKeepTone, 0, false);
    ASSERT_EQ(p->freeTransform, 1);
    KitScreen_ClearDrawTarget();
    p->Draw(1);
    px = Pixels();
    for (int y = 5; y < 11; ++y)
        for (int x = 5; x < 19; ++x)
            EXPECT_EQ(Rgb(px, x, y), static_cast<uint32_t>((((x - 4) / 2) * 8) << 16 | ((y - 4) * 8) << 8))
                << x << "," << y;
    EXPECT_EQ(Rgb(px, 21, 6), 0u);
    // The corners read back: x top left, bottom left, top right, bottom right.
    EXPECT_EQ(p->drawnCornerX[1], 4.0);
    EXPECT_EQ(p->drawnCornerX[2], 20.0);
    EXPECT_EQ(p->drawnCornerY[1], 4.0);
    EXPECT_EQ(p->drawnCornerY[2], 12.0);
}

// Tone, blend, the erase fade and the screen tone under the map, on a grey
// image over a grey background.
TEST_F(PictureMoveDrawTest, ToneBlendAndFade) {
    WriteImage("g.png", 8, 8, [](int, int) { return 0x646464u; });
    auto background = [] {
        KitDraw_SetBlendMode(0, 255);
        KitDraw_Box(0, 0, 64, 64, KitDraw_MakeColor(40, 40, 40), 1);
    };
    const struct {
        int32_t number;
        int32_t tone;
        int32_t blend;
        int16_t screenRed;
        uint32_t want;
    } cases[] = {
        // +255 red: the first pass, then the excess added: 100 + 100.
        {1, 0xC86464, 0, 0, 0xC86464},
        // -127 red: brightness 128, 100 * 128 / 255 = 50.
        {1, 0x326464, 0, 0, 0x326464},
        // additive onto 40.
        {1, kNeutral, 1, 0, 0x8C8C8C},
        // subtractive: 40 - 100 clamps.
        {1, kNeutral, 2, 0, 0x000000},
        // multiplicative: 40 * 100 / 255.
        {1, kNeutral, 3, 0, 0x0F0F0F},
        // inverted source colours, alpha blended: 255 - 100.
        {1, kNeutral, 4, 0, 0x9B9B9B},
        // Under the map with the screen tone's red at -128: 255 * 127 / 255.
        {-5, kNeutral, 0, -128, 0x316464},
        {5, kNeutral, 0, -128, 0x646464},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number * 1000 + c.blend);
        g_Pictures.Clear(false);
        g_Screen.tone[0] = c.screenRed;
        Picture_ShowRange(c.number, c.number, "g.png", 1, 1, 0, 0, 1, 255, c.blend, 0, 100, 100, 0, 0, c.tone, 0,
                          false, false);
        background();
        Picture_Find(c.number)->Draw(1);
        ExpectNear(Rgb(Pixels(), 3, 3), c.want, 1, "");
        ExpectNear(Rgb(Pixels(), 30, 30), 0x282828, 0, "outside");
    }
    g_Screen.tone[0] = 0;
    // An erase of 30 frames at opacity 200: halfway the picture is drawn at
    // 100 where its move ends.
    g_Pictures.Clear(false);
    Picture_ShowRange(1, 1, "g.png", 1, 1, 0, 0, 1, 200, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    Game_Picture* p = Picture_Find(1);
    p->Move(20, 0, K, K, 15, 60, K, K, K, kKeepTone, 0, false);
    p->Erase(30, 0, kKeepTone);
    for (int i = 0; i < 15; ++i) Picture_UpdateAll();
    p = Picture_Find(1);
    background();
    p->Draw(1);
    EXPECT_EQ(p->drawnOpacity, 100);
    EXPECT_EQ(p->drawnLeft, 20.0);
    ExpectNear(Rgb(Pixels(), 23, 3), 0x3F3F3F, 1, "faded");  // 40 + 60 * 100 / 255
}

// A 48 x 48 skin in nine 16 x 16 pieces, each piece's pixel telling its
// piece (blue), x and y inside the piece (red, green).
TEST_F(PictureMoveDrawTest, WindowPicturesStretchOrTileTheirPieces) {
    WriteImage("skin.png", 48, 48, [](int x, int y) {
        const int piece = (y / 16) * 3 + x / 16;
        return static_cast<uint32_t>(((x % 16) * 16) << 16 | ((y % 16) * 16) << 8 | (piece * 20 + 10));
    });
    auto piece = [](uint32_t pixel) { return static_cast<int>(((pixel & 0xFF) - 10) / 20); };
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        g_Pictures.Clear(false);
        Picture_ShowRange(1, 1, "skin.png", 60, 40, 2, 3, 1, 255, mode ? 0x200 : 0, 0, 100, 100, 0, 0, kNeutral, 0,
                          false, true);
        Game_Picture* p = Picture_Find(1);
        ASSERT_EQ(p->isWindow, 1);
        p->nearestSampling = 1;
        KitScreen_ClearDrawTarget();
        p->Draw(1);
        const Surface px = Pixels();
        // Window (2, 3)-(62, 43): corners at their size.
        EXPECT_EQ(Rgb(px, 2, 3), 0x00000Au);
        EXPECT_EQ(Rgb(px, 61, 42), static_cast<uint32_t>(15 * 16 << 16 | 15 * 16 << 8 | 170));
        EXPECT_EQ(piece(Rgb(px, 50, 22)), 5);
        EXPECT_EQ(piece(Rgb(px, 30, 5)), 1);
        EXPECT_EQ(piece(Rgb(px, 30, 20)), 4);
        EXPECT_EQ(Rgb(px, 1, 3), 0u);
        if (mode == 0) {
            // The top edge (18..46) stretched: 28 pixels show 16.
            for (int x = 18; x < 46; ++x) {
                const int u = static_cast<int>(std::floor((x - 18 + 0.5) * 16 / 28));
                EXPECT_EQ(Rgb(px, x, 3) >> 16, static_cast<uint32_t>(u * 16)) << x;
            }
        } else {
            // Tiled from the origin ((60 - 16) mod 32) / 2 = 6.
            for (int x = 18; x < 46; ++x)
                EXPECT_EQ(Rgb(px, x, 3) >> 16, static_cast<uint32_t>(((x - 18 - 6 + 32) % 16) * 16)) << x;
        }
    }
}

TEST_F(PictureMoveDrawTest, ShapesAreWhiteAndTakeThePictureColour) {
    auto draw = [&](const std::string& tag, int x, int y, int w, int h, int32_t tone = kNeutral) {
        g_Pictures.Clear(false);
        Picture_ShowRange(1, 1, tag, w, h, x, y, 1, 255, 0, 0, 100, 100, 0, 0, tone, 0, false, true);
        KitScreen_ClearDrawTarget();
        Picture_Find(1)->Draw(1);
        return Pixels();
    };
    // A box tinted by a tone of -50 % green: brightness 128.
    Surface px = draw("<SQUARE>", 4, 4, 10, 6, 0x643264);
    ExpectNear(Rgb(px, 4, 4), 0xFF80FF, 1, "box");
    ExpectNear(Rgb(px, 13, 9), 0xFF80FF, 1, "box");
    EXPECT_EQ(Rgb(px, 14, 9), 0u);
    px = draw("<SQUARE>FRAME", 4, 4, 10, 6);
    EXPECT_EQ(Rgb(px, 4, 6), 0xFFFFFFu);
    EXPECT_EQ(Rgb(px, 8, 6), 0u);
    px = draw("<CIRCLE>", 0, 0, 20, 20);
    EXPECT_EQ(Rgb(px, 10, 10), 0xFFFFFFu);
    EXPECT_EQ(Rgb(px, 1, 1), 0u);
    // UP: apex at the top middle, base along the bottom.
    px = draw("<TRI-UP>", 0, 0, 20, 20);
    EXPECT_EQ(Rgb(px, 10, 2), 0xFFFFFFu);
    EXPECT_EQ(Rgb(px, 2, 2), 0u);
    EXPECT_EQ(Rgb(px, 2, 18), 0xFFFFFFu);
    px = draw("<TRI-DOWN>", 0, 0, 20, 20);
    EXPECT_EQ(Rgb(px, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(Rgb(px, 2, 18), 0u);
    px = draw("<LINE>", 0, 0, 20, 20);
    EXPECT_EQ(Rgb(px, 7, 7), 0xFFFFFFu);
    EXPECT_EQ(Rgb(px, 7, 3), 0u);

    // Gradient red to blue over 50 columns (a digit 9 is 261, clamped to
    // 255): column i is 255 - i * 255 / 50 red and i * 255 / 50 blue.
    px = draw("<GRADX-900-009>", 2, 1, 50, 4);
    for (int i = 0; i < 50; ++i) {
        const uint32_t want = static_cast<uint32_t>((255 - i * 255 / 50) << 16 | (0 + i * 255 / 50));
        EXPECT_EQ(Rgb(px, 2 + i, 2), want) << i;
    }
    EXPECT_EQ(Rgb(px, 52, 2), 0u);
    px = draw("<GRADY-090-000>", 0, 0, 4, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Rgb(px, 1, i), static_cast<uint32_t>((255 - i * 255 / 10) << 8)) << i;
}

TEST_F(PictureMoveDrawTest, LoopingMoviePicturesStartOver) {
    Plat_UseVirtualClock(true);
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(32, 32, 4, 10, 1, [](int f) { return static_cast<uint32_t>(0x102030 + f * 0x200000); });
    ASSERT_FALSE(clip.empty());
    fs::create_directories(root_ / "Movie");
    for (const char* name : {"Movie/a_loop.ogv", "Movie/b.ogv"}) {
        std::ofstream out(root_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(clip.data()), static_cast<std::streamsize>(clip.size()));
    }
    Game_Picture* a = Show(1, "Movie/a_loop.ogv", 0, 0);
    EXPECT_EQ(a->isMovie, 1);
    EXPECT_EQ(a->movieLoop, 1);
    EXPECT_EQ(a->moviePlaying, 1);
    Show(2, "Movie/b.ogv", 0, 0);
    EXPECT_EQ(Picture_Find(2)->movieLoop, 0);
    Picture_UpdateAll();
    Plat_AdvanceVirtualClockUs(600 * 1000);  // past the end of the 400 ms clip
    Picture_UpdateAll();
    a = Picture_Find(1);
    EXPECT_EQ(a->moviePlaying, 1);
    EXPECT_EQ(a->moviePosition, 0);
    EXPECT_EQ(Picture_Find(2)->moviePlaying, 0);
    EXPECT_EQ(TakeReport(), "");
    Plat_UseVirtualClock(false);
}

TEST_F(PictureMoveDrawTest, MoviesShownAgainStartFromTheirFirstFrame) {
    Plat_UseVirtualClock(true);
    // Four frames at 10 a second (400 ms): dark, then brighter red.
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(32, 32, 4, 10, 1, [](int f) { return static_cast<uint32_t>(0x102030 + f * 0x200000); });
    ASSERT_FALSE(clip.empty());
    {
        std::ofstream out(root_ / "m.ogv", std::ios::binary);
        out.write(reinterpret_cast<const char*>(clip.data()), static_cast<std::streamsize>(clip.size()));
    }
    Game_Picture* p = Show(1, "m.ogv", 0, 0);
    const int graph = p->graphic;
    ASSERT_EQ(p->isMovie, 1);
    Plat_AdvanceVirtualClockUs(600 * 1000);  // past the end
    Picture_UpdateAll();
    p = Picture_Find(1);
    ASSERT_EQ(p->moviePlaying, 0);
    EXPECT_GE(p->moviePosition, 300);

    // Shown again (the image comes from the cache): from the start, playing.
    p = Show(1, "m.ogv", 0, 0);
    EXPECT_EQ(p->graphic, graph);
    EXPECT_EQ(KitMovie_Tell(graph), 0);
    EXPECT_EQ(KitMovie_GetState(graph), 1);
    Picture_UpdateAll();
    p = Picture_Find(1);
    EXPECT_EQ(p->moviePlaying, 1);
    EXPECT_EQ(p->moviePosition, 0);

    // Halfway through, a show on another number that shares the image
    // starts the shared playback over as well.
    Plat_AdvanceVirtualClockUs(250 * 1000);
    Picture_UpdateAll();
    EXPECT_GE(Picture_Find(1)->moviePosition, 200);
    Show(2, "m.ogv", 0, 0);
    EXPECT_EQ(KitMovie_Tell(graph), 0);

    // A show with four corners leaves the movie where it is.
    Plat_AdvanceVirtualClockUs(600 * 1000);
    Picture_UpdateAll();
    ASSERT_EQ(KitMovie_GetState(graph), 0);
    const int32_t at = KitMovie_Tell(graph);
    Picture_Find(2)->ShowEx(1, 1, 0, 0, 32, 0, 0, 32, 32, 32, 1, 255, 0, 0, K, K, K, 0, kNeutral, 0, false,
                            PICTURE_KIND_CORNERS, "m.ogv");
    EXPECT_EQ(KitMovie_Tell(graph), at);
    EXPECT_EQ(KitMovie_GetState(graph), 0);

    // A still image shown again is no movie and nothing happens to it.
    WriteImage("still.png", 4, 4, [](int, int) { return 0x808080u; });
    Show(3, "still.png", 0, 0);
    Show(3, "still.png", 0, 0);
    EXPECT_EQ(Picture_Find(3)->isMovie, 0);
    EXPECT_EQ(TakeReport(), "");
    Plat_UseVirtualClock(false);
}

// Every anchor places the picture by its own share of width and height: an
// 8 x 6 image shown at (20, 20), its top-left pixel and its bottom-right one
// found where the anchor puts them, and nothing just outside.
TEST_F(PictureMoveDrawTest, EveryAnchorPlacesThePictureByPixels) {
    WriteImage("m.png", 8, 6, [](int x, int y) { return static_cast<uint32_t>((0x80 + x * 8) << 16 | (0x80 + y * 8) << 8 | 0xFF); });
    const struct {
        int anchor;
        int left, top;
    } cases[] = {
        {0, 20, 20},  // top left
        {1, 16, 17},  // centre
        {2, 20, 14},  // bottom left
        {3, 12, 20},  // top right
        {4, 12, 14},  // bottom right
        {5, 16, 20},  // top centre
        {6, 16, 14},  // bottom centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        g_Pictures.Clear(false);
        Show(1, "m.png", 20, 20, c.anchor);
        KitScreen_ClearDrawTarget();
        Picture_Find(1)->Draw(1);
        const Surface px = Pixels();
        EXPECT_EQ(Rgb(px, c.left, c.top), 0x8080FFu);
        EXPECT_EQ(Rgb(px, c.left + 7, c.top + 5), static_cast<uint32_t>((0x80 + 56) << 16 | (0x80 + 40) << 8 | 0xFF));
        EXPECT_EQ(Rgb(px, c.left - 1, c.top), 0u);
        EXPECT_EQ(Rgb(px, c.left, c.top - 1), 0u);
        EXPECT_EQ(Rgb(px, c.left + 8, c.top + 5), 0u);
        EXPECT_EQ(Rgb(px, c.left + 7, c.top + 6), 0u);
    }
}

// A move of 60 sixtieths from x 0 to 60 is halfway after half a second, at
// 60, 30 and 20 frames a second alike.
TEST_F(PictureMoveDrawTest, MovesTakeTheSameTimeAtEveryFrameRate) {
    WriteImage("w.png", 4, 4, [](int, int) { return 0xFFFFFFu; });
    for (int factor : {1, 2, 3}) {
        SCOPED_TRACE(factor);
        g_FramesPerUpdate = factor;
        g_Pictures.Clear(false);
        Game_Picture* p = Show(1, "w.png", 0, 10);
        p->Move(60, 10, K, K, 15, 60, K, K, K, kKeepTone, 0, false);
        for (int i = 0; i < 30 / factor; ++i) Picture_UpdateAll();
        KitScreen_ClearDrawTarget();
        Picture_Find(1)->Draw(1);
        const Surface px = Pixels();
        EXPECT_EQ(Rgb(px, 30, 11), 0xFFFFFFu);
        EXPECT_EQ(Rgb(px, 29, 11), 0u);
        EXPECT_EQ(Rgb(px, 34, 11), 0u);
    }
    g_FramesPerUpdate = 1;
}

// A picture on the map keeps its map place as the map scrolls, and comes
// round a looping map from its other side.
TEST_F(PictureMoveDrawTest, MapPicturesFollowTheMapAndItsLoop) {
    WriteImage("w.png", 8, 8, [](int, int) { return 0xFFFFFFu; });
    const int savedTile = g_TileSize;
    g_TileSize = 32;
    g_Map.mapData.header.width = 10;  // 320 pixels across and down
    g_Map.mapData.header.height = 10;
    const int32_t onMap = 0x100;
    Picture_ShowRange(1, 1, "w.png", 1, 1, 20, 20, 1, 255, onMap, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    Picture_Find(1)->nearestSampling = 1;
    const struct {
        const char* what;
        uint8_t loop;
        int32_t displayX, displayY;  // quarter pixels
        int left, top;
        int32_t loopOffsetX, loopOffsetY;
    } cases[] = {
        {"scrolled", 0, 4 * 8, 4 * 3, 12, 17, 0, 0},
        // 20 - 330 = -310 lies left of -(640 - 320) / 2: one map width on.
        // Down: 20 - 330 = -310 below -(480 - 320) / 2: one map height on.
        {"looping", 1, 4 * 330, 4 * 330, 10, 10, 320, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_Map.loopX = g_Map.loopY = c.loop;
        g_Map.displayX = c.displayX;
        g_Map.displayY = c.displayY;
        KitScreen_ClearDrawTarget();
        Game_Picture* p = Picture_Find(1);
        p->Draw(1);
        const Surface px = Pixels();
        EXPECT_EQ(Rgb(px, c.left, c.top), 0xFFFFFFu);
        EXPECT_EQ(Rgb(px, c.left + 7, c.top + 7), 0xFFFFFFu);
        EXPECT_EQ(Rgb(px, c.left - 1, c.top), 0u);
        EXPECT_EQ(Rgb(px, c.left + 8, c.top + 7), 0u);
        EXPECT_EQ(Rgb(px, c.left, c.top - 1), 0u);
        EXPECT_EQ(p->loopOffsetX, c.loopOffsetX);
        EXPECT_EQ(p->loopOffsetY, c.loopOffsetY);
    }
    g_Map.loopX = g_Map.loopY = 0;
    g_Map.displayX = g_Map.displayY = 0;
    g_Map.mapData.header.width = g_Map.mapData.header.height = 0;
    g_TileSize = savedTile;
}

}  // namespace
