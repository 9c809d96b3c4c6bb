// Where a picture's image comes from: files of the game folder and the two
// screen captures, shared through the picture image cache, and the private
// work screen that filters draw into.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/FileHandle.h"
#include "data/FileHelpers.h"
#include "data/GameFiles.h"
#include "data/PathSafety.h"
#include "data/archive/ArchiveMount.h"
#include "gamedata/DataFolders.h"
#include "interpreter/ScriptPosition.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/Format.h"
#include "platform/audio/KitMovie.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ErrorReporter.h"

std::vector<std::string> g_PictureImageNames;
std::vector<int32_t> g_PictureImageColumns;
std::vector<int32_t> g_PictureImageRows;
std::vector<int32_t> g_PictureImageHandles;
std::vector<std::vector<int32_t>> g_PictureImageCells;
std::vector<int32_t> g_PictureImageFlags;
std::vector<int32_t> g_PictureImageWidths, g_PictureImageHeights;
std::vector<int32_t> g_PictureImageCellWidths, g_PictureImageCellHeights;
std::map<std::string, int32_t> g_ReleasedImages;
std::map<std::string, int32_t> g_ReleasedImageOwners;

namespace {

// A movie file cut short plays to the cut and ends there; the error log says
// so once for each file in a run, however often the game shows it (a line,
// not a box: the game goes on as with a whole movie).
void NoteCutMovie(const std::string& path) {
    static std::set<std::string> noted;
    if (noted.size() >= 4096 || !noted.insert(path).second) return;
    File_AppendErrorLog(Fmt_Format(Msg_Translate("%s は途中で切れています。動画は切れた所で終わります。"), path.c_str()));
}

// A movie whose sound track the player refuses (damaged, or past what it
// plays) shows its pictures in silence; the error log says so once a file.
void NoteSoundLeftOut(const std::string& path) {
    static std::set<std::string> noted;
    if (noted.size() >= 4096 || !noted.insert(path).second) return;
    File_AppendErrorLog(Fmt_Format(
        Msg_Translate("%s の音声は破損しているか、このプレイヤーで再生できません。動画は音声なしで再生されます。"),
        path.c_str()));
}

// A movie one of whose pictures runs on past what a picture of its size
// takes ends there, as a cut one does; the error log says so once a file.
void NotePictureTooLarge(const std::string& path) {
    static std::set<std::string> noted;
    if (noted.size() >= 4096 || !noted.insert(path).second) return;
    File_AppendErrorLog(Fmt_Format(
        Msg_Translate("%s には大きすぎる映像のデータがあります。動画はそこで終わります。"), path.c_str()));
}

// A movie shown in a frame whose movie work was spent opens at a later frame;
// if it cannot be opened then, its picture stays black and the error log
// says why (the show itself has been done).
void NoteNotOpened(const std::string& path, KitMovieFailure why) {
    static std::set<std::string> noted;
    if (noted.size() >= 4096 || !noted.insert(path).second) return;
    const char* line = why == KitMovieFailure::NoMemory
                           ? Msg_Translate("%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。")
                           : Msg_Translate("%s は破損しているか、このプレイヤーで再生できる動画ではありません。");
    File_AppendErrorLog(Fmt_Format(line, path.c_str()));
}

// A movie the kit plays from its file as it goes, through a handle of the
// file layer: a long movie never sits in memory whole.
class FileMovieReader : public KitMovieReader {
public:
    FileMovieReader(int handle, uint64_t size, std::string path)
        : handle_(handle), size_(size), path_(std::move(path)) {}
    ~FileMovieReader() override { KitHandle_Close(handle_); }
    FileMovieReader(const FileMovieReader&) = delete;
    FileMovieReader& operator=(const FileMovieReader&) = delete;

    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset >= size_ || offset > static_cast<uint64_t>(INT64_MAX)) return 0;
        if (offset != position_) {
            if (File_Seek(handle_, static_cast<int64_t>(offset)) != 0) return 0;
            position_ = offset;
        }
        const int64_t got = File_Read(buffer, n, handle_);
        if (got <= 0) return 0;
        position_ += static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
    }
    void TellCut() override { NoteCutMovie(path_); }
    void TellSoundLeftOut() override { NoteSoundLeftOut(path_); }
    void TellPictureTooLarge() override { NotePictureTooLarge(path_); }
    void TellNotOpened(KitMovieFailure why) override { NoteNotOpened(path_, why); }

