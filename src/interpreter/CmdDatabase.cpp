// Commands 250 to 252: database cells, names and counts, CSV files, and row
// insertion, removal and copy. Every type, data and item number is checked
// before a cell code is composed from it, so no script number lands in another
// cell or database; CSV paths stay inside the game folder and never reach the
// BasicData folder when written.

#include "interpreter/CmdDatabase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "catalog/MessageCatalog.h"
#include "data/FileHelpers.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "data/PathSafety.h"
#include "data/TextUtil.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/VarCode.h"
#include "platform/Format.h"
#include "shell/ErrorReporter.h"
#include "text/EncodedText.h"

namespace {

// The cell codes address types 0..99, data 0..9,999 and items 0..99.
constexpr int kMaxType = 99;
constexpr int kMaxData = 9999;
constexpr int kMaxItem = 99;

constexpr int32_t FLAG_TYPE_BY_NAME = 1 << 16;
constexpr int32_t FLAG_DATA_BY_NAME = 1 << 17;
constexpr int32_t FLAG_ITEM_BY_NAME = 1 << 18;
constexpr int32_t NAME_NOT_FOUND = -2;

void Report(const std::string& a, const std::string& b, const std::string& c) { Err_Report(true, a, b, c); }
std::string Where() { return Interp_DescribeLocation(); }

int32_t CellBase(int selector) {
    switch (selector) {
    case DB_SELECT_VARIABLE: return VAR_VARIABLE_DB_FIRST;
    case DB_SELECT_SYSTEM: return VAR_SYSTEM_DB_FIRST;
    case DB_SELECT_USER: return VAR_USER_DB_FIRST;
    default: return 0;
    }
}

// Every text these commands use (a cell read, a name, a file name) is
// expanded here; the expansion charges the meter itself.
std::string Expand(Game_Interpreter& in, const std::string& text) {
    return Cmd_ExpandCodes(text, in.eventId, in.commonEventId, in.mapId);
}

// The three negative-number reports; true when any applied. The writing road
// shows the type and item on their own line, the reading road an empty line.
bool ReportNegatives(int32_t type, int32_t data, int32_t item, bool writing) {
    bool any = false;
    if (type < 0) {
        if (writing) Report(Msg_Translate("DB操作：タイプ番号がマイナスです！"), Text_IntToString(type), Where());
        else Report(Msg_Translate("DB操作：タイプ番号がマイナスです！"), Where(), "");
        any = true;
    }
    if (data < 0) {
        Report(Fmt_Format(Msg_Translate("DB操作：データ番号がマイナスです！ => データ %d"), data), Where(), "");
        any = true;
    }
    if (item < 0) {
        if (writing) Report(Msg_Translate("DB操作：内容番号がマイナスです！"), Text_IntToString(item), Where());
        else Report(Msg_Translate("DB操作：内容番号がマイナスです！"), Where(), "");
        any = true;
    }
    return any;
}

// Numbers beyond what a cell code can hold would otherwise carry into the
// next row, type or database: reported as a read outside the data.
bool ReportUnaddressable(int selector, int32_t type, int32_t data, int32_t item) {
    const DataBase* db = DB_SelectDatabase(selector);
    const std::string name = db ? db->DisplayName() : std::string("Error DB");
    if (type > kMaxType) {
        Report(Fmt_Format(Msg_Translate("【%s】エラー：存在しないタイプ番号 %d を読みに行っています"), name.c_str(), type),
               Where(), "");
        return true;
    }
    if (data > kMaxData) {
        Report(Fmt_Format(Msg_Translate("DB操作：データ番号が大きすぎます（0～9999） => データ %d"), data), Where(), "");
        return true;
    }
    if (item > kMaxItem) {
        const int items = db ? db->DB_GetItemCount(type) : -1;
        Report(Msg_Translate("エラー：存在しない内容番号を読みに行っています"),
               Fmt_Format(Msg_Translate("【%s】タイプ %d データ番号%d 項目%d(Max%d種)"), name.c_str(), type, data, item,
                          items),
               Where());
        return true;
    }
    return false;
}

int32_t CellCode(int selector, int32_t type, int32_t data, int32_t item) {
    return static_cast<int32_t>(int64_t{CellBase(selector)} + (int64_t{type} * 10000 + data) * 100 + item);
}

void StoreNumber(Game_Interpreter& in, int32_t target, int p, int32_t t0, int32_t v) {
    int32_t result = 0;
    if (Cmd_DbOperator(p, t0, v, &result)) in.StoreInt(target, result);
}

// Text operators: 0 sets, 1 appends; the others do nothing.
void StoreText(Game_Interpreter& in, int32_t target, int p, const std::string& present, std::string t) {
    if (p == 0) in.StoreString(target, std::move(t));
    else if (p == 1) in.StoreString(target, present + t);
}

// The same into a variable, whose present text an append grows in place
// (read and joined only where it is no text the store keeps).
void StoreTextInto(Game_Interpreter& in, int32_t target, int p, std::string t) {
    if (p == 1 && in.AppendStringArg(target, t)) return;
    StoreText(in, target, p, p == 1 ? in.ReadStringArg(target) : std::string(), std::move(t));
}

// The whole type of the variable database back to its file rows.
void ResetVariableType(int32_t type) {
    if (type < 0 || static_cast<size_t>(type) >= g_VariableDbFileDataCounts.size() ||
        static_cast<size_t>(type) >= g_VariableDB.tables.size())
        return;
    g_VariableDB.DB_EnsureDataCount(type, g_VariableDbFileDataCounts[static_cast<size_t>(type)]);
    const int rows = g_VariableDB.DB_GetDataCount(type);
    for (int d = 0; d < rows; ++d) DB_InitVariableData(type, d);
}

void WriteCell(Game_Interpreter& in, int selector, int32_t type, int32_t data, int32_t item) {
    const int32_t rawData = in.Arg(2), rawItem = in.Arg(3), flags = in.Arg(4), source = in.Arg(5);
    const int m = flags & 15, p = (flags >> 4) & 15;
    if (rawData == -2) {
        ResetVariableType(type);
        return;
    }
    if (rawItem == -2) {
        DB_InitVariableData(type, data);
        return;
    }
    if (ReportNegatives(type, data, item, true)) return;
    if (CellBase(selector) == 0) return;  // no database behind this selector
    if (ReportUnaddressable(selector, type, data, item)) return;
    const int32_t c = CellCode(selector, type, data, item);
    const bool numeric = Var_IsNumeric(c);
    int32_t cellValue = 0;
    std::string cellText;
    if (numeric) cellValue = in.ReadIntArg(c);
    else cellText = in.ReadStringArg(c);

    switch (m) {
    case 0:
        if (numeric) {
            if (!Var_IsNumeric(source)) {
                Report(Msg_Translate("DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました"), Where(), "");
                return;
            }
            StoreNumber(in, c, p, cellValue, in.ReadIntArg(source));
        } else {
            if (Var_IsNumeric(source)) {
                Report(Msg_Translate("DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました"), Where(),
                       Text_IntToString(c));
                return;
            }
            StoreText(in, c, p, cellText, in.ReadStringArg(source));
        }
        return;
    case 1: {
        const int32_t v = in.ReadIntArg(source);
        if (numeric) {
            if (!Var_IsNumeric(v)) {
                Report(Msg_Translate("DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"),
                       Fmt_Format(Msg_Translate("代入先 %d"), c), Where());
                return;
            }
            StoreNumber(in, c, p, cellValue, in.ReadIntArg(v));
        } else {
            if (Var_IsNumeric(v)) {
                Report(Msg_Translate("DB書込 ERROR4：文字列を格納すべき場所に変数を代入しようとしました"), Where(), "");
                return;
            }
            StoreText(in, c, p, cellText, in.ReadStringArg(v));
        }
        return;
    }
    case 2:
        if (numeric) {
            Report(Msg_Translate("DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました"), Where(), "");
            return;
        }
        StoreText(in, c, p, cellText, Expand(in, in.StringArg(0)));
        return;
    default:
        return;
    }
}

// A number into the target, or the ERROR3.5 report when the target holds text.
void ReadNumberInto(Game_Interpreter& in, int32_t target, int p, int32_t value) {
    if (!Var_IsNumeric(target)) {
        Report(Msg_Translate("DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"), Where(), "");
        return;
    }
    StoreNumber(in, target, p, in.ReadIntArg(target), value);
}

// A name into the target, or ERROR7 (with the message given) when it holds a number.
template <size_t N>
void ReadNameInto(Game_Interpreter& in, int32_t target, int p, const std::string& name, const char (&error)[N]) {
    if (Var_IsNumeric(target)) {
        Report(Fmt_Format(Msg_TranslateText(error), target), Where(), "");
        return;
    }
    StoreTextInto(in, target, p, Expand(in, name));
}

void ReadFromDatabase(Game_Interpreter& in, int selector, int32_t type, int32_t data, int32_t item) {
    DataBase* db = DB_SelectDatabase(selector);
    if (!db) return;
    const int32_t rawData = in.Arg(2), rawItem = in.Arg(3), flags = in.Arg(4);
    const int m = flags & 15, p = (flags >> 4) & 15;
    const int32_t target = m == 1 ? in.ReadIntArg(in.Arg(5)) : in.Arg(5);

    if (rawData == -3 && rawItem == -3) {
        if (flags & FLAG_TYPE_BY_NAME) ReadNumberInto(in, target, p, type);
        else ReadNameInto(in, target, p, db->DB_GetTypeName(in.ReadIntArg(in.Arg(1))),
                          "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を%dに)");
        return;
    }
    if (rawItem == -3) {
        if (flags & FLAG_DATA_BY_NAME) ReadNumberInto(in, target, p, data);
        else ReadNameInto(in, target, p, db->DB_GetDataName(type, data, 0),
                          "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (データ名を%dに)");
        return;
    }
    if (rawData == -3) {
        if (flags & FLAG_ITEM_BY_NAME) ReadNumberInto(in, target, p, item);
        else ReadNameInto(in, target, p, Cmd_NumberItemName(db->DB_GetItemName(type, item), in.ReadIntArg(rawItem)),
                          "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (項目名を%dに)");
        return;
    }
    if (rawData == -1 || rawItem == -1) {
        int count = rawItem == -1 ? db->DB_GetItemCount(type) : db->DB_GetDataCount(type);
        if (count == -1) {
            const char* line = selector == DB_SELECT_VARIABLE ? "可変DB タイプ%d"
                               : selector == DB_SELECT_SYSTEM ? "ｼｽﾃﾑDB タイプ%d"
                                                              : "ユーザDB タイプ%d";
            Report(Msg_Translate("DB読込 ERROR：読み込もうとしたタイプ番号が存在しません "),
                   Fmt_Format(Msg_TranslateText(line), type), Where());
            return;
        }
        // The last ten rows of the system sound lists are the player's own spares.
        if (rawItem != -1 && selector == DB_SELECT_SYSTEM && type >= 1 && type <= 3) count -= 10;
        StoreNumber(in, target, p, in.ReadIntArg(target), count);
        return;
    }

    if (ReportNegatives(type, data, item, false)) return;
    if (ReportUnaddressable(selector, type, data, item)) return;
    const int32_t c = CellCode(selector, type, data, item);
    if (Var_IsNumeric(c)) {
        if (!Var_IsNumeric(target)) {
            Report(Msg_Translate("DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました"),
                   Fmt_Format(Msg_Translate("代入先 %d 代入元 %d"), target, c), Where());
            return;
        }
        const int32_t v = in.ReadIntArg(c);
        StoreNumber(in, target, p, in.ReadIntArg(target), v);
        return;
    }
    if (Var_IsNumeric(target)) {
        Report(Fmt_Format(Msg_Translate("DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (%dを%dに)"), c,
                          target),
               Where(), "");
        return;
    }
    std::string t = Expand(in, in.ReadStringArg(c));
    // Handed over, not copied: a cell's text may be megabytes.
    StoreTextInto(in, target, p, std::move(t));
}

// The head that commands 251 and 252 share: type and data by number or name.
struct RowsHead {
    DataBase* db = nullptr;
    int selector = 0;
    int op = 0;
    int32_t type = 0, data = 0, count = 0;
};

bool ReadRowsHead(Game_Interpreter& in, bool csv, RowsHead& h) {
    h.type = in.ReadIntArg(in.Arg(1));
    h.data = in.ReadIntArg(in.Arg(2));
    const int32_t flags = in.Arg(4);
    h.selector = (flags >> 8) & 15;
    h.op = (flags >> 12) & 15;
    if (csv && !DB_SelectDatabase(h.selector)) {
        Report(Msg_Translate("DB操作：CSV読み書き　データベース指定がおかしいです"), Where(), "");
        return false;
    }
    if (!csv && h.selector != DB_SELECT_VARIABLE) {
        Report(Msg_Translate("DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません"), Where(), "");
        return false;
    }
    h.db = DB_SelectDatabase(h.selector);
    if (in.currentCommand && in.currentCommand->stringArgs.size() >= 4) {
        if (flags & FLAG_TYPE_BY_NAME) {
            const int t = DB_FindTypeByName(h.selector, in.StringArg(1));
            if (t == NAME_NOT_FOUND) {
                Report(Msg_Translate("【DB操作】 以下のタイプ名は存在しません"), in.StringArg(1), Where());
                return false;
            }
            h.type = t;
        }
        if (flags & FLAG_DATA_BY_NAME) {
            const int d = DB_FindDataByName(h.selector, h.type, in.StringArg(2));
            if (d == NAME_NOT_FOUND) {
                Report(Fmt_Format(Msg_Translate("【DB操作】 タイプ%d  には以下のデータ名は存在しません"), h.type),
                       in.StringArg(2), Where());
                return false;
            }
            h.data = d;
        }
    }
    if (h.type < 0) {
        Report(Msg_Translate("DB操作：タイプ番号がマイナスです！"), Where(), "");
        return false;
    }
    if (h.data < 0) {
        Report(Fmt_Format(Msg_Translate("DB操作：データ番号がマイナスです！ => データ %d"), h.data), Where(), "");
        return false;
    }
    h.count = in.ReadIntArg(in.Arg(5));
    return true;
}

// A type the chosen database does not have: reported, nothing touched.
bool TypeExists(const RowsHead& h) {
    if (h.db->DB_GetDataCount(h.type) >= 0) return true;
    Report(Fmt_Format(Msg_Translate("このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい"), h.type), Where(),
           "");
    return false;
}

// A path into a folder named with BasicData that names a .dat or .project
// file (the test of the string command's file output, upper-cased substrings):
// writing there would overwrite the game's own data files.
bool NamesGameDataFile(const std::string& path) {
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    const bool inData = upper.find("BASICDATA\\") != std::string::npos || upper.find("BASICDATA/") != std::string::npos;
    return inData && (upper.find(".DAT") != std::string::npos || upper.find(".PROJECT") != std::string::npos);
}


}  // namespace

