#include "save/SaveSnapshot.h"

#include <utility>

#include "save/SaveDatabase.h"
#include "save/SaveSections.h"
#include "save/SaveStream.h"

namespace {

// A section that returns false was damaged: the load judges the file so, even
// when the reader stopped before the end of the image.
void Section(bool ok) {
    if (!ok) g_SaveOverrun = 1;
}

// The music a save names starts again in the first frame after the load, with
// its fade; until then nothing plays, so that frame's start is not taken for
// music already playing.
void KeepMusicForResume(Game_Screen& screen) {
    screen.savedBgmEntry = screen.bgmNumber;
    screen.savedBgmFile = screen.bgmFile;
    screen.savedBgmSettings[0] = screen.bgmVolume;
    screen.savedBgmSettings[1] = screen.bgmPitch;
    screen.savedBgmSettings[2] = screen.bgmLoop;
    screen.savedBgsEntry = screen.bgsNumber;
    screen.savedBgsFile = screen.bgsFile;
    screen.savedBgsSettings[0] = screen.bgsVolume;
    screen.savedBgsSettings[1] = screen.bgsPitch;
    screen.savedBgsSettings[2] = screen.bgsLoop;
    screen.bgmNumber = -1;
    screen.bgsNumber = -1;
}

}  // namespace

// Not destroyed at exit: it may name windows and transfers of the shell,
// whose globals may be gone by then.
Game_Interpreter* g_RetiredInterpreter = nullptr;

void Save_ReleaseRetiredInterpreter() {
    delete g_RetiredInterpreter;
    g_RetiredInterpreter = nullptr;
}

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

    // The running game, made fresh first. The music stops while the screen
    // state still names what plays.
    if (g_SaveGameHooks.stopRunningGame) g_SaveGameHooks.stopRunningGame();
    g_Map.Reset();
    // The main interpreter is no part of a save, and the one running now may
    // be the one running this load: it is set aside whole (its children and
    // lists stay where they are) until the frame's run has returned, and the
    // loaded game starts with an idle one.
    Save_ReleaseRetiredInterpreter();
    g_RetiredInterpreter = new Game_Interpreter(std::move(g_Screen.interpreter));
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
    if (!g_SaveOverrun && s.readScreen) {
        Section(s.readScreen(g_Screen));
        KeepMusicForResume(g_Screen);
    }
    if (!g_SaveOverrun) Section(g_Variables.ReadSave(true, g_SaveVersion, utf8));
    g_Variables.screen = &g_Screen;
    if (!g_SaveOverrun && s.readPlayer) Section(s.readPlayer(g_Player));
    if (!g_SaveOverrun && s.readPictures) Section(s.readPictures(g_Pictures, true));
    if (!g_SaveOverrun) DB_LoadVariableDBFromSave(g_VariableDB);
    if (g_SaveGameHooks.afterApply) g_SaveGameHooks.afterApply();
    if (!g_SaveOverrun) g_Replay.ReadSave();
}
