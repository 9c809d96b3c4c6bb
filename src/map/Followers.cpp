#include <algorithm>

#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "map/MapUnits.h"
#include "map/MoveRoutes.h"
#include "picture/GameScreen.h"

// The five followers: each repeats the hero's step made (its place x spacing)
// steps earlier, read from the hero's step trail (newest first), and the
// hero's pixel slides likewise from the slide trails. In formation mode they
// take each step of the hero at the same time.

namespace {

constexpr size_t kTrailLength = 100;

int32_t EntryAt(const std::vector<int32_t>& trail, int64_t index) {
    return index >= 0 && static_cast<uint64_t>(index) < trail.size() ? trail[static_cast<size_t>(index)] : 0;
}

// A follower off a looping axis comes back once it rests on the grid; the view
// stays where it is.
void WrapAxis(int32_t& pos, int32_t& pixel, int64_t tiles) {
    const int64_t t = Map_TileSize(), span = 2 * std::max<int64_t>(1, tiles);
    if ((pos < 0 || pos >= span) && pixel == static_cast<int64_t>(pos) * 2 * t) {
        pos = static_cast<int32_t>(Map_Wrap(pos, span));
        pixel = Map_ClampInt(pos * 2 * t);
    }
}

void WrapFollower(Game_Character& f) {
    if (g_Map.loopX) WrapAxis(f.x, f.pixelX, g_Map.GetWidth());
    if (g_Map.loopY) WrapAxis(f.y, f.pixelY, g_Map.GetHeight());
}

}  // namespace

void Game_Player::UpdateFollowers() {
    const bool follow = g_Screen.followersFollow != 0;
    const int64_t spacing = g_Screen.followerSpacing;
    for (size_t n = 0; n < followers.size(); ++n) {
        Game_Character& f = followers[n];
        const int64_t i = static_cast<int64_t>(n) + 1;
        if (follow) f.moveSpeed = moveSpeed;

        const int32_t s = n < g_Screen.followerShadows.size() ? g_Screen.followerShadows[n] : -1;
        const int32_t shadow = s == -1 ? g_Screen.heroShadow : s <= -2 ? 255 : s;
        if (f.extraBytes.empty()) f.extraBytes.resize(1);
        f.extraBytes[0] = static_cast<uint8_t>(shadow);

        if (follow && stepped) {
            const int32_t d = formationMode ? formationStep : EntryAt(stepTrail, i * std::max<int64_t>(1, spacing));
            Character_Step(f, d, true);
        }
        if (follow && slidThisFrame) {
            int32_t dx = 0, dy = 0;
            if (formationMode) {
                if (slideTrailX.size() > 1 && slideTrailY.size() > 1) {
                    dx = slideTrailX.front();
                    dy = slideTrailY.front();
                }
            } else {
                const int64_t at = i * std::max<int64_t>(1, 3 * spacing);
                dx = EntryAt(slideTrailX, at);
                dy = EntryAt(slideTrailY, at);
            }
            f.SlideByPixels(dx, dy);
            f.FaceVector(dx, dy);
        }
        f.UpdateMotion();
        WrapFollower(f);
    }

    if (stepped && !formationMode && !stepTrail.empty()) stepTrail.pop_back();
    if (slidThisFrame && !formationMode) {
        const int64_t keep = 18 * spacing;
        if (static_cast<int64_t>(slideTrailX.size()) > keep && !slideTrailX.empty()) slideTrailX.pop_back();
        if (static_cast<int64_t>(slideTrailY.size()) > keep && !slideTrailY.empty()) slideTrailY.pop_back();
    }
    stepped = 0;
    slidThisFrame = 0;
}

void Game_Player::ResetFollowers() {
    for (Game_Character& f : followers) {
        f.x = x;
        f.y = y;
        f.pixelX = pixelX;
        f.pixelY = pixelY;
        f.slideX = slideX;
        f.slideY = slideY;
    }
    stepTrail.assign(kTrailLength, 0);
    slideTrailX.clear();
    slideTrailY.clear();
}
