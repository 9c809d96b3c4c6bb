#include "MapTestSupport.h"
#include "SaveSectionSupport.h"
#include "data/TextEncoding.h"
#include "map/CharacterSave.h"

namespace {

class CharacterSaveTest : public MapTest {
protected:
    void TearDown() override {
        g_SaveVersion = SAVE_FORMAT_VERSION;
        g_SaveStringsUtf8 = 1;
        Save_BeginWrite(false);
        MapTest::TearDown();
    }

    static std::vector<uint8_t> Image(const Game_Character& c) {
        return SaveSection([&] { c.WriteSave(); });
    }
    static std::vector<uint8_t> Image(const Game_Player& p) {
        return SaveSection([&] { p.WriteSave(); });
    }
    // The section of a character written in an older format: the fields that
    // later formats added all stand at its end, so it is the newest section
    // without its last `drop` bytes.
    static std::vector<uint8_t> OldImage(const Game_Character& c, size_t drop) {
        std::vector<uint8_t> image = Image(c);
        image.resize(image.size() - drop);
        return image;
    }
};

TEST_F(CharacterSaveTest, ACharacterRoundTripsFieldByField) {
    Game_Character c;
    FillCharacter(c, 0);
    Game_Character back;
    ReadAs(Image(c), 140);
    ASSERT_TRUE(back.ReadSave());
    EXPECT_EQ(Save_BytesLeft(), 0);
    EXPECT_EQ(g_SaveOverrun, 0);
    ExpectSameSavedCharacter(back, c);
    // The drawn position rests on the half tile, moved by the pixel slide:
    // half tile 5 is 5 x 64 quarter pixels, a slide of 5 pixels 20 more.
    EXPECT_EQ(back.pixelX, 5 * 64 + 20);
    EXPECT_EQ(back.pixelY, 9 * 64 - 12);
}

TEST_F(CharacterSaveTest, EmptyNameAndPackedPatternWordsHaveTheirBytes) {
    Game_Character c;
    c.SetGraphic("");
    c.basePattern = 2;
    c.pageDirection = -8;
    const std::vector<uint8_t> image = Image(c);
    // id, x, y, height (4 each), erased (1), chip graphic (4): the name at 21.
    EXPECT_EQ(image[21], 1);
    EXPECT_EQ(image[22], 0);
    EXPECT_EQ(image[23], 0);
    // The last word: base pattern in the low half, page direction in the high.
    const std::vector<uint8_t> last(image.end() - 4, image.end());
    EXPECT_EQ(last, (std::vector<uint8_t>{2, 0, 0xF8, 0xFF}));
}

TEST_F(CharacterSaveTest, OlderFormatsKeepTheFieldsTheyLack) {
    // Bytes each format lacks at the end of FillCharacter's section: 140 the
    // pattern word (4), 139 the still-animation flag (4), 138 the overlay
    // count, names "a.png", "", "c.png" (8 + 3 + 8), override, mask, slides
    // (2 + 19 + 13), 133 the fade (12), 120 the step size (4), 115 the blink
    // (16), 112 the two animation flags (2).
    struct Case {
        int version;
        size_t drop;
    } cases[] = {{140, 0}, {139, 4}, {138, 8}, {137, 42}, {133, 42}, {132, 54},
                 {120, 54}, {119, 58}, {115, 58}, {114, 74}, {112, 74}, {111, 76}, {96, 76}};
    Game_Character saved;
    FillCharacter(saved, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Game_Character before;
        FillCharacter(before, 3);
        Game_Character back = before;
        ReadAs(OldImage(saved, c.drop), c.version);
        ASSERT_TRUE(back.ReadSave());
        EXPECT_EQ(Save_BytesLeft(), 0);
        const Game_Character& older = before;
        auto pick = [&](int from) -> const Game_Character& { return c.version >= from ? saved : older; };
        EXPECT_EQ(back.x, saved.x);
        EXPECT_EQ(back.reservedInts, saved.reservedInts);
        ExpectSameRouteState(back.savedRoute, saved.savedRoute);
        EXPECT_EQ(back.walkAnimation, pick(112).walkAnimation);
        EXPECT_EQ(back.stepAnimation, pick(112).stepAnimation);
        EXPECT_EQ(back.blinkColour, pick(115).blinkColour);
        EXPECT_EQ(back.blinkKind, pick(115).blinkKind);
        EXPECT_EQ(back.stepSize, pick(120).stepSize);
        EXPECT_EQ(back.fadeFrames, pick(133).fadeFrames);
        EXPECT_EQ(back.overlayNames, pick(138).overlayNames);
        EXPECT_EQ(back.patternOverride, pick(138).patternOverride);
        EXPECT_EQ(back.slideY, pick(138).slideY);
        EXPECT_EQ(back.animateWhenStill, pick(139).animateWhenStill);
        EXPECT_EQ(back.pageDirection, pick(140).pageDirection);
        // Before 138 the character rests exactly on its half tile.
        EXPECT_EQ(back.pixelX, 5 * 64 + (c.version >= 138 ? 20 : 0));
        EXPECT_EQ(back.pixelY, 9 * 64 + (c.version >= 138 ? -12 : 0));
    }
}

TEST_F(CharacterSaveTest, CodePageFilesConvertTheNameButNotOverlayNames) {
    const int savedLanguage = g_LanguageSetting;
    g_LanguageSetting = 0;
    Game_Character c;
    c.SetGraphic("\x83\x41.png");  // katakana A in Shift-JIS
    c.overlayNames = {"\x83\x41"};
    ReadAs(Image(c), 140);
    g_SaveStringsUtf8 = 0;
    Game_Character back;
    ASSERT_TRUE(back.ReadSave());
    EXPECT_EQ(back.graphicName, "\xE3\x82\xA2.png");
    EXPECT_EQ(back.overlayNames, std::vector<std::string>{"\x83\x41"});
    EXPECT_EQ(g_SaveStringsUtf8, 0);
    g_LanguageSetting = savedLanguage;
}

TEST_F(CharacterSaveTest, TrailingEmptyOverlayNamesComeBackWithout) {
    Game_Character c;
    c.overlayNames = {"a.png", "", ""};
    ReadAs(Image(c), 140);
    Game_Character back;
    ASSERT_TRUE(back.ReadSave());
    EXPECT_EQ(back.overlayNames, std::vector<std::string>{"a.png"});
}

TEST_F(CharacterSaveTest, TheHeroWithFollowersRoundTrips) {
    Game_Player hero;
    FillCharacter(hero, 0);
    for (size_t i = 0; i < hero.followers.size(); ++i) FillCharacter(hero.followers[i], static_cast<int>(i) + 1);
    hero.formationMode = 1;
    hero.stepped = 1;
    hero.stepTrail = {2, 4, 6, 8};
    hero.slideTrailX = {1, -2};
    hero.slideTrailY = {3, -4};
    Game_Player back;
    ReadAs(Image(hero), 140);
    ASSERT_TRUE(back.ReadSave());
    EXPECT_EQ(Save_BytesLeft(), 0);
    ExpectSameSavedCharacter(back, hero);
    for (size_t i = 0; i < hero.followers.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameSavedCharacter(back.followers[i], hero.followers[i]);
    }
    EXPECT_EQ(back.formationMode, 1);
    EXPECT_EQ(back.stepped, 1);
    EXPECT_EQ(back.stepTrail, hero.stepTrail);
    EXPECT_EQ(back.slideTrailX, hero.slideTrailX);
    EXPECT_EQ(back.slideTrailY, hero.slideTrailY);
}

TEST_F(CharacterSaveTest, AHeroOfFormat137HasNoSlideTrail) {
    // Characters without overlay names lack 23 bytes before 138: the pattern
    // word, the still flag, and the count, override, mask and slides (15).
    Game_Player hero;
    hero.x = 4;
    hero.stepTrail = {6, 6};
    std::vector<uint8_t> image = OldImage(hero, 23);
    const std::vector<uint8_t> follower = OldImage(hero.followers[0], 23);
    const size_t at = image.size();
    image.resize(at + 4);
    PutInt(image, at, 5);
    for (int i = 0; i < 5; ++i) image.insert(image.end(), follower.begin(), follower.end());
    image.insert(image.end(), {1, 0, 2, 0, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0});
    Game_Player back;
    back.slideTrailX = {9};
    back.slideTrailY = {9};
    ReadAs(image, 137);
    ASSERT_TRUE(back.ReadSave());
    EXPECT_EQ(Save_BytesLeft(), 0);
    EXPECT_EQ(back.x, 4);
    EXPECT_EQ(back.formationMode, 1);
    EXPECT_EQ(back.stepTrail, (std::vector<int32_t>{6, 6}));
    EXPECT_EQ(back.slideTrailX, std::vector<int32_t>{9});
    EXPECT_EQ(back.slideTrailY, std::vector<int32_t>{9});
}

TEST_F(CharacterSaveTest, MoreOrFewerFollowersThanTheParty) {
    Game_Player hero;
    for (size_t i = 0; i < hero.followers.size(); ++i) hero.followers[i].x = static_cast<int32_t>(i) + 10;
    std::vector<uint8_t> image = Image(hero);
    const size_t heroBytes = Image(static_cast<const Game_Character&>(hero)).size();
    const size_t followerBytes = Image(hero.followers[0]).size();
    const size_t tail = image.size() - heroBytes - 4 - 5 * followerBytes;
    const std::vector<uint8_t> follower(image.begin() + static_cast<std::ptrdiff_t>(heroBytes + 4),
                                        image.begin() + static_cast<std::ptrdiff_t>(heroBytes + 4 + followerBytes));
    for (int count : {2, 7}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> changed(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(heroBytes + 4));
        PutInt(changed, heroBytes, count);
        for (int i = 0; i < count; ++i) changed.insert(changed.end(), follower.begin(), follower.end());
        changed.insert(changed.end(), image.end() - static_cast<std::ptrdiff_t>(tail), image.end());
        Game_Player back;
        for (auto& f : back.followers) f.x = 99;
        ReadAs(changed, 140);
        ASSERT_TRUE(back.ReadSave());
        EXPECT_EQ(Save_BytesLeft(), 0);
        for (size_t i = 0; i < back.followers.size(); ++i) {
            EXPECT_EQ(back.followers[i].x, static_cast<int>(i) < count ? 10 : 99);
        }
    }
}

TEST_F(CharacterSaveTest, ASectionCutAnywhereOverruns) {
    Game_Player hero;
    FillCharacter(hero, 0);
    FillCharacter(hero.followers[2], 4);
    hero.stepTrail = {1, 2};
    hero.slideTrailX = {3};
    hero.slideTrailY = {4};
    const std::vector<uint8_t> image = Image(hero);
    for (size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        ReadAs(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)), 140);
        Game_Player back;
        EXPECT_FALSE(back.ReadSave());
        EXPECT_EQ(g_SaveOverrun, 1);
    }
}

