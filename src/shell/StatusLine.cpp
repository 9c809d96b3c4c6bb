/*
 * Uses the window title as a status line and draws a replay clock, driven by one Debug_DrawStatus
 * call per drawn frame. Each call counts the draw, lets a window-scale notice hold the title for a
 * few seconds, and rolls the per-second draw count. It then writes the hint, test-play or info
 * title according to g_System.statusMode. All of these share g_Status, where setting
 * prevStatusMode to -1 forces the next title rewrite, and Debug_ResetStatusLine restores every
 * field.
 */
#include "shell/StatusLine.h"

#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/Format.h"
#include "platform/KitInput.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/DebugPages.h"
#include "shell/FrameCounter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/Replay.h"
#include "shell/ShellGlobals.h"

namespace {
struct StatusLineState {
    bool started = false;
    int drawCount = 0;
    int drawsLastSecond = 0;
    int secondStart = 0;
    double prevScale = 1.0;
    int noticeEnd = 0;
    int noticeSeconds = 0;
    int prevStatusMode = -1;
    // The draw rate, internal rate and frame skip last written by WriteInfoTitle, compared so that
    // an unchanged title is not rewritten.
    int prevInfo[3] = {60, 60, -1};
    int commandRing[5] = {0, 0, 0, 0, 0};
    int ringNext = 0;
};
StatusLineState g_Status;

void SetTitle(const std::string& title) { KitWindow_SetTitle(title.c_str()); }

const char* OnOff() { return g_System.mouseLock == 1 ? "ON" : "OFF"; }

void WriteHintTitle() {
    const char* soft = g_SoftModeFlag >= 1 ? Msg_Translate("【ソフトウェアモード】") : "";
    const std::string& title = g_GameData.Text(TXT_TITLE);
    const std::string& suffix = g_GameData.Text(TXT_TITLE_SUFFIX);
    if (g_System.mouseLockAllowed == 1)
        SetTitle(Fmt_Format(Msg_Translate("%s%s 　%s　 F4:画面変更 / F8:情報変更 / F9:カーソルロック[%s]"),
                            title.c_str(), suffix.c_str(), soft, OnOff()));
    else
        SetTitle(Fmt_Format(Msg_Translate("%s%s 　%s　 F4:画面変更 / F8:情報変更"), title.c_str(), suffix.c_str(),
                            soft));
    // Setting the mode to 0 makes the next draw find both the mode and prevStatusMode at 0 and
    // leave the title alone. As a result the hint is written once, and -10 turns into 0 the same
    // way.
    g_System.statusMode = 0;
}

void WriteTestPlayInfo() {
    StatusLineState& st = g_Status;
    st.commandRing[st.ringNext] = g_CommandsThisFrame;
    st.ringNext = (st.ringNext + 1) % 5;
    const int commands = *std::max_element(st.commandRing, st.commandRing + 5);
    const int64_t draw = g_System.drawDuration;
    const int skip = g_Screen.frameSkip;
    const char* skipName = skip == 0 ? "NoSkip" : skip == 1 ? "Skipx2" : "Skipx3";
    int mx = 0, my = 0;
    KitInput_GetMousePosition(&mx, &my);
    const int div = g_ScreenScale < 2 ? 1 : g_ScreenScale;
    // As traced through the format, 12,345 commands print "12.3k" and a drawDuration of 16,750
    // prints "16.7ms".
    SetTitle(Fmt_Format(Msg_Translate("FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s"),
                        st.drawsLastSecond, static_cast<long long>(draw / 1000),
                        static_cast<long long>((draw % 1000) / 100), skipName, Shell_CountFrames(false), mx / div,
                        my / div, KitGraph_GetHandleCount(), commands / 1000, (commands % 1000) / 100,
                        Debug_LoadText(g_System.frameStamps).c_str()));
}

void WriteInfoTitle(int mode) {
    StatusLineState& st = g_Status;
    const int rate = Shell_CountFrames(false);
    const int skip = g_Screen.frameSkip;
    if (mode == st.prevStatusMode && st.drawsLastSecond == st.prevInfo[0] && rate == st.prevInfo[1] &&
        skip == st.prevInfo[2])
        return;
    const char* skipName = skip == 0   ? Msg_Translate("高スペック用/なめらか")
                           : skip == 1 ? Msg_Translate("中スペック用/ノーマル")
                                       : Msg_Translate("低スペック用/ガクガク");
    const char* f5 = g_GameData.Option(23) >= 1 ? Msg_Translate("(F5で変更)") : "";
    if (g_System.mouseLockAllowed == 1)
        SetTitle(Fmt_Format(Msg_Translate("[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更 / F9:カーソルロック[%s]"),
                            st.drawsLastSecond, rate, skipName, f5, OnOff()));
    else
        SetTitle(Fmt_Format(Msg_Translate("[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更"), st.drawsLastSecond, rate,
                            skipName, f5));
    st.prevInfo[0] = st.drawsLastSecond;
    st.prevInfo[1] = rate;
    st.prevInfo[2] = skip;
}

// The size notice; false when the rest of the call is to be skipped.
bool UpdateSizeNotice(int now) {
    StatusLineState& st = g_Status;
    const double scale = KitWindow_GetScale();
    if (scale != st.prevScale) {
        st.noticeEnd = now + 3500;
        st.prevScale = scale;
    }
    if (st.noticeEnd > now && scale != 1.0) {
        // A status-mode change ends the notice at once. Setting noticeSeconds to -1 sends the next
        // call into the else branch, which forces a rewrite.
        if (g_System.statusMode != st.prevStatusMode) {
            st.noticeEnd = now;
            st.noticeSeconds = -1;
            return true;
        }
        // Whole seconds left: 3,500 ms gives 3, then 2, 1 and 0, and the title is rewritten only
        // when this number changes.
        const int s = (st.noticeEnd - now) / 1000;
        if (s != st.noticeSeconds) {
            st.noticeSeconds = s;
            SetTitle(Fmt_Format(
                Msg_Translate("画面が停止した場合は「F4:元サイズ」か「F11：全画面化」を押してプレイを続けてください。[消去まで %d 秒]"),
                s));
        }
        // Once under a second is left, prevStatusMode is forced to -1, so the normal title
        // replaces the notice in this same call.
        if (s >= 1) return false;
        st.prevStatusMode = -1;
    } else if (st.noticeSeconds != 0) {
        st.noticeSeconds = 0;
        st.prevStatusMode = -1;
    }
    return true;
}

void DrawReplayTime() {
    const int n = std::max(0, g_Replay.playedCount);
    // A played count of 219,660 gives 1, 1 and 1, printed as "01:01:01".
    KitString_DrawFormatted(530, 460, KitDraw_MakeColor(235, 235, 255), "%.2i:%.2i:%.2i", n / 216000,
                            (n % 216000) / 3600, (n % 3600) / 60);
}
}  // namespace

