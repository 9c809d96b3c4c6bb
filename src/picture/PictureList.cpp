// The picture record's defaults and the sorted picture list with its index.
#include <algorithm>
#include <string>

#include "catalog/MessageCatalog.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "shell/ErrorReporter.h"

// Pictures stay sorted by number with no number twice; Picture_FindIndex's lower bound and the
// merge in Picture_ForEachInRange both rely on that order.
Game_PictureList g_Pictures;
// Counts refused delayed commands since the last report; Picture_ReportQueueFull reports once and
// sets it back to zero, so one range command gives at most one report however many pictures were
// refused.
int64_t g_PictureQueueRefusals = 0;

// Sums the source name, the text engine's three strings and every string of every queued text.
int64_t Game_Picture::TextBytes() const {
    int64_t n = static_cast<int64_t>(source.size() + text.sourceText.size() + text.lastText.size() + text.text.size());
    for (const auto& entry : queuedTexts)
        for (const std::string& s : entry) n += static_cast<int64_t>(s.size());
    return n;
}

int64_t Picture_TextBytes() {
    int64_t n = 0;
    for (const Game_Picture& p : g_Pictures.pictures) n += p.TextBytes();
    return n;
}

// A growth of zero or less is always allowed. Otherwise the growth must fit in the variables' room
// for bytes: if it does not, the error is reported with the range and nothing is recorded; if it
// does, the growth is passed to g_Variables.Stored before returning true.
bool Picture_RoomForTexts(int64_t grow, int32_t first, int32_t last) {
    if (grow <= 0) return true;
    if (!g_Variables.HasRoomForBytes(grow)) {
        Err_Report(true, Var_StringsTotalMessage(), std::to_string(first) + " - " + std::to_string(last),
                   Interp_DescribeLocation());
        return false;
    }
    g_Variables.Stored(0, static_cast<size_t>(grow));
    return true;
}

// Does nothing when no refusal has been counted since the last report.
void Picture_ReportQueueFull(int32_t first, int32_t last) {
    if (g_PictureQueueRefusals <= 0) return;
    g_PictureQueueRefusals = 0;
    Err_Report(true,
               Fmt_Format(Msg_Translate("[ピクチャ] ディレイ待ちの命令が多すぎるため、この命令は予約されません（全体で%d個まで）"),
                          static_cast<int>(PICTURE_QUEUED_TOTAL_CAP)),
               std::to_string(first) + " - " + std::to_string(last), Interp_DescribeLocation());
}

// A new record has number -1 until a caller gives it one, as Picture_ForEachInRange does right
// after creating it.
Game_Picture::Game_Picture() {
    Reset();
    number = -1;
}

void Game_Picture::Reset() {
    // Kept as they are: the text engine, the strings, the cell lists, the
    // delayed texts and the members without a default (start corners, drawn
    // corners, movie volume and rate).
    graphic = previousGraphic = 0;
    targetX = startX = targetY = startY = 0;
    targetPattern = startPattern = 1;
    targetOpacity = startOpacity = 0;
    targetBlend = startBlend = 0;
    framesLeft = framesTotal = 0;
    targetAngle = startAngle = 0;
    cellWidth = previousCellWidth = cellHeight = previousCellHeight = 0;
    // Zoom is in percent, so 100 draws at natural size.
    targetZoomX = startZoomX = targetZoomY = startZoomY = 100.0;
    for (int c = 0; c < 3; ++c) targetTone[c] = startTone[c] = 0;
    loopOffsetX = loopOffsetY = 0;
    for (int i = 0; i < 4; ++i) targetCornerX[i] = targetCornerY[i] = 0;
    freeTransform = 0;
    queuedArgs.clear();
    isText = isWindow = followsMap = windowPieceMode = 0;
    targetAnchor = startAnchor = 0;
    number = -1;
    columns = rows = 1;
    erasing = removed = 0;
    blank = 1;
    drawnLeft = drawnRight = drawnTop = drawnBottom = -100.0;
    ResetEffects();
    // Every origin starts unknown; ForRange fills in the map, event, common event and line of the
    // show.
    for (int i = 0; i < 4; ++i) showOrigin[i] = moveOrigin[i] = -1;
    shape = shapeParam = -1;
    shapeFilled = 1;
    nearestSampling = 0;
    moviePosition = moviePlaying = -1;
    movieLoop = 0;
    movieApplyPending = 0;
    updateFlags[0] = updateFlags[1] = updateFlags[2] = 0;
    workScreen = baseGraphic = -1;
    maskMode = 0;
    captureKind = 0;
    cutOn = cutX = cutWidth = cutY = cutHeight = 0;
    imageWidth = imageHeight = 0;
    isMovie = 0;
    drawnOpacity = -1;
}

