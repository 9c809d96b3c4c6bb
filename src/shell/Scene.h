#pragma once
#include <string>
#include <vector>

#include "shell/FramePacer.h"
#include "text/MessageWindows.h"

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

    Game_MessageWindow messageWindow;
    Game_ChoiceWindow choiceWindow;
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
    void DrawFrame();
    // Carries out the pending hero transfer.
    void ApplyMapTransfer();
    // Runs the handler of the current scene state (nothing for states other than 1).
    void RunSceneState(int sceneState);
};

// The camera position (display x or y in quarter pixels) for a hero at half
// tile `half`: centred with the correction `centre`, clamped to the map unless
// the map loops, 0 when the map is smaller than the screen.
int Scene_CameraFor(int half, int tileSize, int screenSize, int centre, int mapTiles, bool loops);

// The row step of the draw order for a tile size: tile / 8, or tile / 12 for 48.
int Scene_TileUnit(int tileSize);

// When not null, every update step appends its name here (for checking the
// update order).
extern std::vector<std::string>* g_SceneTrace;
