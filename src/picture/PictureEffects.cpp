// Running effects on pictures: what the picture effect command stores in each
// picture's fx members (drawing and the update turn them into colour, place,
// zoom, angle and opacity), the image filters drawn into a picture's own work
// screen, and the copy of one picture into a range of numbers.
#include "picture/PictureEffects.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "interpreter/ScriptPosition.h"
#include "map/GameMap.h"
#include "picture/EffectMath.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "platform/audio/KitMovie.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ErrorReporter.h"
#include "shell/ShellGlobals.h"

namespace {

// A command colour channel v (-200..200, 0 unchanged) as stored: 0..200 with
// 100 unchanged, halved toward zero.
int32_t StoredChannel(int32_t v) { return std::clamp(v / 2 + 100, 0, 200); }

int32_t PackColour(int32_t r, int32_t g, int32_t b) {
    return StoredChannel(r) * 65536 + StoredChannel(g) * 256 + StoredChannel(b);
}

constexpr auto Channel = Effect_Channel;
constexpr auto Current = Effect_Current;

// A pair of eased values turned toward new targets from where they show now.
void Retarget(int32_t& targetA, int32_t& startA, int32_t& targetB, int32_t& startB, int32_t& total, int32_t& left,
              int32_t a, int32_t b, int32_t frames) {
    startA = Current(targetA, startA, left, total);
    startB = Current(targetB, startB, left, total);
    targetA = a;
    targetB = b;
    total = left = frames;
}

int32_t At(const std::vector<int32_t>& v, size_t i) { return i < v.size() ? v[i] : 0; }

// Ends a picture at once, even one in the middle of a timed erase, so that a
// picture a copy replaces never shows beside it.
void EraseAtOnce(Game_Picture& p) {
    p.Erase(0, 0, PICTURE_KEEP_TONE_BIT);
    if (!p.removed) {
        p.framesLeft = 0;
        p.RemoveWorkScreen();
        p.removed = 1;
        p.graphic = p.previousGraphic = 0;
    }
}

}  // namespace

int Picture_MovieKitVolume(int32_t percent) {
    // Beyond |q| = 1,000 the kit's range is long left behind; the bound keeps
    // the cube inside 64 bits.
    const int64_t q = std::clamp<int64_t>(100 - int64_t{percent} * g_Screen.bgmVolumeCorrection / 100, -1000, 1000);
    return static_cast<int>(std::clamp<int64_t>(10000 - q * q * q / 100, 0, 10000));
}

