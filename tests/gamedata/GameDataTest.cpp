/*
 * Checks how GameData reads Game.dat bytes built by the writer and what it changes on the way.
 * Before each test the fixture resets the data to defaults, sends every message box into g_boxes
 * and sets the language globals, because loading rewrites g_LanguageSetting and g_EnglishUi. Each
 * test then calls LoadBytes (or Load for a real file) and compares options, texts, values, the
 * UTF-8 flag and those globals. The cases cover round trips, lists shorter or longer than the
 * defaults, adjustments after reading, hidden text, the newer-format warning, damaged or cut files
 * and a missing file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/DataServices.h"
#include "data/TextEncoding.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "writer/DatabaseWriter.h"
#include "writer/GameDatWriter.h"

namespace {

// Texts of the boxes raised while loading; SetUp empties it so each test sees only its own boxes.
std::vector<std::string> g_boxes;
void RecordBox(const std::string& text, const std::string&) { g_boxes.push_back(text); }

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        Data_SetMessageBoxHook(RecordBox);
        // Loading sets this global from the file, so it is reset here; a file with language 0 or 1
        // leaves it at 1.
        g_LanguageSetting = 1;
        g_EnglishUi = 0;
        data.SetDefaults();
    }
    void TearDown() override { Data_SetMessageBoxHook(nullptr); }

    // Builds the file with the writer and reads it under a fixed Game.dat path; the result is 1
    // when the file is taken and 0 when it is refused.
    int Load(const GameDatFields& fields, bool warnings = true) {
        return data.LoadBytes(Writer_BuildGameDat(fields), "BasicData/Game.dat", warnings);
    }
    GameData data;
};

}  // namespace

TEST_F(GameDataTest, FieldsRoundTripForSeveralOptionSets) {
    struct Case {
        uint8_t tile, fps, language, custom;
        int16_t width, height, dataVersion, formatVersion;
        bool utf8;
        uint8_t seeds[3];
        // Expected screen size after loading: without the custom flag it follows the tile size (16
        // gives 320 x 240, 48 gives 960 x 720), while the custom 3000 x 50 case comes back as 1920
        // x 100.
        int16_t expectWidth, expectHeight;
    } cases[] = {
        {32, 60, 1, 0, 0, 0, 250, 314, true, {0, 0, 0}, 640, 480},
        {16, 0, 1, 0, 0, 0, 300, 314, false, {1, 2, 3}, 320, 240},
        {48, 61, 2, 0, 0, 0, 310, 314, true, {200, 'M', 9}, 960, 720},
        {40, 30, 5, 1, 800, 600, 230, 314, false, {0, 0, 77}, 800, 600},
        {32, 255, 6, 1, 3000, 50, 10000, 314, true, {9, 9, 9}, 1920, 100},
        {32, 20, 0, 1, 1920, 1440, 250, 314, false, {0, 0, 0}, 1920, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tile " << int(c.tile) << " fps " << int(c.fps)
                                        << " language " << int(c.language));
        GameDatFields fields = Writer_DefaultGameDat();
        fields.options.resize(40, 0);
        // Options outside 22..31 get i % 3 added, so option 5 is raised by 2 and an option read
        // from the wrong index would show. Options 22..31 are left alone because the loader
        // overwrites them.
        for (size_t i = 0; i < fields.options.size(); ++i)
            if (i < 22 || i > 31)
                fields.options[i] = static_cast<uint8_t>(fields.options[i] + i % 3);
        fields.options[OPT_TILE_SIZE] = c.tile;
        fields.options[OPT_FRAME_RATE] = c.fps;
        fields.options[OPT_LANGUAGE] = c.language;
        fields.options[OPT_CUSTOM_SCREEN] = c.custom;
        fields.values[VAL_SCREEN_WIDTH] = c.width;
        fields.values[VAL_SCREEN_HEIGHT] = c.height;
        fields.values[VAL_DATA_VERSION] = c.dataVersion;
        fields.values[VAL_FORMAT_VERSION] = c.formatVersion;
        fields.texts[TXT_TITLE] = c.language <= 1 ? "勇者の旅" : "Quest";
        fields.texts[TXT_FONT_FIRST] = "Gothic";
        fields.texts[12] = "last";
        fields.seal.utf8 = c.utf8;
        std::copy(c.seeds, c.seeds + 3, fields.seal.seeds);

        data.SetDefaults();
        ASSERT_EQ(Load(fields), 1);
        ASSERT_EQ(data.options.size(), 40u);
        for (size_t i = 0; i < 40; ++i) {
            SCOPED_TRACE(i);
            // After loading, options 22..31 are all 1 except option 23, which is 0, whatever the
            // file held.
            const uint8_t forced = i == 23 ? 0 : 1;
            EXPECT_EQ(data.options[i], (i >= 22 && i <= 31) ? forced : fields.options[i]);
        }
        EXPECT_EQ(data.Text(TXT_TITLE), fields.texts[TXT_TITLE]);
        EXPECT_EQ(data.Text(TXT_FONT_FIRST), "Gothic");
        EXPECT_EQ(data.Text(12), "last");
        EXPECT_EQ(data.Value(VAL_SCREEN_WIDTH), c.expectWidth);
        EXPECT_EQ(data.Value(VAL_SCREEN_HEIGHT), c.expectHeight);
        EXPECT_EQ(data.Value(VAL_FORMAT_VERSION), c.formatVersion);
        EXPECT_EQ(data.Value(VAL_DATA_VERSION), c.dataVersion);
        EXPECT_EQ(data.stringsUtf8, c.utf8 ? 1 : 0);
        // A language above 1 is copied into the global and also turns on English messages; at 0 or
        // 1 the English flag comes from the file's own option.
        EXPECT_EQ(g_LanguageSetting, c.language <= 1 ? 1 : c.language);
        EXPECT_EQ(g_EnglishUi.load(), c.language <= 1 ? fields.options[OPT_ENGLISH_MESSAGES] : 1);
        EXPECT_TRUE(g_boxes.empty());
    }
}

// The file's option list is 20 long, the defaults are longer, and the value list is 30 long, which
// is more than the defaults.
TEST_F(GameDataTest, ShortListsKeepTheRestAndLongListsGrow) {
    GameDatFields fields = Writer_DefaultGameDat();
    fields.options.resize(20);
    fields.texts.resize(2);
    fields.values.resize(30, 7);
    data.Option(30) = 0;     // forced afterwards
    data.Option(34) = 99;    // kept: the file has no option 34
    ASSERT_EQ(Load(fields), 1);
    EXPECT_EQ(data.options.size(), 35u);
    EXPECT_EQ(data.Option(34), 99);
    EXPECT_EQ(data.Option(30), 1);
    EXPECT_EQ(data.values.size(), 30u);
    EXPECT_EQ(data.Value(29), 7);
    EXPECT_EQ(data.Text(1), "0000-0000");  // the file has only texts 0 and 1; 1 was written
    // Indexes past the lists answer a scratch slot instead of memory past them.
    EXPECT_EQ(data.Value(5000), 0);
    EXPECT_EQ(data.Option(-1), 0);
}

// Odd values 1..14 are written as -5 and even ones as 0; all of them read back as 1. A data
// version of 10000 becomes 229 in a non-UTF-8 file but is kept in a UTF-8 one.
TEST_F(GameDataTest, AdjustmentsAfterLoading) {
    GameDatFields fields = Writer_DefaultGameDat();
    for (int i = 1; i <= 14; ++i)
        fields.values[i] = static_cast<int16_t>(i % 2 ? -5 : 0);
    fields.values[VAL_DATA_VERSION] = 10000;
    fields.seal.utf8 = false;
    ASSERT_EQ(Load(fields), 1);
    for (int i = 1; i <= 14; ++i)
        EXPECT_EQ(data.Value(i), 1);
    EXPECT_EQ(data.Value(VAL_DATA_VERSION), 229);

    fields.seal.utf8 = true;
    ASSERT_EQ(Load(fields), 1);
    EXPECT_EQ(data.Value(VAL_DATA_VERSION), 10000);
}

TEST_F(GameDataTest, HiddenTextComesFromTheOffsetTables) {
    GameDatFields fields = Writer_DefaultGameDat();
    // Seven bytes with a zero inside, so the comparison also checks that text after the zero byte
    // is kept.
    fields.hiddenText = std::string("key\0ABC", 7);
    fields.seal.seeds[0] = 3;
    ASSERT_EQ(Load(fields), 1);
    EXPECT_EQ(data.Text(2), fields.hiddenText);

    fields.hiddenText.clear();
    ASSERT_EQ(Load(fields), 1);
    EXPECT_EQ(data.Text(2), "");
}

// Format 314 is accepted quietly, and 315 raises a box only when warnings are on; the box names
// both versions in dotted form.
TEST_F(GameDataTest, NewerFormatWarnsOnlyWithWarningsOn) {
    GameDatFields fields = Writer_DefaultGameDat();
    fields.values[VAL_FORMAT_VERSION] = 314;
    ASSERT_EQ(Load(fields), 1);
    EXPECT_TRUE(g_boxes.empty());
    fields.values[VAL_FORMAT_VERSION] = 315;
    ASSERT_EQ(Load(fields, false), 1);
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_EQ(Load(fields), 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("3.15"), std::string::npos);
    EXPECT_NE(g_boxes[0].find("3.14"), std::string::npos);
}

TEST_F(GameDataTest, DamagedFilesAreRefusedAndChangeNothing) {
    GameDatFields fields = Writer_DefaultGameDat();
    // The file asks for language 5, so g_LanguageSetting still being 1 afterwards shows the
    // language is not applied from a refused file.
    fields.options[OPT_LANGUAGE] = 5;
    fields.texts[TXT_TITLE] = "Damaged";
    fields.hiddenText = "abc";
    fields.seal.seeds[1] = 44;
    const std::vector<uint8_t> good = Writer_BuildGameDat(fields);

    GameData reference;
    reference.SetDefaults();
    auto expectUnchanged = [&] {
        EXPECT_EQ(data.options, reference.options);
        EXPECT_EQ(data.texts, reference.texts);
        EXPECT_EQ(data.values, reference.values);
        EXPECT_EQ(g_LanguageSetting, 1);
        ASSERT_FALSE(g_boxes.empty());
        EXPECT_NE(g_boxes.back().find("Game.dat"), std::string::npos);
    };

    {
        SCOPED_TRACE("wrong closing byte");
        GameDatFields bad = fields;
        bad.closingByte = 0xC1;
        EXPECT_EQ(Load(bad), 0);
        expectUnchanged();
    }
    // Every prefix of the good file, from empty up to one byte short, must be refused and leave
    // the defaults in place.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        // Cleared on each pass so that back() is the box raised by this cut.
        g_boxes.clear();
        std::vector<uint8_t> file(good.begin(), good.begin() + cut);
        EXPECT_EQ(data.LoadBytes(file, "BasicData/Game.dat", true), 0);
        expectUnchanged();
    }
}

TEST_F(GameDataTest, LoadsThroughTheFileLayerAndReportsAMissingFile) {
    // The process id keeps folders from test runs running at the same time apart.
    const std::string dir = ::testing::TempDir() + "vorn-gamedat-" + std::to_string(getpid());
    GameDatFields fields = Writer_DefaultGameDat();
    fields.texts[TXT_TITLE] = "From disk";
    fields.seal.seeds[2] = 1;
    ASSERT_TRUE(Writer_WriteFile(dir + "/BasicData/Game.dat", Writer_BuildGameDat(fields)));
    EXPECT_EQ(data.Load(dir + "/BasicData/Game.dat", true), 1);
    EXPECT_EQ(data.Text(TXT_TITLE), "From disk");

    // With warnings off a missing file fails without a box; with warnings on it raises one box
    // naming the file. In both cases the title loaded earlier is kept.
    EXPECT_EQ(data.Load(dir + "/BasicData/Nothing.dat", false), 0);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(data.Load(dir + "/BasicData/Nothing.dat", true), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("Nothing.dat"), std::string::npos);
    EXPECT_EQ(data.Text(TXT_TITLE), "From disk");
    std::filesystem::remove_all(dir);
}
