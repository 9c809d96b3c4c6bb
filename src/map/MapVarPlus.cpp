// The map's answers to the variable operation+ and string operation commands:
// a character's data, the map at a position, the map's own figures and the
// event and tile-set names that the string queries look up.
#include "map/MapVarPlus.h"

#include <algorithm>

#include "gamedata/GameData.h"
#include "map/CharacterSprite.h"
#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "map/TileMap.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

namespace {

// Gives the remainder in 0..m-1 for either sign of a, or 0 for a modulus of 0 or less. For
// example, FloorMod(-3, 10) = 7.
int64_t FloorMod(int64_t a, int64_t m) { return m <= 0 ? 0 : ((a % m) + m) % m; }

// Returns the first event with the id, or null if none has it.
Game_Event* EventById(int32_t id) {
    for (auto& e : g_Map.events)
        if (e.id == id) return &e;
    return nullptr;
}

Game_Character* Character(int who) {
    if (who >= 0) return EventById(who);
    return Player_PartyMember(who);
}

// A character counts as moving while any of its three moving flags is set.
bool MovedLately(const Game_Character& c) { return c.moving || c.movingBefore || c.movingBefore2; }

// Items 18..20 load the sprite's graphic first.
int32_t SpriteInfo(Game_Character& c, int item) {
    // A character without a sprite gives 0. The graphic is loaded first so that the columns and
    // cell read below belong to the graphic in use.
    if (!c.sprite) return 0;
    c.sprite->LoadGraphic();
    // A chip graphic on either the sprite or the character counts as one column and one row. Item
    // 20 and any other item give the sprite's cell.
    const bool chip = c.sprite->chipGraphic >= 0 || c.chipGraphic >= 0;
    switch (item) {
        case 18: return chip ? 1 : c.sprite->columns;
        case 19: return chip ? 1 : 4;
        default: return c.sprite->cell;
    }
}

// Chip numbers in the numbering of data older than 2.30 unless the game is
// new and stored as UTF-8.
int32_t Remap(int32_t chip) {
    if (g_GameData.Value(VAL_DATA_VERSION) >= 230 && g_GameData.stringsUtf8) return chip;
    // Chips 16..31 have no old number and give -1; chips from 32 up move down by 16, so 40 becomes
    // 24.
    if (chip >= 16 && chip <= 31) return -1;
    return chip >= 32 ? chip - 16 : chip;
}

int32_t ChipTag(int32_t chip) {
    // A chip outside the tag table has tag 0.
    if (chip < 0 || static_cast<size_t>(chip) >= g_Map.tileTags.size()) return 0;
    return g_Map.tileTags[static_cast<size_t>(chip)];
}

// 1 when the position cannot be entered.
int32_t Blocked(int32_t x, int32_t y, bool half, bool withEvents) {
    bool open = false;
    if (half) {
        open = g_Map.IsWalkable(x, y);
    } else {
        // Whole-tile positions are doubled into half-tile coordinates and clamped into int32
        // before IsPassable is asked.
        const int64_t hx = int64_t{x} * 2, hy = int64_t{y} * 2;
        const auto P = [](int64_t a, int64_t b) {
            return g_Map.IsPassable(static_cast<int32_t>(std::clamp<int64_t>(a, INT32_MIN, INT32_MAX)),
                                    static_cast<int32_t>(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX)), 0, 0);
        };
        const int option9 = g_GameData.Option(9);
        // With option 9 set to 1 the half-tile above must be passable too. With 0 only the
        // position itself counts, and any other value leaves the position blocked.
        if (option9 == 1) open = P(hx, hy) && P(hx, hy - 1);
        else if (option9 == 0) open = P(hx, hy);
    }
    if (open && withEvents) {
        // The event check also works in half-tile coordinates.
        const int32_t ex = half ? x : static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} * 2, INT32_MIN, INT32_MAX));
        const int32_t ey = half ? y : static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} * 2, INT32_MIN, INT32_MAX));
        open = Map_IsFreeOfEvents(ex, ey);
    }
    return open ? 0 : 1;
}

int32_t Attributes(int32_t chip) {
    if (chip < 0 || static_cast<size_t>(chip) >= g_Map.tileFlags.size()) return -1;
    const int32_t a = g_Map.tileFlags[static_cast<size_t>(chip)];
    auto bit = [&](int b) { return (a >> b) & 1; };
    // Packs five flag bits into 0..31: bit 4 gives 1, bit 8 gives 2, bit 9 gives 4, bit 6 gives 8
    // and bit 7 gives 16. For example, flags 0x110 give 3. A chip outside the table gives -1.
    return bit(4) + 2 * bit(8) + 4 * bit(9) + 8 * bit(6) + 16 * bit(7);
}

