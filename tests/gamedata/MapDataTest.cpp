/*
 * Checks the map loader against files made by the map writer. A sample map with numbered layer
 * cells and events out of id order round-trips whether it is scrambled or not and UTF-8 or not.
 * Damaged, cut, oversized and out-of-folder files are refused with one message box each and leave
 * the map reset, while missing files leave it untouched. Each file test writes bytes with Put into
 * the fixture's folder, calls MapData::Load, then reads the fixture's boxes. Page conditions run
 * through the g_PageConditionReadInt hook and chip numbers through g_GamedataReportSink, and each
 * of those tests clears its hook at the end.
 */
#include <gtest/gtest.h>

#include "GameFolderFixture.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/MapData.h"
#include "writer/EventWriter.h"
#include "writer/MapWriter.h"

namespace {

// Builds an event whose fields follow from its id and page index, so a loaded event shows which
// stored one it came from: x is id + 1, and page p has graphic number 100 + p and a first command
// carrying p. Asking for zero pages stores an event with none.
MapEventData Event(int32_t id, int pages) {
    MapEventData e;
    e.id = id;
    e.name = "ev" + std::to_string(id);
    e.x = id + 1;
    e.y = 2;
    e.eventBytes = {7, 8};
    e.pages.clear();
    for (int p = 0; p < pages; ++p) {
        EventPageData page;
        page.graphicNumber = 100 + p;
        page.graphicFile = "Chara/主人公.png";
        page.direction = 8;
        page.pattern = 0;
        page.opacity = 128;
        page.drawByte = 3;
        page.startKind = 2;
        page.condOps = {0x21, 0x11, 0x20, 0x20};
        page.condVars = {1000001, 2, 3, 4};
        page.condValues = {5, 6, 7, 8};
        page.route.routeFlags = 1;
        page.route.commands.push_back(MoveCommand{4, {1, 2}, ""});
        page.commands = {Writer_MakeCommand({101, p}, {"行"}), Writer_MakeCommand({0})};
        page.pageBytes = {1, 2, 3, 4};
        e.pages.push_back(page);
    }
    return e;
}

// A 4 by 3 map whose cells hold layer * 1000 + x * 10 + y, so layer 1, x 2, y 1 holds 1021 and any
// swapped axis or layer shows. Its events are stored by id as 5, 2, 9, 2; the last is renamed so
// the two id-2 events can be told apart, and event 9 has no pages.
MapData SampleMap() {
    MapData m;
    m.header.name = "町";
    m.header.tileSet = 2;
    m.header.width = 4;
    m.header.height = 3;
    m.InitLayers();
    for (int l = 0; l < MAP_LAYERS; ++l)
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 3; ++y) m.layers[l][x][y] = l * 1000 + x * 10 + y;
    m.events = {Event(5, 2), Event(2, 1), Event(9, 0), Event(2, 3)};
    m.events[3].name = "second two";
    return m;
}

class MapFileTest : public GameFolderTest {};

