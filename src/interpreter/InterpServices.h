#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/EventCommand.h"

class Game_Interpreter;

// What the interpreter needs of the map, its events and characters and of the
// key-input command. The map subsystem fills the table when it starts; an
// empty entry gives the neutral answer noted beside it (no map, no events, no
// moving character), so the interpreter runs on its own in tests.
//
// Characters are named as FindCharacter gives them: -7..-3 followers 0..4,
// -2 the hero, 0 and up a map event id. Map events are also reached by their
// index in the map's event list, which is the order StartNextEvent scans.
struct Interp_Services {
    int (*currentMapId)() = nullptr;             // 0
    void (*refreshEvents)() = nullptr;           // nothing
    int (*eventCount)() = nullptr;               // 0
    int (*eventIdAt)(int index) = nullptr;       // -1
    int (*findEventIndex)(int eventId) = nullptr;  // -1
    bool (*eventStartRequested)(int index) = nullptr;
    void (*setEventStartRequested)(int index, bool on) = nullptr;
    bool (*eventErased)(int index) = nullptr;
    int (*eventTrigger)(int index) = nullptr;    // the current page's trigger
    int (*eventPageCount)(int index) = nullptr;
    // The current page's command list; null or empty when it has none.
    const std::vector<EventCommand>* (*eventCommands)(int index) = nullptr;
    // Saves the direction, turns toward the hero and sets the turned flag,
    // unless the flag is already set.
    void (*turnEventTowardHero)(int index) = nullptr;
    // Clears the turned flag and turns back (unless the direction is fixed).
    void (*turnEventBack)(int index) = nullptr;
    bool (*characterExists)(int who) = nullptr;
    bool (*characterForcedRoute)(int who) = nullptr;
    // The hero, any follower or any map event on a forced route.
    bool (*anyForcedRoute)() = nullptr;
    // Either remaining scroll distance above 0.
    bool (*scrollPending)() = nullptr;
    // One frame of the waiting key-input command.
    void (*pollKeyInput)(Game_Interpreter& interp) = nullptr;
    // Between two commands of a frame: lets a long frame hear its window.
    // True when the game is ending (the frame stops after the command that
    // ran).
    bool (*lookBetweenCommands)() = nullptr;  // false
};

extern Interp_Services g_InterpServices;

// The entries with their neutral answers.
int Interp_CurrentMapId();
