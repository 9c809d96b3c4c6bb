#include "save/SaveDatabase.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "data/ReadBudget.h"
#include "gamedata/Database.h"
#include "save/SaveStream.h"
#include "text/EncodedText.h"

namespace {

// The save texts of files older than this carry text codes in their older form.
constexpr int kCurrentCodesVersion = 125;
// -2, name rule, item count and row count: the least a table takes.
constexpr int64_t kMinTableBytes = 16;

// Every code names a slot that every row has: 1000 + k for the k-th number,
// 2000 + k for the k-th text, each once, without gaps.
bool CodesFitRows(const std::vector<int32_t>& codes) {
    std::vector<bool> seenInt(codes.size(), false), seenText(codes.size(), false);
    for (int32_t code : codes) {
        const bool isInt = code >= 1000 && code <= 1999;
        const bool isText = code >= 2000 && code <= 2999;
        if (!isInt && !isText) return false;
        const int32_t k = code - (isInt ? 1000 : 2000);
        std::vector<bool>& seen = isInt ? seenInt : seenText;
        if (k >= static_cast<int32_t>(codes.size()) || seen[k]) return false;
        seen[k] = true;
    }
    const auto ni = std::count(seenInt.begin(), seenInt.end(), true);
    const auto ns = std::count(seenText.begin(), seenText.end(), true);
    return std::all_of(seenInt.begin(), seenInt.begin() + ni, [](bool b) { return b; }) &&
           std::all_of(seenText.begin(), seenText.begin() + ns, [](bool b) { return b; });
}

// The least bytes a row of ni numbers and ns texts takes in a save, and what
// it takes in memory once read: the record, a heap block for its numbers and
// one for its texts (a fresh row holds one text even when the table has none),
// and the name every row is given once the database is read. The reader
// charges this and the writer counts it alike, so that no save is written
// that the reader would refuse.
int64_t RowMinBytes(int ni, int ns) { return 4 * int64_t{ni + ns}; }
int64_t RowMemBytes(int ni, int ns) {
    return static_cast<int64_t>(sizeof(DBRecord)) + Save_HeapBytes(4 * int64_t{ni}) +
           Save_HeapBytes(static_cast<int64_t>(sizeof(std::string)) * std::max(ns, 1)) +
           static_cast<int64_t>(sizeof(std::string));
}
constexpr int64_t kTableMemBytes = static_cast<int64_t>(sizeof(DBTable));

bool Damaged() {
    g_SaveOverrun = 1;
    return false;
}

// What the items the game's present definitions add to saved rows may take:
// the game's own variable database extended alike (it holds that many rows
// already), and room for as many bytes again as any file may build, for rows
// the game's scripts added. The file's own budget never pays for them: they
// are not the file's doing, and a save the player wrote must load back after
// the game gained items.
int64_t ExtensionBudget(size_t typeCount) {
    int64_t budget = READ_BUDGET_MAX_BYTES;
    for (size_t e = 0; e < typeCount && e < g_VariableDbFileDataCounts.size(); ++e) {
        const int64_t rows = std::max(0, g_VariableDbFileDataCounts[e]);
        const int64_t items = static_cast<int64_t>(std::min<size_t>(g_VariableDbItemKinds[e].size(), DB_MAX_ITEMS));
        const int64_t bytes = rows * items * static_cast<int64_t>(sizeof(std::string));
        budget = bytes > INT64_MAX - budget ? INT64_MAX : budget + bytes;
    }
    return budget;
}

}  // namespace

bool DBTable::Write() {
    layoutCode = -2;
    const int ni = NumberItemCount();
    const int ns = StringItemCount();
    Save_WriteInt(layoutCode);
    Save_WriteInt(nameRule);
    Save_WriteInt(static_cast<int32_t>(itemCodes.size()));
    for (int32_t code : itemCodes) Save_WriteInt(code);
    Save_WriteInt(static_cast<int32_t>(rows.size()));
    Save_CountWritten(static_cast<int64_t>(rows.size()), RowMemBytes(ni, ns));
    // Exactly NI numbers and NS texts per row, whatever the row holds, so the
    // reader always finds the shape the codes announce.
    for (const DBRecord& row : rows) {
        for (int k = 0; k < ni; ++k) Save_WriteInt(k < static_cast<int>(row.ints.size()) ? row.ints[k] : 0);
        for (int k = 0; k < ns; ++k)
            Save_WriteText(k < static_cast<int>(row.strings.size()) ? std::string_view(row.strings[k]) : "", 4);
    }
    return true;
}

bool DBTable::Read() {
    if (!g_DBUseSaveBuffer) return false;
    const int32_t a = Save_ReadInt();
    int32_t n = a;
    int32_t rule = 0;
    if (a < -1) {
        rule = Save_ReadInt();
        n = Save_ReadInt();
    } else if (a == -1) {
        n = Save_ReadInt();
    }
    if (g_SaveOverrun) return false;
    if (n < 0 || n > DB_MAX_ITEMS || int64_t{n} * 4 > Save_BytesLeft()) return Damaged();
    layoutCode = a < -1 ? a : (a == -1 ? -1 : -2);
    nameRule = rule;
    std::vector<int32_t> codes(static_cast<size_t>(n));
    for (int32_t& code : codes) code = Save_ReadInt();
    if (g_SaveOverrun) return false;
    if (!CodesFitRows(codes)) return Damaged();
    itemCodes = std::move(codes);
    const int ni = NumberItemCount();
    const int ns = StringItemCount();
    const int32_t rowCount = Save_ReadInt();
    if (g_SaveOverrun) return false;
    if (!Save_CountFits(rowCount, RowMinBytes(ni, ns), RowMemBytes(ni, ns))) return Damaged();
    rows.assign(static_cast<size_t>(rowCount), DBRecord());
    for (DBRecord& row : rows) {
        row.ints.assign(static_cast<size_t>(ni), 0);
        row.strings.assign(static_cast<size_t>(ns), std::string());
        for (int32_t& v : row.ints) v = Save_ReadInt();
        for (std::string& s : row.strings) {
            s = Save_ReadText(4);
            if (g_SaveVersion < kCurrentCodesVersion && !g_SaveOverrun) s = Text_UpgradeLegacyCodes(std::move(s));
        }
        if (g_SaveOverrun) return false;
    }
    return true;
}

