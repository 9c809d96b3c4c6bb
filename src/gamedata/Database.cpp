/*
 * Holds the three global databases and the row operations scripts run on them. When rows are made
 * or resized, ShapeRow gives each row the table's count of number and text cells, and gives new
 * rows the type's initial values. ChargeRows then bills the script work meter for the rows made
 * and the rows shaped. Each change in a table's row count bumps a layout generation, which
 * DBCellLink checks before reusing a cached cell address. Insert and remove on the variable
 * database keep each type's data-name list in step with its rows.
 */
#include "gamedata/Database.h"

#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "gamedata/DatabaseReport.h"
#include "platform/FileWorkRates.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"

DataBase g_UserDB;
DataBase g_VariableDB;
DataBase g_SystemDB;

int g_DbFormatVersion = 0xC1;
int g_DbReadErrors = 0;
int g_DBUseSaveBuffer = 0;

std::vector<std::vector<int>> g_VariableDbItemKinds;
std::vector<std::vector<int>> g_VariableDbInitialValues;
std::vector<int> g_VariableDbFileDataCounts;

namespace {
// Starts at 1 and only grows, so a link built with generation 0 looks its cell up on its first
// Get.
uint64_t g_layoutGeneration = 1;

void ReportMissingType(int type) {
    DB_Report(Fmt_Format(Msg_Translate("このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい"),
                         type),
              DB_ScriptPosition(), "");
}

// The cells of a table's row, counted once for all the rows a change shapes.
struct RowShape {
    size_t ints;
    size_t strings;
    explicit RowShape(const DBTable& table)
        : ints(static_cast<size_t>(table.NumberItemCount())), strings(static_cast<size_t>(table.StringItemCount())) {}
};

// What a script's command draws from the frame's meter for `made` fresh rows
// of a table (a CSV import adds up to 10,000 in one command), each with its
// cells, and `shaped` rows already there looked at.
void ChargeRows(const RowShape& shape, uint64_t made, uint64_t shaped) {
    // For example, 3 number items and 2 text items give 12 bytes plus two string objects per made
    // row. Shaped rows pay a flat rate each.
    const uint64_t cellBytes = shape.ints * sizeof(int32_t) + shape.strings * sizeof(std::string);
    ScriptWork_Charge(made * (FILE_WORK_ROW_UNITS + cellBytes * FILE_WORK_CELL_UNITS_PER_BYTE) +
                      shaped * FILE_WORK_ROW_SHAPED_UNITS);
}

// Gives a row its item shape and, when fresh, the items' initial values.
void ShapeRow(const DBTable& table, const RowShape& shape, const DBType* def, DBRecord& row, bool fresh) {
    row.ints.resize(shape.ints, 0);
    row.strings.resize(shape.strings);
    if (!fresh)
        return;
    // The initial value is picked by item position j, and the cell by the code's k. Codes {2000,
    // 1000, 1001} with initial values {0, 5, 7} give ints[0] = 5 and ints[1] = 7. Codes outside
    // the number range are skipped, and so are codes whose k lies past the row's cells.
    for (size_t j = 0; j < table.itemCodes.size(); ++j) {
        const int code = table.itemCodes[j];
        if (code < 1000 || code > 1999)
            continue;
        const size_t k = static_cast<size_t>(code - 1000);
        if (k >= row.ints.size())
            continue;
        row.ints[k] = def && j < def->itemInitialValues.size() ? def->itemInitialValues[j] : 0;
    }
}
}  // namespace

int DBTable::NumberItemCount() const {
    return static_cast<int>(std::count_if(itemCodes.begin(), itemCodes.end(),
                                          [](int c) { return c >= 1000 && c <= 1999; }));
}

int DBTable::StringItemCount() const {
    return static_cast<int>(std::count_if(itemCodes.begin(), itemCodes.end(),
                                          [](int c) { return c >= 2000 && c <= 2999; }));
}

// Resets the shared version and save-stream flags and makes every cell link look its address up
// again.
DataBase::DataBase() {
    g_DbFormatVersion = 0xC1;
    g_DBUseSaveBuffer = 0;
    DB_NoteLayoutChange();
}

int DataBase::DB_GetDataCount(int type) const {
    if (type < 0 || type >= static_cast<int>(tables.size()))
        return -1;
    return static_cast<int>(tables[type].rows.size());
}

int DataBase::DB_GetItemCount(int type) const {
    if (type < 0 || type >= static_cast<int>(tables.size()))
        return -1;
    return static_cast<int>(tables[type].itemCodes.size());
}

void DataBase::DB_EnsureDataCount(int type, int count) {
    if (type < 0 || type >= static_cast<int>(tables.size())) {
        ReportMissingType(type);
        return;
    }
    // A negative count is treated as 0. Rows below the old count n are only reshaped, and later
    // rows are fresh. With n = 5 and count 8, three rows take initial values and five are charged
    // as shaped.
    if (count < 0)
        count = 0;
    DBTable& table = tables[type];
    const DBType* def = type < static_cast<int>(types.size()) ? &types[type] : nullptr;
    const size_t n = table.rows.size();
    const size_t want = static_cast<size_t>(count);
    table.rows.resize(want);
    if (type < static_cast<int>(types.size()))
        types[type].dataNames.resize(want);
    const RowShape shape(table);
    for (size_t r = 0; r < want; ++r)
        ShapeRow(table, shape, def, table.rows[r], r >= n);
    ChargeRows(shape, want > n ? want - n : 0, std::min(want, n));
    if (want != n)
        DB_NoteLayoutChange();
}

