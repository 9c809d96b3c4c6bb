#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "catalog/MessageCatalog.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"
#include "platform/PlatOs.h"
#include "platform/PlayersFiles.h"
#include "platform/ScriptWork.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"

namespace {
constexpr int kBlendNone = 0;
constexpr int kBlendAlpha = 1;

// The green band with the two lines over the captured picture.
void DrawNotice(const std::string& fileName) {
    const int font = CreateFontToHandle(nullptr, 12, -1, KITFONT_NORMAL);
    const std::string text1 = Msg_Translate("スクリーンショットを撮影しました");
    const int s = g_ScreenScale > 0 ? g_ScreenScale : 1;
    const int h = g_ScreenHeight / s;
    KitScreen_SetDrawTarget(-2);
    KitDraw_SetBlendMode(kBlendAlpha, 180);
    KitDraw_Box(0, static_cast<int>(h * 0.4 * s), g_ScreenWidth, static_cast<int>(h * 0.6 * s),
                KitDraw_MakeColor(0, 90, 0), 1);
    KitDraw_SetBlendMode(kBlendNone, 255);
    int d = 0;
    if (g_TileSize == 16) d = s == 2 ? -20 : -10;
    const int centre = ((g_ScreenWidth / s) / 2) * s;
    const struct {
        const std::string& text;
        int y;
    } lines[] = {
        {text1, d + static_cast<int>(h / 2.1) * s},
        {fileName, d + static_cast<int>(h / 1.9) * s},
    };
    if (font != -1) {
        for (const auto& line : lines) {
            const int width = KitString_GetWidth(line.text.c_str(), -1, font);
            KitString_Draw(centre - width / 2, line.y, line.text.c_str(), KitDraw_MakeColor(255, 255, 255), font, 0);
        }
        KitFont_Delete(font);
    }
    KitScreen_Flip();
}

// Until a confirm, Escape or mouse click (or F11 / F12, which act at once).
void WaitForDismiss() {
    auto pump = [] {
        if (KitSys_ProcessMessage() == -1) {
            g_System.sceneState = SCENE_EXIT;
            return false;
        }
        Input_Poll();
        return true;
    };
    Input_BeginModalWait();
    bool go = pump();
    while (go) {
        const Game_Input& in = g_Input;
        if (in.fnDown[FN_F12] || in.fnDown[FN_F11]) {
            Input_EndModalWait();
            Shell_HandleSystemKeys();
            return;
        }
        if (in.buttonsPressed[BUTTON_CONFIRM] || in.escPressed || in.mousePressed[MOUSE_LEFT] ||
            in.mousePressed[MOUSE_RIGHT]) {
            g_System.statusMode = g_TestPlay ? -11 : -10;
            break;
        }
        KitTime_Wait(16);
        // Headless, the wait presents the held frame again, so scripted input
        // (counted in frames) and the frame limit can end it.
        if (Plat_Config().headless) KitScreen_Flip();
        go = pump();
    }
    Input_EndModalWait();
}
}  // namespace

std::string Shell_ScreenShotName(int year, int month, int day, int hour, int minute, int second) {
    char name[80];
    std::snprintf(name, sizeof name, "ScreenShot_%d_%02d%02d_%02d_%02d_%02d.png", year, month, day, hour, minute,
                  second);
    return name;
}

bool Shell_IsScreenShotName(const std::string& name) {
    // "ScreenShot_", the year, then the digits of "_MMDD_hh_mm_ss", then ".png".
    static const std::string kHead = "ScreenShot_", kTail = ".png", kRest = "_dddd_dd_dd_dd";
    if (name.size() < kHead.size() + 1 + kRest.size() + kTail.size()) return false;
    if (name.compare(0, kHead.size(), kHead) != 0 || name.compare(name.size() - kTail.size(), kTail.size(), kTail) != 0)
        return false;
    const std::string middle = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
    const std::string year = middle.substr(0, middle.size() - kRest.size());
    const std::string rest = middle.substr(year.size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (year.empty() || !std::all_of(year.begin(), year.end(), digit)) return false;
    for (size_t i = 0; i < kRest.size(); ++i)
        if (kRest[i] == 'd' ? !digit(rest[i]) : rest[i] != kRest[i]) return false;
    return true;
}

std::string Shell_TakeScreenShot() {
    // The player's capture, its file and the notice's wait are no script's
    // work, though a report box inside a command may be open beneath them.
    const ScriptWorkPause engineWork;
    // The status line would refresh the title (status mode -10); until it
    // exists the title from before comes back after the notice.
    const std::string title = Plat_State().window.title;
    KitWindow_SetTitle(Msg_Translate("スクリーンショット撮影中です、しばらくお待ち下さい"));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string name = Shell_ScreenShotName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                  local.tm_hour, local.tm_min, local.tm_sec);
    // Beside the program, or in the write folder when one is set.
    const std::string path = Plat_WritePath(g_BaseDir, name);
    bool written = false;
    const int graph = KitGraph_CreateScreen(g_ScreenWidth, g_ScreenHeight, 0);
    if (graph != -1) {
        const int target = KitScreen_GetDrawTarget();
        KitScreen_SetDrawTarget(-2);
        written = KitGraph_CaptureScreen(0, 0, g_ScreenWidth, g_ScreenHeight, graph) == 0 &&
                  KitGraph_SavePng(path, graph, 6) == 0;
        KitScreen_SetDrawTarget(target);
        KitHandle_Delete(graph);
    }
    // The player's own file: it never counts against the folder's cap.
    if (written) PlayersFiles_Wrote(path);
    DrawNotice(name);
    WaitForDismiss();
    KitWindow_SetTitle(title.c_str());
    return written ? path : std::string();
}
