/*
 * Checks the exact text printed by the inspect functions for common events, a map and tile sets
 * written into the fixture's temporary game folder.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "GameFolderFixture.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"
#include "writer/InspectEvents.h"
#include "writer/MapWriter.h"
#include "writer/TileSetWriter.h"

namespace {

class InspectTest : public GameFolderTest {
protected:
    // Runs a printer into an open_memstream stream. The stream is closed before buf and len are
    // read, because they are only brought up to date on flush or close. The buffer is then freed.
    std::string Capture(bool (*print)(std::FILE*), bool& ok) {
        char* buf = nullptr;
        size_t len = 0;
        std::FILE* f = open_memstream(&buf, &len);
        ok = print(f);
        std::fclose(f);
        std::string s(buf, len);
        std::free(buf);
        return s;
    }
};

TEST_F(InspectTest, ListsCommonEventsMapsAndTileSets) {
    std::vector<CommonEventData> list(2);
    list[0].name = "Start";
    // Trigger 0x21 prints as "auto". The second event keeps its default trigger, which prints as
    // "called".
    list[0].trigger = 0x21;
    list[0].commands = {Writer_MakeCommand({101}), Writer_MakeCommand({0})};
    Put("BasicData/CommonEvent.dat", Writer_CommonEventFile(list));
    bool ok = false;
    EXPECT_EQ(Capture(Inspect_PrintCommonEvents, ok),
              "Common events: 2\n  0 \"Start\" auto, 2 commands\n  1 \"\" called, 1 commands\n");
    EXPECT_TRUE(ok);

    MapData m;
    m.header.name = "Field";
    m.events.resize(1);
    m.events[0].id = 4;
    m.events[0].name = "Door";
    Put("Map/field.mps", Writer_MapFile(m));
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    // This printer takes the stream and a map path, so it cannot go through Capture and is
    // captured by hand.
    EXPECT_TRUE(Inspect_PrintMap(f, "Map/field.mps"));
    std::fclose(f);
    EXPECT_EQ(std::string(buf, len),
              "Map Map/field.mps \"Field\": 20 x 15, tile set 0, 1 events\n  event 4 \"Door\" at (0, 0), 1 pages\n");
    std::free(buf);

    Put("BasicData/TileSetData.dat", Writer_TileSetFile({TileSetData{}}));
    EXPECT_EQ(Capture(Inspect_PrintTileSets, ok), "Tile sets: 1 (format level 4)\n  0 \"\" base image \"\"\n");
}

}  // namespace