bool Cmd_DbOperator(int p, int32_t t0, int32_t v, int32_t* out) {
    switch (p) {
    case 0: *out = v; return true;
    case 1: *out = Fast_Add(t0, v); return true;
    case 2: *out = Fast_Sub(t0, v); return true;
    case 3: *out = Fast_Mul(t0, v); return true;
    case 4: *out = Fast_Div(t0, v == 0 ? 1 : v); return true;
    case 5: *out = Fast_Mod(t0, v == 0 ? 1 : v); return true;
    case 6: *out = std::max(t0, v); return true;
    case 7: *out = std::min(t0, v); return true;
    default: return false;
    }
}

std::string Cmd_NumberItemName(std::string name, int32_t item) {
    // The rule: replace the first "\d[" with its number up to the next "]"
    // by that number plus the item, or drop its first two characters when no
    // "]" follows, until none is left. Built in one walk instead of searching
    // from the start after each edit.
    //
    // A number holds no "[", so a replacement never makes a new "\d[": the
    // matches that have a "]" after them are replaced left to right. Once one
    // has none, no later one has either; dropping "\d" leaves "[", which may
    // complete a "\d" just before it, so from there each "[" drops every
    // "\d" the text then ends in.
    std::string out;
    out.reserve(name.size());
    size_t from = 0;
    for (size_t at = name.find("\\d["); at != std::string::npos; at = name.find("\\d[", from)) {
        const size_t close = name.find(']', at + 3);
        if (close == std::string::npos) break;
        const std::string digits = name.substr(at + 3, close - at - 3);
        const int64_t n = std::clamp<int64_t>(std::strtoll(digits.c_str(), nullptr, 10), INT32_MIN, INT32_MAX);
        out.append(name, from, at - from);
        out += std::to_string(n + item);
        from = close + 1;
    }
    for (size_t i = from; i < name.size(); ++i) {
        out += name[i];
        while (out.size() >= 3 && out.compare(out.size() - 3, 3, "\\d[") == 0) out.erase(out.size() - 3, 2);
    }
    return out;
}

