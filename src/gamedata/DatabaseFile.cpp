#include <algorithm>
#include <utility>

#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "data/Descramble.h"
#include "data/ReadBudget.h"
#include "gamedata/DataFolders.h"
#include "gamedata/DataReader.h"
#include "gamedata/Database.h"
#include "gamedata/GamedataLoad.h"
#include "platform/Format.h"

// The .dat (item codes and rows) and .project (names and item settings) files of
// a database. Every count is checked against the bytes left and every item code
// against the row shapes before anything is kept: a damaged file is refused with
// its message box and the database stays empty.

const char* const DB_BASE_USER = "BasicData/DataBase";
const char* const DB_BASE_VARIABLE = "BasicData/CDataBase";
const char* const DB_BASE_SYSTEM = "BasicData/SysDataBase";

namespace {

constexpr uint8_t kVersionOldest = 0xC0;
constexpr uint8_t kVersionNewest = 0xC2;
constexpr size_t kMinTableBytes = 8;     // layout int and row count
constexpr size_t kMinTypeBytes = 16;     // name, two counts, memo

// A heap block of n elements of `each` bytes.
int64_t Block(size_t n, size_t each) { return Read_HeapBytes(static_cast<int64_t>(n * each)); }

// The memory of a default table (its one item code and one row of one text)
// and of a default type (its one-entry lists and the item setting bytes).
int64_t TableMemBytes() {
    static const int64_t bytes = [] {
        const DBTable d;
        return static_cast<int64_t>(sizeof d) + Block(d.itemCodes.capacity(), sizeof(int32_t)) +
               Block(d.rows.capacity(), sizeof(DBRecord)) + Block(d.rows[0].strings.capacity(), sizeof(std::string));
    }();
    return bytes;
}

int64_t TypeMemBytes() {
    static const int64_t bytes = [] {
        const DBType d;
        return static_cast<int64_t>(sizeof d) + Block(d.dataNames.capacity(), sizeof(std::string)) +
               Block(d.itemNames.capacity(), sizeof(std::string)) + Block(d.itemSettingBytes.capacity(), 1) +
               Block(d.itemSettingTexts.capacity(), sizeof(std::string)) +
               Block(d.itemOptionTexts.capacity(), sizeof(d.itemOptionTexts[0])) +
               Block(d.itemOptionValues.capacity(), sizeof(d.itemOptionValues[0])) +
               Block(d.itemInitialValues.capacity(), sizeof(int32_t));
    }();
    return bytes;
}

bool IsVersionByte(uint8_t b) {
    return b >= kVersionOldest && b <= kVersionNewest;
}

void ShowMissing(const std::string& path) {
    Data_MessageBox(Fmt_Format(Msg_Translate("データベースファイル読み込みに失敗、強制終了します。\n\r\n\r%s\r\nのファイルがあるか確認してください"),
                               path.c_str()),
                    Msg_Translate("読み込みエラー"));
    DataFile_EndProgram(1);
}

// A file refused on its budget is named as too large; any other as damaged.
void ShowDamaged(const std::string& baseName, const std::string& path) {
    if (Gamedata_BudgetRefused()) {
        Gamedata_ShowTooLarge(path);
        return;
    }
    Data_MessageBox(Fmt_Format(Msg_Translate("データベースファイル\n%sが\n破損しているか、バージョンが古い可能性があります。"),
                               baseName.c_str()),
                    "MsgBox");
}

// Item codes must be 1000..1000+NI-1 and 2000..2000+NS-1, each exactly once, so
// that every code names a slot that every row has.
bool CodesFitRows(const std::vector<int32_t>& codes) {
    std::vector<bool> seenInt(codes.size(), false), seenString(codes.size(), false);
    for (int32_t code : codes) {
        std::vector<bool>* seen = nullptr;
        int32_t k = 0;
        if (code >= 1000 && code <= 1999) {
            seen = &seenInt;
            k = code - 1000;
        } else if (code >= 2000 && code <= 2999) {
            seen = &seenString;
            k = code - 2000;
        } else {
            return false;
        }
        if (k >= static_cast<int32_t>(codes.size()) || (*seen)[k])
            return false;
        (*seen)[k] = true;
    }
    const auto ni = std::count(seenInt.begin(), seenInt.end(), true);
    const auto ns = std::count(seenString.begin(), seenString.end(), true);
    // Every slot below the counts is taken: no gaps.
    return std::all_of(seenInt.begin(), seenInt.begin() + ni, [](bool b) { return b; }) &&
           std::all_of(seenString.begin(), seenString.begin() + ns, [](bool b) { return b; });
}

bool ReadTable(DataReader& in, DBTable& table) {
    const int32_t a = in.ReadInt();
    int32_t n = a;
    table.layoutCode = -2;
    table.nameRule = 0;
    if (a < -1) {
        table.layoutCode = a;
        table.nameRule = in.ReadInt();
        n = in.ReadInt();
    } else if (a == -1) {
        table.layoutCode = -1;
        n = in.ReadInt();
    }
    if (in.Failed() || n < 0 || n > DB_MAX_ITEMS || !in.CountFits(n, 4) || !Gamedata_TakeList(in, n, sizeof(int32_t)))
        return false;
    table.itemCodes.resize(static_cast<size_t>(n));
    for (int32_t& code : table.itemCodes)
        code = in.ReadInt();
    if (in.Failed() || !CodesFitRows(table.itemCodes))
        return false;
    const size_t ni = static_cast<size_t>(table.NumberItemCount());
    const size_t ns = static_cast<size_t>(table.StringItemCount());
    const int32_t rowCount = in.ReadCount(std::max<size_t>(1, 4 * (ni + ns)));
    // A row of no items takes no byte of the file: what rows build is charged
    // before they are made, each row with the blocks of its cells.
    const int64_t rowBytes = static_cast<int64_t>(sizeof(DBRecord)) + Block(ni, sizeof(int32_t)) +
                             Block(ns, sizeof(std::string));
    if (in.Failed() || !Gamedata_TakeMemory(in, rowCount, rowBytes))
        return false;
    // Rows are made with exactly their cells: a row of no text holds no block.
    DBRecord blank;
    blank.strings.clear();
    blank.strings.shrink_to_fit();
    table.rows.assign(static_cast<size_t>(rowCount), blank);
    for (DBRecord& row : table.rows) {
        row.ints.resize(ni);
        for (int32_t& v : row.ints)
            v = in.ReadInt();
        row.strings.resize(ns);
        for (std::string& s : row.strings)
            s = Gamedata_ReadText(in);
        if (in.Failed())
            return false;
    }
    return true;
}

// A group count k of a definition record: at most the item count (and limit).
int32_t ReadGroupCount(DataReader& in, int32_t itemCount, int32_t limit, size_t minItemBytes) {
    const int32_t k = in.ReadCount(minItemBytes);
    if (k > itemCount || k > limit)
        in.Fail();
    return in.Failed() ? 0 : k;
}

bool ReadType(DataReader& in, bool withItemSettings, DBType& type) {
    type.name = Gamedata_ReadText(in);
    const int32_t n = in.ReadCount(4);
    if (in.Failed() || n > DB_MAX_ITEMS || !Gamedata_TakeList(in, n, sizeof(std::string)))
        return false;
    type.itemNames.resize(static_cast<size_t>(n));
    for (std::string& s : type.itemNames)
        s = Gamedata_ReadText(in);
    const int32_t m = in.ReadCount(4);
    if (!Gamedata_TakeList(in, m, sizeof(std::string)))
        return false;
    type.dataNames.resize(static_cast<size_t>(m));
    for (std::string& s : type.dataNames)
        s = Gamedata_ReadText(in);
    if (in.Failed())
        return false;
    const size_t items = static_cast<size_t>(n);
    // The four lists of item settings, one entry an item.
    const int64_t settingBytes = Block(items, sizeof(std::string)) + Block(items, sizeof(type.itemOptionTexts[0])) +
                                 Block(items, sizeof(type.itemOptionValues[0])) + Block(items, sizeof(int32_t));
    if (!Gamedata_TakeMemory(in, 1, settingBytes))
        return false;
    type.itemSettingTexts.resize(items);
    type.itemOptionTexts.resize(items);
    type.itemOptionValues.resize(items);
    type.itemInitialValues.resize(items);
    type.memo = Gamedata_ReadText(in);
    if (!withItemSettings)
        return !in.Failed();

    int32_t k = ReadGroupCount(in, n, DB_MAX_ITEMS, 1);
    in.ReadBytes(type.itemSettingBytes.data(), static_cast<size_t>(k));
    k = ReadGroupCount(in, n, DB_MAX_ITEMS, 4);
    for (int32_t i = 0; i < k; ++i)
        type.itemSettingTexts[i] = Gamedata_ReadText(in);
    k = ReadGroupCount(in, n, DB_MAX_ITEMS, 4);
    for (int32_t i = 0; i < k && !in.Failed(); ++i) {
        const int32_t c = in.ReadCount(4);
        if (!Gamedata_TakeList(in, c, sizeof(std::string)))
            return false;
        type.itemOptionTexts[i].resize(static_cast<size_t>(c));
        for (std::string& s : type.itemOptionTexts[i])
            s = Gamedata_ReadText(in);
    }
    k = ReadGroupCount(in, n, DB_MAX_ITEMS, 4);
    for (int32_t i = 0; i < k && !in.Failed(); ++i) {
        const int32_t c = in.ReadCount(4);
        if (!Gamedata_TakeList(in, c, sizeof(int32_t)))
            return false;
        type.itemOptionValues[i].resize(static_cast<size_t>(c));
        for (int32_t& v : type.itemOptionValues[i])
            v = in.ReadInt();
    }
    k = ReadGroupCount(in, n, DB_MAX_ITEMS, 4);
    for (int32_t i = 0; i < k; ++i)
        type.itemInitialValues[i] = in.ReadInt();
    return !in.Failed();
}

// Parses the .dat now in g_DataReader. False when damaged.
bool ParseDataFile(const std::string& path, DataBase& db, GamedataHold hold) {
    DataReader& in = g_DataReader;
    Gamedata_BudgetScope budget(in.Size(), hold);
    DataHeader10 header;
    if (!Data_ReadHeader10(in, 'M', header))
        return false;
    if (!header.plain) {
        DataFile_Descramble(in.MutableBuffer(), DATA_HEADER10_SIZE, in.Size(), 3, header.seeds,
                            DESCRAMBLE_NONE, nullptr, path);
    }
    g_DbFormatVersion = kVersionOldest;
    const uint8_t version = in.ReadByte();
    if (in.Failed() || !IsVersionByte(version))
        return false;
    g_DbFormatVersion = version;
    db.fileFormatVersion = version;
    db.fileStringsUtf8 = header.utf8 ? 1 : 0;

    const int32_t tableCount = in.ReadCount(kMinTableBytes);
    if (!Gamedata_TakeMemory(in, tableCount, TableMemBytes()))
        return false;
    std::vector<DBTable> tables(static_cast<size_t>(tableCount));
    for (DBTable& table : tables)
        if (!ReadTable(in, table))
            return false;
    const uint8_t closing = in.ReadByte();
    if (in.Failed() || !IsVersionByte(closing))
        return false;
    if (header.HasSeeds()) {
        uint8_t check = header.check;
        const uint8_t noSeeds[3] = {0, 0, 0};
        if (!DataFile_Descramble(in.MutableBuffer(), DATA_HEADER10_SIZE, in.Pos(), 0, noSeeds,
                                 DESCRAMBLE_VERIFY, &check, path))
            return false;
    }
    db.tables = std::move(tables);
    budget.Keep();
    return true;
}

bool ParseProjectFile(DataBase& db, GamedataHold hold) {
    DataReader& in = g_DataReader;
    Gamedata_BudgetScope budget(in.Size(), hold);
    in.SetStringsUtf8(db.fileStringsUtf8 != 0);
    in.SetLocale(nullptr);
    const bool withItemSettings = g_DbFormatVersion != kVersionOldest;
    const int32_t typeCount = in.ReadCount(kMinTypeBytes);
    // A definition for every table and a table for every definition: the name
    // operations and the recorded file state rely on both lists being alike.
    if (in.Failed() || typeCount != static_cast<int32_t>(db.tables.size()) ||
        !Gamedata_TakeMemory(in, typeCount, TypeMemBytes()))
        return false;
    std::vector<DBType> types(static_cast<size_t>(typeCount));
    for (DBType& type : types)
        if (!ReadType(in, withItemSettings, type))
            return false;
    // Each row keeps a name, also when the two files disagree on the row count.
    for (size_t t = 0; t < types.size(); ++t) {
        const size_t rows = db.tables[t].rows.size();
        if (rows > types[t].dataNames.size() && !Gamedata_TakeList(in, static_cast<int64_t>(rows), sizeof(std::string)))
            return false;
        types[t].dataNames.resize(rows);
    }
    db.types = std::move(types);
    budget.Keep();
    return true;
}

// Who holds what the two files of a live database build: by its kind.
std::pair<GamedataHold, GamedataHold> HoldsOf(const DataBase& db) {
    switch (db.kind) {
        case DB_KIND_SYSTEM: return {GD_HOLD_SYSTEM_DB, GD_HOLD_SYSTEM_DB_PROJECT};
        case DB_KIND_USER: return {GD_HOLD_USER_DB, GD_HOLD_USER_DB_PROJECT};
        default: return {GD_HOLD_VARIABLE_DB, GD_HOLD_VARIABLE_DB_PROJECT};
    }
}

void RecordVariableFileState(const DataBase& db) {
    g_VariableDbItemKinds.clear();
    g_VariableDbInitialValues.clear();
    g_VariableDbFileDataCounts.clear();
    for (size_t i = 0; i < db.tables.size(); ++i) {
        const DBTable& table = db.tables[i];
        g_VariableDbFileDataCounts.push_back(static_cast<int>(table.rows.size()));
        std::vector<int> kinds, initial;
        const std::vector<int32_t>* values = i < db.types.size() ? &db.types[i].itemInitialValues : nullptr;
        for (size_t j = 0; j < table.itemCodes.size(); ++j) {
            kinds.push_back(table.itemCodes[j] / 1000);
            initial.push_back(values && j < values->size() ? (*values)[j] : 0);
        }
        g_VariableDbItemKinds.push_back(std::move(kinds));
        g_VariableDbInitialValues.push_back(std::move(initial));
    }
}

}  // namespace

