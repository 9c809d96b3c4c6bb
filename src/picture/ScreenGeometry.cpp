/*
 * Gathers tile size, scale, screen size, frames per update, frame-skip setting and data version
 * from the shell into one ScreenGeometry, and holds the frame-skip setting within 0 to 2.
 */
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "shell/GameIni.h"
#include "shell/ShellGlobals.h"

ScreenGeometry Screen_CurrentGeometry() {
    ScreenGeometry g;
    g.tileSize = g_TileSize;
    g.scale = g_ScreenScale;
    g.width = g_ScreenWidth;
    g.height = g_ScreenHeight;
    g.framesPerUpdate = g_FramesPerUpdate;
    g.dataVersion = g_GameData.Value(VAL_DATA_VERSION);
    g.frameSkipSetting = g_FrameSkipSetting;
    return g;
}

void Screen_ClampFrameSkipSetting() {
    if (g_FrameSkipSetting < 0) g_FrameSkipSetting = 0;
    if (g_FrameSkipSetting > 2) g_FrameSkipSetting = 2;
}
