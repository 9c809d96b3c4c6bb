#include "shell/ErrorReporter.h"

#include <algorithm>
#include <cstdio>

#include "catalog/MessageCatalog.h"
#include "data/FileHelpers.h"
#include "interpreter/ScriptPosition.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/SafeFile.h"
#include "platform/ScriptWork.h"
#include "save/SaveManager.h"
#include "shell/DebugText.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

namespace {
const ErrReportEnv* g_ErrEnv = nullptr;

constexpr int kBoxTop = 192;
constexpr int kBoxBottom = 288;
constexpr int kHoldPolls = 10;  // dismissed when held longer than this

// Ends the report because the program is ending: every interpreter stops for
// the rest of the frame and the scene loop ends.
void LeaveForExit() {
    g_CommandsThisFrame = COMMANDS_PER_FRAME_LIMIT;
    g_CommandWorkThisFrame = 0;
    g_System.sceneState = SCENE_EXIT;
}

bool IsCharStart(unsigned char c) { return (c & 0xC0) != 0x80; }

// Draws one line at y, or its two halves at y and y + 10 when it is wider than
// the screen.
void DrawLine(const ErrReportEnv& env, const std::string& line, int y, bool mayHalve) {
    if (!env.drawText) return;
    if (mayHalve && env.textWidth && env.textWidth(line) >= g_ScreenWidth) {
        auto halves = Err_SplitHalves(line);
        env.drawText(10, y, halves.first);
        env.drawText(10, y + 10, halves.second);
    } else {
        env.drawText(10, y, line);
    }
}

// Pumps twice; true when the second pump reports that the program is ending.
bool PumpTwice(const ErrReportEnv& env) {
    if (!env.pump) return false;
    env.pump();
    return env.pump() == -1;
}
}  // namespace

void Err_SetEnv(const ErrReportEnv* env) { g_ErrEnv = env; }
const ErrReportEnv* Err_GetEnv() { return g_ErrEnv; }

std::string Err_CutFolder(const std::string& line, const std::string& folder, bool anywhere) {
    if (folder.empty()) return line;
    if (anywhere) {
        size_t at = line.find(folder);
        if (at == std::string::npos) return line;
        return line.substr(0, at) + line.substr(at + folder.size());
    }
    if (line.compare(0, folder.size(), folder) == 0) return line.substr(folder.size());
    return line;
}

std::pair<std::string, std::string> Err_SplitHalves(const std::string& line) {
    const size_t n = line.size();
    const size_t half = n / 2;
    size_t cut = 0;
    size_t i = 0;
    // i only ever stands where a cut is allowed: at a character's first byte,
    // outside escape runs (0x01, L, then L - 1 bytes).
    while (i < n && i <= half) {
        cut = i;
        if (line[i] == 0x01 && i + 1 < n) {
            const size_t run = static_cast<size_t>(static_cast<unsigned char>(line[i + 1])) + 1;
            i = std::min(n, i + std::max<size_t>(2, run));
            continue;
        }
        ++i;
        while (i < n && !IsCharStart(static_cast<unsigned char>(line[i]))) ++i;
    }
    if (i <= half) cut = i;
    return {line.substr(0, cut), line.substr(cut)};
}

std::string Err_Origin(int eventId, int commonEventId, int line) {
    std::string s = " -->[";
    if (eventId != -1) s += Fmt_Format("MapEv%d/", eventId);
    if (commonEventId != -1) s += Fmt_Format(Msg_Translate("ｺﾓﾝ%d/"), commonEventId);
    s += Fmt_Format(Msg_Translate("%d行]"), line);
    return s;
}

namespace {

// One report or notice: both are logged, drawn, added to the debug text and
// waited for; only a report becomes the latest report's text.
void Show(bool flag, std::string line1, std::string line2, std::string line3, bool keptForScripts) {
    if (g_System.titleReentry || g_System.sceneState != SCENE_RUNNING) return;
    // The report is the engine's work: its log, the saves it flushes, the box
    // and the frames it pumps while it waits. Raised inside a command it
    // charges the script nothing, so the script goes on in the frame it
    // would have, whatever the box's frames cost (each dumped, headless).
    const ScriptWorkPause engineWork;
    if (flag) Save_FlushPending();
    // The box may wait for a long time, and the player may close the game
    // there: what the frame wrote so far is on the disk first.
    SafeFile_SyncWritten();

    line1 = Err_CutFolder(line1, g_BaseDir, true);
    line2 = Err_CutFolder(line2, g_BaseDir, false);
    line3 = Err_CutFolder(line3, g_BaseDir, false);
    // A line may carry any text a script made: its start is logged, drawn and
    // kept in the debug text, so a report of megabytes costs no more than a
    // short one.
    line1 = File_CutLine(line1);
    line2 = File_CutLine(line2);
    line3 = File_CutLine(line3);
    // The log lies in the current folder, the program's own since start-up.
    File_AppendErrorLog(line1);
    File_AppendErrorLog(line2);
    File_AppendErrorLog(line3);
    File_AppendErrorLog(ERR_LOG_SEPARATOR);

    const ErrReportEnv* env = g_ErrEnv;
    if ((env && env->isQuitting && env->isQuitting()) || g_System.sceneState == SCENE_EXIT) {
        LeaveForExit();
        return;
    }

    if (env) {
        if (env->setBoxFont) env->setBoxFont();
        if (env->drawBox) env->drawBox(0, kBoxTop, g_ScreenWidth, kBoxBottom);
        DrawLine(*env, line1, 200, true);
        DrawLine(*env, line2, 234, true);
        DrawLine(*env, line3, 260, false);
        if (env->flip) env->flip();
    }

    g_DebugText += DebugText_FromUtf8(line1) + "\r\n" + DebugText_FromUtf8(line2) + "\r\n" +
                   DebugText_FromUtf8(line3) +
                   DebugText_FromUtf8(Err_Origin(g_RunningEventId, g_RunningCommonEventId, g_RunningLine)) +
                   "\r\n";
    if (keptForScripts) g_System.errorText = line1 + "\n" + line2 + "\n" + line3;
    if (env && env->refreshDebugWindow) env->refreshDebugWindow();

    if (!env || !env->poll) return;
    if (PumpTwice(*env)) {
        LeaveForExit();
        return;
    }
    // The wait reads the live devices even while a replay plays back: the
    // recording cannot answer a box it never saw.
    Input_BeginModalWait();
    int heldPolls = 0;
    for (;;) {
        env->poll();
        const Game_Input& in = g_Input;
        if (in.fnDown[FN_F11] || in.fnDown[FN_F12]) {
            if (env->handleSystemKeys) env->handleSystemKeys();
            break;
        }
        if (in.buttonsPressed[BUTTON_CONFIRM] || in.mousePressed[MOUSE_LEFT]) break;
        if (in.buttons[BUTTON_CONFIRM] || in.mouseDown[MOUSE_LEFT]) {
            if (++heldPolls > kHoldPolls) break;
        } else {
            heldPolls = 0;
        }
        if (env->wait) env->wait(16);
        if (PumpTwice(*env) || (env->isQuitting && env->isQuitting())) {
            Input_EndModalWait();
            LeaveForExit();
            return;
        }
    }
    Input_EndModalWait();
    if (env->setFontSize) env->setFontSize(g_Screen.defaultFontSize);
}

}  // namespace

void Err_Report(bool flag, std::string line1, std::string line2, std::string line3) {
    Show(flag, std::move(line1), std::move(line2), std::move(line3), true);
}

void Err_Notice(std::string line1, std::string line2, std::string line3) {
    Show(false, std::move(line1), std::move(line2), std::move(line3), false);
}
