#include <type_traits>

#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseReport.h"
#include "platform/FileWorkRates.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"

// Cell reads and writes by type, data and item number, and the display names.
// Every number is checked before it is used; nothing outside the data is read
// or written, whatever a script or a file asks for.

namespace {

constexpr int kNameDepthLimit = 50;

enum CellCheck { CELL_OK, CELL_EMPTY_DB, CELL_NO_TYPE, CELL_NO_DATA, CELL_NO_ITEM };

CellCheck CheckCell(const DataBase& db, int type, int data, int item) {
    if (db.kind == DB_KIND_VARIABLE && db.tables.empty())
        return CELL_EMPTY_DB;
    if (type < 0 || type >= static_cast<int>(db.tables.size()))
        return CELL_NO_TYPE;
    const DBTable& table = db.tables[type];
    if (data < 0 || data >= static_cast<int>(table.rows.size()))
        return CELL_NO_DATA;
    if (item < 0 || item >= static_cast<int>(table.itemCodes.size()))
        return CELL_NO_ITEM;
    return CELL_OK;
}

// Reports a failed check and raises the read-error flag.
void ReportCell(const DataBase& db, CellCheck check, int type, int data, int item) {
    const std::string position = DB_ScriptPosition();
    switch (check) {
    case CELL_OK:
        return;
    case CELL_EMPTY_DB:
        DB_Report(Msg_Translate("【DBアクセスエラー】 対象のセーブデータ内に可変DBが存在しません！"),
                  Msg_Translate("※Tips:「セーブデータへの書き込み」機能で無から作成したセーブデータには可変DBが保存されません"),
                  position);
        break;
    case CELL_NO_TYPE:
        DB_Report(Fmt_Format(Msg_Translate("【%s】エラー：存在しないタイプ番号 %d を読みに行っています"),
                             db.DisplayName().c_str(), type),
                  position, "");
        break;
    case CELL_NO_DATA:
        DB_Report(Fmt_Format(Msg_Translate("【%s】エラー：タイプ %d に存在しないデータ番号 %d を読みに行っています"),
                             db.DisplayName().c_str(), type, data),
                  position, "");
        break;
    case CELL_NO_ITEM:
        DB_Report(Msg_Translate("エラー：存在しない内容番号を読みに行っています"),
                  Fmt_Format(Msg_Translate("【%s】タイプ %d データ番号%d 項目%d(Max%d種)"),
                             db.DisplayName().c_str(), type, data, item,
                             static_cast<int>(db.tables[type].itemCodes.size())),
                  position);
        break;
    }
    g_DbReadErrors = 1;
}

// The int or string slot of an item, or null for the other kind (or a code
// that does not fit the row, which the loader refuses anyway).
int32_t* IntSlot(DBTable& table, int data, int item) {
    const int code = table.itemCodes[item];
    if (code < 1000 || code > 1999)
        return nullptr;
    std::vector<int32_t>& ints = table.rows[data].ints;
    const size_t k = static_cast<size_t>(code - 1000);
    return k < ints.size() ? &ints[k] : nullptr;
}

std::string* StringSlot(DBTable& table, int data, int item) {
    const int code = table.itemCodes[item];
    if (code < 2000 || code > 2999)
        return nullptr;
    std::vector<std::string>& strings = table.rows[data].strings;
    const size_t k = static_cast<size_t>(code - 2000);
    return k < strings.size() ? &strings[k] : nullptr;
}

}  // namespace

int32_t* DataBase::DB_GetIntCellPtr(int type, int data, int item) {
    if (type < 0 || type >= static_cast<int>(tables.size()))
        return nullptr;
    DBTable& table = tables[type];
    if (data < 0 || data >= static_cast<int>(table.rows.size()))
        return nullptr;
    if (item < 0 || item >= static_cast<int>(table.itemCodes.size()))
        return nullptr;
    return IntSlot(table, data, item);
}

int32_t DataBase::DB_ReadInt(int type, int data, int item) {
    const CellCheck check = CheckCell(*this, type, data, item);
    if (check != CELL_OK) {
        ReportCell(*this, check, type, data, item);
        if (check == CELL_NO_DATA && type < static_cast<int>(types.size()) && item >= 0 &&
            item < static_cast<int>(tables[type].itemCodes.size())) {
            const auto& initial = types[type].itemInitialValues;
            if (item < static_cast<int>(initial.size()))
                return initial[item];
        }
        return 0;
    }
    const int32_t* slot = IntSlot(tables[type], data, item);
    return slot ? *slot : 0;
}

std::string DataBase::DB_ReadString(int type, int data, int item, std::string* copyTarget) {
    const CellCheck check = CheckCell(*this, type, data, item);
    if (check != CELL_OK) {
        ReportCell(*this, check, type, data, item);
        return DB_ERROR_TEXT;
    }
    const std::string* slot = StringSlot(tables[type], data, item);
    if (!slot)
        return DB_ERROR_TEXT;
    // A cell may hold megabytes: a script reading it in a loop is held by
    // the bytes each read copies (the new text lands in memory the process
    // holds; what keeping it grows is charged where it is kept).
    ScriptWork_Charge(FILE_WORK_CELL_CALL_UNITS + FileWork_CellCopyUnits(slot->size()) * (copyTarget ? 2 : 1));
    if (copyTarget)
        *copyTarget = *slot;
    return *slot;
}

// A row's texts stay where they are when the rows around them move.
static_assert(std::is_nothrow_move_constructible_v<DBRecord>);

