// Picture effects, filters and range copies, the property queries, and the
// upkeep of the picture image cache, checked against values and pixels worked
// out by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PictureDrawWorld.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/DataFolders.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/CmdServices.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/PictureEffects.h"
#include "platform/KitTime.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ServiceLinks.h"
#include "shell/ShellGlobals.h"
#include "text/TextServices.h"
#include "writer/SoundWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kNeutral = 0x646464;

class PictureEffectsTest : public PictureDrawWorld {
protected:
    void WriteFlat(const std::string& name, uint32_t rgb, int w = 4, int h = 4) {
        WriteImage(name, w, h, [rgb](int, int) { return rgb; });
    }
    static Game_Picture* Show(int32_t number, const std::string& name, int32_t x = 0, int32_t y = 0,
                              int32_t anchor = 0) {
        Picture_ShowRange(number, number, name, 1, 1, x, y, 1, 255, 0, 0, 100, 100, 0, anchor, kNeutral, 0, false,
                          false);
        Game_Picture* p = Picture_Find(number);
        p->nearestSampling = 1;
        return p;
    }
    // Clears the screen to black and draws one picture.
    uint32_t DrawnAt(int32_t number, int x, int y) {
        KitScreen_SetDrawTarget(screen_);
        KitDraw_SetBlendMode(0, 255);
        KitDraw_Box(0, 0, 64, 64, KitDraw_MakeColor(0, 0, 0), 1);
        Game_Picture* p = Picture_Find(number);
        EXPECT_NE(p, nullptr);
        if (p) p->Draw(1);
        Surface px;
        EXPECT_TRUE(Gfx_CopyGraphPixels(screen_, px));
        return px.At(x, y) & 0xFFFFFFu;
    }
};

int32_t Pack(int r, int g, int b) { return r * 65536 + g * 256 + b; }

TEST_F(PictureEffectsTest, EffectKindsStoreTheirState) {
    Game_Picture p;
    // A command channel is halved toward zero around 100: -3 gives 99.
    p.ApplyEffect(0, 100, -3, -500, 60);
    EXPECT_EQ(p.fx0Colour, Pack(150, 99, 0));
    EXPECT_EQ(p.fx0FramesLeft, 60);
    // The frame factor divides every duration...
    g_FramesPerUpdate = 2;
    p.ApplyEffect(0, 100, 0, 0, 60);
    EXPECT_EQ(p.fx0FramesTotal, 30);
    p.ApplyEffect(17, 0, 0, 0, 1);  // below 2: kept
    EXPECT_EQ(p.fx17FramesTotal, 1);
    g_FramesPerUpdate = 1;

    // Eased blocks start from what they show now.
    p.ApplyEffect(2, 10, 20, 0, 4);
    p.fx2FramesLeft = 1;  // three of four steps done: 3/4 of the way
    p.ApplyEffect(2, 0, 0, 0, 8);
    EXPECT_EQ(p.fx2StartA, 10 - 10 * 1 / 4);
    EXPECT_EQ(p.fx2StartB, 20 - 20 * 1 / 4);
    EXPECT_EQ(p.fx2TargetA, 0);
    EXPECT_EQ(p.fx2FramesTotal, 8);

    p.ApplyEffect(1, 100, -100, 0, 4);
    p.fx1FramesLeft = 2;
    p.ApplyEffect(1, 0, 0, 0, 4);  // halfway from (100,100,100) to (150,50,100)
    EXPECT_EQ(p.fx1StartColour, Pack(125, 75, 100));

    // Point zoom: a first zoom starts at its own point; a later one from the
    // point it stands at.
    p.ApplyEffect(4, 30, 40, 200, 10);
    EXPECT_EQ(p.fx4StartA, 30);
    EXPECT_EQ(p.fx4StartC, 100);
    p.fx4FramesLeft = 0;
    p.ApplyEffect(4, 0, 0, 100, 10);
    EXPECT_EQ(p.fx4StartA, 30);
    EXPECT_EQ(p.fx4StartC, 200);

    p.ApplyEffect(3, 8, 2, 3, 0);
    EXPECT_EQ(p.fx3Frames, 1);
    EXPECT_EQ(p.fx3Period, 2);
    p.ApplyEffect(6, 0, 0, 100, 12);
    EXPECT_EQ(p.fx5Variant, 1);
    EXPECT_EQ(p.fx5Colour, Pack(100, 100, 150));
    p.ApplyEffect(7, 5, 6, 7, 9);
    EXPECT_EQ(p.fx7Period, 18);
    EXPECT_EQ(p.fx7C, 7);
    p.ApplyEffect(10, 2, 5, 0, 3);
    EXPECT_EQ(p.fx8Variant, 2);
    EXPECT_EQ(p.fx8Cell, 2);
    for (int kind : {11, 12, 13, 14}) p.ApplyEffect(kind, 50, 60, 0, 5);
    EXPECT_EQ(p.fx11TargetB, 60);
    EXPECT_EQ(p.fx12StartA, 100);
    EXPECT_EQ(p.fx13Target, 50);
    EXPECT_EQ(p.fx14FramesLeft, 5);

    // Ending every effect brings each block back to rest.
    p.updateFlags[0] = 1;
    p.ApplyEffect(25, 0, 0, 0, 0);
    const Game_Picture rest;
    EXPECT_EQ(p.fx0Colour, rest.fx0Colour);
    EXPECT_EQ(p.fx1TargetColour, 0x646464);
    EXPECT_EQ(p.fx4TargetC, 100);
    EXPECT_EQ(p.fx12TargetA, 100);
    EXPECT_EQ(p.fx3C, 0);
    EXPECT_EQ(p.fx8FramesTotal, 0);
    EXPECT_EQ(p.fx13Target, 0);
    EXPECT_EQ(p.updateFlags[0], 0);
}

