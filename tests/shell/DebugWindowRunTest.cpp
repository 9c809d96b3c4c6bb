#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/BuildPaths.h"
#include "data/TempDir.h"
#include "demo/DemoGame.h"
#include "platform/graphics/ImageCodec.h"

// The demo in test play with its debug window: the title's line "# Start
// picture number watch 101" is wider than the window's text box, which then
// shows a thumb on its horizontal scroll bar (the box scrolls sideways to the
// line's end) rather than cutting the line off with nothing to say there is
// more.
TEST(DebugWindowRun, TheDemosLongTitleLinesGiveTheBoxAHorizontalThumb) {
    TempDir dir;
    const std::string game = dir.Path() + "/Vorn Village";
    std::string why;
    ASSERT_TRUE(Demo_WriteGame(game, &why)) << why;
    dir.Write("write/Game.ini", "Start=0\r\n");
    dir.Write("input.txt", "@20 debugwin dump dw.png\n");
    const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=25 VORN_SEED=7 VORN_INPUT='" +
                                (dir / "input.txt") + "' VORN_WRITE_DIR='" + (dir / "write") + "' VORN_DUMP='" +
                                dir.Path() + "' LANG=C SDL_AUDIODRIVER=dummy timeout 120 '" +
                                std::string(VORN_PLAYER_PATH) + "' -f '" + game +
                                "/' Test_Of_Main Use_Debug_Window > '" + (dir / "out.txt") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir / "out.txt");
    const std::string png = TempDir::Read(dir / "dw.png");
    Gfx_DecodedImage image;
    ASSERT_TRUE(Gfx_DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image))
        << TempDir::Read(dir / "out.txt");
    const Surface& p = image.pixels;
    ASSERT_EQ(p.width, 200);
    // The middle row of the horizontal bar (rows 425 to 438 of the 440-pixel
    // box), along its track between the two 14-pixel arrows: the thumb
    // stands at the track's start, in a colour of its own, and ends before
    // the track does.
    const int y = 432, track0 = 15, track1 = 171;
    const uint32_t thumb = p.At(track0, y), track = p.At(track1 - 1, y);
    EXPECT_NE(thumb, track) << "no thumb on the horizontal bar";
    int length = 0;
    while (track0 + length < track1 && p.At(track0 + length, y) == thumb) ++length;
    EXPECT_GT(length, 7);
    EXPECT_LT(length, track1 - track0);
}