const std::string* DataBase::DB_PeekString(int type, int data, int item) {
    const CellCheck check = CheckCell(*this, type, data, item);
    if (check != CELL_OK) {
        ReportCell(*this, check, type, data, item);
        return nullptr;
    }
    return StringSlot(tables[type], data, item);
}

bool DataBase::DB_WriteInt(int type, int data, int item, int32_t value) {
    const CellCheck check = CheckCell(*this, type, data, item);
    if (check == CELL_EMPTY_DB) {
        ReportCell(*this, check, type, data, item);
        return true;
    }
    if (check != CELL_OK)
        return false;  // callers lengthen the type first; anything else stays untouched
    int32_t* slot = IntSlot(tables[type], data, item);
    if (!slot)
        return false;
    *slot = value;
    return true;
}

// The text cell a write stores into; null when the write stores nothing
// (*result then tells what the write returns).
std::string* DataBase::TextCellToWrite(int type, int data, int item, bool* result) {
    const CellCheck check = CheckCell(*this, type, data, item);
    *result = check == CELL_EMPTY_DB;
    if (check == CELL_EMPTY_DB)
        ReportCell(*this, check, type, data, item);
    if (check != CELL_OK)
        return nullptr;
    std::string* slot = StringSlot(tables[type], data, item);
    *result = slot != nullptr;
    return slot;
}

bool DataBase::DB_WriteString(int type, int data, int item, std::string text) {
    bool result = false;
    std::string* slot = TextCellToWrite(type, data, item, &result);
    if (!slot)
        return result;
    // The bytes stored were made for the store (a copy of the script's text).
    ScriptWork_Charge(uint64_t{text.size()} * FILE_WORK_CELL_STORE_UNITS_PER_BYTE);
    // Swapped, not moved: a short text moved into a cell would keep the
    // cell's old memory however large (it is copied into it).
    slot->swap(text);
    return true;
}

bool DataBase::DB_AssignString(int type, int data, int item, std::string_view text) {
    bool result = false;
    std::string* slot = TextCellToWrite(type, data, item, &result);
    if (!slot)
        return result;
    // The cell's memory is written over where the text fits it and it is
    // not much larger: a loop storing texts of one size touches no fresh
    // memory, and no cell holds memory beyond twice its text (the bound on
    // all strings counts their texts). A text the cell has no room for lands
    // in new memory the cell keeps.
    const bool inPlace = slot->capacity() >= text.size() && slot->capacity() <= 2 * text.size() + 64;
    ScriptWork_Charge(FileWork_CellAssignUnits(text.size(), inPlace));
    if (inPlace) {
        slot->assign(text);
    } else {
        std::string fresh(text);
        slot->swap(fresh);
    }
    return true;
}

const std::string* DataBase::DB_PeekTypeName(int type) const {
    if (type < 0 || type >= static_cast<int>(types.size()))
        return nullptr;
    return &types[type].name;
}

std::string DataBase::DB_GetTypeName(int type) const {
    const std::string* name = DB_PeekTypeName(type);
    return name != nullptr ? *name : Msg_Translate("×NoData");
}

std::string DataBase::DB_GetItemName(int type, int item) const {
    if (type < 0 || type >= static_cast<int>(types.size()))
        return Msg_Translate("×NoData");
    const auto& names = types[type].itemNames;
    if (item < 0 || item >= static_cast<int>(names.size()))
        return Msg_Translate("×NoData");
    return names[item];
}

std::string DataBase::DB_GetDataName(int type, int data, int depth) const {
    std::string fallback;
    const std::string* name = DB_PeekDataName(type, data, &fallback, nullptr, depth);
    return name != nullptr ? *name : fallback;
}

const std::string* DataBase::DB_PeekDataName(int type, int data, std::string* fallback, const DataBase** from,
                                             int depth) const {
    fallback->clear();
    if (depth > kNameDepthLimit) {
        *fallback = Msg_Translate("×LoopError");
        return nullptr;
    }
    if (type < 0 || data < 0 || type >= static_cast<int>(types.size()) ||
        data >= static_cast<int>(types[type].dataNames.size())) {
        *fallback = Msg_Translate("×NoData");
        return nullptr;
    }
    const int rule = type < static_cast<int>(tables.size()) ? tables[type].nameRule : 0;
    if (from != nullptr)
        *from = this;
    if (rule == 0)
        return &types[type].dataNames[data];
    if (rule == 1) {
        const DBTable& table = tables[type];
        if (data >= static_cast<int>(table.rows.size()))
            return nullptr;
        const auto& strings = table.rows[data].strings;
        return strings.empty() ? nullptr : &strings[0];
    }
    if (rule == 2) {
        int source = type - 1;
        while (source >= 0 && source < static_cast<int>(tables.size()) && tables[source].nameRule == 2)
            --source;
        if (source < 0 || data >= static_cast<int>(types[source].dataNames.size())) {
            *fallback = Msg_Translate("×NoData");
            return nullptr;
        }
        return DB_PeekDataName(source, data, fallback, from, depth + 1);
    }
    const DataBase* target = nullptr;
    if (rule >= 10000 && rule <= 19999)
        target = systemDb;
    else if (rule >= 20000 && rule <= 29999)
        target = userDb;
    else if (rule >= 30000 && rule <= 39999)
        target = variableDb;
    else
        return nullptr;
    if (!target)
        return nullptr;
    const int t = rule % 10000;
    if (t < static_cast<int>(target->types.size()) &&
        data < static_cast<int>(target->types[t].dataNames.size()) &&
        !(t < static_cast<int>(target->tables.size()) && target->tables[t].nameRule == rule))
        return target->DB_PeekDataName(t, data, fallback, from, depth + 1);
    *fallback = Msg_Translate("×NoData");
    return nullptr;
}
