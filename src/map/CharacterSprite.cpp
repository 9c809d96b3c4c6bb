/*
 * Draws one map character each frame. LoadGraphic compares the owner's chip number, sheet name and
 * sheet kind with copies kept in the sprite, and reloads the sheet, shadow and overlays only when
 * they differ or a global reload is flagged. Draw then picks the cell from direction and pattern,
 * folds the fade into the opacity, and sets the blend mode. It culls sprites off screen, draws the
 * shadow, and draws the base and overlay layers either whole or split into a lower and an upper
 * part, then makes a second pass for a colour tint. The constructor and Draw both set
 * owner->sprite to this sprite.
 */
#include "map/CharacterSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "interpreter/ScriptPosition.h"
#include "map/GameCharacter.h"
#include "map/GameMap.h"
#include "map/MapUnits.h"
#include "map/TileMap.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/Format.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"

// Read through ReloadAll together with g_System.spritesChanged; either being non-zero makes
// LoadGraphic treat the sheet as changed and makes LoadOverlays reload every slot.
uint8_t g_SpriteReloadAll = 0;

namespace {
// System database type of the shadow images.
constexpr int kShadowType = 9;

bool ReloadAll() { return g_SpriteReloadAll != 0 || g_System.spritesChanged != 0; }
bool ShadowsOn() { return Map_Option(5) == 1; }

// The size of an entry's whole image, false when there is none.
bool EntrySize(int entry, int* w, int* h) {
    // Handle 0 of an entry is the whole image and cells follow from 1 up, which is why cell
    // numbers are 1-based and drawPart cuts its rectangles from handle 0.
    const int handle = Graphic_Handle(entry, 0);
    return handle >= 0 && KitGraph_GetSize(handle, w, h) == 0;
}

// The count includes the whole-image handle, so valid cells run from 1 to the count minus 1. An
// entry outside the table, such as -1, gives 0, so no cell passes.
int CellHandleCount(int entry) {
    if (entry < 0 || static_cast<size_t>(entry) >= g_GraphicHandles.size()) return 0;
    return static_cast<int>(g_GraphicHandles[static_cast<size_t>(entry)].size());
}

// Turns a zoomed coordinate into a screen-scaled one for the stretched draws, clamped to int
// range.
int Scaled(int64_t v) { return Map_ClampInt(v * Map_ScreenScale()); }

// A channel of a packed colour (R bits 16, G 8, B 0; 100 means no change).
int Channel(int32_t packed, int c) { return (static_cast<uint32_t>(packed) >> (16 - 8 * c)) & 0xFF; }
}  // namespace

// Never below 1, so column counts and the divisions by them stay positive.
int Sprite_PatternCount() { return std::max(1, static_cast<int>(Map_Option(7))); }

// With 3 patterns, kind 0 gives 3 columns, kind 1 gives 4 and kind 2 gives 6; an eight-direction
// sheet of kind 2 gives 12. A pattern count below 1 counts as 1.
int Sprite_SheetColumns(int sheetKind, bool eightDirections, int patterns) {
    if (sheetKind < 0) return 1;
    const int p = std::max(1, patterns);
    const int perHalf = sheetKind == 1 ? p + 1 : sheetKind == 2 ? 2 * p : p;
    return eightDirections ? 2 * perHalf : perHalf;
}

// The sprite loads at once, so a character has cell sizes before its first Draw. With no owner,
// LoadGraphic returns immediately.
Game_CharacterSprite::Game_CharacterSprite(Game_Character* o) : owner(o) {
    if (owner) owner->sprite = this;
    LoadGraphic();
}

void Game_CharacterSprite::LoadGraphic() {
    if (!owner) return;
    // The sprite keeps its own copies of the owner's chip number and name, and LoadSheet sets the
    // sheetKind it compares against.
    const bool sheetChanged = ReloadAll() || owner->chipGraphic != chipGraphic || owner->graphicName != imageName ||
                              owner->sheetKind != sheetKind;
    bool tookSheetBranch = false;
    if (sheetChanged) {
        chipGraphic = owner->chipGraphic;
        imageName = owner->graphicName;
        loadFailed = 0;
        // A sheet reload (rather than a tile chip) also forces the shadow to reload below.
        tookSheetBranch = chipGraphic < 0;
        LoadSheet();
        // On failure the owner's sizes, the shadow and the overlays are left as they were.
        // loadFailed is cleared only at the next detected sheet change, and until then Draw shows
        // nothing.
        if (loadFailed) return;
    }
    owner->cellWidth = cellWidth;
    owner->cellHeight = cellHeight;
    // Extra byte 0 names the shadow row. 255, also used when there are no extra bytes, means no
    // shadow.
    const int shadow = owner->extraBytes.empty() ? 255 : owner->extraBytes[0];
    // The shadow reloads only when forced by a sheet reload, or when the shadow row changed on a
    // character that has a sheet name.
    LoadShadow(tookSheetBranch || (shadow != owner->loadedShadow && !owner->graphicName.empty()));
    LoadOverlays();
}