void Debug_SetFont() {
    KitFont_SetDefaultFace(Msg_Translate("Meiryo"), -1);
    KitFont_SetDefaultSize(11);
    KitFont_SetDefaultType(2);
    KitFont_SetDefaultThickness(5);
}

std::string Debug_LoadText(const int64_t frameStamps[5]) {
    int64_t l = std::max<int64_t>(0, frameStamps[0]);
    for (int i = 1; i < 5; ++i) l = std::max(l, frameStamps[i]);
    std::string text = Fmt_Format("%lld.%lldms", static_cast<long long>(l / 1000),
                                  static_cast<long long>((l % 1000) / 100));
    int symbols = 0;
    // Adds one symbol per whole thousand, up to 21 symbols: units 0 to 9 get a bar, units 12 to 24
    // divisible by 3 get a square, and multiples of 5 from 30 get a star. So 32,400 gives "32.4ms"
    // with 10 bars, 5 squares and 1 star.
    for (int64_t i = 0; i < l / 1000 && symbols < 21; ++i) {
        if (i < 10) text += "|";
        else if (i <= 25 && i % 3 == 0) text += Msg_Translate("■");
        else if (i > 25 && i % 5 == 0) text += Msg_Translate("★");
        else continue;
        ++symbols;
    }
    return text;
}

void Debug_ResetStatusLine() { g_Status = StatusLineState(); }

void Debug_DrawStatus() {
    StatusLineState& st = g_Status;
    const int now = KitTime_GetMilliseconds();
    if (!st.started) {
        st.started = true;
        st.secondStart = now;
    }
    ++st.drawCount;
    // While the notice still runs, this returns before the second rolls over, so the next rollover
    // counts every draw since secondStart.
    if (!UpdateSizeNotice(now)) return;
    if (now - st.secondStart >= 1000) {
        st.drawsLastSecond = st.drawCount;
        st.drawCount = 0;
        st.secondStart = now;
    }
    if (g_ReplayPlayback) DrawReplayTime();
    const int m = g_System.statusMode;
    if (m == 0 && st.prevStatusMode == 0) {
    } else if (m == 0 || m == -10) {
        WriteHintTitle();
    } else if ((m == 1 || m == -11) && g_TestPlay) {
        g_System.statusMode = 1;
        if (st.drawCount % 5 == 0) WriteTestPlayInfo();
    } else if (m == 1 || m == -11) {
        WriteInfoTitle(m);
    }
    if (g_TestPlay && g_Input.fnDown[FN_F8]) Debug_DrawOverlay();
    // This is skipped on a notice return, which lets the notice see a later mode change.
    st.prevStatusMode = g_System.statusMode;
    g_Screen.drawFps = st.drawsLastSecond;
}
