// Every data-file kind read from a header written out byte by byte here, not
// by our writer: the writer takes its offsets from the reader's own table, so a
// mistake in that table would pass every round trip. The bodies still come from
// the writers (as a plain file, header cut off); the headers below place the
// seeds, the check byte, the UTF-8 flag and the plain signature where the file
// format puts them, and a scrambled body is scrambled with the seeds given.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "GameFolderFixture.h"
#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "data/Descramble.h"
#include "data/TextEncoding.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseReport.h"
#include "gamedata/GameData.h"
#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"
#include "writer/CommonEventWriter.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"
#include "writer/GameDatWriter.h"
#include "writer/MapWriter.h"
#include "writer/TileSetWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Three different seeds, so a seed read from the wrong byte scrambles wrongly.
constexpr uint8_t kSeeds[3] = {0x3D, 0xA7, 0x5C};

Bytes Tail(const Bytes& file, size_t from) { return Bytes(file.begin() + static_cast<std::ptrdiff_t>(from), file.end()); }

uint8_t Sum(const Bytes& body) {
    return static_cast<uint8_t>(std::accumulate(body.begin(), body.end(), 0u));
}

Bytes Join(Bytes header, const Bytes& body, bool scramble) {
    Bytes tail = body;
    if (scramble) DataFile_Descramble(tail, 0, tail.size(), 3, kSeeds, DESCRAMBLE_NONE, nullptr, "");
    header.insert(header.end(), tail.begin(), tail.end());
    return header;
}

// CommonEvent.dat, TileSetData.dat, database .dat: seeds at 0, 3, 9, check byte
// at 2, 'U' at 6; plain: 'V' 1, 'O' 4, 'R' 5, 'N' 7 and the kind letter at 8.
Bytes StandardFile(char kindLetter, bool plain, const Bytes& body) {
    Bytes h(10, 0);
    h[0] = kSeeds[0];
    h[3] = kSeeds[1];
    h[9] = kSeeds[2];
    h[2] = Sum(body);
    h[6] = 'U';
    if (plain) {
        h[1] = 'V';
        h[4] = 'O';
        h[5] = 'R';
        h[7] = 'N';
        h[8] = static_cast<uint8_t>(kindLetter);
    }
    return Join(h, body, !plain);
}

// Map files: 20 bytes, seeds at 0, 3, 9, check byte at 2, "VORNM" at 10..14 in
// a plain file, 'U' at 16.
Bytes MapFile(bool plain, const Bytes& body) {
    Bytes h(20, 0);
    h[0] = kSeeds[0];
    h[3] = kSeeds[1];
    h[9] = kSeeds[2];
    h[2] = Sum(body);
    h[16] = 'U';
    if (plain) {
        const char sig[] = "VORNM";
        for (int i = 0; i < 5; ++i) h[static_cast<size_t>(10 + i)] = static_cast<uint8_t>(sig[i]);
    }
    return Join(h, body, !plain);
}

// Game.dat: seeds at 0, 8, 6 (byte 8 is the kind letter of a plain file), no
// check byte, 'U' at 9.
Bytes GameDatFile(const Bytes& body) {
    Bytes h(10, 0);
    h[0] = kSeeds[0];
    h[8] = kSeeds[1];
    h[6] = kSeeds[2];
    h[9] = 'U';
    return Join(h, body, true);
}

class FileHeaderBytesTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        savedLanguage_ = g_LanguageSetting;
        savedEnglish_ = g_EnglishUi;
        g_LanguageSetting = 1;  // a code page that would garble UTF-8 names
        Data_SetMessageBoxHook([](const std::string& text, const std::string&) { boxes.push_back({"", text, 0}); });
        DB_SetReportHook([](const std::string& a, const std::string&, const std::string&) { reports.push_back(a); });
    }
    void TearDown() override {
        Data_SetMessageBoxHook(nullptr);
        DB_SetReportHook(nullptr);
        g_LanguageSetting = savedLanguage_;
        g_EnglishUi = savedEnglish_;
        GameFolderTest::TearDown();
    }
    void ExpectNoComplaint() {
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_TRUE(reports.empty()) << reports.front();
        EXPECT_EQ(exitCode, -1);
    }

    int savedLanguage_ = 1;
    int savedEnglish_ = 0;
};

TEST_F(FileHeaderBytesTest, GameDatSeedsAreBytes0And8And6) {
    GameDatFields fields = Writer_DefaultGameDat();
    fields.options[OPT_TILE_SIZE] = 16;
    fields.texts[TXT_TITLE] = "勇者の旅";
    const Bytes body = Tail(Writer_BuildGameDat(fields), 10);
    GameData data;
    data.SetDefaults();
    ASSERT_EQ(data.LoadBytes(GameDatFile(body), "BasicData/Game.dat", true), 1);
    EXPECT_EQ(data.Option(OPT_TILE_SIZE), 16);
    EXPECT_EQ(data.Text(TXT_TITLE), "勇者の旅");
    EXPECT_EQ(data.stringsUtf8, 1);
    ExpectNoComplaint();
}

