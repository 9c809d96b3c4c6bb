#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/TempDir.h"
#include "gamedata/DataFolders.h"
#include "picture/GraphicLoad.h"
#include "platform/KitSys.h"
#include "platform/PlatTestSupport.h"
#include "platform/PngWrite.h"
#include "platform/graphics/GraphStore.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "writer/SoundWriter.h"

namespace fs = std::filesystem;

namespace {

class GraphicLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Load failures are appended to the error log in the current folder.
        cwd_ = std::make_unique<TempCurrentFolder>();
        root_ = fs::temp_directory_path() / ("vorn_graphic_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "sub");
        savedRoot_ = g_DataRoot;
        g_DataRoot = root_.string() + "/";
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        savedEnglish_ = g_EnglishUi;
        g_EnglishUi = 0;  // the engine's own texts
        Graphic_ClearCache();
        Graphic_ForgetReportedFaults();
    }
    void TearDown() override {
        Graphic_ClearCache();
        g_DataRoot = savedRoot_;
        g_EnglishUi = savedEnglish_;
        fs::remove_all(root_);
        cwd_.reset();
    }
    // An image whose pixel at (x, y) is x + 256 y, so a cell's origin can be read back.
    void WriteImage(const std::string& name, int w, int h) {
        Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.Set(x, y, 0xFF000000u | static_cast<uint32_t>(x + 256 * y));
        ASSERT_TRUE(Plat_WritePng(s, (root_ / name).string()));
    }
    static std::string TakeReport() {
        std::string text = g_System.errorText;
        g_System.errorText.clear();
        return text;
    }
    std::unique_ptr<TempCurrentFolder> cwd_;
    fs::path root_;
    std::string savedRoot_;
    int32_t savedEnglish_ = 0;
};

