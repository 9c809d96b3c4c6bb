#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Game_Screen;
class DataBase;

// The text a read of a coded number that names no text gives.
inline constexpr const char* VAR_ERROR_TEXT = "<<ERROR>>";

inline constexpr int VAR_SET_COUNT = 10;            // set 0 normal, 1..9 spare
inline constexpr int VAR_COMMON_SELF_INTS = 100;    // slots 0..99 (5..9 unused as ints)
inline constexpr int VAR_COMMON_SELF_STRINGS = 5;   // slots 5..9

// Save versions at which the store's save section changed.
inline constexpr int VAR_SAVE_LONG_TEXT_VERSION = 111;     // int32 text counts (int16 before)
inline constexpr int VAR_SAVE_CURRENT_CODES_VERSION = 125; // texts in the current code form

// Bounds of the texts the store keeps: one text (the bound of an expanded
// text), and every string variable, common-event self string and database
// text cell together. A write that would pass either is refused with a report
// and leaves the target as it was.
inline constexpr size_t VAR_STRING_MAX_BYTES = size_t{8} << 20;
inline constexpr int64_t VAR_STRINGS_MAX_TOTAL_BYTES = int64_t{256} << 20;

// The store of the values that belong to the running game: normal and spare
// variable sets, string variables, the self variables of map events (kept per
// map) and of common events, the link to the screen state behind most system
// variables, and the one-call map-id override. A plain value, copied member by
// member. Every value is reached through the coded numbers (VarCode.cpp).
class Game_Variables {
public:
    // Sized from the loaded common events and the system database.
    Game_Variables();
    // Sized as given: commonEventCount lists of common-event self variables and
    // the ten set sizes (0 where a set is empty).
    Game_Variables(int commonEventCount, const std::array<int, VAR_SET_COUNT>& setSizes);

    // The start state, sized from the loaded game data.
    void Reset();
    void Reset(int commonEventCount, const std::array<int, VAR_SET_COUNT>& setSizes);

    Game_Screen* screen = nullptr;
    int32_t mapIdOverride = -1;
    std::vector<std::vector<std::vector<int32_t>>> mapSelf;  // [map][event][slot]
    std::vector<std::vector<int32_t>> intSets;               // always VAR_SET_COUNT lists
    std::vector<std::string> strings;
    std::vector<std::vector<int32_t>> commonSelfInts;
    std::vector<std::vector<std::string>> commonSelfStrings;
    // The bytes of the texts under the total bound, kept up to date by
    // WriteString so a write costs the length of its text; -1 while not
    // counted (a reset store, one read from a save). Counted again whenever
    // a write would pass the bound, so a stale count never refuses one.
    int64_t stringBytes = -1;
    // The most bytes the texts have held: a store that grows past it puts
    // its texts in pages the process takes anew, which cost far more than a
    // copy (Interp_TextFreshUnits); below it, into memory its texts freed.
    int64_t stringPeak = 0;
    // The largest buffer a text has grown into: a buffer no larger finds room
    // among those the allocator was handed back, a larger one pages taken
    // anew (AppendString charges its moved text fresh then).
    size_t largestTextBuffer = 0;

    // The store's section of a save, through the save stream at its position.
    // WriteSave puts the random generator's state first. ReadSave reads a
    // section written by save version saveVersion (texts in UTF-8 or in the
    // game's code page); a damaged or short section returns false, sets
    // g_SaveOverrun when it ran past the end, and leaves the store as it was.
    // With applySeed (the live game) the saved random state takes effect.
    bool WriteSave() const;
    bool ReadSave(bool applySeed, int saveVersion = VAR_SAVE_CURRENT_CODES_VERSION, bool stringsUtf8 = true);

