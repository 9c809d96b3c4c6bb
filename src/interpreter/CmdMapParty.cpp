// Commands 240 (chip attribute), 241 (tile set), 242 (map chips) and 270
// (party). All change what the map subsystem owns, so they reach it through
// the command services; the cell arithmetic of the chip command works on the
// map's MapData directly.

#include "interpreter/CmdMapParty.h"

#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "gamedata/MapData.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "picture/GameScreen.h"
#include "platform/ScriptWork.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"

namespace {

// A cell value divided by 100000 is its auto tile kind and the remainder its piece; chip numbers
// from 32 on are plain chips stored as chip - 32.
constexpr int32_t kAutoTileUnit = 100000;
constexpr int32_t kFirstPlainChip = 32;
constexpr int kPartySize = 6;
const char kReadError[] = "<<ERROR>>";

// A cell of a layer, or null outside what the layer holds.
int32_t* CellAt(MapData& map, int layer, int64_t x, int64_t y) {
    // Callers keep layer in 0..MAP_LAYERS-1; columns may differ in length, so y is checked against
    // the column's own size.
    auto& columns = map.layers[static_cast<size_t>(layer)];
    if (x < 0 || y < 0 || static_cast<uint64_t>(x) >= columns.size()) return nullptr;
    auto& column = columns[static_cast<size_t>(x)];
    return static_cast<uint64_t>(y) < column.size() ? &column[static_cast<size_t>(y)] : nullptr;
}

// One decimal digit of a quarter from its vertical, horizontal and diagonal
// neighbours.
int32_t QuarterDigit(bool vertical, bool horizontal, bool diagonal) {
    // 4 is fully joined, 3 joined on both sides with an open corner, 1 vertical only, 2 horizontal
    // only, 0 alone.
    if (vertical && horizontal) return diagonal ? 4 : 3;
    if (vertical) return 1;
    if (horizontal) return 2;
    return 0;
}

std::string PartyGraphic(int member) {
    // An unset service reads as an empty graphic and an unset setter is a no-op, so the party code
    // runs without a map subsystem.
    return g_CmdServices.partyGraphic ? g_CmdServices.partyGraphic(member) : std::string();
}

void SetPartyGraphic(int member, const std::string& name) {
    if (g_CmdServices.setPartyGraphic) g_CmdServices.setPartyGraphic(member, name);
}

void PartyAction(Cmd_PartyAction action) {
    if (g_CmdServices.partyAction) g_CmdServices.partyAction(action);
}

// The member number of operations 0..2, or 0 after its report.
int ReadMember(Game_Interpreter& in) {
    const int32_t m = in.ReadIntArg(in.Arg(2));
    // A value outside 1..6 is reported and yields 0, which makes the caller stop.
    if (m < 1) {
        Err_Report(true, Msg_Translate("キャラ操作エラー：「0」人目以下の値が指定されました"),
                   Msg_Translate("この指定は「1」人目以上でなければなりません"), Interp_DescribeLocation());
        return 0;
    }
    if (m > kPartySize) {
        Err_Report(true, Msg_Translate("キャラ操作エラー：「7」人目以上の値が指定されました"),
                   Msg_Translate("この指定は「6」人目以下でなければなりません"), Interp_DescribeLocation());
        return 0;
    }
    return m;
}

std::string PartyText(Game_Interpreter& in) {
    // Bit 0x100 clear uses string argument 0 as written; set reads the string whose code is
    // argument 3.
    if (!(in.Arg(1) & 0x100)) return Interp_CleanPartyGraphic(in.StringArg(0));
    std::string text = in.ReadStringArg(in.Arg(3));
    // The argument may instead name a variable that holds the string number.
    if (text == kReadError) text = in.ReadStringArg(in.ReadIntArg(in.Arg(3)));
    return Interp_CleanPartyGraphic(text);
}

void PartyWide(int sub) {
    switch (sub) {
    case 0x00: {
        // Moves the non-empty graphics to the front in order, e.g. A, empty, B becomes A, B,
        // empty; an all-empty party is left as it is.
        std::vector<std::string> shown;
        for (int k = 1; k <= kPartySize; ++k) {
            std::string g = PartyGraphic(k);
            if (!g.empty()) shown.push_back(std::move(g));
        }
        if (shown.empty()) return;
        for (int k = 1; k <= kPartySize; ++k)
            SetPartyGraphic(k, static_cast<size_t>(k) <= shown.size() ? shown[static_cast<size_t>(k - 1)] : std::string());
        return;
    }
    case 0x10:
        for (int k = 1; k <= kPartySize; ++k) SetPartyGraphic(k, std::string());
        return;
    case 0x20: PartyAction(PARTY_GATHER); return;
    case 0x30: PartyAction(PARTY_STOP_FOLLOWING); return;
    case 0x40: PartyAction(PARTY_FOLLOW_AGAIN); return;
    case 0x50: PartyAction(PARTY_HIDE); return;
    case 0x60: PartyAction(PARTY_SHOW); return;
    case 0x70:
        // Saves all six slots, empty ones included.
        g_Screen.savedPartyGraphics.assign(kPartySize, std::string());
        for (int k = 1; k <= kPartySize; ++k) g_Screen.savedPartyGraphics[static_cast<size_t>(k - 1)] = PartyGraphic(k);
        return;
    case 0x80: {
        const auto& saved = g_Screen.savedPartyGraphics;
        for (int k = 1; k <= kPartySize; ++k)
            SetPartyGraphic(k, static_cast<size_t>(k) <= saved.size() ? saved[static_cast<size_t>(k - 1)] : std::string());
        return;
    }
    case 0x90: PartyAction(PARTY_TAKE_HERO_SPEED); return;
    case 0xA0: PartyAction(PARTY_OWN_SPEED); return;
    default: return;
    }
}

}  // namespace