private:
    int handle_;
    uint64_t size_;
    std::string path_;
    uint64_t position_ = 0;
};

// An opened movie file: its handle (0 when none opened) and, for an archive
// member stored compressed, the memory its decoded copy holds in the budget
// for sounds and movies.
struct MovieFile {
    int handle = 0;
    std::shared_ptr<Snd_MemoryTicket> held;
    uint64_t refusedBytes = 0;  // a compressed member past that budget: not opened
};

// Opens a movie file as every file below the data folder is found: a member
// of the archive that stands for its folder first, then the game's own copy
// in the write folder, then the loose file. The file layer opens a loose file
// through the safe reader, so no link is followed. A member stored as it is
// streams from the archive file; one stored compressed is decoded whole when
// opened, so its size is taken from the archive's table first and charged
// (refused past the budget, before anything is decoded).
MovieFile OpenMovieFile(const std::string& name) {
    MovieFile file;
    const std::string inDataFolder = g_DataRoot + name;
    uint64_t size = 0;
    bool packed = false;
    if (Archive_ServesFirst(inDataFolder, &size, &packed) && packed) {
        file.held = KitMovie_TakeMemory(size);
        if (!file.held) {
            file.refusedBytes = size;
            return file;
        }
    }
    const int first = File_Open(inDataFolder);
    if (first != 0 && File_IsInArchive(first) == 1) {
        file.handle = first;
        return file;
    }
    file.held.reset();  // the member could not be opened: nothing decoded is held
    const std::string path = GameFiles_DataPath(name);
    if (path == inDataFolder) {
        file.handle = first;
        return file;
    }
    if (first != 0) KitHandle_Close(first);
    file.handle = File_Open(path);
    return file;
}

// A movie opens as an image of its frame size that the kit plays into, read
// from its file as it plays, so a movie of any size plays. A file the kit
// cannot play is refused; one that is no Ogg file at all is tried as an
// image. `why` says why nothing opened.
int OpenMovie(MovieFile file, const std::string& path, KitMovieFailure* why) {
    const int handle = file.handle;
    *why = KitMovieFailure::NotAMovie;
    const int64_t size = File_HandleSize(handle);
    uint8_t magic[4] = {};
    if (size < 4 || File_Read(magic, 4, handle) != 4 || File_Seek(handle, 0) != 0) {
        KitHandle_Close(handle);
        return -1;
    }
    if (std::memcmp(magic, "OggS", 4) == 0)
        return KitMovie_OpenStream(std::make_unique<FileMovieReader>(handle, static_cast<uint64_t>(size), path),
                                   std::move(file.held), why);
    std::vector<uint8_t> buffer;
    if (static_cast<uint64_t>(size) <= GFX_MAX_IMAGE_FILE_BYTES) {
        buffer.resize(static_cast<size_t>(size));
        if (File_Read(buffer.data(), buffer.size(), handle) != size) buffer.clear();
    }
    KitHandle_Close(handle);
    if (buffer.empty()) return -1;
    const int image = KitGraph_CreateFromMemory(buffer.data(), buffer.size(), nullptr, 0, 1, 0);
    if (image != -1) *why = KitMovieFailure::None;
    return image;
}

void ReportOpenFailure(const std::string& path) {
    Err_Report(true, Msg_Translate("【ピクチャ表示】ファイル読み込みエラー"),
               Fmt_Format(Msg_Translate("%s が見つかりません"), path.c_str()), Interp_DescribeLocation());
}

// A movie file that is damaged or no movie the player plays.
void ReportUnplayableMovie(const std::string& path) {
    Err_Report(true, Msg_Translate("【ピクチャ表示】ファイル読み込みエラー"),
               Fmt_Format(Msg_Translate("%s は破損しているか、このプレイヤーで再生できる動画ではありません。"),
                          path.c_str()),
               Interp_DescribeLocation());
}

// A movie stored compressed in an archive whose decoded copy would take the
// memory for sounds and movies past its budget.
void ReportPackedMovieTooLarge(const std::string& path, uint64_t bytes) {
    const unsigned long long mib = (bytes + (1u << 20) - 1) >> 20;
    Err_Report(true, Msg_Translate("【ピクチャ表示】ファイル読み込みエラー"),
               Fmt_Format(Msg_Translate("%s はアーカイブに圧縮して収められた %llu MiB の動画で、展開すると音声と動画用のメモリ"
                                        "（VORN_SOUND_MEMORY_MB）の残りに収まりません。動画は圧縮せずに収めてください"
                                        "（vorn-pack --store）。アーカイブのファイルから再生されます。"),
                          path.c_str(), mib),
               Interp_DescribeLocation());
}

