/*
 * Test double for the variable store's outside services. Constructing a VarServicesScope clears
 * the shared fake world and installs callbacks in g_VarServices that record reports and read or
 * write characters, map id and system values in that world; tests seed and inspect it through
 * Var_TestWorld. The destructor puts back whichever services were installed before.
 */
#include "VarTestSupport.h"

namespace {

// Shared by every callback below and by Var_TestWorld; each VarServicesScope construction replaces
// it with a fresh VarWorld.
VarWorld g_world;

// Yields null when no character is stored under who.
FakeCharacter* Find(int who) {
    auto it = g_world.characters.find(who);
    return it == g_world.characters.end() ? nullptr : &it->second;
}

int32_t* Field(FakeCharacter& c, VarCharacterField f) {
    switch (f) {
    case VAR_CHAR_X: return &c.x;
    case VAR_CHAR_Y: return &c.y;
    case VAR_CHAR_HEIGHT: return &c.height;
    case VAR_CHAR_SHADOW: return &c.shadow;
    case VAR_CHAR_DIRECTION: return &c.direction;
    case VAR_CHAR_PIXEL_X: return &c.pixelX;
    case VAR_CHAR_PIXEL_Y: return &c.pixelY;
    case VAR_CHAR_EIGHT_DIRECTIONS: return &c.eightDirections;
    }
    // Reached only for a field value outside the cases above.
    return nullptr;
}

}  // namespace

VarWorld& Var_TestWorld() { return g_world; }

// The old services are copied into saved_ before g_VarServices is overwritten at the end.
VarServicesScope::VarServicesScope() : saved_(g_VarServices) {
    g_world = VarWorld();
    Var_Services s;
    s.report = [](const std::string& a, const std::string& b, const std::string& c) {
        g_world.reports.push_back({a, b, c});
    };
    s.describeLocation = [] { return g_world.location; };
    s.currentMapId = [] { return g_world.mapId; };
    s.testPlay = [] { return g_world.testPlay; };
    s.characterExists = [](int who) { return Find(who) != nullptr; };
    // Unlike characterExists, these callbacks look the character up without a check, so callers
    // must confirm it exists first.
    s.characterGet = [](int who, VarCharacterField f) { return *Field(*Find(who), f); };
    s.characterSet = [](int who, VarCharacterField f, int32_t v) { *Field(*Find(who), f) = v; };
    // Adds the difference to both offsets: pixelX 5 slid by 7 becomes 12.
    s.characterSlide = [](int who, int32_t dx, int32_t dy) {
        Find(who)->pixelX += dx;
        Find(who)->pixelY += dy;
    };
    s.eventRefresh = [](int who) { ++Find(who)->refreshes; };
    s.characterGraphic = [](int who) { return Find(who)->graphic; };
    s.characterSetGraphic = [](int who, const std::string& name) { Find(who)->graphic = name; };
    // With no seeded value it returns false and leaves out untouched.
    s.readSystemVar = [](Game_Variables&, int n, int32_t* out) {
        auto it = g_world.systemValues.find(n);
        if (it == g_world.systemValues.end()) return false;
        *out = it->second;
        return true;
    };
    // Every write is accepted and logged in call order.
    s.writeSystemVar = [](Game_Variables&, int n, int32_t v) {
        g_world.systemWrites.push_back({n, v});
        return true;
    };
    s.readSystemString = [](Game_Variables&, int n, std::string* out) {
        auto it = g_world.systemStrings.find(n);
        if (it == g_world.systemStrings.end()) return false;
        *out = it->second;
        return true;
    };
    s.writeSystemString = [](Game_Variables&, int n, const std::string& t) {
        g_world.systemStringWrites.push_back({n, t});
        return true;
    };
    g_VarServices = s;
}

// Only the services are restored; the world keeps what the test left in it.
VarServicesScope::~VarServicesScope() { g_VarServices = saved_; }
