// vorn-inspect: prints what a game folder holds, so a person can check that a
// game folder (or its data archive) reads as the player will read it.
//
//   vorn-inspect GAME_FOLDER
//
// Exit code 0 when everything read, 1 when a file was missing or damaged, 2 on
// a usage error.

#include <cstdio>
#include <string>

#include "data/Descramble.h"
#include "data/TextEncoding.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "writer/InspectEvents.h"

namespace {

bool g_failed = false;

// A missing or damaged file is shown (stderr) and the inspection goes on
// instead of ending the program.
void NoteFailure(int) { g_failed = true; }

void PrintGameDat(const std::string& folder) {
    g_GameData.SetDefaults();
    const std::string path = folder + "BasicData/Game.dat";
    std::printf("Game.dat: %s\n", path.c_str());
    if (!g_GameData.Load(path, true)) {
        g_failed = true;
        std::printf("  (not read)\n");
        return;
    }
    const int fps = g_GameData.Option(OPT_FRAME_RATE);
    std::printf("  title:        %s\n", g_GameData.Text(TXT_TITLE).c_str());
    std::printf("  screen:       %d x %d\n", g_GameData.Value(VAL_SCREEN_WIDTH),
                g_GameData.Value(VAL_SCREEN_HEIGHT));
    std::printf("  tile size:    %d\n", static_cast<int8_t>(g_GameData.Option(OPT_TILE_SIZE)));
    if (fps >= 1 && fps <= 60)
        std::printf("  frame rate:   %d (runs at %d)\n", fps, 60 / (60 / fps));
    else
        std::printf("  frame rate:   %d (outside 1..60)\n", fps);
    std::printf("  language:     %d (%s), English messages %d\n", g_GameData.Option(OPT_LANGUAGE),
                Text_DataLocale(), g_EnglishUi.load());
    std::printf("  strings:      %s\n", g_GameData.stringsUtf8 ? "UTF-8" : "code page");
    std::printf("  data version: %d, format version %d\n", g_GameData.Value(VAL_DATA_VERSION),
                g_GameData.Value(VAL_FORMAT_VERSION));
}

void PrintDatabase(const char* label, const DataBase& db, const char* baseName) {
    std::printf("%s (%s): %zu types\n", label, baseName, db.tables.size());
    for (size_t t = 0; t < db.tables.size(); ++t)
        std::printf("  %3zu %-24s %5d rows %3d items\n", t, db.DB_GetTypeName(static_cast<int>(t)).c_str(),
                    db.DB_GetDataCount(static_cast<int>(t)), db.DB_GetItemCount(static_cast<int>(t)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GAME_FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    g_DataRoot = folder;
    g_DataDirName = folder;
    DataFile_SetExitHook(NoteFailure);

    PrintGameDat(folder);
    DB_LoadAll(false);
    PrintDatabase("System database", g_SystemDB, DB_BASE_SYSTEM);
    PrintDatabase("User database", g_UserDB, DB_BASE_USER);
    PrintDatabase("Variable database", g_VariableDB, DB_BASE_VARIABLE);

    if (!Inspect_PrintCommonEvents(stdout)) g_failed = true;
    if (!Inspect_PrintTileSets(stdout)) g_failed = true;
    // The maps are named by the first field of each row of system database type 0.
    const bool mapNamesAreTexts = !g_SystemDB.tables.empty() && !g_SystemDB.tables[0].itemCodes.empty() &&
                                  g_SystemDB.tables[0].itemCodes[0] >= 2000;
    const int mapCount = mapNamesAreTexts ? g_SystemDB.DB_GetDataCount(0) : 0;
    for (int i = 0; i < mapCount; ++i) {
        const std::string file = g_SystemDB.DB_ReadString(0, i, 0);
        if (file.empty()) continue;
        if (!Inspect_PrintMap(stdout, file)) g_failed = true;
    }
    return g_failed ? 1 : 0;
}
