#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "GameFolderFixture.h"
#include "demo/DemoGame.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MapData.h"
#include "gamedata/TileSetData.h"

namespace {

std::vector<int32_t> Codes(const std::vector<EventCommand>& list) {
    std::vector<int32_t> codes;
    for (const auto& c : list) codes.push_back(c.Code());
    return codes;
}

bool IsBackdrop(const EventCommand& c) {
    return c.Code() == 150 && c.intArgs.size() > 2 && c.intArgs[2] == DEMO_MESSAGE_BACKDROP;
}

// A script without the window picture under its messages and choices (every
// message and choice stands on it: checked here, so the tests below can look
// at what the script says and does).
std::vector<EventCommand> Spoken(const std::vector<EventCommand>& list) {
    std::vector<EventCommand> out;
    for (size_t i = 0; i < list.size(); ++i) {
        const int code = list[i].Code();
        // A message or a choice follows the window's picture, or a message
        // that stands on it.
        if (code == 101 || code == 102) {
            EXPECT_TRUE(i > 0 && (IsBackdrop(list[i - 1]) || list[i - 1].Code() == 101))
                << "command " << i << " has no window under it";
        }
        if (!IsBackdrop(list[i])) out.push_back(list[i]);
    }
    return out;
}

// Width and height from a PNG's header; false when the file is not a PNG.
bool PngSize(const std::string& path, int* w, int* h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    if (head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return false;
    auto be = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    *w = be(16);
    *h = be(20);
    return true;
}

class DemoGameTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        std::string error;
        ASSERT_TRUE(Demo_WriteGame(dir.Path(), &error)) << error;
    }
    std::string Full(const std::string& rel) const { return dir.Path() + "/" + rel; }

    // The flags that decide passage at a tile: the topmost non-empty layer,
    // passing down through tiles marked "the layer below decides".
    int32_t FlagsAt(const MapData& map, const TileSetData& set, int x, int y) const {
        for (int layer = 2; layer >= 0; --layer) {
            const int32_t cell = map.layers[layer][x][y];
            const int chip = cell >= 100000 ? cell / 100000 - 1 : cell + 32;
            if (chip == 0 && layer > 0) continue;
            const int32_t flags = set.chipFlags.at(static_cast<size_t>(chip));
            if ((flags & 0x200) && layer > 0) continue;
            return flags;
        }
        return set.chipFlags[0];
    }
};