// A chip number of 0 or more draws from the map's base chip image, with tile-sized cells 8 columns
// wide and cell chip + 1. Otherwise the named sheet is cut into columns × 4 cells, or kept as one
// cell when sheetKind is negative.
void Game_CharacterSprite::LoadSheet() {
    const int tile = Map_TileSize();
    if (chipGraphic >= 0) {
        if (!Graphic_LoadCached(g_Map.baseChipImage, tile, tile, 1)) {
            loadFailed = 1;
            return;
        }
        sheetEntry = Graphic_Entry(g_Map.baseChipImage);
        cell = Map_ClampInt(int64_t{chipGraphic} + 1);  // a chip number of INT32_MAX names no cell
        cellWidth = cellHeight = drawHeight = tile;
        halfWidth = tile / 2;
        columns = 8;
        return;
    }
    // With no name, kind 0 and its column count are still set so ChooseCell has a layout, but both
    // entries are -1 and Draw shows nothing.
    const int p = Sprite_PatternCount();
    sheetKind = 0;
    columns = 2 * p;
    if (imageName.empty()) {
        sheetEntry = shadowEntry = -1;
        return;
    }
    sheetKind = owner->sheetKind;
    columns = Sprite_SheetColumns(sheetKind, owner->eightDirSheet != 0, p);
    const bool whole = sheetKind < 0;
    if (!Graphic_LoadCached(imageName, whole ? 1 : columns, whole ? 1 : 4, 0)) {
        sheetEntry = -1;
        loadFailed = 1;
        return;
    }
    sheetEntry = Graphic_Entry(imageName);
    int w = 0, h = 0;
    // If the size cannot be read, w and h stay 0 and so do the cell sizes. A 288×256 sheet with 6
    // columns gives 48×64 cells and a half width of 24.
    EntrySize(sheetEntry, &w, &h);
    cellWidth = whole ? w : w / columns;
    cellHeight = whole ? h : h / 4;
    halfWidth = cellWidth / 2;
    drawHeight = cellHeight;
}

void Game_CharacterSprite::LoadShadow(bool force) {
    if (!force) return;
    const int shadow = owner->extraBytes.empty() ? 255 : owner->extraBytes[0];
    owner->loadedShadow = static_cast<int16_t>(shadow);
    // Shadow sheets are always laid out as kind 0, whatever the character's sheet kind, so
    // ChooseCell computes shadowCell separately.
    shadowColumns = Sprite_SheetColumns(0, owner->eightDirSheet != 0, Sprite_PatternCount());
    shadowEntry = -1;
    if (!ShadowsOn() || shadow == 255) return;
    // Games without the shadow list (or without this row) draw no shadow; the
    // sprite does not ask the database for a row it lacks on every reload.
    if (shadow >= g_SystemDB.DB_GetDataCount(kShadowType)) return;
    const std::string name = g_SystemDB.DB_ReadString(kShadowType, shadow, 0);
    // An empty name or a failed load leaves shadowEntry at -1, so no shadow is drawn.
    if (name.empty() || !Graphic_LoadCached(name, shadowColumns, 4, 0)) return;
    int w = 0, h = 0;
    const int entry = Graphic_Entry(name);
    if (!EntrySize(entry, &w, &h)) return;
    shadowEntry = entry;
    shadowHeight = h / 4;
    shadowHalfWidth = (w / shadowColumns) / 2;
}