void ReportImageFailure(const std::string& path) {
    Err_Report(true, Msg_Translate("【ピクチャ表示】ファイル読み込みエラー"),
               Fmt_Format(Msg_Translate("%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。"),
                          path.c_str()),
               Interp_DescribeLocation());
}

// Opens and decodes a file source. -1 after a report (or silently for the
// names failed string reads give). Names that would leave the game folder are
// treated as missing.
int LoadFileImage(const std::string& name) {
    const std::string path = GameFiles_DataPath(name);
    const bool quiet = name.empty() || name == "<<ERROR>>";
    if (!Path_StaysInFolder(name)) {
        if (!quiet) ReportOpenFailure(path);
        return -1;
    }
    if (Path_IsMovieFile(name)) {
        MovieFile file = OpenMovieFile(name);
        if (file.refusedBytes != 0) {
            ReportPackedMovieTooLarge(path, file.refusedBytes);
            return -1;
        }
        if (file.handle == 0) {
            ReportOpenFailure(path);
            return -1;
        }
        KitMovieFailure why = KitMovieFailure::None;
        const int movie = OpenMovie(std::move(file), path, &why);
        if (movie == -1) {
            // Memory is blamed only when memory refused it.
            if (why == KitMovieFailure::NoMemory)
                ReportImageFailure(path);
            else
                ReportUnplayableMovie(path);
        }
        return movie;
    }
    std::vector<uint8_t> buffer;
    if (GameFiles_ReadData(name, buffer, GFX_MAX_IMAGE_FILE_BYTES) != SAFE_OK) {
        if (!quiet) ReportOpenFailure(path);
        return -1;
    }
    const int image = buffer.empty() ? -1 : KitGraph_CreateFromMemory(buffer.data(), buffer.size(), nullptr, 0, 1, 0);
    if (image == -1) ReportImageFailure(path);
    return image;
}

// More divisions than pixels: reported, and the image is one cell.
void CheckDivisions(int32_t& columns, int32_t& rows, int w, int h) {
    if (columns > w || rows > h) {
        Err_Report(true,
                   Fmt_Format(Msg_Translate("分割数が画像サイズより大きすぎます！ 横%d分割 縦%d分割  サイズX=%d Y=%d"),
                              columns, rows, w, h),
                   Interp_DescribeLocation(), "");
        columns = rows = 1;
    }
}

std::vector<int32_t> DeriveCells(int image, int32_t columns, int32_t rows, int cw, int ch) {
    std::vector<int32_t> list;
    if (columns < 1 || rows < 1) return list;
    list.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) list.push_back(KitGraph_Derive(c * cw, r * ch, cw, ch, image));
    return list;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The whole image of a capture entry is the screen state's capture graph: the
// screen state owns it, so the cache deletes only the cells it derived.
bool OwnsWholeImage(size_t k) { return g_PictureImageNames[k].empty() || g_PictureImageNames[k][0] != '<'; }

void EraseEntry(size_t k, bool cellsFirst) {
    const bool whole = OwnsWholeImage(k);
    if (cellsFirst) {
        for (int32_t cell : g_PictureImageCells[k]) KitHandle_Delete(cell, 0);
        if (whole) KitHandle_Delete(g_PictureImageHandles[k], 0);
    } else {
        if (whole) KitHandle_Delete(g_PictureImageHandles[k], 0);
        for (int32_t cell : g_PictureImageCells[k]) KitHandle_Delete(cell, 0);
    }
    const auto at = [k](auto& v) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(k)); };
    at(g_PictureImageNames);
    at(g_PictureImageColumns);
    at(g_PictureImageRows);
    at(g_PictureImageHandles);
    at(g_PictureImageCells);
    at(g_PictureImageFlags);
    at(g_PictureImageWidths);
    at(g_PictureImageHeights);
    at(g_PictureImageCellWidths);
    at(g_PictureImageCellHeights);
}