int DB_LoadFile(DataBase& db, const std::string& baseName) {
    // Callers hand a fresh database: what the one of that kind held is gone.
    const auto [dataHold, projectHold] = HoldsOf(db);
    Gamedata_Release(dataHold);
    Gamedata_Release(projectHold);
    const std::string dataPath = g_DataDirName + baseName + ".dat";
    const DataLoadResult dataRead = Data_LoadFile(dataPath, DATA_MAX_DATABASE_BYTES);
    if (dataRead == DATA_MISSING) {
        ShowMissing(dataPath);
        return 0;
    }
    // A file too large to be a database is damaged: parsed as nothing.
    const bool dataOk = dataRead == DATA_LOADED && ParseDataFile(dataPath, db, dataHold);
    Data_FreeBuffer();
    if (!dataOk) {
        db.tables.clear();
        Gamedata_Release(dataHold);
        ShowDamaged(baseName, dataPath);
        return 0;
    }

    const std::string projectPath = g_DataDirName + baseName + ".project";
    const DataLoadResult projectRead = Data_LoadFile(projectPath, DATA_MAX_DATABASE_BYTES);
    if (projectRead == DATA_MISSING) {
        db.tables.clear();
        Gamedata_Release(dataHold);
        ShowMissing(projectPath);
        return 0;
    }
    const bool projectOk = projectRead == DATA_LOADED && ParseProjectFile(db, projectHold);
    Data_FreeBuffer();
    if (!projectOk) {
        db.tables.clear();
        db.types.clear();
        Gamedata_Release(dataHold);
        ShowDamaged(baseName, projectPath);
    }
    DB_NoteLayoutChange();
    return projectOk ? 1 : 0;
}

