// What the screen state draws: the tone, the screen filters and the flash.
#include <algorithm>

#include "picture/GameScreen.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ShellGlobals.h"

namespace {

void ApplyFilterSet(int workScreen, const ScreenFilterSet& f) {
    int h = 0, s = 0, v = 0;
    if (Screen_FilterColor(f, &h, &s, &v)) KitFilter_Apply(workScreen, 5, f.hsbMode, h, s, v);
    int strength = 0;
    if (Screen_FilterBlur(f, &strength)) KitFilter_Apply(workScreen, 1, strength > 800 ? 16 : 8, strength);
}

}  // namespace

void Game_Screen::ApplyTone(bool additive, bool reset, int brightOut[3]) {
    if (reset) {
        KitDraw_SetBright(255, 255, 255);
        return;
    }
    if (!additive) {
        int bright[3];
        if (!Screen_ToneBrightness(tone, bright)) return;
        KitDraw_SetBright(bright[0], bright[1], bright[2]);
        if (brightOut)
            for (int c = 0; c < 3; ++c) brightOut[c] = bright[c];
        return;
    }
    KitDraw_SetBlendMode(2, 255);
    KitDraw_SetBright(255, 255, 255);
    int add[3];
    if (Screen_ToneAdditive(tone, add))
        KitDraw_Box(0, 0, g_ScreenWidth, g_ScreenHeight, KitDraw_MakeColor(add[0], add[1], add[2]), 1);
}

void Game_Screen::MakeWorkScreen() {
    if (workScreen == -1) workScreen = KitGraph_CreateScreen(g_ScreenWidth, g_ScreenHeight, 0);
}

void Game_Screen::ApplyFilters(int phase) {
    switch (phase) {
    case 0:
        // The save reader makes the work screen before it turns the filters
        // on; one made here covers any other road to filtersOn.
        if (filtersOn != 0) MakeWorkScreen();
        KitScreen_SetDrawTarget(filtersOn != 0 && workScreen != -1 ? workScreen : -2);
        break;
    case 1:
        if (filtersOn == 1) ApplyFilterSet(workScreen, filterA);
        break;
    case 2:
        if (filtersOn == 1) ApplyFilterSet(workScreen, filterB);
        // Whatever phase 0 drew into reaches the back buffer, whatever value a
        // save left in filtersOn.
        if (filtersOn != 0 && workScreen != -1) {
            KitScreen_SetDrawTarget(-2);
            KitDraw_SetBlendMode(0, 255);
            KitDraw_SetBright(255, 255, 255);
            KitDraw_Graph(0, 0, workScreen, 0);
        }
        break;
    default:
        break;
    }
}

void Game_Screen::DrawFlash() {
    if (flashFramesLeft <= 0) return;
    const int param = flashFramesLeft * 255 / std::max<int>(1, flashFrames);
    KitDraw_SetBlendMode(1, std::clamp(param, 0, 255));
    KitDraw_SetBright(255, 255, 255);
    auto channel = [](int16_t c) { return std::clamp<int>(c, 0, 255); };
    KitDraw_Box(0, 0, g_ScreenWidth, g_ScreenHeight,
                KitDraw_MakeColor(channel(flashColor[0]), channel(flashColor[1]), channel(flashColor[2])), 1);
}