int32_t ClampInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Returns false only for a missing character; otherwise it writes a clamped value, and 0 for an
// item it does not know.
bool Map_CharacterInfo(int who, int item, int32_t* out) {
    Game_Character* c = Character(who);
    if (!c) return false;
    // Only a non-negative who is an event, so the page items read as if there were no event for
    // the hero and the followers.
    Game_Event* event = who >= 0 ? static_cast<Game_Event*>(c) : nullptr;
    const bool hasPage = event && event->activePage >= 0;
    const int64_t w = g_Map.GetWidth(), h = g_Map.GetHeight(), tile = g_TileSize;
    int64_t v = 0;
    switch (item) {
        // Positions are stored in half tiles. x/2 gives the tile, which is wrapped onto the map
        // width; for example, x 41 on width 20 gives 0. An empty map gives 0.
        case 0: v = FloorMod(c->x / 2 + w, w); break;
        case 1: v = FloorMod(c->y / 2 + h, h); break;
        // Half-tile position wrapped onto twice the map size.
        case 2: v = FloorMod(int64_t{c->x} + 2 * w, 2 * w); break;
        case 3: v = FloorMod(int64_t{c->y} + 2 * h, 2 * h); break;
        case 4: v = c->height; break;
        case 5: v = c->direction; break;
        case 6: v = c->GetScreenX(g_Map.loopX != 0); break;
        case 7: v = c->GetScreenY(g_Map.loopY != 0); break;
        case 8: v = c->extraBytes.empty() ? -1 : c->extraBytes[0]; break;
        case 9: v = g_Map.GetTileTag(c->x, c->y); break;
        case 10: v = c->id; break;
        case 11: {
            const int64_t mw = w * tile, mh = h * tile;
            const int64_t sx = mw ? c->GetScreenX(true) % mw : 0, sy = mh ? c->GetScreenY(true) % mh : 0;
            const int scale = std::max(1, g_ScreenScale);
            const int64_t sw = g_ScreenWidth / scale, sh = g_ScreenHeight / scale;
            // Gives 1 when the screen position lies within one tile beyond the left, right and top
            // edges, or within two tiles below the bottom edge.
            v = sx > -tile && sx < sw + tile && sy > -tile && sy < sh + 2 * tile;
            break;
        }
        // Page numbers count from 1; 0 means no active page.
        case 12: v = hasPage ? event->activePage + 1 : 0; break;
        case 13:
            if (!event) v = 0;
            else if (!hasPage) v = g_GameData.Value(VAL_DATA_VERSION) >= 230 ? -1 : event->page.startKind;
            else v = event->page.startKind;
            break;
        case 14:
        case 15:
            // Bytes 1 and 2 of the page; 0 when the page holds fewer than 3 bytes.
            if (hasPage && event->page.pageBytes.size() >= 3) v = event->page.pageBytes[item == 14 ? 1 : 2];
            break;
        case 16:
            // An event without an active page reads 0.
            if (event && !hasPage) break;
            switch (c->sheetKind) {
                case -1: v = 0; break;
                case 0: v = c->pattern; break;
                case 1: v = MovedLately(*c) ? c->pattern + 1 : 0; break;
                case 2:
                    // Option 7 is read as a signed byte and added to the pattern while the
                    // character is moving.
                    v = MovedLately(*c) ? c->pattern + static_cast<int8_t>(g_GameData.Option(7)) : c->pattern;
                    break;
                default: v = 0; break;
            }
            break;
        case 17:
            if (event && !hasPage) break;
            // The hero also counts its second pair of slide flags.
            if (c->isHero)
                v = MovedLately(*c) || c->slideDoneX1 || c->slideDoneY1 || c->slideDoneX2 || c->slideDoneY2;
            else
                v = c->IsMoving() || c->slideDoneX1 || c->slideDoneY1;
            break;
        case 18:
        case 19:
        case 20: v = SpriteInfo(*c, item); break;
        case 21: v = c->sprite ? c->slideX : 0; break;
        case 22: v = c->sprite ? c->slideY : 0; break;
        default: break;
    }
    *out = ClampInt(v);
    return true;
}