void Game_Picture::ApplyEffect(int32_t kind, int32_t value1, int32_t value2, int32_t value3, int32_t frames) {
    // Every kind takes the frame factor, the levels filter too: its output
    // high sits in this place.
    if (frames >= 2) frames /= std::max(1, g_FramesPerUpdate);
    switch (kind) {
    case PICTURE_FX_FLASH:
        fx0Colour = PackColour(value1, value2, value3);
        fx0FramesTotal = fx0FramesLeft = frames;
        break;
    case PICTURE_FX_COLOUR: {
        int32_t start = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t v = Current(Channel(fx1TargetColour, c), Channel(fx1StartColour, c), fx1FramesLeft,
                                      fx1FramesTotal);
            start = start * 256 + std::clamp(v, 0, 200);
        }
        fx1StartColour = start;
        fx1TargetColour = PackColour(value1, value2, value3);
        fx1FramesTotal = fx1FramesLeft = frames;
        break;
    }
    case PICTURE_FX_SHIFT:
        Retarget(fx2TargetA, fx2StartA, fx2TargetB, fx2StartB, fx2FramesTotal, fx2FramesLeft, value1, value2,
                 frames);
        break;
    case PICTURE_FX_SHAKE:
        fx3A = value1;
        fx3B = value2;
        fx3C = value3;
        fx3Frames = std::max(1, frames);
        fx3Period = static_cast<int32_t>(std::min<int64_t>(int64_t{2} * fx3Frames, INT32_MAX));
        break;
    case PICTURE_FX_POINT_ZOOM: {
        const int32_t percent = Current(fx4TargetC, fx4StartC, fx4FramesLeft, fx4FramesTotal);
        if (percent == 100) {
            fx4StartA = value1;
            fx4StartB = value2;
        } else {
            fx4StartA = Current(fx4TargetA, fx4StartA, fx4FramesLeft, fx4FramesTotal);
            fx4StartB = Current(fx4TargetB, fx4StartB, fx4FramesLeft, fx4FramesTotal);
        }
        fx4StartC = percent;
        fx4TargetA = value1;
        fx4TargetB = value2;
        fx4TargetC = value3;
        fx4FramesTotal = fx4FramesLeft = frames;
        break;
    }
    case PICTURE_FX_PULSE:
    case PICTURE_FX_PULSE_SAW:
        fx5Colour = PackColour(value1, value2, value3);
        fx5Frames = frames;
        fx5Phase = 0;
        fx5Variant = kind - PICTURE_FX_PULSE;
        break;
    case PICTURE_FX_ZOOM_PULSE:
        fx7A = value1;
        fx7B = value2;
        fx7C = value3;
        fx7Frames = frames;
        fx7Period = static_cast<int32_t>(std::clamp<int64_t>(int64_t{2} * frames, INT32_MIN, INT32_MAX));
        break;
    case PICTURE_FX_CELLS_ONCE:
    case PICTURE_FX_CELLS_LOOP:
    case PICTURE_FX_CELLS_BOUNCE:
        fx8A = value1;
        fx8B = value2;
        fx8FramesLeft = fx8FramesTotal = frames;
        fx8Variant = kind - PICTURE_FX_CELLS_ONCE;
        fx8Cell = value1;
        break;
    case PICTURE_FX_TURNED_OFFSET:
        Retarget(fx11TargetA, fx11StartA, fx11TargetB, fx11StartB, fx11FramesTotal, fx11FramesLeft, value1, value2,
                 frames);
        break;
    case PICTURE_FX_ZOOM:
        Retarget(fx12TargetA, fx12StartA, fx12TargetB, fx12StartB, fx12FramesTotal, fx12FramesLeft, value1, value2,
                 frames);
        break;
    case PICTURE_FX_ANGLE:
        fx13Start = Current(fx13Target, fx13Start, fx13FramesLeft, fx13FramesTotal);
        fx13Target = value1;
        fx13FramesTotal = fx13FramesLeft = frames;
        break;
    case PICTURE_FX_OPACITY:
        fx14Start = Current(fx14Target, fx14Start, fx14FramesLeft, fx14FramesTotal);
        fx14Target = value1;
        fx14FramesTotal = fx14FramesLeft = frames;
        break;
    case PICTURE_FX_FLASH_RISE:
        fx17Colour = PackColour(value1, value2, value3);
        fx17FramesTotal = fx17FramesLeft = frames;
        break;
    case PICTURE_FX_MOVIE_RATE:
        if (value1 <= 0) {
            KitMovie_Pause(graphic, 0);
            movieRate = 0;
            moviePlaying = 0;
        } else {
            KitMovie_SetRate(graphic, value1 * 0.01);
            KitMovie_Play(graphic, 1, 0);
            movieRate = value1;
            moviePlaying = 1;
        }
        break;
    case PICTURE_FX_MOVIE_SEEK:
        KitMovie_Seek(graphic, value1);
        moviePosition = value1;
        break;
    case PICTURE_FX_MOVIE_VOLUME: {
        KitMovie_SetVolume(Picture_MovieKitVolume(value1), graphic);
        movieVolume = value1;
        break;
    }
    case PICTURE_FX_HUE_SHIFT:
    case PICTURE_FX_HUE_SET:
    case PICTURE_FX_BLUR:
    case PICTURE_FX_INVERT:
    case PICTURE_FX_LEVELS:
        if (isText || shape >= 0 || isMovie == 1) break;
        filters.push_back({kind - PICTURE_FX_HUE_SHIFT, value1, value2, value3, frames});
        ApplyFilter(filters.back());
        break;
    case PICTURE_FX_END_ALL: {
        // Every effect back to rest; the filters stay.
        ResetEffects();
        updateFlags[0] = updateFlags[1] = updateFlags[2] = 0;
        break;
    }
    case PICTURE_FX_REMOVE_FILTERS:
        if (workScreen == -1) break;
        RemoveFilters();
        if (cells.empty() && graphic > 0) {
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t c = 0; c < columns; ++c)
                    cells.push_back(KitGraph_Derive(c * cellWidth, r * cellHeight, cellWidth, cellHeight, graphic));
        }
        break;
    default:
        break;  // 15 and 16 work on the range; unknown kinds do nothing
    }
}

