#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "writer/EventWriter.h"
#include "writer/DataFileSeal.h"
#include "writer/GameFolderWriter.h"
#include "writer/MapWriter.h"

// Writes the game folder of the scripted-walk run: the minimal game with a map
// of 5 x 3 tiles. The hero starts at the west end (tile 0, 1); a pressure plate
// at tile (2, 1) starts when the hero arrives on it and sets self variable 0
// of the sign at the east end (tile 4, 1). The sign's second page holds once
// that variable is 1: read with the confirm key, it ends the game. So the run
// ends early only when both the touch start and the confirm start happened.
//   vorn-make-walk FOLDER [FRAME_RATE]
namespace {

EventPageData Page(int trigger, std::vector<EventCommand> script) {
    EventPageData p;
    p.startKind = static_cast<uint8_t>(trigger);
    p.route.setting0 = 0;
    script.push_back(Writer_MakeCommand({EventCommand::CODE_END}));
    p.commands = std::move(script);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: vorn-make-walk FOLDER [FRAME_RATE]\n"
        "Writes the game of the scripted walk: a 5 x 3 map where stepping on the plate\n"
        "and then reading the sign at the east end ends the game. FRAME_RATE 1..60 (default 60).\n";
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    int rate = 60;
    if (argc >= 3) {
        char* end = nullptr;
        const long v = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || v < 1 || v > 60) argc = 0;  // refused below
        else rate = static_cast<int>(v);
    }
    if (argc < 2 || argc > 3 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    GameFolderPlan plan = Writer_DefaultGameFolder(rate);
    plan.mapWidth = 5;
    plan.mapHeight = 3;
    plan.startX = 0;
    plan.startY = 1;
    if (!Writer_WriteGameFolder(folder, plan)) {
        std::fprintf(stderr, "vorn-make-walk: could not write %s\n", folder.c_str());
        return 1;
    }

    constexpr int32_t kSignSelf0 = 1000000 + 1 * 10 + 0;  // self variable 0 of event 1
    EventPageData plate = Page(3, {Writer_MakeCommand({121, kSignSelf0, 1, 0, 0})});
    EventPageData signQuiet = Page(0, {});
    EventPageData signEnds = Page(0, {Writer_MakeCommand({175})});
    signEnds.condOps[0] = 0x21;       // =
    signEnds.condVars[0] = 1100000;   // the sign's own self variable 0
    signEnds.condValues[0] = 1;

    MapData map;
    map.header.width = plan.mapWidth;
    map.header.height = plan.mapHeight;
    map.InitLayers();
    map.events = {Writer_MakeEvent(0, 2, 1, {plate}), Writer_MakeEvent(1, 4, 1, {signQuiet, signEnds})};
    map.header.eventCount = static_cast<int32_t>(map.events.size());
    if (!Writer_WriteFile(folder + "MapData/Map000.mps", Writer_MapFile(map))) {
        std::fprintf(stderr, "vorn-make-walk: could not write the map\n");
        return 1;
    }
    return 0;
}
