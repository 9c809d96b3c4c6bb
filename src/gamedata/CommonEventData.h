#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/EventCommand.h"

// Magic numbers that open a ".common" file and name the encoding of its strings.
constexpr int32_t CE_MAGIC_CODEPAGE = 0x030C386C;
constexpr int32_t CE_MAGIC_UTF8 = 0x030C386D;

// The most entries the common-event list holds, however it is grown:
// CommonEvent.dat is refused past it (before any record is built), and a
// ".common" file may place its records at any start index a script names
// only below it, so that a wild index cannot exhaust memory. Whatever is kept
// per common event (the self variables of a save) follows the same bound, so
// every save the player writes loads back.
inline constexpr int32_t CE_MAX_ENTRIES = 100000;

// Start kinds in the low nibble of `trigger`.
enum CommonEventStart : uint8_t {
    CE_START_CALLED = 0,
    CE_START_AUTO = 1,
    CE_START_PARALLEL = 2,
    CE_START_PARALLEL_ALWAYS = 3,
};

// The packed form of a pre-linked command list, and the kinds of a list's
// lines; the interpreter builds both.
struct LinkedCode;
struct Interp_LineKinds;

// One common event: a named script with its start condition and the blocks of
// extra data that newer editors store (kept as read).
struct CommonEventData {
    static constexpr int SLOT_TEXTS = 100;

    int32_t id = 0;
    std::string name;
    uint8_t trigger = 0x20;          // low nibble start kind, high nibble compare operator
    int32_t conditionVar = 2000000;  // 1,600,000..1,699,999: own self variable (code % 100)
    int32_t conditionValue = 0;
    uint8_t optionByte1 = 0;
    uint8_t optionByte2 = 0;
    std::vector<EventCommand> commands{EventCommand{}};
    std::vector<uint8_t> extraBytes{0};
    std::string extraText;
    std::vector<std::string> textList = std::vector<std::string>(11);
    std::vector<uint8_t> byteList = std::vector<uint8_t>(10, 0);
    std::vector<std::vector<std::string>> textLists = std::vector<std::vector<std::string>>(10);
    std::vector<std::vector<int32_t>> intLists = std::vector<std::vector<int32_t>>(10);
    std::vector<int32_t> intList = std::vector<int32_t>(5, 0);
    int32_t block3Int = 0;
    std::array<std::string, SLOT_TEXTS> slotTexts;
    std::string block4Text;
    int32_t returnSlot = -1;
    std::string block5Text;
    // What reading this entry's record charged past the record itself (whose
    // share a load charges for its whole count up front), with what a
    // ".common" file read over it added. A load that fails in its records
    // keeps the old entries after the failure, and their charge with them.
    int64_t chargedBytes = 0;
    // The packed code the pre-link pass built from `commands`; null when the
    // list is not linked. A read drops it; code that replaces or edits
    // `commands` in place runs the pass again (a list of another size or in
    // another buffer is never run from stale code).
    std::shared_ptr<const LinkedCode> linkedCode;
    // The kinds of `commands`' lines (a label search's walk reads them),
    // made by the same pass, linked or not, and dropped by a read like
    // `linkedCode`; they name their list, so stale ones are never used.
    std::shared_ptr<const Interp_LineKinds> lineKinds;

    uint8_t StartKind() const { return trigger & 0x0F; }
    uint8_t CompareOp() const { return trigger >> 4; }

    // Reads one record at the data-file cursor into this entry. False when the
    // record is refused (a start byte or block byte of 0, no commands, or bytes
    // that cannot be a record). Shows the version warning for unknown block bytes.
    bool Read();
};

extern std::vector<CommonEventData> g_CommonEvents;
extern std::map<std::string, int> g_CommonEventNameMap;
// The ".common" files command 300 has loaded, by the name as the command gave
// it, to the index of the first common event read from each. Their events sit
// past those of CommonEvent.dat, so every full load of that file forgets them.
extern std::map<std::string, int> g_LoadedCommonFiles;

// Resizes g_CommonEvents (new entries default) and numbers every id by index.
void CommonEvent_ResizeList(int n);
// Loads g_DataDirName + fileName ("BasicData/CommonEvent.dat") over the
// entries of g_CommonEvents; 1 on success, 0 on failure (every failure is
// shown in a message box). A file that cannot be read, or whose header,
// version or count is refused (a count past CE_MAX_ENTRIES too), leaves the list and g_LoadedCommonFiles as they
// were. Once the records are being read g_LoadedCommonFiles is emptied, and a
// record that fails keeps the records read before it, and the old entries
// after it up to the file's count. On success the name map is rebuilt; the
// caller runs the pre-link pass.
int CommonEvent_LoadFile(const std::string& fileName);
// Loads a ".common" file into g_CommonEvents from startIndex on; the number of
// records, or -1. The path must pass Path_IsSafeRelative and name a ".common"
// file. The list holds at most CE_MAX_ENTRIES entries: a file whose events
// would pass that is refused with a box that names the bound and the counts.
// A damaged file changes nothing.
int CommonEvent_LoadExtraFile(const std::string& path, int startIndex);
// Rebuilds g_CommonEventNameMap: non-empty names, a later index wins.
void CommonEvent_RebuildNameMap();
