/*
 * Builds the two files of a database. The .dat holds, for each table, its item codes and row
 * values. The .project holds, for each type, its names and memo, plus the item settings except in
 * version 0xC0. Only the .dat is sealed. Writer_AddType and Writer_EmptyDatabase build test
 * databases. They add a table and a type together, so their indices stay paired.
 */
#include "writer/DatabaseWriter.h"

#include "data/TextEncoding.h"
#include "writer/ByteWriter.h"

std::vector<uint8_t> Writer_BuildDatabaseDat(const DataBase& db, const DatabaseFileOptions& options) {
    ByteWriter w(options.seal.utf8, Text_DataLocale());
    // Ten zero bytes reserve the header that Writer_SealDataFile fills in later.
    for (int i = 0; i < 10; ++i)
        w.U8(0);
    w.U8(options.version);
    w.I32(static_cast<int32_t>(db.tables.size()));
    for (const DBTable& table : db.tables) {
        const int32_t n = static_cast<int32_t>(table.itemCodes.size());
        // A layout code below -1 writes the code, the naming rule and the item count. Exactly -1
        // writes -1 and the count. Any other code writes only the count.
        if (table.layoutCode < -1)
            w.I32(table.layoutCode).I32(table.nameRule).I32(n);
        else if (table.layoutCode == -1)
            w.I32(-1).I32(n);
        else
            w.I32(n);
        for (int32_t code : table.itemCodes)
            w.I32(code);
        w.I32(static_cast<int32_t>(table.rows.size()));
        // Each row writes all its ints first, then all its strings, not in item order. An "SN" row
        // therefore writes its number before its string.
        for (const DBRecord& row : table.rows) {
            for (int32_t v : row.ints)
                w.I32(v);
            for (const std::string& s : row.strings)
                w.Str(s);
        }
    }
    w.U8(options.closing);
    std::vector<uint8_t> file = w.Take();
    Writer_SealDataFile(file, DATAFILE_STANDARD, options.seal);
    return file;
}

std::vector<uint8_t> Writer_BuildDatabaseProject(const DataBase& db, const DatabaseFileOptions& options) {
    ByteWriter w(options.seal.utf8, Text_DataLocale());
    // Writes a string list as an int32 count followed by the strings.
    auto strings = [&w](const std::vector<std::string>& list) {
        w.I32(static_cast<int32_t>(list.size()));
        for (const std::string& s : list)
            w.Str(s);
    };
    w.I32(static_cast<int32_t>(db.types.size()));
    for (const DBType& type : db.types) {
        w.Str(type.name);
        strings(type.itemNames);
        strings(type.dataNames);
        w.Str(type.memo);
        // In version 0xC0 each type ends right after its memo.
        if (options.version == 0xC0)
            continue;
        const size_t n = type.itemNames.size();
        // Each settings list is capped at the item count, so any extra entries are dropped. A
        // shorter list is written at its own length, with that length as its count.
        const size_t bytes = std::min(n, type.itemSettingBytes.size());
        w.I32(static_cast<int32_t>(bytes));
        w.Bytes(type.itemSettingBytes.data(), bytes);
        strings(std::vector<std::string>(type.itemSettingTexts.begin(),
                                         type.itemSettingTexts.begin() +
                                             std::min(n, type.itemSettingTexts.size())));
        const size_t optionTexts = std::min(n, type.itemOptionTexts.size());
        w.I32(static_cast<int32_t>(optionTexts));
        for (size_t i = 0; i < optionTexts; ++i)
            strings(type.itemOptionTexts[i]);
        const size_t optionValues = std::min(n, type.itemOptionValues.size());
        w.I32(static_cast<int32_t>(optionValues));
        for (size_t i = 0; i < optionValues; ++i) {
            w.I32(static_cast<int32_t>(type.itemOptionValues[i].size()));
            for (int32_t v : type.itemOptionValues[i])
                w.I32(v);
        }
        const size_t initial = std::min(n, type.itemInitialValues.size());
        w.I32(static_cast<int32_t>(initial));
        for (size_t i = 0; i < initial; ++i)
            w.I32(type.itemInitialValues[i]);
    }
    return w.Take();
}

bool Writer_WriteDatabase(const std::string& folder, const std::string& baseName, const DataBase& db,
                          const DatabaseFileOptions& options) {
    const std::string base = folder.empty() ? baseName : folder + "/" + baseName;
    // The .project is written only if the .dat write succeeded, because && stops at the first
    // false.
    return Writer_WriteFile(base + ".dat", Writer_BuildDatabaseDat(db, options)) &&
           Writer_WriteFile(base + ".project", Writer_BuildDatabaseProject(db, options));
}

void Writer_AddType(DataBase& db, const std::string& name, const std::string& kinds, int rows) {
    DBTable table;
    DBType type;
    type.name = name;
    table.itemCodes.clear();
    type.itemNames.clear();
    type.itemSettingTexts.clear();
    type.itemOptionTexts.clear();
    type.itemOptionValues.clear();
    type.itemInitialValues.clear();
    int numbers = 0, texts = 0;
    for (size_t j = 0; j < kinds.size(); ++j) {
        // Number items get codes 1000, 1001 and on, and string items get 2000, 2001 and on, in the
        // order they appear. "SNN" gives 2000, 1000, 1001.
        table.itemCodes.push_back(kinds[j] == 'N' ? 1000 + numbers++ : 2000 + texts++);
        type.itemNames.push_back("item" + std::to_string(j));
        type.itemSettingTexts.push_back("");
        type.itemOptionTexts.push_back({});
        type.itemOptionValues.push_back({});
        type.itemInitialValues.push_back(static_cast<int32_t>(7 * j));
    }
    // All rows are created first, so the loop below fills them by reference.
    table.rows.assign(static_cast<size_t>(rows), DBRecord());
    type.dataNames.clear();
    for (int r = 0; r < rows; ++r) {
        DBRecord& row = table.rows[r];
        row.ints.clear();
        row.strings.clear();
        for (size_t j = 0; j < kinds.size(); ++j) {
            // For kinds "NS", row 1 gets ints {100} (100 x 1 + 0) and strings {"r1i1"}.
            if (kinds[j] == 'N')
                row.ints.push_back(static_cast<int32_t>(100 * r + j));
            else
                row.strings.push_back(std::string("r").append(std::to_string(r)).append("i").append(std::to_string(j)));
        }
        type.dataNames.push_back("data" + std::to_string(r));
    }
    // The table and type are pushed together, so the new type's index equals its table's index.
    db.tables.push_back(std::move(table));
    db.types.push_back(std::move(type));
}

DataBase Writer_EmptyDatabase(int kind) {
    DataBase db;
    db.kind = kind;
    db.types.clear();
    db.tables.clear();
    return db;
}
