/*
 * Keeps the single screen mask. Every event operation first makes the mask screen through
 * EnsureScreen, fetches mask images through the LoadMask cache keyed by file name, and logs fills
 * and stamps through RecordCommand. A fill restarts the log, so the log holds only what the
 * current mask still shows. Mask_Rebuild turns logging off, makes the screen anew and replays the
 * log through the same cache, while Mask_ClearAll deletes the cached images and fills the mask
 * with 0.
 */
#include "picture/ScreenMask.h"

#include <algorithm>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/GameFiles.h"
#include "data/PathSafety.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "shell/ErrorReporter.h"
#include "shell/ShellGlobals.h"

Game_ScreenMask g_ScreenMask;

void Game_ScreenMask::RecordCommand(int kind, int x, int y, int value, const std::string& name) {
    // While Mask_Rebuild replays the log, recording is 0, so the replay does not append to the log
    // it is walking.
    if (recording <= 0) return;
    if (kind == -1) {
        commands.clear();
        commandNames.clear();
        commands.push_back({MASK_FILL_ENTRY, -1, value});
        commandNames.emplace_back();
    } else if (kind == 1) {
        commands.push_back({x, y, value});
        commandNames.push_back(name);
    }
}

void Game_ScreenMask::EnsureScreen() {
    if (maskOn != 0) return;
    KitMask_CreateScreen();
    maskOn = 1;
    // A new screen starts a fresh log with a fill of 0, so a replay after a loss begins by filling
    // with 0.
    RecordCommand(-1, -1, -1, 0, std::string());
}

void Game_ScreenMask::Fill(int value) {
    EnsureScreen();
    KitMask_FillScreen(value);
    RecordCommand(-1, -1, -1, value, std::string());
}

int32_t Game_ScreenMask::LoadMask(const std::string& name) {
    auto found = loadedMasks.find(name);
    if (found != loadedMasks.end()) return found->second;
    // Script text names the file: one that would leave the game folder is as
    // missing as one that is not there; any other byte may be in a name. Read
    // through the one lookup every image takes (an archive's member, the
    // write folder's copy, the loose file).
    std::vector<uint8_t> bytes;
    const int32_t handle = GameFiles_ReadData(name, bytes, GFX_MAX_IMAGE_FILE_BYTES) == SAFE_OK
                               ? KitMask_LoadFromMemory(bytes.data(), bytes.size())
                               : -1;
    // A failed load is cached as -1 too, so the error is reported once per name and later calls
    // return -1 without reading the file again.
    loadedMasks.emplace(name, handle);
    if (handle == -1)
        Err_Report(true, Msg_Translate("■LoadGraphic error:以下のファイルが見つかりません"), name,
                   Msg_Translate("ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
    return handle;
}

void Game_ScreenMask::ApplyCommand(int x, int y, int mode, int centre, const std::string& name) {
    EnsureScreen();
    const int32_t handle = LoadMask(name);
    const int scale = std::max(1, g_ScreenScale);
    // Game pixels become drawn pixels: x 10 at scale 2 is 20, and centring on a 32-wide image then
    // gives 4.
    long long px = static_cast<long long>(x) * scale, py = static_cast<long long>(y) * scale;
    if (centre == 1) {
        int w = 0, h = 0;
        KitMask_GetSize(handle, &w, &h);
        px -= w / 2;
        py -= h / 2;
    }
    // Holding x at MASK_MIN_STAMP_X or more keeps a logged stamp from reading as a fill during
    // Mask_Rebuild.
    px = std::clamp<long long>(px, MASK_MIN_STAMP_X, INT32_MAX);
    py = std::clamp<long long>(py, INT32_MIN, INT32_MAX);
    if (mode != 0 && mode != 1) return;
    KitMask_Draw(static_cast<int>(px), static_cast<int>(py), handle, mode);
    RecordCommand(1, static_cast<int>(px), static_cast<int>(py), mode, name);
}

void Mask_ClearAll() {
    Game_ScreenMask& m = g_ScreenMask;
    for (const auto& [name, handle] : m.loadedMasks) KitHandle_Delete(handle, 0);
    m.loadedMasks.clear();
    if (m.maskOn == 1) {
        KitMask_FillScreen(0);
        m.RecordCommand(-1, -1, -1, 0, std::string());
    }
}

void Mask_Rebuild() {
    Game_ScreenMask& m = g_ScreenMask;
    m.recording = 0;
    // The images went with the graphics: forgotten, not deleted.
    m.loadedMasks.clear();
    KitMask_DeleteScreen();
    KitMask_DeleteAll();
    m.maskOn = 0;
    KitMask_CreateScreen();
    m.maskOn = 1;
    for (size_t i = 0; i < m.commands.size(); ++i) {
        const auto& c = m.commands[i];
        if (c[0] == MASK_FILL_ENTRY) {
            KitMask_FillScreen(c[2]);
        } else {
            // Logged positions are already scaled and centred.
            KitMask_Draw(c[0], c[1], m.LoadMask(m.commandNames[i]), c[2]);
        }
    }
    m.recording = 1;
}

int Mask_IsOn() { return g_ScreenMask.maskOn; }
