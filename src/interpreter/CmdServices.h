#pragma once
#include <string>
#include <vector>

#include "gamedata/EventCommand.h"

struct MapData;

// Party-wide changes of command 270 that belong to the map's characters.
enum Cmd_PartyAction {
    PARTY_MARK_FOLLOWERS,   // the followers' sprites load their graphics again
    PARTY_GATHER,           // followers onto the hero, trail cleared
    PARTY_STOP_FOLLOWING,   // the hero's steps are no longer laid out for them
    PARTY_FOLLOW_AGAIN,
    PARTY_HIDE,             // opacity 0 for all six members
    PARTY_SHOW,             // opacity 255
    PARTY_TAKE_HERO_SPEED,  // followers move at the hero's speed
    PARTY_OWN_SPEED,
};

// What the event commands of this folder need of the text engine, the shell's
// dialogs and the map's events and characters, beyond the interpreter's own
// service table. The owners install their entries when they start; an entry
// left empty gives the neutral answer noted beside it, so the commands run on
// their own in tests and before those subsystems exist.
//
// Characters are named as Game_Interpreter::FindCharacter gives them: -7..-3
// followers, -2 the hero, 0 and up a map event id.
struct Cmd_Services {
    // Expands the text codes of a script text for the given running event.
    // Empty: the text engine's expansion.
    std::string (*expandCodes)(const std::string& text, int eventId, int commonEventId, int mapId, int scanMode,
                               bool wrap, const std::string& prefix, const std::string& suffix,
                               bool leadingLine) = nullptr;
    // The plain text of an encoded text. Empty: the text engine's.
    std::string (*stripCodes)(const std::string& text) = nullptr;
    // A modal box with one OK button. Empty: nothing shown.
    void (*messageBox)(const std::string& caption, const std::string& text) = nullptr;
    // Whether message texts go to the clipboard (both player settings at least
    // 1), and the copy itself. Empty: never.
    bool (*messageToClipboard)() = nullptr;
    void (*copyToClipboard)(const std::string& utf8) = nullptr;

    // Erases map event `eventId` of the current map with a fade of `fadeFrames`
    // (0: at once). False when the map has no such event. Empty: false.
    bool (*eraseEvent)(int eventId, int fadeFrames) = nullptr;
    // The command list of page `page` of the map event at `index` of the map's
    // event list; null when there is none. Empty: null.
    const std::vector<EventCommand>* (*eventPageCommands)(int index, int page) = nullptr;
    // A map event takes its current page again. Empty: nothing.
    void (*refreshEvent)(int eventId) = nullptr;
    // Gives a character the forced route: the running route is saved unless an
    // earlier forced route saved one, the route starts from its first step and
    // one step runs at once (two when stepTwice). Empty: nothing.
    void (*forceMoveRoute)(int who, const MoveRoute& route, bool stepTwice) = nullptr;

    // The cells of the map in play and, in chipCount, the number of chip
    // entries of its tile set; null when no map is loaded. Empty: null.
    MapData* (*currentMapData)(int* chipCount) = nullptr;
    // Cells of the map in play were rewritten: the tile map drops what it
    // derived from them before it draws next. Empty: nothing.
    void (*mapCellsChanged)() = nullptr;
    // The graphic file of party member 1..6 (1 the hero, 2..6 the followers),
    // and setting it (an empty name takes the member off the map). Empty: ""
    // and nothing.
    std::string (*partyGraphic)(int member) = nullptr;
    void (*setPartyGraphic)(int member, const std::string& name) = nullptr;
    // One of the Cmd_PartyAction changes. Empty: nothing.
    void (*partyAction)(int action) = nullptr;
};

extern Cmd_Services g_CmdServices;

// The calls through the table, with their neutral answers.
std::string Cmd_ExpandCodes(const std::string& text, int eventId, int commonEventId, int mapId, int scanMode = 0,
                            bool wrap = false, const std::string& prefix = "", const std::string& suffix = "",
                            bool leadingLine = false);
std::string Cmd_StripCodes(const std::string& text);
// The first position at or after start where search occurs in text, stepping
// over encoded runs (0x01, length, bytes); -1 when not found or search is empty.
int Cmd_FindSkippingCodes(const std::string& text, const std::string& search, int start = 0);
