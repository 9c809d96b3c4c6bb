// The report box in the running player: what it draws is the text the error
// log holds, letter for letter.
#include <gtest/gtest.h>

#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "platform/KitSys.h"
#include "platform/PlatConfig.h"
#include "platform/PlatTestSupport.h"
#include "platform/font/KitFont.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;

// The box's font in a game with English messages, as the player makes it,
// for measuring where letters fall.
class BoxFont {
public:
    BoxFont() {
        env.Set("VORN_HEADLESS", "1");
        Plat_ReloadConfig();
        KitScreen_SetMode(640, 480, 32, 60);
        started = KitSys_Init() == 0;
        const int32_t english = g_EnglishUi;
        g_EnglishUi = 1;
        const std::string face = Msg_Translate("Meiryo");
        g_EnglishUi = english;
        if (started) handle = CreateFontToHandle(face.c_str(), 11, 5, 2, -1);
    }
    ~BoxFont() {
        if (started) KitSys_End();
    }
    int Width(const std::string& text) const { return KitString_GetWidth(text.c_str(), -1, handle); }
    bool Ok() const { return handle != -1; }

private:
    PlatEnv env;
    bool started = false;
    int handle = -1;
};

// How many pixels of the cell (x0..x1, y0..y1) are lit as the box's white
// text lights them (the box itself and the grass under it have almost no red).
int LitPixels(const Surface& s, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += ((s.At(x, y) >> 16) & 0xFF) > 96;
    return n;
}

}  // namespace

// A game in a folder named with "_" shows a picture that is missing: the box
// names the file with its full path, and under every "_" of it the underline
// is drawn, not a blank.
TEST(ReportBoxGameRun, UnderscoresOfAReportedPathAreDrawn) {
    TempDir dir;
    const std::string root = dir.Path() + "/My_Game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[OPT_LANGUAGE] = 1;
    plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;
    MapEventData ev = GameRun_Event("show", 1);
    ev.pages[0].commands.push_back(GameRun_ShowPicture(1, 100, 100, "Picture/No_Such.png"));
    ev.pages[0].commands.push_back(Writer_MakeCommand({180, 100000}));
    ev.pages[0].commands.push_back(Writer_MakeCommand({0}));
    ASSERT_TRUE(Writer_WriteGameFolder(root + "Data/", plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(root + "Data/", kGrass));
    ASSERT_TRUE(GameRun_WriteMap(root + "Data/", plan, {ev}));
    ASSERT_EQ(GameRun_Play(dir, root, 30, "30"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    // The second line as the log holds it, drawn from (10, 234) when it is
    // narrower than the screen (a wider one is drawn in two halves).
    const std::string line = "Cannot find  " + root + "Data/Picture/No_Such.png";
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    ASSERT_NE(log.find(line), std::string::npos) << log;
    const std::string frameFile = GameRun_FramePath(dir, 30);
    const Surface frame = GameRun_ReadFrame(frameFile);
    ASSERT_EQ(frame.width, 640);
    BoxFont font;
    ASSERT_TRUE(font.Ok());
    if (font.Width(line) >= 640) GTEST_SKIP() << "the temporary folder's path does not fit on one line: " << line;
    const int advance = font.Width("_");
    ASSERT_GE(advance, 3);
    constexpr int y = 234;
    int underscores = 0;
    for (size_t at = line.find('_'); at != std::string::npos; at = line.find('_', at + 1)) {
        SCOPED_TRACE(line.substr(0, at + 1));
        const int x = 10 + font.Width(line.substr(0, at));
        // The underline lies in the lower part of its line, inside its own
        // advance, clear of the letters on either side.
        EXPECT_GE(LitPixels(frame, x + 1, x + advance - 1, y + 7, y + 14), 2);
        ++underscores;
    }
    EXPECT_GE(underscores, 2);
    GameRun_KeepFrame(frameFile);
}