int32_t Interp_AutoTilePiece(const bool j[9]) {
    // j is the 3x3 neighbourhood in row order with the cell at index 4; the digits are the
    // top-left, top-right, bottom-left and bottom-right quarters.
    const bool t = j[1], l = j[3], r = j[5], b = j[7];
    // Example: top and left joined, top-left corner not: 3, 1, 2, 0, giving 3120.
    return QuarterDigit(t, l, j[0]) * 1000 + QuarterDigit(t, r, j[2]) * 100 + QuarterDigit(b, l, j[6]) * 10 +
           QuarterDigit(b, r, j[8]);
}

void Interp_PaintMapChips(MapData& map, int layer, int32_t x, int32_t y, int32_t w32, int32_t h32, int32_t chip) {
    if (layer < 0 || layer >= MAP_LAYERS) return;
    const int64_t width = map.header.width, height = map.header.height;
    // Width and height are clipped at the right and bottom edges: x 8, w 5 and map width 10 give w
    // 2.
    const int64_t w = std::min<int64_t>(w32, width - x), h = std::min<int64_t>(h32, height - y);
    if (w <= 0 || h <= 0) return;
    // Chip 40 stores plain 8; auto chip 3 stores 400000 plus the full piece, kind 4.
    const int32_t value = chip >= kFirstPlainChip ? chip - kFirstPlainChip
                                                  : (chip + 1) * kAutoTileUnit + AUTOTILE_FULL_PIECE;
    // A layer's cells lie column by column: each column's run is filled whole.
    ScriptWork_Charge(Interp_ChipFillUnits(static_cast<uint64_t>(w), static_cast<uint64_t>(h)));
    auto& columns = map.layers[static_cast<size_t>(layer)];
    const int64_t top = std::max<int64_t>(y, 0);
    // The loop also stops at the layer's real column count, which may be smaller than the header
    // width.
    for (int64_t cx = std::max<int64_t>(x, 0); cx < x + w && static_cast<uint64_t>(cx) < columns.size(); ++cx) {
        auto& column = columns[static_cast<size_t>(cx)];
        const int64_t end = std::min<int64_t>(y + h, static_cast<int64_t>(column.size()));
        if (end > top) std::fill(column.begin() + top, column.begin() + end, value);
    }

    // The ring one cell around the area and the area's own border: the only
    // cells whose neighbours changed. A cell's new piece depends only on its
    // neighbours' kinds, which the re-join never changes, so the order the
    // ring is walked in changes nothing.
    const int64_t x0 = std::max<int64_t>(0, int64_t{x} - 1), x1 = std::min<int64_t>(width, x + w + 1);
    const int64_t y0 = std::max<int64_t>(0, int64_t{y} - 1), y1 = std::min<int64_t>(height, y + h + 1);
    uint64_t ringCells = 0;
    // Every ring position visited is counted for the charge, even when it has no cell or no auto
    // tile.
    const auto rejoin = [&](int64_t cx, int64_t cy) {
        ++ringCells;
        int32_t* cell = CellAt(map, layer, cx, cy);
        if (!cell) return;
        const int32_t kind = *cell / kAutoTileUnit;
        if (kind < 2) return;  // plain tiles and the empty auto tile 0
        bool joins[9];
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int64_t nx = cx + dx, ny = cy + dy;
                bool join = true;  // outside the map counts as joined
                if (nx >= 0 && ny >= 0 && nx < width && ny < height) {
                    const int32_t* n = CellAt(map, layer, nx, ny);
                    // A neighbour joins only with the same kind and a non-negative value.
                    join = n && *n / kAutoTileUnit == kind && *n >= 0;
                }
                joins[(dy + 1) * 3 + dx + 1] = join;
            }
        }
        joins[4] = true;
        *cell = kind * kAutoTileUnit + Interp_AutoTilePiece(joins);
    };
    // Rows of the ring in a column strictly inside the area: those at or
    // above its top row and those at or below its bottom row.
    const int64_t topEnd = std::min<int64_t>(y1, int64_t{y} + 1);
    const int64_t bottomStart = std::max<int64_t>(topEnd, y + h - 1);
    for (int64_t cx = x0; cx < x1; ++cx) {
        // Columns at or left of x, or at or right of its last column, walk the whole ring height;
        // inner columns only the top and bottom rows. Example x 2, w 4, y 3, h 3: columns 1, 2, 5
        // and 6 take rows 2..6, columns 3 and 4 take rows 2, 3, 5 and 6.
        if (cx <= x || cx >= x + w - 1) {
            for (int64_t cy = y0; cy < y1; ++cy) rejoin(cx, cy);
            continue;
        }
        for (int64_t cy = y0; cy < topEnd; ++cy) rejoin(cx, cy);
        for (int64_t cy = bottomStart; cy < y1; ++cy) rejoin(cx, cy);
    }
    ScriptWork_Charge(ringCells * INTERP_CHIP_RING_CELL_UNITS);
}

