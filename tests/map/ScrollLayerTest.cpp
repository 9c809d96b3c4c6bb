/*
 * Draws the map's panorama and fog layers through Game_ScrollLayer and checks the back buffer and
 * the layer state against expected pictures. The fixture fills a Layers table in the system
 * database, whose rows name an image and give its scroll speeds and parallax. It also writes test
 * images whose pixels encode their own coordinates, so a drawn frame shows which image pixel
 * landed where. Tests set the screen's layer index or file text, call the apply, scroll or draw
 * methods, and then compare pixels, offsets and reports.
 */
#include "CharacterSpriteFixture.h"
#include "interpreter/GameVariables.h"

namespace {

// Panorama and fog images of one screen: pixel (x, y) = RGB(4x, 5y, 99).
uint32_t LayerPixel(int x, int y) {
    // Alpha is fixed at 0xFF and blue at 0x63; red and green are masked to 8 bits, so (56, 0)
    // gives red 224 and green 0.
    return 0xFF000063u | static_cast<uint32_t>((4 * x) & 0xFF) << 16 | static_cast<uint32_t>((5 * y) & 0xFF) << 8;
}

class ScrollLayerDraw : public MapDrawTest {
protected:
    void SetUp() override {
        MapDrawTest::SetUp();
        // Twelve one-field filler types come before Layers, which has three rows of one string and
        // three numbers; SetRow writes those rows as type 13.
        for (int t = 1; t < 13; ++t) Writer_AddType(g_SystemDB, "T" + std::to_string(t), "S", 1);
        Writer_AddType(g_SystemDB, "Layers", "SNNN", 3);
        SetRow(0, "pano.png", 0, 0, 0);
        SetRow(1, "fog.png", 0, 0, 0);
        // Row 2 names an image that is never written, for the missing-image case; small.png is
        // smaller than the screen, for the warning case.
        SetRow(2, "nothere.png", 0, 0, 0);
        WriteImage("pano.png", kScreenW, kScreenH, LayerPixel);
        WriteImage("fog.png", kScreenW, kScreenH, LayerPixel);
        WriteImage("small.png", 32, 32, LayerPixel);
    }
    static void SetRow(int row, const std::string& name, int sx, int sy, int parallax) {
        // Column 0 holds the file name, columns 1 and 2 the x and y scroll speeds, and column 3
        // the parallax.
        g_SystemDB.DB_WriteString(13, row, 0, name);
        g_SystemDB.DB_WriteInt(13, row, 1, sx);
        g_SystemDB.DB_WriteInt(13, row, 2, sy);
        g_SystemDB.DB_WriteInt(13, row, 3, parallax);
    }
    // The image wrapped around the screen with its top-left at (ox, oy).
    static std::function<uint32_t(int, int)> Wrapped(int ox, int oy) {
        return [=](int x, int y) {
            // The double modulo keeps negative differences in range: with ox 8, screen x 0 becomes
            // (0 - 8) % kScreenW + kScreenW, the column 8 in from the right edge.
            return LayerPixel(((x - ox) % kScreenW + kScreenW) % kScreenW, ((y - oy) % kScreenH + kScreenH) % kScreenH);
        };
    }
};

TEST_F(ScrollLayerDraw, PanoramaWrapsAroundAndDrifts) {
    SetRow(0, "pano.png", 64, 8, 0);  // 8 pixels right and 1 down a frame
    g_Screen.panoramaIndex = 0;
    Game_ScrollLayer layer;
    layer.DrawPanorama();  // applying runs one drift step
    EXPECT_EQ(layer.appliedIndex, 0);
    EXPECT_EQ(g_Screen.panoramaFile, "pano.png");
    ExpectFrame(Wrapped(8, 1), "panorama_step1");
    // Screen pixel (0, 1) shows image pixel (56, 0), the wrapped column left of the 8-pixel shift
    // on the first image row.
    EXPECT_EQ(Plat_BackBuffer().At(0, 1), LayerPixel(56, 0));

    // Three more steps make four in all: 4 x 8 = 32 pixels right and 4 x 1 = 4 down.
    for (int i = 0; i < 3; ++i) layer.ScrollPanorama();
    Clear(kBackground);
    layer.DrawPanorama();
    ExpectFrame(Wrapped(32, 4), "panorama_step4");

    for (int i = 0; i < 4; ++i) layer.ScrollPanorama();  // a whole image width: back to the start in x
    Clear(kBackground);
    layer.DrawPanorama();
    ExpectFrame(Wrapped(0, 8), "panorama_step8");
}

TEST_F(ScrollLayerDraw, ParallaxShakeAndFrameFactor) {
    struct Case {
        const char* what;
        int parallax, displayX, shake, frames, scrollX;
        int panoramaOffset;  // eighths of a pixel
        int fogOffset;
    } cases[] = {
        {"parallax 0 ignores the map's scroll", 0, 32, 0, 1, 0, 0, 0},
        {"parallax 1 follows it pixel for pixel", 1, 32, 0, 1, 0, 512 - 64, 512 - 64},
        {"parallax 2 at half the speed", 2, 32, 0, 1, 0, 512 - 32, 512 - 32},
        {"the shake adds as it stands", 0, 0, 3, 1, 0, 3, 3},
        {"three frames an update: the panorama x3, the fog /3", 0, 0, 0, 3, 2, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The panorama and the fog get the same row values, so one case checks both offsets.
        SetRow(0, "pano.png", c.scrollX, 0, c.parallax);
        SetRow(1, "fog.png", c.scrollX, 0, c.parallax);
        SetFrameRate(c.frames);
        g_Map.displayX = c.displayX;
        g_Map.shakeOffsetX = c.shake;
        g_Screen.panoramaIndex = 0;
        g_Screen.fogIndex = 1;
        Game_ScrollLayer panorama, fog;
        // Only the apply step runs here. Parallax 1 takes 64 off 512 at displayX 32, and parallax
        // 2 takes off half that. A shake of 3 adds 3. Three frames an update give the panorama 2 x
        // 3 = 6 and the fog 2 / 3 = 0.
        panorama.ApplyPanorama();
        fog.ApplyFog();
        EXPECT_EQ(panorama.phaseX, c.panoramaOffset);
        EXPECT_EQ(fog.driftX, c.fogOffset);
    }
    // Restores one frame an update for the tests that follow.
    SetFrameRate(1);
}

TEST_F(ScrollLayerDraw, FogBlendsOverTheMap) {
    // Every channel of the map under the fog is 0x40.
    constexpr uint32_t grey = 0xFF404040u;
    struct Case {
        const char* what;
        int blend, opacity;
        std::function<int(int, int)> channel;
    } cases[] = {
        {"alpha at 128", 0, 128, [](int d, int s) { return d + (s - d) * 128 / 255; }},
        {"additive at 128", 1, 128, [](int d, int s) { return std::min(255, d + s * 128 / 255); }},
        {"subtractive", 2, 255, [](int d, int s) { return std::max(0, d - s); }},
        {"an opacity past 255 is held there", 1, 999, [](int d, int s) { return std::min(255, d + s); }},
        {"a negative opacity shows nothing", 0, -40, [](int d, int) { return d; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear(grey);
        g_Screen.fogIndex = 1;
        g_Screen.fogBlend = c.blend;
        g_Screen.fogOpacity = c.opacity;
        Game_ScrollLayer fog;
        fog.DrawFog();
        ExpectFrame(
            [&](int x, int y) {
                const uint32_t s = LayerPixel(x, y);
                uint32_t out = 0xFF000000u;
                // The blue, green and red bytes are each blended and clamped on their own, and
                // alpha stays 0xFF. For blue, 99 over 64 gives 64 + 35 * 128 / 255 = 81 with alpha
                // at 128, 64 + 49 = 113 with additive at 128, and 0 with subtractive.
                for (int shift = 0; shift < 24; shift += 8)
                    out |= static_cast<uint32_t>(std::clamp(c.channel(0x40, (s >> shift) & 0xFF), 0, 255)) << shift;
                return out;
            },
            "fog_blend", 2);
    }
}

TEST_F(ScrollLayerDraw, FileTextSetsNameScrollAndParallax) {
    g_Screen.panoramaIndex = -1;
    // The text has four CRLF-separated lines: the file name, x scroll, y scroll and parallax. The
    // parallax of 2000 is expected back as 999.
    g_Screen.panoramaFile = "pano.png\r\n16\r\n0\r\n2000";
    g_PanoramaByFile = 1;
    Game_ScrollLayer layer;
    layer.DrawPanorama();
    EXPECT_EQ(g_PanoramaByFile, 0);
    // Reading the text clears the by-file flag and leaves index -2 on both the screen and the
    // layer.
    EXPECT_EQ(g_Screen.panoramaIndex, -2);
    EXPECT_EQ(layer.appliedIndex, -2);
    EXPECT_EQ(g_Screen.panoramaFile, "pano.png");
    EXPECT_EQ(g_Screen.panoramaScrollX, 16);
    EXPECT_EQ(g_Screen.panoramaScrollY, 0);
    EXPECT_EQ(g_Screen.panoramaParallax, 999);
    ExpectFrame(Wrapped(0, 0), "panorama_by_file");

    // A system string's change of the fog file: one line, the settings stay.
    g_Screen.fogScrollX = 5;
    // fogScrollX was set to 5 beforehand, so a one-line file text is seen to leave it alone.
    g_Screen.fogFile = "fog.png";
    g_System.fogFileChanged = 1;
    g_Screen.fogBlend = 0;
    g_Screen.fogOpacity = 255;
    Game_ScrollLayer fog;
    fog.DrawFog();
    EXPECT_EQ(g_System.fogFileChanged, 0);
    EXPECT_EQ(g_Screen.fogIndex, -2);
    EXPECT_EQ(g_Screen.fogScrollX, 5);
    EXPECT_GE(fog.entry, 0);

    // Numbers read by their leading digits.
    const std::string text = "-12x";
    // Parsing reads an optional sign and the digits after it, and stops at the first other
    // character; text without leading digits gives 0.
    EXPECT_EQ(Layer_ParseLineNumber(text.data(), text.data() + text.size()), -12);
    const std::string none = "abc";
    EXPECT_EQ(Layer_ParseLineNumber(none.data(), none.data() + none.size()), 0);
}

TEST_F(ScrollLayerDraw, MissingSmallAndRefusedImages) {
    // A row whose image is missing: reported, the file setting emptied, nothing drawn.
    g_Screen.panoramaIndex = 2;
    Game_ScrollLayer layer;
    layer.DrawPanorama();
    EXPECT_NE(TakeReport().find("遠景画像2番に変更されましたが、画像がありません！"), std::string::npos);
    EXPECT_EQ(layer.entry, -1);
    EXPECT_EQ(g_Screen.panoramaFile, "");
    ExpectFrame([](int, int) { return kBackground; }, "panorama_missing");

    // Smaller than a screen: warned about, and shown anyway.
    g_Screen.fogFile = "small.png";
    g_FogByFile = 1;
    g_Screen.fogBlend = 0;
    Game_ScrollLayer fog;
    fog.DrawFog();
    const std::string warning = TakeReport();
    EXPECT_NE(warning.find("変更されたフォグ画像が、１画面以上のサイズになっていません！ > 横32 縦32 (必須 64x48以上)"),
              std::string::npos);
    EXPECT_GE(fog.entry, 0);
    // Pixel (1, 1) lies inside the 32 x 32 image, so it matches the image without any shift.
    EXPECT_EQ(Plat_BackBuffer().At(1, 1), LayerPixel(1, 1));

    // Names that leave the game folder are not read.
    g_Screen.panoramaIndex = -1;
    // A parent-directory step, an absolute path and a path that climbs out after a subfolder are
    // each refused.
    for (const char* name : {"../pano.png", "/tmp/pano.png", "a/../../pano.png"}) {
        SCOPED_TRACE(name);
        Clear(kBackground);
        g_Screen.panoramaFile = name;
        g_PanoramaByFile = 1;
        Game_ScrollLayer refused;
        refused.DrawPanorama();
        EXPECT_NE(TakeReport().find("遠景画像が変更されましたが、以下の画像はありません！"), std::string::npos);
        EXPECT_EQ(refused.entry, -1);
        ExpectFrame([](int, int) { return kBackground; }, "panorama_refused");
    }

    // Index -1: no image and an emptied file setting.
    g_Screen.panoramaIndex = -1;
    g_Screen.panoramaFile = "pano.png";
    Game_ScrollLayer none;
    // appliedIndex is set to 0 so that index -1 differs from what the layer last applied.
    none.appliedIndex = 0;
    none.DrawPanorama();
    EXPECT_EQ(g_Screen.panoramaFile, "");
    EXPECT_EQ(none.entry, -1);
}

TEST_F(ScrollLayerDraw, SystemVariableWriteAppliesAtOnce) {
    Game_ScrollLayer panorama, fog;
    // The globals point at the local layers so the variable writes below reach them. They are
    // cleared again before the locals go out of scope, so no pointer to a destroyed layer remains.
    g_PanoramaLayer = &panorama;
    g_FogLayer = &fog;
    g_Variables.WriteInt(9000066, 0);  // the panorama number
    g_Variables.WriteInt(9000061, 1);  // the fog number
    g_PanoramaLayer = g_FogLayer = nullptr;
    EXPECT_EQ(panorama.appliedIndex, 0);
    EXPECT_GE(panorama.entry, 0);
    EXPECT_EQ(g_Screen.panoramaFile, "pano.png");
    EXPECT_EQ(fog.appliedIndex, 1);
    EXPECT_EQ(g_Screen.fogFile, "fog.png");
}

TEST_F(ScrollLayerDraw, ZoomStretchesAboutTheViewCentre) {
    g_Screen.panoramaIndex = 0;
    g_Map.viewZoomPercent = 200;
    g_Map.viewCenterX = 32;
    g_Map.viewCenterY = 24;
    Game_ScrollLayer layer;
    layer.DrawPanorama();
    // At 200 percent each image pixel covers two screen pixels and the centre stays put: screen x
    // 32 maps to (32 + 32) / 2 = 32, and screen x 0 maps to 16.
    ExpectFrame([](int x, int y) { return LayerPixel((x + 32) / 2, (y + 24) / 2); }, "panorama_zoom200");
    // The zoom goes back to 100 percent so later tests draw unscaled.
    g_Map.viewZoomPercent = 100;
}

}  // namespace
