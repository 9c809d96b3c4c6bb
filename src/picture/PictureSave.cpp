// The pictures' save section: an int16 count, then one record per picture in
// list order. A record holds the settled state of a picture; the reader makes
// again what the record lacks (images, cells, text measures, filters).
#include <algorithm>
#include <string>

#include "catalog/MessageCatalog.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/SaveFields.h"
#include "platform/Format.h"
#include "platform/graphics/KitGraph.h"
#include "save/SaveStream.h"
#include "shell/ErrorReporter.h"
#include "text/EncodedText.h"

namespace {

using save_fields::Reader;
using save_fields::Writer;

// The fewest bytes a record of any version takes: the fixed fields of every
// version with an empty text of length 0.
constexpr int64_t kMinRecordBytes = 4 + 1 + 1 + 2 + 1 + 1 + 2 + 12 * 4 + 6 * 4 + 6 * 4;
// What the reader charges for each picture; the writer counts the same
// (save/SaveStream.h).
constexpr int64_t kPictureMemBytes = static_cast<int64_t>(sizeof(Game_Picture));

// Files older than this hold string pictures' codes in the two-byte form.
constexpr int kLegacyCodesBelow = 125;

// What the record does not hold, made again for the live game: the text's
// measures, or the image with its cells.
void RebuildSource(Game_Picture& p) {
    if (p.isText) {
        p.blank = 0;
        p.text.revealSpeed = g_Screen.textSpeed;
        int w = 0, h = 0;
        p.text.Measure(&w, &h);
        p.cellWidth = p.previousCellWidth = w;
        p.cellHeight = p.previousCellHeight = h;
        return;
    }
    if (p.source.empty()) return;
    const int32_t columns = p.columns, rows = p.rows;
    if (p.isWindow) {
        // A window's size is its columns and rows in pixels; a shape loads
        // nothing, an image is cut into its nine pieces.
        if (p.source[0] == '<') {
            p.blank = 0;
        } else {
            p.LoadSource(3, 3, p.source);
            if (p.graphic != 0) p.blank = 0;
        }
        p.columns = columns;
        p.rows = rows;
    } else {
        p.LoadSource(columns, rows, p.source);
        if (p.graphic != 0) {
            p.blank = 0;
            int w = 0, h = 0;
            KitGraph_GetSize(p.graphic, &w, &h);
            p.previousCellWidth = w / std::max(1, p.columns);
            p.previousCellHeight = h / std::max(1, p.rows);
        }
    }
    // The image now shown is the one a later show or erase lets go.
    if (p.graphic != 0) p.releaseName = p.source;
}

// Every field of a record in file order, each with the first version that
// holds it.
template <class IO>
void MoveRecord(Game_Picture& p, IO& io, bool rebuild) {
    io.Int(p.number);
    io.Byte(p.erasing);
    io.Byte(p.removed);
    io.Short(p.targetAnchor);
    io.Byte(p.isText);
    io.Byte(p.isWindow);
    // A string picture keeps its text, any other picture its source.
    if constexpr (IO::kReading) {
        std::string text;
        io.Text(text, 2);
        if (!io.ok) return;
        if (p.isText) {
            if (g_SaveVersion < kLegacyCodesBelow) text = Text_UpgradeLegacyCodes(std::move(text));
            p.text.sourceText = std::move(text);
        } else {
            p.source = std::move(text);
        }
    } else {
        io.Text(p.isText ? p.text.sourceText.get() : p.source, 2);
    }
    io.Whole(p.targetX);
    io.Whole(p.targetY);
    io.Int(p.columns);
    io.Int(p.rows);
    if constexpr (IO::kReading) {
        if (!io.ok) return;
        // A removed picture leaves the list after reading: nothing to load.
        if (rebuild && !p.removed) RebuildSource(p);
    }
    io.Int(p.targetPattern);
    io.Int(p.targetOpacity);
    io.Int(p.targetBlend);
    io.Int(p.framesLeft);
    io.Int(p.framesTotal);
    io.Whole(p.targetZoomX);
    io.Whole(p.targetZoomY);
    io.Int(p.targetAngle);
    for (int c = 0; c < 3; ++c) io.Int(p.targetTone[c]);
    for (int c = 0; c < 3; ++c) io.Int(p.startTone[c]);

    for (int32_t* v : {&p.fx1TargetColour, &p.fx1StartColour, &p.fx1FramesLeft, &p.fx1FramesTotal, &p.fx2TargetA,
                       &p.fx2TargetB, &p.fx2StartA, &p.fx2StartB, &p.fx2FramesLeft, &p.fx2FramesTotal, &p.fx4TargetA,
                       &p.fx4StartA, &p.fx4TargetB, &p.fx4StartB, &p.fx4FramesLeft, &p.fx4FramesTotal, &p.fx4TargetC,
                       &p.fx4StartC})
        io.Int(*v, 105);
    io.Byte(p.followsMap, 107);
    io.Byte(p.windowPieceMode, 114);
    io.Byte(p.freeTransform, 114);
    for (int i = 0; i < 4; ++i) io.Whole(p.targetCornerX[i], 114);
    for (int i = 0; i < 4; ++i) io.Whole(p.targetCornerY[i], 114);
    for (int32_t* v : {&p.fx5Colour, &p.fx5Frames, &p.fx5Phase, &p.fx5Variant}) io.Int(*v, 115);
    for (int32_t* v : {&p.fx7A, &p.fx7B, &p.fx7Period, &p.fx7Frames, &p.fx7C}) io.Int(*v, 116);
    for (int32_t* v : {&p.fx8A, &p.fx8B, &p.fx8FramesLeft, &p.fx8FramesTotal, &p.fx8Variant, &p.fx8Cell})
        io.Int(*v, 117);
    // The origins' map ids are not kept.
    for (int i = 1; i < 4; ++i) io.Int(p.showOrigin[i]);
    for (int i = 1; i < 4; ++i) io.Int(p.moveOrigin[i]);
    for (int32_t* v : {&p.shape, &p.shapeParam, &p.shapeFilled}) io.Int(*v, 118);
    for (int32_t* v : {&p.fx11TargetA, &p.fx11StartA, &p.fx11TargetB, &p.fx11StartB, &p.fx11FramesTotal,
                       &p.fx11FramesLeft, &p.fx12TargetA, &p.fx12StartA, &p.fx12TargetB, &p.fx12StartB,
                       &p.fx12FramesTotal, &p.fx12FramesLeft, &p.fx13Target, &p.fx13Start, &p.fx13FramesTotal,
                       &p.fx13FramesLeft, &p.nearestSampling, &p.fx14Target, &p.fx14Start, &p.fx14FramesTotal,
                       &p.fx14FramesLeft})
        io.Int(*v, 129);
    if constexpr (IO::kReading) {
        if (io.ok && rebuild && g_SaveVersion >= 129) p.text.pointSampling = p.nearestSampling;
    }
    for (int32_t* v : {&p.moviePosition, &p.moviePlaying, &p.movieLoop, &p.movieVolume, &p.movieRate})
        io.Int(*v, 135);
    if constexpr (IO::kReading) {
        // The next update hands the movie state to the kit.
        if (io.ok && g_SaveVersion >= 135) p.movieApplyPending = 1;
    }

    int32_t filterCount = static_cast<int32_t>(p.filters.size());
    io.Count(filterCount, 4, 137);
    if constexpr (IO::kReading) {
        if (io.ok && g_SaveVersion >= 137) p.filters.resize(static_cast<size_t>(filterCount));
    }
    if (io.Has(137)) {
        for (std::vector<int32_t>& f : p.filters) {
            int32_t n = static_cast<int32_t>(f.size());
            io.Count(n, 4, 137);
            if (!io.ok) return;
            if constexpr (IO::kReading) f.resize(static_cast<size_t>(n));
            for (int32_t& v : f) io.Int(v, 137);
            if (!io.ok) return;
        }
        // The saved filters are drawn again into the picture's own image.
        if constexpr (IO::kReading) {
            if (rebuild && !p.removed && !p.filters.empty()) p.ReapplyFilters();
        }
    }
    for (int32_t* v : {&p.maskMode, &p.captureKind, &p.cutOn, &p.cutX, &p.cutWidth, &p.cutY, &p.cutHeight})
        io.Int(*v, 137);
    if constexpr (IO::kReading) {
        if (io.ok && g_SaveVersion >= 137) {
            if (p.cutOn != 0) {
                p.cellWidth = p.previousCellWidth = std::min(p.cutWidth, p.cellWidth);
                p.cellHeight = p.previousCellHeight = std::min(p.cutHeight, p.cellHeight);
            }
            p.startAnchor = p.targetAnchor;
        }
    }
}

}  // namespace

