#include "save/SaveSnapshot.h"

#include "save/SaveDatabase.h"
#include "save/SaveSections.h"
#include "save/SaveStream.h"

namespace {

// A section that returns false was damaged: the load judges the file so, even
// when the reader stopped before the end of the image.
void Section(bool ok) {
    if (!ok) g_SaveOverrun = 1;
}

}  // namespace

Game_SaveSnapshot::Game_SaveSnapshot() {
    pictures.Clear(false);
    Relink();
    screen.loadSucceeded = 0;
}

void Game_SaveSnapshot::ReadBody(bool apply) {
    const SaveSections& s = g_SaveSections;
    const bool utf8 = g_SaveStringsUtf8 != 0;
    if (!apply) {
        map.Reset();
        pictures.Clear(false);
        if (s.readMap) Section(s.readMap(map, false));
        if (!g_SaveOverrun && s.readScreen) Section(s.readScreen(screen));
        if (!g_SaveOverrun) Section(variables.ReadSave(false, g_SaveVersion, utf8));
        if (!g_SaveOverrun && s.readPlayer) Section(s.readPlayer(player));
        if (!g_SaveOverrun && s.readPictures) Section(s.readPictures(pictures, false));
        if (!g_SaveOverrun) DB_LoadVariableDBFromSave(variableDB);
        if (!g_SaveOverrun) replay.ReadSave();
        return;
    }

    // The running game, made fresh first.
    g_Map.Reset();
    g_Screen = Game_Screen();
    g_Variables = Game_Variables();
    g_Variables.screen = &g_Screen;
    g_Player = Game_Player();
    g_Pictures.Clear(true);
    // The database files are read as before (the reset below reads them again).
    const int formatVersion = g_VariableDB.fileFormatVersion;
    const int stringsUtf8 = g_VariableDB.fileStringsUtf8;
    g_VariableDB = DataBase();
    g_VariableDB.kind = DB_KIND_VARIABLE;
    g_VariableDB.fileFormatVersion = formatVersion;
    g_VariableDB.fileStringsUtf8 = stringsUtf8;
    if (g_SaveGameHooks.resetRunningGame) g_SaveGameHooks.resetRunningGame();

    if (s.readMap) Section(s.readMap(g_Map, true));
    if (!g_SaveOverrun && s.readScreen) Section(s.readScreen(g_Screen));
    if (!g_SaveOverrun) Section(g_Variables.ReadSave(true, g_SaveVersion, utf8));
    g_Variables.screen = &g_Screen;
    if (!g_SaveOverrun && s.readPlayer) Section(s.readPlayer(g_Player));
    if (!g_SaveOverrun && s.readPictures) Section(s.readPictures(g_Pictures, true));
    if (!g_SaveOverrun) DB_LoadVariableDBFromSave(g_VariableDB);
    if (g_SaveGameHooks.afterApply) g_SaveGameHooks.afterApply();
    if (!g_SaveOverrun) g_Replay.ReadSave();
}
