// Command 122, the string operation: a source text (a literal, a string
// variable or what the player types) turned by one of sixteen operations with
// the target's text into the target's new value. Several operations reach the
// disk: every path they take is a script's, so it must stay below the game
// folder, and is joined to that folder rather than to the current one.
#include <algorithm>
#include <iterator>
#include <string_view>
#include <system_error>

#include "catalog/MessageCatalog.h"
#include "data/FileHandle.h"
#include "data/FileHelpers.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "data/PathSafety.h"
#include "data/TextEncoding.h"
#include "data/TextUtil.h"
#include "data/WriteQuota.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdServices.h"
#include "interpreter/CmdVariable.h"
#include "interpreter/CmdVariablePlus.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "picture/GameScreen.h"
#include "platform/KitKeyInput.h"
#include "platform/FileWorkRates.h"
#include "platform/SafeFile.h"
#include "platform/ScriptWork.h"
#include "platform/font/KitFont.h"
#include "platform/TextFile.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "text/CodeEdit.h"
#include "text/EncodedText.h"
#include "text/FontCache.h"
#include "text/TextServices.h"


namespace {

constexpr int32_t kIndirectTarget = 1 << 4;
constexpr int32_t kEntryCancel = 1 << 12;
constexpr int32_t kEntryStartsWithTarget = 1 << 13;
constexpr int32_t kVariant = 1 << 18;

// Files a script reads whole (or as Base64) are bounded, so a huge file named
// by a script reads as missing instead of exhausting memory.
constexpr uint64_t kMaxFileBytes = uint64_t{64} << 20;

const std::string kEncodedBackslash = "\x01\x02\x01";
const std::string kNotFound = "<<NotFound>>";
const std::string kBom = "\xEF\xBB\xBF";

const char* OutsideTestOnly() {
    return Msg_Translate("[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。");
}
const char* Outside() { return Msg_Translate("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"); }

bool Utf8Game() { return g_GameData.stringsUtf8 != 0; }

// Byte length of the character at pos: an encoded run (0x01, L) is L + 1
// bytes; otherwise the UTF-8 sequence its lead byte announces; -1 for a byte
// that cannot start one.
int CharBytes(const std::string& s, size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b == 0x01 && pos + 1 < s.size()) return static_cast<unsigned char>(s[pos + 1]) + 1;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return -1;
}

bool HasOutsideMarks(const std::string& path) {
    return path.find(':') != std::string::npos || path.find("..") != std::string::npos;
}

// The refusal of a path that could leave the game folder: reported in test
// play only. The strict check covers what ':' and ".." miss (a leading
// separator, "." components, network paths).
bool RefusePath(const std::string& path) {
    if (!HasOutsideMarks(path) && Path_IsSafeRelative(path, 1)) return false;
    if (g_TestPlay) Err_Report(true, OutsideTestOnly(), Outside(), Interp_DescribeLocation());
    return true;
}

// A checked relative name, looked up in the write folder, then the game's
// root and data folder (data/GameFiles.h).
bool ReadGameFile(const std::string& relative, std::vector<uint8_t>& bytes) {
    return GameFiles_Read(Path_Normalize(relative), bytes, kMaxFileBytes) == SAFE_OK;
}

// The name with each part's trailing blanks and dots dropped, as the system
// games are made on reads it ("BasicData /" is "BasicData/"), in capitals.
std::string CanonicalUpper(const std::string& path) {
    std::string out, part;
    const std::string normal = Path_Normalize(path) + "/";
    for (char ch : normal) {
        if (ch != '/') {
            part += ch;
            continue;
        }
        while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
        if (!out.empty()) out += '/';
        out += part;
        part.clear();
    }
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return out;
}

// Each pass of the width query walks its whole text, charged as it goes
// (the expansion charges itself).
void ChargeWidthPass(size_t bytes) {
    ScriptWork_Charge(ScriptWork_UnitsOfBytes(uint64_t{bytes} * TEXT_WIDTH_PASS_UNITS, TEXT_WIDTH_PASS_BYTES));
}

