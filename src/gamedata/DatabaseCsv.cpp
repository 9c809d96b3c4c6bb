// CSV export and import of one database type. The export is meant for a
// spreadsheet and for reading back: a UTF-8 signature, a header line of
// quoted item names, then one line per row, every field followed by a comma,
// lines ending in CR LF. Double quotes inside names and texts are doubled, so
// that what is exported reads back as it was written.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/FileHandle.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "data/TextEncoding.h"
#include "data/TextUtil.h"
#include "data/WriteQuota.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseReport.h"
#include "platform/FileWorkRates.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"
#include "platform/SafeFile.h"

namespace {


const char kSignature[] = "\xEF\xBB\xBF";

bool IsNumberItem(int code) { return code >= 1000 && code <= 1999; }
bool IsStringItem(int code) { return code >= 2000 && code <= 2999; }

// Length of the escape run (0x01, L, L - 1 bytes) that starts at pos, clipped
// to the text. L is taken unsigned and at least 1, so a run always moves on.
size_t RunLength(std::string_view text, size_t pos) {
    if (pos + 1 >= text.size())
        return text.size() - pos;
    const size_t l = static_cast<unsigned char>(text[pos + 1]);
    const size_t run = 1 + std::max<size_t>(l, 1);
    return std::min(run, text.size() - pos);
}

// A quoted field: quotes doubled outside the escape runs.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\x01') {
            const size_t n = RunLength(text, i);
            out.append(text, i, n);
            i += n;
            continue;
        }
        if (text[i] == '"')
            out += '"';
        out += text[i++];
    }
    out += "\",";
}

// The decimal number at the start of a field as the C library reads it
// (white space, sign, digits), saturated to the int range; 0 without digits.
int32_t LeadingNumber(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    int64_t v = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        v = v * 10 + (field[i] - '0');
        if (v > int64_t{INT32_MAX} + 1)
            v = int64_t{INT32_MAX} + 1;
    }
    if (negative)
        v = -v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The bytes the text cell of item code `code` in row d holds; 0 for a row
// not there yet.
size_t CellTextBytes(const DBTable& table, int64_t d, int32_t code) {
    if (d < 0 || d >= static_cast<int64_t>(table.rows.size())) return 0;
    const std::vector<std::string>& texts = table.rows[static_cast<size_t>(d)].strings;
    const size_t k = static_cast<size_t>(code - 2000);
    return k < texts.size() ? texts[k].size() : 0;
}

// Charges the bytes a CSV pass parsed, and the fields it stored or
// measured, when it ends.
class ParseCharge {
public:
    explicit ParseCharge(const size_t& pos) : pos_(pos), from_(pos) {}
    ~ParseCharge() {
        ScriptWork_Charge(FILE_WORK_CSV_CALL_UNITS +
                          (uint64_t{pos_ - from_} * FILE_WORK_CSV_UNITS + FILE_WORK_CSV_BYTES - 1) / FILE_WORK_CSV_BYTES +
                          fields * FILE_WORK_CSV_FIELD_UNITS);
    }
    ParseCharge(const ParseCharge&) = delete;
    ParseCharge& operator=(const ParseCharge&) = delete;

    uint64_t fields = 0;

private:
    const size_t& pos_;
    size_t from_;
};

}  // namespace

