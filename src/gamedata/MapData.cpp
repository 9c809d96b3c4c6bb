#include "gamedata/MapData.h"

#include <algorithm>

#include "gamedata/DataFolders.h"
#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"
#include "gamedata/GamedataNotice.h"
#include "catalog/MessageCatalog.h"
#include "data/PathSafety.h"
#include "data/ReadBudget.h"
#include "platform/Format.h"

namespace {

constexpr size_t STRING_MIN_BYTES = 4;
// The fewest bytes of a page: its fixed fields, an empty route, no commands,
// no page bytes.
constexpr size_t PAGE_MIN_BYTES = 1 + 4 + STRING_MIN_BYTES + 5 + 4 + 16 + 16 + 10 + 4 + 4 + 1;
// The fewest bytes of an event without pages.
constexpr size_t EVENT_MIN_BYTES = 1 + 4 + 4 + STRING_MIN_BYTES + 4 + 4 + 4 + 4 + 1;

// The memory a default page takes: itself, its one command and its bytes.
int64_t PageMemBytes() {
    static const int64_t bytes = [] {
        const EventPageData d;
        return static_cast<int64_t>(sizeof d) +
               Read_HeapBytes(static_cast<int64_t>(d.commands.capacity() * sizeof(EventCommand))) +
               EventCommand_MemBytes() - static_cast<int64_t>(sizeof(EventCommand)) +
               Read_HeapBytes(static_cast<int64_t>(d.pageBytes.capacity()));
    }();
    return bytes;
}

// The memory a default event takes: itself and its default page.
int64_t EventMemBytes() { return static_cast<int64_t>(sizeof(MapEventData)) + PageMemBytes(); }

// Reads m bytes into a list that grows to m when shorter and keeps its longer tail.
bool ReadByteList(DataReader& in, std::vector<uint8_t>& list) {
    const int32_t m = in.ReadCount(1);
    // The bytes are read into a list of their own first, then copied.
    if (!Gamedata_TakeList(in, m, 2)) return false;
    std::vector<uint8_t> bytes = in.ReadBytes(static_cast<size_t>(m));
    if (in.Failed()) return false;
    if (list.size() < bytes.size()) list.resize(bytes.size());
    std::copy(bytes.begin(), bytes.end(), list.begin());
    return true;
}

void ShowMissing(const std::string& fileName, const std::string& path) {
    const std::string text =
        fileName.empty() ? Msg_Translate("マップファイル名が設定されていないマップに移動しようとしました。")
                         : Fmt_Format(Msg_Translate("マップファイル %s がありません"), path.c_str());
    Gamedata_MessageBox(Msg_Translate("読み込みエラー"), text, GD_BOX_OK_CANCEL);
}

void ShowDamaged(const std::string& fileName) {
    if (Gamedata_BudgetRefused()) {
        Gamedata_ShowTooLarge(fileName);
        return;
    }
    Gamedata_MessageBox(Msg_Translate("マップ移動エラー"),
                        Fmt_Format(Msg_Translate("エラー：マップデータ %s が破損しているか、\r\n"
                                                           "マップファイル形式ではありません。"),
                                        fileName.c_str()),
                        GD_BOX_OK);
}

// The owning event's own self variable or information field in place of a code
// that names "this event's" one.
int32_t ThisEvent(int64_t base, int32_t eventId, int32_t code) {
    return static_cast<int32_t>(base + int64_t{eventId} * 10 + code % 10);
}

int32_t DefaultConditionRead(int32_t code) { return code < 1000000 ? code : 0; }

}  // namespace

PageConditionReader g_PageConditionReadInt = DefaultConditionRead;

MapHeader::MapHeader() : name(Msg_Translate("なし")) {}

void MapData::InitLayers() {
    const size_t w = static_cast<size_t>(std::max(header.width, 0));
    const size_t h = static_cast<size_t>(std::max(header.height, 0));
    for (auto& layer : layers) layer.assign(w, std::vector<int32_t>(h, MAP_EMPTY_CELL));
}

