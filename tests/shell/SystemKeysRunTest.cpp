#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "writer/GameFolderWriter.h"

namespace fs = std::filesystem;

// The whole player on a game made by our writer, driven by scripted keys: F12
// returns to the title, Scroll Lock takes a screenshot into the write folder
// and Enter dismisses its notice; the run then ends at the scripted quit.
TEST(SystemKeysRun, SoftResetAndScreenShotInAHeadlessRun) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    ASSERT_TRUE(Writer_WriteGameFolder(game, Writer_DefaultGameFolder(60)));
    const std::string write = dir.Path() + "/write";
    fs::create_directories(write);
    dir.Write("input.txt",
              "@5 key F12 down\n@6 key F12 up\n@20 key ScrollLock down\n@21 key ScrollLock up\n"
              "@30 key Return down\n@31 key Return up\n@40 quit\n");
    const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=200 LANG=C SDL_AUDIODRIVER=dummy "
                                "VORN_INPUT='" + dir.Path() + "/input.txt' VORN_WRITE_DIR='" + write +
                                "' VORN_TRANSCRIPT='" + dir.Path() + "/transcript.txt' timeout 120 '" +
                                std::string(VORN_PLAYER_PATH) + "' -f '" + game + "' > '" + dir.Path() +
                                "/out.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string transcript = TempDir::Read(dir.Path() + "/transcript.txt");
    int shots = 0;
    for (const auto& e : fs::directory_iterator(write))
        if (e.path().filename().string().rfind("ScreenShot_", 0) == 0) ++shots;
    EXPECT_EQ(shots, 1) << transcript;
    // Title processing shows its progress steps 2..4 in the title bar: once
    // at start, once more after the soft reset.
    std::vector<std::string> titles;
    size_t at = 0;
    while ((at = transcript.find("\ntitle ", at)) != std::string::npos) {
        const size_t end = transcript.find('\n', at + 1);
        titles.push_back(transcript.substr(at + 1, end - at - 1));
        at = end;
    }
    ASSERT_GE(titles.size(), 3u) << transcript;
    EXPECT_EQ(std::count(titles.begin(), titles.end(), titles[2]), 2) << transcript;
    // The screenshot's title, and the title from before it once the notice is gone.
    EXPECT_EQ(titles.back(), titles[titles.size() - 3]) << transcript;
}
