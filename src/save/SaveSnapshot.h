#pragma once
#include "gamedata/Database.h"
#include "interpreter/GameVariables.h"
#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "shell/Replay.h"

// One save slot's game state held as plain values: what a save file holds.
// The variable store's screen link points at the snapshot's own screen state;
// copies and moves carry the link over unchanged, so whoever fills a snapshot
// points it back with Relink() as the last step (and a snapshot in the cache
// never moves: the cache is a node-based map).
class Game_SaveSnapshot {
public:
    Game_SaveSnapshot();

    Game_Map map;
    Game_Screen screen;
    Game_Variables variables;
    Game_Player player;
    Game_PictureList pictures;
    DataBase variableDB;
    Game_Replay replay{false};

    void Relink() { variables.screen = &screen; }

    // Reads body fields 4 to 10 (map to replay flag) from the save stream,
    // whose position stands behind the format version. apply false: into this
    // snapshot; apply true: the running game is reset and the sections go into
    // the live objects. Tests nothing itself; the caller judges the stream.
    void ReadBody(bool apply);

    // Writes body fields 4 to 9 (map to variable database) from this snapshot.
    // False when the pictures do not fit the int16 count.
    bool WriteBody() const;
};

// The main interpreter of the game a load replaced, kept until the run that
// made the load has returned; the scene lets it go in the first frame after.
extern Game_Interpreter* g_RetiredInterpreter;
void Save_ReleaseRetiredInterpreter();
