#include <algorithm>
#include <cstdint>

#include "gamedata/CommonEventData.h"
#include "gamedata/DataFolders.h"
#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"
#include "gamedata/GamedataNotice.h"
#include "catalog/MessageCatalog.h"
#include "platform/Format.h"
#include "data/PathSafety.h"
#include "data/ReadBudget.h"

std::vector<CommonEventData> g_CommonEvents(1);
std::map<std::string, int> g_CommonEventNameMap;
std::map<std::string, int> g_LoadedCommonFiles;

namespace {

constexpr uint8_t CE_FILE_VERSIONS[] = {0x8F, 0x90, 0xC9};
constexpr uint8_t CE_CLOSING_A = 0x8F;
constexpr uint8_t CE_CLOSING_B = 0x90;

// The fewest bytes a record takes: block 1 with one command and its block byte.
constexpr size_t CE_RECORD_MIN_BYTES = 1 + 4 + 1 + 4 + 4 + 1 + 1 + 4 + 4 + 4 + 4 + 1;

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

// CommonEvent.dat holding more events than the list may: refused as too
// large, naming the bound, in the box a damaged file shows in.
void ShowTooMany(const std::string& path, int32_t count) {
    Gamedata_MessageBox(Msg_Translate("読み込みエラー"),
                        Fmt_Format(Msg_Translate("データファイル %s は大きすぎて読み込めません。"
                                                 "\r\nコモンイベントは%d個までです（このファイルは%d個）。"),
                                   path.c_str(), static_cast<int>(CE_MAX_ENTRIES), static_cast<int>(count)),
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

// A ".common" file refused for want of room: its own budget, what the game's
// data leaves, or the list's bound (ShowPastBound). Once there is no room, every further load
// is refused alike (a script may name the same file in a thousand spellings),
// so that is said once until the files loaded are let go.
void ShowNoRoom(const std::string& path) {
    if (Gamedata_FirstRefusalOf(GD_HOLD_COMMON_FILES)) Gamedata_ShowTooLarge(path);
}

// A ".common" file whose events would pass the game's bound of common events:
// the same refusal, but naming the bound and the counts, since it is the
// number of events and not memory that the game's maker must change. Said
// once as any want of room is: every further file would pass the bound too.
void ShowPastBound(const std::string& path, int startIndex, int32_t count) {
    if (!Gamedata_FirstRefusalOf(GD_HOLD_COMMON_FILES)) return;
    Gamedata_MessageBox(Msg_Translate("読み込みエラー"),
                        Fmt_Format(Msg_Translate("データファイル %s は大きすぎて読み込めません。"
                                                 "\r\nコモンイベントは%d個までです（ゲームに%d個、このファイルにさらに%d個）。"),
                                   path.c_str(), static_cast<int>(CE_MAX_ENTRIES), startIndex, static_cast<int>(count)),
                        GD_BOX_OK);
}

void ShowExtraDamaged(const std::string& path) {
    if (Gamedata_BudgetRefused()) ShowNoRoom(path);
    else ShowDamaged(path);
}

// The heap blocks an entry holds past those of a default record, as the
// reader charges them: each list's block by its capacity, each text longer
// than a string holds in itself.
int64_t HeldPastRecord(const CommonEventData& ce) {
    auto block = [](size_t n, size_t each) { return Read_HeapBytes(static_cast<int64_t>(n * each)); };
    auto text = [](const std::string& t) {
        return t.capacity() > std::string().capacity() ? Read_HeapBytes(static_cast<int64_t>(t.capacity()) + 1) : 0;
    };
    auto texts = [&](const std::vector<std::string>& list) {
        int64_t n = block(list.capacity(), sizeof(std::string));
        for (const auto& t : list) n += text(t);
        return n;
    };
    int64_t n = text(ce.name) + text(ce.extraText) + text(ce.block4Text) + text(ce.block5Text);
    for (const auto& t : ce.slotTexts) n += text(t);
    n += block(ce.commands.capacity(), sizeof(EventCommand));
    for (const EventCommand& c : ce.commands) {
        n += block(c.intArgs.capacity(), sizeof(int32_t)) + texts(c.stringArgs) +
             block(c.moveRoutes.capacity(), sizeof(MoveRoute)) + block(c.jumpTargets.capacity(), sizeof(int32_t)) +
             block(c.varPointers.capacity(), sizeof(int32_t*));
        for (const MoveRoute& r : c.moveRoutes) {
            n += block(r.commands.capacity(), sizeof(MoveCommand));
            for (const MoveCommand& m : r.commands) n += block(m.args.capacity(), sizeof(int32_t)) + text(m.text);
        }
    }
    n += block(ce.extraBytes.capacity(), 1) + texts(ce.textList) + block(ce.byteList.capacity(), 1) +
         block(ce.textLists.capacity(), sizeof(ce.textLists[0])) + block(ce.intLists.capacity(), sizeof(ce.intLists[0])) +
         block(ce.intList.capacity(), sizeof(int32_t));
    for (const auto& list : ce.textLists) n += texts(list);
    for (const auto& list : ce.intLists) n += block(list.capacity(), sizeof(int32_t));
    return std::max<int64_t>(0, n + static_cast<int64_t>(sizeof ce) - RecordMemBytes());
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

int CommonEvent_LoadFile(const std::string& fileName) {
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
    // ".common" files past the file's own are cut: what they hold is at the
    // new file's disposal. Until its header and count are accepted the list
    // is not touched, and a file refused before then leaves them their share.
    const int64_t heldEvents = Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS);
    const int64_t heldFiles = Gamedata_HeldBy(GD_HOLD_COMMON_FILES);
    Gamedata_Release(GD_HOLD_COMMON_EVENTS);
    Gamedata_Release(GD_HOLD_COMMON_FILES);
    DataReader& in = g_DataReader;
    Gamedata_BudgetScope budget(in.Size(), GD_HOLD_COMMON_EVENTS);
    auto refuse = [&](int result) {
        Gamedata_SetHeld(GD_HOLD_COMMON_EVENTS, heldEvents);
        Gamedata_SetHeld(GD_HOLD_COMMON_FILES, heldFiles);
        return FailLoad(result);
    };
    DataFileHeader header;
    if (!Gamedata_OpenBody(DATAFILE_STANDARD, 'C', path, header)) {
        ShowDamaged(path);
        return refuse(0);
    }
    const uint8_t version = in.ReadByte();
    if (in.Failed()) {
        ShowDamaged(path);
        return refuse(0);
    }
    if (std::find(std::begin(CE_FILE_VERSIONS), std::end(CE_FILE_VERSIONS), version) == std::end(CE_FILE_VERSIONS)) {
        ShowWrongVersion();
        return refuse(0);
    }
    const int32_t count = in.ReadCount(CE_RECORD_MIN_BYTES);
    // The list holds no more events than a ".common" load may grow it to, so
    // that what a save keeps per event (its self variables) always loads
    // back. Told from the count alone, before any record is built.
    if (!in.Failed() && count > CE_MAX_ENTRIES) {
        ShowTooMany(path, count);
        return refuse(0);
    }
    if (in.Failed() || !Gamedata_TakeMemory(in, count, RecordMemBytes())) {
        ShowDamaged(path);
        return refuse(0);
    }
    // From here on the list changes: the indexes of events read from
    // ".common" files would name nothing, or another file's events.
    g_LoadedCommonFiles.clear();
    // What was read stays in the list, also when a later record fails: the
    // list is then the records read, the one that failed as far as it was
    // read, and the old entries after it up to the file's count. The charge
    // is what this load took for the records before the failure, what the
    // failed entry now holds, and what the old entries after it were charged:
    // what the list holds, however often a damaged file is read again. The
    // failed entry is part new, part old: once the read built anything in it,
    // what it holds is measured.
    auto fail = [&](int result, size_t failed, int64_t tookOfFailed) {
        if (static_cast<size_t>(count) > g_CommonEvents.size()) CommonEvent_ResizeList(count);
        CommonEventData& broken = g_CommonEvents[failed];
        if (tookOfFailed > 0) broken.chargedBytes = HeldPastRecord(broken);
        int64_t held = Gamedata_MemoryCharged() - tookOfFailed;
        for (size_t j = failed; j < g_CommonEvents.size(); ++j) held += g_CommonEvents[j].chargedBytes;
        budget.Keep();
        Gamedata_SetHeld(GD_HOLD_COMMON_EVENTS, held);
        return FailLoad(result);
    };
    // As CommonEvent_ResizeList(count), but growing with the records read.
    if (static_cast<size_t>(count) < g_CommonEvents.size()) CommonEvent_ResizeList(count);
    g_CommonEvents.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (static_cast<size_t>(i) == g_CommonEvents.size()) g_CommonEvents.emplace_back();
        CommonEventData& ce = g_CommonEvents[static_cast<size_t>(i)];
        const int64_t before = Gamedata_MemoryCharged();
        const bool ok = ce.Read();
        const int64_t took = Gamedata_MemoryCharged() - before;
        ce.id = i;
        if (!ok || in.Failed()) {
            ShowDamaged(path);
            return fail(0, static_cast<size_t>(i), took);
        }
        ce.chargedBytes = took;
    }
    const uint8_t closing = in.ReadByte();
    if (in.Failed() || (closing != CE_CLOSING_A && closing != CE_CLOSING_B)) {
        ShowDamaged(path);
        budget.Keep();
        return FailLoad(0);
    }
    if (!Gamedata_VerifyBody(header, path)) {
        budget.Keep();
        return FailLoad(0);
    }
    budget.Keep();
    Data_FreeBuffer();
    CommonEvent_RebuildNameMap();
    return 1;
}

int CommonEvent_LoadExtraFile(const std::string& path, int startIndex) {
    // The name as given, relative to the root (the current folder while a
    // game runs), through the one lookup of the game's files: a name below
    // the data folder as any data file (its archive first), any other the
    // game's own copy in its write folder first, then the root, archives
    // included; a bare name is never looked for in the data folder, and
    // nothing is read through a link below the root. A missing file gives -1
    // without a word: the caller calls nothing.
    if (startIndex < 0 || !Path_IsSafeRelative(path, 1) || !HasCommonExtension(path)) return -1;
    const DataLoadResult read = Data_LoadFile(path, DATA_MAX_COMMON_EVENT_BYTES);
    if (read == DATA_TOO_LARGE) ShowExtraDamaged(path);
    if (read != DATA_LOADED) return -1;
    DataReader& in = g_DataReader;
    // Charged against what the game's data and the files loaded before leave.
    Gamedata_BudgetScope budget(in.Size(), GD_HOLD_COMMON_FILES);
    const int32_t magic = in.ReadInt();
    if (in.Failed() || (magic != CE_MAGIC_CODEPAGE && magic != CE_MAGIC_UTF8)) {
        ShowExtraDamaged(path);
        return FailLoad(-1);
    }
    in.SetStringsUtf8(magic == CE_MAGIC_UTF8);
    const int32_t count = in.ReadCount(CE_RECORD_MIN_BYTES);
    if (!in.Failed() && int64_t{startIndex} + count > CE_MAX_ENTRIES) {
        ShowPastBound(path, startIndex, count);
        return FailLoad(-1);
    }
    if (in.Failed() || !Gamedata_TakeMemory(in, count, RecordMemBytes())) {
        ShowExtraDamaged(path);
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
        const int64_t before = Gamedata_MemoryCharged();
        if (!loaded.back().Read() || in.Failed()) {
            ShowExtraDamaged(path);
            return FailLoad(-1);
        }
        // Read over a copy of the entry: what the copy kept of it stays charged.
        loaded.back().chargedBytes += Gamedata_MemoryCharged() - before;
    }
    Data_FreeBuffer();
    budget.KeepBeside();
    // As CommonEvent_ResizeList, but only the entries added are touched: the
    // others hold their index already, and walking them all at every load made
    // a script's loads cost the square of their number.
    const size_t had = g_CommonEvents.size();
    const size_t grown = static_cast<size_t>(startIndex) + static_cast<size_t>(count);
    if (grown > had) {
        g_CommonEvents.resize(grown);
        for (size_t i = had; i < grown; ++i) g_CommonEvents[i].id = static_cast<int32_t>(i);
    }
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(startIndex) + static_cast<size_t>(i);
        g_CommonEvents[at] = std::move(loaded[static_cast<size_t>(i)]);
        g_CommonEvents[at].id = static_cast<int32_t>(at);
    }
    return count;
}
