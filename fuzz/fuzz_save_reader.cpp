// Feeds arbitrary bytes to the save reader as a slot file and reads it into
// the slot cache: every check of the frame and of the linked sections runs,
// and nothing may read out of bounds, overflow or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/Descramble.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/GamedataNotice.h"
#include "save/SaveManager.h"
#include "save/SaveSections.h"
#include "shell/ServiceLinks.h"
#include "shell/ShellGlobals.h"
#include "writer/DataFileSeal.h"
#include "interpreter/GameVariables.h"
#include "interpreter/VarSaveImage.h"
#include "writer/DatabaseWriter.h"
#include "writer/SaveWriter.h"

namespace {

std::string g_folder;

void Setup() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    g_folder = tmpl + "/";
    g_BaseDir = g_folder;
    g_DataRoot = g_folder + "Data/";
    g_DataDirName = g_DataRoot;
    g_GameData.SetDefaults();
    g_GameData.Text(TXT_TITLE) = "Fuzz";
    Shell_LinkServices();
    g_SaveGameHooks.report = [](bool, std::string, std::string, std::string) {};
    g_GamedataBoxSink = [](const std::string&, const std::string&, int) {};
    DataFile_SetExitHook([](int) {});

    DataBase db = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(db, "A", "NSN", 2);
    Writer_AddType(db, "B", "S", 1);
    Writer_WriteDatabase(g_DataRoot + "BasicData", "CDataBase", db);
    g_VariableDB = DataBase();
    DB_LoadFile(g_VariableDB, DB_BASE_VARIABLE);
    g_VariableDbItemKinds = {{1, 2, 1, 2}, {2}};
    g_VariableDbInitialValues = {{1, 0, 2, 0}, {0}};

    // With VORN_FUZZ_SEED_DIR set, a plain save of this game is written there
    // as a starting input: random bytes rarely get past the first marker.
    if (const char* seedDir = std::getenv("VORN_FUZZ_SEED_DIR")) {
        Game_Variables store(1, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        store.strings.assign(2, "text");
        std::vector<uint8_t> vars;
        Vars_WriteImage(store, 1, vars);
        SaveFileOptions o;
        o.title = "Fuzz";
        o.sections = vars;
        o.sections.insert(o.sections.end(), {0, 0});  // no pictures
        o.variableDB = &db;
        o.replay = {1, 2, 0, 0, 0, 5, 16, 250, 9, 0, 0, 0};
        Writer_WriteFile(std::string(seedDir) + "/plain.sav", Writer_BuildSave(o));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    const std::string path = g_folder + Save_SlotName(1, SAVE_DEFAULT_PREFIX);
    Writer_WriteFile(path, std::vector<uint8_t>(data, data + size));
    g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX);
    g_SaveManager = Game_SaveManager();
    // A refused file was moved aside; the next input starts from a clean folder.
    std::error_code ec;
    std::filesystem::remove_all(g_folder + "Save", ec);
    return 0;
}