// Runs only while the owner flags its overlay list as changed. The flag is cleared only after
// every slot has loaded, so after a failed load the next LoadGraphic tries again.
void Game_CharacterSprite::LoadOverlays() {
    if (!owner->overlayChanged) return;
    const size_t n = owner->overlayNames.size();
    // A sheet-kind change, a global reload or a new list length reloads every slot; otherwise only
    // the names that differ from the sprite's copies are reloaded.
    const bool all = sheetKind != owner->sheetKind || ReloadAll() || n != overlayNames.size();
    // Resizing resets all six parallel vectors together, so they stay indexed like
    // owner->overlayNames.
    if (n != overlayNames.size()) {
        overlayEntries.assign(n, -1);
        overlayNames.assign(n, std::string());
        overlayHalfWidths.assign(n, 0);
        overlayHeights.assign(n, 0);
        overlayCellWidths.assign(n, 0);
        overlayCellHeights.assign(n, 0);
    }
    for (size_t i = 0; i < n; ++i) {
        if (!all && overlayNames[i] == owner->overlayNames[i]) continue;
        if (!LoadOverlay(i)) return;
    }
    owner->overlayChanged = 0;
}

// An overlay is cut with the base's column count and must match the base's full size. On a
// mismatch the name is reported and cleared on both owner and sprite, so it is not retried, and
// the call still returns true, letting the other slots load.
bool Game_CharacterSprite::LoadOverlay(size_t i) {
    const std::string name = owner->overlayNames[i];
    overlayNames[i] = name;
    overlayEntries[i] = -1;
    if (name.empty()) return true;
    const bool whole = sheetKind < 0;
    if (!Graphic_LoadCached(name, whole ? 1 : columns, whole ? 1 : 4, 0)) {
        loadFailed = 1;
        return false;
    }
    const int entry = Graphic_Entry(name);
    int w = 0, h = 0, bw = 0, bh = 0;
    EntrySize(entry, &w, &h);
    if (whole) {
        EntrySize(sheetEntry, &bw, &bh);
    } else {
        // For a cut sheet the base size is rebuilt from the cell size: 6 columns of 48×64 cells
        // expect a 288×256 overlay.
        bw = columns * cellWidth;
        bh = 4 * cellHeight;
    }
    if (w != bw || h != bh) {
        Err_Report(true,
                   Fmt_Format(Msg_Translate("重ねキャラチップのサイズがベースと異なります！ > 横%d 縦%d (ベース %d x %d)"),
                              w, h, bw, bh),
                   name, Interp_DescribeLocation());
        owner->overlayNames[i].clear();
        overlayNames[i].clear();
        return true;
    }
    overlayEntries[i] = entry;
    overlayCellWidths[i] = whole ? w : w / std::max(1, columns);
    overlayCellHeights[i] = whole ? h : h / 4;
    overlayHalfWidths[i] = overlayCellWidths[i] / 2;
    overlayHeights[i] = overlayCellHeights[i];
    return true;
}

// The row comes from the direction: 2, 4, 6 and 8 give rows 0 to 3, and on eight-direction sheets
// the diagonals 1, 3, 7 and 9 give rows 0 to 3 in the right half. With kind 0, 3 columns,
// direction 6 and pattern 1, the cell is 2·3 + 1 + 1 = 8. Kind 1 uses column 1 when standing and
// columns from 2 when animating. Kind 2 shifts animated patterns by half a half-sheet; with 6
// columns, direction 4, pattern 0 and animating, the cell is 6 + 3 + 1 = 10.
void Game_CharacterSprite::ChooseCell(bool animating) {
    if (chipGraphic >= 0) {
        cell = Map_ClampInt(int64_t{chipGraphic} + 1);  // a chip number of INT32_MAX names no cell
        return;
    }
    if (sheetKind < 0) {
        cell = 1;
        return;
    }
    const int64_t d = owner->direction, p = owner->pattern, c = columns;
    const bool eight = owner->eightDirSheet != 0;
    const bool diagonal = eight && (d % 2) != 0;
    const int64_t row = !diagonal ? (d - 2) / 2 : d < 5 ? (d - 1) / 2 : (d - 3) / 2;
    const int64_t offset = diagonal ? c / 2 : 0;
    int64_t k;
    if (sheetKind == 1)
        k = row * c + offset + (animating ? p + 2 : 1);
    else if (sheetKind == 2)
        k = row * c + offset + (animating ? (eight ? c / 4 : c / 2) : 0) + p + 1;
    else
        k = row * c + offset + p + 1;
    cell = Map_ClampInt(k);
    // The shadow cell uses the same row and pattern on the kind-0 shadow layout.
    shadowCell = Map_ClampInt(row * shadowColumns + (diagonal ? shadowColumns / 2 : 0) + p + 1);
    // A patternOverride from 1 up replaces the cell outright when the sheet has that cell; any
    // other value keeps the computed cell.
    if (owner->patternOverride >= 1 && owner->patternOverride < CellHandleCount(sheetEntry))
        cell = owner->patternOverride;
}

