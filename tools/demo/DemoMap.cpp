// The village map: its three tile layers from a drawn plan, and its people.
#include <array>
#include <string>

#include "demo/DemoGame.h"
#include "demo/DemoScript.h"
#include "demo/DemoTiles.h"
#include "writer/MapWriter.h"

namespace {

using namespace demo;

// One character per tile. Layer 0 is ground (grass, flowers, path, water),
// layer 1 what stands on it, layer 2 the tree tops that hide the people.
//   T tree  . grass  , flowers  " tall grass  = path  ~ water
//   r R W w D  a house: ridge, roof, window wall, wall, door
//   F f fence  o well  s sign  B barrel  C crate  L lamp  P flower pot
//   x bush  k rock  u stump
constexpr std::array<const char*, DEMO_MAP_HEIGHT> kPlan = {
    "TTTTTTTTTTTTTTTTTTTTTTTTT",
    "T..,....T.....,.......,.T",
    "T.rrrrr....L....rrrrr...T",
    "T.RRRRR.........RRRRR.x.T",
    "T.WwDwW..,......WwDwW...T",
    "T.B.=.C.........P.=.P...T",
    "T...===============.....T",
    "T.,.....o...=.L.......,.T",
    "T.x.........=...........T",
    "T.~~~~~.....=...FFFFFF..T",
    "T.~~~~~~....=...f,,.,f..T",
    "T.~~~~~~....=...f.,,.f..T",
    "T..~~~~.....=...f,..,f..T",
    "T...........=...FF.FFF..T",
    "T..T.....,.s=.......,...T",
    "T...........=......T....T",
    "T.u...T.....=.......k...T",
    "T.......,...=..T......,.T",
    "TTTTTTTTTTTTTTTTTTTTTTTTT",
};

char PlanAt(int x, int y) {
    if (x < 0 || y < 0 || x >= DEMO_MAP_WIDTH || y >= DEMO_MAP_HEIGHT) return '\0';
    return kPlan[static_cast<size_t>(y)][x];
}

bool IsHouse(char c) { return c == 'r' || c == 'R' || c == 'W' || c == 'w' || c == 'D'; }

// The quarter code of an auto tile at (x, y) whose run is made of `kind` cells;
// the outside of the map counts as joined, as the editor does it.
int PieceCode(int x, int y, char kind) {
    auto joins = [&](int dx, int dy) {
        const char c = PlanAt(x + dx, y + dy);
        return c == '\0' || c == kind;
    };
    auto digit = [&](bool vertical, bool horizontal, bool diagonal) {
        if (vertical && horizontal) return diagonal ? 4 : 3;
        if (vertical) return 1;
        return horizontal ? 2 : 0;
    };
    const bool t = joins(0, -1), b = joins(0, 1), l = joins(-1, 0), r = joins(1, 0);
    return digit(t, l, joins(-1, -1)) * 1000 + digit(t, r, joins(1, -1)) * 100 + digit(b, l, joins(-1, 1)) * 10 +
           digit(b, r, joins(1, 1));
}

// The house tile at (x, y): the end pieces of each row where the house row ends.
int HouseTile(int x, int y) {
    const char c = PlanAt(x, y);
    const bool left = !IsHouse(PlanAt(x - 1, y)), right = !IsHouse(PlanAt(x + 1, y));
    switch (c) {
    case 'r': return left ? RIDGE_LEFT : right ? RIDGE_RIGHT : RIDGE_MID;
    case 'R': return left ? ROOF_LEFT : right ? ROOF_RIGHT : ROOF_MID;
    case 'W': return WALL_WINDOW;
    case 'D': return DOOR;
    default: return WALL;
    }
}

void FillLayers(MapData& map) {
    map.InitLayers();
    auto& ground = map.layers[0];
    auto& things = map.layers[1];
    auto& above = map.layers[2];
    for (int y = 0; y < DEMO_MAP_HEIGHT; ++y) {
        for (int x = 0; x < DEMO_MAP_WIDTH; ++x) {
            const char c = PlanAt(x, y);
            int32_t g = GRASS;
            int32_t t = MAP_EMPTY_CELL;
            switch (c) {
            case ',': g = FLOWERS; break;
            case '"': g = TALL_GRASS; break;
            case '=': g = AutoCell(AUTO_PATH, PieceCode(x, y, '=')); break;
            case '~': g = AutoCell(AUTO_WATER, PieceCode(x, y, '~')); break;
            case 'T':
                t = TRUNK;
                if (y > 0) above[x][y - 1] = TREE_TOP;
                break;
            case 'F': t = FENCE_H; break;
            case 'f': t = FENCE_V; break;
            case 'o': t = WELL; break;
            case 's': t = SIGN; break;
            case 'B': t = BARREL; break;
            case 'C': t = CRATE; break;
            case 'L': t = LAMP; break;
            case 'P': t = FLOWER_POT; g = STONE; break;
            case 'x': t = BUSH; break;
            case 'k': t = ROCK; break;
            case 'u': t = STUMP; break;
            default:
                if (IsHouse(c)) t = HouseTile(x, y);
                break;
            }
            ground[x][y] = g;
            things[x][y] = t;
        }
    }
}

// A page of a villager who stands still, faces down and talks on confirm.
EventPageData Villager(const std::string& graphic, std::vector<EventCommand> commands) {
    EventPageData page;
    page.graphicFile = graphic;
    page.direction = 2;
    page.pattern = 1;
    page.startKind = 0;   // the hero presses confirm facing it
    page.route.setting0 = 0;  // stands in place
    page.route.pageFlags = 0x02;  // walks in step, rests while still
    page.commands = std::move(commands);
    return page;
}

MapEventData Event(int id, const std::string& name, int x, int y, std::vector<EventPageData> pages) {
    return Writer_MakeEvent(id, x, y, std::move(pages), name);
}

// A page condition: coded value `variable` compared by `op` (0 >, 1 >=, 2 =)
// with the plain number `value`.
void Condition(EventPageData& page, int slot, int32_t variable, int op, int32_t value) {
    page.condOps[slot] = static_cast<uint8_t>(0x01 | (op << 4));
    page.condVars[slot] = variable;
    page.condValues[slot] = value;
}

// Map self variable 0 of the event that owns the page (in page conditions) and
// of the running event (in scripts).
constexpr int32_t OWN_SELF_0_CONDITION = 1000000;
constexpr int32_t OWN_SELF_0_SCRIPT = 1100000;
// System strings 11 and 12: the graphics of followers 1 and 2.
constexpr int32_t FOLLOWER_1_GRAPHIC = 9900011;
constexpr int32_t FOLLOWER_2_GRAPHIC = 9900012;
// System variables 17..19: the choice window's confirm, cursor and cancel sounds.
constexpr int32_t CHOICE_CONFIRM_SOUND = 9000017;
constexpr int32_t CHOICE_CURSOR_SOUND = 9000018;
constexpr int32_t CHOICE_CANCEL_SOUND = 9000019;
// System database type 8, item 0 of data n: a character graphic file name.
constexpr int32_t CharacterFileCell(int n) { return 1300000000 + 8 * 1000000 + n * 100; }

// The title screen's pictures, back to front.
constexpr int32_t TITLE_BACKDROP = 100, TITLE_NAME = 101, TITLE_WINDOW = 102, TITLE_START = 103;
// Flora's movie of her flowers.
constexpr int32_t FLORA_CLIP = 10;
// Key input: the confirm and cancel keys, read as 10 and 11.
constexpr int32_t CONFIRM_KEY = 0x10;
constexpr int32_t CANCEL_KEY = 0x20;
constexpr int32_t CANCEL_PRESSED = 11;
// The one save slot of the demo (Save/SaveData01.sav).
constexpr int32_t DEMO_SAVE_SLOT = 1;

MapEventData PartyEvent() {
    // Starts by itself once: the title screen (pictures) waits for the confirm
    // key (a new journey) or the cancel key (the saved one), then the two
    // companions join, and the second page (which does nothing) takes over
    // for good. A saved journey replaces all of that once the frame ends;
    // without one, cancel starts a new journey too.
    EventPageData join;
    join.startKind = 1;
    join.commands = Script()
                        // In test play the debug window traces the name's
                        // picture, its delayed glide included.
                        .DebugText("PictureWatch:ON=101")
                        .ShowImage(TITLE_BACKDROP, DEMO_TITLE_IMAGE, 0, 0, 0)
                        .ShowText(TITLE_NAME, "\\f[40]\\c[2]Vorn Village", 320, 110, 1)
                        // The name rests a moment, then glides down.
                        .MovePicture(TITLE_NAME, 320, 150, 45, 20)
                        .ShowWindow(TITLE_WINDOW, DEMO_WINDOW_SKIN_IMAGE, 320, 446, 340, 40, 1)
                        .ShowText(TITLE_START, "Z: Start    X: Continue", 320, 446, 1)
                        // The start line turns gold and back to white, over and over.
                        .PictureEffect(TITLE_START, TITLE_START, 5, 0, -30, -100, 40)
                        .DebugText("Title screen: pictures 100 to 103 shown")
                        .WaitForKey(DEMO_TITLE_KEY_VARIABLE, CONFIRM_KEY | CANCEL_KEY)
                        .ErasePictures(TITLE_BACKDROP, TITLE_START, 0)
                        .DebugText("Title closed: the party sets out")
                        .SetText(FOLLOWER_1_GRAPHIC, CharacterFileCell(0))
                        .SetText(FOLLOWER_2_GRAPHIC, CharacterFileCell(1))
                        .SetInt(CHOICE_CONFIRM_SOUND, 0)
                        .SetInt(CHOICE_CURSOR_SOUND, 1)
                        .SetInt(CHOICE_CANCEL_SOUND, 2)
                        .SetInt(OWN_SELF_0_SCRIPT, 1)
                        .BranchOnValues(DEMO_TITLE_KEY_VARIABLE, {CANCEL_PRESSED})
                        .Case(1)
                        .In()
                        .LoadGame(DEMO_SAVE_SLOT)
                        .Out()
                        .BranchEnd()
                        .Close();
    EventPageData rest;
    Condition(rest, 0, OWN_SELF_0_CONDITION, 2, 1);
    rest.commands = Script().Close();
    return Event(DEMO_EVENT_PARTY, "Party", 23, 17, {join, rest});
}

const char* const kElder = "\\E\\c[1]Elder Oren\\c[0]: ";

MapEventData ElderEvent() {
    EventPageData ask = Villager("CharaChip/Elder.png",
                                 Script()
                                     .Message(std::string(kElder) +
                                              "Welcome to \\c[2]Vorn Village\\c[0], traveller! \\i[2]\n"
                                              "Our well gives the sweetest water in the land.")
                                     .Message(std::string(kElder) + "Tell me, do you like our little village?")
                                     .Choices({"Yes, it is lovely!", "Not really..."}, 3)
                                     .Case(2)
                                     .In()
                                     .SetInt(DEMO_ANSWER_VARIABLE, 1)
                                     .Message(std::string(kElder) + "Ho ho! That warms an old heart. \\i[1]")
                                     .Out()
                                     .Case(3)
                                     .In()
                                     .SetInt(DEMO_ANSWER_VARIABLE, 2)
                                     .Message(std::string(kElder) + "Hmm... Flora's flowers may change your mind.")
                                     .Out()
                                     .BranchEnd()
                                     .Close());
    // Once answered, he remembers it (the variable keeps the answer).
    EventPageData remember = Villager(
        "CharaChip/Elder.png",
        Script()
            .BranchOnValues(DEMO_ANSWER_VARIABLE, {1, 2})
            .Case(1)
            .In()
            .Message(std::string(kElder) + "You told me you like it here (answer \\c[3]\\v[1]\\c[0]). \\i[1]")
            .Out()
            .Case(2)
            .In()
            .Message(std::string(kElder) + "Still not fond of us (answer \\c[3]\\v[1]\\c[0])? Walk around a bit!")
            .Out()
            .BranchEnd()
            .Close());
    Condition(remember, 0, DEMO_ANSWER_VARIABLE, 1, 1);
    return Event(DEMO_EVENT_ELDER, "Elder", DEMO_ELDER_X, DEMO_ELDER_Y, {ask, remember});
}

MapEventData FloraEvent() {
    const std::string who = "\\E\\c[4]Flora\\c[0]: ";
    return Event(DEMO_EVENT_FLORA, "Flora", 9, 13,
                 {Villager("CharaChip/Flora.png",
                           Script()
                               // Her flowers' colours in turn, a little movie at the top right.
                               .ShowImage(FLORA_CLIP, DEMO_GARDEN_MOVIE_FILE, 560, 16, 0)
                               .Message(who + "I grow \\c[2]red\\c[0], \\c[5]yellow\\c[0] and \\c[6]blue\\c[0] "
                                              "flowers! \\i[1]\\i[2]\nThe garden to the east is mine.")
                               .Message(who + "Press the \\c[5]sub key\\c[0] (Shift or C) anywhere for a tip. "
                                              "\\i[4]")
                               // A path from the main road to the gap in the garden fence.
                               .PaintChips(0, 13, 14, 6, 1, AUTO_PATH)
                               .PaintChips(0, 18, 13, 1, 1, AUTO_PATH)
                               // Shown again, the movie starts over from red.
                               .ShowImage(FLORA_CLIP, DEMO_GARDEN_MOVIE_FILE, 560, 16, 0)
                               .Message(who + "There: a little \\c[3]path\\c[0] to my garden, just for you!")
                               .ErasePictures(FLORA_CLIP, FLORA_CLIP, 0)
                               .Close())});
}

MapEventData GuardEvent() {
    return Event(DEMO_EVENT_GUARD, "Guard", 20, 14,
                 {Villager("CharaChip/Guard.png",
                           Script()
                               .Message("\\E\\c[7]Guard Hale\\c[0]: All quiet today. \\i[3]\n"
                                        "I watch Flora's garden for a coin a day.")
                               // User database: Items, data 0 (Coin), item 0 (count).
                               .DatabaseWrite(2, 0, 0, 0, 1, 1)
                               .DatabaseRead(2, 0, 0, 0, DEMO_COIN_VARIABLE)
                               .Message("\\E\\c[7]Guard Hale\\c[0]: Coins from Flora so far: "
                                        "\\c[3]\\v[3]\\c[0].")
                               .Close())});
}

// System string 54: the text of the latest report that showed its box.
constexpr int32_t SYSTEM_STRING_LATEST_REPORT = 9900054;

MapEventData SignEvent() {
    EventPageData page;
    page.startKind = 0;
    page.commands = Script()
                        .Message("\\E\\c[5]~ Vorn Village ~\\c[0]\n"
                                 "North: the elder's square.  West: the pond.  East: the garden.")
                        // The sign is the village's save point.
                        .Choices({"Save the journey", "Walk on"}, 3)
                        .Case(2)
                        .In()
                        // A save that fails shows its report, which becomes the latest
                        // report's text (system string 54): a text that changed over the
                        // save tells the sign it failed. The sign saves from two lines in
                        // turn, moving on after a failure, so a second failure of the same
                        // kind still reads as a change (the report names the line).
                        .SetText(DEMO_REPORT_BEFORE_SAVE, SYSTEM_STRING_LATEST_REPORT)
                        .BranchOnValues(DEMO_SAVE_LINE_VARIABLE, {0, 1})
                        .Case(1)
                        .In()
                        .SaveGame(DEMO_SAVE_SLOT)
                        .Out()
                        .Case(2)
                        .In()
                        .SaveGame(DEMO_SAVE_SLOT)
                        .Out()
                        .BranchEnd()
                        .BranchOnTextChange(SYSTEM_STRING_LATEST_REPORT, DEMO_REPORT_BEFORE_SAVE)
                        .Case(1)
                        .In()
                        .BranchOnValues(DEMO_SAVE_LINE_VARIABLE, {0, 1})
                        .Case(1)
                        .In()
                        .SetInt(DEMO_SAVE_LINE_VARIABLE, 1)
                        .Out()
                        .Case(2)
                        .In()
                        .SetInt(DEMO_SAVE_LINE_VARIABLE, 0)
                        .Out()
                        .BranchEnd()
                        .Message("The sign could not keep your journey:\nthe note before this one says why.")
                        .Out()
                        .Case(2)
                        .In()
                        .Message("Your journey is written on the sign.\n(X on the title screen continues it.)")
                        .Out()
                        .BranchEnd()
                        .Out()
                        .BranchEnd()
                        .Close();
    return Event(DEMO_EVENT_SIGN, "Sign", 11, 14, {page});
}

// An invisible event on a door tile, started when the hero walks against it.
EventPageData DoorPage(std::vector<EventCommand> commands) {
    EventPageData page;
    page.startKind = 3;  // the hero touches it
    page.commands = std::move(commands);
    return page;
}

MapEventData VillageDoorEvent() {
    // Into the house: the stiff door rattles as it gives, the screen darkens,
    // the party moves, the light comes back.
    return Event(DEMO_EVENT_DOOR, "House door", DEMO_DOOR_X, DEMO_DOOR_Y,
                 {DoorPage(Script()
                               .PlaySE(1)
                               .Shake(true, 2, 3, 12)
                               .Tint(0, 0, 0, 15)
                               .Wait(15)
                               .Transfer(DEMO_HOUSE_MAP, DEMO_HOUSE_DOOR_X, DEMO_HOUSE_HEIGHT - 2)
                               .Tint(100, 100, 100, 15)
                               .Close())});
}

MapEventData HouseDoorEvent() {
    // Back out, the indoor view fading into the village, where dusk has come.
    return Event(0, "Way out", DEMO_HOUSE_DOOR_X, DEMO_HOUSE_HEIGHT - 1,
                 {DoorPage(Script()
                               .PlaySE(1)
                               .Transfer(0, DEMO_DOOR_X, DEMO_DOOR_Y + 1, 1)
                               .Tint(100, 72, 52, 90)
                               .Wait(90)
                               .Message("\\E\\c[1]Dusk\\c[0] falls over Vorn Village. \\i[4]")
                               .Close())});
}

// The house: stone floor, walls all round with windows in the back wall,
// flower pots, and the door in the front wall.
//   w wall  W window wall  D door  . floor  P flower pot
constexpr std::array<const char*, DEMO_HOUSE_HEIGHT> kHousePlan = {
    "wwwwwwwwwwwwwwwwwwww",
    "wwWwwwWwwwwwwWwwwWww",
    "w.P..............P.w",
    "w..................w",
    "w..................w",
    "w......P....P......w",
    "w..................w",
    "w..................w",
    "w..................w",
    "w......P....P......w",
    "w..................w",
    "w..................w",
    "w.P..............P.w",
    "w..................w",
    "wwwwwwwwwDwwwwwwwwww",
};

}  // namespace

