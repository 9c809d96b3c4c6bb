// The per-frame life of a picture: its delayed commands, the reveal of its
// text, the counters of its effects and cell animation, its movie, the
// countdown of its transition, and its erase.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "interpreter/GameInterpreter.h"
#include "platform/audio/KitMovie.h"
#include "shell/DebugText.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

namespace {

double Shown(double target, double start, int32_t left, int32_t total) {
    return target + (start - target) * std::max(0, left) / std::max(1, total);
}

int32_t ShownInt(int32_t target, int32_t start, int32_t left, int32_t total) {
    return static_cast<int32_t>(target + (int64_t{start} - target) * std::max(0, left) / std::max(1, total));
}

int32_t At(const std::vector<int32_t>& v, size_t i) { return i < v.size() ? v[i] : 0; }

}  // namespace

double Game_Picture::ShownX() const { return Shown(targetX, startX, framesLeft, framesTotal); }
double Game_Picture::ShownY() const { return Shown(targetY, startY, framesLeft, framesTotal); }
double Game_Picture::ShownZoomX() const { return Shown(targetZoomX, startZoomX, framesLeft, framesTotal); }
double Game_Picture::ShownZoomY() const { return Shown(targetZoomY, startZoomY, framesLeft, framesTotal); }
int32_t Game_Picture::ShownOpacity() const { return ShownInt(targetOpacity, startOpacity, framesLeft, framesTotal); }
int32_t Game_Picture::ShownAngle() const { return ShownInt(targetAngle, startAngle, framesLeft, framesTotal); }

void Game_Picture::Erase(int32_t frames, int32_t delay, int32_t tone) {
    if (delay >= 1) {
        Enqueue(delay, PICTURE_KIND_ERASE, {frames, tone}, std::string());
        return;
    }
    if (erasing) return;
    framesLeft = framesTotal = frames;
    for (int c = 0; c < 3; ++c) startTone[c] = targetTone[c];
    if (!(tone & PICTURE_KEEP_TONE_BIT)) Picture_DecodeTone(tone, targetTone);
    erasing = 1;
    if (frames < 1) {
        RemoveWorkScreen();
        removed = 1;
        graphic = previousGraphic = 0;
    }
}

void Game_Picture::EraseNow() {
    if (!source.empty()) {
        g_ReleasedImages[source] = 1;
        g_ReleasedImageOwners[source] = number;
    }
    RemoveWorkScreen();
    removed = 1;
    blank = 1;
    graphic = previousGraphic = 0;
}