void DB_WriteVariableDBToSave(DataBase& db) {
    g_DBUseSaveBuffer = 1;
    Save_WriteByte(SAVE_DB_MARKER);
    Save_WriteInt(static_cast<int32_t>(db.tables.size()));
    Save_CountWritten(static_cast<int64_t>(db.tables.size()), kTableMemBytes);
    for (DBTable& table : db.tables) table.Write();
    g_DBUseSaveBuffer = 0;
}

bool DB_LoadVariableDBFromSave(DataBase& db) {
    g_DBUseSaveBuffer = 1;
    Save_ReadByte();  // the marker, not tested
    const int32_t tableCount = Save_ReadInt();
    if (g_SaveOverrun) {
        g_DBUseSaveBuffer = 0;
        return false;
    }
    if (!Save_CountFits(tableCount, kMinTableBytes, kTableMemBytes)) {
        g_DBUseSaveBuffer = 0;
        return Damaged();
    }
    db.tables.assign(static_cast<size_t>(tableCount), DBTable());
    for (DBTable& table : db.tables)
        if (!table.Read()) break;  // the load is judged damaged; nothing after it is worth reading
    g_DBUseSaveBuffer = 0;

    // The definitions are the game's present ones, read as its variable
    // database's files were read.
    const int formatVersion = g_VariableDB.fileFormatVersion;
    const int stringsUtf8 = g_VariableDB.fileStringsUtf8;
    DB_LoadDefinitions(db, DB_BASE_VARIABLE, formatVersion, stringsUtf8);
    DB_NoteLayoutChange();
    if (tableCount == 0) return true;

    const size_t typeCount = db.types.size();
    while (db.tables.size() < typeCount) {
        db.tables.emplace_back();
        const int last = static_cast<int>(db.tables.size()) - 1;
        db.DB_EnsureDataCount(last, 1);
        db.types[last].dataNames.resize(1);
    }
    const size_t known = std::min(typeCount, g_VariableDbItemKinds.size());
    int64_t extensionLeft = ExtensionBudget(known);
    for (size_t e = 0; e < known; ++e) {
        const std::vector<int>& kinds = g_VariableDbItemKinds[e];
        const int count = static_cast<int>(std::min<size_t>(kinds.size(), DB_MAX_ITEMS));
        if (count > static_cast<int>(db.tables[e].itemCodes.size())) {
            // The game's present items are added to every saved row, charged
            // to their own budget.
            const int64_t added = count - static_cast<int64_t>(db.tables[e].itemCodes.size());
            if (!Read_TakeMemory(extensionLeft, static_cast<int64_t>(db.tables[e].rows.size()),
                                 added * static_cast<int64_t>(sizeof(std::string)))) {
                // More than the player builds: no damage of the file's.
                Save_NoteOverBudget();
                return Damaged();
            }
            const std::vector<int> none;
            DB_ExtendItems(db, static_cast<int>(e), kinds, count,
                           e < g_VariableDbInitialValues.size() ? g_VariableDbInitialValues[e] : none);
        }
    }
    // Each row keeps a name, as when the database is read from its files.
    for (size_t t = 0; t < std::min(typeCount, db.tables.size()); ++t)
        db.types[t].dataNames.resize(db.tables[t].rows.size());
    DB_NoteLayoutChange();
    return true;
}

void DB_ExtendItems(DataBase& db, int type, const std::vector<int>& kinds, int count,
                    const std::vector<int>& initialValues) {
    if (type < 0 || type >= static_cast<int>(db.tables.size())) return;
    count = std::clamp(count, 0, std::min<int>(DB_MAX_ITEMS, static_cast<int>(kinds.size())));
    DBTable& table = db.tables[type];
    const int old = static_cast<int>(table.itemCodes.size());
    if (count <= old) return;
    table.itemCodes.resize(static_cast<size_t>(count));
    if (type < static_cast<int>(db.types.size())) {
        DBType& def = db.types[type];
        def.itemNames.resize(static_cast<size_t>(count));
        def.itemSettingTexts.resize(static_cast<size_t>(count));
        def.itemOptionTexts.resize(static_cast<size_t>(count));
        def.itemOptionValues.resize(static_cast<size_t>(count));
        def.itemInitialValues.resize(static_cast<size_t>(count));
    }
    int numbers = 0, texts = 0;
    for (int i = 0; i < count; ++i)
        table.itemCodes[i] = kinds[i] == 2 ? 2000 + texts++ : 1000 + numbers++;
    for (DBRecord& row : table.rows) {
        for (int i = old; i < count; ++i) {
            if (kinds[i] == 2) row.strings.emplace_back();
            else row.ints.push_back(i < static_cast<int>(initialValues.size()) ? initialValues[i] : 0);
        }
        // Renumbering may have moved an older item to the other kind: every
        // row still holds a slot for every code.
        if (static_cast<int>(row.ints.size()) < numbers) row.ints.resize(static_cast<size_t>(numbers), 0);
        if (static_cast<int>(row.strings.size()) < texts) row.strings.resize(static_cast<size_t>(texts));
    }
}
