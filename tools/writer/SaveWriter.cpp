/*
 * Builds the bytes of a save file and of its variable-database section. Writer_BuildSave writes 20
 * zero bytes, a marker and the length-prefixed title, then the version and the caller's section
 * bytes. After those come the database from Writer_BuildSaveDatabase, the replay bytes, the end
 * marker and the trailing bytes. It records each offset in a SaveFileLayout and seals the buffer
 * with the given seeds.
 */
#include "writer/SaveWriter.h"

#include "writer/ByteWriter.h"
#include "writer/DataFileSeal.h"

std::vector<uint8_t> Writer_BuildSaveDatabase(const DataBase* db, bool utf8) {
    ByteWriter w(utf8);
    w.U8(111);
    // A null database writes only a table count of 0.
    w.I32(db ? static_cast<int32_t>(db->tables.size()) : 0);
    if (db) {
        for (const DBTable& table : db->tables) {
            const int ni = table.NumberItemCount();
            const int ns = table.StringItemCount();
            w.I32(-2).I32(table.nameRule).I32(static_cast<int32_t>(table.itemCodes.size()));
            for (int32_t code : table.itemCodes) w.I32(code);
            w.I32(static_cast<int32_t>(table.rows.size()));
            for (const DBRecord& row : table.rows) {
                // Each row is fitted to the table's item counts: missing ints become 0, missing
                // strings empty, and extra entries are not written.
                for (int k = 0; k < ni; ++k) w.I32(k < static_cast<int>(row.ints.size()) ? row.ints[k] : 0);
                for (int k = 0; k < ns; ++k) w.Str(k < static_cast<int>(row.strings.size()) ? row.strings[k] : "");
            }
        }
    }
    return w.Take();
}

std::vector<uint8_t> Writer_BuildSave(const SaveFileOptions& options, SaveFileLayout* layout) {
    ByteWriter w(options.utf8);
    for (int i = 0; i < 20; ++i) w.U8(0);
    w.U8(25);
    const std::string title = w.Encode(options.title);
    // The title is encoded first so its length is in stored bytes, and that length counts the
    // closing zero: a 4-byte title stores 5.
    w.I16(static_cast<int16_t>(title.size() + 1)).Bytes(title).U8(0);
    SaveFileLayout at;
    at.versionAt = w.Size();
    w.I16(options.version);
    at.sectionsAt = w.Size();
    w.Bytes(options.sections.data(), options.sections.size());
    at.databaseAt = w.Size();
    const std::vector<uint8_t> db = Writer_BuildSaveDatabase(options.variableDB, options.utf8);
    w.Bytes(db.data(), db.size());
    w.Bytes(options.replay.data(), options.replay.size());
    at.endMarkerAt = w.Size();
    w.U8(options.endMarker);
    w.Bytes(options.afterEnd.data(), options.afterEnd.size());
    // The offsets are copied out only when the caller passes a layout.
    if (layout) *layout = at;

    std::vector<uint8_t> file = w.Take();
    DataFileSealOptions seal;
    for (int k = 0; k < 3; ++k) seal.seeds[k] = options.seeds[k];
    seal.utf8 = options.utf8;
    // One past the end marker's offset is passed as checkedEnd, leaving the afterEnd bytes beyond
    // it.
    seal.checkedEnd = at.endMarkerAt + 1;
    Writer_SealDataFile(file, DATAFILE_SAVE, seal);
    return file;
}