MapData Demo_HouseMap() {
    MapData map;
    map.header.name = "The West House";
    map.header.tileSet = 0;
    map.header.width = DEMO_HOUSE_WIDTH;
    map.header.height = DEMO_HOUSE_HEIGHT;
    map.InitLayers();
    for (int y = 0; y < DEMO_HOUSE_HEIGHT; ++y) {
        for (int x = 0; x < DEMO_HOUSE_WIDTH; ++x) {
            int32_t t = MAP_EMPTY_CELL;
            switch (kHousePlan[static_cast<size_t>(y)][x]) {
            case 'w': t = WALL; break;
            case 'W': t = WALL_WINDOW; break;
            case 'D': t = DOOR; break;
            case 'P': t = FLOWER_POT; break;
            default: break;
            }
            map.layers[0][x][y] = STONE;
            map.layers[1][x][y] = t;
        }
    }
    map.events = {HouseDoorEvent()};
    map.header.eventCount = static_cast<int32_t>(map.events.size());
    return map;
}

MapData Demo_Map() {
    MapData map;
    map.header.name = "Vorn Village";
    map.header.tileSet = 0;
    map.header.width = DEMO_MAP_WIDTH;
    map.header.height = DEMO_MAP_HEIGHT;
    FillLayers(map);
    map.events = {PartyEvent(), ElderEvent(), FloraEvent(), GuardEvent(), SignEvent(), VillageDoorEvent()};
    map.header.eventCount = static_cast<int32_t>(map.events.size());
    return map;
}

std::vector<TileSetData> Demo_TileSets() {
    TileSetData set;
    set.name = "Village";
    set.imageFiles[0] = DEMO_TILESET_IMAGE;
    set.imageFiles[AUTO_WATER] = DEMO_WATER_IMAGE;
    set.imageFiles[AUTO_PATH] = DEMO_PATH_IMAGE;
    const size_t chips = 32 + TILE_COUNT;
    set.chipBytes.assign(chips, 0);  // no tile tags
    set.chipFlags.assign(chips, 0);
    set.chipFlags[AUTO_WATER] = FLAG_BLOCK;
    for (int tile : {BUSH, ROCK, STUMP, TRUNK, ROOF_LEFT, ROOF_MID, ROOF_RIGHT, WALL_WINDOW, WALL, DOOR, FENCE_H,
                     FENCE_V, WELL, SIGN, BARREL, CRATE, LAMP, FLOWER_POT, RIDGE_LEFT, RIDGE_MID, RIDGE_RIGHT})
        set.chipFlags[32 + tile] = FLAG_BLOCK;
    set.chipFlags[32 + TREE_TOP] = FLAG_ABOVE;
    return {set};
}
