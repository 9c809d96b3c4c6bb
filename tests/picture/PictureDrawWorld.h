/*
 * A gtest fixture that gives each picture test fresh global state. SetUp points the data root at a
 * temporary folder named by process id and test name, then resets the system, screen, map scroll
 * and game data, and empties the picture list and the released-image lists. It also fixes the
 * screen at 640 x 480 at scale 1 and makes a new 64 x 64 graph the draw target. TearDown restores
 * the saved globals and deletes the folder. Tests write PNGs with WriteImage, drain error text
 * with TakeReport and compare colours with ExpectNear.
 */
#pragma once
// A running game's picture state over a 64 x 64 screen graph that pictures are
// drawn onto, with a temporary data folder for the images a test writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/DataFolders.h"
#include "gamedata/GameData.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

class PictureDrawWorld : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = std::filesystem::temp_directory_path() /
                ("vorn_picture_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::create_directories(root_);
        savedRoot_ = g_DataRoot;
        g_DataRoot = root_.string() + "/";
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        savedEnglish_ = g_EnglishUi;
        g_EnglishUi = 1;
        g_FramesPerUpdate = 1;
        g_ScreenScale = 1;
        savedW_ = g_ScreenWidth;
        savedH_ = g_ScreenHeight;
        g_ScreenWidth = 640;
        g_ScreenHeight = 480;
        g_TestPlay = 0;
        g_Map.displayX = g_Map.displayY = 0;
        g_Screen = Game_Screen();
        g_GameData.SetDefaults();
        g_GameData.Value(VAL_DATA_VERSION) = 314;
        g_Pictures.Clear(true);
        g_ReleasedImages.clear();
        g_ReleasedImageOwners.clear();
        screen_ = KitGraph_CreateScreen(64, 64, 0);
        KitScreen_SetDrawTarget(screen_);
    }
    void TearDown() override {
        // The draw target is moved off screen_ before its handle is deleted.
        KitScreen_SetDrawTarget(-2);
        KitHandle_Delete(screen_);
        g_Pictures.Clear(true);
        g_DataRoot = savedRoot_;
        g_EnglishUi = savedEnglish_;
        g_ScreenWidth = savedW_;
        g_ScreenHeight = savedH_;
        // Reset to 1 instead of a saved value, since tests change it freely.
        g_FramesPerUpdate = 1;
        std::filesystem::remove_all(root_);
    }
    // An opaque PNG in the data folder, each pixel's colour given by colour(x, y).
    void WriteImage(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& colour) {
        Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.Set(x, y, 0xFF000000u | colour(x, y));
        // ASSERT_TRUE here only leaves this helper, so the calling test keeps running after a
        // failed write.
        ASSERT_TRUE(Plat_WritePng(s, (root_ / name).string()));
    }
    static std::string TakeReport() {
        std::string text = g_System.errorText;
        g_System.errorText.clear();
        return text;
    }
    static void ExpectNear(uint32_t got, uint32_t want, int tolerance, const std::string& where) {
        // Red, green and blue bytes are compared separately and alpha is ignored: 0x7F0000 against
        // 0x800000 passes with tolerance 1.
        for (int shift : {16, 8, 0}) {
            const int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
            EXPECT_LE(std::abs(g - w), tolerance) << where << std::hex << " got " << got << " want " << want;
        }
    }
    std::filesystem::path root_;
    std::string savedRoot_;
    int32_t savedEnglish_ = 0;
    int savedW_ = 0, savedH_ = 0;
    // Stays -1 until SetUp creates the graph.
    int screen_ = -1;
};
