#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/BackBuffer.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/PlatConfig.h"
#include "platform/PlatOs.h"
#include "platform/PlatProcess.h"

// Until the game shell exists, the player checks its command line, opens the
// window and shows a plain "nothing to run yet" frame until it is closed.
namespace {

// A calm test card: a dark field with a lighter band, so a person (or a dump)
// can tell that the window presents frames.
void App_DrawPlaceholder(Surface& s) {
    for (int y = 0; y < s.height; ++y) {
        uint32_t* row = s.Row(y);
        const bool band = y >= s.height * 2 / 5 && y < s.height * 3 / 5;
        for (int x = 0; x < s.width; ++x) row[x] = band ? 0xFF3A4A6Au : 0xFF101820u;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Plat_SetArgs(argc, argv);
    std::string gameDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-f") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vorn-player: -f needs a game folder\n");
                return 2;
            }
            gameDir = argv[++i];
        }
    }
    if (!gameDir.empty() && !std::filesystem::is_directory(gameDir)) {
        Plat_MessageBox("Error!", "The game folder " + gameDir + " does not exist.");
        return 2;
    }

    KitWindow_SetTitle("vorn-player");
    KitScreen_SetMode(640, 480, 32, 60);
    if (KitSys_Init() != 0) {
        Plat_MessageBox("Error!", std::string("The player could not start: ") + Plat_InitError());
        return 2;
    }
    std::fprintf(stderr, "vorn-player: the game shell is not built yet; nothing to run.\n");
    KitWindow_SetTitle("vorn-player: no game shell yet");
    App_DrawPlaceholder(Plat_BackBuffer());
    // Headless without a frame limit shows one frame and ends.
    const bool oneFrame = Plat_Config().headless && Plat_Config().frames < 0;
    while (KitSys_ProcessMessage() == 0) {
        KitScreen_Flip();
        if (oneFrame) break;
        KitTime_Wait(16);
    }
    KitSys_End();
    return 0;
}
