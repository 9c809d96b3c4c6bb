#include "demo/DemoImages.h"
#include "demo/DemoPaint.h"

namespace demo {

// The title backdrop, 640 x 480: an evening sky fading from deep blue to
// orange, a low sun, two rows of hills and the village's roofs in front.
Surface Demo_TitleImage() {
    constexpr int W = 640, H = 480;
    Surface s(W, H, Rgb(0, 0, 0));
    for (int y = 0; y < H; ++y) {
        const int t = y * 255 / (H - 1);
        FillRect(s, 0, y, W, 1, Rgb(30 + t * 200 / 255, 40 + t * 110 / 255, 110 - t * 60 / 255));
    }
    FillEllipse(s, 470, 300, 46, 46, Rgb(255, 210, 120));
    FillEllipse(s, 470, 300, 38, 38, Rgb(255, 236, 170));
    FillEllipse(s, 160, 470, 330, 150, Rgb(70, 110, 80));
    FillEllipse(s, 540, 480, 300, 120, Rgb(58, 96, 70));
    FillRect(s, 0, 400, W, 80, Rgb(44, 80, 52));
    Speckle(s, 0, 400, W, 80, Rgb(60, 104, 64), 9, 5);
    // Three houses: walls, roofs and lit windows.
    const int houses[3][2] = {{120, 360}, {250, 372}, {390, 356}};
    for (const auto& h : houses) {
        const int x = h[0], y = h[1];
        FillRect(s, x, y, 70, 50, Rgb(196, 170, 128));
        FillPolygon(s, {double(x - 8), double(y), double(x + 35), double(y - 34), double(x + 78), double(y)},
                    Rgb(150, 60, 50));
        FillRect(s, x + 12, y + 14, 14, 12, Rgb(255, 220, 110));
        FillRect(s, x + 44, y + 14, 14, 12, Rgb(255, 220, 110));
        FillRect(s, x + 29, y + 28, 12, 22, Rgb(100, 70, 44));
    }
    // A few early stars.
    for (int i = 0; i < 40; ++i) {
        const uint32_t h = Hash(i, 7, 3);
        FillRect(s, static_cast<int>(h % W), static_cast<int>((h >> 12) % 150), 2, 2, Rgb(250, 250, 230));
    }
    return s;
}

}  // namespace demo