TEST_F(FileHeaderBytesTest, CommonEventFileHeader) {
    CommonEventData ce;
    ce.id = 0;
    ce.name = "宿屋";
    ce.commands = {Writer_MakeCommand({101, 1}, {"いらっしゃい"}), Writer_MakeCommand({0})};
    const Bytes body = Tail(Writer_CommonEventFile({ce, ce}), 10);
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "scrambled");
        g_CommonEvents.clear();
        Put("BasicData/CommonEvent.dat", StandardFile('C', plain, body));
        ASSERT_EQ(CommonEvent_LoadFile("BasicData/CommonEvent.dat"), 1);
        ASSERT_EQ(g_CommonEvents.size(), 2u);
        EXPECT_EQ(g_CommonEvents[1].name, "宿屋");
        ASSERT_FALSE(g_CommonEvents[1].commands.empty());
        EXPECT_EQ(g_CommonEvents[1].commands[0].stringArgs, std::vector<std::string>{"いらっしゃい"});
        ExpectNoComplaint();
    }
    g_CommonEvents.clear();
}

TEST_F(FileHeaderBytesTest, TileSetFileHeader) {
    TileSetData t;
    t.name = "城";
    t.imageFiles[0] = "MapChip/城.png";
    t.chipBytes.assign(64, 0);
    t.chipFlags.assign(64, 0);
    t.chipFlags[40] = 0x0F;
    t.chipBytes[41] = 7;
    const Bytes body = Tail(Writer_TileSetFile({t}), 10);
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "scrambled");
        Put("BasicData/TileSetData.dat", StandardFile('M', plain, body));
        std::vector<TileSetData> list;
        ASSERT_EQ(TileSet_LoadFile(list), 1);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "城");
        EXPECT_EQ(list[0].imageFiles[0], "MapChip/城.png");
        EXPECT_EQ(list[0].chipFlags[40], 0x0F);
        EXPECT_EQ(list[0].chipBytes[41], 7);
        ExpectNoComplaint();
    }
}

TEST_F(FileHeaderBytesTest, DatabasePairHeader) {
    DataBase written;
    Writer_AddType(written, "武器", "NS", 2);
    written.tables[0].rows[1].strings[0] = "剣";
    const Bytes body = Tail(Writer_BuildDatabaseDat(written, {}), 10);
    const Bytes project = Writer_BuildDatabaseProject(written, {});
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "scrambled");
        Put("BasicData/DataBase.dat", StandardFile('M', plain, body));
        Put("BasicData/DataBase.project", project);
        DataBase db;
        db.kind = DB_KIND_USER;
        ASSERT_EQ(DB_LoadFile(db, "BasicData/DataBase"), 1);
        EXPECT_EQ(db.fileStringsUtf8, 1);
        ASSERT_EQ(db.types.size(), 1u);
        EXPECT_EQ(db.types[0].name, "武器");  // the definition file reads with the data file's text form
        ASSERT_EQ(db.tables[0].rows.size(), 2u);
        EXPECT_EQ(db.tables[0].rows[1].ints, written.tables[0].rows[1].ints);
        EXPECT_EQ(db.tables[0].rows[1].strings[0], "剣");
        ExpectNoComplaint();
    }
}

TEST_F(FileHeaderBytesTest, MapFileHeader) {
    MapData stored;
    stored.header.name = "港町";
    stored.header.tileSet = 3;
    stored.header.width = 2;
    stored.header.height = 2;
    stored.InitLayers();
    stored.layers[1][1][0] = 4321;
    const Bytes body = Tail(Writer_MapFile(stored), 20);
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "scrambled");
        Put("MapData/port.mps", MapFile(plain, body));
        MapData m;
        ASSERT_TRUE(m.Load("MapData/port.mps"));
        EXPECT_EQ(m.header.name, "港町");
        EXPECT_EQ(m.header.tileSet, 3);
        EXPECT_EQ(m.layers, stored.layers);
        ExpectNoComplaint();
    }
}

// A changed check byte is found at its place: the file is refused.
TEST_F(FileHeaderBytesTest, TheCheckByteIsByte2) {
    MapData stored;
    stored.header.width = 1;
    stored.header.height = 1;
    stored.InitLayers();
    Bytes file = MapFile(false, Tail(Writer_MapFile(stored), 20));
    file[2] = static_cast<uint8_t>(file[2] + 1);
    Put("MapData/bad.mps", file);
    MapData m;
    m.Load("MapData/bad.mps");
    EXPECT_EQ(exitCode, 1);
}

}  // namespace