bool Cmd_OperateDatabase(Game_Interpreter& in) {
    int32_t type = in.ReadIntArg(in.Arg(1));
    int32_t data = in.ReadIntArg(in.Arg(2));
    int32_t item = in.ReadIntArg(in.Arg(3));
    const int32_t flags = in.Arg(4);
    const int selector = (flags >> 8) & 15;
    const int direction = (flags >> 12) & 15;

    const int32_t nameFlags = FLAG_TYPE_BY_NAME | FLAG_DATA_BY_NAME | FLAG_ITEM_BY_NAME;
    if ((flags & nameFlags) && in.currentCommand && in.currentCommand->stringArgs.size() >= 4) {
        if (flags & FLAG_TYPE_BY_NAME) {
            const int t = DB_FindTypeByName(selector, in.StringArg(1));
            if (t == NAME_NOT_FOUND) {
                Report(Msg_Translate("【DB操作】 以下のタイプ名は存在しません"), in.StringArg(1), Where());
                return true;
            }
            type = t;
        }
        if (flags & FLAG_DATA_BY_NAME) {
            const int d = DB_FindDataByName(selector, type, in.StringArg(2));
            if (d == NAME_NOT_FOUND) {
                Report(Fmt_Format(Msg_Translate("【DB操作】 タイプ%d  には以下のデータ名は存在しません"), type),
                       in.StringArg(2), Where());
                return true;
            }
            data = d;
        }
        if (flags & FLAG_ITEM_BY_NAME) {
            const int f = DB_FindItemByName(selector, type, in.StringArg(3));
            if (f == NAME_NOT_FOUND) {
                Report(Fmt_Format(Msg_Translate("【DB操作】 タイプ%d データ%d には以下の項目名は存在しません"), type, data),
                       in.StringArg(3), Where());
                return true;
            }
            item = f;
        }
    }
    if (direction == 0) WriteCell(in, selector, type, data, item);
    else if (direction == 1) ReadFromDatabase(in, selector, type, data, item);
    return true;
}

