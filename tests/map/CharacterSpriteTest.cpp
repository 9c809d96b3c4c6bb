/*
 * Checks how Game_CharacterSprite turns a Game_Character's fields into back-buffer pixels, using
 * MapDrawTest images whose colours encode the cell and pixel they came from. Each test writes
 * PNGs, positions a character with Place, sets its drawing fields, builds a sprite over it and
 * calls Draw. It then compares the whole frame with a reference function through ExpectFrame,
 * sometimes allowing a small per-channel tolerance for blend rounding. The CharacterSpriteDraw
 * fixture adds walking, shadow and sheet-direction options on top of the map fixture's settings,
 * and SpriteAt gives the reference for one 16 x 32 cell. Global settings a test changes, such as
 * pixel scale or the reload flag, are set again by the fixture's SetUp before the next test.
 */
#include "CharacterSpriteFixture.h"

namespace {

class CharacterSpriteDraw : public MapDrawTest {
protected:
    void SetUp() override {
        MapDrawTest::SetUp();
        g_GameData.Option(7) = 3;  // three walking patterns
        g_GameData.Option(5) = 0;  // no shadows
        g_GameData.Option(1) = 4;  // four-direction sheets unless a test says otherwise
    }

    // The reference: the cell (1-based) of a 16 x 32 sheet with its bottom centre on (X, Y).
    static std::function<uint32_t(int, int)> SpriteAt(int X, int Y, int cell, uint32_t background = kBackground) {
        // The cell spans x from X - 8 to X + 7 and y from Y - 32 to Y - 1, so (24, 32) covers x
        // 16..31 and y 0..31; every other pixel keeps the given background.
        return [=](int x, int y) {
            const int lx = x - (X - 8), ly = y - (Y - 32);
            if (lx < 0 || lx >= 16 || ly < 0 || ly >= 32) return background;
            return SheetPixel(cell - 1, lx, ly);
        };
    }