int DB_LoadDefinitions(DataBase& db, const std::string& baseName, int formatVersion, int stringsUtf8) {
    const std::string projectPath = g_DataDirName + baseName + ".project";
    const DataLoadResult projectRead = Data_LoadFile(projectPath, DATA_MAX_DATABASE_BYTES);
    if (projectRead == DATA_MISSING) {
        ShowMissing(projectPath);
        return 0;
    }
    DataReader& in = g_DataReader;
    // A save's own database: not the game's data, but built beside it.
    const Gamedata_BudgetScope budget(in.Size(), GD_HOLD_NONE);
    in.SetStringsUtf8(stringsUtf8 != 0);
    in.SetLocale(nullptr);
    const int32_t typeCount = in.ReadCount(kMinTypeBytes);
    bool ok = !in.Failed() && Gamedata_TakeMemory(in, typeCount, TypeMemBytes());
    std::vector<DBType> types(ok ? static_cast<size_t>(typeCount) : 0);
    for (DBType& type : types)
        if (ok)
            ok = ReadType(in, formatVersion != kVersionOldest, type);
    Data_FreeBuffer();
    if (!ok) {
        ShowDamaged(baseName, projectPath);
        return 0;
    }
    db.types = std::move(types);
    return 1;
}

void DB_LoadAll(bool keepVariable) {
    g_SystemDB = DataBase();
    g_UserDB = DataBase();
    g_UserDB.kind = DB_KIND_USER;
    g_SystemDB.kind = DB_KIND_SYSTEM;
    DB_LoadFile(g_SystemDB, DB_BASE_SYSTEM);
    DB_LoadFile(g_UserDB, DB_BASE_USER);

    // Slots for sounds played by file name at the end of the three sound lists.
    for (int type = 1; type <= 3; ++type)
        g_SystemDB.DB_EnsureDataCount(type, g_SystemDB.DB_GetDataCount(type) + 10);

    if (!keepVariable) {
        g_VariableDB = DataBase();
        g_VariableDB.kind = DB_KIND_VARIABLE;
        DB_LoadFile(g_VariableDB, DB_BASE_VARIABLE);
        RecordVariableFileState(g_VariableDB);
    }
}
