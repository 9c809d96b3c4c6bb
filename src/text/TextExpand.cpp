#include "text/TextExpand.h"

#include <algorithm>
#include <string_view>

#include "catalog/MessageCatalog.h"
#include "data/TextUtil.h"
#include "gamedata/Database.h"
#include "interpreter/GameVariables.h"
#include "platform/Format.h"
#include "text/EncodedText.h"
#include "text/TextServices.h"

namespace {

// Coded numbers are int32; values from scripts may push them past it, so they
// are formed in 64 bits and saturated (the store then reports the number).
int32_t CodedNumber(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

std::string UpToNul(std::string text) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// The message for a code whose "]" is missing.
const char* MissingBracketMessage(int32_t kind) {
    if (kind > CODE_VAR && kind < CODE_STRING) return Msg_Translate("エラー：\\v?の「]」が見つかりません");
    switch (kind) {
        case CODE_VAR: return Msg_Translate("エラー：\\v[の「]」が見つかりません");
        case CODE_STRING: return Msg_Translate("エラー：\\sの「]」が見つかりません");
        case CODE_SELF: return Msg_Translate("エラー：\\selfの「]」が見つかりません");
        case CODE_COMMON_SELF: return Msg_Translate("エラー：\\cselfの「]」が見つかりません");
        case CODE_SYS: return Msg_Translate("エラー：\\sysの「]」が見つかりません");
        case CODE_SYS_STRING: return Msg_Translate("エラー：\\sysSの「]」が見つかりません");
        case CODE_USER_DB:
        case CODE_VARIABLE_DB:
        case CODE_SYSTEM_DB: return Msg_Translate("エラー：\\?dbの「]」が見つかりません");
        case CODE_PICTURE_TEXT: return Msg_Translate("エラー：\\pic[の「]」が見つかりません");
        case CODE_COLOUR: return Msg_Translate("エラー：\\cの「]」が見つかりません");
        case CODE_FONT: return Msg_Translate("エラー：\\fontの「]」が見つかりません");
        case CODE_FONT_SIZE: return Msg_Translate("エラー：\\fの「]」が見つかりません");
        case CODE_LINE_HEIGHT: return Msg_Translate("エラー：\\mの「]」が見つかりません");
        case CODE_LETTER_SPACING: return Msg_Translate("エラー：\\-の「]」が見つかりません");
        case CODE_SPEED: return Msg_Translate("エラー：\\spの「]」が見つかりません");
        case CODE_LINE_GAP: return Msg_Translate("エラー：\\spaceの「]」が見つかりません");
        case CODE_ICON:
        case CODE_ICON_SHARP: return Msg_Translate("エラー：\\iの「]」が見つかりません");
        case CODE_MOVE_X: return Msg_Translate("エラー：\\mxの「]」が見つかりません");
        case CODE_MOVE_Y: return Msg_Translate("エラー：\\myの「]」が見つかりません");
        case CODE_SET_X: return Msg_Translate("エラー：\\axの「]」が見つかりません");
        case CODE_SET_Y: return Msg_Translate("エラー：\\ayの「]」が見つかりません");
        case CODE_EDGE_WIDTH: return Msg_Translate("エラー：\\wE[の「]」が見つかりません");
        case CODE_EDGE_COLOUR: return Msg_Translate("エラー：\\cE[の「]」が見つかりません");
        case CODE_SHADOW_COLOUR: return Msg_Translate("エラー：\\cS[の「]」が見つかりません");
        case CODE_ICON_SIZE: return Msg_Translate("エラー：\\isize[の「]」が見つかりません");
        case CODE_LINE_START_X: return Msg_Translate("エラー：\\bx[の「]」が見つかりません");
        case CODE_FONT_GROW: return Msg_Translate("エラー：\\f+[の「]」が見つかりません");
        default: return "";
    }
}

// Length of the fixed characters of a code that carries a number, up to and
// including its "["; 0 for codes without a number.
size_t NumberedPrefix(int32_t kind) {
    if (kind > CODE_VAR && kind < CODE_STRING) return 4;
    switch (kind) {
        case CODE_VAR: case CODE_STRING: case CODE_COLOUR: case CODE_FONT_SIZE: case CODE_LINE_HEIGHT:
        case CODE_LETTER_SPACING: case CODE_ICON: return 3;
        case CODE_SPEED: case CODE_MOVE_X: case CODE_MOVE_Y: case CODE_SET_X: case CODE_SET_Y: case CODE_ICON_SHARP:
        case CODE_EDGE_COLOUR: case CODE_EDGE_WIDTH: case CODE_SHADOW_COLOUR: case CODE_LINE_START_X:
        case CODE_FONT_GROW: return 4;
        case CODE_SYS: case CODE_PICTURE_TEXT: return 5;
        case CODE_SELF: case CODE_FONT: case CODE_SYS_STRING: return 6;
        case CODE_COMMON_SELF: case CODE_LINE_GAP: case CODE_ICON_SIZE: return 7;
        default: return 0;
    }
}

void ReportMissingBracket(int32_t kind) { Text_Report(MissingBracketMessage(kind), Text_Location(), ""); }

std::string Decimal(int32_t value) { return std::to_string(value); }

std::string ValueText(int32_t kind, int32_t n, int32_t eventId, int32_t commonEventId, int32_t mapId) {
    if (kind >= CODE_VAR && kind < CODE_STRING) {
        const int64_t set = kind - CODE_VAR;
        return Decimal(g_Variables.ReadInt(CodedNumber(2'000'000 + set * 100'000 + int64_t{n})));
    }
    switch (kind) {
        case CODE_STRING: return UpToNul(g_Variables.ReadString(CodedNumber(3'000'000 + int64_t{n})));
        case CODE_SELF:
            g_Variables.mapIdOverride = mapId;
            return Decimal(g_Variables.ReadInt(CodedNumber(1'000'000 + int64_t{eventId} * 10 + n)));
        case CODE_COMMON_SELF: {
            const int32_t code = CodedNumber(15'000'000 + int64_t{commonEventId} * 100 + n);
            if (n >= 5 && n <= 9) return g_Variables.ReadString(code);
            return Decimal(g_Variables.ReadInt(code));
        }
        case CODE_SYS: return Text_IntToString(g_Variables.ReadInt(CodedNumber(9'000'000 + int64_t{n})));
        case CODE_SYS_STRING: return UpToNul(g_Variables.ReadString(CodedNumber(9'900'000 + int64_t{n})));
        case CODE_PICTURE_TEXT: return UpToNul(Text_PictureText(n));
        default: return std::string();
    }
}

// The text from the code being expanded to the end, as the codes after it
// have already left it. The text is built from its end towards its front, so
// it is kept reversed: putting bytes in front, or taking them off the front,
// works at the end of the string and costs only the bytes moved. The places of
// "]" and ":" are kept on stacks so that a search from the front skips straight
// to them.
class ExpandTail {
public:
    size_t Size() const { return rev_.size(); }
    char At(size_t k) const { return rev_[rev_.size() - 1 - k]; }

    void PushFront(std::string_view bytes) {
        for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) Push(*it);
    }
    void DropFront(size_t n) {
        rev_.resize(rev_.size() - std::min(n, rev_.size()));
        Trim(brackets_);
        Trim(colons_);
    }
    // The first place at or after `from` that holds c (']' or ':'), or npos.
    size_t Find(char c, size_t from) const {
        const std::vector<uint32_t>& marks = c == ']' ? brackets_ : colons_;
        for (size_t i = marks.size(); i-- > 0;) {
            const size_t at = rev_.size() - 1 - marks[i];
            if (at >= from) return at;
        }
        return std::string::npos;
    }
    // Text_ParseNumber on the bytes from `from`.
    int32_t ParseNumber(size_t from) const {
        size_t p = from;
        const size_t n = Size();
        while (p < n && (At(p) == ' ' || (At(p) >= '\t' && At(p) <= '\r'))) ++p;
        bool negative = false;
        if (p < n && (At(p) == '+' || At(p) == '-')) negative = At(p++) == '-';
        int64_t value = 0;
        for (; p < n && At(p) >= '0' && At(p) <= '9'; ++p) {
            if (value < 10'000'000'000LL) value = value * 10 + (At(p) - '0');
        }
        if (negative) value = -value;
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    // Keeps at most `limit` bytes from the front; true when something was cut.
    // Bytes past the limit can never reach the result, which is cut there too.
    bool KeepFront(size_t limit) {
        if (rev_.size() <= 2 * limit) return false;
        const size_t drop = rev_.size() - limit;
        rev_.erase(0, drop);
        for (std::vector<uint32_t>* marks : {&brackets_, &colons_}) {
            std::vector<uint32_t> kept;
            for (uint32_t at : *marks)
                if (at >= drop) kept.push_back(static_cast<uint32_t>(at - drop));
            *marks = std::move(kept);
        }
        return true;
    }
    std::string Text() const { return std::string(rev_.rbegin(), rev_.rend()); }

private:
    void Push(char c) {
        if (c == ']') brackets_.push_back(static_cast<uint32_t>(rev_.size()));
        if (c == ':') colons_.push_back(static_cast<uint32_t>(rev_.size()));
        rev_.push_back(c);
    }
    void Trim(std::vector<uint32_t>& marks) const {
        while (!marks.empty() && marks.back() >= rev_.size()) marks.pop_back();
    }

    std::string rev_;
    std::vector<uint32_t> brackets_, colons_;
};

// Replaces the database code at the front of the tail; returns true when it
// inserted a data name or a string cell (the text then gets a second pass).
bool ExpandDatabaseCode(ExpandTail& text, int32_t kind) {
    DataBase& db = kind == CODE_USER_DB ? g_UserDB : kind == CODE_VARIABLE_DB ? g_VariableDB : g_SystemDB;
    const int64_t base = kind == CODE_USER_DB ? 1000 : kind == CODE_VARIABLE_DB ? 1100 : 1300;
    enum { TYPE_NAME, DATA_NAME, CELL } form = TYPE_NAME;
    size_t last = 5;
    int32_t type = 0, data = 0;
    const size_t c1 = text.Find(':', 0);
    if (c1 != std::string::npos) {
        type = text.ParseNumber(5);
        const size_t c2 = text.Find(':', c1 + 1);
        if (c2 == std::string::npos) {
            form = DATA_NAME;
            last = c1 + 1;
        } else {
            form = CELL;
            data = text.ParseNumber(c1 + 1);
            last = c2 + 1;
        }
    }
    const size_t e = text.Find(']', last);
    if (e == std::string::npos) {
        ReportMissingBracket(kind);
        return false;
    }
    const int32_t f = text.ParseNumber(last);
    std::string value;
    bool again = false;
    if (form == TYPE_NAME) {
        value = db.DB_GetTypeName(f);
    } else if (form == DATA_NAME) {
        value = db.DB_GetDataName(type, f, 0);
        again = true;
    } else {
        const int32_t code = CodedNumber((base + type) * 1'000'000 + int64_t{data} * 100 + f);
        value = g_Variables.ReadString(code);
        if (value == VAR_ERROR_TEXT) {
            value = Decimal(g_Variables.ReadInt(code));
        } else {
            again = true;
        }
    }
    text.DropFront(e + 1);
    text.PushFront(value.size() > TEXT_EXPAND_LIMIT ? std::string_view(value).substr(0, TEXT_EXPAND_LIMIT)
                                                    : std::string_view(value));
    return again;
}

// The run a formatting code becomes, with its value clamped.
std::string FormatRun(int32_t kind, int32_t n) {
    const auto withClose = [](std::string run) { return run + '\x01'; };
    const auto head = [](uint8_t length, uint8_t command) {
        return std::string{TEXT_RUN_START, static_cast<char>(length), static_cast<char>(command)};
    };
    const int64_t wide = n;
    std::string run;
    switch (kind) {
        case CODE_COLOUR: {
            if (n > 9999) {
                Text_Report(Msg_Translate("エラー：\\cの[]内は9999以下までしか受け付けません"),
                            Fmt_Format(Msg_Translate("指定色 > %d"), n), Text_Location());
            }
            run = head(6, RUN_COLOUR);
            Text_AppendDigits3(run, std::clamp(n, 0, 9999));
            return withClose(run);
        }
        case CODE_FONT: {
            // The digit is written as given, wrapped to a byte (the reader
            // keeps the slot to 0..3). A byte that would be a NUL or a line
            // feed inside the run becomes the digit 0 instead: the slot the
            // reader gives such a byte, without cutting or splitting the text.
            if (n < 0 || n > 3) Text_Report(Msg_Translate("エラー：\\fontの[ ]内の値が0～3の範囲を超えています"), "", "");
            run = head(4, RUN_FONT_SLOT);
            uint8_t digit = static_cast<uint8_t>((wide + TEXT_DIGIT_BIAS) & 0xFF);
            if (digit == 0 || digit == '\n') digit = TEXT_DIGIT_BIAS;
            run += static_cast<char>(digit);
            return withClose(run);
        }
        case CODE_FONT_SIZE:
            run = head(5, RUN_FONT_SIZE);
            Text_AppendDigits2(run, std::clamp(n, 2, 999));
            return withClose(run);
        case CODE_LINE_HEIGHT: {
            const int width = Text_Geometry().width;
            int v = std::max(n, 1);
            if (width >= 1) v = std::min(v, width);
            run = head(5, RUN_LINE_HEIGHT);
            Text_AppendDigits2(run, v);
            return withClose(run);
        }
        case CODE_LETTER_SPACING:
            if ((n < -100 || n > 100) && Text_TestPlay()) {
                Text_Report(Msg_Translate("エラー：\\-の数値が-100～100の範囲を超えています"), Text_IntToString(n),
                            Text_Location());
            }
            run = head(3, RUN_LETTER_SPACING);
            run += static_cast<char>(std::clamp(n, -100, 100) + 120);
            return run;
        case CODE_SPEED:
            run = head(6, RUN_SPEED);
            Text_AppendDigits3(run, n <= 0 ? 65535 : std::min(n, 60000));
            return withClose(run);
        case CODE_LINE_GAP:
            run = head(4, RUN_LINE_GAP);
            Text_AppendDigits2(run, static_cast<int>(std::clamp<int64_t>(wide + 1000, 0, 2000)));
            return run;
        case CODE_ICON:
        case CODE_ICON_SHARP:
            run = head(5, kind == CODE_ICON ? RUN_ICON : RUN_ICON_SHARP);
            Text_AppendDigits3(run, std::clamp(n, 0, 9999));
            return run;
        case CODE_MOVE_X: case CODE_MOVE_Y: case CODE_SET_X: case CODE_SET_Y: case CODE_LINE_START_X:
        case CODE_FONT_GROW: {
            const uint8_t command = kind == CODE_MOVE_X ? RUN_MOVE_X : kind == CODE_MOVE_Y ? RUN_MOVE_Y
                                    : kind == CODE_SET_X ? RUN_SET_X : kind == CODE_SET_Y ? RUN_SET_Y
                                    : kind == CODE_LINE_START_X ? RUN_LINE_START_X : RUN_FONT_GROW;
            run = head(5, command);
            Text_AppendDigits2(run, static_cast<int>(std::clamp<int64_t>(wide + 5000, 0, 10000)));
            return withClose(run);
        }
        case CODE_EDGE_COLOUR:
        case CODE_SHADOW_COLOUR:
            run = head(5, kind == CODE_EDGE_COLOUR ? RUN_EDGE_COLOUR : RUN_SHADOW_COLOUR);
            Text_AppendDigits3(run, std::clamp(n, -1, 9999) + 1);
            return run;
        case CODE_EDGE_WIDTH:
            run = head(5, RUN_EDGE_WIDTH);
            Text_AppendDigits2(run, std::clamp(n, 1, 5));
            return withClose(run);
        case CODE_ICON_SIZE:
            run = head(5, RUN_ICON_SIZE);
            Text_AppendDigits3(run, std::clamp(n, 0, 999));
            return run;
        default: return run;
    }
}

// Codes without a number: how many bytes they take and the command of their run.
bool PlainCode(int32_t kind, size_t* bytes, uint8_t* command) {
    struct Row { int32_t kind; size_t bytes; uint8_t command; };
    static constexpr Row kRows[] = {
        {CODE_ESCAPED_BACKSLASH, 2, RUN_BACKSLASH}, {CODE_LONE_BACKSLASH, 1, RUN_BACKSLASH},
        {CODE_EDGE_ON, 2, RUN_EDGE_ON}, {CODE_EDGE_OFF, 2, RUN_EDGE_OFF}, {CODE_RUBY, 3, RUN_RUBY},
        {CODE_REVEAL_FOLLOW_ON, 2, RUN_REVEAL_FOLLOW_ON}, {CODE_REVEAL_FOLLOW_OFF, 2, RUN_REVEAL_FOLLOW_OFF},
        {CODE_WAIT, 2, RUN_WAIT}, {CODE_KEY_WAIT, 2, RUN_KEY_WAIT}, {CODE_AUTO_CLOSE, 2, RUN_AUTO_CLOSE},
        {CODE_ALIGN_LEFT, 3, RUN_ALIGN_LEFT}, {CODE_ALIGN_CENTRE, 3, RUN_ALIGN_CENTRE},
        {CODE_ALIGN_RIGHT, 3, RUN_ALIGN_RIGHT}, {CODE_IMAGE, 5, RUN_IMAGE},
        {CODE_ANTIALIAS_ON, 3, RUN_ANTIALIAS_ON}, {CODE_ANTIALIAS_OFF, 3, RUN_ANTIALIAS_OFF},
        {CODE_IMAGE_SHARP, 6, RUN_IMAGE_SHARP}, {CODE_SHADOW_ON, 4, RUN_SHADOW_ON},
        {CODE_SHADOW_OFF, 4, RUN_SHADOW_OFF},
    };
    for (const Row& row : kRows) {
        if (row.kind != kind) continue;
        *bytes = row.bytes;
        *command = row.command;
        return true;
    }
    return false;
}

void TakeAtLine(std::string& text) {
    const size_t lf = text.find('\n');
    if (lf == std::string::npos) {
        text.clear();
        return;
    }
    int32_t number = 0;
    if (lf - 1 >= 10) {
        Text_Report(Msg_Translate("＠後に数字だけでなく、文字が入っている可能性があります"), "", "");
    } else {
        number = Text_ParseNumber(text.substr(1, lf - 1), 0);
    }
    g_Variables.WriteInt(9'000'000, number);
    text.erase(0, lf + 1);
}

}  // namespace

std::string Text_ExpandCodes(int32_t eventId, int32_t commonEventId, int32_t mapId, bool valueOnly, bool wrap,
                             const std::string* prefix, const std::string* suffix, bool allowAtLine,
                             std::string text) {
    if (allowAtLine && !text.empty() && text[0] == '@') TakeAtLine(text);
    if (wrap) {
        if (prefix != nullptr) text.insert(0, *prefix);
        if (suffix != nullptr) text += *suffix;
    }
    // Each pass scans the text afresh and handles its codes from the last to
    // the first, so a code nested in the brackets of an earlier one is
    // expanded first. The text is rebuilt once a pass, from its end.
    int passes = 1;
    bool cut = false;
    std::vector<int32_t> kinds, positions;
    for (int pass = 0; pass < passes; ++pass) {
        kinds.clear();
        positions.clear();
        Text_ScanCodes(text, kinds, positions, valueOnly);
        if (kinds.empty()) break;
        ExpandTail tail;
        size_t end = text.size();
        for (size_t i = kinds.size(); i-- > 0;) {
            const int32_t kind = kinds[i];
            const size_t p = std::min(static_cast<size_t>(positions[i]), end);
            tail.PushFront(std::string_view(text).substr(p, end - p));
            end = p;
            cut = tail.KeepFront(TEXT_EXPAND_LIMIT) || cut;
            if (tail.Size() == 0) continue;
            if (kind >= CODE_USER_DB && kind <= CODE_SYSTEM_DB) {
                if (ExpandDatabaseCode(tail, kind)) passes = 2;
                continue;
            }
            if (kind == CODE_CR) {
                tail.DropFront(1);
                continue;
            }
            size_t bytes = 0;
            uint8_t command = 0;
            if (PlainCode(kind, &bytes, &command)) {
                tail.DropFront(bytes);
                tail.PushFront(Text_PlainRun(command));
                continue;
            }
            const int32_t n = tail.ParseNumber(NumberedPrefix(kind));
            size_t e = tail.Find(']', 0);
            if (e == std::string::npos) {
                ReportMissingBracket(kind);
                e = 1;
            }
            const bool isValue = (kind >= CODE_VAR && kind <= CODE_SYS_STRING) || kind == CODE_PICTURE_TEXT;
            const std::string value =
                isValue ? ValueText(kind, n, eventId, commonEventId, mapId) : FormatRun(kind, n);
            tail.DropFront(e + 1);
            tail.PushFront(value.size() > TEXT_EXPAND_LIMIT ? std::string_view(value).substr(0, TEXT_EXPAND_LIMIT)
                                                            : std::string_view(value));
        }
        tail.PushFront(std::string_view(text).substr(0, end));
        cut = tail.KeepFront(TEXT_EXPAND_LIMIT) || cut;
        text = tail.Text();
        if (text.size() > TEXT_EXPAND_LIMIT) {
            text.resize(TEXT_EXPAND_LIMIT);
            cut = true;
        }
    }
    if (cut) {
        Text_Report(Fmt_Format(Msg_Translate("エラー：文字列の展開結果が長すぎるため、%dバイトで切り詰めました"),
                               static_cast<int>(TEXT_EXPAND_LIMIT)),
                    Text_Location(), "");
    }
    return text;
}