std::string DataBase::DisplayName() const {
    switch (kind) {
    case DB_KIND_USER: return Msg_Translate("ユーザDB");
    case DB_KIND_VARIABLE: return Msg_Translate("可変DB");
    case DB_KIND_SYSTEM: return Msg_Translate("システムDB");
    default: return "Error DB";
    }
}

// Clears the row and then writes the initial values again. The row count is unchanged, so no
// layout change is noted. A data number past the rows does nothing, and so does a negative type
// with a non-negative data number.
void DB_InitVariableData(int type, int data) {
    DataBase& db = g_VariableDB;
    if (type >= static_cast<int>(db.tables.size())) {
        DB_Report(Fmt_Format(Msg_Translate("DB初期化:初期化しようとしたタイプ番号%dがありません"), type),
                  DB_ScriptPosition(), "");
    } else if (type >= 0 && data >= 0 && data < static_cast<int>(db.tables[type].rows.size())) {
        DBTable& table = db.tables[type];
        DBRecord& row = table.rows[data];
        std::fill(row.ints.begin(), row.ints.end(), 0);
        std::fill(row.strings.begin(), row.strings.end(), std::string());
        const DBType* def = type < static_cast<int>(db.types.size()) ? &db.types[type] : nullptr;
        ShapeRow(table, RowShape(table), def, row, true);
        return;
    }
    if (data < 0)
        DB_Report(Fmt_Format(Msg_Translate("DB初期化:初期化しようとしたデータ番号 %d はマイナスです"), data),
                  DB_ScriptPosition(), "");
}

bool DB_InsertVariableData(int type, int position, int count) {
    DataBase& db = g_VariableDB;
    if (type < 0 || position < 0 || count < 0)
        return false;
    if (type >= static_cast<int>(db.tables.size())) {
        ReportMissingType(type);
        return false;
    }
    DBTable& table = db.tables[type];
    // The cap holds for the rows added up to the position too.
    const int64_t rowsBefore = std::max<int64_t>(static_cast<int64_t>(table.rows.size()), position);
    // For example, 10 rows, position 9,995 and count 10 give 9,995 + 10 > 10,000, so the insert is
    // refused before any row is made.
    if (rowsBefore + count > DB_MAX_INSERT_ROWS)
        return false;
    // A position past the end first pads the table with fresh rows up to it, so the block lands
    // right after them.
    if (position >= static_cast<int>(table.rows.size()))
        db.DB_EnsureDataCount(type, position);
    const DBType* def = type < static_cast<int>(db.types.size()) ? &db.types[type] : nullptr;
    DBRecord fresh;
    const RowShape shape(table);
    ShapeRow(table, shape, def, fresh, true);
    table.rows.insert(table.rows.begin() + position, static_cast<size_t>(count), fresh);
    ChargeRows(shape, static_cast<uint64_t>(count), table.rows.size() - static_cast<size_t>(position + count));
    if (type < static_cast<int>(db.types.size())) {
        auto& names = db.types[type].dataNames;
        // The names list can be shorter than the rows, so it is padded up to position to keep the
        // insert index valid.
        if (names.size() < static_cast<size_t>(position))
            names.resize(static_cast<size_t>(position));
        names.insert(names.begin() + position, static_cast<size_t>(count), std::string());
    }
    DB_NoteLayoutChange();
    return true;
}

int DB_RemoveVariableData(int type, int position, int count) {
    DataBase& db = g_VariableDB;
    if (type < 0 || type >= static_cast<int>(db.tables.size()) || position < 0 || count <= 0)
        return 0;
    auto& rows = db.tables[type].rows;
    if (position >= static_cast<int>(rows.size()))
        return 0;
    // Clips the count to the rows there. With 5 rows, position 3 and count 10, two rows are
    // removed.
    const int n = static_cast<int>(std::min<int64_t>(count, static_cast<int64_t>(rows.size()) - position));
    rows.erase(rows.begin() + position, rows.begin() + position + n);
    if (type < static_cast<int>(db.types.size())) {
        auto& names = db.types[type].dataNames;
        if (position < static_cast<int>(names.size())) {
            // The names list can end earlier than the rows, so its erase is clipped on its own.
            const int m = std::min(n, static_cast<int>(names.size()) - position);
            names.erase(names.begin() + position, names.begin() + position + m);
        }
    }
    DB_NoteLayoutChange();
    return n;
}

void DB_NoteLayoutChange() {
    ++g_layoutGeneration;
}

uint64_t DB_LayoutGeneration() {
    return g_layoutGeneration;
}

int32_t* DBCellLink::Get() {
    if (!db_)
        return nullptr;
    // The address is looked up only when the generation has moved. A null result is kept until the
    // next layout change.
    if (generation_ != g_layoutGeneration) {
        cached_ = db_->DB_GetIntCellPtr(type_, data_, item_);
        generation_ = g_layoutGeneration;
    }
    return cached_;
}
