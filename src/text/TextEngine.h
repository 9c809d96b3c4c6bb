#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace text_render {
class Walker;
}

// The laid-out state of one encoded text and its gradual reveal. Its owner
// (message window, choice window, string picture) sets sourceText, advances
// revealProgress once per frame and calls Render to measure or draw. Copied
// member by member.
class Game_TextEngine {
public:
    Game_TextEngine();

    std::string text;
    std::string sourceText;
    std::string lastText;
    float originX = 0.0f, originY = 0.0f;
    int penX = 0, penY = 0;
    int lineIndex = 0;
    int position = 0;
    int colour = 0;
    int fontSize = 24;
    int edgeSize = 0;
    double revealSpeed = 240.0;
    double revealProgress = 0.0;
    double previousReveal = 0.0;
    uint8_t instant = 0;
    std::vector<int> lineWidths;
    std::vector<int> lineTops;
    std::vector<int> lineHeights;
    std::vector<int> linePixelWidths;
    int fontSlot = 0;
    uint8_t choiceMode = 0;
    uint8_t keyWaitEnabled = 0;
    uint8_t waitingForKey = 0;
    uint8_t autoClose = 0;
    int waitPosition = 0;
    int waitFrames = 0;
    int keyWaitPosition = 0;
    int maxLineWidth = 0;
    int maxLinePixelWidth = 0;
    int codeBytes = 0;
    int imageOffsetY = 0;
    int scale2 = 1;
    uint8_t paletteDirty = 1;
    int edgeColour = -1;
    int shadowColour = -1;
    std::vector<uint32_t> palette;
    int pointSampling = 0;

    void ResetText();
    // Width and height of the whole text (the measuring walk); 0, 0 when empty.
    void Measure(int* width, int* height);
    uint32_t GetPaletteColor(int index) const;
    static int AdjustFontSize(int requested);
    void UpdateLineMetrics(int lineHeight);
    // Walks the text: draw true draws through the kit, false measures.
    void Render(bool draw, double angle, double scaleX, double scaleY);

private:
    friend class text_render::Walker;
    void BuildPalette();
    // Font and draw failures already reported for this engine, so a failing
    // font is reported once per font and size rather than every frame.
    std::set<std::pair<int, int>> reportedFonts_;
    bool reportedDrawFailure_ = false;
};
