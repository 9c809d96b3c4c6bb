#pragma once
#include <string>
#include <vector>

#include "map/CharacterSprite.h"
#include "map/ScrollLayer.h"
#include "map/TileMap.h"
#include "shell/DrawRows.h"
#include "shell/FramePacer.h"
#include "text/ChoiceWindow.h"
#include "text/MessageWindow.h"

// The one scene object: the windows of the map scene and the frame loop that
// runs while the scene state is SCENE_RUNNING. Each loop turn paces itself to
// the game's frame rate, flips the page drawn in the previous turn, polls
// input, updates the game by one frame and, when the pacing allows, draws it.
// Built once at start-up and reused after every return to the title.
class Game_Scene {
public:
    using Handler = void (Game_Scene::*)();

    Game_Scene();
    ~Game_Scene();
    Game_Scene(const Game_Scene&) = delete;
    Game_Scene& operator=(const Game_Scene&) = delete;

    // The graphic state of the map scene, rebuilt by Reset.
    Game_CharacterSprite heroSprite;
    std::vector<Game_CharacterSprite> followerSprites;  // exactly five after a reset
    Game_TileMap tileMap;
    Game_ScrollLayer panorama, fog;
    std::vector<Game_CharacterSprite> eventSprites;  // one per map event, in map order
    Game_MessageWindow messageWindow;
    Game_ChoiceWindow choiceWindow;
    Game_DrawRows drawRows;  // the character draw order of the drawn frame
    int tileUnit = 4;  // row step of the draw order in pixels
    bool drawThisTurn = false;
    FramePacer pacer;
    Handler sceneTable[2];

    // Rebuilds the sprites for the current map (none are drawn yet).
    void Reset();
    // At every title processing: window images and the mask screen.
    void Setup();
    // Scene table entry 1.
    void RunScene();
    void RunFrameLoop();
    // One frame of the game, with the draw when this turn draws.
    void UpdateFrame();
    void UpdateAfterInterpreters();
    // The whole drawn frame: the map scene, the additive tone, the pictures
    // above the map, the windows, the flash and the status line.
    void DrawScreen();
    // The map scene: panorama, tiles and characters in draw order, fog.
    void DrawFrame();
    // The character draw order of this frame from the map's characters.
    void BuildDrawRows();
    // Carries out the pending hero transfer.
    void ApplyMapTransfer();
    // Runs the handler of the current scene state (nothing for states other than 1).
    void RunSceneState(int sceneState);

private:
    // One pass of the tile map: 0 the ground, 1 one row of the middle layer
    // between the characters, 2 the rest.
    void DrawTileLayers(int pass, int row);
    void DrawDrawItem(int id);
    // The scene rebuild of the first frame after title processing or a load.
    void RebuildAfterReentry();
    // The end of a frame the interpreters stopped early (see UpdateFrame).
    void FinishStoppedFrame();
    // Draws this turn's frame and counts it as drawn.
    void DrawTurn();
    // Frames stopped by a load since a frame was last drawn.
    int loadsSinceDraw_ = 0;
};

// The camera position (display x or y in quarter pixels) for a hero at half
// tile `half`: centred with the correction `centre`, clamped to the map unless
// the map loops, 0 when the map is smaller than the screen.
int Scene_CameraFor(int half, int tileSize, int screenSize, int centre, int mapTiles, bool loops);

// The music a loaded game was saved with, resumed by the scene rebuild: a
// BGM or BGS named by file is written into the next scratch row of its sound
// list and loaded; both are then played with a fade of 20 frames.
void Scene_ResumeSavedMusic();
// The entry to play for one list (0 BGM, 1 BGS): the saved entry itself, a
// scratch row for a sound by file, or -1 for a sound by file without a name.
int Scene_ResumeEntry(int list, int entry, const std::string& file, const int settings[3]);

// The files' part of a frame's end, after its update and draw: the notes of
// the player's own files go to their record (at most every few seconds),
// then every file the frame wrote (and its folder) is made durable together,
// one wait on the disk however many there were and none when there were none.
void Scene_EndFrameFiles();

// The row step of the draw order for a tile size: tile / 8, or tile / 12 for 48.
int Scene_TileUnit(int tileSize);

// When not null, every update step appends its name here (for checking the
// update order).
extern std::vector<std::string>* g_SceneTrace;
// When not null, every drawing step of the frame appends its name here (for
// checking the draw order): "panorama", "tiles 0", "hero", "event 3",
// "follower 0", "tiles 1 row 5", "tiles 2", "fog", ...
extern std::vector<std::string>* g_SceneDrawTrace;
