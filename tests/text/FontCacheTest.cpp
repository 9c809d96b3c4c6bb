#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "TextTestSupport.h"
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitGraph.h"
#include "text/FontCache.h"

namespace {

struct FontWorld {
    std::set<std::string> installed;
    std::vector<std::string> created;  // faces, in creation order
    std::set<std::string> failing;     // faces whose creation fails
    int next = 100;
};
FontWorld g_fonts;

class FontCache : public ::testing::Test {
protected:
    void SetUp() override {
        g_fonts = FontWorld();
        g_GameData.SetDefaults();
        g_Screen = Game_Screen();
        g_TextServices.countInstalledFonts = [](const char* name, int) {
            return g_fonts.installed.count(name) != 0 ? 1 : 0;
        };
        g_TextServices.createFont = [](const char* face, int, int, int, int, int, int, int) {
            g_fonts.created.push_back(face);
            return g_fonts.failing.count(face) != 0 ? -1 : g_fonts.next++;
        };
    }
    void TearDown() override { Game_FontCache::Flush(); }
    TextServicesScope scope_;
};

TEST_F(FontCache, DefaultFacePerLanguageRow) {
    struct Case { int language; std::set<std::string> installed; std::string want; } cases[] = {
        {1, {"Meiryo"}, "Meiryo"},
        {0xFF, {}, "MS UI Gothic"},  // a negative language byte is Japanese
        {2, {}, "Malgun Gothic"},    // none installed: the last name of the row
        {2, {"Gulim"}, "Gulim"},
        {102, {"Batang"}, "Batang"},
        {5, {}, "Arial"},
        {4, {"SimSun"}, "SimSun"},
        {7, {"Times New Roman"}, "Times New Roman"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        g_fonts.installed = c.installed;
        g_FontCache.defaultFace.clear();
        g_GameData.Option(17) = static_cast<uint8_t>(c.language);
        Game_FontCache::Setup();
        EXPECT_EQ(g_FontCache.defaultFace, c.want);
        EXPECT_EQ(g_Screen.textEntryFace, c.want);
    }
    g_GameData.Option(17) = 50;  // no row: the face stays
    Game_FontCache::Setup();
    EXPECT_EQ(g_FontCache.defaultFace, "Times New Roman");
}

TEST_F(FontCache, SlotsAndSmoothing) {
    g_GameData.Text(4) = "Custom";
    g_GameData.Option(14) = 0;
    Game_FontCache::Setup();
    ASSERT_EQ(g_FontCache.slotFaces.size(), 4u);
    EXPECT_EQ(g_FontCache.slotFaces[0], g_FontCache.defaultFace);
    EXPECT_EQ(g_FontCache.slotFaces[1], "Custom");
    EXPECT_EQ(g_FontCache.plainFontType, 34);
    EXPECT_EQ(g_FontCache.antialiasIndex, 1);
    EXPECT_EQ(g_FontCache.renderPercent, 100);
    g_GameData.Option(14) = 2;
    Game_FontCache::Setup();
    EXPECT_EQ(g_FontCache.plainFontType, 0);
    EXPECT_EQ(g_FontCache.edgeFontType, 1);
    EXPECT_EQ(g_FontCache.antialiasIndex, 1);  // unchanged
    EXPECT_EQ(g_FontCache.renderPercent, 200);
    ASSERT_EQ(g_FontCache.handleLists.size(), 100u);
    EXPECT_EQ(g_FontCache.handleLists[7].size(), 200u);
}

// A handle is kept per key however many were made: a text cycling through
// 125 sizes makes each once. Past FONT_HANDLES_KEPT the handle used least
// lately is deleted, that one alone, and made again when it is asked for.
TEST_F(FontCache, HandlesAreKeptPerKeyByUse) {
    Game_FontCache::Setup();
    const int h = g_FontCache.GetHandle(1, 20, 5, 2, -1);
    EXPECT_EQ(g_FontCache.GetHandle(1, 20, 5, 2, -1), h);
    EXPECT_EQ(g_FontCache.handleLists[(1 * 10 + 2) * 2 + g_FontCache.antialiasIndex][20], h);
    const int plain = g_FontCache.GetHandle(1, 20, 5, 2, 0);
    EXPECT_NE(plain, h);  // mode 0 is another key
    EXPECT_EQ(g_FontCache.creationCount, 2);
    EXPECT_EQ(g_FontCache.GetHandle(1, 20, 5, 2, -1), h);  // used last: plain is now the least lately used
    const size_t before = g_fonts.created.size();
    for (int round = 0; round < 3; ++round)
        for (int size = 4; size <= 128; ++size) g_FontCache.GetHandle(0, size, 5, 0, 1);
    EXPECT_EQ(g_fonts.created.size() - before, 125u);
    EXPECT_EQ(g_FontCache.GetHandle(1, 20, 5, 2, -1), h);
    EXPECT_EQ(g_FontCache.KeptHandles(), 127u);
    // Up to the count kept, nothing goes.
    int size = 200;
    while (g_FontCache.KeptHandles() < static_cast<size_t>(FONT_HANDLES_KEPT) && size < 200 + FONT_HANDLES_KEPT)
        g_FontCache.GetHandle(2, size++, 5, 0, 1);
    ASSERT_EQ(g_FontCache.KeptHandles(), static_cast<size_t>(FONT_HANDLES_KEPT));
    EXPECT_EQ(g_FontCache.handleLists[(1 * 10 + 2) * 2][20], plain);
    // One more: the least lately used goes, and only it.
    g_FontCache.GetHandle(2, size++, 5, 0, 1);
    EXPECT_EQ(g_FontCache.KeptHandles(), static_cast<size_t>(FONT_HANDLES_KEPT));
    EXPECT_EQ(g_FontCache.handleLists[(1 * 10 + 2) * 2][20], 0);
    EXPECT_NE(g_FontCache.handleLists[1][4], 0);
    EXPECT_EQ(g_FontCache.handleLists[(1 * 10 + 2) * 2 + g_FontCache.antialiasIndex][20], h);
    // Asked for again, it is made again; the next least used (size 4) goes.
    const size_t made = g_fonts.created.size();
    EXPECT_NE(g_FontCache.GetHandle(1, 20, 5, 2, 0), plain);
    EXPECT_EQ(g_fonts.created.size(), made + 1);
    EXPECT_EQ(g_FontCache.handleLists[1][4], 0);
    EXPECT_NE(g_FontCache.handleLists[1][5], 0);
    // Sizes far beyond any font stay bounded.
    g_FontCache.GetHandle(0, 1'000'000'000, 5, 0, -1);
    for (const auto& list : g_FontCache.handleLists) EXPECT_LE(list.size(), size_t{FONT_MAX_PIXEL_SIZE + 1});
    // A flush still deletes them all.
    Game_FontCache::Flush();
    EXPECT_EQ(g_FontCache.KeptHandles(), 0u);
    EXPECT_EQ(g_FontCache.creationCount, 0);
}

// The kit's handles hold their advances: handles that each measure a text of
// every page of Unicode (4.25 MiB of advances a handle) are deleted, the
// least lately used first, so that all kept hold no more than
// FONT_HANDLE_MEMORY and what the last measured since it was handed out.
TEST_F(FontCache, HandlesAreDeletedPastTheBytesTheyHold) {
    if (!std::ifstream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").good())
        GTEST_SKIP() << "install fonts-dejavu-core";
    g_TextServices.createFont = nullptr;  // the kit's own fonts
    Game_FontCache::Setup();
    g_FontCache.slotFaces.assign(5, "DejaVu Sans");
    std::string everyPage;
    for (uint32_t cp = 0x41; cp <= 0x10FFFF; cp += 256) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x80) everyPage += static_cast<char>(cp);
        else if (cp < 0x800) everyPage += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        else if (cp < 0x10000)
            everyPage += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (cp & 0x3F))};
        else
            everyPage += {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                          static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    const size_t onePage = 256 * sizeof(int32_t);
    const size_t perHandle = (0x110000 / 256) * (onePage + sizeof(void*)) + (64 << 10);  // and its box
    std::vector<int> handles;
    for (int size = 10; size < 40; ++size) {
        SCOPED_TRACE(size);
        const int h = g_FontCache.GetHandle(0, size, 5, 0, 1);
        ASSERT_GT(h, 0);
        EXPECT_LE(KitFont_HandleMemory(), FONT_HANDLE_MEMORY + perHandle);
        EXPECT_GT(KitString_GetWidth(everyPage.c_str(), -1, h), 0);
        handles.push_back(h);
    }
    EXPECT_EQ(KitFont_IsValid(handles.front()), 0);
    EXPECT_EQ(KitFont_IsValid(handles.back()), 1);
    int alive = 0;
    for (int h : handles) alive += KitFont_IsValid(h);
    // 64 MiB over 4.25 MiB a handle: fifteen, and the last handed out.
    EXPECT_GE(alive, 14);
    EXPECT_LE(alive, 16);
    for (size_t i = 1; i < handles.size(); ++i) {  // the oldest went first
        if (KitFont_IsValid(handles[i - 1])) {
            EXPECT_EQ(KitFont_IsValid(handles[i]), 1);
        }
    }
}

TEST_F(FontCache, FailedCreationFlushesRetriesReportsOnceAndFallsBack) {
    g_fonts.installed = {"Meiryo"};
    g_GameData.Text(3) = "Broken";
    Game_FontCache::Setup();
    g_fonts.failing = {"Broken"};
    const int h = g_FontCache.GetHandle(0, 20, 5, 0, -1);
    EXPECT_GT(h, 0);
    EXPECT_EQ(g_fonts.created, (std::vector<std::string>{"Broken", "Broken", "Meiryo"}));
    ASSERT_EQ(scope_.world().reports.size(), 1u);
    EXPECT_EQ(scope_.world().reports[0][0], "Broken");
    EXPECT_EQ(scope_.world().reports[0][1], "This font was not generable.");
    EXPECT_EQ(g_FontCache.slotFaces[0], "Meiryo");
    g_FontCache.GetHandle(0, 20, 5, 0, -1);
    g_FontCache.GetHandle(0, 21, 5, 0, -1);
    EXPECT_EQ(scope_.world().reports.size(), 1u);
}

TEST_F(FontCache, SlotNamesApplyInstalledFaces) {
    g_fonts.installed = {"Meiryo", "Fancy"};
    Game_FontCache::Setup();
    EXPECT_TRUE(Font_SetSlotName(2, "Fancy"));
    EXPECT_EQ(g_FontCache.slotFaces[2], "Fancy");
    EXPECT_EQ(g_Screen.fontSlotStates[2], 1);
    Font_SetSlotName(2, "Missing");
    EXPECT_EQ(g_FontCache.slotFaces[2], "Meiryo");
    EXPECT_EQ(g_Screen.fontSlotStates[2], -1);
    Font_SetSlotName(2, "");
    EXPECT_EQ(g_Screen.fontSlotStates[2], 0);
    Font_SetSlotName(4, "Fancy");
    EXPECT_EQ(g_Screen.textEntryFace, "Fancy");
    EXPECT_FALSE(Font_SetSlotName(5, "Fancy"));
}

TEST(TextIcons, FolderNamesGiveNumbers) {
    struct Case { const char* name; int want; } cases[] = {
        {"icon012.png", 12}, {"icon0012.png", -1}, {"icon12.png", -1}, {"icon1234.png", 1234},
        {"ICON007.PNG", 7},  {"iconabc.png", 0},   {"icon012.bmp", -1}, {"icon12345.png", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text_IconNumberFromName(c.name), c.want);
    }
}

class TextIconLoad : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("vorn_text_icons_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "BasicData");
        static std::string rootText;
        rootText = root_.string() + "/";
        g_TextServices.dataRoot = [] { return rootText; };
        g_TextServices.loadQuietGraphic = [](const std::string& path) {
            // A size from the name, so each icon can be told apart.
            const int w = static_cast<int>(path.size() % 7) + 3;
            return std::filesystem::exists(path) ? KitGraph_Create(w, 5) : -1;
        };
    }
    void TearDown() override {
        std::filesystem::remove_all(root_);
        g_TextIcons = Text_IconSet();
    }
    void Touch(const std::string& name) { std::ofstream(root_ / "BasicData" / name) << "x"; }

    TextServicesScope scope_;
    std::filesystem::path root_;
};

TEST_F(TextIconLoad, FolderScan) {
    for (const char* name : {"icon012.png", "icon0012.png", "icon12.png", "Icon1500.PNG", "other.png"}) Touch(name);
    Text_LoadIcons();
    ASSERT_EQ(g_TextIcons.handles.size(), 1501u);
    EXPECT_GT(g_TextIcons.handles[12], 0);
    EXPECT_GT(g_TextIcons.handles[1500], 0);
    EXPECT_EQ(g_TextIcons.heights[12], 5);
    int count = 0;
    for (int h : g_TextIcons.handles) count += h > 0;
    EXPECT_EQ(count, 2);
}

TEST_F(TextIconLoad, ListFileWinsAndReplacedIconsAreReleased) {
    Touch("icon012.png");
    Touch("abcd0003.png");
    Touch("abcd3.png");
    std::ofstream(root_ / "BasicData" / "EncodedIconList.xxxxx")
        << "abcd0003.png\r\nabcd3.png\r\nmissing9.png\r\n../BasicData/icon012.png\r\n";
    Text_LoadIcons();
    ASSERT_EQ(g_TextIcons.handles.size(), 4u);  // icon012 is not in the list (a ".." line is passed over)
    EXPECT_EQ(g_TextIcons.handles[0], 0);  // the ".." line would have been icon 0
    const int first = g_TextIcons.handles[3];
    EXPECT_GT(first, 0);
    int w = 0, h = 0;
    EXPECT_EQ(KitGraph_GetSize(first, &w, &h), 0);
    Text_LoadIcons();  // the reload deletes what it loaded before
    EXPECT_NE(KitGraph_GetSize(first, &w, &h), 0);
}

}  // namespace