void Game_Picture::Update() {
    const int32_t F = g_FramesPerUpdate;
    // 1. Delayed commands whose time has come run with delay 0, in queue
    // order. One pass keeps the waiting entries in order at the front and
    // drops the run ones at the end, so a long queue costs linear time.
    if (queuedTexts.size() != queuedArgs.size()) queuedTexts.resize(queuedArgs.size());
    size_t kept = 0;
    for (size_t i = 0; i < queuedArgs.size() && i < queuedTexts.size(); ++i) {
        if (queuedArgs[i].empty() || queuedArgs[i][0] >= 1) {
            if (!queuedArgs[i].empty()) queuedArgs[i][0] -= F;
            if (kept != i) {
                queuedArgs[kept] = std::move(queuedArgs[i]);
                queuedTexts[kept] = std::move(queuedTexts[i]);
                queuedArgs[i].clear();
                queuedTexts[i].clear();
            }
            ++kept;
            continue;
        }
        // Taken out before it runs: its slot holds nothing while the
        // operation runs (its text no longer counts with the strings), and
        // the entry cannot run twice.
        const std::vector<int32_t> a = std::move(queuedArgs[i]);
        std::vector<std::string> t = std::move(queuedTexts[i]);
        queuedArgs[i].clear();
        queuedTexts[i].clear();
        const std::string name = t.empty() ? std::string() : t[0];
        const int32_t kind = At(a, 1);
        auto v = [&a](size_t k) { return At(a, k + 2); };
        switch (kind) {
        case PICTURE_KIND_FILE:
        case PICTURE_KIND_WINDOW:
            Show(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), v(11), v(12), 0, v(13) != 0,
                 kind, name);
            break;
        case PICTURE_KIND_TEXT: {
            // Shown, the text is held three times by the text engine: the show
            // runs only when that still fits the total of all strings (the
            // entry is out of the queue by now, so its copy no longer counts).
            const int64_t bytes = static_cast<int64_t>(name.size());
            const int64_t held =
                static_cast<int64_t>(text.sourceText.size() + text.lastText.size() + text.text.size());
            if (!Picture_RoomForTexts(3 * bytes - held, number, number)) break;
            ShowText(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), 0, v(11) != 0, name);
            break;
        }
        case PICTURE_KIND_CORNERS:
            ShowEx(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), v(11), v(12), v(13), v(14),
                   v(15), v(16), v(17), v(18), 0, v(19) != 0, kind, name);
            break;
        case PICTURE_KIND_ERASE:
            Erase(v(0), 0, v(1));
            break;
        case PICTURE_KIND_MOVE:
            Move(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), 0, v(10) != 0);
            break;
        case PICTURE_KIND_MOVE_CORNERS:
            MoveEx(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), v(11), v(12), v(13), v(14),
                   v(15), 0, v(16) != 0);
            break;
        default:
            break;  // unknown kinds run nothing
        }
        // The watch line noted when the command was queued tells, now that it
        // has run, where it came from.
        if (g_TestPlay && g_DebugWindowOpen >= 1 && t.size() >= 2 && !t[1].empty()) {
            g_DebugText += DebugText_FromUtf8(t[1]) + "\r\n";
            g_DebugTextChanged = 1;
        }
    }
    // The slots behind the waiting entries held the entries that ran.
    queuedArgs.resize(std::min(kept, queuedArgs.size()));
    queuedTexts.resize(queuedArgs.size());
    // 2. Text reveal.
    if (isText) {
        text.previousReveal = text.revealProgress;
        if (text.waitingForKey == 0 && text.waitFrames <= 0)
            text.revealProgress = std::min(50000000.0, text.revealProgress + F * text.revealSpeed / 30.0);
        if (text.waitFrames >= 1) text.waitFrames -= F;
        if (text.keyWaitEnabled != 0 && g_Input.buttonsPressed[BUTTON_CONFIRM]) text.waitingForKey = 0;
    }
    UpdateEffects();
    UpdateMovie();
    // 8. Transition frames; an erase ends the picture when they run out. An
    // erase at once comes here too, so its image joins the release
    // bookkeeping and can be purged rather than kept until the title.
    framesLeft -= F;
    if (erasing) {
        if (framesLeft <= 0) EraseNow();
    } else {
        framesLeft = std::max(framesLeft, -1);
    }
}