TEST_F(DemoGameTest, SettingsLoadWithoutTheMidiBoxAndGiveTheVillageScreen) {
    GameData data;
    data.SetDefaults();
    ASSERT_EQ(data.Load(Full("BasicData/Game.dat"), true), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(data.Option(OPT_TILE_SIZE), DEMO_TILE_SIZE);
    EXPECT_EQ(data.Option(3), 0) << "a MIDI library would be asked for at start";
    EXPECT_EQ(data.Option(OPT_FRAME_RATE), 60);
    EXPECT_EQ(data.Value(VAL_SCREEN_WIDTH), 640);
    EXPECT_EQ(data.Value(VAL_SCREEN_HEIGHT), 480);
    EXPECT_EQ(data.Text(TXT_HERO_GRAPHIC), DEMO_HERO_IMAGE);
    EXPECT_EQ(data.Text(TXT_TITLE), "Vorn Village");
}

TEST_F(DemoGameTest, SystemDatabaseNamesTheMapStartWindowImagesColoursAndVariables) {
    DataBase sys;
    sys.kind = DB_KIND_SYSTEM;
    ASSERT_EQ(DB_LoadFile(sys, "BasicData/SysDataBase"), 1);
    ASSERT_GE(sys.types.size(), 24u) << "the variable sets are sized from types 14..23";
    EXPECT_EQ(sys.DB_ReadString(0, 0, 0), DEMO_MAP_FILE);
    EXPECT_EQ(sys.DB_ReadInt(0, 0, 1), 0);   // the village air
    EXPECT_EQ(sys.DB_ReadInt(0, 0, 2), -1);  // no background sound
    EXPECT_EQ(sys.DB_ReadString(1, 0, 0), DEMO_MUSIC_FILE);
    EXPECT_EQ(sys.DB_ReadString(3, 0, 0), DEMO_SE_CONFIRM_FILE);
    EXPECT_EQ(sys.DB_ReadString(3, 1, 0), DEMO_SE_CURSOR_FILE);
    EXPECT_EQ(sys.DB_ReadString(3, 2, 0), DEMO_SE_CANCEL_FILE);
    EXPECT_EQ(sys.DB_ReadInt(0, 0, 4), -1);  // no panorama
    EXPECT_EQ(sys.DB_ReadInt(7, 0, 0), 0);
    EXPECT_EQ(sys.DB_ReadInt(7, 0, 1), DEMO_START_X);
    EXPECT_EQ(sys.DB_ReadInt(7, 0, 2), DEMO_START_Y);
    EXPECT_EQ(sys.DB_ReadString(10, 0, 0), DEMO_KEY_CURSOR_IMAGE);
    EXPECT_EQ(sys.DB_ReadInt(10, 0, 1), DEMO_KEY_CURSOR_FRAMES);
    EXPECT_EQ(sys.DB_ReadString(10, 1, 0), DEMO_WINDOW_SKIN_IMAGE);
    EXPECT_EQ(sys.DB_ReadString(10, 2, 0), DEMO_CHOICE_CURSOR_IMAGE);
    EXPECT_EQ(sys.DB_ReadInt(10, 2, 1), DEMO_CHOICE_CURSOR_FRAMES);
    EXPECT_GE(sys.DB_GetDataCount(12), 8);
    EXPECT_EQ(sys.DB_ReadInt(12, 0, 0), 255);  // colour 0 is white
    EXPECT_EQ(sys.DB_GetDataCount(14), DEMO_NORMAL_VARIABLES);
    EXPECT_FALSE(sys.DB_ReadString(8, 0, 0).empty());  // the first follower's graphic
    EXPECT_FALSE(sys.DB_ReadString(8, 1, 0).empty());

    for (const char* base : {"BasicData/DataBase", "BasicData/CDataBase"}) {
        SCOPED_TRACE(base);
        DataBase db;
        db.kind = std::string(base) == "BasicData/DataBase" ? DB_KIND_USER : DB_KIND_VARIABLE;
        EXPECT_EQ(DB_LoadFile(db, base), 1);
    }
}

TEST_F(DemoGameTest, TheTipCommonEventWaitsForTheSubKeyAllTheTime) {
    g_CommonEvents.assign(1, CommonEventData{});
    ASSERT_EQ(CommonEvent_LoadFile("BasicData/CommonEvent.dat"), 1);
    ASSERT_EQ(g_CommonEvents.size(), 1u);
    const CommonEventData& tip = g_CommonEvents[0];
    EXPECT_EQ(tip.StartKind(), CE_START_PARALLEL_ALWAYS);
    const std::vector<EventCommand> commands = Spoken(tip.commands);
    EXPECT_EQ(Codes(commands), (std::vector<int32_t>{123, 111, 401, 101, 121, 499, -1}));
    const EventCommand& key = commands[0];
    EXPECT_EQ(key.intArgs[1], DEMO_KEY_VARIABLE);
    EXPECT_EQ(key.intArgs[2], 0x40 | 0x80);  // the sub key, waiting for a press
    const EventCommand& branch = commands[1];
    EXPECT_EQ(branch.intArgs, (std::vector<int32_t>{111, 1, DEMO_KEY_VARIABLE, 12, 0x12}));
    EXPECT_EQ(commands[3].indent, 1);
}

TEST_F(DemoGameTest, TileSetNamesItsImagesAndBlocksWallsButNotGround) {
    std::vector<TileSetData> list;
    ASSERT_EQ(TileSet_LoadFile(list), 1);
    ASSERT_EQ(list.size(), 1u);
    const TileSetData& set = list[0];
    EXPECT_EQ(set.imageFiles[0], DEMO_TILESET_IMAGE);
    EXPECT_EQ(set.imageFiles[1], DEMO_WATER_IMAGE);
    EXPECT_EQ(set.imageFiles[2], DEMO_PATH_IMAGE);
    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(Full(DEMO_TILESET_IMAGE), &w, &h));
    EXPECT_EQ(w, 8 * DEMO_TILE_SIZE);
    EXPECT_EQ(set.chipFlags.size(), static_cast<size_t>(32 + 8 * (h / DEMO_TILE_SIZE)));
    EXPECT_EQ(set.chipFlags[1] & 0x0F, 0x0F);  // water
    EXPECT_EQ(set.chipFlags[2], 0);            // path
    EXPECT_EQ(set.chipFlags[32], 0);           // grass
}

