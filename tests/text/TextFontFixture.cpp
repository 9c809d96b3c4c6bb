/*
 * Sets up a test world that measures text in DejaVu Sans. SetUp skips the test when the font file
 * is missing, resets game data and the font cache, and puts that face in five slots; TearDown
 * flushes the cache again. SetPalette rebuilds the system database around table 12, and WidthOf
 * measures through a cache handle.
 */
#include "TextFontFixture.h"

#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "platform/font/KitFont.h"

void TextFontTest::SetUp() {
    if (!TextFontFileExists(kTextDejaVuSans)) GTEST_SKIP() << "install fonts-dejavu-core";
    scope_.world().geometry = ScreenGeometry();
    g_GameData.SetDefaults();
    // Flushed before the slot settings are written, so the cache starts empty for this test.
    Game_FontCache::Flush();
    g_FontCache.defaultFace = "DejaVu Sans";
    g_FontCache.slotFaces.assign(5, "DejaVu Sans");
    g_FontCache.slotCharSets.assign(5, KITCHARSET_UTF8);
    g_FontCache.plainFontType = KITFONT_ANTIALIAS_8X8;
    g_FontCache.edgeFontType = KITFONT_ANTIALIAS_EDGE_8X8;
    g_FontCache.antialiasIndex = 1;
    g_FontCache.renderPercent = 100;
    g_Screen = Game_Screen();
    g_TextIcons = Text_IconSet();
    SetPalette({});
}

void TextFontTest::TearDown() { Game_FontCache::Flush(); }

void TextFontTest::SetPalette(std::initializer_list<uint32_t> colours) {
    g_SystemDB = DataBase();
    g_SystemDB.kind = DB_KIND_SYSTEM;
    g_SystemDB.types.resize(13);
    g_SystemDB.tables.resize(13);
    DBTable& table = g_SystemDB.tables[12];
    table.itemCodes = {1000, 1001, 1002};
    table.rows.clear();
    g_SystemDB.types[12].dataNames.clear();
    for (uint32_t c : colours) {
        DBRecord row;
        // Each colour is split into red, green and blue, with the top byte dropped: 0xFF0000 gives
        // {255, 0, 0}.
        row.ints = {static_cast<int32_t>((c >> 16) & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF),
                    static_cast<int32_t>(c & 0xFF)};
        table.rows.push_back(row);
        // One empty data name per row keeps the names as long as the rows.
        g_SystemDB.types[12].dataNames.push_back("");
    }
}

int TextFontTest::WidthOf(const std::string& s, int size) {
    const int h = g_FontCache.GetHandle(0, size, 5, 0, -1);
    return KitString_GetWidth(s.c_str(), -1, h);
}