void Game_Picture::ApplyFilter(const std::vector<int32_t>& entry) {
    if (shape >= 0 || isText) return;
    SplitCells();
    // Without a work screen of its own the picture still shows the shared
    // image, which a filter must never change.
    if (workScreen == -1) return;
    const int32_t v1 = At(entry, 1), v2 = At(entry, 2), v3 = At(entry, 3), v4 = At(entry, 4);
    auto byte = [](int32_t v) { return std::clamp(v, 0, 255); };
    switch (At(entry, 0)) {
    case 0:
        KitFilter_Apply(graphic, 5, 0, ((v1 % 360) + 180) % 360 - 180, v2, v3);
        break;
    case 1:
        KitFilter_Apply(graphic, 5, 1, v1, v2, v3);
        break;
    case 2: {
        const int width = v1 <= 7 ? 8 : v1 <= 11 ? 16 : 32;
        const int64_t strength = int64_t{std::clamp(v1, 0, 16)} * (int64_t{v1} + 1) * 10;
        KitFilter_Apply(graphic, 1, width, static_cast<int>(std::min<int64_t>(strength, INT32_MAX)));
        break;
    }
    case 3:
        KitFilter_Apply(graphic, 6);
        break;
    case 5:
        KitFilter_Apply(graphic, 7, byte(v1), byte(v2), 100, byte(v3), byte(v4));
        break;
    default:
        break;  // type 4 and unknown types draw nothing
    }
}

void Game_Picture::RemoveFilters() {
    if (workScreen == -1) return;
    RemoveWorkScreen();
}

void Game_Picture::ReapplyFilters() {
    workScreen = -1;
    baseGraphic = -1;
    baseCells.clear();
    const std::vector<std::vector<int32_t>> entries = filters;
    for (const auto& entry : entries) ApplyFilter(entry);
}

void Picture_EffectRange(int32_t first, int32_t last, int32_t kind, int32_t value1, int32_t value2, int32_t value3,
                         int32_t frames) {
    if (kind == PICTURE_FX_COPY || kind == PICTURE_FX_MOVE) {
        Picture_CopyRange(first, last, value1, kind == PICTURE_FX_MOVE);
        return;
    }
    auto& list = g_Pictures.pictures;
    int32_t at = 0;
    Picture_FindIndex(first, at);
    for (size_t i = static_cast<size_t>(at); i < list.size() && list[i].number <= last; ++i) {
        if (kind == PICTURE_FX_MASK_ON || kind == PICTURE_FX_MASK_OFF)
            list[i].maskMode = kind == PICTURE_FX_MASK_ON ? 1 : 0;
        else
            list[i].ApplyEffect(kind, value1, value2, value3, frames);
    }
}

void Picture_CopyRange(int32_t first, int32_t last, int32_t source, bool move) {
    auto& list = g_Pictures.pictures;
    const Game_Picture* from = Picture_Find(source);
    if (list.empty() || from == nullptr) return;
    // Every number of the range becomes a record; past the cap of the show
    // ranges that is more than the live pictures may be, so such a copy is
    // refused with the live limit's report (below the cap copies warn about
    // nothing).
    if (std::llabs(int64_t{last} - first) >= PICTURE_RANGE_CAP) {
        Picture_ReportLiveCap(first, last);
        return;
    }
    // Refused before the move erases its source. Each copy holds the texts
    // and the delayed commands of its source too, which count with the
    // strings and with the delayed commands of all pictures.
    const int32_t low = std::min(first, last), high = std::max(first, last);
    if (!Picture_RoomForRange(low, high)) return;
    const int64_t copies = int64_t{high} - low + 1;
    if (g_Pictures.queued + copies * static_cast<int64_t>(from->queuedArgs.size()) > PICTURE_QUEUED_TOTAL_CAP) {
        g_PictureQueueRefusals += copies;
        Picture_ReportQueueFull(low, high);
        return;
    }
    if (!Picture_RoomForTexts(copies * from->TextBytes(), low, high)) return;
    g_Pictures.queued += copies * static_cast<int64_t>(from->queuedArgs.size());
    Game_Picture copy = *from;
    if (move) EraseAtOnce(*Picture_Find(source));
    // The copy shows the shared image; its filters are drawn again into a
    // work screen of its own, never into the source's (which an erase
    // deletes) and never twice.
    const bool filtered = copy.workScreen != -1;
    if (filtered) {
        copy.graphic = copy.baseGraphic;
        copy.cells = copy.baseCells;
        copy.workScreen = -1;
        copy.baseGraphic = -1;
        copy.baseCells.clear();
    }

    Picture_ForEachInRange(std::min(first, last), std::max(first, last), [&](Game_Picture& made, bool fresh) {
        // The picture there ends at once (its image joins the release
        // bookkeeping) and the copy takes its place: a number is never there
        // twice, and nothing the old picture had queued can bring it back
        // beside its copy.
        const int32_t number = made.number;
        if (!fresh) made.EraseNow();
        made = copy;
        made.number = number;
        made.showOrigin[0] = g_Map.mapId;
        made.showOrigin[1] = g_RunningEventId;
        made.showOrigin[2] = g_RunningCommonEventId;
        made.showOrigin[3] = g_RunningLine;
        if (filtered) made.ReapplyFilters();
    });
}