// The display width of a text as the width query measures it: every
// encoded and plain backslash made an "X" (so no code is left to expand but
// the text's own), the text expanded and stripped of its runs, its line
// ends taken out. Each pass is one walk of the text, whatever it holds: a
// replacement one search at a time costs a search a hit, which a text of
// nothing but backslashes or line ends makes the whole text's length.
int WidthCount(Game_Interpreter& in, std::string_view arg) {
    // The encoded backslashes (leftmost first, as a search finds them), then
    // the plain ones, in one walk: neither replacement makes the other.
    ChargeWidthPass(arg.size());
    std::string text(arg.size(), '\0');
    size_t made = 0;
    for (size_t p = 0; p < arg.size(); ++made) {
        const char c = arg[p];
        if (c == '\x01' && p + 2 < arg.size() && arg[p + 1] == '\x02' && arg[p + 2] == '\x01') {
            text[made] = 'X';
            p += 3;
        } else {
            text[made] = c == '\\' ? 'X' : c;
            ++p;
        }
    }
    text.resize(made);
    text = Cmd_ExpandCodes(text, in.eventId, in.commonEventId, in.mapId);
    ChargeWidthPass(text.size());
    text = Cmd_StripCodes(text);
    // Every CR LF taken out, then every LF left: a CR goes only where an LF
    // follows it in the text, and every LF goes.
    ChargeWidthPass(text.size());
    size_t kept = 0;
    for (size_t p = 0; p < text.size(); ++p) {
        if (text[p] == '\n' || (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n')) continue;
        text[kept++] = text[p];
    }
    text.resize(kept);
    ChargeWidthPass(text.size());
    return Text_Utf8DisplayWidth(text);
}

std::string Query(Game_Interpreter& in, const std::string& s, bool* handled) {
    // The text was restored (a walk and a copy) before it was asked.
    ChargeWidthPass(s.size());
    auto starts = [&](const char* key) { return s.rfind(key, 0) == 0; };
    auto arg = [&](const char* key) { return s.substr(std::char_traits<char>::length(key)); };
    *handled = true;
    if (starts("<<GET_SOUNDTIME>>")) {
        const std::string path = arg("<<GET_SOUNDTIME>>");
        if (HasOutsideMarks(path) || !Path_IsSafeRelative(path, 1) || !g_CmdServices.soundFileLength) return "-1";
        return std::to_string(g_CmdServices.soundFileLength(Path_Normalize(path)));
    }
    if (starts("<<GET_FILE_EXIST>>")) {
        const std::string path = arg("<<GET_FILE_EXIST>>");
        if (HasOutsideMarks(path) || !Path_IsSafeRelative(path, 1)) return "0";
        return GameFiles_Locate(Path_Normalize(path)).empty() ? "0" : "1";
    }
    if (starts("<<GET_MAPEVENT_ID_FROM_NAME>>")) {
        const std::string name = arg("<<GET_MAPEVENT_ID_FROM_NAME>>");
        return std::to_string(g_CmdServices.mapEventIdFromName ? g_CmdServices.mapEventIdFromName(name) : -1);
    }
    std::string out;
    if (starts("<<GET_MAPEVENT_NAME_FROM_ID>>")) {
        const int32_t id = Cmd_Atoi(arg("<<GET_MAPEVENT_NAME_FROM_ID>>"));
        return g_CmdServices.mapEventName && g_CmdServices.mapEventName(id, &out) ? out : kNotFound;
    }
    if (starts("<<GET_COMMONEVENT_ID_FROM_NAME>>")) {
        const auto it = g_CommonEventNameMap.find(arg("<<GET_COMMONEVENT_ID_FROM_NAME>>"));
        return it == g_CommonEventNameMap.end() ? "-1" : std::to_string(it->second);
    }
    if (starts("<<GET_FILENAME_FROM_PICTURE>>")) {
        const int32_t n = Cmd_Atoi(arg("<<GET_FILENAME_FROM_PICTURE>>"));
        return g_CmdServices.pictureText && g_CmdServices.pictureText(n, &out) ? out : kNotFound;
    }
    if (starts("<<GET_TILE_FILENAME>>")) {
        const int32_t n = Cmd_Atoi(arg("<<GET_TILE_FILENAME>>"));
        return n >= 0 && n <= 31 && g_CmdServices.tileFileName && g_CmdServices.tileFileName(n, &out) ? out
                                                                                                       : kNotFound;
    }
    if (starts("<<GET_MAPEV_FILENAME>>")) {
        const int32_t id = Cmd_Atoi(arg("<<GET_MAPEV_FILENAME>>"));
        return g_CmdServices.mapEventGraphic && g_CmdServices.mapEventGraphic(id, &out) ? out : kNotFound;
    }
    if (starts("<<GET_STRING_WIDTH_COUNT>>")) {
        const std::string_view key = "<<GET_STRING_WIDTH_COUNT>>";
        return std::to_string(WidthCount(in, std::string_view(s).substr(key.size())));
    }
    *handled = false;
    return s;
}

// Operation 5: a query, or the text of a file. False when the path is
// refused (nothing is stored then).
bool ReadFileText(Game_Interpreter& in, std::string& s) {
    s = Text_RestoreCodes(s);
    if (s.rfind("<<", 0) == 0) {
        bool handled = false;
        std::string answer = Query(in, s, &handled);
        if (handled) {
            s = std::move(answer);
            return true;
        }
    }
    if (RefusePath(s)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadGameFile(s, bytes)) {
        s = "<NoFile>";
        return true;
    }
    // The text made from the bytes: copied, checked and converted.
    ScriptWork_Charge(uint64_t{bytes.size()} * FILE_WORK_TEXT_MADE_UNITS_PER_BYTE);
    s.assign(bytes.begin(), bytes.end());
    const int mode = in.currentCommand->intArgs.size() >= 5 ? in.Arg(4) : 0;
    const bool codePageWanted = mode == 2 || (mode == 0 && !Text_IsValidUtf8(s.c_str()));
    const bool hasBom = s.rfind(kBom, 0) == 0;
    if (!Utf8Game() || (!hasBom && codePageWanted)) s = Text_CodePageToUtf8(s, Text_DataLocale());
    if (s.rfind(kBom, 0) == 0) s.erase(0, kBom.size());
    return true;
}

bool Base64File(std::string& s) {
    s = Text_RestoreCodes(s);
    if (RefusePath(s)) return false;
    std::vector<uint8_t> bytes;
    s = ReadGameFile(s, bytes) ? Text_Base64Encode(bytes.data(), bytes.size()) : "<NoFile>";
    return true;
}

bool UpperContains(const std::string& upper, const char* what) { return upper.find(what) != std::string::npos; }

// Operation 6: C written to the file named by S (CR LF line ends, through a
// temporary file renamed into place).
void WriteFile(Game_Interpreter& in, const std::string& s, const std::string& c) {
    if (s.empty()) {
        if (g_TestPlay)
            Err_Report(true, Msg_Translate("[文字列操作] テスト専用エラー:書き込み先が空欄です。ファイル出力しませんでした。"),
                       Interp_DescribeLocation(), "");
        return;
    }
    if (HasOutsideMarks(s)) {
        if (g_TestPlay)
            Err_Report(true, OutsideTestOnly(), Outside(), Interp_DescribeLocation());
        return;
    }
    const std::string p = Text_RestoreCodes(s);
    if (HasOutsideMarks(p) || !Path_IsSafeRelative(p, 1)) {
        Err_Report(true, Outside(), s, Interp_DescribeLocation());
        return;
    }
    // Refused before any folder is made, so a refused write leaves no trace.
    const std::string upper = CanonicalUpper(p);
    if (UpperContains(upper, "BASICDATA/") && (UpperContains(upper, ".DAT") || UpperContains(upper, ".PROJECT"))) {
        Err_Report(true, Msg_Translate("【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。"),
                   p, Interp_DescribeLocation());
        return;
    }
    std::string text = Text_RestoreCodes(c);
    if (!Utf8Game()) text = Text_Utf8ToCodePage(text, Text_DataLocale());
    if (in.currentCommand->intArgs.size() >= 5 && in.Arg(4) == 1 && text.rfind(kBom, 0) != 0) text = kBom + text;
    // Into the game's write folder, with the folders of the name.
    const std::string bytes = Txt_ToCrLf(text);
    const SafeFileError e = GameFiles_Write(Path_Normalize(p), bytes.data(), bytes.size());
    if (e == SAFE_TOO_LARGE)  // past what a game may write: any old file stays as it was
        Err_Report(true, WriteQuota_RefusedText(), p, Interp_DescribeLocation());
    else if (e != SAFE_OK)
        Err_Report(true, Msg_Translate("【テキスト出力】 ファイルを出力できませんでした。"),
                   Msg_Translate("フォルダが存在しないか、アクセス制限されている可能性があります"), p);
}

// Operation 7: the names in a folder, one a line. False when nothing is stored.
bool ListFolder(std::string& s) {
    s = Text_RestoreCodes(s);
    if (!s.empty() && (HasOutsideMarks(s) || !Path_IsSafeRelative(s, 1))) {
        if (g_TestPlay) Err_Report(true, OutsideTestOnly(), s, Interp_DescribeLocation());
        return false;
    }
    // What the game wrote and what it shipped: the folder in the write folder
    // and in the root, each name once. Each listing comes sorted (and
    // charged for its reading and sorting); a root that is the write folder
    // is listed once.
    const std::string name = Path_Normalize(s);
    bool exists = s.empty(), folder = false;
    std::vector<std::string> names;
    const std::string bases[] = {GameFiles_WriteFolder(), g_BaseDir};
    for (const std::string& base : bases) {
        if (&base != &bases[0] && base == bases[0]) continue;
        SafeFileInfo info;
        const SafeFileError e = s.empty() ? SAFE_OK : SafeFile_Stat(base, name, &info);
        if (e == SAFE_NOT_FOUND) continue;
        exists = true;
        std::vector<std::string> here;
        if (e != SAFE_OK || SafeFile_List(base, name, here) != SAFE_OK) continue;
        folder = true;
        const size_t before = names.size();
        names.insert(names.end(), std::make_move_iterator(here.begin()), std::make_move_iterator(here.end()));
        std::inplace_merge(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(before), names.end());
    }
    if (!exists) {
        Err_Report(true, Msg_Translate("【文字列操作】指定されたフォルダが存在しません。"), s, Interp_DescribeLocation());
        return false;
    }
    if (!folder) {
        s = "<<ERROR>>";
        return true;
    }
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string list;
    for (const std::string& n : names) {
        if (!list.empty()) list += '\n';
        list += n;
    }
    // The names merged, each once, and joined: a walk of them (the joined
    // text's copy is the caller's to charge).
    ScriptWork_Charge(uint64_t{names.size()} * FILE_WORK_LIST_JOIN_UNITS);
    s = std::move(list);
    return true;
}

// Writes the rest of a split source back where it came from.
void WriteBack(Game_Interpreter& in, int source, bool byErrorText, std::string rest) {
    const int32_t code = in.Arg(3);
    if (source == 1) {
        in.StoreString(code, std::move(rest));
    } else if (source == 2) {
        const bool viaValue = byErrorText ? in.ReadStringArg(code) == "<<ERROR>>" : Var_IsNumeric(code);
        in.StoreString(viaValue ? in.ReadIntArg(code) : code, std::move(rest));
    }
}

// Source 3: opens the keyboard entry. False while another entry is open.
bool OpenTextEntry(Game_Interpreter& in, int32_t options, int32_t target, const std::string& c) {
    if (g_System.textEntryActive) return false;
    g_System.textEntryActive = 1;
    g_Screen.textEntryState = 1;
    // The entry is drawn with the kit's default font: the game's text size,
    // thickness and smoothing, in the entry face, not what text set-up left.
    const int64_t size = int64_t{in.ReadIntArg(9000008)} * g_ScreenScale;
    KitFont_SetDefaultSize(static_cast<int>(std::clamp<int64_t>(size, 0, INT32_MAX)));
    const std::string& face = g_Screen.textEntryFace.empty() ? g_FontCache.defaultFace : g_Screen.textEntryFace;
    KitFont_SetDefaultFace(face.c_str(), KITCHARSET_UTF8);
    KitFont_SetDefaultThickness(in.ReadIntArg(9000125));
    KitFont_SetDefaultType(Text_SmoothingSetting() == 0 ? KITFONT_ANTIALIAS : KITFONT_NORMAL);
    KitKeyInput_SetUseIme(1);
    int64_t length = in.ReadIntArg(in.Arg(3));
    if (g_GameData.Value(VAL_DATA_VERSION) < 230 || !Utf8Game()) length = length * 3 / 2;
    length = std::clamp<int64_t>(length, 4, 5000);
    const int handle = KitKeyInput_Create(static_cast<int>(length), (options & kEntryCancel) ? 1 : 0, 0, 0, 0, 0);
    in.textEntry = handle;
    in.textEntryNoCancel = (options & kEntryCancel) ? 0 : 1;
    KitKeyInput_Activate(handle);
    if (options & kEntryStartsWithTarget)
        KitKeyInput_SetText(handle, Text_ReplaceAll(in.ReadStringArg(target), kEncodedBackslash, "\\").c_str());
    in.textEntryTarget = target;
    in.textEntryText = c;
    return true;
}

// What a string command's operation does with its texts, drawn from the
// frame's work meter when the command ends, however it ends: the bytes it
// walks one at a time (conversions, removals), its searches for a text
// (each a call and the bytes it walks) and the bytes it copies (cuts,
// joins). Reading and storing a variable's text, expanding codes and
// reading or writing a file charge the meter themselves. One command's texts
// are bounded by what a string may hold (and a file read by kMaxFileBytes);
// a loop of them is held at the meter.
struct TextBill {
    uint64_t scanned = 0;
    uint64_t copyUnits = 0;
    uint64_t searchUnits = 0;
    TextBill() = default;
    TextBill(const TextBill&) = delete;
    TextBill& operator=(const TextBill&) = delete;
    ~TextBill() {
        // One charge, and none for a command that walked and copied nothing
        // here (a short text set): most string commands.
        const uint64_t units = ScriptWork_UnitsOfBytes(scanned, INTERP_SCAN_BYTES_PER_UNIT) + copyUnits + searchUnits;
        if (units > 0) Interp_ChargeWork(units);
    }
    void Copied(uint64_t bytes) { copyUnits += Interp_TextCopyUnits(bytes); }
    void Searched(uint64_t bytes, const Text_SearchWork& work) {
        searchUnits += Interp_SearchUnits(bytes, work.runs, work.followed);
    }
};

bool OperateString(Game_Interpreter& in) {
    TextBill bill;
    const int32_t options = in.Arg(2);
    const int32_t target = (options & kIndirectTarget) ? in.ReadIntArg(in.Arg(1)) : in.Arg(1);
    const int op = (options >> 8) & 15;
    const bool variant = (options & kVariant) != 0;
    const int source = options & 15;
    // An append to a text the store keeps grows it in place: its text is not
    // read, and the join is the store's (source 3 empties the target until
    // the entry ends: a store, not an append).
    const bool appends = !variant && (op == 1 || op == 15) && source != 3 && !Var_IsNumeric(target) &&
                         in.PeekStringArg(target) != nullptr;
    // A cut that keeps the target's front (operation 10) cuts the text the
    // store keeps in place: it is searched where it lies, and neither read
    // nor stored again.
    const bool cutsInPlace = !variant && op == 10 && source != 3 && !Var_IsNumeric(target) &&
                             in.PeekStringArg(target) != nullptr;
    const bool readsTarget = !appends && !cutsInPlace && !variant &&
                             (op == 1 || op == 6 || op == 8 || op == 9 || op == 10 || op == 11 || op == 15);
    std::string c = readsTarget ? in.ReadStringArg(target) : std::string();

    std::string s;
    switch (source) {
        case 0:
            s = Cmd_ExpandCodes(in.StringArg(0), in.eventId, in.commonEventId, in.mapId);
            break;
        case 1:
            s = in.ReadStringArg(in.Arg(3));
            break;
        case 2: {
            const int32_t code = in.Arg(3);
            s = in.ReadStringArg(Var_IsNumeric(code) ? in.ReadIntArg(code) : code);
            break;
        }
        case 3:
            if (!OpenTextEntry(in, options, target, c)) return false;
            c.clear();
            break;
        default: break;
    }

    if (variant && op == 0) {
        bill.scanned += s.size();
        s = Cmd_StripCodes(s);
    } else if (variant && op == 1) {
        bill.scanned += s.size();
        bill.Copied(s.size());
        size_t last = 0;
        for (size_t pos = 0; pos < s.size();) {
            last = pos;
            const int n = CharBytes(s, pos);
            pos += n > 0 ? static_cast<size_t>(n) : 1;
        }
        if (!s.empty()) {
            WriteBack(in, source, true, s.substr(0, last));
            s = s.substr(last);
        }
    } else if (variant) {
        // Every other operation with the modifier is the plain copy.
    } else {
        switch (op) {
            case 2:
            case 3: {
                bill.Copied(s.size());
                // Looked for first with the library's wide search: most texts
                // hold no CR, and a byte-by-byte removal over a long text is
                // most of a line split's time.
                if (s.find('\r') != std::string::npos) s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
                Text_SearchWork work;
                const int p = Cmd_FindSkippingCodes(s, "\n", 0, &work);
                bill.Searched(p < 0 ? s.size() : static_cast<size_t>(p) + 1, work);
                std::string rest = p < 0 || op != 3 ? std::string() : s.substr(static_cast<size_t>(p) + 1);
                if (p >= 0) s.resize(static_cast<size_t>(p));
                if (op == 3) WriteBack(in, source, false, std::move(rest));
                break;
            }
            case 4: {
                int n = s.empty() ? 0 : CharBytes(s, 0);
                if (n < 0) {
                    Err_Report(true,
                               Msg_Translate("【文字列操作】処理に失敗しました。ファイル読み込み時の文字コードが違う可能性があります(内部処理はUTF-8)"),
                               s, Interp_DescribeLocation());
                    n = 1;
                }
                n = std::min<int>(n, static_cast<int>(s.size()));
                bill.Copied(s.size());
                WriteBack(in, source, true, s.substr(static_cast<size_t>(n)));
                s.resize(static_cast<size_t>(n));
                break;
            }
            case 5:
                if (!ReadFileText(in, s)) return true;
                // Checked and converted to the game's code, then copied.
                bill.scanned += s.size();
                bill.Copied(s.size());
                break;
            case 6:
                // The text restored, converted and given its line ends.
                bill.scanned += 3 * uint64_t{c.size()};
                WriteFile(in, s, c);
                return true;
            case 7:
                if (!ListFolder(s)) return true;
                bill.Copied(s.size());
                break;
            case 8:
                bill.scanned += c.size();
                bill.Copied(c.size());
                c = Text_RemoveAllSkippingCodes(c, s);
                s.clear();
                break;
            case 9: {
                const std::string r = Cmd_ExpandCodes(in.StringArg(1), in.eventId, in.commonEventId, in.mapId);
                bill.scanned += c.size();
                // Stopped as soon as the result passes what a string may hold.
                if (!Text_ReplaceAllSkippingCodes(c, s, r, VAR_STRING_MAX_BYTES, &c)) {
                    Var_ReportStringTooLong(target);
                    return true;
                }
                bill.Copied(c.size());
                s.clear();
                break;
            }
            case 10:
                if (cutsInPlace) {
                    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
                    const std::string& text = *in.PeekStringArg(target);
                    Text_SearchWork work;
                    const int p = Cmd_FindSkippingCodes(text, s, 0, &work);
                    // The source walked for its CRs; the search walks the
                    // text up to where it finds the source, or all of it.
                    bill.scanned += s.size();
                    bill.Searched(p < 0 ? text.size() : static_cast<size_t>(p) + s.size(), work);
                    if (p >= 0) {
                        in.KeepFrontArg(target, static_cast<size_t>(p));
                        return true;
                    }
                    c = kNotFound;
                    s.clear();
                    break;
                }
                [[fallthrough]];
            case 11: {
                bill.scanned += s.size();
                bill.Copied(c.size());
                s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
                Text_SearchWork work;
                const int p = Cmd_FindSkippingCodes(c, s, 0, &work);
                bill.Searched(c.size(), work);
                if (p < 0) c = kNotFound;
                else if (op == 10) c.resize(static_cast<size_t>(p));
                else c.erase(0, static_cast<size_t>(p) + s.size());
                s.clear();
                break;
            }
            case 14:
                if (!Base64File(s)) return true;
                bill.scanned += s.size();
                break;
            default: break;  // 0, 1, 12, 13, 15: the tail joins C and S
        }
    }

    s = Cmd_ExpandCodes(s, in.eventId, in.commonEventId, in.mapId);
    if (appends) {
        // Refused as the join would be, before anything changes.
        const std::string* now = in.PeekStringArg(target);
        if (now && now->size() + s.size() > VAR_STRING_MAX_BYTES) {
            Var_ReportStringTooLong(target);
            return true;
        }
        if (in.AppendStringArg(target, s)) return true;
        c = in.ReadStringArg(target);
    }
    if (Var_IsNumeric(target)) {
        in.StoreInt(target, Cmd_Atoi(c + s));
        return true;
    }
    // Refused before the joined text is built, so a doubling loop stops at
    // the bound instead of taking the machine's memory.
    if (c.size() + s.size() > VAR_STRING_MAX_BYTES) {
        Var_ReportStringTooLong(target);
        return true;
    }
    // Joined only when there is something to join to, and handed to the
    // store without a copy (the store charges itself).
    if (c.empty()) {
        in.StoreString(target, std::move(s));
        return true;
    }
    bill.Copied(uint64_t{c.size()} + s.size());
    c += s;
    in.StoreString(target, std::move(c));
    return true;
}

}  // namespace

void Interp_RegisterStringCommand() { Interp_RegisterCommand(122, OperateString, CMD_RESULT); }
