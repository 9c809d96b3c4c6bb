#include "../map/CharacterSpriteFixture.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "picture/ScreenMask.h"
#include "picture/ScreenTransition.h"
#include "shell/Scene.h"

namespace {

// The map scene's draw order and the frame's layers over it, on the tiny
// drawing world of the map tests.
class SceneDraw : public MapDrawTest {
protected:
    void SetUp() override {
        MapDrawTest::SetUp();
        g_GameData.Option(1) = 4;
        g_GameData.Option(5) = 0;
        WriteSheet("hero.png", 3);
        WriteSheet("ev.png", 3);
        g_Map.mapId = 1;
        g_Map.events.resize(2);
        Setup(g_Map.events[0], 2, 4, "ev.png");  // feet at y 48, below the hero
        Setup(g_Map.events[1], 6, 2, "ev.png");  // always on top
        g_Map.events[1].alwaysOnTop = 1;
        Setup(g_Player, 2, 2, "hero.png");
        for (auto& f : g_Player.followers) Setup(f, 2, 2, "");
    }
    static void Setup(Game_Character& c, int hx, int hy, const std::string& graphic) {
        Place(c, hx, hy);
        c.graphicName = graphic;
        c.pattern = 0;
        c.eightDirSheet = 0;
    }
    static size_t IndexOf(const std::vector<std::string>& trace, const std::string& step) {
        const auto it = std::find(trace.begin(), trace.end(), step);
        return it == trace.end() ? trace.size() : static_cast<size_t>(it - trace.begin());
    }
};

TEST_F(SceneDraw, LayersCharactersAndWindowsInOrder) {
    Game_Scene scene;
    ASSERT_EQ(scene.eventSprites.size(), 2u);
    ASSERT_EQ(scene.followerSprites.size(), 5u);
    EXPECT_EQ(g_PanoramaLayer, &scene.panorama);
    EXPECT_EQ(g_FogLayer, &scene.fog);
    g_Screen.flashColor[0] = 255;
    g_Screen.flashFramesLeft = g_Screen.flashFrames = 10;
    g_System.tileView[0] = 777;  // a stale window of an earlier frame
    g_System.CreateTransitionScreens();
    g_System.LoadTransitionImage(-1, 10, false);
    Transition_Execute();
    std::vector<std::string> trace;
    g_SceneDrawTrace = &trace;
    scene.DrawScreen();
    g_SceneDrawTrace = nullptr;

    // The four picture classes in their places.
    const std::vector<std::string> order = {"panorama",   "pictures -2",    "tiles 0",       "pictures -1",
                                            "hero",       "event 0",        "event 1",       "tiles 2",
                                            "fog",        "pictures 0",     "message window", "choice window",
                                            "pictures 1", "flash",         "transition",    "text entry",
                                            "filters 2"};
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        SCOPED_TRACE(order[i] + " before " + order[i + 1]);
        EXPECT_LT(IndexOf(trace, order[i]), IndexOf(trace, order[i + 1]));
    }
    // The followers stand with the hero; an upper tile row comes between the
    // hero and the event in front of it.
    EXPECT_LT(IndexOf(trace, "follower 0"), IndexOf(trace, "hero"));
    EXPECT_LT(IndexOf(trace, "follower 4"), IndexOf(trace, "follower 0"));
    const size_t hero = IndexOf(trace, "hero"), ev = IndexOf(trace, "event 0");
    EXPECT_TRUE(std::any_of(trace.begin() + static_cast<std::ptrdiff_t>(hero), trace.begin() + static_cast<std::ptrdiff_t>(ev),
                            [](const std::string& s) { return s.rfind("tiles 1 row ", 0) == 0; }));
    EXPECT_NE(g_System.tileView[0], 777);  // the tile map worked the window out anew
}

TEST_F(SceneDraw, FrameShowsPanoramaCharactersToneAndFlash) {
    WriteImage("pano.png", kScreenW, kScreenH, [](int, int) { return 0xFF000040u; });
    g_Screen.panoramaFile = "pano.png";
    g_PanoramaByFile = 1;
    Game_Scene scene;
    scene.DrawScreen();
    const Surface& s = Plat_BackBuffer();
    EXPECT_EQ(s.At(1, 1), 0xFF000040u);                                  // panorama
    EXPECT_EQ(CellOf(s.At(20, 10)), 0);                                  // the hero, facing down
    EXPECT_EQ(CellOf(s.At(20, 40)), 0);                                  // event 0 in front, lower
    EXPECT_EQ(s.At(20, 10), SheetPixel(0, 4, 10));
    EXPECT_EQ(s.At(52, 10), SheetPixel(0, 4, 10));                       // event 1 (x 48..63)

    // A positive tone adds over everything; a dark tone dims the map but not the flash.
    g_Screen.tone[0] = 32;
    scene.DrawScreen();
    EXPECT_EQ(s.At(1, 1), 0xFF200040u);
    g_Screen.tone[0] = 0;
    g_Screen.tone[2] = -64;
    scene.DrawScreen();
    EXPECT_NEAR(static_cast<int>(s.At(1, 1) & 0xFF), 0x40 * 191 / 255, 1);
    g_Screen.flashColor[0] = 255;
    g_Screen.flashColor[1] = 300;  // drawn clamped
    g_Screen.flashFramesLeft = g_Screen.flashFrames = 4;
    scene.DrawScreen();
    EXPECT_EQ(s.At(1, 1), 0xFFFFFF00u);
    g_Screen.tone[2] = 0;

    // Fog over the characters.
    WriteImage("fog.png", kScreenW, kScreenH, [](int, int) { return 0xFF00FF00u; });
    g_Screen.flashFramesLeft = 0;
    g_Screen.fogFile = "fog.png";
    g_FogByFile = 1;
    g_Screen.fogBlend = 0;
    g_Screen.fogOpacity = 255;
    scene.DrawScreen();
    EXPECT_EQ(s.At(20, 10), 0xFF00FF00u);
}

