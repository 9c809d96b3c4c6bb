/*
 * A fixture for save tests. SetUp plugs small fake section readers and writers into g_SaveSections
 * and routes reports, notices, boxes and the exit code into static fields. It points the data
 * folders at a temporary directory, writes a two-type variable database there, then marks a
 * running game with known values. RunningGameUntouched checks those marks, and TearDown puts every
 * global back to its default. SectionBytes builds the section bytes in the exact order the fake
 * readers consume them.
 */
#include "SaveFixture.h"

#include <filesystem>

#include "interpreter/VarSaveImage.h"
#include "platform/PlatFileWrite.h"
#include "writer/ByteWriter.h"

namespace save_fakes {

// The order is map, screen, variables, hero, then pictures, matching the fake readers one for one.
// The hero is a zero mode byte and a zero step.
std::vector<uint8_t> SectionBytes(int32_t mapId, const Game_Variables& store, int pictures) {
    ByteWriter w;
    w.I32(mapId).I32(0).Str("chips");       // map
    w.I32(-1).I16(1).U8(0);                  // screen: bgm, empty int16 text
    std::vector<uint8_t> vars;
    Vars_WriteImage(store, 1, vars);
    w.Bytes(vars.data(), vars.size());
    w.U8(0).I32(0);                          // hero
    w.I16(static_cast<int16_t>(pictures));
    // Each value must equal i*7+1 because ReadPictures rejects any other. With pictures = 2 it
    // writes 1 then 8.
    for (int i = 0; i < pictures; ++i) w.I32(i * 7 + 1);
    return w.Take();
}

}  // namespace save_fakes

void SaveTest::SetUp() {
    // The captured fields are static and so outlive a single test, which is why they are reset
    // here.
    reports.clear();
    exitCode = -1;
    shutdowns = 0;
    g_SaveSections.writeMap = save_fakes::WriteMap;
    g_SaveSections.readMap = save_fakes::ReadMap;
    g_SaveSections.writeScreen = save_fakes::WriteScreen;
    g_SaveSections.readScreen = save_fakes::ReadScreen;
    g_SaveSections.writePlayer = save_fakes::WritePlayer;
    g_SaveSections.readPlayer = save_fakes::ReadPlayer;
    g_SaveSections.pictureCount = save_fakes::PictureCount;
    g_SaveSections.writePicture = save_fakes::WritePicture;
    g_SaveSections.readPictures = save_fakes::ReadPictures;
    // Starting from a default hooks object drops any hook set elsewhere before the capturing ones
    // go in.
    g_SaveGameHooks = SaveGameHooks();
    // The bool is ignored. The three texts are joined with "|" so tests can match a title and path
    // prefix with rfind or AnyReportContains.
    g_SaveGameHooks.report = [](bool, std::string a, std::string b, std::string c) {
        reports.push_back(a + "|" + b + "|" + c);
    };
    // Notices are told apart from reports: only a report is a failure.
    g_SaveGameHooks.notice = [](std::string a, std::string b, std::string c) {
        reports.push_back("notice:" + a + "|" + b + "|" + c);
    };
    g_SaveGameHooks.now = [] { return clock; };
    g_SaveGameHooks.shutdown = [] { ++shutdowns; };
    g_GamedataBoxSink = [](const std::string& c, const std::string& t, int) { reports.push_back("box:" + c + "|" + t); };
    DataFile_SetExitHook([](int code) { exitCode = code; });

    // Both roots end in "/" because callers append file and folder names directly.
    g_BaseDir = dir.Path() + "/";
    g_DataRoot = dir.Path() + "/Data/";
    g_DataDirName = g_DataRoot;
    g_GameData.SetDefaults();
    g_GameData.Text(TXT_TITLE) = "Save Test";
    g_ReplayPlayback = 0;
    g_TestPlay = 0;
    g_SaveVersion = SAVE_FORMAT_VERSION;
    g_SaveStringsUtf8 = 1;
    g_SaveManager = Game_SaveManager();
    Save_ForgetRefusedInPlace();

    // The game's variable database: two types, as its files hold them.
    variableDbFile = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(variableDbFile, "Party", "NSN", 2);
    Writer_AddType(variableDbFile, "Flags", "N", 1);
    ASSERT_TRUE(Writer_WriteDatabase(g_DataRoot + "BasicData", "CDataBase", variableDbFile));
    // There is one list per database type, in type order, with one entry per item letter of "NSN"
    // and "N". Party's third item starts at 14.
    g_VariableDbItemKinds = {{1, 2, 1}, {1}};
    g_VariableDbInitialValues = {{0, 0, 14}, {0}};
    // This must run after the database is written, because MarkRunningGame loads it back with
    // DB_LoadFile.
    MarkRunningGame();
}

