#include "shell/GameIni.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "catalog/MessageCatalog.h"
#include "platform/Format.h"
#include "platform/PlatOs.h"
#include "platform/PlayersFiles.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "shell/ShellGlobals.h"

int g_SoftModeFlag = -1;
int g_WindowModeFlag = 1;
int g_SEandBGM = 3;
int g_FrameSkipSetting = 0;
std::string g_Proxy;
std::string g_ProxyPort;
int g_ScreenShotFlag = 1;
int g_F12Reset = 1;
int g_DisplayNumber = 0;
int g_OldDirectXUse = 0;
int g_ClipBoardUse = 1;
int g_MainTextToClipBoard = 0;
int g_SelectedTextToClipBoardF2 = 0;

namespace {
bool g_IniRead = false;
constexpr size_t kReadLimit = 4999;  // the reading buffer holds 5000 bytes with its terminator
constexpr uint64_t kMaxIniBytes = uint64_t{1} << 20;

// The value after the first "key=", or npos when the key is missing.
size_t FindValue(const std::string& text, const char* key) {
    const std::string needle = std::string(key) + "=";
    size_t at = text.find(needle);
    return at == std::string::npos ? at : at + needle.size();
}

// A decimal number at the start of text: optional blanks, a sign, digits; no
// digits give 0. Saturates instead of overflowing.
int ParseNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == '\t' || text[i] == '\r' || text[i] == '\n' || text[i] == '\v' ||
                               text[i] == '\f' || text[i] == ' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 2147483648LL);
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, -2147483648LL, 2147483647LL));
}

// The rest of the value's line, without the line's CR.
std::string LineValue(const std::string& text, size_t at) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string value = text.substr(at, end - at);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    return value;
}

int ReadNumberKey(const std::string& text, const char* key, int fallback) {
    size_t at = FindValue(text, key);
    return at == std::string::npos ? fallback : ParseNumber(LineValue(text, at));
}

// Lines the player does not own are carried over from a file up to this size.
constexpr size_t kKeepLimit = 65536;

std::string ReadFileText(const std::string& path, size_t limit = kReadLimit) {
    // A plain file only, never through a link or from a FIFO; the first
    // `limit` bytes count, and a file of no sensible size is not read.
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<uint8_t> bytes;
    if (SafeFile_Read(base, name, bytes, kMaxIniBytes) != SAFE_OK) return {};
    std::string text(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), limit)));
    size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}
}  // namespace

IniValues Ini_ParseSettings(const std::string& fileText) {
    std::string text = fileText.substr(0, std::min(fileText.size(), kReadLimit));
    size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());

    IniValues v;
    v.start = ReadNumberKey(text, "Start", 0);
    // One character, so "-1" reads 0: -1 in the global means "not read yet",
    // and every write would then read the file again.
    if (size_t at = FindValue(text, "SoftModeFlag"); at != std::string::npos)
        v.softModeFlag = ParseNumber(std::string_view(text).substr(at, 1));
    if (size_t at = FindValue(text, "WindowModeFlag"); at != std::string::npos)
        v.windowModeFlag = ParseNumber(std::string_view(text).substr(at, 2));
    v.seAndBgm = ReadNumberKey(text, "SEandBGM", 3);
    v.frameSkip = ReadNumberKey(text, "FrameSkip", 0);
    if (size_t at = FindValue(text, "Proxy"); at != std::string::npos) v.proxy = LineValue(text, at);
    if (size_t at = FindValue(text, "ProxyPort"); at != std::string::npos) v.proxyPort = LineValue(text, at);
    v.screenShotFlag = ReadNumberKey(text, "ScreenShotFlag", 1);
    v.f12Reset = ReadNumberKey(text, "F12_Reset", 1);
    v.displayNumber = ReadNumberKey(text, "Display_Number", 0);
    v.oldDirectXUse = ReadNumberKey(text, "Old_DirectX_Use", 0);
    v.clipBoardUse = ReadNumberKey(text, "ClipBoard_Use", 1);
    v.mainTextToClipBoard = ReadNumberKey(text, "MainText_to_ClipBoard", 0);
    v.selectedTextToClipBoardF2 = ReadNumberKey(text, "SelectedText_to_ClipBoard_F2", 0);
    return v;
}

