/*
 * Draws the test-play debug pages: an overlay with picture counts, running parallel common events,
 * the main interpreter's chain and loaded images, sounds and sprites, and a modal, paged list of
 * variables. The variable page formats its rows once, then RunVariablePage draws them in 320-pixel
 * columns over a captured copy of the screen, pausing in WaitForPage whenever the columns pass the
 * page width. Debug_DrawVariableList repeats whole runs, moving g_DebugPageScroll right until the
 * last column has been shown. Every wait polls messages and input, then calls Debug_PageWait
 * between polls. DebugWin_SaveLog writes the debug text to a file and opens it.
 */
#include "shell/DebugPages.h"

#include <algorithm>
#include <string>

#include "catalog/MessageCatalog.h"
#include "data/FileHelpers.h"
#include "data/TextUtil.h"
#include "gamedata/Database.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "map/GameMap.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/Format.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/PlatConfig.h"
#include "picture/GamePicture.h"
#include "platform/PlatOs.h"
#include "platform/PlatProcess.h"
#include "platform/PlayersFiles.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/DebugText.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/PictureInspector.h"
#include "shell/ShellGlobals.h"
#include "shell/StatusLine.h"
#include "sound/SoundManager.h"
#include "text/EncodedText.h"

int g_InspectorPage = 0;
int g_DebugPageScroll = 0;