TEST_F(PictureEffectsTest, RangeEffectsReachOnlyExistingPicturesInRange) {
    WriteFlat("a.png", 0xFFFFFF);
    for (int n : {1, 3, 5}) Show(n, "a.png");
    Picture_EffectRange(2, 4, 14, -100, 0, 0, 0);
    EXPECT_EQ(Picture_Find(1)->fx14Target, 0);
    EXPECT_EQ(Picture_Find(3)->fx14Target, -100);
    EXPECT_EQ(Picture_Find(5)->fx14Target, 0);
    EXPECT_EQ(g_Pictures.pictures.size(), 3u);
    Picture_EffectRange(3, INT32_MAX, 1001, 0, 0, 0, 0);
    EXPECT_EQ(Picture_Find(1)->maskMode, 0);
    EXPECT_EQ(Picture_Find(3)->maskMode, 1);
    EXPECT_EQ(Picture_Find(5)->maskMode, 1);
    Picture_EffectRange(5, 5, 1002, 0, 0, 0, 0);
    EXPECT_EQ(Picture_Find(5)->maskMode, 0);
}

TEST_F(PictureEffectsTest, FlashFadesAndShakeSwingsOutAndBack) {
    WriteFlat("w.png", 0xFFFFFF);
    Show(1, "w.png", 20, 20);
    // A darkening flash of red: -255 at once, then fading linearly.
    Picture_EffectRange(1, 1, 0, -100, 0, 0, 4);
    ExpectNear(DrawnAt(1, 21, 21), 0x00FFFF, 1, "full flash");
    Picture_UpdateAll();
    Picture_UpdateAll();
    ExpectNear(DrawnAt(1, 21, 21), 0x80FFFF, 1, "half flash");  // 255 - trunc(127.5)
    Picture_UpdateAll();
    Picture_UpdateAll();
    ExpectNear(DrawnAt(1, 21, 21), 0xFFFFFF, 0, "flash over");
    // A rising flash of one frame has no halfway point and adds nothing.
    Picture_EffectRange(1, 1, 17, -100, -100, -100, 1);
    ExpectNear(DrawnAt(1, 21, 21), 0xFFFFFF, 0, "one-frame rising flash");
    Picture_EffectRange(1, 1, 17, -100, 0, 0, 4);
    Picture_UpdateAll();
    Picture_UpdateAll();  // halfway: full strength, half of a fading flash's
    ExpectNear(DrawnAt(1, 21, 21), 0x80FFFF, 1, "rising flash at its peak");
    Picture_UpdateAll();
    Picture_UpdateAll();

    // Amplitude 8 across, two half swings of 5 frames: out to -8 and back
    // over 10 updates, then to +8 and back, then still.
    Picture_EffectRange(1, 1, 3, 8, 0, 2, 5);
    std::vector<int> seen;
    for (int i = 0; i < 22; ++i) {
        Game_Picture* p = Picture_Find(1);
        p->Draw(0);
        seen.push_back(static_cast<int>(p->drawnLeft) - 20);
        Picture_UpdateAll();
    }
    const std::vector<int> want = {0, -2, -4, -5, -7, -8, -6, -4, -3, -1, 0, 2, 4, 5, 7, 8, 6, 4, 3, 1, 0, 0};
    EXPECT_EQ(seen, want);
}