int MapData::FindEventIndex(int32_t id) const {
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

bool EventPageData::Read() {
    DataReader& in = g_DataReader;
    in.ReadByte();
    graphicNumber = in.ReadInt();
    graphicFile = Gamedata_ReadText(in);
    direction = in.ReadByte();
    pattern = in.ReadByte();
    opacity = in.ReadByte();
    drawByte = in.ReadByte();
    startKind = in.ReadByte();
    in.ReadBytes(condOps.data(), condOps.size());
    for (auto& v : condVars) v = in.ReadInt();
    for (auto& v : condValues) v = in.ReadInt();
    if (in.Failed() || !route.ReadFrom(in)) {
        in.Fail();
        return false;
    }
    commandCount = in.ReadCount(EventCommand_MinBytes());
    if (in.Failed()) return false;
    if (!Gamedata_ReadChargedRecords(in, commands, static_cast<size_t>(commandCount), 1, EventCommand_MemBytes(),
                                     [](EventCommand& c) { return c.Read(); }))
        return false;
    EventCommand_EndList(commands);
    if (!ReadByteList(in, pageBytes)) return false;
    in.ReadByte();
    return !in.Failed();
}

bool MapEventData::Read() {
    DataReader& in = g_DataReader;
    in.ReadByte();
    in.ReadInt();
    id = in.ReadInt();
    name = Gamedata_ReadText(in);
    x = in.ReadInt();
    y = in.ReadInt();
    pageCount = in.ReadInt();
    if (in.Failed() || !ReadByteList(in, eventBytes)) return false;
    if (!in.CountFits(pageCount, PAGE_MIN_BYTES)) {
        in.Fail();
        return false;
    }
    // The first page is the default one the event was charged with.
    if (pageCount > 1 && !Gamedata_TakeMemory(in, pageCount - 1, PageMemBytes())) return false;
    pages.reserve(static_cast<size_t>(std::max(pageCount, 1)));
    for (int32_t i = 0; i < pageCount; ++i) {
        if (i > 0) pages.emplace_back();
        if (!pages.back().Read()) return false;
    }
    // An event without stored pages keeps its default page, whose script must
    // still end in the -1 command.
    if (pageCount == 0) EventCommand_EndList(pages.front().commands);
    in.ReadByte();
    return !in.Failed();
}

bool MapData::Load(const std::string& fileName) {
    // A name that would leave the game folder is a map file that is not there;
    // any other byte may be part of its name ("Town%1.mps"). The file is read
    // as every file a game names: a map the game wrote or downloaded into its
    // write folder comes first.
    const std::string path = Path_JoinFileName(g_DataRoot, fileName);
    const DataLoadResult read = path.empty() ? DATA_MISSING : Data_LoadFile(path, DATA_MAX_MAP_BYTES);
    if (read == DATA_MISSING) {
        ShowMissing(fileName, path.empty() ? fileName : path);
        return false;
    }
    if (read == DATA_TOO_LARGE) {
        ShowDamaged(fileName);
        return false;
    }
    header = MapHeader{};
    for (auto& layer : layers) layer.clear();
    events.clear();

    DataReader& in = g_DataReader;
    // The running map lives on while the next is read, and counts against it.
    Gamedata_BudgetScope budget(in.Size(), GD_HOLD_MAP);
    MapData loaded;
    auto damaged = [&] {
        ShowDamaged(fileName);
        Data_FreeBuffer();
        return false;
    };
    DataFileHeader fileHeader;
    if (!Gamedata_OpenBody(DATAFILE_MAP, 'M', path, fileHeader)) return damaged();
    in.ReadInt();
    const uint8_t letter = in.ReadByte();
    if (in.Failed() || (letter != 'e' && letter != 'f')) return damaged();

    MapHeader& h = loaded.header;
    h.name = Gamedata_ReadText(in);
    h.tileSet = in.ReadInt();
    h.width = in.ReadInt();
    h.height = in.ReadInt();
    h.eventCount = in.ReadInt();
    if (in.Failed() || h.width < 0 || h.height < 0 || h.width > MAP_MAX_SIDE || h.height > MAP_MAX_SIDE ||
        int64_t{h.width} * h.height > MAP_MAX_LAYER_CELLS)
        return damaged();
    loaded.InitLayers();

    const int32_t first = in.ReadInt();
    if (in.Failed()) return damaged();
    if (first != -1) {
        const int64_t cells = int64_t{MAP_LAYERS} * h.width * h.height;
        // The first value is already the first cell; the rest must be there.
        if (cells == 0 || !in.CountFits(cells - 1, 4)) return damaged();
        bool isFirst = true;
        for (auto& layer : loaded.layers) {
            for (auto& column : layer) {
                for (auto& cell : column) {
                    cell = isFirst ? first : in.ReadInt();
                    isFirst = false;
                }
            }
        }
    }

    if (!in.CountFits(h.eventCount, EVENT_MIN_BYTES) || !Gamedata_TakeMemory(in, h.eventCount, EventMemBytes()))
        return damaged();
    loaded.events.reserve(static_cast<size_t>(h.eventCount));
    for (int32_t i = 0; i < h.eventCount; ++i) {
        loaded.events.emplace_back();
        if (!loaded.events.back().Read()) return damaged();
        // Keep events in ascending id order; equal ids stay in file order.
        auto& ev = loaded.events;
        auto at = std::upper_bound(ev.begin(), ev.end() - 1, ev.back().id,
                                   [](int32_t id, const MapEventData& e) { return id < e.id; });
        std::rotate(at, ev.end() - 1, ev.end());
    }
    in.ReadByte();
    if (in.Failed()) return damaged();
    if (!Gamedata_VerifyBody(fileHeader, path)) {
        Data_FreeBuffer();
        return false;
    }
    Data_FreeBuffer();
    *this = std::move(loaded);
    budget.Keep();
    return true;
}

bool EventPageData::TestConditions(int32_t eventId) const {
    PageConditionReader read = g_PageConditionReadInt != nullptr ? g_PageConditionReadInt : DefaultConditionRead;
    for (size_t i = 0; i < condOps.size(); ++i) {
        if ((condOps[i] & 1) == 0) return true;
        int32_t left = condVars[i];
        if (left >= 1000000 && left <= 1199999) left = ThisEvent(1000000, eventId, left);
        if (left >= 9190000 && left <= 9199999) left = ThisEvent(9100000, eventId, left);
        int32_t right = condValues[i];
        if (right >= 1100000 && right <= 1199999) {
            right = ThisEvent(1000000, eventId, right);
        } else if (right >= 9190000 && right <= 9199999) {
            right = ThisEvent(9100000, eventId, right);
        }
        if (!Event_CompareHolds(static_cast<uint8_t>(condOps[i] >> 4), read(left), read(right))) return false;
    }
    return true;
}

int32_t Map_ConvertChipNumber(int32_t n) {
    if (n >= 8) return static_cast<int32_t>(int64_t{n} + 24);  // wraps like the editor's int
    if (n >= 0) return n;
    if (n >= -34 && n <= -11) return -3 - n;
    Gamedata_ReportError(Msg_Translate("チップ番号変換に失敗しました、開発者に連絡してください"),
                         Fmt_Format(Msg_Translate("変換しようとしたチップ番号 [%d]"), n));
    return 0;
}