// The coded number of an import's first row, named in its reports.
static int32_t CsvTarget(const RowsHead& h) {
    const int32_t base = h.selector == DB_SELECT_USER     ? VAR_USER_DB_FIRST
                         : h.selector == DB_SELECT_SYSTEM ? VAR_SYSTEM_DB_FIRST
                                                          : VAR_VARIABLE_DB_FIRST;
    return base + std::clamp(h.type, 0, 99) * 1000000 + std::clamp(h.data, 0, kMaxData) * 100;
}

bool Cmd_DatabaseCsv(Game_Interpreter& in) {
    RowsHead h;
    if (!ReadRowsHead(in, true, h) || h.count <= 0) return true;
    if (h.op != 0 && h.op != 1) return true;
    const std::string path = Text_RestoreCodes(Expand(in, in.StringArg(0)));
    if (!Path_IsSafeRelative(path, 1)) {
        Report(Msg_Translate("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"), path, Where());
        return true;
    }
    if (!TypeExists(h)) return true;
    const int rows = h.db->DB_GetDataCount(h.type);
    const std::string full = g_DataRoot + path;

    if (h.op == 1) {
        if (NamesGameDataFile(path)) {
            Report(Msg_Translate("DB操作：Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。"),
                   path, Where());
            return true;
        }
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(h.count, int64_t{rows} - h.data));
        // Into the game's write folder, with the folders of the name.
        h.db->DB_ExportCsvBelow(GameFiles_WriteFolder(), path, h.type, h.data, count);
        return true;
    }

    // Rows past the last addressable one could never be reached again; the
    // file cannot make the type longer than that.
    if (h.data > kMaxData) {
        Report(Fmt_Format(Msg_Translate("DB操作：データ番号が大きすぎます（0～9999） => データ %d"), h.data), Where(), "");
        return true;
    }
    // The texts are measured before anything changes: an import whose text
    // passes what one string may hold, or that would take all strings past
    // their total, is refused whole and the database keeps what it held.
    // One read of the file serves the measuring, counting and writing passes.
    std::vector<uint8_t> bytes;
    if (!h.db->DB_ReadCsvNamed(path, full, bytes)) return true;  // reported by the reader
    const std::string_view text = DB_CsvView(bytes);
    DB_CsvTexts texts;
    if (h.db->DB_ReadCsvText(text, h.type, h.data, h.count, true, &texts) <= 0)
        return true;  // without rows
    const int32_t target = CsvTarget(h);
    if (texts.longest > VAR_STRING_MAX_BYTES) {
        Var_ReportStringTooLong(target);
        return true;
    }
    if (!g_Variables.HasRoomForString(target, static_cast<size_t>(texts.oldBytes), static_cast<size_t>(texts.newBytes),
                                      nullptr))
        return true;
    if (int64_t{h.data} + h.count >= rows) {
        const int n = h.db->DB_ReadCsvText(text, h.type, h.data, h.count, false);
        if (n <= 0) return true;
        const int64_t want = std::min<int64_t>(int64_t{h.data} + n, kMaxData + 1);
        if (want > rows) h.db->DB_EnsureDataCount(h.type, static_cast<int>(want));
    }
    h.db->DB_ReadCsvText(text, h.type, h.data, h.count, true);
    // Cells that took their texts from where they lie charged the new memory
    // they took: the store counts the bytes, and charges no page twice.
    g_Variables.Stored(static_cast<size_t>(texts.oldBytes), static_cast<size_t>(texts.newBytes), !texts.assigned);
    return true;
}