// Gives the first position whose number is at least n, or the list size when every number is
// smaller. With numbers {3, 5, 9}: n = 5 gives 1, n = 6 gives 2, n = 10 gives 3.
void Picture_FindIndex(int32_t n, int32_t& out) {
    // A lower bound over the sorted list: exact whatever the sample index
    // holds, so a stale index can never send a lookup to the wrong place.
    const auto& list = g_Pictures.pictures;
    auto it = std::lower_bound(list.begin(), list.end(), n,
                               [](const Game_Picture& p, int32_t value) { return p.number < value; });
    out = static_cast<int32_t>(it - list.begin());
}

// Null when no picture has this number.
Game_Picture* Picture_Find(int32_t number) {
    int32_t at = 0;
    Picture_FindIndex(number, at);
    auto& list = g_Pictures.pictures;
    if (static_cast<size_t>(at) < list.size() && list[static_cast<size_t>(at)].number == number)
        return &list[static_cast<size_t>(at)];
    return nullptr;
}

// Counts the numbers low..high with no picture yet. With numbers {3, 5, 9}, low 4 and high 9: from
// = 1, to = 2, then 9 == high makes to = 3; missing = 6 - 2 = 4 (4, 6, 7, 8).
bool Picture_RoomForRange(int32_t low, int32_t high) {
    const auto& list = g_Pictures.pictures;
    int32_t from = 0, to = 0;
    Picture_FindIndex(low, from);
    Picture_FindIndex(high, to);
    // The lower bound for high stops on high itself when it exists; stepping past it makes `to`
    // one past the range.
    if (static_cast<size_t>(to) < list.size() && list[static_cast<size_t>(to)].number == high) ++to;
    const int64_t missing = int64_t{high} - low + 1 - (to - from);
    if (static_cast<int64_t>(list.size()) + missing <= PICTURE_LIVE_CAP) return true;
    Picture_ReportLiveCap(low, high);
    return false;
}

void Picture_ReportLiveCap(int32_t low, int32_t high) {
    Err_Report(true, Msg_Translate("[ピクチャ表示] 同時に存在できるピクチャは100000枚までです。この操作は行われません"),
               std::to_string(low) + " - " + std::to_string(high), Interp_DescribeLocation());
}