std::string Ini_FormatSettings(int start, int frameSkip) {
    return Fmt_Format(
        Msg_Translate("Start=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ "
                      "3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\n"
                      "Display_Number=%d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\n"
                      "SelectedText_to_ClipBoard_F2=%d\n"),
        start, g_SoftModeFlag, g_WindowModeFlag, g_SEandBGM, frameSkip, g_Proxy.c_str(), g_ProxyPort.c_str(),
        g_ScreenShotFlag, g_F12Reset, g_DisplayNumber, g_OldDirectXUse, g_ClipBoardUse, g_MainTextToClipBoard,
        g_SelectedTextToClipBoardF2);
}

std::string Ini_ForeignLines(const std::string& fileText) {
    static const char* const kOwned[] = {"Start",          "SoftModeFlag",  "WindowModeFlag",       "SEandBGM",
                                         "FrameSkip",      "Proxy",         "ProxyPort",            "ScreenShotFlag",
                                         "F12_Reset",      "Display_Number", "Old_DirectX_Use",     "ClipBoard_Use",
                                         "MainText_to_ClipBoard", "SelectedText_to_ClipBoard_F2"};
    std::string out;
    size_t at = 0;
    while (at < fileText.size()) {
        size_t end = fileText.find('\n', at);
        if (end == std::string::npos) end = fileText.size();
        std::string line = fileText.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string bare = line;
        bare.erase(std::remove_if(bare.begin(), bare.end(), [](char c) { return c == ' ' || c == '\t'; }), bare.end());
        if (bare.empty()) continue;
        const size_t eq = bare.find('=');
        const std::string key = eq == std::string::npos ? std::string() : bare.substr(0, eq);
        if (std::any_of(std::begin(kOwned), std::end(kOwned), [&](const char* k) { return key == k; })) continue;
        out += line;
        out += '\n';
    }
    return out;
}

std::string Ini_Path() { return Plat_WritePath(g_BaseDir, "Game.ini"); }

void Ini_ReadSettings(int* start, int* softModeFlag, int* windowModeFlag, int* seAndBgm, int* frameSkip) {
    const IniValues v = Ini_ParseSettings(ReadFileText(Ini_Path()));
    *start = v.start;
    *softModeFlag = g_SoftModeFlag = v.softModeFlag;
    *windowModeFlag = g_WindowModeFlag = v.windowModeFlag;
    *seAndBgm = g_SEandBGM = v.seAndBgm;
    *frameSkip = g_FrameSkipSetting = v.frameSkip;
    g_Proxy = v.proxy;
    g_ProxyPort = v.proxyPort;
    g_ScreenShotFlag = v.screenShotFlag;
    g_F12Reset = v.f12Reset;
    g_DisplayNumber = v.displayNumber;
    g_OldDirectXUse = v.oldDirectXUse;
    g_ClipBoardUse = v.clipBoardUse;
    g_MainTextToClipBoard = v.mainTextToClipBoard;
    g_SelectedTextToClipBoardF2 = v.selectedTextToClipBoardF2;
    g_IniRead = true;
}

bool Ini_WasRead() { return g_IniRead; }

int Ini_WriteSettings(int start, int frameSkip) { return Ini_ReportWrite(Ini_StoreSettings(start, frameSkip)); }

bool Ini_StoreSettings(int start, int frameSkip) {
    // Start-up has said once that nothing is written; no box each time.
    if (Plat_HasNoWriteFolder()) return true;
    if (g_SoftModeFlag == -1) g_SoftModeFlag = Ini_ParseSettings(ReadFileText(Ini_Path())).softModeFlag;
    // Lines of the player's own (comments, keys of other tools) stay, after ours.
    const std::string kept = Ini_ForeignLines(ReadFileText(Ini_Path(), kKeepLimit));
    const std::string settings = Ini_FormatSettings(start, frameSkip);
    // The player's settings are on the disk when this returns: written a
    // few times a run, their wait on the disk holds no loop.
    const std::string bytes = Txt_ToCrLf(settings + kept);
    if (SafeFile_WritePath(Ini_Path(), bytes.data(), bytes.size(), SAFE_SYNC_NOW) != SAFE_OK) return false;
    // The settings are the player's own and never count against the
    // folder's cap; the lines kept after them may be a game's, and do.
    PlayersFiles_Wrote(Ini_Path(), Txt_ToCrLf(settings).size());
    return true;
}

int Ini_ReportWrite(bool stored) {
    if (Plat_HasNoWriteFolder()) return 0;
    if (stored) return 1;
    Plat_MessageBox(Msg_Translate("書き込みエラー"),
                    Msg_Translate("Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"));
    return 0;
}
