/*
 * Tests that a Game_Screen's save section, written by WriteSave and read by ReadSave, round-trips
 * every kept field and keeps its byte layout, its music-number rule, old-version layouts, upgrades
 * of legacy codes in texts, the interface language, and its refusal of cut or oversized input.
 * Helpers gather pointers to the kept fields by type, so one screen can be filled with distinct
 * values and another checked field by field after reading. The writer and reader depend on globals
 * such as the system database and g_SaveVersion, so the fixture resets them around each test. A
 * read needs Save_BeginRead on an image before ReadSave; g_SaveOverrun and Save_BytesLeft show how
 * the read ended.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "picture/GameScreen.h"
#include "platform/graphics/KitGraph.h"
#include "save/SaveStream.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "support/SaveImage.h"

namespace {

// The int32 members the section keeps and reads back.
std::vector<int32_t*> KeptInts(Game_Screen& s) {
    // Order matters: the round-trip test pairs the entries of two calls by index, so both screens
    // must give the same sequence.
    std::vector<int32_t*> v = {
        &s.playSeconds, &s.reservedInt, &s.bgmNumber, &s.bgsNumber, &s.atLineNumber, &s.messageX, &s.messageY,
        &s.choiceX, &s.choiceY, &s.choiceDecideSound, &s.choiceCursorSound, &s.choiceCancelSound,
        &s.choiceInitialCursor, &s.defaultFontSize, &s.panoramaIndex, &s.panoramaScrollX, &s.panoramaScrollY,
        &s.fogIndex, &s.fogScrollX, &s.fogScrollY, &s.fogBlend, &s.fogOpacity, &s.keyRepeatDelay,
        &s.keyRepeatInterval, &s.messageSpeed, &s.textSpeed, &s.openDelay, &s.cameraHold, &s.textShadow,
        &s.mouseConfirm, &s.transitionImage, &s.transitionFrames, &s.choiceCursorBlend, &s.panoramaParallax,
        &s.fogParallax, &s.confirmRepeat, &s.cancelRepeat, &s.frameCount, &s.bgmVolumeCorrection,
        &s.bgsVolumeCorrection, &s.seVolumeCorrection, &s.bgmVolume, &s.bgmPitch, &s.bgmLoop, &s.bgsVolume,
        &s.bgsPitch, &s.bgsLoop, &s.characterYOffset, &s.textEntryStyle, &s.routeNoWait, &s.rubySize,
        &s.mapExpansionOnZoomOut, &s.nextPictureNearest, &s.textThickness, &s.smoothMap, &s.skipMapLayersInSave,
        &s.diagonalPercentX, &s.diagonalPercentY, &s.heroCenterX, &s.heroCenterY, &s.extendedWindow, &s.mapMask,
        &s.choiceMargin, &s.choiceTextOffset, &s.uiLanguage};
    // Three key-config slots each for keyboard and pad.
    for (int k = 0; k < 3; ++k) v.push_back(&s.keyConfigKeyboard[k]);
    for (int k = 0; k < 3; ++k) v.push_back(&s.keyConfigPad[k]);
    // Both filter sets add the same 13 fields in the same order, 26 entries in all.
    for (ScreenFilterSet* f : {&s.filterA, &s.filterB})
        for (int32_t* x : {&f->hsbMode, &f->hue, &f->saturation, &f->brightness, &f->hueStart, &f->saturationStart,
                           &f->brightnessStart, &f->blurLevel, &f->blurLevelStart, &f->hsbFramesLeft, &f->hsbFrames,
                           &f->blurFramesLeft, &f->blurFrames})
            v.push_back(x);
    return v;
}
// Ten named shorts, then four per colour channel (tone, target, start, flash) for three channels:
// 22 entries.
std::vector<int16_t*> KeptShorts(Game_Screen& s) {
    std::vector<int16_t*> v = {&s.toneFramesLeft, &s.toneFrames,  &s.flashFramesLeft, &s.flashFrames,
                               &s.heroShadow,     &s.waitCursorX, &s.waitCursorOffsetY, &s.textEntryX,
                               &s.textEntryY,     &s.followerSpacing};
    for (int c = 0; c < 3; ++c) {
        v.push_back(&s.tone[c]);
        v.push_back(&s.toneTarget[c]);
        v.push_back(&s.toneStart[c]);
        v.push_back(&s.flashColor[c]);
    }
    return v;
}
std::vector<uint8_t*> KeptBytes(Game_Screen& s) {
    return {&s.reservedBytes[0], &s.reservedBytes[1], &s.moveDuringEvents, &s.choiceSkinMode, &s.transitionHold,
            &s.showMouseCursor,  &s.followersFollow,  &s.padHatDirections, &s.padStickDirections};
}
std::vector<std::string*> KeptTexts(Game_Screen& s) {
    return {&s.messagePrefix, &s.messageSuffix,     &s.bgmFile,           &s.bgsFile,          &s.panoramaFile,
            &s.fogFile,       &s.reservedTexts[0], &s.reservedTexts[1], &s.reservedTexts[2], &s.reservedText};
}

// Collects the bytes that one WriteSave call emits, so tests can inspect or cut the image.
std::vector<uint8_t> Written(Game_Screen& s) {
    return SaveSection([&] { s.WriteSave(); });
}

using Image = SaveBytes;

// Fields 1 to 21 of the section, each a distinct value; then cameraHold.
Image OldSectionStart(int version) {
    // Builds an old-layout image by hand, each field a distinct value, so the test can tell which
    // field landed where.
    Image im;
    im.U8(1);
    im.U8(2);
    im.I32(3);  // play seconds
    im.I32(4);
    im.I32(5);  // BGM
    im.I32(6);  // BGS
    // A float's bit pattern is stored as an int32; the test checks that the reader leaves
    // frameSkip unchanged.
    float quarter = 0.25f;
    int32_t bits = 0;
    std::memcpy(&bits, &quarter, 4);
    im.I32(bits);  // frame-skip factor and level: not read back
    im.I32(2);
    // Values 10..18, so choiceInitialCursor, the ninth, reads back as 18.
    for (int i = 0; i < 9; ++i) im.I32(10 + i);  // atLineNumber .. choiceInitialCursor
    // Values 30..45; flashFrames is the sixteenth, 45.
    for (int i = 0; i < 16; ++i) im.I16(30 + i);  // tone, fade, flash
    im.I32(50);                                  // default font size
    // Values 60..67; fogOpacity is the eighth, 67.
    for (int i = 0; i < 8; ++i) im.I32(60 + i);  // panorama and fog
    im.U8(1);                                    // move during events
    im.I16(70);                                  // hero shadow
    im.I32(71);
    im.I32(72);
    // Values 80..83; textEntryY is the fourth, 83.
    for (int i = 0; i < 4; ++i) im.I16(80 + i);
    for (int i = 0; i < 3; ++i) im.I32(90 + i);
    im.U8(3);  // choice skin mode
    // Only versions up to 96 carry this extra int32 before cameraHold; cameraHold must still read
    // back as 100.
    if (version <= 96) im.I32(999);
    im.I32(100);  // camera hold
    // textShadow and mouseConfirm exist only from version 98, so version 97 ends right after
    // cameraHold.
    if (version >= 98) {
        im.I32(101);
        im.I32(102);
    }
    return im;
}

class ScreenSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        savedEnglish_ = g_EnglishUi;
        savedWidth_ = g_ScreenWidth;
        savedHeight_ = g_ScreenHeight;
        // A small fixed screen size for the fresh screen's geometry.
        g_ScreenWidth = 64;
        g_ScreenHeight = 48;
        g_SystemDB = DataBase();
        // The current format, so the whole layout is written and read unless a test lowers it.
        g_SaveVersion = SAVE_FORMAT_VERSION;
        g_SaveStringsUtf8 = 1;
    }
    // Restores the language flag and screen size, and resets the database and version, so later
    // tests start clean.
    void TearDown() override {
        g_EnglishUi = savedEnglish_;
        g_ScreenWidth = savedWidth_;
        g_ScreenHeight = savedHeight_;
        g_SystemDB = DataBase();
        g_SaveVersion = SAVE_FORMAT_VERSION;
    }
    // System-database types 0..2, types 1 and 2 with rows rows each.
    static void MusicLists(int rows) {
        // Only tables 1 and 2 get rows; they hold the music lists whose length decides which music
        // numbers are kept.
        g_SystemDB.tables.resize(3);
        g_SystemDB.types.resize(3);
        for (int t = 1; t <= 2; ++t) g_SystemDB.tables[t].rows.resize(static_cast<size_t>(rows));
    }
    static Game_Screen Fresh() { return Game_Screen(ScreenGeometry()); }
    int32_t savedEnglish_ = 0;
    int savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(ScreenSaveTest, AFreshScreenWritesTheWholeLayout) {
    Game_Screen s = Fresh();
    const auto image = Written(s);
    // Fields 1-24 take 183 bytes, the lists, texts and later fields 359 more
    // with empty texts, five follower shadows and five font slots.
    EXPECT_EQ(image.size(), 542u);
    EXPECT_EQ(image[0], 0);
    // No music list: every music number is kept as -3.
    int32_t bgm = 0;
    // Offset 10: two bytes, play seconds and a reserved int32 come first, so BGM starts at 2 + 4 +
    // 4.
    std::memcpy(&bgm, &image[10], 4);
    EXPECT_EQ(bgm, -3);
}

TEST_F(ScreenSaveTest, EveryKeptFieldRoundTrips) {
    // Forty rows, so music numbers below 30 are kept.
    MusicLists(40);
    Game_Screen s = Fresh();
    int32_t k = 1000;
    // Every field gets a different value, so two swapped fields would show.
    for (int32_t* v : KeptInts(s)) *v = ++k;
    int16_t h = 100;
    for (int16_t* v : KeptShorts(s)) *v = ++h;
    uint8_t b = 10;
    for (uint8_t* v : KeptBytes(s)) *v = ++b;
    int t = 0;
    // The non-ASCII letter checks that text passes through intact.
    for (std::string* v : KeptTexts(s)) *v = "text " + std::to_string(++t) + " é";
    // Set after the bulk fill, replacing the values the loops gave these fields.
    s.bgmNumber = 29;  // below 40 - 10: an entry of the list
    s.bgsNumber = 3;
    s.uiLanguage = 7;
    s.filtersOn = 1;
    s.savedPartyGraphics = {"a.png", "", "c.png"};
    s.followerShadows = {4, 5, 6, 7, 8, 9};
    s.fontSlotNames = {"f0", "f1", "f2", "f3", "f4"};
    // These differ from the reader's own values, to show that the reader keeps its own.
    s.frameSkipFactor = 0.5f;
    s.frameSkip = 1;
    const auto image = Written(s);

    // Saved uiLanguage 7 must switch this flag from 0 to 1.
    g_EnglishUi = 0;
    Game_Screen r = Fresh();
    r.frameSkip = 0;
    r.frameSkipFactor = 1.0f;
    Save_BeginRead(image);
    ASSERT_TRUE(r.ReadSave());
    EXPECT_EQ(g_SaveOverrun, 0);
    // The reader must use exactly the bytes the writer made, no fewer.
    EXPECT_EQ(Save_BytesLeft(), 0);
    const auto a = KeptInts(s), ai = KeptInts(r);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(*a[i], *ai[i]) << "int " << i;
    const auto c = KeptShorts(s), ci = KeptShorts(r);
    for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(*c[i], *ci[i]) << "short " << i;
    const auto d = KeptBytes(s), di = KeptBytes(r);
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(*d[i], *di[i]) << "byte " << i;
    const auto e = KeptTexts(s), ei = KeptTexts(r);
    for (size_t i = 0; i < e.size(); ++i) EXPECT_EQ(*e[i], *ei[i]) << "text " << i;
    EXPECT_EQ(r.filtersOn, 1);
    EXPECT_EQ(r.savedPartyGraphics, s.savedPartyGraphics);
    EXPECT_EQ(r.followerShadows, s.followerShadows);
    EXPECT_EQ(r.fontSlotNames, s.fontSlotNames);
    // The player's frame-skip setting stays; the language follows the save;
    // filters in force get their work screen.
    EXPECT_EQ(r.frameSkip, 0);
    EXPECT_EQ(r.frameSkipFactor, 1.0f);
    EXPECT_EQ(g_EnglishUi.load(), 1);
    // filtersOn was saved as 1, so reading allocates a work screen; it is deleted next so the
    // handle is released.
    EXPECT_NE(r.workScreen, -1);
    if (r.workScreen != -1) KitHandle_Delete(r.workScreen, 0);
}

TEST_F(ScreenSaveTest, MusicPlayedByFileNameIsKeptAsMinus3) {
    struct Case {
        int rows;  // -1: no music list
        int32_t number;
        int32_t written;
    };
    // With no list, every number, -1 included, is written as -3. With 30 rows, 19 is kept, but 20
    // and 29 become -3, and -1 stays -1.
    const Case cases[] = {{-1, -1, -3}, {-1, 5, -3}, {30, 19, 19}, {30, 20, -3}, {30, -1, -1}, {30, 29, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, number " << c.number);
        // A fresh database for each case, so one case's music lists do not carry into the next.
        g_SystemDB = DataBase();
        if (c.rows >= 0) MusicLists(c.rows);
        Game_Screen s = Fresh();
        s.bgmNumber = s.bgsNumber = c.number;
        const auto image = Written(s);
        int32_t bgm = 0, bgs = 0;
        std::memcpy(&bgm, &image[10], 4);
        std::memcpy(&bgs, &image[14], 4);
        EXPECT_EQ(bgm, c.written);
        EXPECT_EQ(bgs, c.written);
    }
}

TEST_F(ScreenSaveTest, OldVersionsEndEarlyAndKeepTheFreshValues) {
    // 96 has the extra int32, 97 has neither extra, 99 has the two later fields.
    for (int version : {96, 97, 99}) {
        SCOPED_TRACE(version);
        const Image im = OldSectionStart(version);
        g_SaveVersion = static_cast<int16_t>(version);
        Game_Screen r = Fresh();
        // Taken before the read, so the check shows that the float-bit field in the image did not
        // reach frameSkip.
        const int32_t frameSkip = r.frameSkip;
        Save_BeginRead(im.bytes);
        ASSERT_TRUE(r.ReadSave());
        EXPECT_EQ(g_SaveOverrun, 0);
        EXPECT_EQ(Save_BytesLeft(), 0);
        // The second byte of the image.
        EXPECT_EQ(r.reservedBytes[1], 2);
        EXPECT_EQ(r.bgsNumber, 6);
        EXPECT_EQ(r.frameSkip, frameSkip);
        EXPECT_EQ(r.choiceInitialCursor, 18);
        EXPECT_EQ(r.flashFrames, 45);
        EXPECT_EQ(r.fogOpacity, 67);
        EXPECT_EQ(r.textEntryY, 83);
        EXPECT_EQ(r.choiceSkinMode, 3);
        EXPECT_EQ(r.cameraHold, 100);
        EXPECT_EQ(r.textShadow, version >= 98 ? 101 : 0);
        EXPECT_EQ(r.mouseConfirm, version >= 98 ? 102 : 0);
        // The old image has no list, so the fresh screen's five -1 entries stay.
        EXPECT_EQ(r.followerShadows, std::vector<int32_t>(5, -1));
        // Fields past the old image's end keep the values a fresh screen has.
        EXPECT_EQ(r.keyConfigKeyboard[0], 144);
        EXPECT_EQ(r.keyConfigKeyboard[2], 146);
        EXPECT_EQ(r.keyConfigPad[2], 64);
        EXPECT_EQ(r.transitionFrames, 20);
    }
}

TEST_F(ScreenSaveTest, ShorterListsReplaceOnlyTheirEntries) {
    Game_Screen s = Fresh();
    s.followerShadows = {7, 8, 9};
    const auto image = Written(s);
    Game_Screen r = Fresh();
    Save_BeginRead(image);
    ASSERT_TRUE(r.ReadSave());
    // Only the first three entries are replaced; the rest keep the fresh screen's -1.
    EXPECT_EQ(r.followerShadows, (std::vector<int32_t>{7, 8, 9, -1, -1}));
}

TEST_F(ScreenSaveTest, LegacyCodesAreUpgradedInTheListedTextsBelowVersion125) {
    const std::string legacy("p\x01\x05", 3);
    // The upgraded form is one byte longer than the legacy form.
    const std::string upgraded("p\x01\x02\x05", 4);
    Game_Screen s = Fresh();
    s.panoramaFile = legacy;
    s.messagePrefix = legacy;
    s.reservedTexts[1] = legacy;
    // A distinctive value whose little-endian bytes mark where the version-124 layout ends.
    s.routeNoWait = 0x5A5A1234;  // the last field of version 124
    auto image = Written(s);
    const uint8_t mark[4] = {0x34, 0x12, 0x5A, 0x5A};
    size_t end = 0;
    // Keeps the last match, so end falls after the final occurrence.
    for (size_t i = 0; i + 4 <= image.size(); ++i)
        if (std::memcmp(&image[i], mark, 4) == 0) end = i + 4;
    ASSERT_NE(end, 0u);
    // Cuts the image there, so both version 124 and version 125 must read it to the exact end.
    image.resize(end);
    for (int version : {124, 125}) {
        SCOPED_TRACE(version);
        g_SaveVersion = static_cast<int16_t>(version);
        Game_Screen r = Fresh();
        Save_BeginRead(image);
        ASSERT_TRUE(r.ReadSave());
        EXPECT_EQ(Save_BytesLeft(), 0);
        // Below 125 only the listed texts are upgraded; messagePrefix is never upgraded.
        EXPECT_EQ(r.panoramaFile, version == 124 ? upgraded : legacy);
        EXPECT_EQ(r.reservedTexts[1], version == 124 ? upgraded : legacy);
        EXPECT_EQ(r.messagePrefix, legacy);
        EXPECT_EQ(r.routeNoWait, 0x5A5A1234);
    }
}

TEST_F(ScreenSaveTest, SavedInterfaceLanguageSetsTheInterface) {
    struct Case {
        int32_t saved;
        int32_t before;
        int32_t after;
    };
    // A saved 7 turns English on and 0 turns it off; -1 leaves the flag as it was. The field
    // itself always reads back.
    for (const Case& c : {Case{7, 0, 1}, Case{0, 1, 0}, Case{-1, 1, 1}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.saved);
        Game_Screen s = Fresh();
        s.uiLanguage = c.saved;
        const auto image = Written(s);
        g_EnglishUi = c.before;
        Game_Screen r = Fresh();
        Save_BeginRead(image);
        ASSERT_TRUE(r.ReadSave());
        EXPECT_EQ(g_EnglishUi.load(), c.after);
        EXPECT_EQ(r.uiLanguage, c.saved);
    }
}

TEST_F(ScreenSaveTest, TruncationAtEveryOffsetStopsTheReader) {
    Game_Screen s = Fresh();
    s.savedPartyGraphics = {"x.png"};
    s.messagePrefix = "pre";
    const auto image = Written(s);
    // Every cut shorter than the full image, zero bytes included, must fail and set the overrun
    // flag.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        Game_Screen r = Fresh();
        Save_BeginRead(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(r.ReadSave());
        EXPECT_EQ(g_SaveOverrun, 1);
    }
}

TEST_F(ScreenSaveTest, HostileListCountsAreRefusedBeforeAnythingIsSized) {
    Game_Screen s = Fresh();
    const auto image = Written(s);
    // The party graphics' count follows fields 1 to 24, at offset 183.
    for (uint8_t top : {uint8_t{0x7F}, uint8_t{0x80}}) {
        SCOPED_TRACE(static_cast<int>(top));
        auto bad = image;
        // A fresh screen has no party graphics, so the count is zero.
        ASSERT_EQ(bad[183], 0);
        // Sets the top byte of the little-endian count: 0x7F makes it huge, 0x80 negative.
        bad[186] = top;
        Game_Screen r = Fresh();
        Save_BeginRead(bad);
        EXPECT_FALSE(r.ReadSave());
        EXPECT_EQ(g_SaveOverrun, 1);
        // The list stays empty and followerShadows keeps its five entries, so nothing was resized
        // before the count was refused.
        EXPECT_TRUE(r.savedPartyGraphics.empty());
        EXPECT_EQ(r.followerShadows.size(), 5u);
    }
}

}  // namespace