    // Not used by the tests shown; each test builds its own local character.
    Game_Character hero_;
};

TEST_F(CharacterSpriteDraw, CellBySheetKindDirectionAndPattern) {
    struct Case {
        const char* what;
        int kind;
        bool eight;
        int direction, pattern;
        bool moving;
        int patternOverride;
        int cell;
    } cases[] = {
        {"plain sheet facing left, pattern 2", 0, false, 4, 2, false, 0, 6},
        {"plain sheet facing up, pattern 1", 0, false, 8, 1, false, 0, 11},
        {"eight directions facing up-right", 0, true, 9, 0, false, 0, 22},
        {"eight directions facing down-left", 0, true, 1, 2, false, 0, 6},
        {"eight directions facing up", 0, true, 8, 0, false, 0, 19},
        {"still pose of kind 1", 1, false, 2, 2, false, 0, 1},
        {"walking kind 1, pattern 0", 1, false, 2, 0, true, 0, 2},
        {"walking kind 1 facing right, pattern 2", 1, false, 6, 2, true, 0, 12},
        {"kind 1 eight directions, down-left walking", 1, true, 1, 0, true, 0, 6},
        {"kind 2 still animation", 2, false, 2, 1, false, 0, 2},
        {"kind 2 walking", 2, false, 4, 1, true, 0, 11},
        {"a pattern override wins", 0, false, 8, 1, false, 5, 5},
        {"an override past the cells is ignored", 0, false, 2, 0, false, 99, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int columns = Sprite_SheetColumns(c.kind, c.eight, 3);
        // The file name carries the column count, so each sheet width gets its own name in the
        // graphic cache, which this loop never clears.
        const std::string name = "sheet" + std::to_string(columns) + ".png";
        WriteSheet(name, columns);
        Clear(kBackground);
        Game_Character ch;
        Place(ch, 2, 2);  // bottom centre (24, 32)
        ch.graphicName = name;
        ch.sheetKind = static_cast<int16_t>(c.kind);
        ch.eightDirSheet = c.eight ? 1 : 0;
        ch.direction = static_cast<int16_t>(c.direction);
        ch.pattern = static_cast<int16_t>(c.pattern);
        ch.moving = c.moving ? 1 : 0;
        ch.patternOverride = c.patternOverride;
        Game_CharacterSprite sprite(&ch);
        sprite.Draw();
        // cell is 1-based, while SpriteAt's reference subtracts 1 to reach the 0-based SheetPixel
        // index.
        EXPECT_EQ(sprite.cell, c.cell);
        EXPECT_EQ(ch.cellWidth, 16);
        EXPECT_EQ(ch.cellHeight, 32);
        ExpectFrame(SpriteAt(24, 32, c.cell), "sprite_cell");
    }
}

TEST_F(CharacterSpriteDraw, WholeImageAndChipGraphic) {
    // Each sheet column is stretched to two image pixels, so a 24-pixel-wide image still encodes
    // the local x from 0 to 11.
    WriteImage("whole.png", 24, 40, [](int x, int y) { return SheetPixel(0, x / 2, y); });
    Game_Character ch;
    Place(ch, 2, 3);  // bottom centre (24, 40)
    ch.graphicName = "whole.png";
    // Kind -1 draws the whole image with no cell split, so direction 8 picks nothing. The 24 x 40
    // image stands with its bottom centre at (24, 40) and spans x 12..35, y 0..39.
    ch.sheetKind = -1;
    ch.direction = 8;
    Game_CharacterSprite sprite(&ch);
    sprite.Draw();
    ExpectFrame(
        [](int x, int y) {
            const int lx = x - 12, ly = y;
            return lx >= 0 && lx < 24 && ly < 40 ? SheetPixel(0, lx / 2, ly) : kBackground;
        },
        "sprite_whole");

    // A chip graphic shows that tile of the tile-set image (8 tiles a row).
    Clear(kBackground);
    // The two rows of eight tiles make 16 chips; chip k sits at row k / 8, column k % 8, and its
    // colours encode k the same way a sheet cell does.
    WriteImage("tiles.png", 8 * kTile, 2 * kTile, [](int x, int y) { return SheetPixel((y / kTile) * 8 + x / kTile, x % kTile, y % kTile); });
    g_Map.baseChipImage = "tiles.png";
    Game_Character chip;
    Place(chip, 2, 2);  // bottom centre (24, 32): the tile covers 16..31 x 16..31
    // Chip 9 is row 1, column 1 of the tile-set image.
    chip.chipGraphic = 9;
    Game_CharacterSprite chipSprite(&chip);
    chipSprite.Draw();
    ExpectFrame(
        [](int x, int y) {
            return x >= 16 && x < 32 && y >= 16 && y < 32 ? SheetPixel(9, x - 16, y - 16) : kBackground;
        },
        "sprite_chip");

    // Chip numbers past the tile-set image draw nothing, up to the largest.
    for (int32_t number : {16, INT32_MAX}) {
        SCOPED_TRACE(number);
        Clear(kBackground);
        Game_Character far;
        Place(far, 2, 2);
        far.chipGraphic = number;
        Game_CharacterSprite farSprite(&far);
        farSprite.Draw();
        ExpectFrame([](int, int) { return kBackground; }, "sprite_chip_far");
    }
}

TEST_F(CharacterSpriteDraw, BlendsAndOpacityOverABackground) {
    constexpr uint32_t grey = 0xFF606060u;
    WriteSheet("sheet3.png", 3);
    struct Case {
        const char* what;
        int blend, opacity, soft;
        // Each function is applied per colour channel with destination 0x60. For example, alpha
        // 128 on the red value 7 of cell 1 gives 96 + (7 - 96) * 128 / 255 = 96 - 44 = 52.
        std::function<int(int, int)> channel;  // (destination, source) -> result
    } cases[] = {
        {"opaque copy", 0, 255, 0, [](int, int s) { return s; }},
        {"alpha at 128", 0, 128, 0, [](int d, int s) { return d + (s - d) * 128 / 255; }},
        {"software mode draws 255 as 254", 0, 255, 1, [](int d, int s) { return d + (s - d) * 254 / 255; }},
        {"additive", 1, 255, 0, [](int d, int s) { return std::min(255, d + s); }},
        {"additive at 128", 1, 128, 0, [](int d, int s) { return std::min(255, d + s * 128 / 255); }},
        {"subtractive", 2, 255, 0, [](int d, int s) { return std::max(0, d - s); }},
        {"multiplicative", 3, 255, 0, [](int d, int s) { return d * s / 255; }},
        {"opacity above the range is held at 255", 0, 400, 0, [](int, int s) { return s; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear(grey);
        g_SoftModeFlag = c.soft;
        Game_Character ch;
        Place(ch, 2, 2);
        ch.graphicName = "sheet3.png";
        ch.pattern = 0;
        ch.opacity = static_cast<int16_t>(c.opacity);
        ch.blendMode = static_cast<int16_t>(c.blend);
        Game_CharacterSprite sprite(&ch);
        sprite.Draw();
        const auto sheet = SpriteAt(24, 32, 1, grey);
        // Pixels outside the body keep the grey, and the tolerance of 2 absorbs rounding
        // differences between the blend code and these integer formulas.
        ExpectFrame(
            [&](int x, int y) {
                const uint32_t s = sheet(x, y);
                if (s == grey) return grey;
                uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    out |= static_cast<uint32_t>(std::clamp(c.channel(0x60, (s >> shift) & 0xFF), 0, 255)) << shift;
                return out;
            },
            "sprite_blend", 2);
    }
    // Puts hardware mode back after the last case, which set it from its own table row.
    g_SoftModeFlag = 0;
}

TEST_F(CharacterSpriteDraw, FadeAndEraseOpacityNeverDrawOutsideTheRange) {
    WriteSheet("sheet3.png", 3);
    Game_Character ch;
    Place(ch, 2, 2);
    ch.graphicName = "sheet3.png";
        ch.pattern = 0;
    ch.opacity = 100;
    ch.fadeTarget = -300;  // an erase fade pushes the sum below zero: nothing is drawn
    ch.fadeStart = -300;
    ch.fadeTotal = 10;
    Game_CharacterSprite sprite(&ch);
    sprite.Draw();
    // The sprite's own opacity is held at 0 instead of going negative, and nothing is drawn.
    EXPECT_EQ(sprite.opacity, 0);
    ExpectFrame([](int, int) { return kBackground; }, "sprite_faded_out");
}

TEST_F(CharacterSpriteDraw, TranslucentLowerPartInMarkedTiles) {
    WriteSheet("sheet3.png", 3);
    // The cells under the character's feet (half tiles (2..3, 3)) hold chip 40 on layer 0.
    for (auto& column : g_Map.mapData.layers[0])
        for (auto& v : column) v = Chip(40);
    struct Case {
        const char* what;
        bool flagsEmpty;
        int opacity;
        int jump;
        int lowerAlpha, upperAlpha;  // expected alpha of each part; -1: opaque copy
    } cases[] = {
        {"opacity 128: lower part a third", false, 128, 0, 42, 128},
        {"full opacity: lower 85, upper alpha 255", false, 255, 0, 85, 255},
        {"a jumping character is not split", false, 255, 5, -1, -1},
        {"an empty flag table marks nothing", true, 255, 0, -1, -1},
    };
    constexpr uint32_t grey = 0xFF606060u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is rebuilt for every case because the empty-table case clears it.
        g_Map.tileFlags.assign(64, 0);
        g_Map.tileFlags[40] = 0x40;
        if (c.flagsEmpty) g_Map.tileFlags.clear();
        Clear(grey);
        Game_Character ch;
        Place(ch, 2, 2);
        ch.graphicName = "sheet3.png";
        ch.pattern = 0;
        ch.opacity = static_cast<int16_t>(c.opacity);
        // A non-zero jumpFrames turns off the split, so the whole body is an opaque copy.
        ch.jumpFrames = c.jump;
        Game_CharacterSprite sprite(&ch);
        sprite.Draw();
        // The reference top follows the character's screen y, so it stays correct wherever
        // GetScreenY(true) places the body.
        const int top = ch.GetScreenY(true) - 32;
        const auto sheet = SpriteAt(24, top + 32, 1, grey);
        ExpectFrame(
            [&](int x, int y) {
                const uint32_t s = sheet(x, y);
                if (s == grey || c.lowerAlpha < 0) return s;
                // The bottom kTile / 2 = 8 rows of the 32-row body, from top + 24 downwards, form
                // the lower part.
                const int a = y >= top + 32 - kTile / 2 ? c.lowerAlpha : c.upperAlpha;
                uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int sv = (s >> shift) & 0xFF;
                    out |= static_cast<uint32_t>(0x60 + (sv - 0x60) * a / 255) << shift;
                }
                return out;
            },
            "sprite_translucent", 2);
    }
}

TEST_F(CharacterSpriteDraw, ShadowUnderALiftedCharacter) {
    // Option 5 turns shadows on; the ninth type added below, named Shadow, supplies the shadow
    // image name through entry 9, 0, 0.
    g_GameData.Option(5) = 1;
    for (int t = 1; t < 9; ++t) Writer_AddType(g_SystemDB, "T" + std::to_string(t), "S", 1);
    Writer_AddType(g_SystemDB, "Shadow", "S", 2);
    g_SystemDB.DB_WriteString(9, 0, 0, "shadow.png");
    // Shadow cells of 32 x 8, wider than the body, in one colour per cell.
    WriteImage("shadow.png", 3 * 32, 4 * 8, [](int x, int y) { return 0xFF0000F0u | static_cast<uint32_t>(((y / 8) * 3 + x / 32) << 8); });
    WriteSheet("sheet3.png", 3);
    Game_Character ch;
    Place(ch, 2, 2);  // feet at y 32
    ch.graphicName = "sheet3.png";
        ch.pattern = 0;
    ch.height = 8;  // the body is lifted 8 pixels
    ch.direction = 4;
    ch.pattern = 1;
    // Shadow number 0 selects the image; below, 255 turns the shadow off.
    ch.extraBytes = {0};
    Game_CharacterSprite sprite(&ch);
    sprite.Draw();
    ASSERT_GE(sprite.shadowEntry, 0);
    // dx = min(8 / 4, 16 x 4 / 5) = 2, dy = min(8 / 8, 8) = 1: the shadow spans
    // x 10..37, y 25..30 (the base y is 32). The body covers x 16..31, y 0..23.
    const uint32_t shadowCell = 0xFF0000F0u | (4u << 8);  // row 1, column 1
    EXPECT_EQ(Plat_BackBuffer().At(11, 28), shadowCell);
    EXPECT_EQ(Plat_BackBuffer().At(36, 26), shadowCell);
    // (9, 28) lies just left of the shadow's span, and (20, 31) just below it.
    EXPECT_EQ(Plat_BackBuffer().At(9, 28), kBackground);
    EXPECT_EQ(Plat_BackBuffer().At(20, 31), kBackground);
    EXPECT_EQ(CellOf(Plat_BackBuffer().At(20, 10)), 4);

    // Shadow number 255 means none.
    Clear(kBackground);
    ch.extraBytes = {255};
    // The same sprite is drawn again, so changing extraBytes alone must drop the shadow entry.
    sprite.Draw();
    EXPECT_EQ(sprite.shadowEntry, -1);
    EXPECT_EQ(Plat_BackBuffer().At(11, 28), kBackground);
}

TEST_F(CharacterSpriteDraw, OverlaysOfTheSameSizeOnly) {
    WriteSheet("sheet3.png", 3);
    // An overlay that is transparent but for its top-left 4 x 4 of each cell.
    WriteImage("over.png", 48, 128, [](int x, int y) { return (x % 16) < 4 && (y % 32) < 4 ? 0xFF00FF00u : 0u; });
    WriteImage("small.png", 32, 128, [](int, int) { return 0xFFFF00FFu; });
    Game_Character ch;
    Place(ch, 2, 2);
    ch.graphicName = "sheet3.png";
        ch.pattern = 0;
    ch.SetOverlayGraphic(1, "over.png");
    ch.SetOverlayGraphic(2, "small.png");
    ch.overlayChanged = 1;
    Game_CharacterSprite sprite(&ch);
    sprite.Draw();
    // The wrong-sized overlay is reported and dropped from the character.
    EXPECT_NE(TakeReport().find("重ねキャラチップのサイズがベースと異なります"), std::string::npos);
    ASSERT_EQ(ch.overlayNames.size(), 2u);
    // overlayNames holds slot 1 at index 0, so index 1 is slot 2, which is cleared.
    EXPECT_EQ(ch.overlayNames[1], "");
    const auto base = SpriteAt(24, 32, 1);
    // Only the overlay's opaque 4 x 4 corner shows, at the body's top-left (16, 0); everything
    // else is the base cell.
    ExpectFrame([&](int x, int y) { return x >= 16 && x < 20 && y < 4 ? 0xFF00FF00u : base(x, y); }, "sprite_overlay");
}

TEST_F(CharacterSpriteDraw, OverlayWithoutTheCellIsSkipped) {
    WriteSheet("sheet3.png", 3);
    WriteImage("over.png", 48, 128, [](int, int) { return 0xFF00FF00u; });
    // Cached earlier as one whole image: it has no cell 5.
    ASSERT_TRUE(Graphic_LoadCached("over.png", 1, 1, 0));
    Game_Character ch;
    Place(ch, 2, 2);
    ch.graphicName = "sheet3.png";
        ch.pattern = 0;
    ch.direction = 4;
    ch.pattern = 1;
    ch.SetOverlayGraphic(1, "over.png");
    ch.overlayChanged = 1;
    Game_CharacterSprite sprite(&ch);
    sprite.Draw();
    // Facing left (row 1) at pattern 1 gives cell 5.
    EXPECT_EQ(sprite.cell, 5);
    ExpectFrame(SpriteAt(24, 32, 5), "sprite_overlay_missing_cell");
}

TEST_F(CharacterSpriteDraw, FlashTintAddsASecondPass) {
    WriteSheet("sheet3.png", 3);
    Game_Character ch;
    Place(ch, 2, 2);
    ch.graphicName = "sheet3.png";
        ch.pattern = 0;
    // The packed value is red 200, green 100, blue 100.
    ch.flashColour = (200 << 16) | (100 << 8) | 100;  // red +100 %
    ch.flashFrames = ch.flashTotal = 10;
    Game_CharacterSprite sprite(&ch);
    sprite.Draw();
    const auto base = SpriteAt(24, 32, 1);
    ExpectFrame(
        [&](int x, int y) {
            const uint32_t s = base(x, y);
            if (s == kBackground) return s;
            const int r = (s >> 16) & 0xFF;
            // The second pass adds to red only. The red value 7 of cell 1 becomes 7 + 7 * 254 /
            // 255 = 7 + 6 = 13, while green and blue stay as drawn.
            const int added = std::min(255, r + r * 254 / 255);
            return (s & 0xFF00FFFFu) | static_cast<uint32_t>(added) << 16;
        },
        "sprite_flash", 1);
}

TEST_F(CharacterSpriteDraw, CullingClippingZoomAndScale) {
    WriteSheet("sheet3.png", 3);
    Game_Character ch;
    ch.graphicName = "sheet3.png";
        ch.pattern = 0;
    Game_CharacterSprite sprite(&ch);

    // Half off the left edge: the visible half is drawn.
    Place(ch, -1, 2);  // bottom centre (0, 32)
    sprite.Draw();
    ExpectFrame(SpriteAt(0, 32, 1), "sprite_left_edge");

    // Far outside: nothing, and no trouble.
    Clear(kBackground);
    Place(ch, 40, 2);
    sprite.Draw();
    // Both far positions are drawn into one cleared frame, so any stray pixel from either would
    // show up.
    Place(ch, 2, -40);
    sprite.Draw();
    ExpectFrame([](int, int) { return kBackground; }, "sprite_culled");

    // Zoom 0 draws nothing.
    Place(ch, 2, 2);
    g_Map.viewZoomPercent = 0;
    sprite.Draw();
    ExpectFrame([](int, int) { return kBackground; }, "sprite_zoom0");

    // Zoom 200 about (24, 32): the body doubles about its feet.
    g_Map.viewZoomPercent = 200;
    g_Map.viewCenterX = 24;
    g_Map.viewCenterY = 32;
    Clear(kBackground);
    sprite.Draw();
    ExpectFrame(
        [](int x, int y) {
            // At double size the 32 x 64 body keeps its bottom centre at (24, 32), starting at x 8
            // and y -32. Only its lower half is on screen, and each source pixel covers a 2 x 2
            // block.
            const int lx = x - 8, ly = y + 32;
            return lx >= 0 && lx < 32 && ly >= 0 && ly < 64 && y < 32 ? SheetPixel(0, lx / 2, ly / 2) : kBackground;
        },
        "sprite_zoom200");
    // Zoom is set back to 100 so the pixel-scale check that follows sees no zoom.
    g_Map.viewZoomPercent = 100;

    // Pixel scale 2: every pixel becomes a 2 x 2 block.
    g_ScreenScale = 2;
    // Clear resizes the back buffer to the new 128 x 96 size before drawing.
    g_ScreenWidth = 2 * kScreenW;
    g_ScreenHeight = 2 * kScreenH;
    Clear(kBackground);
    sprite.Draw();
    const auto base = SpriteAt(24, 32, 1);
    ExpectFrame([&](int x, int y) { return base(x / 2, y / 2); }, "sprite_scale2");
}

TEST_F(CharacterSpriteDraw, NamesOutsideTheGameFolderAreRefused) {
    WriteSheet("sheet3.png", 3);
    Game_Character ch;
    Place(ch, 2, 2);
    // A parent step, an absolute path, and a parent step hidden behind a subfolder must each fail
    // to load and leave no cache entry.
    for (const char* name : {"../sheet3.png", "/etc/passwd", "sub/../../sheet3.png"}) {
        SCOPED_TRACE(name);
        ch.graphicName = name;
        Game_CharacterSprite sprite(&ch);
        sprite.Draw();
        EXPECT_EQ(sprite.loadFailed, 1);
        EXPECT_EQ(Graphic_Entry(name), -1);
    }
    ExpectFrame([](int, int) { return kBackground; }, "sprite_refused");
    // A later change to a good name shows it.
    ch.graphicName = "sheet3.png";
        ch.pattern = 0;
    // A fresh sprite over the same character shows that a good name loads after earlier refusals.
    Game_CharacterSprite sprite(&ch);
    sprite.Draw();
    ExpectFrame(SpriteAt(24, 32, 1), "sprite_recovered");
}

}  // namespace

namespace {

TEST_F(CharacterSpriteDraw, ReloadAllTakesTheImagesAgainAfterTheCacheWasCleared) {
    WriteSheet("sheet3.png", 3);
    WriteImage("other.png", 48, 128, [](int, int) { return 0xFF00FF00u; });
    Game_Character ch;
    Place(ch, 2, 2);
    ch.graphicName = "sheet3.png";
    ch.pattern = 0;
    Game_CharacterSprite sprite(&ch);
    sprite.Draw();
    // The cache is emptied and another image takes the sprite's old entry.
    Graphic_ClearCache();
    ASSERT_TRUE(Graphic_LoadCached("other.png", 1, 1, 0));
    // The old entry number now belongs to other.png, so drawing from a stale entry would show its
    // green instead of the sheet.
    ASSERT_EQ(Graphic_Entry("other.png"), sprite.sheetEntry);
    g_SpriteReloadAll = 1;
    Clear(kBackground);
    sprite.Draw();
    g_SpriteReloadAll = 0;
    // With the reload flag set, Draw looks up the sheet by name again and ends on sheet3.png's new
    // entry.
    EXPECT_EQ(sprite.sheetEntry, Graphic_Entry("sheet3.png"));
    ExpectFrame(SpriteAt(24, 32, 1), "sprite_reloaded");
}

}  // namespace
