#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/MapData.h"
#include "interpreter/GameInterpreter.h"
#include "map/GameCharacter.h"

// A map event in play: a character carrying its map-event record. It takes the
// last page whose conditions hold (look, movement settings, trigger, script),
// moves by its movement type, asks the main interpreter to run it when touched
// or when its trigger says so, runs its own interpreter for a parallel page and
// fades out when erased.
//
// Triggers: 0 confirm key, 1 self start, 2 parallel, 3 hero touch, 4 event
// touch. Copies are member-wise.
class Game_Event : public Game_Character {
public:
    Game_Event() = default;
    explicit Game_Event(const MapEventData& record);

    std::vector<Game_Interpreter> interpreters;  // one while the page is parallel
    int32_t activePage = -1;
    EventPageData page;
    int32_t trigger = 0;
    uint8_t startRequested = 0;
    MapEventData data;
    std::vector<EventCommand> commands;
    int32_t eraseFramesLeft = -1;
    int32_t eraseFrames = -1;  // -1 while no erase runs
    int32_t eraseStartOpacity = 0;

    // Chooses the active page and applies it; a page that stays active is not
    // applied again.
    void Refresh() override;
    // The event's work for one frame (called by the map update).
    void Update();
    // The hero may stand on the event.
    bool IsOverlappable();
    // Per-frame start checks of triggers 4 and 1.
    void CheckTriggers();
    // The event-touch check for the event standing at (px, py).
    void CheckTouchAt(int32_t px, int32_t py);

    // A touch check ahead (when blocked, or when the page widens its touch
    // area), then the character's step.
    void TouchStepDown(bool turnAnyway);
    void TouchStepLeft(bool turnAnyway);
    void TouchStepRight(bool turnAnyway);
    void TouchStepUp(bool turnAnyway);
    void TouchStepDownLeft(bool turnAnyway);
    void TouchStepDownRight(bool turnAnyway);
    void TouchStepUpLeft(bool turnAnyway);
    void TouchStepUpRight(bool turnAnyway);
    // The touch step in keypad direction d (nothing for 5 or other values).
    void TouchStep(int d, bool turnAnyway);

    void StepRandom();
    void StepForward();
    void StepTowardHero();

    // Runs the event's own route for this frame (movement type 1).
    void StepPageRoute();

    // Touch ranges of the active page: r1 sideways, r2 up and down (half tiles).
    void TouchRanges(int32_t& r1, int32_t& r2) const;

private:
    // Drops the own interpreter; one that is running now is kept alive until
    // its frame has returned.
    void DropInterpreters();
};

// Set only during the map update that follows loading a save into the live
// game: page refreshes then keep the graphics and settings the save held.
extern int32_t g_AfterLoadUpdate;

// The main interpreter is running an event.
bool Map_EventRunning();

// Difference own - hero along one axis, the shortest way round on a looping
// axis (span in half tiles); a shifted value wins only when strictly shorter.
// Whole spans to subtract from v to bring it into 0..span-1 (span >= 1).
int64_t Map_SpanTurns(int64_t v, int64_t span);

int64_t Map_LoopDifference(int64_t own, int64_t other, int64_t span, bool loops);
