#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/EventCommand.h"

struct Text_JoinedPart;
struct Text_SearchWork;

struct MapData;

// What a scroll back to the hero reads of the map: the hero's place in half
// tiles, the map size in tiles, the loop flags and the display position in
// quarter pixels.
struct Cmd_ScrollView {
    int32_t heroX = 0, heroY = 0;
    int32_t mapWidth = 0, mapHeight = 0;
    bool loopX = false, loopY = false;
    int32_t displayX = 0, displayY = 0;
};

// One character effect of command 290 (kind 0..8, 50, 51) with its values as
// the character keeps them: 0 flash (colour = packed, frames), 1 shake (x, y,
// count in value1..3, frames = the half-swing period, at least 1), 2 and 3
// blink (colour, frames = period), 4 opacity offset (value1 target, frames),
// 5 fixed cell, 6 height, 8 walk in place (value1), 7 slide by (value1,
// value2) pixels, 50 graphic (name), 51 overlay value1 (name).
struct Cmd_CharacterEffect {
    int kind = 0;
    int32_t frames = 0;
    int32_t colour = 0;
    int32_t value1 = 0, value2 = 0, value3 = 0;
    std::string name;
};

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
    // Chip attributes of the map in play (command 240): entry `chip` set to
    // `value` (an index outside the list changes nothing), or all of them
    // back to those of the tile set. Empty: nothing.
    void (*setChipAttribute)(int32_t chip, int32_t value) = nullptr;
    void (*restoreChipAttributes)() = nullptr;
    // Tile set n in place of the map's own (command 241); false when there is
    // no tile set n. Empty: false.
    bool (*changeTileSet)(int32_t n) = nullptr;
    // A screen shake (command 280): axis 0 vertical, 1 horizontal, with its
    // power, speed and frames; stopShake ends both. Empty: nothing.
    void (*startShake)(int axis, int32_t power, int32_t speed, int32_t frames) = nullptr;
    void (*stopShake)() = nullptr;
    // The graphic file of party member 1..6 (1 the hero, 2..6 the followers),
    // and setting it (an empty name takes the member off the map). Empty: ""
    // and nothing.
    std::string (*partyGraphic)(int member) = nullptr;
    void (*setPartyGraphic)(int member, const std::string& name) = nullptr;
    // One of the Cmd_PartyAction changes. Empty: nothing.
    void (*partyAction)(int action) = nullptr;
    // The values of the variable operation+ command that live with the map,
    // its characters, the pictures and the sound. Characters as above.
    // Character data item 0..22; false when there is no such character.
    // Empty: false.
    bool (*characterInfo)(int who, int item, int32_t* out) = nullptr;
    // Position data item 0..19 at (x, y) in whole tiles, or half tiles when
    // halfTiles. Empty: 0.
    int32_t (*positionInfo)(int32_t x, int32_t y, bool halfTiles, int item) = nullptr;
    // Map items of the other data: 0 map id (the transfer's target while one
    // is requested), 13 the event under the mouse, 15 and 16 the map size in
    // tiles, 25 the tile set, 26 the event count. Empty: 0, and -1 for 13.
    int32_t (*mapInfo)(int item) = nullptr;
    // Property p of picture n; false when there is no picture n. Empty: false.
    bool (*pictureProperty)(int32_t number, int property, int32_t* out) = nullptr;
    // The file name or text of picture n; false when there is none. Empty: false.
    bool (*pictureText)(int32_t number, std::string* out) = nullptr;
    // Music items of the other data: 1, 2 the BGM and BGS list entries (-1
    // none or by file), 3, 4 their play positions and 5, 6 their lengths in
    // milliseconds (0 none). Empty: -1 for 1 and 2, else 0.
    int32_t (*soundInfo)(int item) = nullptr;
    // Length in milliseconds of a sound file (a checked path below the game
    // folder); -1 when it cannot be loaded. Empty: -1.
    int32_t (*soundFileLength)(const std::string& path) = nullptr;
    // The current map's event named name; -1 when none. Empty: -1.
    int32_t (*mapEventIdFromName)(const std::string& name) = nullptr;
    // The name of the current map's event with that id (the last one in event
    // order); false when none. Empty: false.
    bool (*mapEventName)(int32_t id, std::string* out) = nullptr;
    // What the first current-map event with that id shows: "<TILE>" and its
    // tile number + 32, else its graphic with "\n" and each overlay's file.
    // False when there is no such event. Empty: false.
    bool (*mapEventGraphic)(int32_t id, std::string* out) = nullptr;
    // Image file n (0..31) of the current map's tile set. Empty: false.
    bool (*tileFileName)(int32_t n, std::string* out) = nullptr;

    // Map transfer, scroll and character effects (commands 130, 281, 290).
    // Places a character (as above) at (x, y) in whole tiles, or half tiles
    // when halfTiles. Empty: nothing.
    void (*moveCharacter)(int who, int32_t x, int32_t y, bool halfTiles) = nullptr;
    // The hero's direction (2, 4, 6, 8...). Empty: 2.
    int (*heroDirection)() = nullptr;
    // Starts a scroll of the view by dx, dy quarter pixels at a speed. Empty: nothing.
    void (*startScroll)(int32_t dx, int32_t dy, int32_t speed) = nullptr;
    // What a scroll back to the hero needs of the map. Empty: false (no scroll).
    bool (*scrollView)(Cmd_ScrollView* out) = nullptr;
    // One effect of command 290 on a character, its values already decoded:
    // see Cmd_CharacterEffect. Empty: nothing.
    void (*characterEffect)(int who, const Cmd_CharacterEffect& effect) = nullptr;
    // The mask flag of a character. Empty: nothing.
    void (*setCharacterMasked)(int who, int flag) = nullptr;
    // A map zoom toward percent about (x, y) over frames, from what shows now.
    // Empty: nothing.
    void (*startMapZoom)(int32_t frames, int32_t x, int32_t y, int32_t percent) = nullptr;

    // The sound manager (command 140). Kinds 0 BGM, 1 BGS, 2 SE. Empty: nothing;
    // playFile then answers -2 (nothing to play).
    void (*soundPlay)(int kind, int entry, int fade, int start, int channel) = nullptr;
    int (*soundPlayFile)(int kind, int fade, int loopStart, int volume, int pitch, int start,
                         const std::string& name) = nullptr;
    void (*soundLoad)(int kind, int entry) = nullptr;
    void (*soundRelease)(int kind, int entry) = nullptr;
    void (*soundReleaseUnused)(bool all) = nullptr;

    // Picture effects and screen masks (command 290). Empty: nothing.
    // The effect of `kind` on every existing picture numbered first..last
    // (first <= last); kinds 1001 and 1002 switch the pictures' mask on and off.
    void (*pictureEffectRange)(int32_t first, int32_t last, int32_t kind, int32_t value1, int32_t value2,
                               int32_t value3, int32_t frames) = nullptr;
    // The mask screen exists: made, with a fill of 0 logged, when it did not.
    void (*maskEnsureScreen)() = nullptr;
    // Logs a mask command: kind -1 a fill of value, 1 a stamp.
    void (*maskRecordCommand)(int32_t kind, int32_t x, int32_t y, int32_t value, const std::string& name) = nullptr;
    // Stamps the mask image `name` at (x, y) with mode 0 or 1, centred when centre is 1.
    void (*maskApplyCommand)(int32_t x, int32_t y, int32_t mode, int32_t centre, const std::string& name) = nullptr;
    // Forgets the loaded mask images and empties the mask.
    void (*maskClearAll)() = nullptr;
    // Whether the frame loop draws running transitions and ends them. Until it
    // does, commands 161 and 162 and a transfer's fade are cuts: a transition
    // marked running would never end and would hold the scripts for good.
    bool transitionsDrawn = false;
    // Command 160: the transition setting, kept in the screen state and loaded
    // as the next transition. Empty: kept in the screen state only.
    void (*transitionSetup)(int image, int frames, bool hold) = nullptr;
    // Command 161: the screen captured and held until the transition runs;
    // false while a message shows or a transition runs. Empty: true, nothing held.
    bool (*transitionPrepare)() = nullptr;
    // Command 162 and a transfer's fade: starts the next transition from the
    // prepared capture or one taken now; false while one runs. twoPhase: the
    // transfer's fade through the cleared screen. Empty: the interpreter's own.
    bool (*transitionExecute)(bool twoPhase) = nullptr;
};

extern Cmd_Services g_CmdServices;

// The calls through the table, with their neutral answers.
std::string Cmd_ExpandCodes(const std::string& text, int eventId, int commonEventId, int mapId, int scanMode = 0,
                            bool wrap = false, const std::string& prefix = "", const std::string& suffix = "",
                            bool leadingLine = false);
// Each text expanded (scan mode 0, unwrapped) and appended to *out followed
// by `separator`, each made there once; parts[i] says where text i lies.
void Cmd_ExpandJoined(std::string* out, std::vector<std::string> texts, char separator, int eventId,
                      int commonEventId, int mapId, std::vector<Text_JoinedPart>* parts);
std::string Cmd_StripCodes(const std::string& text);
// The first position at or after start where search occurs in text, stepping
// over encoded runs (0x01, length, bytes); -1 when not found or search is empty.
// work, when given, counts what the search did for its bill.
int Cmd_FindSkippingCodes(const std::string& text, const std::string& search, int start = 0,
                          Text_SearchWork* work = nullptr);
