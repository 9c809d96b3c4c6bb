// The villagers' character sheets, the window images and the text icons.
#include <cstdlib>

#include "demo/DemoGame.h"
#include "demo/DemoImages.h"
#include "demo/DemoPaint.h"

namespace demo {
namespace {

// One frame of a character sheet is 32 x 48 pixels: Person draws inside the cell whose top left is
// (ox, oy), and Demo_CharacterSheet lays three patterns across and four rows down.
constexpr int CELL_W = 32;
constexpr int CELL_H = 48;
const uint32_t kInk = Rgb(34, 26, 30);

// Rows of a sheet: 0 down, 1 left, 2 right, 3 up. Pattern 1 stands still.
void Person(Surface& s, int ox, int oy, int row, int pattern, const Look& look) {
    // Pattern 0, 1 and 2 give step -1, 0 and 1, and step moves legs and arms in opposite
    // directions, so pattern 1 draws the still pose with nothing moved.
    const int step = pattern - 1;  // -1, 0, 1
    const bool side = row == 1 || row == 2;
    const int facing = row == 1 ? -1 : (row == 2 ? 1 : 0);
    // The translucent shadow at the feet is drawn first so the legs paint over it; the Game.dat
    // shadows option is turned off because of it.
    FillEllipse(s, ox + 16, oy + 45, 9, 3, Rgb(0, 0, 0, 80));

    // Legs.
    if (side) {
        // Side rows spread the legs along the facing: row 2 at pattern 2 gives spread 4, so the
        // first leg sits at x 8 and the second at x 18; row 1 flips the sign, so the legs swap
        // places.
        const int spread = step * 4 * facing;
        // Each part is an ink rectangle with its colour one pixel in from the left and right,
        // which leaves a dark outline on the sides and bottom.
        FillRect(s, ox + 12 - spread, oy + 35, 6, 10, kInk);
        FillRect(s, ox + 13 - spread, oy + 35, 4, 9, look.legs);
        FillRect(s, ox + 14 + spread, oy + 35, 6, 10, kInk);
        FillRect(s, ox + 15 + spread, oy + 35, 4, 9, Shade(look.legs, -20));
    } else {
        // Seen from front or back, the leg on the stepping side is drawn 2 pixels shorter to look
        // lifted: pattern 0 lifts the left leg, pattern 2 the right.
        const int leftLift = step < 0 ? 2 : 0, rightLift = step > 0 ? 2 : 0;
        FillRect(s, ox + 10, oy + 35, 6, 10 - leftLift, kInk);
        FillRect(s, ox + 11, oy + 35, 4, 9 - leftLift, look.legs);
        FillRect(s, ox + 17, oy + 35, 6, 10 - rightLift, kInk);
        FillRect(s, ox + 18, oy + 35, 4, 9 - rightLift, look.legs);
    }

    // Body and arms.
    const bool robe = look.hairStyle == 2;
    // Hair style 2 lengthens the body from 16 to 20 rows, so it reaches oy + 41 and covers the top
    // of the legs like a robe.
    FillRect(s, ox + 8, oy + 21, 17, robe ? 20 : 16, kInk);
    FillRect(s, ox + 9, oy + 22, 15, robe ? 18 : 14, look.shirt);
    FillRect(s, ox + 9, oy + 22, 15, 2, Shade(look.shirt, 30));
    if (!side) {
        // Front and back arms swing opposite ways: the left arm moves down by step while the right
        // one moves up.
        FillRect(s, ox + 5, oy + 23 + step, 4, 11, kInk);
        FillRect(s, ox + 6, oy + 24 + step, 2, 9, Shade(look.shirt, -25));
        FillRect(s, ox + 24, oy + 23 - step, 4, 11, kInk);
        FillRect(s, ox + 25, oy + 24 - step, 2, 9, Shade(look.shirt, -25));
    } else {
        // Side rows show one arm over the body, moved 3 pixels forward or back per step.
        FillRect(s, ox + 14 + step * 3, oy + 23, 4, 11, kInk);
        FillRect(s, ox + 15 + step * 3, oy + 24, 2, 9, Shade(look.shirt, -25));
    }

    // Head.
    FillEllipse(s, ox + 16, oy + 13, 9, 9, kInk);
    FillEllipse(s, ox + 16, oy + 13, 8, 8, look.skin);
    // Hair style 3 ignores look.hair and always uses the same grey.
    const uint32_t hair = look.hairStyle == 3 ? Rgb(170, 176, 186) : look.hair;
    // Row 3 faces away, so hair covers the whole face; style 1 adds a block down to the neck.
    if (row == 3) {
        FillEllipse(s, ox + 16, oy + 13, 8, 8, hair);
        if (look.hairStyle == 1) FillRect(s, ox + 9, oy + 13, 15, 10, hair);
    } else {
        // Other rows get a hair cap on top, and side rows also get a block of hair on the side
        // away from the facing.
        FillEllipse(s, ox + 16, oy + 9, 8, 5, hair);
        if (side) FillRect(s, ox + (facing > 0 ? 8 : 17), oy + 8, 7, 8, hair);
        if (look.hairStyle == 1) {
            FillRect(s, ox + 7, oy + 10, 3, 12, hair);
            FillRect(s, ox + 23, oy + 10, 3, 12, hair);
        }
        const int eyeY = oy + 14;
        // Facing down shows two eyes and a mouth; side rows show one eye moved 5 pixels toward the
        // facing.
        if (row == 0) {
            FillRect(s, ox + 12, eyeY, 2, 3, kInk);
            FillRect(s, ox + 19, eyeY, 2, 3, kInk);
            FillRect(s, ox + 15, eyeY + 5, 3, 1, Shade(look.skin, -60));
        } else {
            FillRect(s, ox + 16 + facing * 5, eyeY, 2, 3, kInk);
        }
        // Style 2 adds a beard under the chin, moved 3 pixels toward the facing side.
        if (look.hairStyle == 2) FillEllipse(s, ox + 16 + facing * 3, oy + 20, 6, 4, hair);
    }
    // Style 3 gets a dark band across the brow in all four rows, including the back view.
    if (look.hairStyle == 3) FillRect(s, ox + 7, oy + 7, 19, 2, Shade(hair, -50));
}

// Blends each channel, alpha included, t/total of the way from a to b, with integer division: a
// channel of 40 toward 14 at t 23 of 46 gives 40 + (-26) * 23 / 46 = 27.
uint32_t Mix(uint32_t a, uint32_t b, int t, int total) {
    auto ch = [&](int shift) {
        const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        return x + (y - x) * t / total;
    };
    return Rgb(ch(16), ch(8), ch(0), ch(24));
}

}  // namespace

// The sheet is 96 x 192: row r starts at y r * 48 and pattern p at x p * 32, in the same row order
// that Person expects.
Surface Demo_CharacterSheet(const Look& look) {
    Surface s(3 * CELL_W, 4 * CELL_H, CLEAR);
    for (int row = 0; row < 4; ++row)
        for (int pattern = 0; pattern < 3; ++pattern) Person(s, pattern * CELL_W, row * CELL_H, row, pattern, look);
    return s;
}

// The first entry is the hero's sheet; SystemDatabase leaves it out of the Characters type, and
// Demo_WriteImages writes a sheet for every entry.
std::vector<Figure> Demo_Figures() {
    const uint32_t skin = Rgb(246, 204, 170);
    return {
        {DEMO_HERO_IMAGE, {skin, Rgb(110, 66, 30), Rgb(50, 90, 200), Rgb(70, 60, 50), 0}},
        {"CharaChip/Mira.png", {skin, Rgb(240, 200, 90), Rgb(200, 50, 60), Rgb(120, 40, 50), 1}},
        {"CharaChip/Bram.png", {Rgb(210, 160, 120), Rgb(60, 50, 50), Rgb(60, 140, 70), Rgb(50, 70, 50), 0}},
        {"CharaChip/Elder.png", {skin, Rgb(236, 236, 236), Rgb(120, 70, 160), Rgb(90, 50, 120), 2}},
        {"CharaChip/Flora.png", {skin, Rgb(180, 80, 40), Rgb(240, 130, 180), Rgb(200, 100, 150), 1}},
        {"CharaChip/Guard.png", {Rgb(230, 190, 150), Rgb(90, 90, 90), Rgb(140, 146, 160), Rgb(70, 70, 90), 3}},
    };
}

// Frames are stacked 16 pixels apart, and bob moves the arrow down by 0, 1, 2 and 1 pixels in
// turn; each of the 8 rows narrows by 2, which draws a triangle pointing down with a yellow inside
// one pixel in from the ink.
Surface Demo_KeyWaitCursor() {
    Surface s(16, 16 * DEMO_KEY_CURSOR_FRAMES, CLEAR);
    const int bob[DEMO_KEY_CURSOR_FRAMES] = {0, 1, 2, 1};
    for (int f = 0; f < DEMO_KEY_CURSOR_FRAMES; ++f) {
        const int top = f * 16 + 3 + bob[f];
        for (int r = 0; r < 8; ++r) {
            FillRect(s, 1 + r, top + r, 14 - 2 * r, 1, kInk);
            if (r < 7) FillRect(s, 2 + r, top + r, 12 - 2 * r, 1, Rgb(255, 240, 150));
        }
    }
    return s;
}

Surface Demo_WindowSkin() {
    Surface s(48, 48, CLEAR);
    FillRect(s, 2, 2, 44, 44, Rgb(20, 30, 90, 210));
    // The rows blend top to bottom with t = y out of 46, so row 2 is almost the upper colour and
    // row 45 almost the lower.
    for (int y = 2; y < 46; ++y) FillRect(s, 2, y, 44, 1, Mix(Rgb(40, 60, 150, 220), Rgb(14, 20, 70, 220), y, 46));
    FrameRect(s, 1, 1, 46, 46, Rgb(10, 10, 30));
    FrameRect(s, 2, 2, 44, 44, Rgb(240, 240, 255));
    FrameRect(s, 3, 3, 42, 42, Rgb(150, 160, 210));
    // Rounded outer corners.
    for (int cx : {0, 47})
        for (int cy : {0, 47}) FillRect(s, cx, cy, 1, 1, CLEAR);
    return s;
}

// Each frame is stacked 48 pixels below the one before; frame 0 is filled fainter (alpha 70) than
// the rest (100).
Surface Demo_ChoiceCursor() {
    Surface s(48, 48 * DEMO_CHOICE_CURSOR_FRAMES, CLEAR);
    for (int f = 0; f < DEMO_CHOICE_CURSOR_FRAMES; ++f) {
        const int y = f * 48;
        FillRect(s, 1, y + 1, 46, 46, Rgb(255, 255, 255, f == 0 ? 70 : 100));
        FrameRect(s, 0, y, 48, 48, Rgb(255, 230, 140));
        FrameRect(s, 1, y + 1, 46, 46, Rgb(255, 250, 210, 180));
    }
    return s;
}

// Numbers 1, 2 and 3 draw a heart, a star and a coin, and any other number draws a potion.
Surface Demo_Icon(int number) {
    Surface s(24, 24, CLEAR);
    switch (number) {
    case 1:  // heart
        FillEllipse(s, 8, 9, 6, 6, kInk);
        FillEllipse(s, 16, 9, 6, 6, kInk);
        for (int r = 0; r < 10; ++r) FillRect(s, 2 + r, 10 + r, 20 - 2 * r, 1, kInk);
        FillEllipse(s, 8, 9, 5, 5, Rgb(230, 40, 70));
        FillEllipse(s, 16, 9, 5, 5, Rgb(230, 40, 70));
        for (int r = 0; r < 9; ++r) FillRect(s, 3 + r, 10 + r, 18 - 2 * r, 1, Rgb(230, 40, 70));
        FillEllipse(s, 7, 7, 2, 2, Rgb(255, 180, 190));
        break;
    case 2:  // star
        for (int r = 0; r < 22; ++r) {
            // Half-width of the star by row: rows 0 to 8 widen from 1 to 3, rows 9 to 11 are the
            // arms at 11, and after that abs(r - 21) / 2 + 3 narrows it, for example 7 at row 12
            // and 3 at row 21.
            const int half = r < 9 ? r / 3 + 1 : (r < 12 ? 11 : std::abs(r - 21) / 2 + 3);
            FillRect(s, 12 - half, 1 + r, 2 * half, 1, Rgb(255, 214, 40));
        }
        FrameRect(s, 11, 1, 2, 2, kInk);
        break;
    case 3:  // coin
        FillEllipse(s, 12, 12, 10, 10, kInk);
        FillEllipse(s, 12, 12, 9, 9, Rgb(240, 190, 50));
        FillEllipse(s, 12, 12, 6, 6, Rgb(250, 220, 100));
        FillRect(s, 11, 7, 2, 10, Rgb(190, 140, 30));
        break;
    default:  // potion
        FillRect(s, 9, 2, 6, 7, kInk);
        FillRect(s, 10, 3, 4, 5, Rgb(200, 200, 220));
        FillEllipse(s, 12, 15, 9, 8, kInk);
        FillEllipse(s, 12, 15, 8, 7, Rgb(70, 120, 240));
        FillEllipse(s, 9, 12, 2, 2, Rgb(200, 220, 255));
        break;
    }
    return s;
}

}  // namespace demo
