#include "picture/GameScreen.h"

#include "shell/ShellGlobals.h"

Game_Screen g_Screen;
int g_GraphicCacheClears = 0;

void Game_Screen::SetDefaults() {
    const int baseWidth = g_ScreenWidth / (g_ScreenScale > 0 ? g_ScreenScale : 1);
    defaultFontSize = baseWidth >= 800 ? 28 : baseWidth >= 640 ? 22 : 12;
    frameSkip = 0;
    frameSkipFactor = 1.0f;
}

void Game_Screen::UpdateTone() {
    if (toneFramesLeft >= 0) toneFramesLeft = toneFramesLeft == 0 ? -1 : static_cast<int16_t>(
        toneFramesLeft > g_FramesPerUpdate ? toneFramesLeft - g_FramesPerUpdate : 0);
    if (flashFramesLeft > 0) flashFramesLeft = static_cast<int16_t>(
        flashFramesLeft > g_FramesPerUpdate ? flashFramesLeft - g_FramesPerUpdate : 0);
}

void Graphic_ClearCache() { ++g_GraphicCacheClears; }
void Picture_ClearAll(bool) {}
void Picture_UpdateAll() {}
