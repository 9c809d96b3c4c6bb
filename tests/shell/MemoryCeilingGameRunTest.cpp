// The player's one memory ceiling, met by a game through the real player: a
// game that saves, then shows ten pictures of 4096 x 4096 (64 MiB each once
// decoded, 640 MiB in all, well inside the image budget of 1 GiB) goes past a
// ceiling of 512 MiB. It ends with one report in the game's language that
// names VORN_MEMORY_MB, exit code 1, and the save it wrote before as it was.
// The same game under the default ceiling shows all ten.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/Descramble.h"
#include "gamedata/GameData.h"
#include "platform/MemoryCeiling.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 10;

// Squares of 64 pixels, each a colour of its own.
uint32_t Pixel(int x, int y) { return 0xFF000040u | uint32_t((x >> 6) ^ (y >> 6)) << 8; }

// The 4096 x 4096 picture, written once for every game of this file.
const std::string& BigPicture() {
    static TempDir folder;
    static const std::string path = [] {
        Surface s(4096, 4096);
        for (int y = 0; y < s.height; ++y) {
            uint32_t* row = s.Row(y);
            for (int x = 0; x < s.width; ++x) row[x] = Pixel(x, y);
        }
        const std::string file = folder.Path() + "/big.png";
        return Plat_WritePng(s, file) ? file : std::string();
    }();
    return path;
}

// Saves slot 1, waits a few frames, shows the pictures one a frame, then rests.
bool WriteGame(const std::string& game, int englishMessages) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[OPT_LANGUAGE] = 1;
    plan.gameDat.options[OPT_ENGLISH_MESSAGES] = static_cast<uint8_t>(englishMessages);
    plan.parallelScript = {Writer_MakeCommand({220, 0, 1}), Writer_MakeCommand({180, 5})};
    for (int i = 1; i <= kPictures; ++i) {
        plan.parallelScript.push_back(GameRun_ShowPicture(i, 0, 0, "Picture/big" + std::to_string(i) + ".png"));
        plan.parallelScript.push_back(Writer_MakeCommand({180, 1}));
    }
    plan.parallelScript.push_back(Writer_MakeCommand({180, 100000}));
    if (!Writer_WriteGameFolder(game, plan) || !GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu) ||
        !GameRun_WriteMap(game, plan, {}))
        return false;
    std::error_code ec;
    fs::create_directories(game + "Picture", ec);
    for (int i = 1; i <= kPictures; ++i)
        fs::copy_file(BigPicture(), game + "Picture/big" + std::to_string(i) + ".png", ec);
    return !ec;
}

// A save's body with its scrambling undone (the header is noise drawn from
// the clock): two saves of the same game at the same frame read the same.
std::string Plain(const std::string& file) {
    std::vector<uint8_t> image(file.begin(), file.end());
    if (image.size() <= 20) return {};
    const uint8_t seeds[3] = {image[0], image[3], image[9]};
    DataFile_Descramble(image, 20, image.size(), 3, seeds, DESCRAMBLE_NONE, nullptr, "save");
    return std::string(image.begin() + 20, image.end());
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

TEST(MemoryCeilingGameRun, AGamePastTheCeilingEndsWithOneReportAndItsSaveWhole) {
    struct Case {
        int englishMessages;
        const char* report;
    };
    const Case cases[] = {
        {1, "The game needs more memory than the player allows (512 MiB). The game ends."},
        {0, "ゲームが必要とするメモリが、プレイヤーの上限（512MiB）を超えました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_TRUE(WriteGame(game, c.englishMessages));

        // The save as the game writes it, from a run that ends before the pictures.
        TempDir before;
        ASSERT_EQ(GameRun_Play(before, game, 4, "", "VORN_SEED=5"), 0) << TempDir::Read(before.Path() + "/out.txt");
        const std::string saved = Plain(TempDir::Read(before.Path() + "/Save/SaveData01.sav"));
        ASSERT_FALSE(saved.empty());

        const int status = GameRun_Play(dir, game, 200, "", "VORN_SEED=5 VORN_MEMORY_MB=512");
        const std::string out = TempDir::Read(dir.Path() + "/out.txt");
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_NE(out.find(c.report), std::string::npos) << out;
        EXPECT_NE(out.find("VORN_MEMORY_MB"), std::string::npos) << out;
        // One report, and no abort or sanitizer report on the way out.
        EXPECT_EQ(out.find(c.report), out.rfind(c.report)) << out;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
        EXPECT_EQ(out.find("terminate"), std::string::npos) << out;
        // The save written before is the game's save, whole, and alone in its folder.
        EXPECT_TRUE(Plain(TempDir::Read(dir.Path() + "/Save/SaveData01.sav")) == saved);
        EXPECT_EQ(Names(dir.Path() + "/Save"), std::vector<std::string>{"SaveData01.sav"});
    }
}

// The same game under the ceiling of the machine's default plays on.
TEST(MemoryCeilingGameRun, TheSameGameUnderTheDefaultCeilingPlaysOn) {
    if (Plat_DefaultMemoryCeiling(Plat_MachineMemory()) < int64_t{1} << 30)
        GTEST_SKIP() << "a machine of less than 2 GiB has a default ceiling below what this game builds";
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    ASSERT_TRUE(WriteGame(game, 1));
    const int status = GameRun_Play(dir, game, 40, "40", "VORN_SEED=5");
    const std::string out = TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("more memory"), std::string::npos) << out;
    // The last picture shows at the top left.
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 40));
    ASSERT_EQ(s.width, 640) << out;
    for (const auto& [x, y] : {std::pair{17, 3}, std::pair{100, 3}, std::pair{639, 479}})
        EXPECT_EQ(s.At(x, y), Pixel(x, y)) << x << "," << y;
}
