#pragma once
#include <array>
#include <cstdint>

#include "map/GameCharacter.h"

class Game_Event;

// The hero: steered by the direction keys, starts map events by touch and by
// the confirm key, drags the view along, and owns exactly five followers
// (ids -3..-7) that walk in its footsteps or, in formation mode, copy each of
// its steps at once.
class Game_Player : public Game_Character {
public:
    Game_Player();

    uint8_t pendingTouch = 0;   // the half-tile position changed since the last touch check
    uint8_t formationMode = 0;  // followers copy the hero's steps at once
    int32_t formationStep = 0;  // the hero's last step while formationMode is on
    std::array<Game_Character, 5> followers;

    // Trigger requests: one flag per trigger kind 0..4.
    using Request = std::array<bool, 5>;

    void Refresh() override;
    // inputPhase: a step from the keys and the confirm key; motionPhase: glide,
    // followers, camera, routes and the touch triggers of the place reached.
    void Update(int inputPhase, int motionPhase);
    // Starts the events overlapping the hero whose trigger is requested.
    bool CheckTriggersHere(const Request& request);
    // Starts the event in front of the hero, or across a counter.
    bool CheckConfirmFront(const Request& request);
    // Starts the touch events (triggers 3 and 4) at a place the hero is about to
    // enter; d is the step direction (0 for key steps).
    bool CheckTouchAt(int32_t px, int32_t py, int d);
    // Every follower onto the hero; the step trail refilled with 100 zeros.
    void ResetFollowers();
    // One update of the five followers.
    void UpdateFollowers();

    // The hero may take an input step or a confirm now.
    bool InputAllowed();

    // The hero's save section: its character section, the followers' sections,
    // the formation flag, the step trail and (from format 138) the slide trail.
    bool WriteSave() const;
    bool ReadSave();

private:
    void KeyStep(int dir);
    void StepTo(int d, bool turnAnyway);
    bool Start(Game_Event& e);
};

extern Game_Player g_Player;

// A party member by character id: -2 the hero, -3..-7 followers 1..5; null
// for any other id.
Game_Character* Player_PartyMember(int32_t id);
