/*
 * Draws the keyboard text entry of any interpreter that holds one open. Input_DrawTextEntries
 * passes each top interpreter to Input_DrawTextEntry, which walks to the innermost child, colours
 * the entry from the system database's palette, picks its font type and draws it.
 */
#include "shell/TextEntryDraw.h"

#include <algorithm>
#include <cstdint>

#include "gamedata/Database.h"
#include "interpreter/GameInterpreter.h"
#include "map/GameMap.h"
#include "picture/GameScreen.h"
#include "platform/KitKeyInput.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "shell/ShellGlobals.h"

namespace {

// All bits set; colour slots 10 to 16 keep this value.
constexpr uint64_t kKeep = ~uint64_t{0};

// Palette row `row` of the text engine (system database type 12) as a kit colour.
uint64_t PaletteColour(int row) {
    // Negative database values become 0.
    auto item = [&](int i) { return std::max(0, g_SystemDB.DB_ReadInt(12, row, i)); };
    return KitDraw_MakeColor(item(0), item(1), item(2));
}

}  // namespace

void Input_DrawTextEntry(const Game_Interpreter& interp) {
    // Follows the first child at each level, so the deepest interpreter's entry is drawn rather
    // than its caller's.
    const Game_Interpreter* in = &interp;
    while (!in->children.empty()) in = &in->children.front();
    if (in->textEntry == 0) return;

    const uint64_t c10 = PaletteColour(10), c11 = PaletteColour(11), c12 = PaletteColour(12);
    uint64_t colours[17];
    std::fill(std::begin(colours), std::end(colours), kKeep);
    colours[0] = c10;  // typed text
    colours[1] = c10;  // cursor
    colours[2] = c11;  // the input method's conversion display
    colours[3] = c10;
    colours[4] = c12;
    colours[5] = c10;
    colours[6] = c12;
    colours[7] = 0;    // edges
    colours[8] = 0;
    colours[9] = 0;
    KitKeyInput_SetColors(colours);

    static constexpr int kFontTypes[] = {0, 34, 1, 35};
    const int style = g_Screen.textEntryStyle;
    // Styles outside 0..3 leave the font type unchanged; style 2 selects type 1.
    if (style >= 0 && style <= 3) KitFont_SetDefaultType(kFontTypes[style]);
    // The position is multiplied by g_ScreenScale: x 100 at scale 2 gives 200.
    KitKeyInput_Draw(g_Screen.textEntryX * g_ScreenScale, g_Screen.textEntryY * g_ScreenScale, in->textEntry, 1);
}

void Input_DrawTextEntries() {
    Input_DrawTextEntry(g_Screen.interpreter);
    for (const Game_Event& e : g_Map.events)
        if (!e.interpreters.empty()) Input_DrawTextEntry(e.interpreters.front());
    for (const ParallelCommonEvent& p : g_Map.parallelEvents)
        if (!p.interpreters.empty()) Input_DrawTextEntry(p.interpreters.front());
}
