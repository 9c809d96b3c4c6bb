// Command 10001: system operations a script can ask for. Every path a script
// names here passes the strict safe-path check and is placed below the game
// folder; a copy replaces its destination only once the new bytes are
// complete, so a missing source never costs the destination.
#include "interpreter/CmdExtended.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "data/PathSafety.h"
#include "data/WriteQuota.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "net/HttpTransfer.h"
#include "picture/GameScreen.h"
#include "platform/SafeFile.h"
#include "platform/PlatProcess.h"
#include "platform/audio/KitSound.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "save/SaveManager.h"
#include "shell/DebugText.h"
#include "shell/DebugWindow.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/PrivateFonts.h"
#include "shell/ShellGlobals.h"
#include "text/EncodedText.h"

namespace {

enum ExtendedOp {
    EXT_RESTART = 14,
    EXT_CREATE_FOLDER = 16,
    EXT_SCREENSHOT = 17,
    EXT_COPY_FILE = 18,
    EXT_CHIP_IMAGES = 20,
};

constexpr int kJpegQuality = 95;
// A file inside an archive is copied through memory; larger ones are refused.
constexpr uint64_t kMaxArchivedCopyBytes = uint64_t{256} << 20;

std::string Expanded(Game_Interpreter& in) {
    const std::string& text = in.StringArg(0);
    return Text_RestoreCodes(Cmd_ExpandCodes(text, in.eventId, in.commonEventId, in.mapId, 1));
}

// A script path as a name below the game's folders; empty (with the refusal
// reported) when the path could leave them.
std::string GameName(const std::string& relative) {
    if (!Path_IsSafeRelative(relative, 1)) {
        Err_Report(true, Msg_Translate("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                   relative, Interp_DescribeLocation());
        return std::string();
    }
    return Path_Normalize(relative);
}

// The folder part of a name ("" for a bare name).
std::string ParentOf(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// True when the folder a new entry goes into exists for the game: in the
// write folder, or in the root (whose folders the write folder mirrors).
bool ParentExists(const std::string& name) {
    const std::string parent = ParentOf(name);
    if (parent.empty()) return true;
    for (const std::string& base : {GameFiles_WriteFolder(), g_BaseDir}) {
        SafeFileInfo info;
        if (SafeFile_Stat(base, parent, &info) == SAFE_OK && info.isFolder) return true;
    }
    return false;
}

[[noreturn]] void Restart() {
    Interp_PrepareRestart();
    Plat_Relaunch(WriteQuota_RunWritten());
}

// Reports a write refused because the game would write more than it may
// (data/WriteQuota.h).
void ReportQuota(const std::string& name) { Err_Report(true, WriteQuota_RefusedText(), name, Interp_DescribeLocation()); }

void CreateFolder(Game_Interpreter& in) {
    // Used as stored: folder names are not expanded.
    const std::string name = GameName(in.StringArg(0));
    if (name.empty() || !ParentExists(name)) return;
    const std::string write = GameFiles_WriteFolder();
    SafeFileInfo info;
    if (SafeFile_Stat(write, name, &info) == SAFE_OK && info.isFolder) return;
    // A folder takes a block, as a file does.
    if (!WriteQuota_Take(static_cast<int64_t>(WRITE_QUOTA_BLOCK))) {
        ReportQuota(name);
        return;
    }
    if (SafeFile_MakeFolders(write, name) != SAFE_OK) WriteQuota_Give(static_cast<int64_t>(WRITE_QUOTA_BLOCK));
}

void Screenshot(Game_Interpreter& in) {
    const std::string name = GameName(Expanded(in));
    if (name.empty() || !ParentExists(name)) return;
    // Counted at the most a capture of the screen can take, then at what it took.
    const std::string write = GameFiles_WriteFolder();
    const uint64_t most = uint64_t{static_cast<uint32_t>(std::max(g_ScreenWidth, 0))} *
                              static_cast<uint32_t>(std::max(g_ScreenHeight, 0)) * 3 + 65536;
    const int64_t cost = WriteQuota_Cost(write, name, most);
    if (!WriteQuota_Take(cost)) {
        ReportQuota(name);
        return;
    }
    KitScreen_SaveJpegBelow(0, 0, g_ScreenWidth, g_ScreenHeight, write, name, kJpegQuality, 1);
    SafeFileInfo info;
    const bool there = SafeFile_Stat(write, name, &info) == SAFE_OK && info.isFile;
    WriteQuota_Give(there ? WriteQuota_Cost("", name, most) - WriteQuota_Cost("", name, info.size) : cost);
}

// Copies a file the game can read (what it wrote, or shipped, archives
// included) into the write folder. False when nothing was copied; *quota
// says the copy was refused as more than the game may write.
bool CopyGameFile(const std::string& from, const std::string& to, bool* quota) {
    if (!ParentExists(to)) return false;
    bool archived = false;
    const std::string folder = GameFiles_Locate(from, &archived);
    if (folder.empty()) return false;
    SafeFileInfo info;
    if (!archived && SafeFile_Stat(folder, from, &info) != SAFE_NOT_FOUND) {  // a loose file, streamed
        const int64_t cost = WriteQuota_Cost(GameFiles_WriteFolder(), to, info.size);
        if (!WriteQuota_Take(cost)) {
            *quota = true;
            return false;
        }
        if (SafeFile_Copy(folder, from, GameFiles_WriteFolder(), to, SAFE_MAKE_FOLDERS) == SAFE_OK) return true;
        WriteQuota_Give(cost);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (GameFiles_Read(from, bytes, kMaxArchivedCopyBytes) != SAFE_OK) return false;
    const SafeFileError e = GameFiles_Write(to, bytes.data(), bytes.size());
    *quota = e == SAFE_TOO_LARGE;
    return e == SAFE_OK;
}

void CopyFile(Game_Interpreter& in) {
    const std::string s = Expanded(in);
    const size_t p = s.find(">>");
    if (p == std::string::npos) {
        Err_Report(true, Msg_Translate("[Copy Error] Not found \">>\""), Interp_DescribeLocation(), "");
        return;
    }
    const std::string from = GameName(s.substr(0, p));
    if (from.empty()) return;
    const std::string to = GameName(s.substr(p + 2));
    if (to.empty()) return;
    // A copy that fails stops nothing: games copy files that may not exist.
    // Test play notes it in the debug text.
    bool quota = false;
    const bool copied = CopyGameFile(from, to, &quota);
    if (quota) {
        ReportQuota(to);
        return;
    }
    if (!copied && g_TestPlay && g_DebugWindowOpen) {
        g_DebugText += DebugText_FromUtf8(std::string(Msg_Translate("[Copy Error] ファイルをコピーできませんでした。")) +
                                          " " + s) + "\r\n";
        g_DebugTextChanged = 1;
    }
}

// Takes the text before the first sep off r; r keeps what follows the
// separator. Without one, r stays as it is (keepWhenNone) or is emptied.
std::string CutField(std::string& r, char sep, bool keepWhenNone) {
    const size_t p = r.find(sep);
    std::string field = r.substr(0, p);
    if (p != std::string::npos) r.erase(0, p + 1);
    else if (!keepWhenNone) r.clear();
    return field;
}

void ChipImages(Game_Interpreter& in) {
    const std::string s = Expanded(in);
    Game_Screen& screen = g_Screen;
    if (s == "RESET") {
        screen.chipImageNames.clear();
        screen.chipImageOffsetX.clear();
        screen.chipImageOffsetY.clear();
        screen.chipImageFrameCounts.clear();
        screen.chipImageFrameTimes.clear();
        screen.chipImageSizes.clear();  // measured from the images, so they go with them
        return;
    }
    const size_t arrow = s.find("=>");
    if (arrow == std::string::npos) {
        Err_Report(true, Msg_Translate("[MapSetting Error] Not found \"=>\""), Interp_DescribeLocation(), "");
        return;
    }
    const std::string name = s.substr(0, arrow);
    std::string r = s.substr(arrow + 2);
    const std::string f1 = CutField(r, ',', true);
    const std::string f2 = CutField(r, ',', true);
    const std::string f3 = CutField(r, '/', false);
    const std::string f4 = CutField(r, ',', false);
    const std::string f5 = r.substr(0, r.find(','));

    const int64_t slot = int64_t{Interp_LeadingNumber(f1)} + 1;
    if (slot <= 1) return;
    // Every list grows to the slot, so a slot no chip can use would only
    // spend memory (two billion entries end the program).
    if (slot > INTERP_MAX_CHIP_SLOT) {
        Err_Report(true, Msg_Translate("[MapSetting Error] チップ番号が大きすぎます。"), s, Interp_DescribeLocation());
        return;
    }
    const size_t i = static_cast<size_t>(slot);
    // The lists grow together; lists restored from a save may differ in
    // length, so each only ever grows.
    if (screen.chipImageNames.size() <= i) screen.chipImageNames.resize(i + 1);
    for (std::vector<int32_t>* list : {&screen.chipImageOffsetX, &screen.chipImageOffsetY,
                                        &screen.chipImageFrameCounts, &screen.chipImageFrameTimes})
        if (list->size() <= i) list->resize(i + 1, 0);
    screen.chipImageNames[i] = name;
    screen.chipImageOffsetX[i] = Interp_LeadingNumber(f2);
    screen.chipImageOffsetY[i] = Interp_LeadingNumber(f3);
    screen.chipImageFrameCounts[i] = std::max(1, Interp_LeadingNumber(f4));
    screen.chipImageFrameTimes[i] = std::max(1, Interp_LeadingNumber(f5));
    g_System.tilesChanged = 1;
}

bool ExtendedCommand(Game_Interpreter& in) {
    switch (in.Arg(1)) {
    case EXT_RESTART: Restart();
    case EXT_CREATE_FOLDER: CreateFolder(in); break;
    case EXT_SCREENSHOT: Screenshot(in); break;
    case EXT_COPY_FILE: CopyFile(in); break;
    case EXT_CHIP_IMAGES: ChipImages(in); break;
    default: break;
    }
    return true;
}

}  // namespace

int32_t Interp_LeadingNumber(const std::string& field) {
    size_t p = 0;
    while (p < field.size() && std::isspace(static_cast<unsigned char>(field[p]))) ++p;
    bool negative = false;
    if (p < field.size() && (field[p] == '+' || field[p] == '-')) negative = field[p++] == '-';
    int64_t value = 0;
    for (; p < field.size() && field[p] >= '0' && field[p] <= '9'; ++p)
        value = std::min<int64_t>(value * 10 + (field[p] - '0'), int64_t{INT32_MAX} + 1);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void Interp_PrepareRestart() {
    // A save written by a script in this frame, and a download under way,
    // belong to the run being left: the one is finished, the other cancelled
    // (which also removes its partial file).
    Save_FlushPending();
    Net_AbortRequest();
    DebugWin_Destroy();  // the window goes with this process
    KitGraph_DeleteAll(0);
    KitSound_DeleteAll(0);
    KitFont_DeleteAll();
    // Only a settings file that was read is written back, as at shutdown.
    if (Ini_WasRead()) Ini_WriteSettings(0, g_Screen.frameSkip);
    Shell_ClearPrivateFonts();
}

void Interp_RegisterExtendedCommand() { Interp_RegisterCommand(10001, ExtendedCommand, CMD_RESULT); }