std::string Interp_CleanPartyGraphic(std::string text) {
    // Each three-byte run becomes one backslash; the next loop searches from the start each time,
    // so any run of backslashes ends as one.
    for (size_t at = text.find("\x01\x02\x01"); at != std::string::npos; at = text.find("\x01\x02\x01"))
        text.replace(at, 3, 1, '\\');
    for (size_t at = text.find("\\\\"); at != std::string::npos; at = text.find("\\\\")) text.erase(at, 1);
    return text;
}

bool Cmd_SetMapChips(Game_Interpreter& in) {
    // The layer argument counts from 1; the 64-bit subtraction keeps INT32_MIN from overflowing.
    const int layer = static_cast<int>(int64_t{in.ReadIntArg(in.Arg(1))} - 1);
    const int32_t x = in.ReadIntArg(in.Arg(2)), y = in.ReadIntArg(in.Arg(3));
    const int32_t w = in.ReadIntArg(in.Arg(4)), h = in.ReadIntArg(in.Arg(5));
    const int32_t stored = in.Arg(6);
    int32_t chip = in.ReadIntArg(stored);
    // Stored codes below 1000000 hold a chip number that is converted; larger codes hold a chip
    // index.
    if (stored < 1000000) {
        chip = Map_ConvertChipNumber(chip);
    } else if (chip >= 16 && (g_GameData.Value(15) < 230 || !g_GameData.stringsUtf8)) {
        // Chip indexes held in variables by older data (or data with
        // code-page strings) count 16 lower from 16 on.
        chip += 16;
    }
    int chipCount = 0;
    MapData* map = g_CmdServices.currentMapData ? g_CmdServices.currentMapData(&chipCount) : nullptr;
    // A chip outside the count the service reports, or a missing map, leaves everything unchanged.
    if (!map || layer < 0 || layer >= MAP_LAYERS || chip < 0 || chip >= chipCount) return true;
    // Only the start cell must be inside the map; the area may run past the edge and is clipped.
    if (x < 0 || y < 0 || x >= map->header.width || y >= map->header.height) return true;
    Interp_PaintMapChips(*map, layer, x, y, w, h, chip);
    if (g_CmdServices.mapCellsChanged) g_CmdServices.mapCellsChanged();
    return true;
}

