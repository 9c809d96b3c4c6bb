#include <algorithm>
#include <cstdint>

#include "gamedata/CommonEventData.h"
#include "gamedata/DataFolders.h"
#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"
#include "gamedata/GamedataNotice.h"
#include "catalog/MessageCatalog.h"
#include "platform/Format.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "data/PathSafety.h"
#include "data/ReadBudget.h"
#include "platform/SafeFile.h"

std::vector<CommonEventData> g_CommonEvents(1);
std::map<std::string, int> g_CommonEventNameMap;
std::map<std::string, int> g_LoadedCommonFiles;

namespace {

constexpr uint8_t CE_FILE_VERSIONS[] = {0x8F, 0x90, 0xC9};
constexpr uint8_t CE_CLOSING_A = 0x8F;
constexpr uint8_t CE_CLOSING_B = 0x90;

// The fewest bytes a record takes: block 1 with one command and its block byte.
constexpr size_t CE_RECORD_MIN_BYTES = 1 + 4 + 1 + 4 + 4 + 1 + 1 + 4 + 4 + 4 + 4 + 1;

// A ".common" file may place its records at any start index a script names;
// the list is bounded so that a wild index cannot exhaust memory.
constexpr int64_t CE_MAX_ENTRIES = 100000;

void ShowMissing(const std::string& path) {
    Gamedata_MessageBox(Msg_Translate("読み込みエラー"),
                        Msg_Translate("コモンイベントデータの読み込みに失敗しました") + std::string("\r\n\r\n") + path,
                        GD_BOX_OK);
}

void ShowDamaged(const std::string& path) {
    if (Gamedata_BudgetRefused()) {
        Gamedata_ShowTooLarge(path);
        return;
    }
    Gamedata_MessageBox(
        "Error", Fmt_Format(Msg_Translate("コモンイベントファイル \"%s\"が破損しています。"), path.c_str()),
        GD_BOX_OK);
}

void ShowWrongVersion() {
    Gamedata_MessageBox(Msg_Translate("読み込み失敗"),
                        Msg_Translate("コモンイベントファイルの読み込みに失敗しました。\r\n"
                                           "データのバージョンが違う可能性があります、最新ツールでロードしてください。"),
                        GD_BOX_OK);
}

// The memory one default record takes: itself and the blocks of its lists.
int64_t RecordMemBytes() {
    static const int64_t bytes = [] {
        const CommonEventData d;
        auto block = [](size_t n, size_t each) { return Read_HeapBytes(static_cast<int64_t>(n * each)); };
        return static_cast<int64_t>(sizeof d) + block(d.commands.capacity(), sizeof(EventCommand)) +
               block(d.commands[0].intArgs.capacity(), sizeof(int32_t)) + block(d.extraBytes.capacity(), 1) +
               block(d.textList.capacity(), sizeof(std::string)) + block(d.byteList.capacity(), 1) +
               block(d.textLists.capacity(), sizeof(d.textLists[0])) +
               block(d.intLists.capacity(), sizeof(d.intLists[0])) + block(d.intList.capacity(), sizeof(int32_t));
    }();
    return bytes;
}

int FailLoad(int result) {
    Data_FreeBuffer();
    return result;
}

bool HasCommonExtension(const std::string& path) {
    static const std::string ext = ".common";
    if (path.size() <= ext.size()) return false;
    return std::equal(ext.begin(), ext.end(), path.end() - static_cast<std::ptrdiff_t>(ext.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

}  // namespace

void CommonEvent_ResizeList(int n) {
    g_CommonEvents.resize(static_cast<size_t>(std::max(n, 0)));
    for (size_t i = 0; i < g_CommonEvents.size(); ++i) g_CommonEvents[i].id = static_cast<int32_t>(i);
}

void CommonEvent_RebuildNameMap() {
    g_CommonEventNameMap.clear();
    for (size_t i = 0; i < g_CommonEvents.size(); ++i) {
        if (!g_CommonEvents[i].name.empty()) g_CommonEventNameMap[g_CommonEvents[i].name] = static_cast<int>(i);
    }
}

namespace {
int g_LastLoadResult = 1;
int LoadCommonEventFile(const std::string& fileName);
}  // namespace

int CommonEvent_LastLoadResult() { return g_LastLoadResult; }

int CommonEvent_LoadFile(const std::string& fileName) {
    g_LastLoadResult = LoadCommonEventFile(fileName);
    return g_LastLoadResult;
}

namespace {

int LoadCommonEventFile(const std::string& fileName) {
    // The list is cut back to the file's events below: indexes of events read
    // from ".common" files would then name nothing, or another file's events.
    g_LoadedCommonFiles.clear();
    const std::string path = g_DataDirName + fileName;
    const DataLoadResult read = Data_LoadFile(path, DATA_MAX_COMMON_EVENT_BYTES);
    if (read == DATA_MISSING) {
        ShowMissing(path);
        return 0;
    }
    if (read == DATA_TOO_LARGE) {
        ShowDamaged(path);
        return FailLoad(0);
    }
    // The records are read over the entries they replace, and the entries of
    // ".common" files past the file's own are cut: what they held goes as the
    // new records come.
    Gamedata_Release(GD_HOLD_COMMON_EVENTS);
    Gamedata_Release(GD_HOLD_COMMON_FILES);
    DataReader& in = g_DataReader;
    Gamedata_BudgetScope budget(in.Size(), GD_HOLD_COMMON_EVENTS);
    // What was read stays in the list, also when a later record fails.
    auto fail = [&budget](int result) {
        budget.Keep();
        return FailLoad(result);
    };
    DataFileHeader header;
    if (!Gamedata_OpenBody(DATAFILE_STANDARD, 'C', path, header)) {
        ShowDamaged(path);
        return fail(0);
    }
    const uint8_t version = in.ReadByte();
    if (in.Failed()) {
        ShowDamaged(path);
        return fail(0);
    }
    if (std::find(std::begin(CE_FILE_VERSIONS), std::end(CE_FILE_VERSIONS), version) == std::end(CE_FILE_VERSIONS)) {
        ShowWrongVersion();
        return fail(0);
    }
    const int32_t count = in.ReadCount(CE_RECORD_MIN_BYTES);
    if (in.Failed() || !Gamedata_TakeMemory(in, count, RecordMemBytes())) {
        ShowDamaged(path);
        return fail(0);
    }
    // As CommonEvent_ResizeList(count), but growing with the records read.
    if (static_cast<size_t>(count) < g_CommonEvents.size()) CommonEvent_ResizeList(count);
    g_CommonEvents.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (static_cast<size_t>(i) == g_CommonEvents.size()) g_CommonEvents.emplace_back();
        CommonEventData& ce = g_CommonEvents[static_cast<size_t>(i)];
        const bool ok = ce.Read();
        ce.id = i;
        if (!ok || in.Failed()) {
            ShowDamaged(path);
            return fail(0);
        }
    }
    const uint8_t closing = in.ReadByte();
    if (in.Failed() || (closing != CE_CLOSING_A && closing != CE_CLOSING_B)) {
        ShowDamaged(path);
        return fail(0);
    }
    if (!Gamedata_VerifyBody(header, path)) return fail(0);
    budget.Keep();
    Data_FreeBuffer();
    CommonEvent_RebuildNameMap();
    return 1;
}

}  // namespace

std::string CommonEvent_FileKey(const std::string& path) {
    if (!Path_IsSafeRelative(path, 1) || !HasCommonExtension(path)) return {};
    // The place the read takes it from (the write folder's copy first), as
    // the disk spells it.
    std::string key = Path_ResolveCase(GameFiles_FoundPath(path));
    const size_t slash = key.find_last_of('/');
    SafeFileInfo info;
    const bool loose = slash == std::string::npos
                           ? SafeFile_Stat(".", key, &info) == SAFE_OK && info.isFile
                           : SafeFile_Stat(key.substr(0, slash + 1), key.substr(slash + 1), &info) == SAFE_OK &&
                                 info.isFile;
    // No loose file: an archive answers it, in any letter case.
    if (!loose)
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

int CommonEvent_LoadExtraFile(const std::string& path, int startIndex) {
    // Relative to the root (the current folder while a game runs), as scripts
    // name them: the game's own copy in its write folder first, then the
    // root, archives included, and never through a link below the root.
    if (startIndex < 0 || !Path_IsSafeRelative(path, 1) || !HasCommonExtension(path)) return -1;
    const DataLoadResult read = Data_LoadFile(path, DATA_MAX_COMMON_EVENT_BYTES);
    if (read == DATA_TOO_LARGE) ShowDamaged(path);
    if (read != DATA_LOADED) return -1;
    DataReader& in = g_DataReader;
    // Charged against what the game's data and the files loaded before leave.
    Gamedata_BudgetScope budget(in.Size(), GD_HOLD_COMMON_FILES);
    const int32_t magic = in.ReadInt();
    if (in.Failed() || (magic != CE_MAGIC_CODEPAGE && magic != CE_MAGIC_UTF8)) {
        ShowDamaged(path);
        return FailLoad(-1);
    }
    in.SetStringsUtf8(magic == CE_MAGIC_UTF8);
    const int32_t count = in.ReadCount(CE_RECORD_MIN_BYTES);
    if (in.Failed() || int64_t{startIndex} + count > CE_MAX_ENTRIES || !Gamedata_TakeMemory(in, count, RecordMemBytes())) {
        ShowDamaged(path);
        return FailLoad(-1);
    }
    // Records are read into copies of the entries they replace, so that a
    // damaged file changes nothing: a refused record would leave the cursor out
    // of step with every record after it.
    std::vector<CommonEventData> loaded;
    loaded.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(startIndex) + static_cast<size_t>(i);
        loaded.push_back(at < g_CommonEvents.size() ? g_CommonEvents[at] : CommonEventData{});
        if (!loaded.back().Read() || in.Failed()) {
            ShowDamaged(path);
            return FailLoad(-1);
        }
    }
    Data_FreeBuffer();
    budget.KeepBeside();
    CommonEvent_ResizeList(std::max(static_cast<int>(g_CommonEvents.size()), startIndex + count));
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(startIndex) + static_cast<size_t>(i);
        g_CommonEvents[at] = std::move(loaded[static_cast<size_t>(i)]);
        g_CommonEvents[at].id = static_cast<int32_t>(at);
    }
    return count;
}