TEST_F(PictureEffectsTest, CellAnimationOnceAndBackAndForth) {
    WriteImage("cells.png", 4, 1, [](int x, int) { return static_cast<uint32_t>(x * 0x40) << 16; });
    Picture_ShowRange(1, 1, "cells.png", 4, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    Picture_EffectRange(1, 1, 8, 1, 4, 0, 10);
    std::vector<int> cells;
    for (int i = 0; i < 50; ++i) {
        if (i % 10 == 0) cells.push_back(Picture_Find(1)->fx8Cell);
        Picture_UpdateAll();
    }
    EXPECT_EQ(cells, (std::vector<int>{1, 2, 3, 4, 4}));
    EXPECT_EQ(Picture_Find(1)->targetPattern, 4);
    Picture_EffectRange(1, 1, 10, 1, 4, 0, 2);
    cells.clear();
    for (int i = 0; i < 16; ++i) {
        if (i % 2 == 0) cells.push_back(Picture_Find(1)->fx8Cell);
        Picture_UpdateAll();
    }
    EXPECT_EQ(cells, (std::vector<int>{1, 2, 3, 4, 3, 2, 1, 2}));
}

TEST_F(PictureEffectsTest, FiltersDrawIntoAWorkScreenAndLeaveTheSharedImage) {
    WriteImage("rg.png", 4, 4, [](int x, int) { return x < 2 ? 0xFF0000u : 0x000000u; });
    Show(1, "rg.png");
    Show(2, "rg.png");
    const int shared = Picture_Find(1)->graphic;

    struct Case {
        int kind, v1, v2, v3, frames;
        uint32_t left, right;  // pixels (0, 0) and (3, 0) after the filter
    };
    const Case cases[] = {
        {24, 0, 0, 0, 0, 0x00FFFF, 0xFFFFFF},          // invert
        {22, 120, 0, 0, 0, 0x00FF00, 0x000000},        // hue set to green
        {21, -240, 0, 0, 0, 0x00FF00, 0x000000},       // hue shift -240 = +120
        {22, 0, -255, 0, 0, 0xFFFFFF, 0x000000},       // no saturation: grey of value 255
        {26, 0, 255, 0, 128, 0x800000, 0x000000},      // levels: output high 128
        {26, 0, 255, 255, 255, 0xFFFFFF, 0xFFFFFF},    // levels: output low 255
    };
    for (const Case& c : cases) {
        Picture_EffectRange(1, 1, 27, 0, 0, 0, 0);
        Picture_EffectRange(1, 1, c.kind, c.v1, c.v2, c.v3, c.frames);
        const std::string where = "kind " + std::to_string(c.kind) + " " + std::to_string(c.v1);
        Game_Picture* p = Picture_Find(1);
        ASSERT_EQ(p->filters.size(), 1u) << where;
        EXPECT_NE(p->workScreen, -1) << where;
        EXPECT_NE(p->graphic, shared) << where;
        ExpectNear(DrawnAt(1, 0, 0), c.left, 1, where);
        ExpectNear(DrawnAt(1, 3, 0), c.right, 1, where);
        ExpectNear(DrawnAt(2, 0, 0), 0xFF0000, 0, where + " shared image");
    }
    // The levels' output high sits where the frames go, and the frame factor
    // divides it like every kind's: 128 becomes 64 at 30 frames a second.
    g_FramesPerUpdate = 2;
    Picture_EffectRange(1, 1, 27, 0, 0, 0, 0);
    Picture_EffectRange(1, 1, 26, 0, 255, 0, 128);
    EXPECT_EQ(Picture_Find(1)->filters[0][4], 64);
    ExpectNear(DrawnAt(1, 0, 0), 0x400000, 1, "levels at 30 frames a second");
    g_FramesPerUpdate = 1;

    // Filters build on each other; removing them shows the image again.
    Picture_EffectRange(1, 1, 24, 0, 0, 0, 0);  // levels then invert
    ExpectNear(DrawnAt(1, 0, 0), 0xBFFFFF, 1, "accumulated");
    Picture_EffectRange(1, 1, 25, 0, 0, 0, 0);  // ending effects keeps filters
    EXPECT_EQ(Picture_Find(1)->filters.size(), 2u);
    Picture_EffectRange(1, 1, 27, 0, 0, 0, 0);
    Game_Picture* p = Picture_Find(1);
    EXPECT_TRUE(p->filters.empty());
    EXPECT_EQ(p->workScreen, -1);
    EXPECT_EQ(p->graphic, shared);
    ExpectNear(DrawnAt(1, 0, 0), 0xFF0000, 0, "removed");
    Picture_EffectRange(1, 1, 27, 0, 0, 0, 0);  // nothing to remove
    EXPECT_EQ(Picture_Find(1)->graphic, shared);

    // A new show of the picture drops its filters.
    Picture_EffectRange(1, 1, 24, 0, 0, 0, 0);
    Show(1, "rg.png");
    EXPECT_TRUE(Picture_Find(1)->filters.empty());
    ExpectNear(DrawnAt(1, 0, 0), 0xFF0000, 0, "shown again");
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(PictureEffectsTest, BlurSoftensEdgesOnly) {
    WriteImage("edge.png", 16, 4, [](int x, int) { return x < 8 ? 0xFFFFFFu : 0x000000u; });
    Show(1, "edge.png");
    Picture_EffectRange(1, 1, 23, 2, 0, 0, 0);  // strength 2 * 3 * 10: sigma 0.6
    const uint32_t inner = DrawnAt(1, 7, 1), outer = DrawnAt(1, 8, 1);
    EXPECT_LT(inner & 0xFF, 0xFFu);
    EXPECT_GT(inner & 0xFF, 0x80u);
    EXPECT_GT(outer & 0xFF, 0u);
    EXPECT_LT(outer & 0xFF, 0x80u);
    EXPECT_EQ(DrawnAt(1, 2, 1), 0xFFFFFFu);
    EXPECT_EQ(DrawnAt(1, 13, 1), 0x000000u);
}

TEST_F(PictureEffectsTest, FiltersSkipShapesTextAndPicturesWithoutAnImage) {
    Picture_ShowRange(1, 1, "<SQUARE>", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, true);
    Picture_ShowTextRange(2, 2, "Hi", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false);
    Picture_EffectRange(1, 2, 24, 0, 0, 0, 0);
    EXPECT_TRUE(Picture_Find(1)->filters.empty());
    EXPECT_TRUE(Picture_Find(2)->filters.empty());
    EXPECT_EQ(Picture_Find(1)->workScreen, -1);
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(PictureEffectsTest, CopyRangeReplacesAndMoves) {
    WriteFlat("a.png", 0x102030);
    WriteFlat("b.png", 0x405060);
    Show(5, "a.png", 7, 0);
    Show(11, "b.png");
    // A delayed show still queued on 11 must not bring the replaced record
    // back beside its copy.
    Picture_ShowRange(11, 11, "b.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 3, false, false);
    g_RunningEventId = 4;
    Picture_EffectRange(10, 12, 15, 5, 0, 0, 0);
    g_RunningEventId = -1;
    for (int n : {10, 11, 12}) {
        const Game_Picture* p = Picture_Find(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(p->source, "a.png") << n;
        EXPECT_EQ(p->targetX, 7.0) << n;
        EXPECT_EQ(p->removed, 0) << n;
        EXPECT_EQ(p->showOrigin[1], 4) << n;
    }
    EXPECT_EQ(Picture_Find(5)->removed, 0);
    auto numbers = [] {
        std::vector<int32_t> list;
        for (const Game_Picture& p : g_Pictures.pictures) list.push_back(p.number);
        return list;
    };
    EXPECT_EQ(numbers(), (std::vector<int32_t>{5, 10, 11, 12}));
    for (int i = 0; i < 5; ++i) Picture_UpdateAll();
    EXPECT_EQ(numbers(), (std::vector<int32_t>{5, 10, 11, 12}));
    EXPECT_EQ(Picture_Find(11)->source, "a.png");
    ExpectNear(DrawnAt(11, 8, 1), 0x102030, 0, "copy draws");

    // A move erases the source. A copy that replaces a picture showing the
    // same file keeps the image alive, even when it has the very number that
    // let the file go.
    WriteFlat("c.png", 0x708090);
    Show(6, "c.png");
    Show(20, "c.png");
    Picture_EffectRange(20, 20, 16, 6, 0, 0, 0);
    for (int i = 0; i < 3; ++i) Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(6), nullptr);
    Picture_EffectRange(20, 20, 16, 20, 0, 0, 0);
    for (int i = 0; i < 3; ++i) Picture_UpdateAll();
    ASSERT_NE(Picture_Find(20), nullptr);
    EXPECT_EQ(std::count(g_PictureImageNames.begin(), g_PictureImageNames.end(), "c.png"), 1);
    ExpectNear(DrawnAt(20, 1, 1), 0x708090, 0, "moved copy draws");

    // A string picture copies with its text.
    Picture_ShowTextRange(30, 30, "Sign", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false);
    Picture_EffectRange(31, 31, 15, 30, 0, 0, 0);
    EXPECT_EQ(Picture_GetText(31), "Sign");
    EXPECT_EQ(Picture_Find(31)->isText, 1);

    // A show over copied numbers in the same frame finds each number once.
    Picture_EffectRange(10, 11, 15, 5, 0, 0, 0);
    Picture_ShowRange(10, 12, "b.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{5, 10, 11, 12, 20, 30, 31}));
    EXPECT_EQ(Picture_Find(11)->source, "b.png");

    // A copy from a missing number does nothing, over any range.
    const size_t before = g_Pictures.pictures.size();
    Picture_EffectRange(40, 50, 15, 99, 0, 0, 0);
    Picture_EffectRange(0, 2000000000, 15, 99, 0, 0, 0);
    EXPECT_EQ(g_Pictures.pictures.size(), before);
    EXPECT_EQ(TakeReport(), "");
    // Copies know no range warning: 10,001 numbers are filled without one.
    Picture_EffectRange(100000, 110000, 15, 20, 0, 0, 0);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(g_Pictures.pictures.size(), before + 10001);
    ASSERT_NE(Picture_Find(110000), nullptr);
    EXPECT_EQ(Picture_Find(110000)->source, "c.png");
    // One picture copied into two billion numbers would be two billion
    // records: refused, with the report of the live limit, and nothing
    // changes.
    const size_t filled = g_Pictures.pictures.size();
    Picture_EffectRange(0, 2000000000, 15, 20, 0, 0, 0);
    EXPECT_NE(TakeReport().find("at most 100,000 pictures can exist at once"), std::string::npos);
    EXPECT_EQ(g_Pictures.pictures.size(), filled);
}

// Shows and copies count against one limit of live pictures: sixteen copies
// of 99,999 numbers each, every one under the per-range cap, would otherwise
// build 1.6 million records of over a kilobyte each.
TEST_F(PictureEffectsTest, LivePicturesHaveOneLimitHoweverTheyAreMade) {
    WriteFlat("a.png", 0x102030);
    Show(0, "a.png");
    const auto live = [] { return g_Pictures.pictures.size(); };
    // Every refusal names the limit it keeps and the numbers asked for.
    const std::string limit = "PictureControl error: at most 100,000 pictures can exist at once; this command is refused.\n";
    Picture_EffectRange(1, 60000, 15, 0, 0, 0, 0);
    EXPECT_EQ(TakeReport(), "");
    ASSERT_EQ(live(), 60001u);
    // A second copy of 60,000 new numbers would pass 100,000 live pictures:
    // refused with a report, nothing made; a refused move keeps its source.
    for (int kind : {15, 16}) {
        SCOPED_TRACE(kind);
        Picture_EffectRange(100001, 160000, kind, 0, 0, 0, 0);
        EXPECT_EQ(TakeReport().rfind(limit + "100001 - 160000\n", 0), 0u);
        EXPECT_EQ(live(), 60001u);
        EXPECT_EQ(Picture_Find(100001), nullptr);
        ASSERT_NE(Picture_Find(0), nullptr);
        EXPECT_EQ(Picture_Find(0)->removed, 0);
    }
    // A show range of new numbers is held to the same limit.
    Picture_ShowRange(200000, 240000, "a.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    EXPECT_NE(TakeReport().find(limit + "200000 - 240000\n"), std::string::npos);
    EXPECT_EQ(live(), 60001u);
    // Copies over live numbers make nothing new; copied downwards, the gaps
    // below the pictures already there fill up to the limit exactly.
    Picture_EffectRange(60000, 1, 15, 0, 0, 0, 0);
    EXPECT_EQ(TakeReport(), "");
    Picture_EffectRange(-39999, -1, 15, 0, 0, 0, 0);
    EXPECT_EQ(TakeReport(), "");
    ASSERT_EQ(live(), 100000u);
    for (size_t i = 1; i < g_Pictures.pictures.size(); ++i)
        ASSERT_LT(g_Pictures.pictures[i - 1].number, g_Pictures.pictures[i].number) << i;
    EXPECT_EQ(Picture_Find(-39999)->source, "a.png");
    // At the limit one more picture is refused, while a live one shows again.
    Picture_ShowRange(70000, 70000, "a.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    EXPECT_EQ(TakeReport().rfind(limit + "70000 - 70000\n", 0), 0u);
    EXPECT_EQ(Picture_Find(70000), nullptr);
    Picture_ShowRange(5, 5, "a.png", 1, 1, 9, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(Picture_Find(5)->targetX, 9.0);
    g_Pictures.Clear(false);
}

TEST_F(PictureEffectsTest, CopiesOfAFilteredPictureFilterTheSharedImageOnce) {
    WriteFlat("a.png", 0xFF0000);
    Show(1, "a.png");
    const int shared = Picture_Find(1)->graphic;
    Picture_EffectRange(1, 1, 24, 0, 0, 0, 0);
    const int sourceWork = Picture_Find(1)->workScreen;
    Picture_EffectRange(2, 3, 15, 1, 0, 0, 0);
    for (int n : {2, 3}) {
        const Game_Picture* p = Picture_Find(n);
        EXPECT_NE(p->workScreen, -1);
        EXPECT_NE(p->workScreen, sourceWork);
        EXPECT_EQ(p->baseGraphic, shared);
        ExpectNear(DrawnAt(n, 1, 1), 0x00FFFF, 0, "copy " + std::to_string(n));
    }
    // Moving a filtered picture deletes its work screen; the copy has its own.
    Picture_EffectRange(4, 4, 16, 1, 0, 0, 0);
    Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(1), nullptr);
    ExpectNear(DrawnAt(4, 1, 1), 0x00FFFF, 0, "moved copy");
    Picture_EffectRange(4, 4, 27, 0, 0, 0, 0);
    EXPECT_EQ(Picture_Find(4)->graphic, shared);
    ExpectNear(DrawnAt(4, 1, 1), 0xFF0000, 0, "copy unfiltered");
}

TEST_F(PictureEffectsTest, PropertiesOfAPicture) {
    WriteFlat("a.png", 0xFFFFFF, 20, 4);
    Game_Picture* p = Show(1, "a.png", 100, 50);
    p->followsMap = 1;
    g_Map.displayX = 400;
    EXPECT_EQ(p->GetProperty(0), 0);
    EXPECT_EQ(p->GetProperty(1), 50);
    g_Map.displayX = 0;
    p->followsMap = 0;
    EXPECT_EQ(p->GetProperty(2), 20);
    EXPECT_EQ(p->GetProperty(3), 4);
    EXPECT_EQ(p->GetProperty(4), 1);
    EXPECT_EQ(p->GetProperty(5), 255);
    EXPECT_EQ(p->GetProperty(10), -1);
    EXPECT_EQ(p->GetProperty(13), -1);
    EXPECT_EQ(p->GetProperty(23), -1);
    EXPECT_EQ(p->GetProperty(-1), -1);
    p->targetZoomX = p->startZoomX = 150;
    p->targetZoomY = p->startZoomY = 80;
    EXPECT_EQ(p->GetProperty(7), 150);
    EXPECT_EQ(p->GetProperty(11), 150);
    EXPECT_EQ(p->GetProperty(12), 80);
    p->targetZoomX = p->startZoomX = 100;
    EXPECT_EQ(p->GetProperty(7), 80);

    // Free transform: the mean of the corners, truncated.
    p->freeTransform = 1;
    const double xs[2][4] = {{0, 0, 0, 1}, {0, 10, 0, 10}};
    for (int i = 0; i < 4; ++i) p->targetCornerX[i] = p->startCornerX[i] = xs[0][i];
    EXPECT_EQ(p->GetProperty(0), 0);
    for (int i = 0; i < 4; ++i) p->targetCornerX[i] = p->startCornerX[i] = xs[1][i];
    EXPECT_EQ(p->GetProperty(0), 5);
    EXPECT_EQ(p->GetProperty(15), 10);
    p->freeTransform = 0;
    EXPECT_EQ(Picture_GetText(1), "a.png");

    // Presence through an erase: present until its last erase frame.
    p->Erase(2, 0, PICTURE_KEEP_TONE_BIT);
    EXPECT_EQ(p->GetProperty(9), 1);
    p->framesLeft = 0;
    EXPECT_EQ(p->GetProperty(9), 0);
    p->removed = 1;
    EXPECT_EQ(p->GetProperty(9), 0);

    // Text: revealed to the end or not, and what the text code reads.
    Picture_ShowTextRange(3, 3, "Hello", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false);
    Game_Picture* t = Picture_Find(3);
    t->text.revealSpeed = 30;
    t->text.revealProgress = 0;
    EXPECT_EQ(t->GetProperty(10), 0);
    t->text.revealProgress = 5;
    EXPECT_EQ(t->GetProperty(10), 1);
    EXPECT_EQ(Picture_GetText(3), "Hello");
    EXPECT_EQ(Picture_GetText(2), "<<NotFound>>");
    int32_t v = 7;
    EXPECT_FALSE(Picture_Property(2, 4, &v));
    EXPECT_TRUE(Picture_Property(3, 9, &v));
    EXPECT_EQ(v, 1);
}

TEST_F(PictureEffectsTest, MovieControlsAndTheirProperties) {
    Plat_UseVirtualClock(true);
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(32, 32, 10, 10, 1, [](int f) { return static_cast<uint32_t>(0x102030 + f * 0x100000); });
    ASSERT_FALSE(clip.empty());
    {
        std::ofstream out(root_ / "m.ogv", std::ios::binary);
        out.write(reinterpret_cast<const char*>(clip.data()), static_cast<std::streamsize>(clip.size()));
    }
    Game_Picture* p = Show(1, "m.ogv");
    ASSERT_EQ(p->isMovie, 1);
    EXPECT_EQ(p->GetProperty(22), 1000);  // ten frames of 100 ms
    // Paused within 24 ms of the end: the full length.
    Picture_EffectRange(1, 1, 18, 0, 0, 0, 0);
    Picture_EffectRange(1, 1, 19, 990, 0, 0, 0);
    EXPECT_EQ(p->moviePlaying, 0);
    EXPECT_EQ(p->moviePosition, 990);
    EXPECT_EQ(p->GetProperty(21), 1000);
    Picture_EffectRange(1, 1, 19, 900, 0, 0, 0);
    EXPECT_EQ(p->GetProperty(21), 900);
    Picture_EffectRange(1, 1, 19, 990, 0, 0, 0);
    Picture_EffectRange(1, 1, 18, 50, 0, 0, 0);
    EXPECT_EQ(p->moviePlaying, 1);
    EXPECT_EQ(p->movieRate, 50);
    EXPECT_EQ(p->GetProperty(21), 990);
    Picture_EffectRange(1, 1, 20, 40, 0, 0, 0);
    EXPECT_EQ(p->movieVolume, 40);
    // 10,000 - q^3 / 100 with q = 100 - percent at a master volume of 100.
    EXPECT_EQ(Picture_MovieKitVolume(100), 10000);
    EXPECT_EQ(Picture_MovieKitVolume(40), 10000 - 216000 / 100);
    EXPECT_EQ(Picture_MovieKitVolume(0), 0);
    // Any value a script gives stays inside the kit's range, without overflow.
    EXPECT_EQ(Picture_MovieKitVolume(INT32_MAX), 10000);
    EXPECT_EQ(Picture_MovieKitVolume(INT32_MIN), 0);
    g_Screen.bgmVolumeCorrection = INT32_MAX;
    Picture_EffectRange(1, 1, 20, INT32_MIN, 0, 0, 0);
    p->movieApplyPending = 1;
    p->Update();
    g_Screen.bgmVolumeCorrection = 100;
    // Filters leave movies alone.
    Picture_EffectRange(1, 1, 24, 0, 0, 0, 0);
    EXPECT_TRUE(p->filters.empty());
    EXPECT_EQ(TakeReport(), "");
    Plat_UseVirtualClock(false);
}

TEST_F(PictureEffectsTest, HitTestFollowsTheTurnedOutline) {
    WriteFlat("bar.png", 0xFFFFFF, 20, 4);
    // Centred at (100, 100): 20 wide and 4 high, or 4 wide and 20 high when
    // turned by 90 degrees.
    Picture_ShowRange(1, 1, "bar.png", 1, 1, 100, 100, 1, 255, 0, 0, 100, 100, 900, 1, kNeutral, 0, false, false);
    Game_Picture* p = Picture_Find(1);
    auto hit = [&p](int x, int y) {
        g_Input.mouseX = x;
        g_Input.mouseY = y;
        return p->GetProperty(8);
    };
    EXPECT_EQ(hit(100, 107), 1);
    EXPECT_EQ(hit(107, 100), 0);
    EXPECT_EQ(hit(100, 120), 0);
    g_GameData.Value(VAL_DATA_VERSION) = 229;  // older data tests the unturned rectangle
    EXPECT_EQ(hit(100, 107), 0);
    EXPECT_EQ(hit(107, 100), 1);
    g_GameData.Value(VAL_DATA_VERSION) = 314;
    // Unturned: the drawn box, bounds included.
    p->targetAngle = p->startAngle = 0;
    EXPECT_EQ(hit(90, 98), 1);
    EXPECT_EQ(hit(110, 102), 1);
    EXPECT_EQ(hit(111, 102), 0);
    // An angle effect turns the outline too.
    Picture_EffectRange(1, 1, 13, 900, 0, 0, 0);
    Picture_UpdateAll();
    EXPECT_EQ(hit(100, 107), 1);
    // A free-transformed picture: the skewed outline, not its bounding box.
    const int32_t corners[8] = {10, 10, 50, 10, 30, 30, 70, 30};  // top left, top right, bottom left, bottom right
    Picture_ShowExRange(2, 2, "bar.png", 1, 1, corners, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false);
    Game_Picture* q = Picture_Find(2);
    p = Picture_Find(1);
    auto hitQ = [q](int x, int y) {
        g_Input.mouseX = x;
        g_Input.mouseY = y;
        return q->GetProperty(8);
    };
    EXPECT_EQ(hitQ(40, 20), 1);
    EXPECT_EQ(hitQ(60, 28), 1);
    EXPECT_EQ(hitQ(15, 28), 0);  // inside the box, left of the slanted edge
    EXPECT_EQ(hitQ(65, 12), 0);
    g_GameData.Value(VAL_DATA_VERSION) = 229;
    EXPECT_EQ(hitQ(15, 28), 1);
    g_GameData.Value(VAL_DATA_VERSION) = 314;
    // The mouse on a corner does not break the sum.
    EXPECT_GE(hit(98, 90), 0);
    p->removed = 1;
    EXPECT_EQ(hit(100, 100), 0);
}

TEST_F(PictureEffectsTest, WatchLineAndServiceLinks) {
    Game_Picture p;
    p.number = 5;
    g_DebugWindowOpen = 1;
    g_PictureWatchList.clear();
    EXPECT_EQ(p.TraceWatch(1), "");
    g_PictureWatchList[5] = 1;
    g_RunningEventId = 3;
    g_RunningCommonEventId = -1;
    g_RunningLine = 12;
    EXPECT_EQ(p.TraceWatch(1), "# PictureWatch=> 5 <Move/D>\r\n     -->[MapEv3/12line]");
    g_RunningCommonEventId = 7;
    EXPECT_EQ(p.TraceWatch(9), "# PictureWatch=> 5 </D>\r\n     -->[MapEv3/Common7/12line]");
    // In test play a delayed command carries the line it was queued with.
    g_TestPlay = 1;
    WriteFlat("a.png", 0xFFFFFF);
    Show(5, "a.png");
    Picture_Find(5)->Erase(10, 3, PICTURE_KEEP_TONE_BIT);
    ASSERT_EQ(Picture_Find(5)->queuedTexts.size(), 1u);
    ASSERT_EQ(Picture_Find(5)->queuedTexts[0].size(), 2u);
    EXPECT_EQ(Picture_Find(5)->queuedTexts[0][1], "# PictureWatch=> 5 <Delete/D>\r\n     -->[MapEv3/Common7/12line]");
    g_TestPlay = 0;
    g_DebugWindowOpen = 0;
    EXPECT_EQ(p.TraceWatch(1), "");
    g_PictureWatchList.clear();
    g_RunningEventId = g_RunningCommonEventId = -1;
    g_RunningLine = 0;

    // The script commands and the text code read the picture list.
    Shell_LinkServices();
    Picture_ShowTextRange(3, 3, "Hi", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false);
    EXPECT_EQ(Text_PictureText(3), "Hi");
    EXPECT_EQ(Text_PictureText(4), "<<NotFound>>");
    std::string text;
    ASSERT_NE(g_CmdServices.pictureText, nullptr);
    EXPECT_TRUE(g_CmdServices.pictureText(3, &text));
    EXPECT_EQ(text, "Hi");
    EXPECT_FALSE(g_CmdServices.pictureText(4, &text));
    int32_t v = 0;
    ASSERT_NE(g_CmdServices.pictureProperty, nullptr);
    EXPECT_TRUE(g_CmdServices.pictureProperty(3, 9, &v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(g_CmdServices.pictureProperty(4, 9, &v));
}

TEST_F(PictureEffectsTest, ReleasedImagesArePurgedWhenNoPictureShowsThem) {
    WriteFlat("a.png", 0x102030, 4, 4);
    auto entries = [] { return std::count(g_PictureImageNames.begin(), g_PictureImageNames.end(), "a.png"); };
    Show(1, "a.png");
    Picture_ShowRange(2, 2, "a.png", 2, 2, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    EXPECT_EQ(entries(), 2);
    Picture_Find(1)->Erase(0, 0, PICTURE_KEEP_TONE_BIT);
    Picture_UpdateAll();
    Picture_UpdateAll();
    EXPECT_EQ(entries(), 2);  // picture 2 still shows the file
    // Erasing and showing the same file elsewhere in one frame keeps it.
    Picture_Find(2)->Erase(0, 0, PICTURE_KEEP_TONE_BIT);
    Picture_UpdateAll();
    EXPECT_EQ(entries(), 0);  // both divisions went together
    Show(3, "a.png");
    Picture_Find(3)->Erase(0, 0, PICTURE_KEEP_TONE_BIT);
    Picture_Find(3)->Update();  // lets the name go
    Show(4, "a.png");
    Picture_UpdateAll();
    EXPECT_EQ(entries(), 1);
    ExpectNear(DrawnAt(4, 1, 1), 0x102030, 0, "kept image");
}

TEST_F(PictureEffectsTest, ReloadingAFileReachesEveryPictureWithItsFilters) {
    WriteFlat("a.png", 0xFF0000);
    Show(1, "a.png");
    Show(2, "a.png");
    Picture_EffectRange(2, 2, 24, 0, 0, 0, 0);
    WriteFlat("a.png", 0x0000FF);
    ExpectNear(DrawnAt(1, 1, 1), 0xFF0000, 0, "before reload");
    Picture_ReloadImageFile("A.PNG");
    EXPECT_EQ(std::count(g_PictureImageNames.begin(), g_PictureImageNames.end(), "a.png"), 1);
    ExpectNear(DrawnAt(1, 1, 1), 0x0000FF, 0, "reloaded");
    const Game_Picture* p = Picture_Find(2);
    EXPECT_EQ(p->filters.size(), 1u);
    EXPECT_NE(p->workScreen, -1);
    ExpectNear(DrawnAt(2, 1, 1), 0xFFFF00, 0, "reloaded and inverted");
    // A file that is gone leaves the picture showing nothing.
    fs::remove(root_ / "a.png");
    Picture_ReloadImageFile("a.png");
    TakeReport();
    EXPECT_EQ(DrawnAt(1, 1, 1), 0x000000u);
}


// The whole 64 x 64 screen after one picture is drawn on black.
Surface DrawnScreen(int screen, int32_t number) {
    KitScreen_SetDrawTarget(screen);
    KitDraw_SetBlendMode(0, 255);
    KitDraw_Box(0, 0, 64, 64, KitDraw_MakeColor(0, 0, 0), 1);
    if (Game_Picture* p = Picture_Find(number)) p->Draw(1);
    Surface px;
    Gfx_CopyGraphPixels(screen, px);
    return px;
}

// Piece k (0..8, row by row) of a 12 x 12 window skin: red 28 k, blue 0x40.
uint32_t SkinPiece(int k) { return static_cast<uint32_t>(k * 28) << 16 | 0x40u; }
uint32_t Inverted(uint32_t rgb) { return ~rgb & 0xFFFFFFu; }

// A filter on a window picture and on a cut picture keeps the picture's size
// and its part of the image; kind 27 shows the image again in the same place.
TEST_F(PictureEffectsTest, WindowAndCutPicturesKeepTheirShapeThroughFiltersAndTheirRemoval) {
    WriteImage("skin.png", 12, 12, [](int x, int y) { return SkinPiece(x / 4 + 3 * (y / 4)); });
    // A 40 x 30 window at (10, 10): 4 x 4 corners, the centre stretched.
    Picture_ShowRange(1, 1, "skin.png", 40, 30, 10, 10, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, true);
    Picture_Find(1)->nearestSampling = 1;
    // Pixel (x, y) of a 30 x 20 image: red 8 x, green 12 y, blue 0x80; the cut
    // takes columns 10..29 and is drawn 20 x 20 at (20, 20).
    WriteImage("cut.png", 30, 20, [](int x, int y) { return static_cast<uint32_t>(x * 8 << 16 | y * 12 << 8 | 0x80); });
    Show(2, "<CUT/X10-30/Y0-20>cut.png", 20, 20);
    auto cutPixel = [](int x, int y) { return static_cast<uint32_t>(x * 8 << 16 | y * 12 << 8 | 0x80); };

    struct Probe {
        int x, y;
        uint32_t colour;  // 0: black (outside the picture)
    };
    const Probe window[] = {
        {10, 10, SkinPiece(0)}, {49, 10, SkinPiece(2)}, {10, 39, SkinPiece(6)}, {49, 39, SkinPiece(8)},
        {30, 11, SkinPiece(1)}, {11, 25, SkinPiece(3)}, {30, 25, SkinPiece(4)}, {48, 25, SkinPiece(5)},
        {30, 38, SkinPiece(7)}, {9, 25, 0},             {50, 25, 0},             {30, 40, 0},
    };
    const Probe cut[] = {
        {20, 20, cutPixel(10, 0)}, {39, 39, cutPixel(29, 19)}, {30, 25, cutPixel(20, 5)},
        {40, 30, 0},               {30, 40, 0},                {19, 30, 0},
    };
    auto check = [this](int32_t number, const Probe* probes, size_t n, bool inverted, const std::string& when) {
        const Surface s = DrawnScreen(screen_, number);
        for (size_t i = 0; i < n; ++i) {
            const Probe& p = probes[i];
            const uint32_t want = p.colour == 0 ? 0u : inverted ? Inverted(p.colour) : p.colour;
            ExpectNear(s.At(p.x, p.y) & 0xFFFFFFu, want, 0,
                       when + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
        }
    };
    check(1, window, std::size(window), false, "window");
    check(2, cut, std::size(cut), false, "cut");

    Picture_EffectRange(1, 2, 24, 0, 0, 0, 0);
    EXPECT_EQ(Picture_Find(1)->columns, 40);
    EXPECT_EQ(Picture_Find(1)->rows, 30);
    check(1, window, std::size(window), true, "inverted window");
    check(2, cut, std::size(cut), true, "inverted cut");

    Picture_EffectRange(1, 2, 27, 0, 0, 0, 0);
    check(1, window, std::size(window), false, "window after kind 27");
    check(2, cut, std::size(cut), false, "cut after kind 27");

    // An image reload draws the filters again into the same shapes.
    Picture_EffectRange(1, 2, 24, 0, 0, 0, 0);
    Picture_ReloadImageFile("skin.png");
    Picture_ReloadImageFile("cut.png");
    check(1, window, std::size(window), true, "inverted window reloaded");
    check(2, cut, std::size(cut), true, "inverted cut reloaded");
    Picture_ReloadAll(1);
    check(1, window, std::size(window), true, "inverted window after a mode change");
    check(2, cut, std::size(cut), true, "inverted cut after a mode change");
    EXPECT_EQ(TakeReport(), "");
}

// After the graphics device was lost (mode 0) the images are read again into
// their handles; after a display-mode change (mode 1) every picture gets new
// handles and keeps its cell, its window size and its filters.
TEST_F(PictureEffectsTest, ReloadAllKeepsCellsWindowsAndFilters) {
    WriteImage("pair.png", 8, 4, [](int x, int) { return x < 4 ? 0x00FF00u : 0x0000FFu; });
    WriteImage("skin.png", 12, 12, [](int x, int y) { return SkinPiece(x / 4 + 3 * (y / 4)); });
    Picture_ShowRange(1, 1, "pair.png", 2, 1, 0, 0, 2, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
    Picture_ShowRange(2, 2, "skin.png", 40, 30, 10, 10, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, true);
    Show(3, "pair.png", 0, 20);
    for (int n : {1, 2, 3}) Picture_Find(n)->nearestSampling = 1;
    Picture_EffectRange(3, 3, 24, 0, 0, 0, 0);
    const int before = Picture_Find(1)->graphic;

    // The files change on disk; a lost device reads them into the old handles.
    WriteImage("pair.png", 8, 4, [](int x, int) { return x < 4 ? 0xFF0000u : 0xFFFF00u; });
    Picture_ReloadAll(0);
    EXPECT_EQ(Picture_Find(1)->graphic, before);
    ExpectNear(DrawnAt(1, 1, 1), 0xFFFF00, 0, "second cell read again");

    WriteImage("pair.png", 8, 4, [](int x, int) { return x < 4 ? 0x808080u : 0x00FFFFu; });
    Picture_ReloadAll(1);
    ExpectNear(DrawnAt(1, 1, 1), 0x00FFFF, 0, "second cell of the new image");
    const Game_Picture* window = Picture_Find(2);
    EXPECT_EQ(window->columns, 40);
    EXPECT_EQ(window->rows, 30);
    ExpectNear(DrawnAt(2, 49, 39), SkinPiece(8), 0, "window corner");
    const Game_Picture* filtered = Picture_Find(3);
    EXPECT_EQ(filtered->filters.size(), 1u);
    EXPECT_NE(filtered->workScreen, -1);
    ExpectNear(DrawnAt(3, 1, 21), Inverted(0x808080), 0, "filter drawn again");
    ExpectNear(DrawnAt(3, 6, 21), Inverted(0x00FFFF), 0, "filter drawn again, right half");
    EXPECT_EQ(TakeReport(), "");
}

// How the running effects are drawn: an 8 x 8 picture at (10, 10) (a 16 x 4
// bar for the angle offset) on black, after the effect and some updates.
TEST_F(PictureEffectsTest, EffectKindsAsDrawn) {
    WriteFlat("grey.png", 0x808080, 8, 8);
    WriteFlat("bar.png", 0x4080C0, 16, 4);
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        const char* what;
        const char* image;
        int32_t angle;
        int kind, v1, v2, v3, frames;
        int updates;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Zoom 200 % about (0, 0): every corner twice as far from it.
        {"point zoom", "grey.png", 0, 4, 0, 0, 200, 0, 0, {{20, 20, 0x808080}, {35, 35, 0x808080}, {19, 20, 0}, {36, 30, 0}}},
        // Red pulse over 4 frames: +255 red at phase 0, half at 2, none at 4.
        {"pulse phase 0", "grey.png", 0, 5, 100, 0, 0, 4, 0, {{12, 12, 0xFF8080}}},
        {"pulse phase 2", "grey.png", 0, 5, 100, 0, 0, 4, 2, {{12, 12, 0xBF8080}}},
        {"pulse phase 4", "grey.png", 0, 5, 100, 0, 0, 4, 4, {{12, 12, 0x808080}}},
        // The sawtooth falls from full and starts over at full.
        {"sawtooth phase 1", "grey.png", 0, 6, 100, 0, 0, 4, 1, {{12, 12, 0xDF8080}}},
        {"sawtooth phase 4", "grey.png", 0, 6, 100, 0, 0, 4, 4, {{12, 12, 0xFF8080}}},
        // Zoom pulse adding 100 % across at its peak, four updates in.
        {"zoom pulse", "grey.png", 0, 7, 100, 0, 0, 4, 4, {{25, 10, 0x808080}, {26, 10, 0}, {12, 18, 0}}},
        // An offset (10, 0) that turns with a picture turned by 90 degrees:
        // it moves the picture down by 10.
        {"turned offset", "grey.png", 900, 11, 10, 0, 0, 0, 1, {{14, 24, 0x808080}, {14, 12, 0}}},
        // Zoom multiplier: twice as wide, half as high.
        {"zoom multiplier", "grey.png", 0, 12, 200, 50, 0, 0, 1, {{25, 13, 0x808080}, {26, 10, 0}, {10, 14, 0}}},
        // Angle offset of 90 degrees: the bar (10, 10)-(26, 14) stands upright
        // about its centre (18, 12).
        {"angle offset", "bar.png", 0, 13, 900, 0, 0, 0, 1, {{18, 5, 0x4080C0}, {18, 19, 0x4080C0}, {11, 12, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Pictures.Clear(false);
        Game_Picture* p = Show(1, c.image, 10, 10);
        p->targetAngle = p->startAngle = c.angle;
        Picture_EffectRange(1, 1, c.kind, c.v1, c.v2, c.v3, c.frames);
        for (int i = 0; i < c.updates; ++i) Picture_UpdateAll();
        for (const Probe& probe : c.probes)
            ExpectNear(DrawnAt(1, probe.x, probe.y), probe.colour, 2,
                       std::to_string(probe.x) + "," + std::to_string(probe.y));
    }
}

// The effect shift and the point zoom move the rectangle of a picture; a
// turned picture is drawn about its unmoved centre, the point zoom only
// scaling it, while its stored rectangle moves.
TEST_F(PictureEffectsTest, ShiftAndPointZoomLeaveATurnedPictureInPlace) {
    WriteFlat("grey.png", 0x808080, 8, 8);
    struct Case {
        const char* what;
        int32_t angle;
        int kind, v1, v2, v3;
        int32_t left;  // the stored rectangle's left
        std::vector<std::pair<int, int>> lit, dark;
    };
    const Case cases[] = {
        {"shift, upright", 0, 2, 20, 0, 0, 30, {{30, 12}, {37, 12}}, {{14, 12}}},
        {"shift, turned", 900, 2, 20, 0, 0, 30, {{11, 11}, {16, 16}}, {{34, 14}}},
        // 200 % about (0, 0): the turned image is twice as large about (14, 14).
        {"point zoom, turned", 900, 4, 0, 0, 200, 20, {{7, 7}, {20, 20}}, {{28, 28}, {5, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Pictures.Clear(false);
        Game_Picture* p = Show(1, "grey.png", 10, 10);
        p->targetAngle = p->startAngle = c.angle;
        Picture_EffectRange(1, 1, c.kind, c.v1, c.v2, c.v3, 0);
        for (const auto& [x, y] : c.lit) ExpectNear(DrawnAt(1, x, y), 0x808080, 2, "lit");
        for (const auto& [x, y] : c.dark) ExpectNear(DrawnAt(1, x, y), 0, 0, "dark");
        EXPECT_EQ(Picture_Find(1)->drawnLeft, c.left);
    }
}

}  // namespace
