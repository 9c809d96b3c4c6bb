#pragma once
#include <cstdint>
#include <string>

class Game_Interpreter;
struct MapData;

// Command 240: sets one chip attribute of the map in play (or restores them
// all from the tile set) and has the tile map rebuild its draw classes.
bool Cmd_ChipAttribute(Game_Interpreter& interp);
// Command 241: the map in play takes another tile set of the list.
bool Cmd_ChangeTileSet(Game_Interpreter& interp);
// Command 242: paints a rectangle of one layer of the map in play with a chip
// and joins the auto tiles around it again. Always true.
bool Cmd_SetMapChips(Game_Interpreter& interp);
// Command 270: the party shown on the map (the hero and five followers by
// graphic file): remove, insert, replace, remove by graphic and the
// party-wide changes. Always true.
bool Cmd_OperateParty(Game_Interpreter& interp);

// Registers commands 240, 241, 242 and 270 with the dispatcher.
void Interp_RegisterMapPartyCommands();

// The new piece code of an auto-tile cell every quarter of which joins.
inline constexpr int32_t AUTOTILE_FULL_PIECE = 4444;

// The piece code of an auto-tile cell from whether each cell of the 3 x 3
// block around it joins it, in rows from the top-left (index 4 the cell).
int32_t Interp_AutoTilePiece(const bool joins[9]);

// Fills the cells x <= cx < x + w, y <= cy < y + h of a layer with chip index
// chip (below 32 an auto tile, from 32 a plain tile) and re-joins the auto
// tiles of the filled area's ring. The rectangle is clipped to the map; the
// caller has checked layer, chip and the start cell.
// What a paint draws on the frame's work meter (platform/ScriptWork.h),
// charged by Interp_PaintMapChips as it works: INTERP_CHIP_PAINT_UNITS a
// paint; each cell of the area filled, INTERP_CHIP_FILL_UNITS for every
// INTERP_CHIP_FILL_CELLS cells, and INTERP_CHIP_COLUMN_UNITS a column of
// it; and INTERP_CHIP_RING_CELL_UNITS each cell of the ring walked to
// re-join its auto tiles (its eight neighbours read). Set from
// bench/WorkMeterBench.cpp (BM_MapChipPaint, release build, a machine
// loaded by others' builds: a whole 4,096 x 4,096 layer 0.66 ns a unit, a
// row of it 0.9, a column 0.56, 100,000 paints of one cell 1.27).
inline constexpr uint64_t INTERP_CHIP_PAINT_UNITS = 200;
inline constexpr uint64_t INTERP_CHIP_FILL_UNITS = 1;
inline constexpr uint64_t INTERP_CHIP_FILL_CELLS = 4;
inline constexpr uint64_t INTERP_CHIP_COLUMN_UNITS = 1;
inline constexpr uint64_t INTERP_CHIP_RING_CELL_UNITS = 30;
inline constexpr uint64_t Interp_ChipFillUnits(uint64_t columns, uint64_t rows) {
    return INTERP_CHIP_PAINT_UNITS +
           (columns * rows * INTERP_CHIP_FILL_UNITS + INTERP_CHIP_FILL_CELLS - 1) / INTERP_CHIP_FILL_CELLS +
           columns * INTERP_CHIP_COLUMN_UNITS;
}

void Interp_PaintMapChips(MapData& map, int layer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t chip);

// A graphic name as the party command keeps it: encoded backslashes and
// doubled backslashes become single ones.
std::string Interp_CleanPartyGraphic(std::string text);