// Loads a picture's source again after its cached image went: windows keep
// their size in pixels in columns and rows, cut pictures the cut's size.
void ReloadPictureSource(Game_Picture& p) {
    const int32_t keepColumns = p.columns, keepRows = p.rows;
    if (p.isWindow) {
        p.LoadSource(3, 3, p.source);
        p.columns = keepColumns;
        p.rows = keepRows;
    } else if (p.LoadSource(p.columns, p.rows, p.source) && p.cutOn) {
        p.cellWidth = std::min(p.cutWidth, p.cellWidth);
        p.cellHeight = std::min(p.cutHeight, p.cellHeight);
    }
}

}  // namespace

bool Game_Picture::LoadSource(int32_t columnsWanted, int32_t rowsWanted, std::string name) {
    size_t entry = g_PictureImageNames.size();
    for (size_t k = 0; k < g_PictureImageNames.size(); ++k) {
        if (g_PictureImageNames[k] == name && g_PictureImageColumns[k] == columnsWanted &&
            g_PictureImageRows[k] == rowsWanted) {
            entry = k;
            break;
        }
    }
    int32_t usedColumns = columnsWanted, usedRows = rowsWanted;
    if (entry == g_PictureImageNames.size()) {
        int handle = -1;
        bool capture = false;
        if (!name.empty() && name[0] == '<') {
            // Only the two capture names have an image; any other name in angle
            // brackets is no file, and a capture not yet taken has no graph.
            if (name == "<SCREENSHOT>") handle = g_Screen.screenCaptureGraph;
            else if (name == "<MAP_SCREENSHOT>") handle = g_Screen.mapCaptureGraph;
            if (handle == -1) return false;
            capture = true;
        } else {
            handle = LoadFileImage(name);
            if (handle == -1) return false;
        }
        int32_t movieFlag = 0;
        if (!capture && Path_IsMovieFile(name)) {
            // A new movie entry starts playing from its beginning, at the
            // music master volume; "_loop." in the name makes it loop.
            movieFlag = 1;
            movieLoop = -1;
            if (KitMovie_Play(handle, 1, 0) != -1) {
                KitMovie_Seek(handle, 0);
                KitMovie_Play(handle, 1, 0);
                KitMovie_SetVolume(Picture_MovieKitVolume(100), handle);
                movieLoop = name.find("_loop.") != std::string::npos || name.find("_LOOP.") != std::string::npos;
                moviePosition = 0;
                moviePlaying = 1;
                movieVolume = 100;
                movieRate = 100;
                if (movieLoop == 1) movieFlag |= 2;
            }
        }
        int w = 0, h = 0;
        KitGraph_GetSize(handle, &w, &h);
        CheckDivisions(usedColumns, usedRows, w, h);
        const int cw = w / std::max(1, usedColumns);
        const int ch = h / std::max(1, usedRows);
        g_PictureImageHandles.push_back(handle);
        g_PictureImageNames.push_back(name);
        g_PictureImageColumns.push_back(columnsWanted);
        g_PictureImageRows.push_back(rowsWanted);
        g_PictureImageCells.push_back(DeriveCells(handle, usedColumns, usedRows, cw, ch));
        g_PictureImageFlags.push_back(movieFlag);
        g_PictureImageWidths.push_back(w);
        g_PictureImageHeights.push_back(h);
        g_PictureImageCellWidths.push_back(cw);
        g_PictureImageCellHeights.push_back(ch);
        entry = g_PictureImageNames.size() - 1;
    }
    graphic = g_PictureImageHandles[entry];
    previousCellWidth = cellWidth;
    previousCellHeight = cellHeight;
    cells = g_PictureImageCells[entry];
    imageWidth = g_PictureImageWidths[entry];
    imageHeight = g_PictureImageHeights[entry];
    cellWidth = g_PictureImageCellWidths[entry];
    cellHeight = g_PictureImageCellHeights[entry];
    isMovie = g_PictureImageFlags[entry] & 1;
    movieLoop = (g_PictureImageFlags[entry] & 2) ? 1 : 0;
    shape = -1;
    shapeFilled = 1;
    columns = usedColumns;
    rows = usedRows;
    return true;
}

bool Game_Picture::LoadSourceCells(int32_t columnsWanted, int32_t rowsWanted, std::string name) {
    const int handle = LoadFileImage(name);
    if (handle == -1) return false;
    int w = 0, h = 0;
    KitGraph_GetSize(handle, &w, &h);
    int32_t usedColumns = columnsWanted, usedRows = rowsWanted;
    CheckDivisions(usedColumns, usedRows, w, h);
    const int cw = w / std::max(1, usedColumns);
    const int ch = h / std::max(1, usedRows);
    graphic = handle;
    cells = DeriveCells(handle, usedColumns, usedRows, cw, ch);
    previousCellWidth = cellWidth;
    previousCellHeight = cellHeight;
    imageWidth = w;
    imageHeight = h;
    cellWidth = cw;
    cellHeight = ch;
    isMovie = Path_IsMovieFile(name) ? 1 : 0;
    shape = -1;
    shapeFilled = 1;
    columns = usedColumns;
    rows = usedRows;
    return true;
}