namespace {
const uint32_t kWhite = 0xFFFFFFFFu;

uint32_t Heading() { return KitDraw_MakeColor(255, 120, 120); }

// One overlay chain level: "<Ev3 ｺﾓﾝ7 10行>".
std::string OverlayLevel(const Game_Interpreter& in) {
    const std::string ev = in.eventId != -1 ? "Ev" : "";
    const std::string evId = in.eventId != -1 ? std::to_string(in.eventId) : "";
    const std::string ce = in.commonEventId != -1 ? Msg_Translate(" ｺﾓﾝ") : "";
    const std::string ceId = in.commonEventId != -1 ? std::to_string(in.commonEventId) : "";
    const int line = in.children.empty() ? in.line : in.line - 1;
    return Fmt_Format(Msg_Translate("<%s%s%s%s %d行>"), ev.c_str(), evId.c_str(), ce.c_str(), ceId.c_str(), line);
}

// Names in white, one per row of 12, from (x, y); returns the y past them.
int DrawNames(int x, int y, const std::vector<std::string>& names) {
    // No wrapping: names past the bottom of the screen are drawn off it.
    for (const std::string& n : names) {
        KitString_DrawFormatted(x, y, kWhite, "%s", n.c_str());
        y += 12;
    }
    return y;
}

// Waits for the developer to page on. False when the program is to end.
// The wait reads the live devices even while a replay plays back: the
// recording never saw the page.
bool WaitForPage(int& held) {
    // Every exit from the loop ends the modal wait it begins here.
    Input_BeginModalWait();
    for (;;) {
        // -1 from the message pump means the program is to end: the scene is set to exit before
        // returning false.
        if (KitSys_ProcessMessage() == -1) {
            Input_EndModalWait();
            g_System.sceneState = SCENE_EXIT;
            return false;
        }
        Input_Poll();
        const bool pressed = g_Input.buttonsPressed[BUTTON_CONFIRM] || g_Input.mousePressed[0];
        // held counts consecutive polls with confirm or the left button down; it is passed by
        // reference, so a hold that outlasts a page carries on: the next page's first poll makes
        // it 32 and that page ends at once.
        if (g_Input.buttons[BUTTON_CONFIRM] || g_Input.mouseDown[0]) ++held;
        else held = 0;
        if (pressed || held > 30) {
            Input_EndModalWait();
            return true;
        }
        Debug_PageWait();
    }
}

// The variable page's progress bar over the rows shown so far.
void DrawPageBar(int from, int to, int total) {
    // Example: screen width 640, total 200, from 50 to 100: span 630, so the box runs from 5 + 157
    // = 162 to 5 + 315 = 320.
    KitDraw_SetBlendMode(1, 190);
    KitDraw_Box(5, g_ScreenHeight - 10, g_ScreenWidth - 5, g_ScreenHeight, KitDraw_MakeColor(225, 225, 255), 0);
    // A total of 0 or less has nothing to measure against.
    if (total > 0) {
        // int64 keeps span * count from overflowing int.
        const int64_t span = g_ScreenWidth - 10;
        KitDraw_Box(static_cast<int>(5 + span * from / total), g_ScreenHeight - 10,
                    static_cast<int>(5 + span * to / total), g_ScreenHeight, KitDraw_MakeColor(125, 125, 255), 1);
    }
    KitDraw_SetBlendMode(1, 255);
    KitScreen_Flip();
}

// The page width: whole columns of 320 pixels, at least one.
int PageWidth() {
    // Example: width 800, scale 1: (800 + 20) / 320 = 2 columns, 640 pixels; width 940 gives 960,
    // since a column within 20 pixels counts.
    const int scale = std::max(1, g_ScreenScale);
    return std::max(320, ((g_ScreenWidth / scale) * scale + 20) / 320 * 320);
}

struct VariableRow {
    int section;  // 0..3
    std::string text;
};

// Section 0 holds the ten types 14 to 23 at 2000000 + 100000 * s + i, section 1 type 4 strings at
// 3000000 + i, section 2 type 6 at 9000000 + i, section 3 type 5 strings at 9900000 + i. Strings
// are cut with Debug_CutUtf8 to 32.
std::vector<VariableRow> VariableRows() {
    std::vector<VariableRow> rows;
    auto name = [](int type, int i) { return g_SystemDB.DB_GetDataName(type, i); };
    for (int s = 0; s < 10; ++s)
        for (int i = 0; i < g_SystemDB.DB_GetDataCount(14 + s); ++i)
            rows.push_back({0, Fmt_Format(Msg_Translate("■V%d-%.2i:%5d(%s)"), s, i,
                                          g_Variables.ReadInt(2000000 + 100000 * s + i), name(14 + s, i).c_str())});
    for (int i = 0; i < g_SystemDB.DB_GetDataCount(4); ++i)
        rows.push_back({1, Fmt_Format(Msg_Translate("●S%.2i:%s(%s)"), i,
                                      Debug_CutUtf8(g_Variables.ReadString(3000000 + i), 32).c_str(), name(4, i).c_str())});
    for (int i = 0; i < g_SystemDB.DB_GetDataCount(6); ++i)
        rows.push_back({2, Fmt_Format(Msg_Translate("★Sys%.2i:%5d(%s)"), i, g_Variables.ReadInt(9000000 + i),
                                      name(6, i).c_str())});
    for (int i = 0; i < g_SystemDB.DB_GetDataCount(5); ++i)
        rows.push_back({3, Fmt_Format(Msg_Translate("※SysS%.2i:%s(%s)"), i,
                                      Debug_CutUtf8(g_Variables.ReadString(9900000 + i), 32).c_str(), name(5, i).c_str())});
    return rows;
}

// One run of the variable page; false when the program is to end.
bool RunVariablePage(int copy, const std::vector<VariableRow>& rows, int& lastX) {
    const int w = PageWidth();
    int total = 0;
    // The same thirteen types as VariableRows, so the bar's total is the count of rows.
    for (int type : {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 4, 6, 5}) total += g_SystemDB.DB_GetDataCount(type);
    KitDraw_SetBlendMode(1, 190);
    KitDraw_Box(0, 0, g_ScreenWidth, g_ScreenHeight, 0, 1);
    KitDraw_SetBlendMode(0, 255);
    const Game_Interpreter& main = g_Screen.interpreter;
    KitString_DrawFormatted(-g_DebugPageScroll, 0, kWhite, "%s",
                            Fmt_Format(Msg_Translate("Ev%d CommonEv%d %d行"), main.eventId, main.commonEventId,
                                       main.line)
                                .c_str());
    static const char* const kHeadings[4] = {"■通常変数-----", "■文字列変数---", "■ｼｽﾃﾑ変数-----",
                                             "■ｼｽﾃﾑ文字列(読み取り専用)---"};
    int x = 0, y = 10, count = 0, countAtBreak = 0, held = 0;
    // Shows the bar for the rows since the last break, waits, then darkens the page again; the
    // captured copy is drawn beneath only after the first section.
    auto pageBreak = [&](int section) {
        DrawPageBar(countAtBreak, count, total);
        countAtBreak = count;
        if (!WaitForPage(held)) return false;
        KitDraw_SetBlendMode(0, 255);
        if (section > 0) KitDraw_Graph(0, 0, copy, 0);
        KitDraw_SetBlendMode(1, 190);
        KitDraw_Box(0, 0, g_ScreenWidth, g_ScreenHeight, 0, 1);
        KitDraw_SetBlendMode(0, 255);
        return true;
    };
    int section = -1;
    auto heading = [&](int s) {
        // A heading within 8 pixels of the bottom starts a new column.
        if (y >= g_ScreenHeight - 8) x += 320, y = 0;
        KitString_DrawFormatted(x - g_DebugPageScroll, y, KitDraw_MakeColor(255, 255, 111), "%s",
                                Msg_TranslateText(kHeadings[s]));
        y += 10;
    };
    for (int s = 0; s < 4; ++s) {
        section = s;
        heading(s);
        for (const VariableRow& r : rows) {
            if (r.section != s) continue;
            // Rows use a margin of 28 at the bottom; a column that passes the page width ends the
            // page and drawing restarts at x 0.
            if (y >= g_ScreenHeight - 28) y = 0, x += 320;
            if (x >= w) {
                if (!pageBreak(section)) return false;
                x = 0;
            }
            KitString_DrawFormatted(x - g_DebugPageScroll, y, kWhite, "%s", r.text.c_str());
            y += 10;
            ++count;
        }
    }
    DrawPageBar(countAtBreak, count, total);
    if (!WaitForPage(held)) return false;
    // The caller compares this column with its scroll offset to decide whether to run again.
    lastX = x;
    return true;
}
}  // namespace