bool Game_Picture::WriteSave() {
    // The record itself, which the reader charges with the list's count.
    Save_CountWritten(1, kPictureMemBytes);
    Writer io;
    MoveRecord(*this, io, false);
    if (io.textsCut > 0 && !g_SaveMeasureOnly)
        Err_Report(false,
                   Fmt_Format(Msg_Translate("[Save] A text of %s is longer than 32766 bytes; the save keeps its first "
                                            "32766 bytes."),
                              Fmt_Format("picture %d", number).c_str()),
                   "", "");
    g_SaveLastFieldWidth = 4;
    return true;
}

bool Game_Picture::ReadSave(bool rebuild) {
    Reader io;
    MoveRecord(*this, io, rebuild);
    if (!io.ok) return false;
    // A picture with nothing to show, and a screen capture (no save holds its
    // image), end here. A snapshot's pictures own no image to let go.
    if ((!isText && source.empty()) || captureKind >= 1) {
        if (rebuild) {
            EraseNow();
        } else {
            removed = 1;
            blank = 1;
        }
    }
    return true;
}

bool Game_PictureList::WriteSave() {
    // The count is an int16: a longer list keeps its first 32,767 pictures,
    // so the count always matches the records that follow.
    const size_t total = pictures.size();
    const size_t kept = std::min<size_t>(total, INT16_MAX);
    if (kept < total && !g_SaveMeasureOnly)
        Err_Report(false,
                   Fmt_Format(Msg_Translate("[Save] Only the first 32767 of %d pictures were saved."),
                              static_cast<int>(std::min<size_t>(total, INT32_MAX))),
                   "", "");
    Save_WriteShort(static_cast<int16_t>(kept));
    for (size_t i = 0; i < kept; ++i) pictures[i].WriteSave();
    return true;
}

bool Game_PictureList::ReadSave(bool rebuild) {
    const int64_t before = g_SavePos;
    const int previous = g_SaveOverrun;
    g_SaveOverrun = 0;
    const int16_t n = Save_ReadShort();
    if (g_SavePos == before) {
        g_SaveOverrun = 1;
        return false;
    }
    g_SaveOverrun = previous;
    // No writer stores a negative count, more records than the bytes left
    // can hold, or more than the save may build in memory: refused before
    // the list is sized by it.
    if (n < 0 || int64_t{n} * kMinRecordBytes > Save_BytesLeft() ||
        !Save_TakeMemory(n, kPictureMemBytes)) {
        g_SaveOverrun = 1;
        return false;
    }
    pictures.resize(static_cast<size_t>(n));
    // A damaged record does not stop the others; the overrun flag tells the
    // load that the file is damaged.
    for (Game_Picture& p : pictures) p.ReadSave(rebuild);
    std::erase_if(pictures, [](const Game_Picture& p) { return p.removed != 0; });
    RebuildIndex();
    return true;
}