void Game_Picture::SplitCells() {
    const int32_t across = isWindow ? 3 : columns;
    const int32_t down = isWindow ? 3 : rows;
    if (workScreen != -1) return;
    // The image is copied into a screen of the picture's own, whatever its
    // source: filters never touch the shared cached image, and the picture
    // keeps its geometry (a window's size, a cut's rectangle, its cells). The
    // cached cells are set aside in baseCells, never deleted here.
    workScreen = KitGraph_CreateScreen(std::max(1, imageWidth), std::max(1, imageHeight), 1);
    if (workScreen == -1) return;
    baseGraphic = graphic;
    baseCells = cells;
    const int previousTarget = KitScreen_GetDrawTarget();
    KitScreen_SetDrawTarget(workScreen);
    KitDraw_SetBlendMode(0, 255);
    KitDraw_SetBright(255, 255, 255);
    KitDraw_Graph(0, 0, graphic, 1);
    KitScreen_SetDrawTarget(previousTarget);
    graphic = workScreen;
    cells.clear();
    // A cut picture keeps the cells of its divisions, derived from the image's
    // size as its cached cells were: its cell size is the cut's, and the cut
    // is taken from the cell shown, which must still be there (one cell of the
    // whole image would leave a picture showing cell 2 or later with none).
    const int32_t cw = cutOn ? imageWidth / std::max(1, across) : cellWidth;
    const int32_t ch = cutOn ? imageHeight / std::max(1, down) : cellHeight;
    for (int32_t r = 0; r < down; ++r)
        for (int32_t c = 0; c < across; ++c) cells.push_back(KitGraph_Derive(c * cw, r * ch, cw, ch, graphic));
}

void Game_Picture::RemoveWorkScreen() {
    if (workScreen != -1) {
        for (int32_t cell : cells) KitHandle_Delete(cell, 0);
        KitHandle_Delete(workScreen, 0);
        workScreen = -1;
        graphic = baseGraphic;
        cells = baseCells;
        baseGraphic = -1;
        baseCells.clear();
    }
    filters.clear();
}

void Picture_ClearImageCache() {
    for (size_t k = 0; k < g_PictureImageHandles.size(); ++k) {
        if (OwnsWholeImage(k)) KitHandle_Delete(g_PictureImageHandles[k], 0);
        for (int32_t cell : g_PictureImageCells[k]) KitHandle_Delete(cell, 0);
    }
    g_PictureImageNames.clear();
    g_PictureImageColumns.clear();
    g_PictureImageRows.clear();
    g_PictureImageHandles.clear();
    g_PictureImageCells.clear();
    g_PictureImageFlags.clear();
    g_PictureImageWidths.clear();
    g_PictureImageHeights.clear();
    g_PictureImageCellWidths.clear();
    g_PictureImageCellHeights.clear();
}

void Picture_PurgeImageCache() {
    for (const auto& [name, flag] : g_ReleasedImages) {
        (void)flag;
        auto owner = g_ReleasedImageOwners.find(name);
        bool inUse = false;
        for (const Game_Picture& p : g_Pictures.pictures) {
            // The picture that let the name go still names it; a live picture
            // of the same number (a copy that replaced it) is a user.
            if (owner != g_ReleasedImageOwners.end() && p.number == owner->second && p.removed) continue;
            if (p.source == name) {
                inUse = true;
                break;
            }
        }
        if (inUse) continue;
        for (;;) {
            auto it = std::find(g_PictureImageNames.begin(), g_PictureImageNames.end(), name);
            if (it == g_PictureImageNames.end()) break;
            EraseEntry(static_cast<size_t>(it - g_PictureImageNames.begin()), false);
        }
    }
    g_ReleasedImages.clear();
    g_ReleasedImageOwners.clear();
}

