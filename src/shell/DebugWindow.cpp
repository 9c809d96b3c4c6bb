#include "shell/DebugWindow.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "catalog/MessageCatalog.h"
#include "data/TextEncoding.h"
#include "interpreter/GameInterpreter.h"
#include "platform/KitSys.h"
#include "platform/PlatDebugWindow.h"
#include "platform/font/KitFont.h"
#include "shell/DebugPages.h"
#include "shell/DebugText.h"
#include "text/EncodedText.h"

namespace {

bool IsUtf8(int codePage) { return codePage == 0 || codePage == 65001; }

// The length of the character that starts at `i` (at least 1).
size_t CharBytes(const std::string& text, size_t i, int codePage) {
    const size_t n = text.size();
    if (IsUtf8(codePage)) {
        size_t j = i + 1;
        while (j < n && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
        return j - i;
    }
    const int len = KitChar_GetCharBytes(codePage, text.c_str() + i);
    return len < 1 ? 1 : std::min(static_cast<size_t>(len), n - i);
}

// The code page the game's data strings (and so the debug text) are kept in.
int DataCodePage() {
    const int cp = Text_LocaleCodePage(Text_DataLocale());
    return cp == 0 ? 65001 : cp;
}

}  // namespace

std::string DebugWin_Tail(const std::string& text, size_t limit, int codePage) {
    if (text.size() <= limit) return text;
    const size_t want = text.size() - limit;
    // A line break starts a character in every code page of game data (no
    // trail byte is 0x0A), so the walk to the cut begins at the last one
    // before it rather than at the start of a text that only ever grows.
    const size_t lineBreak = text.rfind('\n', want);
    size_t i = lineBreak == std::string::npos ? 0 : lineBreak;
    while (i < want) {
        if (text[i] == 0x01 && i + 1 < text.size()) {
            const size_t run = static_cast<size_t>(static_cast<unsigned char>(text[i + 1])) + 1;
            i += std::max<size_t>(2, run);
            continue;
        }
        i += CharBytes(text, i, codePage);
    }
    return i >= text.size() ? std::string() : text.substr(i);
}

void DebugWin_Place(const PlatRect& game, const std::vector<PlatMonitor>& monitors, const ShellRect& fallback,
                    int width, int* x, int* y) {
    const int cx = game.x + game.w / 2, cy = game.y + game.h / 2;
    long long right = LLONG_MAX;
    bool found = false;
    for (const PlatMonitor& m : monitors) {
        const PlatRect& b = m.bounds;
        if (cx >= b.x && cx < b.x + b.w && cy >= b.y && cy < b.y + b.h) {
            right = static_cast<long long>(b.x) + b.w;
            found = true;
            break;
        }
    }
    if (!found && fallback.w > 0) right = static_cast<long long>(fallback.x) + fallback.w;
    const long long beside = static_cast<long long>(game.x) + game.w + 2;
    *x = static_cast<int>(std::clamp<long long>(std::min(beside, right - width), INT_MIN, INT_MAX));
    *y = game.y;
}

void DebugWin_Create() {
    g_MainWindow = KitWindow_GetHandle();
    PlatRect game;
    if (!Plat_GetWindowRect(game)) game = PlatRect();
    int x = 0, y = 0;
    DebugWin_Place(game, Plat_GetMonitors(), g_MonitorRect, PLATDEBUG_WIDTH, &x, &y);
    PlatDebugLabels labels;
    labels.caption = Msg_Translate("デバッグウィンドウ");
    labels.label = Msg_Translate(" F3:デバッグウィンドウ切換");
    labels.button = Msg_Translate("ログ保存");
    PlatDebug_SetActionHandler(DebugWin_OnAction);
    PlatDebug_SetText("");
    if (!PlatDebug_Open(x, y, labels)) return;
    KitSys_SetDialogWindow(1);
    g_DebugText.clear();
    g_DebugTextChanged = 1;
    g_DebugWindowOpen = 1;
}

void DebugWin_Refresh() {
    if (g_DebugWindowOpen == 1 && PlatDebug_IsOpen()) {
        std::string shown = DebugWin_Tail(g_DebugText, DEBUGWIN_SHOWN_BYTES, DataCodePage());
        // The box takes the text as a zero-terminated one.
        shown.resize(std::strlen(shown.c_str()));
        shown = Text_UnescapeBackslashes(shown);
        PlatDebug_SetText(Text_CodePageToUtf8(shown, Text_DataLocale()));
    }
    g_DebugTextChanged = 0;
}

void DebugWin_Destroy() {
    g_DebugWindowOpen = 0;
    PlatDebug_Close();
    KitSys_SetDialogWindow(0);
}

void DebugWin_OnAction(int action) {
    if (action == PLATDEBUG_CLOSE) {
        DebugWin_Destroy();
    } else if (action == PLATDEBUG_SAVE) {
        // The game must not stand still behind the report of the save.
        KitWindow_SetRunWhenInactive(1);
        DebugWin_SaveLog();
        KitWindow_SetRunWhenInactive(g_RunWhenInactive);
        PlatDebug_FocusGameWindow();
    }
}
