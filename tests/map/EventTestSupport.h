#pragma once
#include "MapTestSupport.h"

#include <array>

#include "interpreter/CmdServices.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/VarServices.h"
#include "map/MapServices.h"
#include "map/MoveRoutes.h"
#include "shell/ErrorReporter.h"
#include "shell/Input.h"
#include "shell/Random.h"

// The map test world with the map's services installed, a variable store of
// 100 entries per set, page conditions read from it and an idle main
// interpreter: map events run real scripts here.
class EventTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        std::array<int, VAR_SET_COUNT> sizes{};
        sizes.fill(100);
        g_Variables = Game_Variables(8, sizes);
        g_PageConditionReadInt = [](int32_t c) { return g_Variables.ReadInt(c); };
        Map_LinkServices();
        g_Screen.interpreter.Reset(true);
        g_Input = Game_Input();
        g_NeedRefresh = 0;
    }
    void TearDown() override {
        g_Screen = Game_Screen();
        Map_UnlinkServices();
        g_PageConditionReadInt = nullptr;
        g_Variables = Game_Variables();
        g_Input = Game_Input();
        MapTest::TearDown();
    }

    static int32_t V(int n) { return 2000000 + n; }
    static int32_t Var(int n) { return g_Variables.ReadInt(V(n)); }
    static void SetVar(int n, int32_t v) { g_Variables.WriteInt(V(n), v); }

    // One script line: the code and its arguments.
    static EventCommand Cmd(int32_t code, std::vector<int32_t> args = {}) {
        EventCommand c;
        c.intArgs = {code};
        c.intArgs.insert(c.intArgs.end(), args.begin(), args.end());
        return c;
    }
    // A script adding `add` to variable n, with its end command.
    static std::vector<EventCommand> AddToVar(int n, int32_t add) {
        return {Cmd(121, {V(n), add, 0, 1 << 8}), Cmd(EventCommand::CODE_END)};
    }

    static MoveCommand Move(uint8_t code, std::vector<int32_t> args = {}) {
        MoveCommand m;
        m.code = code;
        m.args = std::move(args);
        return m;
    }
    static MoveRoute Route(std::vector<MoveCommand> commands, uint8_t flags = 0) {
        MoveRoute r;
        r.routeFlags = flags;
        r.commands = std::move(commands);
        return r;
    }

    // A page: trigger, graphic name, script; settings as the editor's defaults
    // with movement type 0, and no conditions.
    static EventPageData Page(int trigger, const std::string& graphic = "",
                              std::vector<EventCommand> script = {}) {
        EventPageData p;
        p.startKind = static_cast<uint8_t>(trigger);
        p.graphicFile = graphic;
        p.route.setting0 = 0;
        p.route.pageFlags = 0x03;
        if (!script.empty()) p.commands = std::move(script);
        return p;
    }
    // The page holds only while variable n equals v.
    static EventPageData When(EventPageData p, int n, int32_t v) {
        p.condOps[0] = 0x21;
        p.condVars[0] = V(n);
        p.condValues[0] = v;
        return p;
    }

    static MapEventData Event(int32_t id, int32_t tx, int32_t ty, std::vector<EventPageData> pages) {
        return Writer_MakeEvent(id, tx, ty, std::move(pages));
    }

    // An empty map of w x h tiles with the events, set up as map 1.
    bool Build(int w, int h, std::vector<MapEventData> events, int loop = 0) {
        MapData m = EmptyMap(w, h);
        m.events = std::move(events);
        m.header.eventCount = static_cast<int32_t>(m.events.size());
        return Install(m, {TileSet({})}, loop);
    }

    static void PlaceHero(int32_t hx, int32_t hy) {
        g_Player.x = hx;
        g_Player.y = hy;
        g_Player.pixelX = hx * 64;
        g_Player.pixelY = hy * 64;
        g_Player.ResetFollowers();
    }

    static Game_Event& Ev(size_t i) { return g_Map.events[i]; }
};
