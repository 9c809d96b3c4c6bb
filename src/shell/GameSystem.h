#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ScriptWork.h"

// The run-time system state: the scene state that drives the scene loop, the
// hand-over between event commands and the message and choice windows, the
// pending map transfer, the transition state, sound-list bookkeeping and frame
// timing figures. Not saved with the game. One instance, g_System, reset at
// every title processing by assigning a freshly constructed record.

class Game_Interpreter;
class Game_TileMap;

constexpr int SCENE_RESTART = 0;
constexpr int SCENE_RUNNING = 1;
constexpr int SCENE_EXIT = -1;

// The operating system's version record. Linux has no such record; the text
// engine only reads the platform id, which is always the NT one here.
struct OsVersionInfo {
    int majorVersion = 10;
    int minorVersion = 0;
    int buildNumber = 19045;
    int platformId = 2;  // VER_PLATFORM_WIN32_NT
};

// The transition fields keep the shell's names; the transition code
// (picture/ScreenTransition.cpp) reads them as: transitionTimer the counter,
// transitionTime the next transition's frames, nextTransitionKind 1 for a plain
// fade, transitionHoldsEvents the hold flag, transferTransition the pending
// second capture of a two-phase transition, stillScreen the frozen screen,
// runningTransitionKind/Image/Time the running transition's fade flag, image
// and length, transitionTimerNext its frames left. mouseLock and
// mouseLockAllowed are the mouse confinement's wish and permission.
class Game_System {
public:
    // The record as built before start-up, when no game data is known yet.
    Game_System() = default;
    // A fresh record for game data of the given version number: data of 2.02 and
    // older keep the older text layout.
    explicit Game_System(int dataVersion);

    int sceneState = SCENE_RESTART;
    std::string pendingMessage;
    std::string secondMessage;
    std::string pendingChoices;
    int messageWaiterKind = -1;
    int messageValue = 99;
    int choiceCount = 0;
    int choiceCancelCursor = 0;
    int choiceExitFlags = 0;
    int choiceIndent = -1;
    int reservedCommonEvent = -1;
    uint8_t messageWindowShown = 0;
    uint8_t transferRequested = 0;
    uint8_t transitionRunning = 0;
    int transferMap = 0;
    int transferX = 0;
    int transferY = 0;
    int transferDirection = 0;
    Game_Interpreter* messageWaiter = nullptr;
    Game_Interpreter* choiceWaiter = nullptr;
    uint8_t choicesWithMessage = 0;
    uint8_t transitionPrepared = 0;
    uint8_t transitionHoldsEvents = 0;
    uint8_t nextTransitionKind = 1;
    int transitionTimer = 20;
    int transitionTime = 20;
    int nextTransitionImage = 0;
    int transitionScreen = -1;
    uint8_t transferTransition = 0;
    uint8_t titleReentry = 0;
    int stillScreen = -1;
    int messageWindowValue = 0;
    uint8_t messageWindowActive = 0;
    uint8_t messageWindowFlag = 0;
    uint8_t closeMessageFlag = 0;
    int statusMode = 0;
    int lastChoiceIndex = -1;
    uint8_t closeChoicesFlag = 0;
    uint8_t tilesChanged = 0;
    int64_t frameStamps[5] = {0, 0, 0, 0, 0};
    int64_t drawDuration = 0;
    OsVersionInfo osVersion;
    std::string spareText1;
    std::string spareText2;
    std::string lastMessageText;
    uint8_t spritesChanged = 0;
    // The texts of the choices last offered (system strings 40..49, the
    // clipboard), each a part of the one text the choice command joined them
    // into: read in pendingChoices until the choice window takes that text,
    // then in the copy-free share of it the window hands back here. Never a
    // copy of their own.
    static constexpr int kChoiceSlots = 10;
    size_t choiceStart[kChoiceSlots] = {};
    size_t choiceLength[kChoiceSlots] = {};
    std::shared_ptr<const std::string> choicesTaken;
    int textEntryActive = 0;
    int soundValue = -1;
    uint8_t soundFlag = 0;
    int timeUseUtc = 0;
    int timeOffset = 0;
    int fixedSoundCount[3] = {0, 0, 0};
    int addedSoundCount[3] = {0, 0, 0};
    uint8_t panoramaFileChanged = 0;
    uint8_t fogFileChanged = 0;
    int lastBgmVolumePercent = 0;
    int lastBgsVolumePercent = 0;
    int fileSoundVolume = 100;   // the volume percent of the last sound named by file
    uint8_t midiPaused = 0;      // the MIDI BGM is paused for a volume of 0
    int oldTextValues[2] = {0, 0};
    int mapSoundValue = 0;
    int mouseLock = 1;
    int mouseLockAllowed = 0;
    int lastHttpStatus = 0;
    uint8_t reloadLayers = 0;
    std::string errorText;
    uint8_t tileImagesChanged = 1;
    std::string spareText3;
    Game_TileMap* tileMap = nullptr;
    int frameWaitCarry = 0;
    int tileView[6] = {-99999, -99999, -99999, -99999, -99999, -99999};
    int frameValue = 0;
    // The running transition: kind, image, timer one frame ahead, time.
    int runningTransitionKind = -1;
    int runningTransitionImage = -1;
    int transitionTimerNext = -1;
    int runningTransitionTime = -1;
    int clearAfterReload = 0;
    int sceneSysVarA = 0;
    int sceneSysVarB = 0;
    int messageSysVar10 = 0;
    // Data root + database entry of the transition image last loaded; empty
    // for a plain fade. A graphics loss loads it again.
    std::string transitionImagePath;

    // The text of choice slot 0..9 (empty for another number); valid until
    // the slots or pendingChoices change.
    std::string_view ChoiceText(int slot) const;
    // Empties every slot and reads them in pendingChoices again.
    void ClearChoiceSlots();
    // The window took the joined text: the slots read it there.
    void ChoicesTakenAs(std::shared_ptr<const std::string> text) { choicesTaken = std::move(text); }

    // Transitions and mouse confinement (picture/ScreenTransition.cpp).
    // (Re)makes transitionScreen and stillScreen at the drawing size.
    void CreateTransitionScreens();
    // Sets up the next transition: image >= 0 an entry of the system database's
    // type 11, -2 reloads the current image after a graphics loss (nothing else
    // changes), other negatives a plain fade.
    void LoadTransitionImage(int image, int frames, bool hold);
    // Draws the running transition, and ends it or starts its second phase.
    void DrawTransition();
    // -1 applies the current setting again; other values, clamped to 0..1, set it first.
    void ClipMouse(int clip);
};

extern Game_System g_System;

// The process's exit code once the scene loop ends: 0 for a quit the player
// asked for, nonzero after a data fault ended the game (a map that cannot be
// loaded), so that scripts and launchers can tell the two apart. Lives beside
// g_System but is not reset with it: a fault stays recorded to the end.
constexpr int EXIT_DATA_FAULT = 1;
extern int g_ExitCode;

// Commands run by all interpreters in this frame; the map update zeroes it.
extern int g_CommandsThisFrame;
constexpr int COMMANDS_PER_FRAME_LIMIT = 5000000;
// The work done inside commands this frame, g_CommandWorkThisFrame, is kept
// by platform/ScriptWork.h: a meter of its own, never part of
// g_CommandsThisFrame. The map update zeroes it with the count.

// The interpreter now dispatching (none outside a command).
extern Game_Interpreter* g_CurrentInterpreter;
