#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The three databases of a game (user, variable, system): each a list of types,
// a type being a definition (DBType) and a table of rows (DBTable) at one index.

constexpr int DB_KIND_USER = 0;
constexpr int DB_KIND_VARIABLE = 1;
constexpr int DB_KIND_SYSTEM = 2;

constexpr int DB_MAX_ITEMS = 100;
constexpr int DB_MAX_INSERT_ROWS = 10000;

struct DBRecord {
    std::vector<int32_t> ints;
    std::vector<std::string> strings{std::string()};
};

struct DBTable {
    std::vector<int32_t> itemCodes{2000};  // 1000 + k: k-th number item; 2000 + k: k-th string item
    std::vector<DBRecord> rows{DBRecord()};
    int layoutCode = -2;
    int nameRule = 0;

    int NumberItemCount() const;  // NI
    int StringItemCount() const;  // NS

    // The table on the save stream (g_DBUseSaveBuffer set): always in the
    // current layout (-2, name rule, item codes, rows of NI ints and NS texts).
    // Read checks every count against the bytes left and sets g_SaveOverrun
    // on a short or damaged table, which it leaves as far as it got.
    bool Write();
    bool Read();
};

struct DBType {
    std::string name;
    std::string memo;
    std::vector<std::string> dataNames{std::string()};
    std::vector<std::string> itemNames{std::string()};
    std::vector<uint8_t> itemSettingBytes = std::vector<uint8_t>(DB_MAX_ITEMS, 0);
    std::vector<std::string> itemSettingTexts{std::string()};
    std::vector<std::vector<std::string>> itemOptionTexts{std::vector<std::string>()};
    std::vector<std::vector<int32_t>> itemOptionValues{std::vector<int32_t>()};
    std::vector<int32_t> itemInitialValues{0};
};

class DataBase {
public:
    int kind = DB_KIND_VARIABLE;
    DataBase* systemDb = nullptr;
    DataBase* userDb = nullptr;
    DataBase* variableDb = nullptr;
    std::vector<DBTable> tables;
    std::vector<DBType> types;
    // Version byte and text form of the .dat this database was read from, so
    // that a later read of its .project (a save being applied) parses it alike.
    int fileFormatVersion = 0xC1;
    int fileStringsUtf8 = 0;

    // Also resets g_DbFormatVersion to 0xC1.
    DataBase();

    int DB_GetDataCount(int type) const;  // -1 when the type does not exist
    int DB_GetItemCount(int type) const;  // -1 when the type does not exist

    // Address of a number cell, or null. Valid until the rows of any database
    // change shape (see DBCellLink for a reference that survives that).
    int32_t* DB_GetIntCellPtr(int type, int data, int item);

    int32_t DB_ReadInt(int type, int data, int item);
    std::string DB_ReadString(int type, int data, int item, std::string* copyTarget = nullptr);
    // The text cell DB_ReadString copies, in place (null, reported alike, where
    // it gives the error text). Valid until that cell is written or its
    // type's items change; rows added to any type leave it where it is.
    const std::string* DB_PeekString(int type, int data, int item);
    // What a read of a text cell that is not there gives.
    static constexpr const char* DB_ERROR_TEXT = "<<ERROR>>";
    bool DB_WriteInt(int type, int data, int item, int32_t value);
    bool DB_WriteString(int type, int data, int item, std::string text);
    // The same for a text that lies elsewhere: copied into the cell's own
    // memory where it fits.
    bool DB_AssignString(int type, int data, int item, std::string_view text);

    std::string DB_GetTypeName(int type) const;
    std::string DB_GetItemName(int type, int item) const;
    std::string DB_GetDataName(int type, int data, int depth = 0) const;
    // The names these copy, in place (valid as DB_PeekString's cells; a data
    // name kept in the type's list of names moves when rows are added); null
    // where the name is a text of the reader's own (*fallback for data names).
    // *from: the database whose list or cell holds the data name.
    const std::string* DB_PeekTypeName(int type) const;
    const std::string* DB_PeekDataName(int type, int data, std::string* fallback, const DataBase** from = nullptr,
                                       int depth = 0) const;

    // Makes the type hold exactly count rows (new rows take the initial values)
    // and every row exactly NI ints and NS strings.
    void DB_EnsureDataCount(int type, int count);

    // Display name of this database in messages.
    std::string DisplayName() const;

