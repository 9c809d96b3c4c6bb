// The list-level picture operations: shows over a range of numbers, the
// per-frame update of every picture and the drawing of one number class.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "catalog/MessageCatalog.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/WorkMeter.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/ScreenMask.h"
#include "platform/ScriptWork.h"
#include "platform/graphics/KitMask.h"
#include "shell/ErrorReporter.h"

// Ranges of 10,000 numbers or more are warned about and shown; beyond the cap
// they are refused after the same warning, since every number becomes a
// record in memory, and a second report says that nothing was shown.
bool Picture_RangeAllowed(int32_t first, int32_t last) {
    const int64_t span = std::llabs(int64_t{last} - first);
    if (span < 10000) return true;
    const std::string range = std::to_string(first) + " - " + std::to_string(last);
    Err_Report(true,
               Msg_Translate("[ピクチャ表示] 10000枚以上のピクチャを同時表示しようとしています！　クラッシュの危険性があります！"),
               range, Interp_DescribeLocation());
    if (span < PICTURE_RANGE_CAP) return true;
    Err_Report(true, Msg_Translate("[ピクチャ表示] 100000枚を超える範囲は表示できません。ピクチャは表示されませんでした"), range,
               Interp_DescribeLocation());
    return false;
}

namespace {

// What the texts of the pictures first..last grow by when each number takes
// `each` bytes; a shown text takes the place of the engine's copies of the
// text that was there.
int64_t TextGrowth(int32_t first, int32_t last, int64_t each, bool replacesText) {
    int64_t grow = (int64_t{last} - first + 1) * each;
    if (!replacesText) return grow;
    const auto& list = g_Pictures.pictures;
    int32_t at = 0;
    Picture_FindIndex(first, at);
    for (size_t i = static_cast<size_t>(at); i < list.size() && list[i].number <= last; ++i) {
        const Game_TextEngine& t = list[i].text;
        grow -= static_cast<int64_t>(t.sourceText.size() + t.lastText.size() + t.text.size());
    }
    return grow;
}

void ForRange(int32_t first, int32_t last, const std::function<void(Game_Picture&)>& show) {
    Picture_ForEachInRange(first, last, [&](Game_Picture& picture, bool) {
        show(picture);
        picture.showOrigin[0] = g_Map.mapId;
        picture.showOrigin[1] = g_RunningEventId;
        picture.showOrigin[2] = g_RunningCommonEventId;
        picture.showOrigin[3] = g_RunningLine;
    });
    Picture_ReportQueueFull(first, last);
}

// The text a range is given, held once for all its pictures: the one the
// first picture of the range holds when that is the same text (a text shown
// again keeps the memory it has), else the one given.
Text_SharedString HeldText(int32_t first, int32_t last, std::string&& text) {
    int32_t at = 0;
    Picture_FindIndex(first, at);
    const auto& list = g_Pictures.pictures;
    if (static_cast<size_t>(at) < list.size() && list[at].number <= last) {
        const Text_SharedString& held = list[at].text.sourceText;
        if (held.size() == text.size()) {
            // Read once to compare, as a large copy's bytes are.
            ScriptWork_Charge(INTERP_LARGE_COPY_UNITS * uint64_t{text.size()} / INTERP_LARGE_COPY_BYTES);
            if (held == text) return held;
        }
    }
    return std::move(text);
}

// Texts count with the strings: a show whose texts would take all strings
// past their total is refused whole, every picture keeping what it held.
bool RoomForShow(int32_t first, int32_t last, int64_t textGrowth) {
    return first <= last && Picture_RangeAllowed(first, last) && Picture_RoomForTexts(textGrowth, first, last);
}

}  // namespace

void Picture_ShowRange(int32_t first, int32_t last, const std::string& source, int32_t columns, int32_t rows,
                       int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blendWord, int32_t frames,
                       int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone, int32_t delay,
                       bool relative, bool window) {
    const int32_t kind = window ? PICTURE_KIND_WINDOW : PICTURE_KIND_FILE;
    if (!RoomForShow(first, last, TextGrowth(first, last, static_cast<int64_t>(source.size()), false))) return;
    ForRange(first, last, [&](Game_Picture& p) {
        p.Show(columns, rows, x, y, pattern, opacity, blendWord, frames, zoomX, zoomY, angle, anchor, tone, delay,
               relative, kind, source);
    });
}

void Picture_ShowExRange(int32_t first, int32_t last, const std::string& source, int32_t columns, int32_t rows,
                         const int32_t c[8], int32_t pattern, int32_t opacity, int32_t blendWord, int32_t frames,
                         int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone, int32_t delay,
                         bool relative) {
    if (!RoomForShow(first, last, TextGrowth(first, last, static_cast<int64_t>(source.size()), false))) return;
    ForRange(first, last, [&](Game_Picture& p) {
        p.ShowEx(columns, rows, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], pattern, opacity, blendWord, frames,
                 zoomX, zoomY, angle, anchor, tone, delay, relative, PICTURE_KIND_CORNERS, source);
    });
}

void Picture_ShowTextRange(int32_t first, int32_t last, std::string text, int32_t x, int32_t y,
                           int32_t pattern, int32_t opacity, int32_t blendWord, int32_t frames, int32_t zoomX,
                           int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone, int32_t delay, bool relative) {
    // Shown, a text counts three times with the strings (the picture's text
    // engine's text, the text it was measured from, the text laid out, even
    // where these are one text held by reference); delayed, once.
    const int64_t bytes = static_cast<int64_t>(text.size());
    const int64_t grow = delay >= 1 ? TextGrowth(first, last, bytes, false) : TextGrowth(first, last, 3 * bytes, true);
    if (!RoomForShow(first, last, grow)) return;
    // One text in one font over the range: held once by every picture, and
    // laid out once.
    const Text_SharedString shared = HeldText(first, last, std::move(text));
    Text_SharedMeasure share;
    ForRange(first, last, [&](Game_Picture& p) {
        p.ShowText(x, y, pattern, opacity, blendWord, frames, zoomX, zoomY, angle, anchor, tone, delay, relative,
                   shared);
    });
}

void Picture_UpdateAll() {
    auto& list = g_Pictures.pictures;
    // By index: an update may run a queued show, which never adds pictures.
    for (size_t i = 0; i < list.size(); ++i) list[i].Update();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const Game_Picture& p) { return p.removed && p.queuedArgs.empty(); }),
               list.end());
    g_Pictures.queued = 0;
    for (const Game_Picture& p : list) g_Pictures.queued += static_cast<int64_t>(p.queuedArgs.size());
    g_Pictures.RebuildIndex();
    Picture_PurgeImageCache();
}

void Picture_DrawClass(int cls) {
    for (Game_Picture& p : g_Pictures.pictures)
        if (Picture_NumberClass(p.number) == cls) p.Draw(1);
    // A masked picture drawn last must not mask the windows and pictures
    // drawn after this class.
    if (Mask_IsOn() == 1) KitMask_SetEnabled(0);
}