TEST_F(MapFileTest, RoundTripsAndSortsEventsById) {
    const MapData stored = SampleMap();
    const uint8_t seeds[3] = {1, 2, 3};
    // Four files are tried: plain or scrambled with seeds 1, 2, 3, and UTF-8 with letter f or not
    // with letter e.
    for (bool scrambled : {false, true}) {
        for (bool utf8 : {true, false}) {
            SCOPED_TRACE(testing::Message() << "scrambled " << scrambled << " utf8 " << utf8);
            MapWriteOptions o;
            o.seal.utf8 = utf8;
            o.letter = utf8 ? 'f' : 'e';
            if (scrambled) std::copy(seeds, seeds + 3, o.seal.seeds);
            Put("Map/town.mps", Writer_MapFile(stored, o));
            MapData m;
            ASSERT_TRUE(m.Load("Map/town.mps"));
            EXPECT_EQ(m.header.name, "町");
            EXPECT_EQ(m.header.tileSet, 2);
            EXPECT_EQ(m.header.eventCount, 4);
            EXPECT_EQ(m.layers, stored.layers);
            ASSERT_EQ(m.events.size(), 4u);
            // Loaded events come sorted by id, and the two id-2 events keep their stored order,
            // ev2 before second two.
            const int32_t ids[] = {2, 2, 5, 9};
            for (size_t i = 0; i < 4; ++i) EXPECT_EQ(m.events[i].id, ids[i]);
            EXPECT_EQ(m.events[0].name, "ev2");
            EXPECT_EQ(m.events[1].name, "second two");
            EXPECT_EQ(m.FindEventIndex(2), 0);
            EXPECT_EQ(m.FindEventIndex(7), -1);

            // Index 2 is now the id-5 event, stored first: x is 5 + 1 = 6, and its second page has
            // graphic number 100 + 1 = 101.
            const MapEventData& e = m.events[2];
            EXPECT_EQ(e.x, 6);
            EXPECT_EQ(e.pageCount, 2);
            EXPECT_EQ(e.eventBytes, (std::vector<uint8_t>{7, 8}));
            ASSERT_EQ(e.pages.size(), 2u);
            const EventPageData& p = e.pages[1];
            EXPECT_EQ(p.graphicNumber, 101);
            EXPECT_EQ(p.graphicFile, "Chara/主人公.png");
            EXPECT_EQ(p.opacity, 128);
            EXPECT_EQ(p.condOps, stored.events[0].pages[1].condOps);
            EXPECT_EQ(p.condValues, stored.events[0].pages[1].condValues);
            EXPECT_EQ(p.route.routeFlags, 1);
            EXPECT_EQ(p.route.commands[0].args, (std::vector<int32_t>{1, 2}));
            EXPECT_EQ(p.commandCount, 2);
            ASSERT_EQ(p.commands.size(), 2u);
            EXPECT_EQ(p.commands[0].stringArgs[0], "行");
            EXPECT_EQ(p.commands[1].Code(), -1);
            EXPECT_EQ(p.pageBytes, (std::vector<uint8_t>{1, 2, 3, 4}));

            // An event without pages keeps one default page ending in -1.
            const MapEventData& none = m.events[3];
            EXPECT_EQ(none.pageCount, 0);
            ASSERT_EQ(none.pages.size(), 1u);
            EXPECT_EQ(none.pages[0].commands.back().Code(), -1);
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(MapFileTest, NoLayerDataLeavesEveryCellEmpty) {
    MapData stored = SampleMap();
    stored.events = {Event(1, 1)};
    stored.events[0].pages[0].commands.clear();  // a page without commands
    stored.events[0].pages[0].pageBytes = {9};   // shorter than the default three
    MapWriteOptions o;
    o.layers = false;
    Put("m.mps", Writer_MapFile(stored, o));
    MapData m;
    ASSERT_TRUE(m.Load("m.mps"));
    // With no layer data written, the layers are still sized from the header (4 columns) and every
    // cell reads MAP_EMPTY_CELL.
    ASSERT_EQ(m.layers[2].size(), 4u);
    for (const auto& layer : m.layers)
        for (const auto& column : layer)
            for (int32_t cell : column) EXPECT_EQ(cell, MAP_EMPTY_CELL);
    ASSERT_EQ(m.events.size(), 1u);
    const EventPageData& p = m.events[0].pages[0];
    // A page stored without commands reads a count of 0 yet holds one command whose only argument
    // is -1, and its page bytes are padded with zeros, {9} becoming {9, 0, 0}.
    EXPECT_EQ(p.commandCount, 0);
    ASSERT_EQ(p.commands.size(), 1u);
    EXPECT_EQ(p.commands[0].intArgs, std::vector<int32_t>{-1});
    EXPECT_EQ(p.pageBytes, (std::vector<uint8_t>{9, 0, 0}));
}

TEST_F(MapFileTest, MissingFilesLeaveTheMapAsItWas) {
    MapData m = SampleMap();
    // Neither a missing file nor an empty name touches the map: the header name is still the
    // sample's.
    EXPECT_FALSE(m.Load("nothing.mps"));
    EXPECT_FALSE(m.Load(""));
    EXPECT_EQ(m.header.name, "町");
    // One box each: the first names the file and offers OK and Cancel, and the second is the
    // catalogue's text for a move to a map without a file name.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("nothing.mps"), std::string::npos);
    EXPECT_STREQ(boxes[1].text.c_str(), Msg_Translate("マップファイル名が設定されていないマップに移動しようとしました。"));
    EXPECT_EQ(boxes[0].buttons, GD_BOX_OK_CANCEL);
}

TEST_F(MapFileTest, DamagedFilesAreReportedAndLeaveTheMapReset) {
    std::vector<uint8_t> good = Writer_MapFile(SampleMap());
    std::vector<uint8_t> badLetter = good;
    // Byte 24, after the 20-byte header and the 4-byte stored number, is the format letter, and g
    // is refused.
    badLetter[24] = 'g';
    MapData wide = SampleMap();
    // A map of 2^20 by 2^20 cells, written without layers so the file itself stays small.
    wide.header.width = 1 << 20;
    wide.header.height = 1 << 20;
    wide.layers = {};
    MapWriteOptions noLayers;
    noLayers.layers = false;
    // eventCount sits after the 20-byte header, the stored number, the letter,
    // the name "町" (4 + 3 + 1 bytes), tile set, width and height.
    std::vector<uint8_t> hugeEvents = good;
    // The count is stored low byte first: its low byte is the sample's 4, and setting the top byte
    // to 0x7F makes it 0x7F000004, far more events than the remaining bytes could hold.
    ASSERT_EQ(good[20 + 4 + 1 + 8 + 12], 4);
    hugeEvents[20 + 4 + 1 + 8 + 12 + 3] = 0x7F;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"format letter", badLetter},
        {"event count far beyond the bytes", hugeEvents},
        {"huge map without layers", Writer_MapFile(wide, noLayers)},
        {"empty file", {}},
    };
    // Each damaged file gives exactly one box, with the map-move caption and the file's name, and
    // the map, loaded over a full sample, ends with no events and no layers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put("bad.mps", c.bytes);
        boxes.clear();
        MapData m = SampleMap();
        EXPECT_FALSE(m.Load("bad.mps"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_STREQ(boxes[0].caption.c_str(), Msg_Translate("マップ移動エラー"));
        EXPECT_NE(boxes[0].text.find("bad.mps"), std::string::npos);
        EXPECT_TRUE(m.events.empty());
        EXPECT_TRUE(m.layers[0].empty());
    }
}

TEST_F(MapFileTest, ASideTooLongIsRefusedBeforeAnythingIsBuilt) {
    // One side at 0 keeps the product small, yet each column of the other
    // side would be a vector of its own.
    struct Case {
        int32_t width, height;
    } cases[] = {{1 << 17, 0}, {0, 1 << 17}, {INT32_MAX, 0}, {0, INT32_MAX}, {INT32_MAX, 1}};
    MapWriteOptions noLayers;
    noLayers.layers = false;
    // Each case is refused with one box and no layers, whether the long side is the width or the
    // height; a side of 65,536 still loads, so the limit lies between 2^16 and 2^17.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        MapData bomb = SampleMap();
        bomb.header.width = c.width;
        bomb.header.height = c.height;
        bomb.layers = {};
        bomb.events.clear();
        Put("bomb.mps", Writer_MapFile(bomb, noLayers));
        boxes.clear();
        MapData m;
        EXPECT_FALSE(m.Load("bomb.mps"));
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(m.layers[0].empty());
    }
    // The largest side allowed still loads.
    MapData tall = SampleMap();
    tall.header.width = 0;
    tall.header.height = 1 << 16;
    tall.layers = {};
    tall.events.clear();
    Put("tall.mps", Writer_MapFile(tall, noLayers));
    MapData m;
    EXPECT_TRUE(m.Load("tall.mps"));
}

TEST_F(MapFileTest, NamesThatLeaveTheGameFolderAreMissingFiles) {
    // The game folder is game/; a real map file waits beside it.
    Put("outside/Map000.mps", Writer_MapFile(SampleMap()));
    Put("game/Map000.mps", Writer_MapFile(SampleMap()));
    // Map names are resolved under g_DataRoot, here dir/game/, so only game/Map000.mps lies inside
    // it.
    g_DataRoot = dir.Path() + "/game/";
    // Parent steps with either slash, an absolute path, the same with an extra leading slash, a
    // leading ./ and a bare .. each point outside game/.
    const std::string names[] = {
        "../outside/Map000.mps",  "..\\outside\\Map000.mps", "Map/../../outside/Map000.mps",
        dir.Path() + "/outside/Map000.mps", "/" + dir.Path() + "/outside/Map000.mps",
        "./../outside/Map000.mps", "..",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        boxes.clear();
        MapData m;
        EXPECT_FALSE(m.Load(name));
        ASSERT_EQ(boxes.size(), 1u);
        // Each is refused as a missing file is: one box with the read-error caption.
        EXPECT_STREQ(boxes[0].caption.c_str(), Msg_Translate("読み込みエラー"));
    }
    MapData inside;
    // The plain name still loads the copy inside game/.
    EXPECT_TRUE(inside.Load("Map000.mps"));
}

TEST_F(MapFileTest, EveryCutIsRefusedCleanly) {
    MapData stored = SampleMap();
    stored.header.width = 2;
    stored.header.height = 1;
    stored.InitLayers();
    stored.events = {Event(3, 2), Event(1, 1)};
    const std::vector<uint8_t> good = Writer_MapFile(stored);
    // The closing byte is never looked at, but it must be there.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Every prefix, from empty to one byte short of a 2 by 1 map with two events, must fail
        // with exactly one box.
        Put("cut.mps", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        boxes.clear();
        MapData m;
        EXPECT_FALSE(m.Load("cut.mps"));
        EXPECT_EQ(boxes.size(), 1u);
    }
}

TEST_F(MapFileTest, ADamagedScrambledMapIsMovedAside) {
    MapWriteOptions o;
    // A nonzero seed makes the writer scramble the file; flipping bit 0x40 of byte 2 then damages
    // it.
    o.seal.seeds[2] = 9;
    std::vector<uint8_t> bytes = Writer_MapFile(SampleMap(), o);
    bytes[2] ^= 0x40;
    const std::string path = Put("s.mps", bytes);
    MapData m;
    EXPECT_FALSE(m.Load("s.mps"));
    // Loading the damaged scrambled map sets exit code 1, and a file at its path plus .broken
    // exists afterwards.
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(std::filesystem::exists(path + ".broken"));
}

// Page conditions read their values through this table.
int32_t FakeRead(int32_t code) {
    // Any listed code reads a distinct value; other codes from 1,000,000 up read -999, so a self
    // variable mapped to the wrong event shows, while smaller codes read as themselves.
    switch (code) {
    case 1000005: return 50;   // self variable 5 of event 0
    case 1000035: return 35;   // self variable 5 of event 3
    case 9100034: return 340;  // information field 4 of event 3
    case 2000000: return 7;
    default: return code < 1000000 ? code : -999;
    }
}

TEST(PageConditions, Table) {
    // Conditions are tested for event 3, so an own self variable 1000005 or 1100005 becomes
    // 1000035 (35) and own information field 9190004 becomes 9100034 (340). The high nibble of an
    // op byte is the operator, and a low nibble of 0, as in 0x20, ends the list.
    g_PageConditionReadInt = FakeRead;
    struct Case {
        const char* what;
        std::array<uint8_t, 4> ops;
        std::array<int32_t, 4> vars;
        std::array<int32_t, 4> values;
        bool holds;
    } cases[] = {
        {"first unused: holds whatever follows", {0x20, 0x21, 0x21, 0x21}, {2000000, 0, 0, 0}, {0, 1, 1, 1}, true},
        {"variable = value", {0x21, 0x20}, {2000000}, {7}, true},
        {"variable = other value", {0x21, 0x20}, {2000000}, {8}, false},
        {"later failure", {0x01, 0x41, 0x20}, {2000000, 2000000}, {6, 7}, false},
        {"all four used", {0x01, 0x11, 0x31, 0x51}, {2000000, 2000000, 2000000, 2000000}, {6, 7, 7, 8}, true},
        {"own self variable on the left", {0x21, 0x20}, {1000005}, {35}, true},
        {"own self variable from 1,100,000 on the left", {0x21, 0x20}, {1100005}, {35}, true},
        {"1,000,005 on the right is event 0's", {0x21, 0x20}, {1000015}, {1000005}, false},
        {"1,100,005 on the right is this event's", {0x21, 0x20}, {1000035}, {1100005}, true},
        {"own information field", {0x21, 0x20}, {9190004}, {340}, true},
        {"operator 6 and bits", {0x61, 0x20}, {2000000}, {5}, true},
        {"operator 7 never", {0x71, 0x20}, {2000000}, {7}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventPageData page;
        page.condOps = c.ops;
        page.condVars = c.vars;
        page.condValues = c.values;
        // For event 3, 1100005 on the right is this event's 1000035 and reads 35, while 1000005 on
        // the right stays event 0's and reads 50.
        EXPECT_EQ(page.TestConditions(3), c.holds);
    }
    // Clearing the hook keeps the fake table out of later tests.
    g_PageConditionReadInt = nullptr;
}

TEST(MapChips, ConvertChipNumber) {
    GameFolderTest::reports.clear();
    // Reports go to the fixture's list, so the number of conversions that warn can be counted.
    g_GamedataReportSink = [](const std::string& a, const std::string&) { GameFolderTest::reports.push_back(a); };
    // Positive 8 gains 24 to give 32, while 7 and 0 stay as they are; -18, -11, -34 and -19 give
    // 15, 8, 31 and 16; -5, -35 and -10 give 0.
    const std::pair<int32_t, int32_t> cases[] = {{8, 32},  {7, 7},   {0, 0},   {-18, 15}, {-11, 8},
                                                 {-34, 31}, {-19, 16}, {-5, 0},  {-35, 0},  {-10, 0}};
    for (auto [n, want] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Map_ConvertChipNumber(n), want);
    }
    // Three of the ten conversions file a report.
    EXPECT_EQ(GameFolderTest::reports.size(), 3u);
    // INT32_MAX, shifted by the same 24 that takes 8 to 32, wraps to INT32_MIN + 23.
    EXPECT_EQ(Map_ConvertChipNumber(INT32_MAX), INT32_MIN + 23);
    g_GamedataReportSink = nullptr;
}

}  // namespace