TEST_F(DemoGameTest, MapHasTheVillagersWithTheirScriptsAndAWalkFromTheStartToTheElder) {
    std::vector<TileSetData> sets;
    ASSERT_EQ(TileSet_LoadFile(sets), 1);
    MapData map;
    ASSERT_TRUE(map.Load(DEMO_MAP_FILE));
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(map.header.width, DEMO_MAP_WIDTH);
    ASSERT_EQ(map.header.height, DEMO_MAP_HEIGHT);
    ASSERT_EQ(map.events.size(), 6u);

    const int elder = map.FindEventIndex(DEMO_EVENT_ELDER);
    ASSERT_GE(elder, 0);
    const MapEventData& e = map.events[elder];
    EXPECT_EQ(e.x, DEMO_ELDER_X);
    EXPECT_EQ(e.y, DEMO_ELDER_Y);
    ASSERT_EQ(e.pages.size(), 2u);
    EXPECT_EQ(e.pages[0].startKind, 0);  // talks on confirm
    EXPECT_EQ(e.pages[0].graphicFile, "CharaChip/Elder.png");
    const std::vector<EventCommand> talk = Spoken(e.pages[0].commands);
    EXPECT_EQ(Codes(talk), (std::vector<int32_t>{101, 101, 102, 401, 121, 101, 401, 121, 101, 499, -1}));
    const EventCommand& choices = talk[2];
    EXPECT_EQ(choices.intArgs[1] & 0xF, 2);
    EXPECT_EQ((choices.intArgs[1] >> 4) & 0xF, 3);  // cancel answers "no"
    EXPECT_EQ(choices.stringArgs.size(), 2u);
    EXPECT_EQ(talk[4].intArgs[1], DEMO_ANSWER_VARIABLE);
    EXPECT_NE(talk[0].stringArgs[0].find("\\c["), std::string::npos);
    EXPECT_NE(talk[0].stringArgs[0].find("\\i["), std::string::npos);
    // Once answered, the second page shows.
    EXPECT_EQ(e.pages[1].condOps[0], 0x11);
    EXPECT_EQ(e.pages[1].condVars[0], DEMO_ANSWER_VARIABLE);

    const int party = map.FindEventIndex(DEMO_EVENT_PARTY);
    ASSERT_GE(party, 0);
    EXPECT_EQ(map.events[party].pages[0].startKind, 1);
    // The watch of the name's picture for the debug window, the title
    // screen's four pictures (the name gliding in after a delay, the start
    // line pulsing), the wait for confirm and their erase, each followed by a
    // line for the debug window, come before the companions join and the
    // choice sounds are chosen; the cancel key then loads the saved journey.
    EXPECT_EQ(Codes(Spoken(map.events[party].pages[0].commands)),
              (std::vector<int32_t>{106, 150, 150, 150, 150, 150, 290, 106, 123, 150, 106, 121, 121, 121, 121, 121, 121,
                                    111, 401, 220, 499, -1}));
    // The sign is the save point: its text, then the choice to save; the
    // save from one of two lines, then what happened, told by whether the
    // latest report's text changed over the save.
    const int sign = map.FindEventIndex(DEMO_EVENT_SIGN);
    ASSERT_GE(sign, 0);
    EXPECT_EQ(Codes(Spoken(map.events[sign].pages[0].commands)),
              (std::vector<int32_t>{101, 102, 401, 121, 111, 401, 220, 401, 220, 499, 112, 401, 111, 401, 121, 401,
                                    121, 499, 101, 401, 101, 499, 499, -1}));

    // Every figure's sheet is there, three patterns by four directions.
    for (const auto& ev : map.events) {
        for (const auto& page : ev.pages) {
            if (page.graphicFile.empty()) continue;
            SCOPED_TRACE(page.graphicFile);
            int w = 0, h = 0;
            ASSERT_TRUE(PngSize(Full(page.graphicFile), &w, &h));
            EXPECT_EQ(w % 3, 0);
            EXPECT_EQ(h % 4, 0);
        }
    }

    const TileSetData& set = sets.at(static_cast<size_t>(map.header.tileSet));
    for (int y = DEMO_START_Y; y > DEMO_ELDER_Y; --y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(FlagsAt(map, set, DEMO_START_X, y) & 0x0F, 0);
    }
    for (int x = 0; x < DEMO_MAP_WIDTH; ++x) {
        EXPECT_EQ(FlagsAt(map, set, x, 0) & 0x0F, 0x0F);
        EXPECT_EQ(FlagsAt(map, set, x, DEMO_MAP_HEIGHT - 1) & 0x0F, 0x0F);
    }
}