std::string DataBase::DB_FormatCsv(int type, int first, int count) {
    std::string out = kSignature;
    if (type < 0 || type >= static_cast<int>(tables.size()) || type >= static_cast<int>(types.size()))
        return out;
    const std::vector<int32_t> codes = tables[type].itemCodes;
    const auto& names = types[type].itemNames;
    for (size_t j = 0; j < codes.size(); ++j)
        AppendQuoted(out, j < names.size() ? names[j] : std::string());
    out += "\r\n";
    // The text's room is taken once, from the cells' sizes (a number takes
    // at most 12 bytes, a text its bytes and its quotes): grown a piece at a
    // time, a text of megabytes would be copied again and land in fresh
    // memory at every step.
    size_t room = out.size();
    const std::vector<DBRecord>& rows = tables[type].rows;
    for (int64_t d = std::max(first, 0); d < std::min<int64_t>(int64_t{first} + count, rows.size()); ++d) {
        room += rows[static_cast<size_t>(d)].ints.size() * 12 + rows[static_cast<size_t>(d)].strings.size() * 3 + 2;
        for (const std::string& text : rows[static_cast<size_t>(d)].strings) room += text.size();
    }
    out.reserve(room);
    for (int64_t d = first; d < int64_t{first} + count; ++d) {
        for (size_t j = 0; j < codes.size(); ++j) {
            const int item = static_cast<int>(j);
            if (IsNumberItem(codes[j])) {
                out += std::to_string(DB_ReadInt(type, static_cast<int>(d), item));
                out += ',';
            } else {
                // Read in place: the export pays for the bytes it makes.
                const std::string* text = DB_PeekString(type, static_cast<int>(d), item);
                AppendQuoted(out, text ? *text : std::string(DB_ERROR_TEXT));
            }
        }
        out += "\r\n";
    }
    const uint64_t fields = count > 0 ? uint64_t(count) * codes.size() : 0;
    const uint64_t made = uint64_t{out.size()} * FILE_WORK_CSV_MADE_UNITS;
    ScriptWork_Charge((made + FILE_WORK_CSV_MADE_BYTES - 1) / FILE_WORK_CSV_MADE_BYTES +
                      fields * FILE_WORK_CSV_MADE_FIELD_UNITS);
    return out;
}

bool DataBase::DB_ExportCsv(const std::string& path, int type, int first, int count) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return DB_ExportCsvBelow(".", path, type, first, count);
    return DB_ExportCsvBelow(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), type, first, count);
}

bool DataBase::DB_ExportCsvBelow(const std::string& base, const std::string& name, int type, int first, int count) {
    if (type < 0 || type >= static_cast<int>(tables.size()) || type >= static_cast<int>(types.size()))
        return false;
    if (types[type].itemNames.size() < tables[type].itemCodes.size())
        return false;  // a header that would not name every item
    const std::string text = DB_FormatCsv(type, first, count);
    // A game's export: bounded as everything it writes (data/WriteQuota.h).
    const int64_t cost = WriteQuota_Cost(base, name, text.size());
    if (!WriteQuota_Take(cost)) {
        DB_Report(WriteQuota_RefusedText(), name, DB_ScriptPosition());
        return false;
    }
    // A failed write leaves any old file as it was (platform/SafeFile.h).
    if (SafeFile_Write(base, name, text.data(), text.size(), SAFE_MAKE_FOLDERS) == SAFE_OK) return true;
    WriteQuota_Give(cost);
    return false;
}

namespace {

// The reports of a CSV read that failed; 0 for the caller to return.
int ReportCsvRead(SafeFileError e, const std::string& shown) {
    if (e == SAFE_TOO_LARGE)
        DB_Report(Msg_Translate("読み込みエラー"),
                  Fmt_Format(Msg_Translate("CSVファイル %s が大きすぎます（上限 %d バイト）"), shown.c_str(),
                             static_cast<int>(DB_CSV_MAX_BYTES)),
                  DB_ScriptPosition());
    else
        DB_Report(Msg_Translate("読み込みエラー"), Fmt_Format(Msg_Translate("データファイル %s がありません"), shown.c_str()),
                  DB_ScriptPosition());
    return 0;
}

}  // namespace