void Picture_ReloadImageFile(const std::string& name) {
    const std::string u = Upper(name);
    for (size_t k = 0; k < g_PictureImageNames.size();) {
        if (Upper(g_PictureImageNames[k]) == u) EraseEntry(k, true);
        else ++k;
    }
    for (Game_Picture& p : g_Pictures.pictures) {
        // An ended picture shows nothing and would only keep the image alive.
        if (p.removed || Upper(p.source) != u) continue;
        const bool hadWorkScreen = p.workScreen != -1;
        if (hadWorkScreen) {
            for (int32_t cell : p.cells) KitHandle_Delete(cell, 0);
            KitHandle_Delete(p.workScreen, 0);
        }
        // Every handle the picture held is gone: a failed load leaves it
        // showing nothing rather than a handle the kit may give out again.
        p.graphic = -1;
        p.cells.clear();
        ReloadPictureSource(p);
        // The filters are drawn again into a new work screen from the new image.
        if (hadWorkScreen) p.ReapplyFilters();
    }
}

void Picture_ReloadAll(int mode) {
    for (size_t k = 0; k < g_PictureImageNames.size(); ++k) {
        const std::string& name = g_PictureImageNames[k];
        // Captures are not files. Their graphs are not made again from the
        // screen state's memory images: this kit keeps every graph through a
        // device loss and a display-mode change, and the cached capture
        // entries, and pictures showing "<MAP_SCREENSHOT>" (no capture kind),
        // hold the present graph and its cells; a new graph would leave them
        // naming a deleted one. The capture pictures' cells are derived again
        // below.
        if (!name.empty() && name[0] == '<') continue;
        if (!Path_StaysInFolder(name)) continue;
        // A movie's graph, and the cells that show it, stay as they are: the
        // movie plays on from where it was, read from its file as before,
        // whatever its file holds now and however large it is.
        if (Graphic_IsMovie(g_PictureImageHandles[k])) continue;
        std::vector<uint8_t> buffer;
        const bool read = Graphic_ReadImageAgain(name, buffer) == GraphicReread::Image;
        if (mode == 0) {
            if (read) KitGraph_ReloadFromMemory(buffer.data(), buffer.size(), g_PictureImageHandles[k]);
            continue;
        }
        for (int32_t cell : g_PictureImageCells[k]) KitHandle_Delete(cell, 0);
        KitHandle_Delete(g_PictureImageHandles[k], 0);
        const int handle = read ? KitGraph_CreateFromMemory(buffer.data(), buffer.size()) : -1;
        g_PictureImageHandles[k] = handle;
        g_PictureImageCells[k].clear();
        if (handle == -1) continue;
        int w = 0, h = 0;
        KitGraph_GetSize(handle, &w, &h);
        int32_t cols = g_PictureImageColumns[k], rws = g_PictureImageRows[k];
        if (cols > w || rws > h) cols = rws = 1;
        g_PictureImageCells[k] = DeriveCells(handle, cols, rws, w / std::max(1, cols), h / std::max(1, rws));
    }
    // A movie's place, rate, volume and state are not handed to the kit again:
    // its graph kept them, and a seek to the place read at the last update
    // would put it a frame back and land its sound again. A picture whose
    // movie is made anew below starts it from its top, as any new show does.
    if (mode != 1) return;
    for (Game_Picture& p : g_Pictures.pictures) {
        if (p.workScreen != -1) {
            for (int32_t cell : p.cells) KitHandle_Delete(cell, 0);
            KitHandle_Delete(p.workScreen, 0);
            p.workScreen = -1;
            p.graphic = p.baseGraphic;
            p.cells = p.baseCells;
        }
        if (!p.source.empty() && p.source[0] != '<') ReloadPictureSource(p);
        if (p.captureKind == 1 || p.captureKind == 2) {
            p.graphic = p.captureKind == 1 ? g_Screen.mapCaptureGraph : g_Screen.screenCaptureGraph;
            p.cells.clear();
            // The cells come from the capture's size and divisions, as for a
            // file: a cut picture's cell size is only the cut's.
            int w = 0, h = 0;
            if (p.graphic != -1 && KitGraph_GetSize(p.graphic, &w, &h) == 0) {
                const int cw = w / std::max(1, p.columns), ch = h / std::max(1, p.rows);
                for (int32_t r = 0; r < p.rows; ++r)
                    for (int32_t c = 0; c < p.columns; ++c)
                        p.cells.push_back(KitGraph_Derive(cw * c, ch * r, cw, ch, p.graphic));
            }
        }
        // The filters are drawn again from the new image.
        if (!p.filters.empty()) p.ReapplyFilters();
    }
}