void Debug_PageWait() {
    // 16 milliseconds per poll.
    KitTime_Wait(16);
    // A scripted or limited headless run counts its input and its end in
    // frames: the page is presented again so that they come.
    const PlatConfig& cfg = Plat_Config();
    if (cfg.headless && (!cfg.inputPath.empty() || cfg.frames >= 0)) KitScreen_Flip();
}

void Debug_DrawOverlay() {
    KitDraw_SetBright(255, 255, 255);
    KitDraw_SetBlendMode(1, 180);
    KitDraw_Box(0, 0, g_ScreenWidth, g_ScreenHeight, 0, 1);
    KitDraw_SetBlendMode(0, 255);
    Debug_SetFont();
    std::vector<int> numbers;
    for (const Game_Picture& p : g_Pictures.pictures)
        if (!p.removed) numbers.push_back(p.number);
    KitString_DrawFormatted(
        0, 0, kWhite, "%s",
        Fmt_Format(Msg_Translate("[デバッグデータ]　　[ピクチャ %d(画像数%d)] ｽﾌﾟﾗｲﾄ数 %d / [音声数 %d]"),
                   static_cast<int>(numbers.size()), static_cast<int>(g_PictureImageNames.size()),
                   KitGraph_GetHandleCount(), g_SoundManager.LoadedCount())
            .c_str());
    int y = 22;
    KitString_DrawFormatted(0, y, Heading(), "%s", Msg_Translate("[実行中並列コモン]"));
    int x = 120;
    for (const ParallelCommonEvent& p : g_Map.parallelEvents) {
        // Common events with no running interpreter are skipped; each one shown gives its index
        // and the line of its first interpreter.
        if (p.interpreters.empty()) continue;
        KitString_DrawFormatted(x, y, kWhite, "%d(%d),", p.commonEventIndex, p.interpreters.front().line);
        x += 60;
        if (x > g_ScreenWidth - 50) x = 0, y += 12;
    }
    y += 15;
    KitString_DrawFormatted(0, y, Heading(), "%s", Msg_Translate("[実行中イベント]"));
    const Game_Interpreter* in = &g_Screen.interpreter;
    if (in->CommandList()) {
        std::string row;
        int rowX = 120, levels = 0;
        // Follows only the first child of each level, four levels to a row; the guard stops the
        // walk after 100,000 levels.
        for (int guard = 0; in && guard < 100000; ++guard) {
            row += OverlayLevel(*in);
            const Game_Interpreter* next = in->children.empty() ? nullptr : &in->children.front();
            if (next) row += " -> ";
            if (++levels % 4 == 0 || !next) {
                KitString_DrawFormatted(rowX, y, kWhite, "%s", row.c_str());
                row.clear();
                if (next) rowX = 10, y += 12;
            }
            in = next;
        }
    }
    y += 22;
    KitString_DrawFormatted(0, y, Heading(), "%s", Msg_Translate("[読込ピクチャ]"));
    y = DrawNames(0, y + 12, g_PictureImageNames) + 12;
    KitString_DrawFormatted(0, y, Heading(), "%s", Msg_Translate("[読込サウンド]"));
    DrawNames(0, y + 12, g_SoundManager.LoadedNames());
    KitString_DrawFormatted(320, 62, Heading(), "%s", Msg_Translate("[読込スプライト]"));
    std::vector<std::string> sprites;
    // The sprite list is the graphic cache's keys, in the cache's order.
    for (const auto& [name, entry] : g_GraphicCache) sprites.push_back(name);
    DrawNames(320, 76, sprites);
    KitDraw_SetBlendMode(1, 120);
    KitDraw_Box(0, 300, g_ScreenWidth, g_ScreenHeight, 0, 1);
    KitDraw_SetBlendMode(0, 255);
    int px = 0, py = 322;
    for (size_t i = 0; i < numbers.size(); ++i) {
        KitString_DrawFormatted(px, py, kWhite, "%d,", numbers[i]);
        px += 60;
        if (i != 0 && i % 10 == 0) px = 0, py += 12;
    }
}

