// vorn-inspect: prints what a game folder holds, so a person can check that a
// game folder (or its data archive) reads as the player will read it: the
// folder is found as the player finds it (the game's root holding Data/ or
// Data.vorn, or its data folder), and the data folder may be packed whole or
// hold its sub-folders as archives, as the player accepts them.
//
//   vorn-inspect GAME_FOLDER
//
// Exit code 0 when everything read, 1 when a file was missing or damaged (any
// report a loader makes) or the game cannot be found at all, 2 on a usage error.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/DataServices.h"
#include "data/Descramble.h"
#include "data/FileStreamOps.h"
#include "data/archive/ArchiveDiscovery.h"
#include "data/archive/ArchiveMount.h"
#include "data/archive/ArchiveStream.h"
#include "data/TextEncoding.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseReport.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "platform/PlatOs.h"
#include "shell/GameFolders.h"
#include "shell/Shell.h"
#include "shell/ShellGlobals.h"
#include "writer/InspectEvents.h"

namespace {

bool g_failed = false;

// A missing or damaged file is shown (stderr) and the inspection goes on
// instead of ending the program.
void NoteFailure(int) { g_failed = true; }

// Every box and report a loader shows names a file it could not read whole.
void FailureBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    g_failed = true;
}
void FailureReport(const std::string& l1, const std::string& l2, const std::string& l3) {
    std::fprintf(stderr, "%s %s %s\n", l1.c_str(), l2.c_str(), l3.c_str());
    g_failed = true;
}

// Where the file layer reads `path` from: an archive standing for a folder of
// the path is tried first, so a member it holds is named as "ARCHIVE :
// MEMBER" (a path on the disk would not be there); else the path itself.
std::string WhereRead(const std::string& path) {
    int index = -1;
    std::string member;
    if (Archive_FindForPath(path, &index, &member) != 0) return path;
    ArchiveTableEntry* entry = Archive_MutableTableEntry(index);
    if (entry == nullptr || !entry->archive) return path;
    std::string error;
    const bool held = ArchiveStream::Open(*entry->archive, member, &error) != nullptr;
    const std::string shown = entry->diskPath + " : " + Archive_ToUtf8(entry->archive->CharCode(), member);
    if (entry->refCount > 0) --entry->refCount;
    return held ? shown : path;
}

void PrintGameDat(const std::string& folder) {
    g_GameData.SetDefaults();
    const std::string path = folder + "BasicData/Game.dat";
    std::printf("Game.dat: %s\n", WhereRead(path).c_str());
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

// Opens the game as start-up does: the folder found as the player finds it,
// then the data folder or its archive, probed, with the key of the archive's
// type. Empty on success, else why the game cannot be read.
std::string OpenGame(const std::string& named) {
    std::error_code ec;
    const GameLayout layout =
        Shell_FindGameLayout(named, std::filesystem::current_path(ec).string(), g_ArchiveExt);
    if (!layout.isGame)
        return layout.folder + " holds no game: no " + Shell_GameFolderWants(g_ArchiveExt) + " was found there" +
               (layout.note.empty() ? "" : "; " + layout.note);
    if (!layout.note.empty()) std::fprintf(stderr, "vorn-inspect: %s\n", layout.note.c_str());
    g_BaseDir = Plat_FolderWithoutBackslash(layout.root);
    g_DataDirName = layout.dataDirName;
    g_DataRoot = g_BaseDir + g_DataDirName;
    // The game's names are relative to its root, as in the player.
    std::filesystem::current_path(g_BaseDir, ec);
    if (ec) return layout.root + " cannot be entered (" + ec.message() + ")";
    Archive_SetLookupRoot(Shell_ArchiveLookupRoot());
    Archive_SetEnabled(1);
    std::string key;
    const std::string stop = Shell_FindDataArchive(&key);
    if (!stop.empty()) return stop;
    Archive_SetExtension(g_ArchiveExt.substr(1));
    Archive_SetKeyString(key.c_str());
    Archive_SetPriority(0);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: vorn-inspect GAME_FOLDER\n"
        "Prints what a game holds (Game.dat, the databases, common events, tile sets and maps),\n"
        "read as the player reads it: GAME_FOLDER is the game's root (holding Data/ or\n"
        "Data.vorn) or its data folder (holding BasicData or the archives standing for it).\n"
        "Exit code 0 when everything read, 1 when something could not be read.\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    DataFile_SetExitHook(NoteFailure);
    Data_SetMessageBoxHook(FailureBox);
    DB_SetReportHook(FailureReport);
    if (const std::string stop = OpenGame(argv[1]); !stop.empty()) {
        std::fprintf(stderr, "vorn-inspect: %s\n", stop.c_str());
        return 1;
    }
    PrintGameDat(g_DataRoot);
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