TEST_F(CharacterSaveTest, HostileCountsAreDamageBeforeAnythingIsSized) {
    // A character without overlay names or reserved values ends with 57 bytes
    // after its reserved count, and its overlay count stands 23 bytes from the end.
    Game_Player hero;
    const size_t own = Image(static_cast<const Game_Character&>(hero)).size();
    const std::vector<uint8_t> image = Image(hero);
    struct Case {
        const char* what;
        size_t at;
        int width;
        int32_t value;
    } cases[] = {
        {"reserved count negative", own - 61, 4, -1},
        {"reserved count huge", own - 61, 4, INT32_MAX},
        {"overlay count negative", own - 23, 2, -1},
        {"overlay count past the end", own - 23, 2, 32767},
        {"follower count negative", own, 4, INT32_MIN},
        {"follower count huge", own, 4, 100000000},
        {"step trail huge", image.size() - 8, 4, 1 << 30},
        {"slide trail huge", image.size() - 4, 4, 1 << 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> changed = image;
        if (c.width == 4) PutInt(changed, c.at, c.value);
        else PutShort(changed, c.at, static_cast<int16_t>(c.value));
        ReadAs(changed, 140);
        Game_Player back;
        EXPECT_FALSE(back.ReadSave());
        EXPECT_EQ(g_SaveOverrun, 1);
        EXPECT_TRUE(back.reservedInts.empty());
        EXPECT_TRUE(back.stepTrail.empty());
    }
}

TEST(CharacterSaveSize, TheSmallestSectionIsTheOldestEmptyOne) {
    // Version 111 lacks the last 57 bytes of a newest section without overlay
    // names; an empty section holds a name of one byte and two empty routes.
    g_SaveVersion = SAVE_FORMAT_VERSION;
    Game_Character c;
    c.SetGraphic("");
    c.route.commands.clear();
    c.savedRoute.commands.clear();
    c.reservedInts.clear();
    c.overlayNames.clear();
    const std::vector<uint8_t> image = SaveSection([&] { c.WriteSave(); });
    EXPECT_EQ(static_cast<int64_t>(image.size()) - 57 - 1, CHARACTER_SAVE_MIN_BYTES);
    Save_BeginWrite(false);
}

}  // namespace