bool Cmd_ChipAttribute(Game_Interpreter& in) {
    const int32_t stored = in.Arg(1);
    // -1000000 restores the attributes instead of setting one.
    if (stored == -1000000) {
        if (g_CmdServices.restoreChipAttributes) g_CmdServices.restoreChipAttributes();
    } else {
        // 64-bit so the +16 and +1 below cannot overflow before the range check.
        int64_t chip = in.ReadIntArg(stored);
        if (stored < 1000000) {
            chip = Map_ConvertChipNumber(static_cast<int32_t>(chip));
        } else if (chip >= 16 && g_GameData.Value(VAL_DATA_VERSION) < 230) {
            chip += 16;
        }
        if (g_Screen.mapExpansionOnZoomOut == 1) chip += 1;
        if (chip >= 0 && chip <= INT32_MAX && g_CmdServices.setChipAttribute)
            g_CmdServices.setChipAttribute(static_cast<int32_t>(chip), in.Arg(2));
    }
    // Set on both paths, restore included.
    g_System.tilesChanged = 1;
    return true;
}

bool Cmd_ChangeTileSet(Game_Interpreter& in) {
    const int32_t n = in.ReadIntArg(in.Arg(1));
    // A missing service or a failed change flags nothing.
    if (!g_CmdServices.changeTileSet || !g_CmdServices.changeTileSet(n)) return true;
    // Characters drawn from tile chips take them from the new images.
    g_System.spritesChanged = 1;
    g_System.tilesChanged = 1;
    if (g_Screen.mapExpansionOnZoomOut == 1) g_System.tileImagesChanged = 1;
    return true;
}

bool Cmd_OperateParty(Game_Interpreter& in) {
    // Runs before any operation, even one that then fails on a bad member.
    PartyAction(PARTY_MARK_FOLLOWERS);
    const int32_t options = in.Arg(1);
    const int op = options & 15;
    int member = 0;
    if (op <= 2) {
        member = ReadMember(in);
        if (member == 0) return true;
    }
    switch (op) {
    case 0: SetPartyGraphic(member, std::string()); break;
    case 1: {
        const std::string text = PartyText(in);
        // Copies from the end so each slot reads an unmoved value: for member 2, slot 6 gets 5, 5
        // gets 4, 4 gets 3 and 3 gets 2; the old sixth graphic is dropped.
        for (int k = kPartySize - 1; k >= member; --k) SetPartyGraphic(k + 1, PartyGraphic(k));
        SetPartyGraphic(member, text);
        break;
    }
    case 2: SetPartyGraphic(member, PartyText(in)); break;
    case 3: {
        const std::string text = PartyText(in);
        for (int k = 1; k <= kPartySize; ++k)
            if (PartyGraphic(k) == text) SetPartyGraphic(k, std::string());
        break;
    }
    case 4: PartyWide(options & 0xF0); break;
    default: break;
    }
    return true;
}

void Interp_RegisterMapPartyCommands() {
    Interp_RegisterCommand(240, Cmd_ChipAttribute, CMD_TRUE);
    Interp_RegisterCommand(241, Cmd_ChangeTileSet, CMD_TRUE);
    Interp_RegisterCommand(242, Cmd_SetMapChips, CMD_RESULT);
    Interp_RegisterCommand(270, Cmd_OperateParty, CMD_RESULT);
}
