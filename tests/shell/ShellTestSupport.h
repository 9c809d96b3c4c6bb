#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/KitSys.h"
#include "platform/PlatTestSupport.h"
#include "platform/graphics/KitDraw.h"
#include "shell/ShellGlobals.h"

// A fresh folder under the system's temporary folder, removed afterwards, that
// is the current folder while the object lives.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/vorn-shell-XXXXXX";
        path_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // The folder with a trailing "/".
    std::string Dir() const { return path_ + "/"; }

private:
    std::string path_;
    std::filesystem::path old_;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Starts the headless kit for a 640 x 480 game at scale 1 with tiles of 32,
// writing into `dir`; `env` puts the environment back and ends the kit.
inline bool StartHeadless640(PlatEnv& env, const TempFolder& dir) {
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_WRITE_DIR", dir.Dir());
    Plat_ReloadConfig();
    KitScreen_SetMode(640, 480, 32, 60);
    if (KitSys_Init() != 0) return false;
    // The kit outlives a test in one program: start from a black back buffer,
    // since boxes and notices are drawn over the last frame.
    KitScreen_SetDrawTarget(-2);
    KitScreen_ClearDrawTarget();
    g_ScreenWidth = 640, g_ScreenHeight = 480, g_ScreenScale = 1, g_TileSize = 32;
    return true;
}
