#include <algorithm>

#include "map/CharacterSave.h"
#include "map/GameCharacter.h"
#include "map/GamePlayer.h"
#include "map/MapUnits.h"
#include "save/SaveStream.h"

// The save sections of a character and of the hero with the followers. The
// writer always lays down the newest format; the reader takes each field that
// a later format added only from files that hold it, and every other field
// keeps the value it had.

namespace {

// A count from the file that announces items of at least minBytes each: a
// negative count, or one the bytes left cannot hold, is damage. Checked before
// anything is sized by it.
bool CountFits(int64_t count, int64_t minBytes, int64_t memBytes) { return Save_CountFits(count, minBytes, memBytes); }

// What the reader charges for each: the writer counts the same (SaveStream.h).
constexpr int64_t kIntMemBytes = 4;
constexpr int64_t kNameMemBytes = static_cast<int64_t>(sizeof(std::string));
constexpr int64_t kFollowerMemBytes = static_cast<int64_t>(sizeof(Game_Character));
constexpr int64_t kSlideMemBytes = 8;

// Reads n int32 values into list (n already checked).
void ReadInts(std::vector<int32_t>& list, int32_t n) {
    list.assign(static_cast<size_t>(n), 0);
    for (auto& v : list) v = Save_ReadInt();
}

void WriteInts(const std::vector<int32_t>& list) {
    Save_WriteInt(static_cast<int32_t>(list.size()));
    Save_CountWritten(static_cast<int64_t>(list.size()), kIntMemBytes);
    for (int32_t v : list) Save_WriteInt(v);
}

}  // namespace

bool Game_Character::WriteSave() const {
    Save_WriteInt(id);
    Save_WriteInt(x);
    Save_WriteInt(y);
    Save_WriteInt(height);
    Save_WriteByte(erased);
    Save_WriteInt(chipGraphic);
    Save_WriteText(graphicName, 2);
    Save_WriteShort(opacity);
    Save_WriteShort(blendMode);
    Save_WriteShort(direction);
    Save_WriteShort(pattern);
    Save_WriteByte(forcedRoute);
    Save_WriteByte(passThrough);
    route.WriteSave();
    savedRoute.WriteSave();
    Save_WriteShort(moveType);
    Save_WriteShort(moveSpeed);
    Save_WriteShort(moveFrequency);
    Save_WriteShort(animSpeed);
    Save_WriteShort(routeIndex);
    Save_WriteShort(savedRouteIndex);
    Save_WriteByte(directionFix);
    Save_WriteByte(alwaysOnTop);
    Save_WriteByte(turnedForRun);
    WriteInts(reservedInts);
    // From format 112.
    Save_WriteByte(walkAnimation);
    Save_WriteByte(stepAnimation);
    // From format 115.
    Save_WriteInt(blinkColour);
    Save_WriteInt(blinkPeriod);
    Save_WriteInt(blinkPhase);
    Save_WriteInt(blinkKind);
    // From format 120.
    Save_WriteInt(stepSize);
    // From format 133.
    Save_WriteInt(fadeTarget);
    Save_WriteInt(fadeTotal);
    Save_WriteInt(fadeFrames);
    // From format 138. The count is an int16: never announce more names than it holds.
    const size_t m = std::min<size_t>(overlayNames.size(), 32767);
    Save_WriteShort(static_cast<int16_t>(m));
    Save_CountWritten(static_cast<int64_t>(m), kNameMemBytes);
    for (size_t i = 0; i < m; ++i) Save_WriteText(overlayNames[i], 2);
    Save_WriteInt(patternOverride);
    Save_WriteByte(masked);
    Save_WriteInt(slideX);
    Save_WriteInt(slideY);
    // From format 139.
    Save_WriteInt(animateWhenStill);
    // From format 140: two 16-bit values in one word.
    Save_WriteInt(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(basePattern)) |
                                       (static_cast<uint32_t>(static_cast<uint16_t>(pageDirection)) << 16)));
    return true;
}