    // CSV files of one type (DatabaseCsv.cpp): a header line of item names and
    // one line per row. The type must exist; callers check that first.
    // The file text for rows first .. first + count - 1.
    std::string DB_FormatCsv(int type, int first, int count);
    // Writes that text to path (a plain file, replaced through a temporary
    // file beside it). False when the file cannot be written or the type's
    // item names do not cover its items; nothing is written then.
    bool DB_ExportCsv(const std::string& path, int type, int first, int count);
    // The same for a name a game gave below a folder the player chose (the
    // write folder): its folders are made, and nothing goes through a link.
    // A game's write: past what it may write (data/WriteQuota.h) it is
    // refused with a report.
    bool DB_ExportCsvBelow(const std::string& base, const std::string& name, int type, int first, int count);
    // Reads path (a plain file, never through a link, or a file in an archive)
    // and parses it with DB_ReadCsvText. 0, reported, when the file is missing
    // or larger than DB_CSV_MAX_BYTES.
    int DB_ImportCsv(const std::string& path, int type, int first, int limit, bool write);
    // The same for a name a game gave, looked up where a game's reads look
    // (data/GameFiles.h); `shown` names it in reports. With `texts`, a
    // writing pass only measures (DB_ReadCsvText).
    int DB_ImportCsvNamed(const std::string& name, const std::string& shown, int type, int first, int limit,
                          bool write, struct DB_CsvTexts* texts = nullptr);
    // Reads the CSV file a game named into bytes, for passes of
    // DB_ReadCsvText over one read (DB_CsvView); false, reported as
    // DB_ImportCsvNamed reports, when it cannot be read.
    bool DB_ReadCsvNamed(const std::string& name, const std::string& shown, std::vector<uint8_t>& bytes);
    // Counts (write false) or stores (write true) the rows of a CSV text into
    // rows first, first + 1, ...; at most limit rows. The rows written must exist.
    // With `texts` and write true nothing is stored: the texts the writing
    // pass would store are measured into it instead.
    int DB_ReadCsvText(std::string_view text, int type, int first, int limit, bool write,
                       struct DB_CsvTexts* texts = nullptr);

private:
    std::string* TextCellToWrite(int type, int data, int item, bool* result);
};

// What an import would store in text cells, as stored (quoted line breaks
// become CR LF, texts of other code pages UTF-8): the bytes of every text,
// the bytes the cells it replaces hold now (0 for rows not there yet), and
// the longest text; and whether the cells take the texts from where they
// lie (DB_AssignString, which charges the new memory a cell takes), or are
// handed texts made for them (a code page's, whose memory nothing charged).
struct DB_CsvTexts {
    int64_t newBytes = 0;
    int64_t oldBytes = 0;
    size_t longest = 0;
    bool assigned = false;
};

// The text of a CSV file read, where it lies.
inline std::string_view DB_CsvView(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The largest CSV file an import reads.
constexpr uint64_t DB_CSV_MAX_BYTES = uint64_t{16} << 20;

extern DataBase g_UserDB;
extern DataBase g_VariableDB;
extern DataBase g_SystemDB;

// Version byte (0xC0..0xC2) of the database data file read last.
extern int g_DbFormatVersion;
// Set by a cell read outside the data; the interpreter reports and clears it.
extern int g_DbReadErrors;
// Set while the record readers and writers go to the save stream.
extern int g_DBUseSaveBuffer;

// File state of the variable database, recorded by DB_LoadAll.
extern std::vector<std::vector<int>> g_VariableDbItemKinds;
extern std::vector<std::vector<int>> g_VariableDbInitialValues;
extern std::vector<int> g_VariableDbFileDataCounts;

// Loads base name + ".dat" and ".project" (below g_DataDirName) into a database
// that the caller has just constructed and given its kind. 1 when both were read;
// 0 when the data or definition file was refused as damaged (a message box says
// so and the database stays empty). A missing file shows its box and ends the
// program.
int DB_LoadFile(DataBase& db, const std::string& baseName);

// Reads base name + ".project" (below g_DataDirName) into db.types, whatever
// the number of tables, parsing it as a .dat of the given version byte and
// text form. A missing file shows its box and ends the program; 0 when the
// file was refused as damaged (db.types is then left as it was).
int DB_LoadDefinitions(DataBase& db, const std::string& baseName, int formatVersion, int stringsUtf8);

// Loads the three databases: system, user, then (unless keepVariable) the
// variable database with its recorded file state; adds 10 spare rows to the
// system database's sound lists (types 1 to 3).
void DB_LoadAll(bool keepVariable);

// What title processing does with the databases: all three again when asked
// (every return to the title), the variable database back to its file state,
// and the name indexes rebuilt, so that row shifts made by scripts never
// outlive the game they were made in.
void DB_ReloadForTitle(bool reloadAll);

extern const char* const DB_BASE_USER;      // "BasicData/DataBase"
extern const char* const DB_BASE_VARIABLE;  // "BasicData/CDataBase"
extern const char* const DB_BASE_SYSTEM;    // "BasicData/SysDataBase"

// Row operations of the variable database.
void DB_InitVariableData(int type, int data);
bool DB_InsertVariableData(int type, int position, int count);
// Removes up to count rows from position on with their data names; the rows
// after them move up. Returns the number removed (0 when nothing was).
int DB_RemoveVariableData(int type, int position, int count);

// Rows of some database were added, inserted or removed, or a database was
// replaced: every DBCellLink takes its address again. Code that removes rows
// outside this module calls it too.
void DB_NoteLayoutChange();
uint64_t DB_LayoutGeneration();

// A number cell kept across frames (the pre-link pass keeps these). It takes the
// cell's address again whenever the rows of a database changed shape, so it
// never points into freed or moved storage. Get() is null when the cell does not
// exist (any longer).
class DBCellLink {
public:
    DBCellLink() = default;
    DBCellLink(DataBase* db, int type, int data, int item)
        : db_(db), type_(type), data_(data), item_(item) {}
    int32_t* Get();

private:
    DataBase* db_ = nullptr;
    int type_ = 0, data_ = 0, item_ = 0;
    int32_t* cached_ = nullptr;
    uint64_t generation_ = 0;
};
