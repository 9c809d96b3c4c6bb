// A missing image is reported once while the graphic cache lives, through the
// real player: drawn every frame it says nothing new, but once the cache is
// emptied (here by a return to the title) it is reported again.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/GameData.h"
#include "support/GameRun.h"

namespace {

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

// Start-up clears the cache more than once before the first frame, so a
// sheet missing from the start is reported by each of those; after that a
// game that never clears it again says nothing new in 300 frames, while one
// whose player returns to the title (F12, which empties the cache and sets up
// the map again) hears of it again each time.
TEST(GraphicReportGameRun, AMissingSheetIsReportedOncePerCacheLife) {
    int reportsWithoutTitle = 0;
    for (const bool toTitle : {false, true}) {
        SCOPED_TRACE(toTitle ? "back to the title twice" : "never back to the title");
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.gameDat.texts[TXT_HERO_GRAPHIC] = "CharaChip/missing.png";
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        // Each report waits for a key.
        std::string input;
        for (int f = 5; f < 300; f += 10)
            input += "@" + std::to_string(f) + " key Z down\n@" + std::to_string(f + 2) + " key Z up\n";
        if (toTitle) input += "@100 key F12 down\n@101 key F12 up\n@200 key F12 down\n@201 key F12 up\n";
        const std::string script = dir.Write("input.txt", input);
        ASSERT_EQ(GameRun_Play(dir, game, 300, "300", "VORN_INPUT='" + script + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const int reports = CountOf(log, "missing.png");
        if (!toTitle) {
            reportsWithoutTitle = reports;
            EXPECT_GE(reports, 1);
            EXPECT_LE(reports, 2) << log;
        } else {
            EXPECT_GE(reports, reportsWithoutTitle + 2) << log;
        }
    }
}