bool Game_Character::ReadSave() {
    const int v = g_SaveVersion;
    const int64_t t2 = 2 * static_cast<int64_t>(Map_TileSize());

    id = Save_ReadInt();
    x = Save_ReadInt();
    y = Save_ReadInt();
    height = Save_ReadInt();
    erased = Save_ReadByte();
    if (g_SaveOverrun) return false;
    pixelX = Map_ClampInt(t2 * x);
    pixelY = Map_ClampInt(t2 * y);
    chipGraphic = Save_ReadInt();
    // Converted from the code page when the file's texts are not UTF-8.
    const std::string name = Save_ReadText(2);
    if (g_SaveOverrun) return false;
    SetGraphic(name);

    opacity = Save_ReadShort();
    blendMode = Save_ReadShort();
    direction = Save_ReadShort();
    pattern = Save_ReadShort();
    forcedRoute = Save_ReadByte();
    passThrough = Save_ReadByte();
    if (g_SaveOverrun || !route.Read(true) || !savedRoute.Read(true)) return false;
    moveType = Save_ReadShort();
    moveSpeed = Save_ReadShort();
    moveFrequency = Save_ReadShort();
    animSpeed = Save_ReadShort();
    routeIndex = Save_ReadShort();
    savedRouteIndex = Save_ReadShort();
    directionFix = Save_ReadByte();
    alwaysOnTop = Save_ReadByte();
    turnedForRun = Save_ReadByte();
    const int32_t n = Save_ReadInt();
    if (!CountFits(n, 4, kIntMemBytes)) return false;
    ReadInts(reservedInts, n);
    if (g_SaveOverrun) return false;

    if (v >= 112) {
        walkAnimation = Save_ReadByte();
        stepAnimation = Save_ReadByte();
    }
    if (v >= 115) {
        blinkColour = Save_ReadInt();
        blinkPeriod = Save_ReadInt();
        blinkPhase = Save_ReadInt();
        blinkKind = Save_ReadInt();
    }
    if (v >= 120) stepSize = Save_ReadInt();
    if (v >= 133) {
        fadeTarget = Save_ReadInt();
        fadeTotal = Save_ReadInt();
        fadeFrames = Save_ReadInt();
    }
    if (g_SaveOverrun) return false;
    if (v >= 138) {
        const int16_t m = Save_ReadShort();
        // Each name takes at least its int16 length.
        if (!CountFits(m, 2, kNameMemBytes)) return false;
        overlayNames.resize(static_cast<size_t>(m));
        // Overlay names are taken as stored, whatever the file's text encoding.
        const int utf8 = g_SaveStringsUtf8;
        g_SaveStringsUtf8 = 1;
        for (int i = 0; i < m && !g_SaveOverrun; ++i) {
            const std::string overlay = Save_ReadText(2);
            if (!g_SaveOverrun) SetOverlayGraphic(i + 1, overlay);
        }
        g_SaveStringsUtf8 = utf8;
        if (g_SaveOverrun) return false;
        patternOverride = Save_ReadInt();
        masked = Save_ReadByte();
        slideX = Save_ReadInt();
        slideY = Save_ReadInt();
        if (g_SaveOverrun) return false;
        pixelX = Map_ClampInt(pixelX + 4 * static_cast<int64_t>(slideX));
        pixelY = Map_ClampInt(pixelY + 4 * static_cast<int64_t>(slideY));
    }
    if (v >= 139) animateWhenStill = Save_ReadInt();
    if (v >= 140) {
        const int32_t word = Save_ReadInt();
        if (g_SaveOverrun) return false;
        basePattern = static_cast<int16_t>(static_cast<uint32_t>(word) & 0xFFFF);
        pageDirection = static_cast<int16_t>(static_cast<uint32_t>(word) >> 16);
    }
    return !g_SaveOverrun;
}

bool Game_Player::WriteSave() const {
    Game_Character::WriteSave();
    Save_WriteInt(static_cast<int32_t>(followers.size()));
    Save_CountWritten(static_cast<int64_t>(followers.size()), kFollowerMemBytes);
    for (const Game_Character& f : followers) f.WriteSave();
    Save_WriteByte(formationMode);
    Save_WriteByte(stepped);
    WriteInts(stepTrail);
    // From format 138: the pixel-slide trail, one x and y pair per entry.
    const size_t k = std::min(slideTrailX.size(), slideTrailY.size());
    Save_WriteInt(static_cast<int32_t>(k));
    Save_CountWritten(static_cast<int64_t>(k), kSlideMemBytes);
    for (size_t i = 0; i < k; ++i) {
        Save_WriteInt(slideTrailX[i]);
        Save_WriteInt(slideTrailY[i]);
    }
    return true;
}

bool Game_Player::ReadSave() {
    if (!Game_Character::ReadSave()) return false;
    const int32_t f = Save_ReadInt();
    if (!CountFits(f, CHARACTER_SAVE_MIN_BYTES, kFollowerMemBytes)) return false;
    // The party always has its five followers: sections beyond them are read
    // to stay in step and then dropped; missing ones leave followers as they are.
    for (int32_t i = 0; i < f; ++i) {
        if (static_cast<size_t>(i) < followers.size()) {
            if (!followers[static_cast<size_t>(i)].ReadSave()) return false;
        } else {
            Game_Character extra;
            if (!extra.ReadSave()) return false;
        }
    }
    formationMode = Save_ReadByte();
    stepped = Save_ReadByte();
    const int32_t t = Save_ReadInt();
    if (!CountFits(t, 4, kIntMemBytes)) return false;
    ReadInts(stepTrail, t);
    if (g_SaveOverrun) return false;
    if (g_SaveVersion >= 138) {
        const int32_t k = Save_ReadInt();
        if (!CountFits(k, 8, kSlideMemBytes)) return false;
        slideTrailX.assign(static_cast<size_t>(k), 0);
        slideTrailY.assign(static_cast<size_t>(k), 0);
        for (size_t i = 0; i < static_cast<size_t>(k); ++i) {
            slideTrailX[i] = Save_ReadInt();
            slideTrailY[i] = Save_ReadInt();
        }
    }
    return !g_SaveOverrun;
}
