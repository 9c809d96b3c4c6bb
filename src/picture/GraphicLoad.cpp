#include "picture/GraphicLoad.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/FileHandle.h"
#include "data/GameFiles.h"
#include "data/PathSafety.h"
#include "data/archive/ArchiveMount.h"
#include "gamedata/DataFolders.h"
#include "interpreter/ScriptPosition.h"
#include "platform/Format.h"
#include "platform/KitSys.h"
#include "platform/audio/KitMovie.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ErrorReporter.h"
#include "shell/ShellGlobals.h"

std::map<std::string, int32_t> g_GraphicCache;
std::vector<std::vector<int>> g_GraphicHandles;
std::vector<int32_t> g_GraphicColumns;
std::vector<int32_t> g_GraphicRows;
int g_GraphicCacheClears = 0;

namespace {

// The whole file behind a name, as every file a game names is found (its
// write folder first, archives included, no link followed), or false when it
// cannot be read. Names that would leave the game folder are treated as
// missing; any other byte may be part of a name ("npc%1.png"). A file larger
// than any image the player can hold is refused before it is read.
bool ReadWhole(const std::string& name, std::vector<uint8_t>& buffer) {
    return GameFiles_ReadData(name, buffer, GFX_MAX_IMAGE_FILE_BYTES) == SAFE_OK;
}

int MakeImage(const std::vector<uint8_t>& buffer) {
    if (buffer.empty()) return -1;
    return KitGraph_CreateFromMemory(buffer.data(), buffer.size(), nullptr, 0, 1, 0);
}

// Cells of one division at most: a 16-pixel cutting of the largest image an
// image may be. Counts that scripts give reach the cache, and every cell is a
// handle of its own, so a larger division is refused rather than reserved.
constexpr int64_t GRAPHIC_MAX_CELLS = int64_t{1} << 18;

bool CellCountFits(int32_t columns, int32_t rows) { return int64_t{columns} * rows <= GRAPHIC_MAX_CELLS; }

// Appends the cells of image (columns x rows, remainders dropped at the right
// and bottom edges) after whatever the list already holds.
void AppendCells(std::vector<int>& list, int image, int32_t columns, int32_t rows) {
    int w = 0, h = 0;
    KitGraph_GetSize(image, &w, &h);
    if (columns < 1 || rows < 1 || !CellCountFits(columns, rows)) return;
    const int cw = w / columns;
    const int ch = h / rows;
    list.reserve(list.size() + static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) list.push_back(KitGraph_Derive(c * cw, r * ch, cw, ch, image));
}

// A file that is missing or damaged is reported once per cause while the
// cache lives: an image drawn every frame (a text's inline image) would
// otherwise hold the game under a new report each frame. The next clear (a
// map visit, a load, the title) reports it again, once a frame has been
// shown since the last such clear: clears with no frame between (the title
// and the start map it sets up) are one scene to the player, who hears of a
// missing file once for it.
std::set<std::string> g_ReportedFaults;
int64_t g_FaultsForgottenAtFrame = -1;

bool FirstReport(const char* cause, const std::string& name) {
    return g_ReportedFaults.insert(std::string(cause) + '\n' + name).second;
}

// In place of the advice about running the game as administrator on Windows.
std::string UnreadableImage() { return Msg_Translate("ファイルが破損しているか、このプレイヤーで読める画像ではありません。"); }

bool IsMovieName(const std::string& name) {
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const char* ext : {".MP4", ".OGV", ".MPG", ".AVI"}) {
        const std::string e = ext;
        if (upper.size() >= e.size() && upper.compare(upper.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

}  // namespace

bool Graphic_LoadCached(const std::string& name, int32_t columns, int32_t rows, int32_t bySize) {
    if (g_GraphicCache.count(name) != 0) return true;
    if (name.empty()) return true;
    std::vector<uint8_t> buffer;
    if (!ReadWhole(name, buffer)) {
        if (!FirstReport("missing", name)) return false;
        Err_Report(true, Msg_Translate("■LoadGraphic error:以下のファイルが見つかりません"),
                   Fmt_Format(Msg_Translate("■エラー:「%s」が見つかりません\n"), (g_DataRoot + name).c_str()),
                   Msg_Translate("ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
        return false;
    }
    const int image = MakeImage(buffer);
    if (image == -1) {
        if (!FirstReport("unreadable", name)) return false;
        if (IsMovieName(name))
            Err_Report(true, Msg_Translate("■LoadGraphic error:動画ファイルは読み込めません"), name, "");
        else
            Err_Report(true, Msg_Translate("【アクセスエラー】ファイルにアクセスできませんでした。 "), UnreadableImage(), name);
        return false;
    }
    int w = 0, h = 0;
    KitGraph_GetSize(image, &w, &h);
    if (bySize == 1) {
        // A cell size of 0 would divide by zero: such an image is one cell.
        columns = columns > 0 ? w / columns : 1;
        rows = rows > 0 ? h / rows : 1;
    }
    // An image smaller than one cell still gets a cell: callers index cell 1.
    if (columns < 1) columns = 1;
    if (rows < 1) rows = 1;
    if (!CellCountFits(columns, rows)) {
        KitHandle_Delete(image);
        if (FirstReport(Fmt_Format("cells %d x %d", columns, rows).c_str(), name))
            Err_Report(true, Msg_Translate("【アクセスエラー】ファイルにアクセスできませんでした。 "),
                       Msg_Translate("画像の分割数が、プレイヤーの扱える数を超えています。"), name);
        return false;
    }
    const int32_t entry = static_cast<int32_t>(g_GraphicHandles.size());
    g_GraphicCache[name] = entry;
    g_GraphicColumns.push_back(columns);
    g_GraphicRows.push_back(rows);
    g_GraphicHandles.push_back({image});
    AppendCells(g_GraphicHandles.back(), image, columns, rows);
    return true;
}

namespace {

bool IsOggImage(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "OggS", 4) == 0; }

// Whether name's file is there and begins as a movie, from its first bytes.
// A member stored compressed is decoded whole by any open, so it is not
// opened here: an archive's member does not change under a game, and the
// bytes read next tell it.
bool BeginsAsMovie(const std::string& name, bool* there) {
    uint64_t size = 0;
    bool packed = false;
    *there = Path_StaysInFolder(name);
    if (!*there) return false;
    if (Archive_ServesFirst(g_DataRoot + name, &size, &packed) && packed) return false;
    const int handle = File_Open(GameFiles_DataPath(name));
    if (handle == 0) {
        *there = false;
        return false;
    }
    uint8_t magic[4] = {};
    const bool movie = File_Read(magic, sizeof magic, handle) == 4 && IsOggImage(magic, sizeof magic);
    KitHandle_Close(handle);
    return movie;
}

}  // namespace

GraphicReread Graphic_ReadImageAgain(const std::string& name, std::vector<uint8_t>& buffer) {
    buffer.clear();
    bool there = true;
    if (BeginsAsMovie(name, &there)) return GraphicReread::Movie;
    if (!ReadWhole(name, buffer)) return GraphicReread::Missing;
    if (IsOggImage(buffer.data(), buffer.size())) {
        buffer.clear();
        return GraphicReread::Movie;
    }
    return GraphicReread::Image;
}

bool Graphic_IsMovie(int graph) { return graph != -1 && KitMovie_GetFrameTime(graph) != -1; }

bool Graphic_ReloadCache(int mode) {
    for (const auto& [name, entry] : g_GraphicCache) {
        if (name.empty()) continue;
        std::vector<int>& list = g_GraphicHandles[static_cast<size_t>(entry)];
        std::vector<uint8_t> buffer;
        GraphicReread read = GraphicReread::Image;
        if (!list.empty() && Graphic_IsMovie(list[0])) {
            // The movie and its cells stay; a file gone since is still told of.
            bool there = true;
            BeginsAsMovie(name, &there);
            if (there) continue;
            read = GraphicReread::Missing;
        } else {
            read = Graphic_ReadImageAgain(name, buffer);
        }
        if (read == GraphicReread::Missing) {
            Err_Report(true,
                       Fmt_Format(Msg_Translate("■ReLoadGraphic error:ファイル %s が見つかりません\n%s"),
                                  (g_DataRoot + name).c_str(), name.c_str()),
                       Msg_Translate("ファイル読み込みエラー"), "");
            return false;
        }
        if (mode == 1) {
            for (int handle : list) KitHandle_Delete(handle);
            list.clear();
            const int image = MakeImage(buffer);
            list.push_back(image);
            if (image != -1) AppendCells(list, image, g_GraphicColumns[entry], g_GraphicRows[entry]);
        } else if (!list.empty() && !buffer.empty()) {
            KitGraph_ReloadFromMemory(buffer.data(), buffer.size(), list[0], nullptr, 0, 1, 0);
        }
    }
    return true;
}

void Graphic_ForgetReportedFaults() {
    g_ReportedFaults.clear();
    g_FaultsForgottenAtFrame = KitScreen_FlipCount();
}

bool Graphic_ClearCache() {
    ++g_GraphicCacheClears;
    if (const int64_t shown = KitScreen_FlipCount(); shown != g_FaultsForgottenAtFrame) {
        g_ReportedFaults.clear();
        g_FaultsForgottenAtFrame = shown;
    }
    // Cells first: they are views of the whole image.
    for (auto& list : g_GraphicHandles)
        for (auto it = list.rbegin(); it != list.rend(); ++it) KitHandle_Delete(*it);
    g_GraphicHandles.clear();
    g_GraphicCache.clear();
    g_GraphicColumns.clear();
    g_GraphicRows.clear();
    return true;
}

int Graphic_LoadDivided(const std::string& name, int32_t columns, int32_t rows, std::vector<int>* cells, bool quiet) {
    if (name.empty()) return -1;
    std::vector<uint8_t> buffer;
    if (!ReadWhole(name, buffer)) {
        if (!quiet && FirstReport("missing", name))
            Err_Report(true,
                       Fmt_Format(Msg_Translate("■ファイル %s (分割 %d,%d)が見つかりません\n"),
                                  (g_DataRoot + name).c_str(), columns, rows),
                       Msg_Translate(u"ファイル読み込みエラー"), "");
        return -1;
    }
    // Always from the bytes already read: the test-play path and the plain path
    // make the same image, and the file is opened once.
    const int image = MakeImage(buffer);
    if (image == -1) {
        if (FirstReport("unreadable", name))
            Err_Report(true, Fmt_Format(Msg_Translate("【ERROR】 ファイル[ %s ]が正常に読み込めませんでした。"), name.c_str()),
                       UnreadableImage(), Interp_DescribeLocation());
        return -1;
    }
    if (cells != nullptr && (columns > 1 || rows > 1)) {
        cells->clear();
        cells->push_back(image);
        AppendCells(*cells, image, columns, rows);
    }
    return image;
}

int Graphic_Entry(const std::string& name) {
    auto it = g_GraphicCache.find(name);
    return it == g_GraphicCache.end() ? -1 : it->second;
}

int Graphic_Handle(int entry, int cell) {
    if (entry < 0 || static_cast<size_t>(entry) >= g_GraphicHandles.size()) return -1;
    const auto& list = g_GraphicHandles[static_cast<size_t>(entry)];
    if (cell < 0 || static_cast<size_t>(cell) >= list.size()) return -1;
    return list[static_cast<size_t>(cell)];
}