bool Game_CharacterSprite::LowerPartTranslucent() const {
    // Only on a loaded map; a jumping or lifted character stands on nothing.
    if (g_Map.GetWidth() < 1 || g_Map.GetHeight() < 1) return false;
    return TileMap_LowerHalfOnTranslucentTiles(owner->x, owner->y) && owner->jumpFrames == 0 && owner->height < 1;
}

// LoadGraphic runs before every draw, so a changed graphic shows in the same frame.
void Game_CharacterSprite::Draw() {
    if (!owner) return;
    LoadGraphic();
    owner->sprite = this;
    if (loadFailed) return;
    // The mask is switched only when the tile map provides the hook and it reports true. A masked
    // value other than 0 or 1 leaves the mask as it is.
    if (g_TileMapMaskOn && g_TileMapMaskOn()) {
        if (owner->masked == 0) KitMask_SetEnabled(0);
        else if (owner->masked == 1) KitMask_SetEnabled(1);
    }

    // Any of the three moving flags, or animateWhenStill equal to 1, selects the animated columns
    // in ChooseCell.
    const bool animating = owner->moving || owner->movingBefore || owner->movingBefore2 || owner->animateWhenStill == 1;
    ChooseCell(animating);

    screenX = Map_ClampInt(static_cast<int64_t>(owner->GetScreenX(true)) + g_Map.shakeOffsetX);
    screenY = Map_ClampInt(static_cast<int64_t>(owner->GetScreenY(true)) + g_Map.shakeOffsetY);
    baseY = Map_ClampInt(static_cast<int64_t>(owner->GetScreenBaseY()) + g_Map.shakeOffsetY);

    // The fade adds to the opacity; a fade or an erase may carry it past the
    // range, so it is held to 0..255 here.
    const int64_t fadeSpan = static_cast<int64_t>(owner->fadeTarget) - owner->fadeStart;
    const int64_t fadeLeft = std::clamp<int64_t>(owner->fadeFrames, -(INT64_C(1) << 30), INT64_C(1) << 30);
    // With fadeStart 0, target 255, total 30 and 10 frames left, the fade is 255 − 255·10/30 =
    // 170. It is added to the opacity, which is first capped at 255 minus g_SoftModeFlag.
    const int64_t fade = owner->fadeTarget - fadeSpan * fadeLeft / std::max(1, owner->fadeTotal);
    opacity = static_cast<int32_t>(
        std::clamp<int64_t>(std::min<int64_t>(owner->opacity, 255 - static_cast<int64_t>(g_SoftModeFlag)) + fade, 0, 255));
    if (opacity == 0) return;

    const bool translucent = LowerPartTranslucent();
    blend = owner->blendMode;
    // On translucent ground the lower body's parameter is a third of the opacity, so 255 gives 85.
    // Only the plain blend at full opacity on solid ground uses mode 0.
    const int k = translucent ? 3 : 1;
    int bodyMode;
    int bodyParam = opacity / k;
    switch (blend) {
        case 1: bodyMode = 2; break;
        case 2: bodyMode = 3; break;
        case 3: bodyMode = 11; break;
        default:
            bodyMode = opacity == 255 && !translucent ? 0 : 1;
            if (bodyMode == 0) bodyParam = 255;
            break;
    }
    KitDraw_SetBlendMode(bodyMode, bodyParam);

    const int cells = CellHandleCount(sheetEntry);
    // The blend mode is already set when a missing sheet or a cell outside 1..count−1 stops the
    // draw here.
    if (sheetEntry < 0 || cell < 1 || cell >= cells) return;

    if (g_Map.viewZoomPercent <= 0) return;  // a zoom of nothing shows nothing
    // Held where the products below stay inside 64 bits.
    const int64_t z = std::min(g_Map.viewZoomPercent, 1000000);
    const int tile = Map_TileSize();
    const int s = Map_ScreenScale();
    // Zoom scales about the view centre. With centre 160, zoom 200 and x 200, the result is 200 +
    // 40·100/100 = 240.
    auto zoomX = [&](int64_t v) { return v + (v - g_Map.viewCenterX) * (z - 100) / 100; };
    auto zoomY = [&](int64_t v) { return v + (v - g_Map.viewCenterY) * (z - 100) / 100; };
    auto size = [&](int64_t v) { return v * z / 100; };
    const int64_t X = zoomX(screenX);
    int64_t Y = zoomY(screenY);
    int64_t B = zoomY(baseY);
    const int64_t cw = size(cellWidth), ch = size(cellHeight);
    // A sprite is culled only when it lies beyond a margin of one tile at the sides and bottom, or
    // four tiles above for the base y.
    if (X + cw < -tile || X - cw > Map_GameScreenWidth() + tile || B < -4LL * tile ||
        Y - ch > Map_GameScreenHeight() + tile)
        return;
    // The screen's character offset is added after culling, so it does not change which sprites
    // are skipped.
    Y += g_Screen.characterYOffset;
    B += g_Screen.characterYOffset;

    if (shadowEntry >= 0 && ShadowsOn()) {
        const int shadows = CellHandleCount(shadowEntry);
        if (shadows > 1) {
            // The shadow cell is clamped into the shadow sheet's own cells.
            const int sc = std::clamp(shadowCell, 1, shadows - 1);
            const int64_t sh = size(shadowHalfWidth), sH = size(shadowHeight);
            const int64_t h = std::max(0, owner->height);
            // The shadow narrows as the character rises. At height 40 with a 24-pixel half width,
            // each side moves in by min(10, 19) = 10 and the top and bottom by min(5, 12) = 5. It
            // is drawn at the base y, not the jump y.
            const int64_t dx = std::min(h / 4, sh * 4 / 5), dy = std::min(h / 8, sh / 2);
            KitDraw_GraphStretched(Scaled(X - sh + dx), Scaled(B - sH + dy), Scaled(X + sh - dx), Scaled(B - dy),
                                   Graphic_Handle(shadowEntry, sc), 1);
        }
    }

    // The colour tint: a darkening by brightness, then the rest added in a second pass.
    const bool tint = owner->flashFrames >= 1 || owner->blinkPeriod >= 1;
    int offsets[3] = {0, 0, 0};
    if (tint) {
        // k1 and k2 are strengths in thousandths. The flash strength is flashFrames/flashTotal.
        // Blink kind 0 uses |phase − period|/period, which is 1000 at phase 0 and 0 at phase =
        // period; kind 1 uses (period − phase)/period; other kinds reuse the flash strength.
        const int64_t k1 = static_cast<int64_t>(owner->flashFrames) * 1000 / std::max(1, owner->flashTotal);
        const int64_t period = owner->blinkPeriod, phase = owner->blinkPhase;
        const int64_t k2 = owner->blinkKind == 0   ? std::llabs(phase - period) * 1000 / std::max<int64_t>(1, period)
                           : owner->blinkKind == 1 ? (period - phase) * 1000 / std::max<int64_t>(1, period)
                                                   : k1;
        for (int c = 0; c < 3; ++c) {
            // A stored channel of 100 means no change. Channel 200 at full strength gives +255 and
            // channel 0 gives −255, and the flash and blink offsets are summed.
            const double t1 = std::trunc(static_cast<double>((Channel(owner->flashColour, c) - 100) * k1 / 1000) * 2.55);
            const double v = static_cast<double>((Channel(owner->blinkColour, c) - 100) * k2 / 1000) * 2.55 + t1;
            offsets[c] = static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
        }
        // Negative offsets darken in this first pass by lowering the brightness; positive ones are
        // added in the second pass below.
        KitDraw_SetBright(std::clamp(255 + std::min(0, offsets[0]), 0, 255),
                          std::clamp(255 + std::min(0, offsets[1]), 0, 255),
                          std::clamp(255 + std::min(0, offsets[2]), 0, 255));
    }

    // One layer of the body: the base (entry -1 = the sheet) or an overlay.
    struct Layer {
        int entry, halfW, cellW, cellH;
    };
    std::vector<Layer> layers;
    // The base layer comes first, so overlays are drawn over it in list order.
    layers.push_back({sheetEntry, halfWidth, cellWidth, cellHeight});
    for (size_t i = 0; i < overlayEntries.size(); ++i) {
        // An overlay is drawn only where it has the base's cell.
        if (overlayEntries[i] >= 0 && cell < CellHandleCount(overlayEntries[i]))
            layers.push_back({overlayEntries[i], overlayHalfWidths[i], overlayCellWidths[i], overlayCellHeights[i]});
    }
    // When plain, there is no scale and no zoom, so layers are drawn at cell size with the
    // unstretched calls.
    const bool plain = s == 1 && z == 100;
    // The split draw locates the cell inside the whole image: with 3 columns, cell 8 sits at
    // column 1, row 2.
    const int sourceColumns =
        sheetEntry < static_cast<int>(g_GraphicColumns.size()) ? std::max(1, g_GraphicColumns[sheetEntry]) : 1;
    const int col = (cell - 1) % sourceColumns, row = (cell - 1) / sourceColumns;

    auto drawWhole = [&]() {
        for (const Layer& l : layers) {
            const int handle = Graphic_Handle(l.entry, cell);
            if (plain) {
                KitDraw_Graph(Map_ClampInt(X - l.halfW), Map_ClampInt(Y - l.cellH), handle, 1);
            } else {
                const int64_t lh = size(l.halfW), lH = size(l.cellH);
                KitDraw_GraphStretched(Scaled(X - lh), Scaled(Y - lH), Scaled(X + lh), Scaled(Y), handle, 1);
            }
        }
    };
    // One part of the split body: the lower tile / 2 rows or the rest above them.
    auto drawPart = [&](const Layer& l, bool lower) {
        // The lower part is the bottom half tile of the cell, or the whole cell if shorter. With
        // 32-pixel tiles and a 64-pixel cell, rows 48 to 63 are lower and rows 0 to 47 upper.
        const int halfTile = tile / 2;
        const int lowerRows = std::min(halfTile, l.cellH);
        const int sx = col * l.cellW;
        const int sy = row * l.cellH + (lower ? l.cellH - lowerRows : 0);
        const int sh = lower ? lowerRows : l.cellH - lowerRows;
        if (sh < 1 || l.cellW < 1) return;
        const int image = Graphic_Handle(l.entry, 0);
        if (plain) {
            const int y = Map_ClampInt(lower ? Y - lowerRows : Y - l.cellH);
            KitDraw_GraphRect(Map_ClampInt(X - l.halfW), y, sx, sy, l.cellW, sh, image, 1);
            return;
        }
        // When scaled or zoomed, the part is cut into a temporary handle, drawn stretched and
        // deleted at once; a failed cut skips that part.
        const int part = KitGraph_Derive(sx, sy, l.cellW, sh, image);
        if (part < 0) return;
        // zHalf is the zoomed half tile that the lower part spans; the upper part spans the rest
        // of the zoomed cell height.
        const int64_t lh = size(l.halfW), zHalf = z * tile / 200;
        if (lower)
            KitDraw_GraphStretched(Scaled(X - lh), Scaled(Y - zHalf), Scaled(X + lh), Scaled(Y), part, 1);
        else
            KitDraw_GraphStretched(Scaled(X - lh), Scaled(Y - size(l.cellH)), Scaled(X + lh), Scaled(Y - zHalf), part, 1);
        KitHandle_Delete(part);
    };
    auto drawSplit = [&](int lowerMode, int lowerParam, int upperMode, int upperParam) {
        KitDraw_SetBlendMode(lowerMode, lowerParam);
        for (const Layer& l : layers) drawPart(l, true);
        KitDraw_SetBlendMode(upperMode, upperParam);
        for (const Layer& l : layers) drawPart(l, false);
    };

    // On translucent ground the lower part uses the body mode at a third of the opacity, and the
    // upper part uses mode blend + 1 (1 outside blends 0..3) at the full opacity.
    if (translucent)
        drawSplit(bodyMode, bodyParam, blend >= 0 && blend <= 3 ? blend + 1 : 1, opacity);
    else
        drawWhole();

    if (tint) {
        // The second pass adds the positive offsets with mode 2 at 255; for a split body the upper
        // part uses the opacity instead.
        KitDraw_SetBlendMode(2, 255);
        KitDraw_SetBright(std::clamp(offsets[0], 0, 255), std::clamp(offsets[1], 0, 255),
                          std::clamp(offsets[2], 0, 255));
        if (translucent)
            drawSplit(2, 255, 2, opacity);
        else
            drawWhole();
        // Back to the screen tone's darkening.
        int bright[3];
        // When the screen tone gives no brightness, full brightness 255 is restored.
        if (!Screen_ToneBrightness(g_Screen.tone, bright)) bright[0] = bright[1] = bright[2] = 255;
        KitDraw_SetBright(bright[0], bright[1], bright[2]);
    }
}
