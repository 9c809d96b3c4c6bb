#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/EventCommand.h"

class Game_CharacterSprite;

// Character ids: the hero, the five followers (-3 for follower 1 .. -7 for
// follower 5), map events from 0 up.
constexpr int CHARACTER_HERO_ID = -2;
constexpr int CHARACTER_FIRST_FOLLOWER_ID = -3;

// One figure on the map: the hero, a follower or a map event. Positions are
// half tiles (x, y is the top-left of the 2 x 2 half tiles it stands on), the
// drawn position quarter pixels. Steps only change x/y; UpdateMotion glides the
// drawn position after them. Copies are member-wise, the sprite link included.
class Game_Character {
public:
    Game_Character();
    Game_Character(const Game_Character&) = default;
    Game_Character(Game_Character&&) = default;
    Game_Character& operator=(const Game_Character&) = default;
    Game_Character& operator=(Game_Character&&) = default;
    virtual ~Game_Character() = default;

    // The page choice of events and the hero's own refresh; nothing here.
    virtual void Refresh() {}

    std::string graphicName;
    int32_t id = CHARACTER_HERO_ID;
    int32_t x = 0, y = 0;
    int32_t pixelX = 0, pixelY = 0;
    int32_t chipGraphic = -1;
    int16_t opacity = 255;
    int16_t blendMode = 0;
    int16_t direction = 2;
    int16_t pattern = 1;
    int16_t basePattern = 0;
    int16_t pageDirection = 2;
    // The sheet's kind, from the graphic's name (SetGraphic): 0 plain, 1 "T"
    // (a step column more), 2 "TX" (a second row of steps), -1 "$" (one
    // whole image).
    int16_t sheetKind = 0;
    uint8_t forcedRoute = 0;
    uint8_t passThrough = 0;
    uint8_t isHero = 0;
    uint8_t eightDirSheet = 0;
    int16_t moveType = 0;
    int16_t moveSpeed = 3;
    int16_t animSpeed = 2;
    int16_t moveFrequency = 6;
    int16_t animStep = 0;
    int16_t cycleCentre = 0;
    int32_t idleFrames = 0;
    int32_t jumpFrames = 0;
    int32_t jumpHalf = 0;
    int32_t routeWait = 0;
    int32_t returnDirection = 0;
    MoveRoute route;
    MoveRoute savedRoute;
    int16_t routeIndex = 0;
    int16_t savedRouteIndex = 0;
    uint8_t walkAnimation = 1;
    uint8_t stepAnimation = 0;
    uint8_t directionFix = 0;
    uint8_t alwaysOnTop = 0;
    uint8_t turnedForRun = 0;
    int32_t stepSize = 1;
    uint8_t tallCollision = 0;
    uint8_t cornerSlide = 0;
    uint8_t cornerSlideOnce = 0;
    int16_t loadedShadow = -1;
    uint8_t erased = 0;
    uint8_t isFollower = 0;
    uint8_t stepped = 0;
    uint8_t moving = 0;
    uint8_t movingBefore = 0;
    int32_t height = 0;
    std::vector<int32_t> reservedInts;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t flashColour = 0;
    int32_t flashTotal = 1;
    int32_t flashFrames = 0;
    int32_t shakeX = 0, shakeY = 0;
    int32_t shakeCount = 0;
    int32_t shakeHalf = 1;
    int32_t shakePhase = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t blinkColour = 0;
    int32_t blinkPeriod = 0;
    int32_t blinkPhase = 0;
    int32_t blinkKind = 0;
    int32_t lastStepDirection = 0;
    uint8_t movingBefore2 = 0;
    std::vector<uint8_t> extraBytes = std::vector<uint8_t>(1, 0);
    std::vector<int32_t> stepTrail;
    int32_t fadeTarget = 0, fadeStart = 0, fadeFrames = 0, fadeTotal = 0;
    std::vector<std::string> overlayNames;
    int32_t patternOverride = 0;
    int32_t animateWhenStill = 0;
    int32_t overlayChanged = 0;
    uint8_t masked = 0;
    Game_CharacterSprite* sprite = nullptr;
    int32_t slideX = 0, slideY = 0;
    int32_t sliding = 0, slideCrossed = 0;
    int32_t slideAskedX = 0, slideAskedY = 0;
    int32_t slideDoneX = 0, slideDoneY = 0;
    int32_t slideDoneX1 = 0, slideDoneX2 = 0, slideDoneY1 = 0, slideDoneY2 = 0;
    std::vector<int32_t> slideTrailX, slideTrailY;
    uint8_t slidThisFrame = 0;
    double animCounter = 0.0;

