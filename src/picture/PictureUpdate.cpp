// The per-frame life of a picture: its delayed commands, the reveal of its
// text, the countdown of its transition, and its erase.
//
// Still to come here: moves (queue kinds 2 and 6), the effect counters, cell
// animation, the effect activity flags and movie playback.
#include <algorithm>

#include "picture/GamePicture.h"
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
    // 1. Delayed commands whose time has come run with delay 0.
    for (size_t i = 0; i < queuedArgs.size();) {
        if (queuedArgs[i].empty() || queuedArgs[i][0] >= 1) {
            if (!queuedArgs[i].empty()) queuedArgs[i][0] -= F;
            ++i;
            continue;
        }
        // Taken out first: the operation may queue nothing new, but the entry
        // must not be run twice.
        const std::vector<int32_t> a = std::move(queuedArgs[i]);
        std::vector<std::string> t = i < queuedTexts.size() ? std::move(queuedTexts[i]) : std::vector<std::string>();
        queuedArgs.erase(queuedArgs.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < queuedTexts.size()) queuedTexts.erase(queuedTexts.begin() + static_cast<std::ptrdiff_t>(i));
        const std::string name = t.empty() ? std::string() : t[0];
        const int32_t kind = At(a, 1);
        auto v = [&a](size_t k) { return At(a, k + 2); };
        switch (kind) {
        case PICTURE_KIND_FILE:
        case PICTURE_KIND_WINDOW:
            Show(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), v(11), v(12), 0, v(13) != 0,
                 kind, name);
            break;
        case PICTURE_KIND_TEXT:
            ShowText(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), 0, v(11) != 0, name);
            break;
        case PICTURE_KIND_CORNERS:
            ShowEx(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), v(11), v(12), v(13), v(14),
                   v(15), v(16), v(17), v(18), 0, v(19) != 0, kind, name);
            break;
        case PICTURE_KIND_ERASE:
            Erase(v(0), 0, v(1));
            break;
        default:
            // Moves join when they exist; unknown kinds run nothing.
            break;
        }
    }
    // 2. Text reveal.
    if (isText) {
        text.previousReveal = text.revealProgress;
        if (text.waitingForKey == 0 && text.waitFrames <= 0)
            text.revealProgress = std::min(50000000.0, text.revealProgress + F * text.revealSpeed / 30.0);
        if (text.waitFrames >= 1) text.waitFrames -= F;
        if (text.keyWaitEnabled != 0 && g_Input.buttonsPressed[BUTTON_CONFIRM]) text.waitingForKey = 0;
    }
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