int32_t Map_PositionInfo(int32_t x, int32_t y, bool half, int item) {
    // Whole-tile coordinates are doubled into half tiles and clamped, so hx and hy are always in
    // half tiles.
    const int32_t hx = half ? x : ClampInt(int64_t{x} * 2), hy = half ? y : ClampInt(int64_t{y} * 2);
    auto chip = [&](int32_t a, int32_t b, int layer) { return g_Map.GetChipIndex(a, b, layer); };
    switch (item) {
        case 0:
            if (!half) return g_Map.GetTileTag(hx, hy);
            // Half-tile positions on data newer than 202 use GetTileTag. Older data take the first
            // non-zero tag from layer 2 down, then layer 0's tag.
            if (g_GameData.Value(VAL_DATA_VERSION) > 202) return g_Map.GetTileTag(x, y);
            for (int layer = 2; layer >= 0; --layer)
                if (int32_t t = ChipTag(chip(x, y, layer))) return t;
            return ChipTag(chip(x, y, 0));
        case 1:
            for (const auto& e : g_Map.events) {
                // Skips events that are erased or whose erase has begun. A whole-tile query halves
                // the event's position, and the first match in list order wins.
                if (e.erased || e.eraseFrames != -1) continue;
                const bool here = half ? (e.x == x && e.y == y) : (e.x / 2 == x && e.y / 2 == y);
                if (here) return e.id;
            }
            return -1;
        case 2: return Blocked(x, y, half, false);
        case 3: return Blocked(x, y, half, true);
        case 4: {
            for (int layer = 2; layer >= 1; --layer)
                if (int32_t c = chip(hx, hy, layer)) return Remap(c);
            return Remap(chip(hx, hy, 0));
        }
        // Items 5..7 read layers 0..2.
        case 5: case 6: case 7: return Remap(chip(hx, hy, item - 5));
        case 8: case 9: case 10: {
            const int layer = item - 8;
            if (half) return ChipTag(chip(x, y, layer));
            // A whole tile uses the lower of its two half rows and the larger tag of its two half
            // columns.
            const int32_t ly = ClampInt(int64_t{hy} + 1);
            return std::max(ChipTag(chip(hx, ly, layer)), ChipTag(chip(ClampInt(int64_t{hx} + 1), ly, layer)));
        }
        case 11: case 12: case 13: case 14: case 15: case 16: {
            int layer = 0;
            int32_t c = chip(hx, hy, 0);
            for (int l = 2; l >= 1; --l) {
                const int32_t cl = chip(hx, hy, l);
                // The query needs a chip in 1..31. It takes the topmost upper layer that holds
                // one, else the layer 0 chip, and gives -1 otherwise or when there is no tile map.
                if (cl >= 1 && cl <= 31) {
                    c = cl;
                    layer = l;
                    break;
                }
            }
            if (!g_System.tileMap || c < 1 || c > 31) return -1;
            const int32_t r = g_System.tileMap->QueryTile(item - 11, c, hx, hy, layer, half);
            // item - 11 picks query 0..5; only item 16's result is remapped.
            return item == 16 ? Remap(r) : r;
        }
        // Items 17..19 give the packed attributes of the chip on layers 0..2.
        case 17: case 18: case 19: return Attributes(chip(hx, hy, item - 17));
        default: return 0;
    }
}

// Any item not listed gives 0.
int32_t Map_OtherInfo(int item) {
    switch (item) {
        case 0: return g_Map.mapId;
        case 13: {
            const int64_t tile = g_TileSize, mw = g_Map.GetWidth() * tile, mh = g_Map.GetHeight() * tile;
            if (mw <= 0 || mh <= 0) return -1;
            // The mouse position plus a quarter of the display offset, wrapped onto the map's
            // pixel size.
            const int64_t px = FloorMod(g_Map.displayX / 4 + g_Input.mouseX + mw, mw);
            const int64_t py = FloorMod(g_Map.displayY / 4 + g_Input.mouseY + mh, mh);
            int32_t best = -1;
            for (const auto& e : g_Map.events) {
                const int64_t dx = px - e.pixelX / 4, dy = py - e.pixelY / 4;
                // An event without tallCollision is hit only in the lower half of its tile. Where
                // events overlap, the lowest id wins, and no hit gives -1.
                const int64_t top = e.tallCollision ? 0 : tile / 2;
                if (dx >= 0 && dx < tile && dy >= top && dy < tile && (best < 0 || e.id < best)) best = e.id;
            }
            return best;
        }
        case 15: return g_Map.GetWidth();
        case 16: return g_Map.GetHeight();
        case 25: return g_Map.mapData.header.tileSet;
        case 26: return static_cast<int32_t>(g_Map.events.size());
        default: return 0;
    }
}

int32_t Map_EventIdFromName(const std::string& name) {
    const auto it = g_Map.eventIdsByName.find(name);
    // An unknown name gives -1.
    return it == g_Map.eventIdsByName.end() ? -1 : it->second;
}

bool Map_EventName(int32_t id, std::string* out) {
    // Every event is visited, so when ids repeat the last match's name is written.
    bool found = false;
    for (const auto& e : g_Map.events) {
        if (e.id != id) continue;
        *out = e.data.name;
        found = true;
    }
    return found;
}

bool Map_EventGraphic(int32_t id, std::string* out) {
    Game_Event* e = EventById(id);
    if (!e) return false;
    if (e->chipGraphic >= 0) {
        *out = "<TILE>" + std::to_string(int64_t{e->chipGraphic} + 32);
        return true;
    }
    *out = e->graphicName;
    // Each overlay name is appended on its own line after the main graphic name.
    for (const auto& overlay : e->overlayNames) *out += "\n" + overlay;
    return true;
}

bool Map_TileFileName(int32_t n, std::string* out) {
    // Returns false and leaves out unwritten for an index outside the tile set's image list.
    if (n < 0 || static_cast<size_t>(n) >= g_Map.tileSet.imageFiles.size()) return false;
    *out = g_Map.tileSet.imageFiles[static_cast<size_t>(n)];
    return true;
}