// Creates a record for each missing number, then calls `each` on every number low..high in order,
// with made true for new records. The whole call is refused, and returns false, when the live cap
// would be passed. low <= high is required.
bool Picture_ForEachInRange(int32_t low, int32_t high, const std::function<void(Game_Picture&, bool made)>& each) {
    if (!Picture_RoomForRange(low, high)) return false;
    auto& list = g_Pictures.pictures;
    int32_t from = 0, to = 0;
    Picture_FindIndex(low, from);
    Picture_FindIndex(high, to);
    if (static_cast<size_t>(to) < list.size() && list[static_cast<size_t>(to)].number == high) ++to;
    const int64_t numbers = int64_t{high} - low + 1;
    const int64_t missing = numbers - (to - from);
    // Indexed by the offset from low, as `each` is called below.
    std::vector<bool> made(static_cast<size_t>(numbers), false);
    if (missing > 0) {
        // One merge: the pictures below, the range with its gaps filled, the
        // pictures above.
        std::vector<Game_Picture> merged;
        merged.reserve(list.size() + static_cast<size_t>(missing));
        std::move(list.begin(), list.begin() + from, std::back_inserter(merged));
        size_t next = static_cast<size_t>(from);
        for (int64_t k = 0; k < numbers; ++k) {
            const auto number = static_cast<int32_t>(low + k);
            // The existing pictures of the range come in sorted order, so each match is the next
            // one in turn.
            if (next < static_cast<size_t>(to) && list[next].number == number) {
                merged.push_back(std::move(list[next++]));
            } else {
                merged.emplace_back();
                merged.back().number = number;
                made[static_cast<size_t>(k)] = true;
            }
        }
        std::move(list.begin() + to, list.end(), std::back_inserter(merged));
        list = std::move(merged);
    }
    g_Pictures.count = static_cast<int32_t>(list.size());
    // After the merge, or when nothing was missing, the range fills positions from..from + numbers
    // - 1 exactly, so position from + k holds number low + k.
    for (int64_t k = 0; k < numbers; ++k) each(list[static_cast<size_t>(from + k)], made[static_cast<size_t>(k)]);
    // Rebuilt after the callbacks.
    g_Pictures.RebuildIndex();
    return true;
}

// Samples 31 numbers at count * j / 32. For count 64, j = 1 samples position 2 and j = 31 position
// 62; with j at most 31 the position stays below count. An empty list leaves the samples as they
// were.
void Game_PictureList::RebuildIndex() {
    count = static_cast<int32_t>(pictures.size());
    if (count <= 0) return;
    for (int j = 1; j <= 31; ++j) {
        const int64_t at = int64_t{count} * j / 32;
        index[j - 1] = pictures[static_cast<size_t>(at)].number;
    }
}

void Game_PictureList::Clear(bool withImages) {
    pictures.clear();
    queued = 0;
    count = 0;
    std::fill(std::begin(index), std::end(index), 0);
    if (withImages) Picture_ClearImageCache();
}

// Example: -100000 gives -2, -5 gives -1, 0 to 99999 give 0, and 100000 gives 1.
int Picture_NumberClass(int32_t number) {
    if (number <= -100000) return -2;
    if (number <= -1) return -1;
    if (number <= 99999) return 0;
    return 1;
}

void Picture_ClearAll(bool withImageCache) { g_Pictures.Clear(withImageCache); }

// Effects 4 and 12 keep their zoom-like values at 100 when reset; the others fall to zero or to
// the fixed colour.
void Game_Picture::ResetEffects() {
    fx0Colour = fx0FramesTotal = fx0FramesLeft = 0;
    fx17Colour = fx17FramesTotal = fx17FramesLeft = 0;
    fx1TargetColour = fx1StartColour = 0x646464;
    fx1FramesTotal = fx1FramesLeft = 0;
    fx2TargetA = fx2StartA = fx2TargetB = fx2StartB = fx2FramesTotal = fx2FramesLeft = 0;
    fx3A = fx3B = fx3C = fx3Frames = fx3Period = 0;
    fx4TargetA = fx4StartA = fx4TargetB = fx4StartB = 0;
    fx4TargetC = fx4StartC = 100;
    fx4FramesTotal = fx4FramesLeft = 0;
    fx5Colour = fx5Frames = fx5Phase = fx5Variant = 0;
    fx7A = fx7B = fx7Period = fx7Frames = fx7C = 0;
    fx8A = fx8B = fx8FramesLeft = fx8FramesTotal = fx8Variant = fx8Cell = 0;
    fx11TargetA = fx11StartA = fx11TargetB = fx11StartB = fx11FramesTotal = fx11FramesLeft = 0;
    fx12TargetA = fx12StartA = fx12TargetB = fx12StartB = 100;
    fx12FramesTotal = fx12FramesLeft = 0;
    fx13Target = fx13Start = fx13FramesTotal = fx13FramesLeft = 0;
    fx14Target = fx14Start = fx14FramesTotal = fx14FramesLeft = 0;
}