int DataBase::DB_ImportCsv(const std::string& path, int type, int first, int limit, bool write) {
    std::vector<uint8_t> bytes;
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    SafeFileError e = SafeFile_Read(base, slash == std::string::npos ? path : path.substr(slash + 1), bytes,
                                    DB_CSV_MAX_BYTES);
    // No loose file: the file layer finds it only in an archive.
    if (e == SAFE_NOT_FOUND && File_Exists(path)) {
        const int64_t size = File_GetSize(path);
        e = size > static_cast<int64_t>(DB_CSV_MAX_BYTES) ? SAFE_TOO_LARGE
            : File_ReadWhole(path, bytes, DB_CSV_MAX_BYTES) ? SAFE_OK
                                                            : SAFE_IO;
    }
    if (e != SAFE_OK) return ReportCsvRead(e, path);
    return DB_ReadCsvText(DB_CsvView(bytes), type, first, limit, write);
}

bool DataBase::DB_ReadCsvNamed(const std::string& name, const std::string& shown, std::vector<uint8_t>& bytes) {
    const SafeFileError e = GameFiles_Read(name, bytes, DB_CSV_MAX_BYTES);
    if (e != SAFE_OK) {
        ReportCsvRead(e, shown);
        return false;
    }
    return true;
}

int DataBase::DB_ImportCsvNamed(const std::string& name, const std::string& shown, int type, int first, int limit,
                                bool write, DB_CsvTexts* texts) {
    std::vector<uint8_t> bytes;
    if (!DB_ReadCsvNamed(name, shown, bytes)) return 0;
    return DB_ReadCsvText(DB_CsvView(bytes), type, first, limit, write, texts);
}

namespace {

// Bytes that end a run of quoted text: what follows them is not the text itself.
constexpr bool QuotedRunStop(char b) { return b == '"' || b == '\x01' || b == '\r' || b == '\n'; }
// And those that end a bare field's run.
constexpr bool BareRunStop(char b) { return QuotedRunStop(b) || b == ','; }

// The field a pass reads. Most fields are one stretch of the file's text as
// it stands (a bare field, a quoted one without doubled quotes or a lone CR),
// and such a field is only where it lies: no byte is copied until it is
// stored. The first byte that is not the next one of that stretch makes it a
// text of its own, kept in memory the pass reuses from field to field.
class CsvField {
public:
    explicit CsvField(std::string_view text) : text_(text) {}

    // The bytes text[at, at + n), put after the field's.
    void Take(size_t at, size_t n) {
        if (!made_ && (length_ == 0 || at == from_ + length_)) {
            if (length_ == 0) from_ = at;
            length_ += n;
            return;
        }
        Make();
        own_.append(text_, at, n);
    }
    // Bytes of no place in the text.
    void Add(std::string_view bytes) {
        Make();
        own_.append(bytes);
    }
    std::string_view View() const { return made_ ? std::string_view(own_) : text_.substr(from_, length_); }
    void Clear() {
        made_ = false;
        length_ = 0;
        own_.clear();
    }

private:
    void Make() {
        if (made_) return;
        own_.assign(text_, from_, length_);
        made_ = true;
    }

    std::string_view text_;
    size_t from_ = 0, length_ = 0;
    bool made_ = false;
    std::string own_;
};

}  // namespace