void Debug_DrawVariableList(bool reset) {
    // Outside test play nothing is drawn and the scroll offset is untouched.
    if (!g_TestPlay) return;
    if (reset) g_DebugPageScroll = 0;
    const std::vector<VariableRow> rows = VariableRows();
    for (int guard = 0; guard < 10000; ++guard) {
        // Each run captures the present screen into a new screen graphic, drawn beneath later
        // pages and deleted after the run.
        const int copy = KitGraph_CreateScreen(g_ScreenWidth, g_ScreenHeight, 0);
        KitGraph_CaptureScreen(0, 0, g_ScreenWidth, g_ScreenHeight, copy);
        KitDraw_SetBright(255, 255, 255);
        Debug_SetFont();
        int lastX = 0;
        // On a quit request the program is ending: the copy goes with it.
        if (!RunVariablePage(copy, rows, lastX)) return;
        KitHandle_Delete(copy);
        // The rows, and so lastX, are the same each run. Example with height 480, lastX 640,
        // g_TileSize 16, scale 1, page width 640: the first run sets the scroll to min(736, 640) =
        // 640, and the second ends the loop since 640 > 160.
        if (g_DebugPageScroll > lastX - g_ScreenHeight) break;
        g_DebugPageScroll = std::min(lastX + g_TileSize * g_ScreenScale * 6, PageWidth() + g_DebugPageScroll);
    }
    // Gives the game back its default font size once the pages are left.
    KitFont_SetDefaultSize(g_Screen.defaultFontSize);
}

void DebugWin_SaveLog() {
    // Line ends become LF and backslash escapes are undone before writing.
    std::string text = Text_ReplaceAll(g_DebugText, "\r\n", "\n");
    text = Text_UnescapeBackslashes(text);
    const std::string path = Plat_WritePath("", "DebugLog.txt");
    // A failed write has shown its own box: there is nothing to open, and
    // nothing was saved.
    if (!File_WriteText(text, path)) return;
    PlayersFiles_Wrote(path);  // the player's own: never counted against the folder's cap
    Plat_ShellOpen(path);
    Err_Report(true, Msg_Translate("デバッグウィンドウの内容をDebugLog.txtにセーブしました"), "", "");
}
