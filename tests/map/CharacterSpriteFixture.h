#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "MapTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "map/CharacterSprite.h"
#include "map/ScrollLayer.h"
#include "picture/GraphicLoad.h"
#include "platform/BackBuffer.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitMask.h"
#include "shell/GameIni.h"
#include "writer/DatabaseWriter.h"

// A tiny drawing world for the map's image layers: tile 16, a 64 x 48 game
// screen, a 5 x 4 map, images written as PNGs into the temporary game folder,
// and the back buffer cleared to a known colour. Images encode where every
// pixel came from, so a probe says which cell and which pixel of it landed there.
class MapDrawTest : public MapTest {
protected:
    static constexpr int kTile = 16;
    static constexpr int kScreenW = 64, kScreenH = 48;
    static constexpr uint32_t kBackground = 0xFF000000u;

    void SetUp() override {
        MapTest::SetUp();
        g_TileSize = kTile;
        g_ScreenScale = 1;
        g_ScreenWidth = kScreenW;
        g_ScreenHeight = kScreenH;
        g_SoftModeFlag = 0;
        g_EnglishUi = 0;
        g_Map.mapData = EmptyMap(5, 4);
        g_Map.tileFlags.clear();
        Graphic_ClearCache();
        g_SpriteReloadAll = 0;
        g_FogByFile = 0;
        g_PanoramaByFile = 0;
        Clear(kBackground);
    }
    void TearDown() override {
        Graphic_ClearCache();
        KitDraw_SetBlendMode(0, 255);
        KitDraw_SetBright(255, 255, 255);
        MapTest::TearDown();
    }

    // The back buffer at the screen size times the pixel scale, filled with one colour.
    void Clear(uint32_t argb) {
        Plat_ResizeBackBuffer(g_ScreenWidth, g_ScreenHeight);
        Surface& s = Plat_BackBuffer();
        std::fill(s.pixels.begin(), s.pixels.end(), argb);
        KitDraw_SetBlendMode(0, 255);
        KitDraw_SetBright(255, 255, 255);
    }

    void WriteImage(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
        Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.Set(x, y, pixel(x, y));
        ASSERT_TRUE(Plat_WritePng(s, dir.Path() + "/" + name));
    }

    // A character sheet of columns x 4 cells of cw x ch: the pixel (lx, ly) of
    // cell k (0-based, row by row) is RGB(8k + 7, 16 lx, 8 ly) for cells 16 x 32.
    void WriteSheet(const std::string& name, int columns, int cw = 16, int ch = 32) {
        WriteImage(name, columns * cw, 4 * ch, [=](int x, int y) { return SheetPixel((y / ch) * columns + x / cw, x % cw, y % ch); });
    }
    static uint32_t SheetPixel(int k, int lx, int ly) {
        return 0xFF000000u | static_cast<uint32_t>(((8 * k + 7) & 0xFF) << 16) |
               static_cast<uint32_t>(((16 * lx) & 0xFF) << 8) | static_cast<uint32_t>((8 * ly) & 0xFF);
    }
    // The 0-based cell a sheet pixel came from, or -1 for a pixel of no sheet.
    static int CellOf(uint32_t argb) {
        const int r = (argb >> 16) & 0xFF;
        return (r % 8) == 7 ? r / 8 : -1;
    }

    // Compares the whole back buffer with a reference; on a mismatch writes the
    // frame as PNG beside the test output and names the first bad pixels.
    void ExpectFrame(const std::function<uint32_t(int, int)>& expected, const std::string& name, int tolerance = 0) {
        const Surface& s = Plat_BackBuffer();
        int bad = 0;
        std::string first;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const uint32_t got = s.At(x, y), want = expected(x, y);
                bool same = true;
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) >
                        tolerance)
                        same = false;
                if (!same && bad++ < 4) {
                    char line[96];
                    std::snprintf(line, sizeof line, " (%d,%d) got %08X want %08X", x, y, got, want);
                    first += line;
                }
            }
        if (bad > 0) {
            const std::string out = std::filesystem::current_path().string() + "/" + name + ".png";
            Plat_WritePng(s, out);
            ADD_FAILURE() << bad << " pixels differ in " << name << ":" << first << "; frame written to " << out;
        }
    }

    // Places a character with its feet's top-left half tile at (hx, hy).
    static void Place(Game_Character& c, int hx, int hy) {
        c.x = hx;
        c.y = hy;
        c.pixelX = hx * 2 * kTile;
        c.pixelY = hy * 2 * kTile;
    }

    static std::string TakeReport() {
        std::string text = g_System.errorText;
        g_System.errorText.clear();
        return text;
    }
};