int DataBase::DB_ReadCsvText(std::string_view text, int type, int first, int limit, bool write,
                             DB_CsvTexts* texts) {
    std::vector<int32_t> codes;
    if (type >= 0 && type < static_cast<int>(tables.size()))
        codes = tables[type].itemCodes;
    const size_t n = codes.size();

    // Everything after a NUL byte is not part of the text.
    const size_t end = std::min(text.find('\0'), text.size());

    size_t pos = 0;
    bool utf8;
    if (end >= 3 && text.substr(0, 3) == kSignature) {
        utf8 = true;
        pos = 3;
    } else {
        utf8 = Text_IsValidUtf8(text.substr(0, end));
    }
    const size_t lf = text.find('\n', pos);
    if (lf == std::string::npos || lf >= end)
        return 1;
    pos = lf + 1;

    // The bytes parsed, however the pass ends (a pass that stops at its row
    // limit parsed only up to there).
    ParseCharge charge(pos);
    if (texts != nullptr) texts->assigned = utf8;
    CsvField field(text);
    int c = 0;
    int64_t r = 0;
    int64_t d = first;
    int state = 0;

    auto store = [&] {
        if (c >= 0 && static_cast<size_t>(c) < n && d <= INT32_MAX) {
            const int item = c;
            const std::string_view bytes = field.View();
            ++charge.fields;
            if (texts != nullptr) {
                if (IsStringItem(codes[item])) {
                    const size_t stored =
                        utf8 ? bytes.size() : Text_CodePageToUtf8Escaped(bytes, Text_DataLocale()).size();
                    texts->newBytes += static_cast<int64_t>(stored);
                    texts->longest = std::max(texts->longest, stored);
                    texts->oldBytes += static_cast<int64_t>(CellTextBytes(tables[type], d, codes[item]));
                }
            } else if (IsNumberItem(codes[item])) {
                DB_WriteInt(type, static_cast<int>(d), item, LeadingNumber(bytes));
            } else if (IsStringItem(codes[item])) {
                if (utf8)
                    DB_AssignString(type, static_cast<int>(d), item, bytes);
                else
                    DB_WriteString(type, static_cast<int>(d), item, Text_CodePageToUtf8Escaped(bytes, Text_DataLocale()));
            }
        }
        field.Clear();
    };

    while (pos < end) {
        if (state == 1) {
            // Inside quotes every byte but these four is the text itself: take
            // the run of them whole rather than a byte at a time.
            size_t stop = pos;
            while (stop < end && !QuotedRunStop(text[stop]))
                ++stop;
            if (stop > pos) {
                if (write)
                    field.Take(pos, stop - pos);
                pos = stop;
                continue;
            }
        }
        if (write && (state == 0 || state == 2)) {
            // A bare field's plain bytes are its text: taken as one run too.
            size_t stop = pos;
            while (stop < end && !BareRunStop(text[stop]))
                ++stop;
            if (stop > pos) {
                field.Take(pos, stop - pos);
                state = 2;
                pos = stop;
                continue;
            }
        }
        const char b = text[pos];
        if (b == '\x01') {
            const size_t run = std::min(RunLength(text, pos), end - pos);
            if (write && state <= 2) {
                field.Take(pos, run);
                if (state == 0)
                    state = 2;
            }
            pos += run;
            continue;
        }
        ++pos;
        switch (b) {
        case '"':
            if (state == 0) {
                state = 1;
            } else if (state == 1) {
                if (pos < end && text[pos] == '"') {
                    if (write)
                        field.Take(pos - 1, 1);
                    ++pos;
                } else {
                    if (write)
                        store();
                    state = 3;
                }
            }
            break;
        case ',':
            if (state == 1) {
                if (write)
                    field.Take(pos - 1, 1);
                break;
            }
            if (write && (state == 0 || state == 2))
                store();
            state = 0;
            ++c;
            break;
        case '\r':
            break;
        case '\n':
            if (state == 1) {
                // A line break in quotes is CR LF, whatever the file has.
                if (!write)
                    break;
                if (pos >= 2 && text[pos - 2] == '\r')
                    field.Take(pos - 2, 2);
                else
                    field.Add("\r\n");
                break;
            }
            if (write && state == 2)
                store();
            ++d;
            ++r;
            field.Clear();
            if (r >= limit)
                return static_cast<int>(r);
            c = 0;
            state = 0;
            break;
        default:
            // The counting pass leaves the state alone: a last line without
            // an end that holds one bare field is not counted, as the writing
            // pass does not store it either.
            if (write) {
                if (state == 0)
                    state = 2;
                if (state <= 2)
                    field.Take(pos - 1, 1);
            }
            break;
        }
    }
    if (state != 0 || c != 0)
        ++r;
    return static_cast<int>(std::min<int64_t>(r, INT32_MAX));
}