    // Game.dat movement options: tall collision, step length, standing pattern.
    void ApplyBasicSettings();
    // Whether the drawn position is off the half-tile position; kept in `moving`.
    bool IsMoving();
    // Places the character; unit 0 counts tiles, 1 half tiles. A place outside
    // the map is reported and clamped.
    void MoveTo(int32_t x, int32_t y, int unit);
    // Drawn position in game pixels. wrapLow folds negative places on loop maps.
    int GetScreenX(bool wrapLow) const;
    int GetScreenY(bool wrapLow) const;
    // Screen y of the feet without jump or height: draw order and shadows.
    int GetScreenBaseY() const;
    // One update of motion, effect timers and animation.
    void UpdateMotion();
    // One update of the glide toward the half-tile target.
    void StepTowardTarget();
    void SetGraphic(const std::string& name);
    // Overlay n (clamped to 1..5); trailing empty names are dropped.
    void SetOverlayGraphic(int n, const std::string& name);
    // Moves by whole pixels, carrying half tiles into x/y, stopped by walls.
    void SlideByPixels(int32_t dx, int32_t dy);
    // Scrolls the view after the hero moved from (oldPX, oldPY) quarter pixels.
    void FollowCamera(int32_t oldPX, int32_t oldPY);

    // Steps and passability.
    bool CanMove(int32_t x, int32_t y, int d);
    void StepDown(bool turnAnyway);
    void StepLeft(bool turnAnyway);
    void StepRight(bool turnAnyway);
    void StepUp(bool turnAnyway);
    void StepDownLeft(bool turnAnyway);
    void StepDownRight(bool turnAnyway);
    void StepUpLeft(bool turnAnyway);
    void StepUpRight(bool turnAnyway);
    void RecordStep(int d);
    void MoveRandom();
    void MoveTowardHero();
    void MoveAwayFromHero();
    void MoveTowardTarget(bool byCharacter, int32_t a, int32_t b);
    void MoveBackward();
    void Jump(int32_t dx, int32_t dy);
    void TurnRight();
    void TurnLeft();
    void TurnTowardHero();
    void TurnAwayFromHero();
    void FaceVector(int32_t dx, int32_t dy);

    // One step of the forced move route.
    void StepMoveRoute();

    // The character's save section on the save stream. Writing lays down the
    // newest format (the measuring pass only advances the position). Reading
    // takes the fields the file's format holds, keeps the rest, puts the drawn
    // position back on the half tile (plus the pixel slide), and answers false
    // at the first field the image cannot hold (the overrun flag is then set).
    bool WriteSave() const;
    bool ReadSave();
    // Back to rest after a transfer: no glide, no jump, standing pattern.
    void ResetMotion();

private:
    bool CanMovePass(int32_t x, int32_t y, int d, int s);
    void FaceStep(int d);
    void FaceDiagonal(int d);
    void SingleStep(int d, bool turnAnyway);
    void DiagonalStep(int d, bool turnAnyway);
    void SlideYCheck();
    void SlideXCheck();
    void StepByDirection(int d, bool turnAnyway);
    void Approach(int32_t dx, int32_t dy);
    void FourWayStep(int64_t dx, int64_t dy, int vertical, int horizontal);
};

// No solid event stands at the half-tile point (x, y).
bool Map_IsFreeOfEvents(int32_t x, int32_t y);

// The animation thresholds by animation speed (frames); the first motion update
// of a run with five patterns shortens them once.
extern int32_t g_AnimThresholds[7];
extern bool g_AnimThresholdsAdjusted;
// Back to the thresholds of a fresh run (tests).
void Character_ResetAnimThresholds();

// Clamps a speed or animation index from scripts or saves into its table.
inline int Character_TableIndex(int v) { return v < 0 ? 0 : v > 6 ? 6 : v; }
