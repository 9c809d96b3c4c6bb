#include "shell/ShellEnv.h"

#include "platform/KitSys.h"
#include "platform/PlatConfig.h"
#include "platform/KitTime.h"
#include "catalog/MessageCatalog.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "shell/DebugWindow.h"
#include "shell/ErrorReporter.h"
#include "shell/Input.h"
#include "shell/SystemKeys.h"

namespace {
constexpr int kBlendNone = 0;
constexpr int kBlendAlpha = 1;

void DrawBox(int x0, int y0, int x1, int y1) {
    KitDraw_SetBlendMode(kBlendAlpha, 240);
    KitDraw_Box(x0, y0, x1, y1, KitDraw_MakeColor(0, 50, 0), 1);
    KitDraw_SetBlendMode(kBlendNone, 255);
    KitDraw_SetBright(255, 255, 255);
}

// The box's font: the kit's default font set as the box wants it; a handle of
// the same settings measures and draws the lines.
int g_BoxFont = -1;

void SetBoxFont() {
    const char* face = Msg_Translate("Meiryo");
    KitFont_SetDefaultFace(face, -1);
    KitFont_SetDefaultSize(11);
    KitFont_SetDefaultType(2);
    KitFont_SetDefaultThickness(5);
    if (g_BoxFont == -1 || !KitFont_IsValid(g_BoxFont)) g_BoxFont = CreateFontToHandle(face, 11, 5, 2, -1);
}

int TextWidth(const std::string& utf8) {
    return g_BoxFont == -1 ? 0 : KitString_GetWidth(utf8.c_str(), -1, g_BoxFont);
}

void DrawText(int x, int y, const std::string& utf8) {
    if (g_BoxFont != -1) KitString_Draw(x, y, utf8.c_str(), KitDraw_MakeColor(255, 255, 255), g_BoxFont, 0);
}

const ErrReportEnv kKitEnv = [] {
    ErrReportEnv e;
    e.pump = KitSys_ProcessMessage;
    e.isQuitting = KitWindow_IsQuitting;
    e.setBoxFont = SetBoxFont;
    e.setFontSize = [](int size) { KitFont_SetDefaultSize(size); };
    e.drawBox = DrawBox;
    e.textWidth = TextWidth;
    e.drawText = DrawText;
    e.flip = [] { KitScreen_Flip(); };
    e.wait = [](int ms) {
        KitTime_Wait(ms);
        // Headless, the box's wait presents the held frame again: scripted keys
        // and the frame limit are counted in frames, so an unattended run can
        // answer the box or end instead of waiting forever.
        if (Plat_Config().headless) KitScreen_Flip();
    };
    e.poll = Input_Poll;
    e.handleSystemKeys = Shell_HandleSystemKeysUnderABox;
    e.refreshDebugWindow = DebugWin_Refresh;
    return e;
}();
}  // namespace

void Shell_InstallErrorEnv() { Err_SetEnv(&kKitEnv); }
