#include "shell/ShellEnv.h"

#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/graphics/KitDraw.h"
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

const ErrReportEnv kKitEnv = [] {
    ErrReportEnv e;
    e.pump = KitSys_ProcessMessage;
    e.isQuitting = KitWindow_IsQuitting;
    e.drawBox = DrawBox;
    e.flip = [] { KitScreen_Flip(); };
    e.wait = [](int ms) { KitTime_Wait(ms); };
    e.poll = Input_Poll;
    e.handleSystemKeys = Shell_HandleSystemKeys;
    return e;
}();
}  // namespace

void Shell_InstallErrorEnv() { Err_SetEnv(&kKitEnv); }
