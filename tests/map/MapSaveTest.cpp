/*
 * Checks that the map's save section written by WriteSave reads back through ReadSave, both into
 * the live game (true) and into a separate snapshot (false). Each round trip installs a small
 * written map, changes it the way play does, captures the bytes with SaveSection and feeds them
 * back through ReadAs at a format version. The copy is then compared field by field with
 * ExpectSameMapSection. OldSection builds sections by hand for older versions, truncated images
 * and hostile sizes and counts, and these must end with g_SaveOverrun set. TearDown puts the save
 * globals back to the current format so one test's reads do not reach the next.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MapTestSupport.h"
#include "SaveSectionSupport.h"
#include "catalog/MessageCatalog.h"
#include "data/ReadBudget.h"
#include "map/CharacterSave.h"
#include "support/PeakMemory.h"

namespace {

class MapSaveTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        // The no-layers flag is cleared here so a test that reads a section without layers sees
        // only its own read.
        g_SaveHadNoLayers = 0;
    }
    void TearDown() override {
        g_SaveVersion = SAVE_FORMAT_VERSION;
        g_SaveStringsUtf8 = 1;
        g_SaveHadNoLayers = 0;
        Save_BeginWrite(false);
        MapTest::TearDown();
    }

    // A 3 x 2 map on tile set 1 whose events are numbered from 0, named "ev" plus the number and
    // placed at (i, 1); the names show whether pages come back from the map file.
    static MapData MapWithEvents(int events) {
        MapData m = EmptyMap(3, 2, 1);
        for (int i = 0; i < events; ++i) {
            MapEventData e;
            e.id = i;
            e.name = "ev" + std::to_string(i);
            e.x = i;
            e.y = 1;
            m.events.push_back(e);
        }
        return m;
    }
    // Tile set 0 is empty; tile set 1 blocks chip 33 on all sides, marks chip 40 with 0x80 and
    // names "base.png", so switching away from it shows in both flags and image.
    static std::vector<TileSetData> TileSets() {
        TileSetData second = TileSet({{33, 0x0F}, {40, 0x80}});
        second.imageFiles[0] = "base.png";
        return {TileSet({}), second};
    }
    // The live map changed the way play changes it.
    static void Play() {
        // Every field the section carries gets a value unlike the setup: a negative display y, a
        // changed chip and auto tile, the first and last of the 31 auto-tile names, and one flag
        // changed and one appended so the list outgrows the tile set's 64.
        g_Map.displayX = 40;
        g_Map.displayY = -8;
        g_Map.mapData.layers[0][2][1] = Chip(40);
        g_Map.mapData.layers[2][0][0] = AutoTile(3);
        g_Map.baseChipImage = "other.png";
        g_Map.autoTileImages[0] = "auto1.png";
        g_Map.autoTileImages[30] = "auto31.png";
        g_Map.tileFlags[33] = 0x10;
        g_Map.tileFlags.push_back(0x200);
        // k gives the eleven zoom and view fields the distinct values 100 to 110, so two fields
        // read in swapped order fail the comparison.
        int k = 0;
        for (auto* f : {&g_Map.zoomCenterX, &g_Map.zoomStartCenterX, &g_Map.zoomCenterY, &g_Map.zoomStartCenterY,
                        &g_Map.zoomPercent, &g_Map.zoomStartPercent, &g_Map.zoomFrames, &g_Map.zoomFramesLeft,
                        &g_Map.viewCenterX, &g_Map.viewCenterY, &g_Map.viewZoomPercent}) {
            *f = 100 + k++;
        }
        // Each event gets character state that depends on its index, so events read back in the
        // wrong order do not match.
        for (size_t i = 0; i < g_Map.events.size(); ++i) FillCharacter(g_Map.events[i], static_cast<int>(i));
    }
    static std::vector<uint8_t> Image(const Game_Map& map) {
        return SaveSection([&] { map.WriteSave(); });
    }

    // Counts how often the text occurs in the error log of the current folder; each search
    // restarts one byte after the last hit.
    static int ReportsHolding(const std::string& text) {
        std::ifstream in("Game_ErrorLog.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string log = ss.str();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    static std::string FewerEventsWarning() {
        return Msg_Translate("このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります");
    }
};

// Events are compared only in their saved character state; their pages are not part of the
// section.
void ExpectSameMapSection(const Game_Map& a, const Game_Map& b) {
    EXPECT_EQ(a.mapId, b.mapId);
    EXPECT_EQ(a.displayX, b.displayX);
    EXPECT_EQ(a.displayY, b.displayY);
    EXPECT_EQ(a.mapData.header.width, b.mapData.header.width);
    EXPECT_EQ(a.mapData.header.height, b.mapData.header.height);
    EXPECT_EQ(a.mapData.layers, b.mapData.layers);
    EXPECT_EQ(a.baseChipImage, b.baseChipImage);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(a.autoTileImages[i], b.autoTileImages[i]) << i;
    EXPECT_EQ(a.tileFlags, b.tileFlags);
    ASSERT_EQ(a.events.size(), b.events.size());
    for (size_t i = 0; i < a.events.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameSavedCharacter(a.events[i], b.events[i]);
    }
    EXPECT_EQ(a.zoomCenterX, b.zoomCenterX);
    EXPECT_EQ(a.zoomStartCenterX, b.zoomStartCenterX);
    EXPECT_EQ(a.zoomCenterY, b.zoomCenterY);
    EXPECT_EQ(a.zoomStartCenterY, b.zoomStartCenterY);
    EXPECT_EQ(a.zoomPercent, b.zoomPercent);
    EXPECT_EQ(a.zoomStartPercent, b.zoomStartPercent);
    EXPECT_EQ(a.zoomFrames, b.zoomFrames);
    EXPECT_EQ(a.zoomFramesLeft, b.zoomFramesLeft);
    EXPECT_EQ(a.viewCenterX, b.viewCenterX);
    EXPECT_EQ(a.viewCenterY, b.viewCenterY);
    EXPECT_EQ(a.viewZoomPercent, b.viewZoomPercent);
    EXPECT_EQ(a.reservedInts, b.reservedInts);
}

TEST_F(MapSaveTest, TheMapRoundTripsIntoTheLiveGameAndIntoASnapshot) {
    ASSERT_TRUE(Install(MapWithEvents(2), TileSets()));
    Play();
    // The copy keeps the played state for comparison after g_Map is reset.
    const Game_Map before = g_Map;
    const std::vector<uint8_t> image = Image(g_Map);

    g_Map = Game_Map();
    // The reset map gets its tile sets back before reading, since the read resolves images and
    // flags through them.
    g_Map.tileSets = TileSets();
    ReadAs(image, 140);
    ASSERT_TRUE(g_Map.ReadSave(true));
    // Zero bytes left shows the reader took exactly what the writer wrote.
    EXPECT_EQ(Save_BytesLeft(), 0);
    ExpectSameMapSection(g_Map, before);
    // The events' pages come from the map file again.
    EXPECT_EQ(g_Map.events[1].data.name, "ev1");
    EXPECT_EQ(g_SaveHadNoLayers, 0);

    // A snapshot read fills a separate Game_Map from the bytes alone and must log no warning.
    Game_Map snapshot;
    ReadAs(image, 140);
    ASSERT_TRUE(snapshot.ReadSave(false));
    ExpectSameMapSection(snapshot, before);
    EXPECT_EQ(ReportsHolding(FewerEventsWarning()), 0);
}

// A tile set changed in play (command 241) and a chip attribute changed after
// it (240) come back with the save, over the map's own tile set.
TEST_F(MapSaveTest, AChangedTileSetAndAttributeComeBackWithTheSave) {
    ASSERT_TRUE(Install(MapWithEvents(1), TileSets()));
    ASSERT_TRUE(g_Map.ChangeTileSet(0));
    g_Map.autoTileImages[4] = "water.png";
    g_Map.SetChipAttribute(34, 0x0F);
    const Game_Map before = g_Map;
    const std::vector<uint8_t> image = Image(g_Map);

    g_Map = Game_Map();
    g_Map.tileSets = TileSets();
    ReadAs(image, 140);
    ASSERT_TRUE(g_Map.ReadSave(true));
    // The base image comes from the changed-to tile set 0, not from the map's own tile set 1 with
    // "base.png".
    EXPECT_EQ(g_Map.baseChipImage, TileSets()[0].imageFiles[0]);
    EXPECT_NE(g_Map.baseChipImage, "base.png");
    EXPECT_EQ(g_Map.autoTileImages[4], "water.png");
    EXPECT_EQ(g_Map.tileFlags[34], 0x0F);
    // Tile set 1 gives chip 33 the value 0x0F, so 0 here shows the flags came from the save.
    EXPECT_EQ(g_Map.tileFlags[33], 0);  // tile set 1 would block it
    ExpectSameMapSection(g_Map, before);
}

TEST_F(MapSaveTest, LayersLeftOutAreOneMinusOne) {
    ASSERT_TRUE(Install(MapWithEvents(1), TileSets()));
    Play();
    const size_t full = Image(g_Map).size();
    g_Screen.skipMapLayersInSave = 1;
    const std::vector<uint8_t> image = Image(g_Map);
    // 3 layers of 3 x 2 cells give way to one int32.
    EXPECT_EQ(image.size(), full - 3 * 3 * 2 * 4 + 4);
    // After id, two display ints, width and height (20 bytes), the layer data is replaced by the
    // marker -1.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 20, image.begin() + 24), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    Game_Map snapshot;
    ReadAs(image, 140);
    ASSERT_TRUE(snapshot.ReadSave(false));
    EXPECT_EQ(Save_BytesLeft(), 0);
    EXPECT_EQ(g_SaveHadNoLayers, 1);
    EXPECT_EQ(snapshot.mapData.header.width, 3);
    // Without layers in the save the snapshot still gets three 3 x 2 layers, all zero.
    EXPECT_EQ(snapshot.mapData.layers[2], std::vector<std::vector<int32_t>>(3, std::vector<int32_t>(2, 0)));
    // The event data after the marker still reads back.
    EXPECT_EQ(snapshot.events[0].x, g_Map.events[0].x);
}

TEST_F(MapSaveTest, AMapWithFewerEventsThanSavedWarnsOnlyTheLiveGame) {
    ASSERT_TRUE(Install(MapWithEvents(3), TileSets()));
    Play();
    const std::vector<uint8_t> image = Image(g_Map);
    const Game_Event third = g_Map.events[2];
    // The map is edited down to one event after the save.
    ASSERT_TRUE(Install(MapWithEvents(1), TileSets()));

    ReadAs(image, 140);
    ASSERT_TRUE(g_Map.ReadSave(true));
    ASSERT_EQ(g_Map.events.size(), 3u);
    ExpectSameSavedCharacter(g_Map.events[2], third);
    // The live read keeps all three saved events and logs the warning once.
    EXPECT_EQ(ReportsHolding(FewerEventsWarning()), 1);

    Game_Map snapshot;
    ReadAs(image, 140);
    ASSERT_TRUE(snapshot.ReadSave(false));
    EXPECT_EQ(snapshot.events.size(), 3u);
    // The count stays at one: the snapshot read adds no warning.
    EXPECT_EQ(ReportsHolding(FewerEventsWarning()), 1);
}

// A map section as older formats laid it down: a 2 x 1 map, the base image,
// the auto-tile names of the format, the given tile flags, no events, the zoom
// from 114 and no reserved values.
std::vector<uint8_t> OldSection(int version, const std::vector<int32_t>& flags) {
    return SaveSection([&] {
        // Map id 1, display x 8 and display y 12.
        Save_WriteInt(1);
        Save_WriteInt(8);
        Save_WriteInt(12);
        // From version 105 the section carries width 2, height 1 and the six cells of three 2 x 1
        // layers, valued 1 to 6.
        if (version >= 105) {
            Save_WriteInt(2);
            Save_WriteInt(1);
            for (int32_t cell = 1; cell <= 6; ++cell) Save_WriteInt(cell);
        }
        Save_WriteText("b.png", 4);
        // Seven auto-tile names below 115, fifteen from 115 to 137 and 31 from 138.
        const int names = version < 115 ? 7 : version < 138 ? 15 : 31;
        for (int i = 0; i < names; ++i) Save_WriteText("n" + std::to_string(i), 4);
        Save_WriteInt(static_cast<int32_t>(flags.size()));
        for (int32_t f : flags) {
            // Up to version 99 each flag is a single byte; later versions write an int32.
            if (version <= 99) Save_WriteByte(static_cast<uint8_t>(f));
            else Save_WriteInt(f);
        }
        // An event count of zero.
        Save_WriteInt(0);
        // From 114 the eleven zoom and view ints, valued 70 to 80.
        if (version >= 114) {
            for (int i = 0; i < 11; ++i) Save_WriteInt(70 + i);
        }
        // A reserved-value count of zero.
        Save_WriteInt(0);
    });
}

TEST_F(MapSaveTest, OlderFormatsLoadWithWhatTheyLack) {
    std::vector<int32_t> twenty;
    for (int32_t i = 1; i <= 20; ++i) twenty.push_back(i);
    // For version 137 the expected list keeps the first 16 flags, then has 16 zeros, then flags 17
    // to 20: 36 entries.
    std::vector<int32_t> widened(twenty.begin(), twenty.begin() + 16);
    widened.insert(widened.end(), 16, 0);
    widened.insert(widened.end(), twenty.begin() + 16, twenty.end());
    // Below 115 the read flags give way to tile set 1's own, the set the snapshot's header names.
    const std::vector<int32_t> tileSetFlags = TileSets()[1].chipFlags;
    struct Case {
        int version;
        std::vector<int32_t> flags;
        std::vector<int32_t> expectFlags;
        int namesRead;
        bool layers, zoom;
    } cases[] = {
        {140, twenty, twenty, 31, true, true},
        {138, {1, 2, 3}, {1, 2, 3}, 31, true, true},
        {137, twenty, widened, 15, true, true},
        {115, {5}, {5}, 15, true, true},
        // Below 115 the tile set's own flags win.
        {114, twenty, tileSetFlags, 7, true, true},
        {113, {5}, tileSetFlags, 7, true, false},
        {104, {5}, tileSetFlags, 7, false, false},
        {99, {7, 200}, tileSetFlags, 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Game_Map snapshot;
        snapshot.tileSets = TileSets();
        // The preset cell 77, "kept" names and zoomFrames -5 show which fields an older format
        // leaves untouched.
        snapshot.mapData.header.tileSet = 1;
        snapshot.mapData.layers[0][0][0] = 77;
        snapshot.autoTileImages.fill("kept");
        snapshot.zoomFrames = -5;
        ReadAs(OldSection(c.version, c.flags), c.version);
        ASSERT_TRUE(snapshot.ReadSave(false));
        EXPECT_EQ(Save_BytesLeft(), 0);
        EXPECT_EQ(snapshot.displayY, 12);
        EXPECT_EQ(snapshot.baseChipImage, "b.png");
        // The last name read is "n" plus namesRead minus one; when fewer than 31 were read, the
        // next slot keeps its preset.
        EXPECT_EQ(snapshot.autoTileImages[static_cast<size_t>(c.namesRead - 1)], "n" + std::to_string(c.namesRead - 1));
        if (c.namesRead < 31) {
            EXPECT_EQ(snapshot.autoTileImages[static_cast<size_t>(c.namesRead)], "kept");
        }
        EXPECT_EQ(snapshot.tileFlags, c.expectFlags);
        EXPECT_EQ(snapshot.mapData.layers[0][0][0], c.layers ? 1 : 77);
        if (c.layers) {
            // The sixth and last written cell lands in layer 2 at x 1.
            EXPECT_EQ(snapshot.mapData.layers[2][1][0], 6);
        }
        // 76 is 70 plus 6: the seventh of the eleven ints belongs to zoomFrames.
        EXPECT_EQ(snapshot.zoomFrames, c.zoom ? 76 : -5);
    }
}

// reservedInts gets one value so the cuts also reach into the trailing reserved values.
TEST_F(MapSaveTest, ASectionCutAnywhereOverruns) {
    ASSERT_TRUE(Install(MapWithEvents(1), TileSets()));
    Play();
    g_Map.reservedInts = {4};
    const std::vector<uint8_t> image = Image(g_Map);
    // Every prefix shorter than the whole image must fail with an overrun, not read short data as
    // valid.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        ReadAs(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)), 140);
        Game_Map snapshot;
        EXPECT_FALSE(snapshot.ReadSave(false));
        EXPECT_EQ(g_SaveOverrun, 1);
    }
}

TEST_F(MapSaveTest, HostileSizesAndCountsAreDamageBeforeAnythingIsSized) {
    // Offsets in OldSection(140, {}): id 0, display 4 and 8, width 12, height
    // 16, six cells from 20; base image 44 (4 + 6), 31 names of 4 + 3 or 4 + 4
    // bytes from 54 (10 of them one digit), the flag count at 54 + 10 * 7 + 21 * 8.
    const std::vector<uint8_t> image = OldSection(140, {});
    // The flag count sits at 54 + 70 + 168 = 292; the event count follows at 296, and the reserved
    // count follows the eleven zoom ints at 296 + 4 + 44.
    const size_t flagCount = 54 + 10 * 7 + 21 * 8;
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"negative width", 12, -1},
        {"wide beyond any map", 12, MAP_MAX_SIDE + 1},
        {"negative height", 16, -5},
        {"cells beyond the image", 16, 1000},
        {"negative flag count", flagCount, -2},
        {"flag count beyond the image", flagCount, 1 << 28},
        {"event count beyond the image", flagCount + 4, 1000},
        {"negative event count", flagCount + 4, -1},
        {"reserved count beyond the image", flagCount + 8 + 44, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> changed = image;
        PutInt(changed, c.at, c.value);
        ReadAs(changed, 140);
        Game_Map snapshot;
        EXPECT_FALSE(snapshot.ReadSave(false));
        EXPECT_EQ(g_SaveOverrun, 1);
        // The width stays within 20, showing no hostile width was taken on before the failure.
        EXPECT_LE(snapshot.mapData.header.width, 20);
        EXPECT_TRUE(snapshot.events.empty());
        EXPECT_TRUE(snapshot.reservedInts.empty());
    }
    // A map without layers still sizes them, so its sides are bounded as well.
    std::vector<uint8_t> noLayers = image;
    // Sides of 65536 with the no-layers marker would still call for 65536 x 65536 cells per layer,
    // so they must be refused too.
    PutInt(noLayers, 12, 1 << 16);
    PutInt(noLayers, 16, 1 << 16);
    PutInt(noLayers, 20, -1);
    ReadAs(noLayers, 140);
    Game_Map snapshot;
    EXPECT_FALSE(snapshot.ReadSave(false));
    EXPECT_EQ(g_SaveOverrun, 1);
}

// An event count that the bytes left can hold at an event's smallest size,
// but whose events would take more memory than a save of this size may build:
// refused before the list is sized.
TEST_F(MapSaveTest, EventCountsPastTheMemoryBudgetAreDamage) {
    std::vector<uint8_t> image = OldSection(140, {});
    const size_t eventCountAt = 54 + 10 * 7 + 21 * 8 + 4;
    // One event more than READ_BUDGET_MAX_BYTES holds as Game_Event objects.
    const int64_t events = READ_BUDGET_MAX_BYTES / static_cast<int64_t>(sizeof(Game_Event)) + 1;
    PutInt(image, eventCountAt, static_cast<int32_t>(events));
    // The image is padded so each event has its smallest saved size in bytes, so the byte count
    // alone cannot refuse the count.
    image.resize(image.size() + static_cast<size_t>(events * CHARACTER_SAVE_MIN_BYTES), 0);
    const int64_t size = static_cast<int64_t>(image.size());
    ReadAs(std::move(image), 140);
    Game_Map snapshot;
    PeakMemory_Start();
    EXPECT_FALSE(snapshot.ReadSave(false));
    const int64_t peak = PeakMemory_Stop();
    EXPECT_EQ(g_SaveOverrun, 1);
    EXPECT_TRUE(snapshot.events.empty());
    // Where peak memory is counted it must stay under a quarter of the budget for this image size,
    // showing the event list was never sized.
    if (PeakMemory_Counted()) {
        EXPECT_LT(peak, Read_MemoryBudget(size) / 4) << "peak " << (peak >> 20) << " MiB";
    }
}

}  // namespace