    // Coded numbers. variableDb replaces g_VariableDB for variable-database
    // codes (a save slot's own variable database); null means g_VariableDB.
    int32_t ReadInt(int32_t code, DataBase* variableDb = nullptr);
    // A script's read or write of a text is charged to the frame's work
    // meter by its bytes (platform/ScriptWork.h), inside a command only.
    std::string ReadString(int32_t code, DataBase* variableDb = nullptr);
    // The same read, charged to no meter: for the store's own work.
    std::string ReadStringUncharged(int32_t code, DataBase* variableDb = nullptr);
    // The text a string variable or a common event's string holds, read in
    // place (an unset one is empty); null for every other code, which is read
    // through ReadString. Valid until the store's next write.
    const std::string* PeekString(int32_t code) const;
    void WriteInt(int32_t code, int32_t value, DataBase* variableDb = nullptr);
    void WriteString(int32_t code, DataBase* variableDb, std::string text);
    // Appends `tail` (which must not lie in the store) to the text of a
    // string variable or of a common event's string, in place: the text's
    // buffer grows as a growing buffer does (doubling, up to what a string
    // may hold), so a text built by appends costs the bytes added, not its
    // length at each append, and each append draws the same units for the
    // same bytes added whatever the text holds (Interp_TextAppendUnits).
    // Refused whole, with WriteString's reports, where the text would pass
    // either bound; the text keeps what it held. False, having done
    // nothing, for every other code: the caller joins and stores it.
    bool AppendString(int32_t code, std::string_view tail);
    // Cuts the text of a string variable or of a common event's string to
    // its first `bytes` bytes in place (a text no longer is left as it is),
    // drawing nothing for the bytes kept: what is cut is neither read nor
    // copied. A buffer left far larger than its text gives the rest back
    // (its text copied, and charged). False, having done nothing, for every
    // other code.
    bool KeepFront(int32_t code, size_t bytes);
    // The address of the int a code names, for the common-event pre-link pass;
    // null when the code must be decoded on every use. commonEventIndex owns the
    // 1,600,000 + v codes; below 0 only variable sets and cells are addressable.
    int32_t* GetIntPointer(int32_t code, int commonEventIndex);

    // System variables (0..143 read, 0..138 write) and strings (1..55 read,
    // 10..51 write).
    int32_t GetSystemVar(int n);
    void SetSystemVar(int n, int32_t value);
    std::string GetSystemString(int n);
    std::string SetSystemString(int n, std::string text);

    // The bytes of every text under the total bound, counted afresh.
    // variableDb as for the coded numbers.
    int64_t CountStringBytes(DataBase* variableDb) const;

    // True for the one live store, g_Variables: only its writes act on the
    // running engine (sound, frame skip, scrolling).
    bool IsLive() const;

    // False, reported (code names the target), when texts of newBytes in
    // place of oldBytes would pass the total bound. Stored records what a
    // write changed. For the writes that do not go through WriteString (a
    // database row copied whole). The bytes by which the texts pass the most
    // they held are charged as fresh pages, unless chargeFresh is false: the
    // writer took that memory itself and charged it (a cell assigned a text
    // it had no room for), and a page is charged once.
    bool HasRoomForString(int32_t code, size_t oldBytes, size_t newBytes, DataBase* variableDb);
    void Stored(size_t oldBytes, size_t newBytes, bool chargeFresh = true);
    // Whether texts growing by `grow` bytes stay under the total bound, with
    // no report: for texts kept outside the store (pictures), whose owner
    // reports a refusal itself and records what it stored with Stored.
    bool HasRoomForBytes(int64_t grow, DataBase* variableDb = nullptr);
};

// The report line of a text refused because all strings together would pass
// the total bound.
std::string Var_StringsTotalMessage();

// The report of a text longer than one string may hold, for the target code.
void Var_ReportStringTooLong(int32_t code);

extern Game_Variables g_Variables;

// Whether a coded number names a numeric value (the int road) rather than a text.
bool Var_IsNumeric(int32_t code);

// The sizes of the ten variable sets the system database gives: types 14..23
// when it has more than 15 types, else all 0 (types missing past its end give 0).
std::array<int, VAR_SET_COUNT> Var_SetSizesFromSystemDb();

// The character-image path of system strings 10..15: every escaped backslash
// run becomes "/", then doubled slashes become one.
std::string Var_NormalizeImagePath(std::string path);
