#include "text/TextEngine.h"

#include <algorithm>

#include "gamedata/Database.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "text/EncodedText.h"
#include "text/TextServices.h"

Game_TextEngine::Game_TextEngine() {
    KitFont_SetDefaultType(KITFONT_ANTIALIAS_8X8);
    KitFont_SetDefaultThickness(5);
}

void Game_TextEngine::ResetText() {
    lastText = sourceText;
    lineWidths.clear();
    lineTops.clear();
    lineHeights.clear();
    maxLineWidth = 0;
    maxLinePixelWidth = 0;
    if (instant != 0) {
        revealProgress = 1'000'000.0;
    } else {
        previousReveal = 0.0;
        revealProgress = 0.0;
    }
    text = sourceText;
    waitPosition = waitFrames = keyWaitPosition = codeBytes = 0;
    waitingForKey = autoClose = 0;
    // The first update must not reveal past a speed run, so the speed it sets
    // takes over from there.
    const size_t speedRun = text.find(std::string("\x01\x06\x0C", 3));
    if (speedRun != std::string::npos) {
        const double frames = Text_Geometry().framesPerUpdate;
        revealSpeed = std::max(1.0, std::min(revealSpeed, (static_cast<double>(speedRun) + 1.0) * 30.0 / frames));
    }
}

void Game_TextEngine::Measure(int* width, int* height) {
    Render(false, 0.0, 1.0, 1.0);
    int w = 0, h = 0;
    if (!sourceText.empty()) {
        for (int v : lineWidths) w = std::max(w, v);
        for (size_t i = 0; i < lineTops.size() && i < lineHeights.size(); ++i) h = std::max(h, lineTops[i] + lineHeights[i]);
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

uint32_t Game_TextEngine::GetPaletteColor(int index) const {
    if (index >= 0 && index < static_cast<int>(palette.size())) return palette[index];
    return KitDraw_MakeColor(0, 0, 0);
}

void Game_TextEngine::BuildPalette() {
    paletteDirty = 0;
    palette.clear();
    const int rows = std::max(0, g_SystemDB.DB_GetDataCount(12));
    for (int i = 0; i < rows; ++i) {
        const int r = std::max(0, static_cast<int>(g_SystemDB.DB_ReadInt(12, i, 0)));
        const int g = std::max(0, static_cast<int>(g_SystemDB.DB_ReadInt(12, i, 1)));
        const int b = std::max(0, static_cast<int>(g_SystemDB.DB_ReadInt(12, i, 2)));
        palette.push_back(KitDraw_MakeColor(r, g, b));
    }
}

int Game_TextEngine::AdjustFontSize(int requested) {
    const ScreenGeometry geo = Text_Geometry();
    const int version = geo.dataVersion;
    int n = requested;
    if (geo.scale >= 2) {
        if (version < 220) n = std::min(n, 80);
        n = std::max(n, 2);
        switch (n) {
            case 4: n = 3; break;
            case 5: n = 6; break;
            case 9: n = 8; break;
            case 11: n = 10; break;
            case 13: n = 12; break;
            default: break;
        }
        return std::min(n, 128 / geo.scale);
    }
    int minimum = 4;
    if (version < 220) {
        n = std::min(n, 128);
        minimum = 7;
    }
    n = std::max(n, minimum);
    switch (n) {
        case 8: n = 7; break;
        case 10:
        case 11: n = 9; break;
        case 13: n = 12; break;
        case 18: n = 17; break;
        case 22: n = 21; break;
        case 26: n = 25; break;
        default: break;
    }
    return std::min(n, 128);
}

void Game_TextEngine::UpdateLineMetrics(int lineHeight) {
    const size_t need = static_cast<size_t>(std::max(0, lineIndex)) + 1;
    for (std::vector<int>* list : {&lineWidths, &lineTops, &lineHeights, &linePixelWidths}) {
        if (list->size() < need) list->resize(need, 0);
    }
    const int s2 = std::max(1, scale2);
    const int w = penX * 2 / s2;
    if (w > lineWidths[lineIndex]) {
        lineWidths[lineIndex] = w;
        linePixelWidths[lineIndex] = penX;
        maxLineWidth = std::max(maxLineWidth, w);
        maxLinePixelWidth = std::max(maxLinePixelWidth, penX);
    }
    lineTops[lineIndex] = penY * 2 / s2;
    lineHeights[lineIndex] = lineHeight;
}