// The map transfer's two-phase transition: its first phase draws nothing but
// the old screen fading over the cleared screen.
TEST_F(SceneDraw, FirstPhaseOfATransferTransitionDrawsOnlyTheOldScreen) {
    Game_Scene scene;
    Clear(0xFFFFFFFFu);
    g_System.CreateTransitionScreens();
    g_System.LoadTransitionImage(-1, 4, false);
    ASSERT_TRUE(Transition_Execute(true));
    Transition_UpdateTimers(1);  // 2 of 4 left
    std::vector<std::string> trace;
    g_SceneDrawTrace = &trace;
    scene.DrawScreen();
    g_SceneDrawTrace = nullptr;
    EXPECT_EQ(trace, (std::vector<std::string>{"transition", "filters 2"}));
    const Surface& s = Plat_BackBuffer();
    EXPECT_NEAR(static_cast<int>(s.At(20, 10) & 0xFF), 127, 1);  // white at half over black, no hero
}

// While the screen mask is on, a character that asks for it is drawn through it.
TEST_F(SceneDraw, ScreenMaskCoversMaskedCharacters) {
    WriteImage("pano.png", kScreenW, kScreenH, [](int, int) { return 0xFF000040u; });
    g_Screen.panoramaFile = "pano.png";
    g_PanoramaByFile = 1;
    g_TileMapMaskOn = Mask_IsOn;
    Game_Scene scene;
    g_ScreenMask.Fill(1);
    Clear(0xFF123456u);
    scene.DrawScreen();
    const Surface& s = Plat_BackBuffer();
    EXPECT_EQ(s.At(1, 1), 0xFF000040u);          // the panorama is drawn before the mask applies
    EXPECT_EQ(s.At(20, 10), SheetPixel(0, 4, 10));  // the hero is not masked (its own flag is 0)...
    g_Player.masked = 1;
    scene.DrawScreen();
    EXPECT_EQ(s.At(20, 10), 0xFF000040u);        // ...and masked with it
    g_Player.masked = 0;
    g_TileMapMaskOn = nullptr;
    g_ScreenMask = Game_ScreenMask();
    KitMask_DeleteScreen();
}

// Runs one event command as the main interpreter would.
void RunCommand(int code) {
    Interp_RegisterAllCommands();
    EventCommand cmd;
    cmd.intArgs = {code};
    Game_Interpreter in;
    in.currentCommand = &cmd;
    Interp_GetCommand(code).fn(in);
}

// A prepared transition (161) holds the drawing until a script runs it, however
// long the script waits.
TEST_F(SceneDraw, PreparedTransitionHoldsTheDrawingUntilItRuns) {
    Game_Scene scene;
    g_System.titleReentry = 0;
    g_System.CreateTransitionScreens();
    g_CmdServices.transitionPrepare = Transition_Prepare;
    RunCommand(161);
    g_CmdServices.transitionPrepare = nullptr;
    ASSERT_EQ(g_System.transitionPrepared, 1);
    int held = 0;
    for (int turn = 0; turn < 1500; ++turn) {
        scene.drawThisTurn = true;
        scene.UpdateFrame();
        if (scene.pacer.drewLastTurn) break;
        ++held;
    }
    EXPECT_EQ(held, 1500);
    EXPECT_EQ(g_System.transitionPrepared, 1);
    ASSERT_TRUE(Transition_Execute());
    EXPECT_EQ(g_System.transitionPrepared, 0);
    scene.drawThisTurn = true;
    scene.UpdateFrame();
    EXPECT_TRUE(scene.pacer.drewLastTurn);
}

TEST_F(SceneDraw, FrozenScreenShowsTheLastFrame) {
    Game_Scene scene;
    scene.DrawScreen();
    const Surface& s = Plat_BackBuffer();
    ASSERT_EQ(s.At(20, 10), SheetPixel(0, 4, 10));  // the hero
    RunCommand(177);
    Place(g_Player, 6, 0);  // the hero walks away, unseen while frozen
    Clear(0xFF123456u);
    scene.DrawScreen();
    EXPECT_EQ(s.At(20, 10), SheetPixel(0, 4, 10));
    RunCommand(178);
    scene.DrawScreen();
    EXPECT_NE(s.At(20, 10), SheetPixel(0, 4, 10));
}

}  // namespace