static size_t TextBytes(const DBRecord& row) {
    size_t n = 0;
    for (const std::string& text : row.strings) n += text.size();
    return n;
}

bool Cmd_DatabaseRows(Game_Interpreter& in) {
    RowsHead h;
    if (!ReadRowsHead(in, false, h)) return true;
    switch (h.op) {
    case 0: {
        if (h.count <= 0 || !TypeExists(h)) return true;
        const int rows = h.db->DB_GetDataCount(h.type);
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(h.count, int64_t{DB_MAX_INSERT_ROWS} - rows));
        if (count > 0 && DB_InsertVariableData(h.type, h.data, count))
            DB_ShiftNameIndex(h.selector, h.type, h.data, count);
        return true;
    }
    case 1: {
        if (h.count <= 0 || !TypeExists(h)) return true;
        const int removed = DB_RemoveVariableData(h.type, h.data, h.count);
        if (removed > 0) DB_ShiftNameIndex(h.selector, h.type, h.data, -removed);
        return true;
    }
    case 2: {
        if (!TypeExists(h)) return true;
        const int32_t source = std::max(h.count, 0);
        const int rows = h.db->DB_GetDataCount(h.type);
        if (h.data > kMaxData || source >= rows) return true;
        // The copy's texts count with every other string: a row copied over
        // and over may not take more than all strings together may hold.
        {
            const auto& table = h.db->tables[static_cast<size_t>(h.type)].rows;
            const size_t oldBytes = h.data < rows ? TextBytes(table[static_cast<size_t>(h.data)]) : 0;
            const size_t newBytes = TextBytes(table[static_cast<size_t>(source)]);
            const int32_t target = VAR_VARIABLE_DB_FIRST + std::clamp(h.type, 0, 99) * 1000000 + h.data * 100;
            if (!g_Variables.HasRoomForString(target, oldBytes, newBytes, h.db)) return true;
        }
        if (rows <= h.data) h.db->DB_EnsureDataCount(h.type, h.data + 1);
        auto& table = h.db->tables[static_cast<size_t>(h.type)].rows;
        const size_t oldBytes = TextBytes(table[static_cast<size_t>(h.data)]);
        const size_t newBytes = TextBytes(table[static_cast<size_t>(source)]);
        const DBRecord copy = table[static_cast<size_t>(source)];
        table[static_cast<size_t>(h.data)] = copy;
        g_Variables.Stored(oldBytes, newBytes);
        DB_NoteLayoutChange();
        return true;
    }
    default:
        return true;
    }
}

void Interp_RegisterDatabaseCommands() {
    Interp_RegisterCommand(250, Cmd_OperateDatabase, CMD_NEXT);
    Interp_RegisterCommand(251, Cmd_DatabaseCsv, CMD_NEXT);
    Interp_RegisterCommand(252, Cmd_DatabaseRows, CMD_NEXT);
}