TEST_F(DemoGameTest, TheWestHouseDoorLeadsIntoTheHouseMapAndBackOut) {
    MapData village, house;
    ASSERT_TRUE(village.Load(DEMO_MAP_FILE));
    ASSERT_TRUE(house.Load(DEMO_HOUSE_MAP_FILE));
    EXPECT_TRUE(boxes.empty());
    const int door = village.FindEventIndex(DEMO_EVENT_DOOR);
    ASSERT_GE(door, 0);
    const MapEventData& in = village.events[static_cast<size_t>(door)];
    EXPECT_EQ(std::make_pair(in.x, in.y), std::make_pair(DEMO_DOOR_X, DEMO_DOOR_Y));
    ASSERT_EQ(in.pages.size(), 1u);
    EXPECT_EQ(in.pages[0].startKind, 3);  // walking against it
    // A sound, the door rattles (a short sideways shake), the screen darkens,
    // the transfer, the light comes back.
    EXPECT_EQ(Codes(in.pages[0].commands), (std::vector<int32_t>{140, 280, 151, 180, 130, 151, -1}));
    EXPECT_EQ(in.pages[0].commands[1].intArgs, (std::vector<int32_t>{280, 0x132, 12}));
    const EventCommand& transfer = in.pages[0].commands[4];
    EXPECT_EQ(transfer.intArgs, (std::vector<int32_t>{130, -1, DEMO_HOUSE_DOOR_X, DEMO_HOUSE_HEIGHT - 2,
                                                      DEMO_HOUSE_MAP, 0}));

    ASSERT_EQ(house.header.width, DEMO_HOUSE_WIDTH);
    ASSERT_EQ(house.header.height, DEMO_HOUSE_HEIGHT);
    ASSERT_EQ(house.events.size(), 1u);
    const MapEventData& out = house.events[0];
    EXPECT_EQ(std::make_pair(out.x, out.y), std::make_pair(DEMO_HOUSE_DOOR_X, DEMO_HOUSE_HEIGHT - 1));
    const std::vector<EventCommand>& back = out.pages.at(0).commands;
    EXPECT_EQ(Codes(Spoken(back)), (std::vector<int32_t>{140, 130, 151, 180, 101, -1}));
    EXPECT_EQ(back[1].intArgs, (std::vector<int32_t>{130, -1, DEMO_DOOR_X, DEMO_DOOR_Y + 1, 0, 1 << 4}));
}

TEST_F(DemoGameTest, EveryImageTheGameNamesIsWritten) {
    const std::vector<std::pair<std::string, int>> cursors = {
        {DEMO_KEY_CURSOR_IMAGE, DEMO_KEY_CURSOR_FRAMES},
        {DEMO_CHOICE_CURSOR_IMAGE, 3 * DEMO_CHOICE_CURSOR_FRAMES},
        {DEMO_WINDOW_SKIN_IMAGE, 3},
        {DEMO_WATER_IMAGE, 5},
        {DEMO_PATH_IMAGE, 5},
        {DEMO_HERO_IMAGE, 4},
        {DEMO_TITLE_IMAGE, 1},
    };
    for (const auto& [file, rows] : cursors) {
        SCOPED_TRACE(file);
        int w = 0, h = 0;
        ASSERT_TRUE(PngSize(Full(file), &w, &h));
        EXPECT_GT(h, 0);
        EXPECT_EQ(h % rows, 0);
    }
    for (int n = 1; n <= DEMO_ICON_COUNT; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "BasicData/icon%03d.png", n);
        int w = 0, h = 0;
        EXPECT_TRUE(PngSize(Full(name), &w, &h)) << name;
    }
}

TEST(DemoGame, AFolderThatCannotBeWrittenIsAnError) {
    std::string error;
    EXPECT_FALSE(Demo_WriteGame("/proc/vorn-no-such-place/demo", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