void SaveTest::TearDown() {
    Plat_SetWriteFailureAfter(-1);
    Save_SetMaxFileBytes(0);
    DataFile_SetExitHook(nullptr);
    g_GamedataBoxSink = nullptr;
    g_SaveSections = SaveSections();
    g_SaveGameHooks = SaveGameHooks();
    g_SaveManager = Game_SaveManager();
    g_Map = Game_Map();
    g_Screen = Game_Screen();
    g_Player = Game_Player();
    g_Pictures.Clear(false);
    g_Variables = Game_Variables();
    // Resetting g_Variables drops its screen link, so it is re-linked here as MarkRunningGame also
    // does.
    g_Variables.screen = &g_Screen;
    g_VariableDB = DataBase();
    g_VariableDbItemKinds.clear();
    g_VariableDbInitialValues.clear();
    g_DataRoot.clear();
    g_DataDirName.clear();
    g_BaseDir.clear();
    g_System.sceneState = SCENE_RESTART;
}

// Sets values that differ from the defaults so that any overwrite by a refused load shows.
void SaveTest::MarkRunningGame() {
    g_Map = Game_Map();
    g_Map.mapId = 5;
    g_Map.displayX = 640;
    g_Map.baseChipImage = "Village.png";
    g_Screen = Game_Screen();
    g_Screen.bgmNumber = 3;
    g_Screen.reservedText = "mark";
    g_Variables = Game_Variables(1, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    g_Variables.screen = &g_Screen;
    g_Variables.intSets[0][2] = 42;
    g_Player = Game_Player();
    g_Player.formationMode = 1;
    g_Player.formationStep = 6;
    g_Pictures.Clear(false);
    g_Pictures.count = 2;
    g_VariableDB = DataBase();
    g_VariableDB.kind = DB_KIND_VARIABLE;
    ASSERT_EQ(DB_LoadFile(g_VariableDB, DB_BASE_VARIABLE), 1);
    // Changing one loaded cell shows whether a load replaced the database.
    g_VariableDB.tables[0].rows[1].ints[0] = 777;
}

bool SaveTest::RunningGameUntouched() const {
    // The size checks come before their index in each && chain, so short-circuiting keeps the
    // index in range.
    return g_Map.mapId == 5 && g_Map.displayX == 640 && g_Map.baseChipImage == "Village.png" &&
           g_Screen.bgmNumber == 3 && g_Screen.reservedText == "mark" && g_Variables.intSets[0].size() == 4 &&
           g_Variables.intSets[0][2] == 42 && g_Player.formationMode == 1 && g_Player.formationStep == 6 &&
           g_Pictures.count == 2 && g_VariableDB.tables.size() == 2 && g_VariableDB.tables[0].rows[1].ints[0] == 777;
}

bool SaveTest::Exists(const std::string& path) const {
    std::error_code ec;
    // The error_code overload returns false on a filesystem error instead of throwing.
    return std::filesystem::exists(path, ec);
}

bool SaveTest::AnyReportContains(const std::string& text) const {
    // The search also covers "notice:" and "box:" entries, since all share the reports list.
    for (const std::string& r : reports)
        if (r.find(text) != std::string::npos) return true;
    return false;
}
