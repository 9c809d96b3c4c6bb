/*
 * Connects the map to the interpreter, variable and command service tables by storing local
 * functions and lambdas in their function slots. Map_LinkServices fills the slots through
 * SetEntries(true), and Map_UnlinkServices sets those same slots to nullptr through
 * SetEntries(false). The entries hold no state of their own: each call reads or changes g_Map,
 * g_Player, g_Screen and g_System at that moment. An event is reached either by its index in
 * g_Map.events or by its id, which a linear search turns into an index. A character is reached
 * through the interpreter numbering or the variable numbering, and both end in Player_PartyMember
 * for the hero and the followers.
 */
#include "map/MapServices.h"

#include <algorithm>
#include <type_traits>

#include "interpreter/CmdServices.h"
#include "interpreter/InterpServices.h"
#include "interpreter/VarServices.h"
#include "map/GameMap.h"
#include "map/MapVarPlus.h"
#include "map/MapUnits.h"
#include "map/MoveRoutes.h"
#include "map/TileMap.h"
#include "picture/GameScreen.h"
#include "shell/GameSystem.h"

namespace {

// Returns null for a negative or too-large index, so each entry that takes an index can pass the
// caller's value straight in.
Game_Event* EventAtIndex(int index) {
    if (index < 0 || static_cast<size_t>(index) >= g_Map.events.size()) return nullptr;
    return &g_Map.events[static_cast<size_t>(index)];
}

// A linear search in which the first event with the id wins; a negative id is refused before the
// search. The -1 for no match becomes null in EventAtIndex.
int IndexOfEvent(int eventId) {
    if (eventId < 0) return -1;
    for (size_t i = 0; i < g_Map.events.size(); ++i) {
        if (g_Map.events[i].id == eventId) return static_cast<int>(i);
    }
    return -1;
}

// A missing or negative id gives index -1, which EventAtIndex turns into null.
Game_Event* EventById(int eventId) { return EventAtIndex(IndexOfEvent(eventId)); }

// Interpreter numbering: -7..-3 followers, -2 the hero, 0 and up event ids.
Game_Character* InterpCharacter(int who) {
    // A negative value is passed unchanged to Player_PartyMember, which resolves the hero and
    // follower numbers.
    if (who >= 0) return EventById(who);
    return Player_PartyMember(who);
}

// Variable numbering: VAR_CHARACTER_HERO the hero, VAR_CHARACTER_HERO - m follower m.
Game_Character* VarCharacter(int who) {
    if (who >= 0) return EventById(who);
    // member counts up from the hero. For example, who == VAR_CHARACTER_HERO gives 0 and
    // VAR_CHARACTER_HERO - 3 gives 3. Values outside 0..5 are refused before they are turned into
    // the party numbering CHARACTER_HERO_ID - member.
    const int member = VAR_CHARACTER_HERO - who;
    if (member < 0 || member > 5) return nullptr;
    return Player_PartyMember(CHARACTER_HERO_ID - member);
}

// A missing character reads as 0 for every field.
int32_t CharacterGet(int who, VarCharacterField field) {
    Game_Character* c = VarCharacter(who);
    if (!c) return 0;
    switch (field) {
        case VAR_CHAR_X: return c->x;
        case VAR_CHAR_Y: return c->y;
        case VAR_CHAR_HEIGHT: return c->height;
        // The first extra byte holds the shadow value; a character with no extra bytes reads -1.
        case VAR_CHAR_SHADOW: return c->extraBytes.empty() ? -1 : c->extraBytes[0];
        case VAR_CHAR_DIRECTION: return c->direction;
        case VAR_CHAR_PIXEL_X: return c->slideX;
        case VAR_CHAR_PIXEL_Y: return c->slideY;
        case VAR_CHAR_EIGHT_DIRECTIONS: return c->eightDirSheet;
    }
    return 0;
}

// A missing character is ignored without any signal.
void CharacterSet(int who, VarCharacterField field, int32_t value) {
    Game_Character* c = VarCharacter(who);
    if (!c) return;
    switch (field) {
        case VAR_CHAR_X: c->x = value; break;
        case VAR_CHAR_Y: c->y = value; break;
        case VAR_CHAR_HEIGHT: c->height = value; break;
        case VAR_CHAR_SHADOW:
            // The byte is written only when it exists and keeps the low 8 bits, so 300 is stored
            // as 44.
            if (!c->extraBytes.empty()) c->extraBytes[0] = static_cast<uint8_t>(value);
            break;
        case VAR_CHAR_DIRECTION: c->direction = static_cast<int16_t>(value); break;
        case VAR_CHAR_PIXEL_X:
        case VAR_CHAR_PIXEL_Y:
        case VAR_CHAR_EIGHT_DIRECTIONS: break;  // slides go through characterSlide
    }
}

// Checks the hero, then each follower, then every map event; a single forced route anywhere makes
// the result true.
bool AnyForcedRoute() {
    if (g_Player.forcedRoute) return true;
    for (const auto& f : g_Player.followers) {
        if (f.forcedRoute) return true;
    }
    return std::any_of(g_Map.events.begin(), g_Map.events.end(),
                       [](const Game_Event& e) { return e.forcedRoute != 0; });
}

// Saves the direction before the turn so that TurnBack can restore it. turnedForRun stops a second
// call from overwriting that saved direction with the turned one.
void TurnTowardHero(int index) {
    Game_Event* e = EventAtIndex(index);
    if (!e || e->turnedForRun) return;
    e->returnDirection = e->direction;
    e->TurnTowardHero();
    e->turnedForRun = 1;
}

// Always clears the turn mark, but restores the direction only when one was saved (non-zero) and
// the event's direction is not fixed.
void TurnBack(int index) {
    Game_Event* e = EventAtIndex(index);
    if (!e) return;
    e->turnedForRun = 0;
    if (e->returnDirection != 0 && !e->directionFix) e->direction = static_cast<int16_t>(e->returnDirection);
}

bool EraseEvent(int eventId, int fadeFrames) {
    Game_Event* e = EventById(eventId);
    if (!e) return false;
    // The fade starts from the event's current opacity. A negative fadeFrames is treated as 0.
    e->eraseStartOpacity = e->opacity;
    e->eraseFramesLeft = e->eraseFrames = std::max(0, fadeFrames);
    // Without a fade the event vanishes in this very frame; its next update
    // marks it erased (no page, no triggers), as every erase ends.
    if (e->eraseFrames == 0) e->opacity = 0;
    return true;
}

// Null for a bad event index or for a page number outside the event's page list.
const std::vector<EventCommand>* PageCommands(int index, int page) {
    Game_Event* e = EventAtIndex(index);
    if (!e || page < 0 || static_cast<size_t>(page) >= e->data.pages.size()) return nullptr;
    return &e->data.pages[static_cast<size_t>(page)].commands;
}

void RefreshEvent(int eventId) {
    if (Game_Event* e = EventById(eventId)) e->Refresh();
}

// Uses the interpreter numbering; an unknown character is ignored.
void ForceRoute(int who, const MoveRoute& route, bool stepTwice) {
    if (Game_Character* c = InterpCharacter(who)) Route_StartForced(*c, route, stepTwice);
}

// Party member 1..6 of command 270: the hero, then the five followers.
Game_Character* PartyMember(int member) {
    // Member 1 gives CHARACTER_HERO_ID and member 6 gives CHARACTER_HERO_ID - 5.
    if (member < 1 || member > 6) return nullptr;
    return Player_PartyMember(CHARACTER_HERO_ID - (member - 1));
}

// Any action code not listed does nothing.
void PartyAction(int action) {
    switch (action) {
    case PARTY_MARK_FOLLOWERS: g_System.spritesChanged = 1; break;
    case PARTY_GATHER: g_Player.ResetFollowers(); break;
    case PARTY_STOP_FOLLOWING:
    case PARTY_FOLLOW_AGAIN:
        // These two actions share one case: stopping sets formationMode to 1, following again sets
        // it to 0, and both reset formationStep.
        g_Player.formationMode = action == PARTY_STOP_FOLLOWING ? 1 : 0;
        g_Player.formationStep = 0;
        break;
    case PARTY_HIDE:
    case PARTY_SHOW:
        // Sets the opacity of all six party members, the hero included: 255 to show them and 0 to
        // hide them.
        for (int m = 1; m <= 6; ++m) PartyMember(m)->opacity = action == PARTY_SHOW ? 255 : 0;
        break;
    case PARTY_TAKE_HERO_SPEED: g_Screen.followersFollow = 1; break;
    case PARTY_OWN_SPEED: g_Screen.followersFollow = 0; break;
    default: break;
    }
}

// Command 290's effects on one character, its values already decoded.
void CharacterEffect(int who, const Cmd_CharacterEffect& e) {
    Game_Character* c = InterpCharacter(who);
    if (!c) return;
    switch (e.kind) {
    case 0:
        c->flashColour = e.colour;
        // flashTotal keeps the length of the flash, and flashFrames starts equal to it.
        c->flashTotal = c->flashFrames = e.frames;
        break;
    case 1:
        c->shakeX = e.value1;
        c->shakeY = e.value2;
        c->shakeCount = e.value3;
        c->shakeHalf = e.frames;
        // The phase starts at twice the half period and is capped at INT32_MAX so a very large
        // frame count cannot overflow. For example, frames 10 gives 20.
        c->shakePhase = static_cast<int32_t>(std::min<int64_t>(int64_t{2} * e.frames, INT32_MAX));
        break;
    case 2:
    case 3:
        c->blinkColour = e.colour;
        c->blinkPeriod = e.frames;
        c->blinkPhase = 0;
        // Kinds 2 and 3 differ only in blinkKind, which becomes 0 or 1.
        c->blinkKind = e.kind - 2;
        break;
    case 4: {
        // The new offset starts from the one reached now.
        const int64_t target = c->fadeTarget, start = c->fadeStart;
        // Interpolates between the start and the target by the frames left. For example, target
        // 100, start 0 and 5 of 20 frames left give 100 - 100*5/20 = 75. The max(1, ...) keeps a
        // fade that never ran from dividing by zero; when no frames are left the result is the
        // target.
        const int64_t now = target - (target - start) * c->fadeFrames / std::max(1, c->fadeTotal);
        c->fadeStart = Map_ClampInt(now);
        c->fadeTarget = e.value1;
        c->fadeFrames = c->fadeTotal = e.frames;
        break;
    }
    case 5: c->patternOverride = e.value1; break;
    case 6: c->height = e.value1; break;
    case 7: c->SlideByPixels(e.value1, e.value2); break;
    case 8: c->animateWhenStill = e.value1; break;
    case 50:
        // Both graphic changes set g_System.spritesChanged.
        c->SetGraphic(e.name);
        g_System.spritesChanged = 1;
        break;
    case 51:
        c->SetOverlayGraphic(e.value1, e.name);
        g_System.spritesChanged = 1;
        break;
    default: break;
    }
}

// A map zoom from the zoom and position reached now; from the normal zoom the
// position jumps to the new one.
void StartMapZoom(int32_t frames, int32_t x, int32_t y, int32_t percent) {
    Game_Map& m = g_Map;
    // total is at least 1, so a map that has never zoomed still divides safely.
    const int64_t left = m.zoomFramesLeft, total = std::max(1, m.zoomFrames);
    // Gives the value reached now on a zoom from start to target. For example, target 200, start
    // 100 and 10 of 40 frames left give 200 - 100*10/40 = 175.
    auto reached = [&](int64_t target, int64_t start) {
        return Map_ClampInt(target - (target - start) * left / total);
    };
    m.zoomStartPercent = reached(m.zoomPercent, m.zoomStartPercent);
    // The test uses the percent just interpolated, so a zoom still under way keeps its
    // interpolated centre instead of jumping.
    if (m.zoomStartPercent == 100) {
        m.zoomStartCenterX = x;
        m.zoomStartCenterY = y;
    } else {
        m.zoomStartCenterX = reached(m.zoomCenterX, m.zoomStartCenterX);
        m.zoomStartCenterY = reached(m.zoomCenterY, m.zoomStartCenterY);
    }
    m.zoomCenterX = x;
    m.zoomCenterY = y;
    m.zoomPercent = percent;
    // zoomFrames keeps the length that the interpolation above divides by; zoomFramesLeft starts
    // equal to it.
    m.zoomFrames = m.zoomFramesLeft = frames;
}

bool ScrollView(Cmd_ScrollView* out) {
    // A negative map id means no map, so the function returns false and leaves out unwritten.
    if (g_Map.mapId < 0) return false;
    out->heroX = g_Player.x;
    out->heroY = g_Player.y;
    out->mapWidth = g_Map.GetWidth();
    out->mapHeight = g_Map.GetHeight();
    out->loopX = g_Map.loopX != 0;
    out->loopY = g_Map.loopY != 0;
    out->displayX = g_Map.displayX;
    out->displayY = g_Map.displayY;
    return true;
}

// The slot takes fn when on, else is emptied.
template <class F>
void Put(F& slot, std::type_identity_t<F> fn, bool on) {
    // std::type_identity_t stops fn from taking part in deduction, so F is taken from the slot
    // alone. The lambda or function is then converted to the slot's type.
    slot = on ? fn : nullptr;
}

// Installs (on) or empties (off) every entry the map provides.
void SetEntries(bool on) {
    // The interpreter table works on event indexes, except findEventIndex, which searches by id,
    // and the character entries, which use the interpreter numbering.
    Interp_Services& in = g_InterpServices;
    Put(in.currentMapId, [] { return static_cast<int>(g_Map.mapId); }, on);
    Put(in.refreshEvents, [] { g_Map.RefreshEvents(); }, on);
    Put(in.eventCount, [] { return static_cast<int>(g_Map.events.size()); }, on);
    // Gives -1 for a bad index.
    Put(in.eventIdAt, [](int i) { return EventAtIndex(i) ? EventAtIndex(i)->id : -1; }, on);
    Put(in.findEventIndex, IndexOfEvent, on);
    Put(in.eventStartRequested, [](int i) { return EventAtIndex(i) && EventAtIndex(i)->startRequested != 0; }, on);
    Put(in.setEventStartRequested, [](int i, bool requested) {
        if (Game_Event* e = EventAtIndex(i)) e->startRequested = requested ? 1 : 0;
    }, on);
    // An event counts as erased from the moment its erase starts, not only
    // once its fade has run out: an autorun page must not start again.
    Put(in.eventErased, [](int i) {
        const Game_Event* e = EventAtIndex(i);
        // eraseFrames stays -1 until an erase begins; any other value, 0 included, counts as
        // erased.
        return e && (e->erased != 0 || e->eraseFrames != -1);
    }, on);
    Put(in.eventTrigger, [](int i) { return EventAtIndex(i) ? static_cast<int>(EventAtIndex(i)->trigger) : 0; }, on);
    Put(in.eventPageCount, [](int i) {
        return EventAtIndex(i) ? static_cast<int>(EventAtIndex(i)->data.pages.size()) : 0;
    }, on);
    Put(in.eventCommands, [](int i) -> const std::vector<EventCommand>* {
        // Gives the event's current command list, unlike PageCommands, which reads a numbered page
        // from the event's data.
        return EventAtIndex(i) ? &EventAtIndex(i)->commands : nullptr;
    }, on);
    Put(in.turnEventTowardHero, TurnTowardHero, on);
    Put(in.turnEventBack, TurnBack, on);
    Put(in.characterExists, [](int who) { return InterpCharacter(who) != nullptr; }, on);
    Put(in.characterForcedRoute, [](int who) {
        const Game_Character* c = InterpCharacter(who);
        return c && c->forcedRoute != 0;
    }, on);
    Put(in.anyForcedRoute, AnyForcedRoute, on);
    // True while either remaining scroll distance is positive.
    Put(in.scrollPending, [] { return g_Map.scrollRestX > 0 || g_Map.scrollRestY > 0; }, on);

    // The variable table resolves characters through VarCharacter, not InterpCharacter.
    Var_Services& vars = g_VarServices;
    Put(vars.currentMapId, [] { return static_cast<int>(g_Map.mapId); }, on);
    Put(vars.characterExists, [](int who) { return VarCharacter(who) != nullptr; }, on);
    Put(vars.characterGet, CharacterGet, on);
    Put(vars.characterSet, CharacterSet, on);
    Put(vars.characterSlide, [](int who, int32_t dx, int32_t dy) {
        if (Game_Character* c = VarCharacter(who)) c->SlideByPixels(dx, dy);
    }, on);
    Put(vars.eventRefresh, [](int who) {
        if (Game_Event* e = EventById(who)) e->Refresh();
    }, on);
    Put(vars.characterGraphic, [](int who) {
        const Game_Character* c = VarCharacter(who);
        // A missing character gives an empty name.
        return c ? c->graphicName : std::string();
    }, on);
    Put(vars.characterSetGraphic, [](int who, const std::string& name) {
        if (Game_Character* c = VarCharacter(who)) {
            c->SetGraphic(name);
            g_System.spritesChanged = 1;
        }
    }, on);

    Cmd_Services& cmd = g_CmdServices;
    Put(cmd.eraseEvent, EraseEvent, on);
    Put(cmd.eventPageCommands, PageCommands, on);
    Put(cmd.refreshEvent, RefreshEvent, on);
    Put(cmd.forceMoveRoute, ForceRoute, on);
    // chipCount gets the tile flag count, capped at INT32_MAX. With no map it stays unwritten and
    // the result is null.
    Put(cmd.currentMapData, [](int* chipCount) -> MapData* {
        if (g_Map.mapId < 0) return nullptr;
        *chipCount = static_cast<int>(std::min<size_t>(g_Map.tileFlags.size(), INT32_MAX));
        return &g_Map.mapData;
    }, on);
    // After a cell edit, g_TileCacheReset is set to 1.
    Put(cmd.mapCellsChanged, [] { g_TileCacheReset = 1; }, on);
    Put(cmd.setChipAttribute, [](int32_t chip, int32_t value) { g_Map.SetChipAttribute(chip, value); }, on);
    Put(cmd.restoreChipAttributes, [] { g_Map.RestoreChipAttributes(); }, on);
    Put(cmd.changeTileSet, [](int32_t n) { return g_Map.ChangeTileSet(n); }, on);
    Put(cmd.startShake, [](int axis, int32_t power, int32_t speed, int32_t frames) {
        g_Map.StartShake(axis, power, speed, frames);
    }, on);
    Put(cmd.stopShake, [] { g_Map.StopShake(); }, on);
    Put(cmd.partyGraphic, [](int member) {
        const Game_Character* c = PartyMember(member);
        return c ? c->graphicName : std::string();
    }, on);
    Put(cmd.setPartyGraphic, [](int member, const std::string& name) {
        if (Game_Character* c = PartyMember(member)) {
            c->SetGraphic(name);
            g_System.spritesChanged = 1;
        }
    }, on);
    Put(cmd.partyAction, PartyAction, on);
    Put(cmd.characterInfo, Map_CharacterInfo, on);
    Put(cmd.positionInfo, Map_PositionInfo, on);
    Put(cmd.mapInfo, Map_OtherInfo, on);
    Put(cmd.mapEventIdFromName, Map_EventIdFromName, on);
    Put(cmd.mapEventName, Map_EventName, on);
    Put(cmd.mapEventGraphic, Map_EventGraphic, on);
    Put(cmd.tileFileName, Map_TileFileName, on);
    // halfTiles reaches MoveTo as 1 or 0.
    Put(cmd.moveCharacter, [](int who, int32_t x, int32_t y, bool halfTiles) {
        if (Game_Character* c = InterpCharacter(who)) c->MoveTo(x, y, halfTiles ? 1 : 0);
    }, on);
    Put(cmd.heroDirection, [] { return static_cast<int>(g_Player.direction); }, on);
    Put(cmd.startScroll, [](int32_t dx, int32_t dy, int32_t speed) { g_Map.StartScroll(dx, dy, speed); }, on);
    Put(cmd.scrollView, ScrollView, on);
    Put(cmd.characterEffect, CharacterEffect, on);
    Put(cmd.setCharacterMasked, [](int who, int flag) {
        // The flag keeps only its low 8 bits.
        if (Game_Character* c = InterpCharacter(who)) c->masked = static_cast<uint8_t>(flag);
    }, on);
    Put(cmd.startMapZoom, StartMapZoom, on);
}

}  // namespace

void Map_LinkServices() { SetEntries(true); }

// The key-input poll is not the map's and stays as it is.
void Map_UnlinkServices() { SetEntries(false); }