// Effect counters fall by one per update (their lengths were divided by the
// frame factor when the effect started).
void Game_Picture::UpdateEffects() {
    for (int32_t* left : {&fx0FramesLeft, &fx17FramesLeft, &fx1FramesLeft, &fx2FramesLeft})
        if (*left > 0) --*left;
    // The shake: fx3C half swings of 2P updates each; 100,000 or more never
    // ends, the count only flips between two neighbours.
    if (fx3C > 0) {
        if (--fx3Period <= 0) {
            if (fx3C >= 100000) fx3C += fx3C % 2 == 0 ? 1 : -1;
            else --fx3C;
            fx3Period = static_cast<int32_t>(std::min<int64_t>(int64_t{2} * fx3Frames, INT32_MAX));
        }
    }
    if (fx4FramesLeft > 0 && --fx4FramesLeft <= 0) fx4StartC = fx4TargetC;
    if (fx5Frames > 0) {
        if (fx5Variant == 0) fx5Phase = static_cast<int32_t>((int64_t{fx5Phase} + 1) % (int64_t{2} * fx5Frames));
        else if (fx5Variant == 1) fx5Phase = static_cast<int32_t>((int64_t{fx5Phase} + 1) % fx5Frames);
    }
    if (fx7Frames > 0 && --fx7Period <= -fx7C)
        fx7Period = static_cast<int32_t>(std::min<int64_t>(int64_t{2} * fx7Frames, INT32_MAX));

    // Cell animation: once (0), loop (1), back and forth (2 out, -2 back).
    if (fx8FramesTotal > 0 && --fx8FramesLeft == 0) {
        const int32_t span = fx8B - fx8A;
        const int32_t s = span == 0 ? 0 : span / std::abs(span);
        switch (fx8Variant) {
        case 0:
            if (fx8Cell == fx8B) {
                fx8FramesTotal = 0;
            } else {
                fx8FramesLeft = fx8FramesTotal;
                fx8Cell += s;
                targetPattern = fx8Cell;
            }
            break;
        case 1:
            fx8FramesLeft = fx8FramesTotal;
            fx8Cell = fx8Cell == fx8B ? fx8A : fx8Cell + s;
            break;
        case 2:
            fx8FramesLeft = fx8FramesTotal;
            if (fx8Cell == fx8B) {
                fx8Variant = -2;
                fx8Cell -= s;
            } else {
                fx8Cell += s;
            }
            break;
        case -2:
            fx8FramesLeft = fx8FramesTotal;
            if (fx8Cell == fx8A) {
                fx8Variant = 2;
                fx8Cell += s;
            } else {
                fx8Cell -= s;
            }
            break;
        default:
            break;
        }
    }

    // Activity flags: drawing applies effects 11 to 14 only while theirs is
    // set. Each eased pair reaches its target when its counter runs out.
    auto eased = [](int32_t& left, int32_t& startA, int32_t targetA, int32_t& startB, int32_t targetB,
                    int32_t rest) -> uint8_t {
        if (left <= 0 && targetA == rest && targetB == rest) return 0;
        if (left > 0 && --left <= 0) {
            startA = targetA;
            startB = targetB;
        }
        return 1;
    };
    updateFlags[2] = eased(fx11FramesLeft, fx11StartA, fx11TargetA, fx11StartB, fx11TargetB, 0);
    updateFlags[0] = eased(fx12FramesLeft, fx12StartA, fx12TargetA, fx12StartB, fx12TargetB, 100);
    if (fx13FramesLeft > 0 && --fx13FramesLeft <= 0) fx13Start = fx13Target;
    if (fx14FramesLeft > 0 && --fx14FramesLeft <= 0) fx14Start = fx14Target;
    updateFlags[1] = fx13FramesLeft == 0 && fx14FramesLeft == 0 && fx13Target == 0 && fx14Target == 0 ? 0 : 1;
}

void Picture_SettleMovies() {
    for (Game_Picture& p : g_Pictures.pictures) {
        if (!p.isMovie || KitMovie_WaitsToOpen(p.graphic) != 1) continue;
        p.moviePosition = KitMovie_Tell(p.graphic);
        p.moviePlaying = KitMovie_GetState(p.graphic);
    }
}

// Settings a load or a reload left pending go to the kit; position and state
// are read back every update, and a looping movie that ended starts over.
// They are read as far as the kit knows them without opening a movie that
// waits to open, so that the movies shown in one frame open in their turns.
void Game_Picture::UpdateMovie() {
    if (movieApplyPending == 1) {
        movieApplyPending = 0;
        KitMovie_Seek(graphic, moviePosition);
        KitMovie_SetRate(graphic, movieRate * 0.01);
        KitMovie_SetVolume(Picture_MovieKitVolume(movieVolume), graphic);
        if (moviePlaying == 1) KitMovie_Play(graphic, 1, 0);
        else KitMovie_Pause(graphic, 0);
    }
    if (!isMovie) return;
    const int32_t wasPlaying = moviePlaying;
    moviePosition = KitMovie_TellAsFarAsKnown(graphic, &moviePlaying);
    if (movieLoop == 1 && wasPlaying == 1 && moviePlaying == 0) {
        KitMovie_Seek(graphic, 0);
        moviePosition = 0;
        KitMovie_Play(graphic, 1, 0);
        moviePlaying = 1;
    }
}
