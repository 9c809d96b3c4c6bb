// Drawing one picture: a first, plain form. It places the picture by anchor,
// zoom and angle with its opacity and blend, draws the shown cell (nothing
// when the pattern is beyond the cells), its cut, or its text, and keeps the
// drawn rectangle. Free transform, tone, effects, masks, windows and shapes
// come with the full drawing.
#include <algorithm>
#include <cmath>

#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ShellGlobals.h"

namespace {

constexpr double kPi = 3.1415926535;

int KitBlend(int32_t blend) {
    static const int kModes[5] = {1, 2, 3, 11, 10};
    return blend >= 0 && blend <= 4 ? kModes[blend] : 1;
}

void AnchorShare(int anchor, double* ax, double* ay) {
    static const double kShares[7][2] = {{0, 0}, {0.5, 0.5}, {0, 1}, {1, 0}, {1, 1}, {0.5, 0}, {0.5, 1}};
    const double* s = anchor >= 0 && anchor <= 6 ? kShares[anchor] : kShares[0];
    *ax = s[0];
    *ay = s[1];
}

}  // namespace

void Game_Picture::Draw(int render) {
    if (removed || blank) return;
    // An erase fades the picture out where its move ends.
    double x = erasing ? targetX : ShownX();
    double y = erasing ? targetY : ShownY();
    int32_t opacity = ShownOpacity();
    if (erasing) opacity = static_cast<int32_t>(int64_t{targetOpacity} * std::max(0, framesLeft) / std::max(1, framesTotal));
    const double zx = (erasing ? targetZoomX : ShownZoomX()) / 100.0;
    const double zy = (erasing ? targetZoomY : ShownZoomY()) / 100.0;
    const int32_t angle = erasing ? targetAngle : ShownAngle();
    if (followsMap) {
        x -= g_Map.displayX / 4;
        y -= g_Map.displayY / 4;
    }
    double ax = 0, ay = 0;
    AnchorShare(targetAnchor, &ax, &ay);
    const double left = x - ax * cellWidth * zx;
    const double top = y - ay * cellHeight * zy;
    drawnLeft = left;
    drawnTop = top;
    drawnRight = left + cellWidth * zx;
    drawnBottom = top + cellHeight * zy;
    drawnOpacity = opacity;
    if (opacity < 1 || render == 0 || freeTransform || isWindow) return;

    const int scale = std::max(1, g_ScreenScale);
    KitDraw_SetBlendMode(KitBlend(targetBlend), std::clamp(opacity, 0, 255));
    KitDraw_SetBright(255, 255, 255);
    KitDraw_SetSampleMode(nearestSampling ? 0 : g_PictureSampleMode);
    if (isText) {
        text.originX = static_cast<float>(left * scale);
        text.originY = static_cast<float>(top * scale);
        text.Render(true, angle * kPi / 1800.0, zx, zy);
    } else {
        // Cell n of the pattern; a pattern beyond the cells draws nothing.
        int32_t image = graphic;
        if (!cells.empty()) {
            if (targetPattern < 1 || static_cast<size_t>(targetPattern) > cells.size()) image = -1;
            else image = cells[static_cast<size_t>(targetPattern) - 1];
        }
        int32_t part = -1;
        if (image > 0 && cutOn) image = part = KitGraph_Derive(cutX, cutY, cutWidth, cutHeight, image);
        if (image > 0) {
            if (angle % 3600 == 0) {
                KitDraw_GraphStretchedF(static_cast<float>(left * scale), static_cast<float>(top * scale),
                                        static_cast<float>(drawnRight * scale), static_cast<float>(drawnBottom * scale),
                                        image, 1);
            } else {
                KitDraw_GraphRotatedAtFast(static_cast<float>(x * scale), static_cast<float>(y * scale),
                                           static_cast<float>(ax * cellWidth), static_cast<float>(ay * cellHeight),
                                           static_cast<float>(zx * scale), static_cast<float>(zy * scale),
                                           static_cast<float>(angle * kPi / 1800.0), image, 1);
            }
        }
        if (part != -1) KitHandle_Delete(part, 0);
    }
    KitDraw_SetBlendMode(0, 255);
    KitDraw_SetSampleMode(0);
}