TEST_F(GraphicLoad, CutsCellsRowByRowAndKeepsTheFirstDivision) {
    WriteImage("sub/a.png", 100, 50);
    ASSERT_TRUE(Graphic_LoadCached("sub/a.png", 3, 2, 0));
    const int entry = Graphic_Entry("sub/a.png");
    ASSERT_EQ(entry, 0);
    ASSERT_EQ(g_GraphicHandles[0].size(), 7u);
    const int origins[6][2] = {{0, 0}, {33, 0}, {66, 0}, {0, 25}, {33, 25}, {66, 25}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        int w = 0, h = 0;
        KitGraph_GetSize(Graphic_Handle(entry, 1 + i), &w, &h);
        EXPECT_EQ(w, 33);
        EXPECT_EQ(h, 25);
        Surface px;
        ASSERT_TRUE(Gfx_CopyGraphPixels(Graphic_Handle(entry, 1 + i), px));
        EXPECT_EQ(px.At(0, 0) & 0xFFFFFFu, static_cast<uint32_t>(origins[i][0] + 256 * origins[i][1]));
    }
    // A later load with another division, and an unrelated case spelling, change nothing here.
    EXPECT_TRUE(Graphic_LoadCached("sub/a.png", 1, 1, 0));
    EXPECT_EQ(g_GraphicColumns[0], 3);
    EXPECT_EQ(g_GraphicRows[0], 2);
    EXPECT_TRUE(Graphic_LoadCached("", 1, 1, 0));
    EXPECT_EQ(g_GraphicCache.size(), 1u);
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(GraphicLoad, CellSizeDivisionAndImagesSmallerThanACell) {
    WriteImage("tiles.png", 256, 96);
    WriteImage("tiny.png", 8, 8);
    ASSERT_TRUE(Graphic_LoadCached("tiles.png", 32, 32, 1));
    EXPECT_EQ(g_GraphicColumns[0], 8);
    EXPECT_EQ(g_GraphicRows[0], 3);
    // Smaller than one 32-pixel cell, or a zero cell size: still one cell, no crash.
    ASSERT_TRUE(Graphic_LoadCached("tiny.png", 32, 0, 1));
    EXPECT_EQ(g_GraphicColumns[1], 1);
    EXPECT_EQ(g_GraphicRows[1], 1);
}

TEST_F(GraphicLoad, FailuresAreReportedAndLeaveNoTrace) {
    struct Case {
        const char* name;
        const char* reportHas;
    };
    std::ofstream(root_ / "clip.mp4") << "not an image";
    std::ofstream(root_ / "junk.png") << "not an image";
    const Case cases[] = {
        {"absent.png", "LoadGraphic error"},
        {"clip.mp4", "動画ファイル"},
        {"junk.png", "アクセスエラー"},
        {"../outside.png", "LoadGraphic error"},
        {"/etc/passwd", "LoadGraphic error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Graphic_LoadCached(c.name, 1, 1, 0));
        const std::string report = TakeReport();
        EXPECT_NE(report.find(c.reportHas), std::string::npos) << report;
        EXPECT_EQ(Graphic_Entry(c.name), -1);
        // Tried again on the next call, but the same fault is reported once.
        EXPECT_FALSE(Graphic_LoadCached(c.name, 1, 1, 0));
        EXPECT_EQ(TakeReport(), "");
    }
    EXPECT_TRUE(g_GraphicHandles.empty());
}

// The bound on reports lasts as long as the cache: after a clear (a visit to
// another map, a load, the title) that follows a shown frame, a file still
// missing is reported again; clears with no frame between (the title and the
// start map it sets up) are one scene, with one report.
TEST_F(GraphicLoad, AFaultIsReportedAgainAfterTheCacheIsClearedOnceAFrameShowed) {
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    Plat_ReloadConfig();
    KitScreen_SetMode(640, 480, 32, 60);
    ASSERT_EQ(KitSys_Init(), 0);
    KitScreen_Flip();
    for (const char* name : {"absent.png", "sub/absent.png"}) {
        SCOPED_TRACE(name);
        Graphic_ClearCache();
        EXPECT_FALSE(Graphic_LoadCached(name, 1, 1, 0));
        EXPECT_NE(TakeReport(), "");
        EXPECT_FALSE(Graphic_LoadCached(name, 1, 1, 0));
        EXPECT_EQ(Graphic_LoadDivided(name, 1, 1, nullptr, false), -1);
        EXPECT_EQ(TakeReport(), "");
        Graphic_ClearCache();
        EXPECT_FALSE(Graphic_LoadCached(name, 1, 1, 0));
        EXPECT_EQ(TakeReport(), "");
        KitScreen_Flip();
        Graphic_ClearCache();
        EXPECT_FALSE(Graphic_LoadCached(name, 1, 1, 0));
        EXPECT_NE(TakeReport(), "");
        KitScreen_Flip();
    }
}

TEST_F(GraphicLoad, DivisionsPastTheCellBoundAreRefusedWithTheAccessReport) {
    WriteImage("a.png", 16, 16);
    const struct {
        int32_t columns, rows;
        bool ok;
    } cases[] = {{INT32_MAX, 2, false}, {2, INT32_MAX, false}, {INT32_MAX, INT32_MAX, false},
                 {513, 512, false},     {512, 512, true},      {4, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        Graphic_ClearCache();
        EXPECT_EQ(Graphic_LoadCached("a.png", c.columns, c.rows, 0), c.ok);
        EXPECT_EQ(Graphic_Entry("a.png") != -1, c.ok);
        const std::string report = TakeReport();
        EXPECT_EQ(report.find("アクセスエラー") != std::string::npos, !c.ok)
            << report;
    }
}

TEST_F(GraphicLoad, ImagesPastTheMemoryBudgetFailToLoadUntilTheCacheIsCleared) {
    for (const char* name : {"one.png", "two.png", "three.png"}) WriteImage(name, 64, 64);
    // Room for two of them beside whatever the process holds already.
    Gfx_SetImageBudget(Gfx_LiveImageBytes() + 2 * 64 * 64 * 4);
    EXPECT_TRUE(Graphic_LoadCached("one.png", 1, 1, 0));
    EXPECT_TRUE(Graphic_LoadCached("two.png", 1, 1, 0));
    EXPECT_EQ(TakeReport(), "");
    EXPECT_FALSE(Graphic_LoadCached("three.png", 1, 1, 0));
    EXPECT_NE(TakeReport().find("three.png"), std::string::npos);
    EXPECT_EQ(Graphic_Entry("three.png"), -1);
    Graphic_ClearCache();
    EXPECT_TRUE(Graphic_LoadCached("three.png", 1, 1, 0));
    Gfx_SetImageBudget(0);
}

TEST_F(GraphicLoad, ReloadKeepsEntriesAndStopsAtAMissingFile) {
    WriteImage("a.png", 4, 4);
    WriteImage("b.png", 4, 4);
    ASSERT_TRUE(Graphic_LoadCached("a.png", 2, 2, 0));
    ASSERT_TRUE(Graphic_LoadCached("b.png", 1, 1, 0));
    const auto before = g_GraphicHandles;
    EXPECT_TRUE(Graphic_ReloadCache(0));
    EXPECT_EQ(g_GraphicHandles, before);
    EXPECT_TRUE(Graphic_ReloadCache(1));
    EXPECT_EQ(Graphic_Entry("a.png"), 0);
    EXPECT_EQ(g_GraphicHandles[0].size(), 5u);
    EXPECT_NE(g_GraphicHandles[0][0], before[0][0]);

    fs::remove(root_ / "a.png");
    const auto kept = g_GraphicHandles[1];
    EXPECT_FALSE(Graphic_ReloadCache(1));
    EXPECT_NE(TakeReport().find("ReLoadGraphic"), std::string::npos);
    EXPECT_EQ(g_GraphicHandles[1], kept);  // later entries keep their images

    const int live = KitGraph_GetHandleCount();
    Graphic_ClearCache();
    EXPECT_TRUE(g_GraphicCache.empty());
    EXPECT_LT(KitGraph_GetHandleCount(), live);
}

// A movie a game names as a map or text image plays from a copy in memory;
// a display switch leaves its graph and its cells as they are, and reads
// none of its file, while it is there (gone, the reload stops there with
// the report, as for an image). An image whose file has since become a movie
// is not made a movie from memory: a lost device leaves the image, a mode
// change leaves the entry without one.
TEST_F(GraphicLoad, AReloadKeepsMoviesAndMakesNoneFromAFileThatBecameOne) {
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 4, 2, 1, [](int) { return 0x2040E0u; });
    const auto put = [this](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(root_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put("movie.ogv", clip);
    WriteImage("a.png", 4, 4);
    ASSERT_TRUE(Graphic_LoadCached("movie.ogv", 2, 2, 0));
    ASSERT_TRUE(Graphic_LoadCached("a.png", 1, 1, 0));
    ASSERT_EQ(TakeReport(), "");
    const std::vector<int> movie = g_GraphicHandles[static_cast<size_t>(Graphic_Entry("movie.ogv"))];
    ASSERT_TRUE(Graphic_IsMovie(movie[0]));
    const int image = Graphic_Handle(Graphic_Entry("a.png"), 0);
    put("a.png", clip);
    WriteImage("movie.ogv", 4, 4);
    EXPECT_TRUE(Graphic_ReloadCache(0));
    EXPECT_EQ(g_GraphicHandles[static_cast<size_t>(Graphic_Entry("movie.ogv"))], movie);
    EXPECT_EQ(Graphic_Handle(Graphic_Entry("a.png"), 0), image);
    Surface px;
    ASSERT_TRUE(Gfx_CopyGraphPixels(image, px));
    EXPECT_EQ(px.At(3, 2) & 0xFFFFFFu, 3u + 256u * 2u);
    EXPECT_TRUE(Graphic_ReloadCache(1));
    EXPECT_EQ(g_GraphicHandles[static_cast<size_t>(Graphic_Entry("movie.ogv"))], movie);
    EXPECT_TRUE(Graphic_IsMovie(movie[0]));
    EXPECT_EQ(Graphic_Handle(Graphic_Entry("a.png"), 0), -1);
    EXPECT_EQ(TakeReport(), "");

    fs::remove(root_ / "movie.ogv");
    EXPECT_FALSE(Graphic_ReloadCache(1));
    EXPECT_NE(TakeReport().find("ReLoadGraphic"), std::string::npos);
}

TEST_F(GraphicLoad, DividedLoadsBelongToTheCaller) {
    WriteImage("skin.png", 48, 48);
    std::vector<int> cells = {-5};
    const int whole = Graphic_LoadDivided("skin.png", 3, 3, &cells, false);
    ASSERT_NE(whole, -1);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[0], whole);
    EXPECT_TRUE(g_GraphicCache.empty());

    std::vector<int> untouched = {7};
    EXPECT_EQ(Graphic_LoadDivided("absent.png", 3, 3, &untouched, true), -1);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(Graphic_LoadDivided("absent.png", 3, 3, &untouched, false), -1);
    EXPECT_NE(TakeReport().find("absent.png"), std::string::npos);
    EXPECT_EQ(untouched, std::vector<int>{7});
    EXPECT_EQ(Graphic_LoadDivided("", 1, 1, nullptr, false), -1);
    for (int h : cells) KitHandle_Delete(h);
}

}  // namespace
