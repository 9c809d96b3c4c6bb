// A game saved, changed and loaded again by its own script, played by the real
// player: what the load brings back is compared with what was saved, in the
// save files the game writes, in the frames it draws and in the sound it makes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/Descramble.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "save/SaveManager.h"
#include "save/SaveStream.h"
#include "shell/ServiceLinks.h"
#include "shell/ShellGlobals.h"
#include "support/GameRun.h"
#include "support/SaveImage.h"
#include "support/WaveRead.h"
#include "writer/CommonEventWriter.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

namespace {

constexpr int kTile = 32;
constexpr uint32_t kRed = 0xFFE00000u;    // tile 1: the map file's ground
constexpr uint32_t kGreen = 0xFF00C000u;  // tile 0
constexpr int kFrames = 110;

constexpr int32_t Var(int n) { return 2000000 + n; }
constexpr int32_t Str(int n) { return 3000000 + n; }
constexpr int32_t SysVar(int n) { return 9000000 + n; }

// Event scripts, one command a call at the current indent.
struct Script {
    std::vector<EventCommand> list;
    uint8_t indent = 0;
    Script& Add(std::vector<int32_t> ints, std::vector<std::string> strings = {}) {
        list.push_back(Writer_MakeCommand(std::move(ints), std::move(strings), indent));
        return *this;
    }
    Script& SetInt(int32_t target, int32_t value) { return Add({121, target, value, 0, 0x4}); }
    Script& SetText(int32_t target, const std::string& text) { return Add({122, target, 0}, {text}); }
    // A picture shown at once at (x, y) with a colour tone (0xRRGGBB, 100 a channel unchanged).
    Script& Picture(int32_t number, const std::string& file, int32_t x, int32_t y, int32_t tone) {
        return Add({150, 0, number, 0, 1, 1, 1, 255, x, y, 100, 0, 0, tone, 0}, {file});
    }
    // Screen tone in percent a channel, at once.
    Script& Tint(int r, int g, int b) { return Add({151, r | (g << 8) | (b << 16), 0}); }
    Script& Music(int kind, int entry) { return Add({140, (kind << 4) | (entry << 8), 0}); }
    Script& MusicFile(int kind, const std::string& file) {
        return Add({140, (kind << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {file});
    }
    Script& EventGraphic(int32_t event, const std::string& file) { return Add({290, 1 | (50 << 4), 0, event}, {file}); }
    // A move route that sets the event's opacity; the script waits for it.
    Script& EventOpacity(int32_t event, int32_t opacity) {
        EventCommand c = Writer_MakeCommand({201, event}, {}, indent);
        MoveRoute route;
        route.routeFlags = 4;
        MoveCommand set;
        set.code = 45;
        set.args = {opacity};
        route.commands = {set};
        c.moveRoutes = {route};
        list.push_back(std::move(c));
        return *this;
    }
    Script& MoveHero(int32_t x, int32_t y) { return Add({130, -1, x, y, 0, 0}); }
    Script& Member(int32_t member, const std::string& file) { return Add({270, 2, member}, {file}); }
    Script& PaintLayer0(int32_t chip) { return Add({242, 1, 0, 0, 40, 40, chip}); }
    Script& Wait(int32_t frames) { return Add({180, frames}); }
    Script& Save(int32_t slot) { return Add({220, 0, slot}); }
    Script& Load(int32_t slot) { return Add({220, 1, slot}); }
    Script& WriteSlot(int32_t slot, int32_t code, int32_t value) { return Add({222, value, slot, code}); }
    std::vector<EventCommand> Close() {
        indent = 0;
        Add({0});
        return std::move(list);
    }
};

uint32_t Figure(int x, int y, uint32_t coat) {
    const int lx = x % kTile, ly = y % kTile;
    return lx >= 8 && lx < 24 && ly >= 8 && ly < 30 ? coat : 0u;
}

std::vector<int16_t> Sine(double hz) {
    const std::vector<float> f = SoundWriter_Sine(88200, 1, 44100, hz, 0.4);
    std::vector<int16_t> out(f.size());
    for (size_t i = 0; i < f.size(); ++i) out[i] = static_cast<int16_t>(std::lround(f[i] * 32767));
    return out;
}

// Sound lists: BGM 0 440 Hz, 1 660 Hz; BGS 0 550 Hz (also played by its file
// name), 1 770 Hz. The map keeps what plays.
bool WriteSystemDatabase(const std::string& game) {
    DataBase db = Writer_EmptyDatabase(DB_KIND_SYSTEM);
    Writer_AddType(db, "Maps", "SNN", 1);
    db.DB_WriteString(0, 0, 0, "MapData/Map000.mps");
    db.DB_WriteInt(0, 0, 1, -2);
    db.DB_WriteInt(0, 0, 2, -2);
    Writer_AddType(db, "BGM", "SNNN", 2);
    Writer_AddType(db, "BGS", "SNNN", 2);
    Writer_AddType(db, "SE", "SNNN", 1);
    const char* files[2][2] = {{"Sound/bgm440.wav", "Sound/bgm660.wav"}, {"Sound/bgs550.wav", "Sound/bgs770.wav"}};
    for (int list = 0; list < 2; ++list)
        for (int row = 0; row < 2; ++row) {
            db.DB_WriteString(list + 1, row, 0, files[list][row]);
            db.DB_WriteInt(list + 1, row, 1, 100);
            db.DB_WriteInt(list + 1, row, 2, 100);
            db.DB_WriteInt(list + 1, row, 3, 0);
        }
    db.DB_WriteString(3, 0, 0, "");
    Writer_AddType(db, "String Variables", "N", 4);
    for (int t = 5; t < 7; ++t) Writer_AddType(db, "Type" + std::to_string(t), "N", 1);
    Writer_AddType(db, "Start", "NNN", 1);
    db.DB_WriteInt(7, 0, 0, 0);
    db.DB_WriteInt(7, 0, 1, 3);
    db.DB_WriteInt(7, 0, 2, 4);
    for (int t = 8; t < 14; ++t) {
        Writer_AddType(db, "Type" + std::to_string(t), "S", 1);
        db.DB_WriteString(t, 0, 0, "");  // no images
    }
    Writer_AddType(db, "Variables", "N", 10);
    for (int t = 15; t < 24; ++t) Writer_AddType(db, "Spare" + std::to_string(t), "N", 1);
    return Writer_WriteDatabase(game + "BasicData/", "SysDataBase", db);
}

// The script of the map's controller event: it sets a rich state, saves slot
// 1, changes all of it and loads slot 1. Once loaded (variable 1 is 1 in the
// save) its second page saves the loaded game into slot 2. The saved BGS is
// played by its file name, or from its list row.
std::vector<EventCommand> SaveChangeLoad(bool bgsFromList) {
    Script s;
    s.SetInt(Var(2), 1234).SetText(Str(1), "north gate");
    s.Picture(1, "Picture/p.png", 400, 300, 0x643296);
    s.Tint(100, 100, 50);
    s.Music(0, 0);
    if (bgsFromList) s.Music(1, 0);
    else s.MusicFile(1, "Sound/bgs550.wav");
    s.SetInt(Var(3), 1);  // the marked event takes its second page
    s.MoveHero(6, 7).Member(2, "CharaChip/d.png").Member(3, "CharaChip/c.png");
    s.SetInt(SysVar(127), 1);  // saves leave the layers out
    s.SetInt(Var(1), 1);
    s.Wait(3);
    s.EventGraphic(1, "CharaChip/c.png");
    s.EventOpacity(1, 77);
    s.Wait(2);
    s.Save(1);

    s.SetInt(Var(2), -5).SetText(Str(1), "south gate");
    s.Picture(1, "Picture/p.png", 400, 300, 0x326464);
    s.Tint(60, 100, 100);
    s.Music(0, 1).Music(1, 1);
    s.EventGraphic(1, "CharaChip/d.png");
    s.EventOpacity(1, 200);
    s.MoveHero(10, 3).Member(2, "CharaChip/a.png");
    s.PaintLayer0(8);
    s.SetInt(SysVar(127), 0);
    s.Wait(40);
    s.SetInt(Var(5), 1);  // the frame of the load
    s.Load(1);
    s.Save(3);  // never: the load ends the run
    return s.Close();
}

std::vector<EventCommand> SaveLoaded() {
    Script s;
    s.Save(2).SetInt(Var(1), 2);
    return s.Close();
}

// Runs in parallel every frame: in the frame of the load it would write into
// slot 4, were it run in the game that is left.
std::vector<EventCommand> ParallelWatcher() {
    Script s;
    s.Add({111, 1, Var(5), 1, 0x10 | 2});
    s.Add({401, 1});
    ++s.indent;
    s.WriteSlot(4, Var(9), 77);
    --s.indent;
    s.Add({499});
    std::vector<EventCommand> list = s.Close();
    list.pop_back();
    return list;
}

EventPageData Page(uint8_t startKind, std::vector<EventCommand> commands, const std::string& graphic = {}) {
    EventPageData p;
    p.startKind = startKind;
    p.graphicFile = graphic;
    p.commands = std::move(commands);
    p.commandCount = static_cast<int32_t>(p.commands.size());
    return p;
}

void Condition(EventPageData& page, int32_t variable, int32_t atLeast) {
    page.condOps[0] = 0x11;  // used, ">="
    page.condVars[0] = variable;
    page.condValues[0] = atLeast;
}

bool WriteGame(const std::string& game, bool bgsFromList = false) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = ParallelWatcher();
    if (!Writer_WriteGameFolder(game, plan) || !WriteSystemDatabase(game)) return false;
    bool ok = GameRun_WriteImage(game + "MapChip/tiles.png", 8 * kTile, 2 * kTile, [](int x, int y) {
        return (y / kTile) * 8 + x / kTile == 1 ? kRed : kGreen;
    });
    const std::pair<const char*, uint32_t> sheets[] = {
        {"a", 0xFF2040F0u}, {"b", 0xFFF0E020u}, {"c", 0xFFF020F0u}, {"d", 0xFF20F0F0u}};
    for (const auto& [name, coat] : sheets)
        ok = ok && GameRun_WriteImage(game + "CharaChip/" + name + ".png", 6 * kTile, 4 * kTile,
                                      [coat = coat](int x, int y) { return Figure(x, y, coat); });
    ok = ok && GameRun_WriteImage(game + "Picture/p.png", 24, 24, [](int, int) { return 0xFFFFFFFFu; });
    for (const auto& [file, hz] : {std::pair{"bgm440", 440.0}, {"bgm660", 660.0}, {"bgs550", 550.0}, {"bgs770", 770.0}})
        ok = ok && Writer_WriteFile(game + "Sound/" + file + ".wav", SoundWriter_Wave(Sine(hz), 1, 44100));
    std::vector<TileSetData> tileSets(1);
    tileSets[0].imageFiles[0] = "MapChip/tiles.png";
    ok = ok && Writer_WriteFile(game + "BasicData/TileSetData.dat", Writer_TileSetFile(tileSets));

    MapData map;
    map.header.width = 20;
    map.header.height = 15;
    map.InitLayers();
    for (auto& column : map.layers[0]) std::fill(column.begin(), column.end(), 1);
    MapEventData controller;
    controller.id = 0;
    controller.name = "controller";
    controller.pages = {Page(1, SaveChangeLoad(bgsFromList)), Page(1, SaveLoaded()), Page(0, {})};
    Condition(controller.pages[1], Var(1), 1);
    Condition(controller.pages[2], Var(1), 2);
    MapEventData marked;
    marked.id = 1;
    marked.name = "marked";
    marked.x = 12;
    marked.y = 10;
    marked.pages = {Page(0, {}, "CharaChip/a.png"), Page(0, {}, "CharaChip/b.png")};
    Condition(marked.pages[1], Var(3), 1);
    map.events = {controller, marked};
    map.header.eventCount = 2;
    return ok && Writer_WriteFile(game + "MapData/Map000.mps", Writer_MapFile(map));
}

// The body of a save file as written, unscrambled (header bytes cleared).
std::vector<uint8_t> PlainBody(const std::string& path) {
    const std::string s = TempDir::Read(path);
    std::vector<uint8_t> image(s.begin(), s.end());
    if (image.size() <= 20) return {};
    const uint8_t seeds[3] = {image[0], image[3], image[9]};
    DataFile_Descramble(image, 20, image.size(), 3, seeds, DESCRAMBLE_NONE, nullptr, path);
    std::fill(image.begin(), image.begin() + 20, 0);
    return image;
}


// The strength of one frequency over a block (Goertzel), scaled like an amplitude.
double ToneLevel(const std::vector<float>& s, size_t from, size_t count, double hz) {
    const double w = 2 * 3.14159265358979323846 * hz / 48000, c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) {
        const double n = s[i] + c * a - b;
        b = a;
        a = n;
    }
    return std::sqrt(std::max(0.0, a * a + b * b - c * a * b)) * 2 / static_cast<double>(count);
}

class SaveLoadGameRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        const std::string game = dir_->Path() + "/game/";
        ASSERT_TRUE(WriteGame(game));
        const std::string wav = *dir_ / "out.wav";
        status_ = GameRun_Play(*dir_, game, kFrames, std::to_string(kFrames - 5),
                               "VORN_SEED=3 VORN_AUDIO_OUT='" + wav + "'");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Slot(int n) { return dir_->Path() + "/Save/SaveData0" + std::to_string(n) + ".sav"; }
    static std::string Log() { return TempDir::Read(dir_->Path() + "/out.txt") + TempDir::Read(dir_->Path() + "/Game_ErrorLog.txt"); }

    static inline TempDir* dir_ = nullptr;
    static inline int status_ = -1;
};

// Saved state, as the save files hold it: slot 1 was written before the
// change, slot 2 by the loaded game in its first frame; each row must read
// the same in both, and what the script set.
TEST_F(SaveLoadGameRun, TheLoadedGameSavesWhatWasSaved) {
    ASSERT_EQ(status_, 0) << Log();
    ASSERT_TRUE(std::filesystem::exists(Slot(1))) << Log();
    ASSERT_TRUE(std::filesystem::exists(Slot(2))) << Log();

    // Read both with the player's own section readers into the slot cache.
    Shell_LinkServices();
    g_BaseDir = dir_->Path() + "/";
    g_DataRoot = dir_->Path() + "/game/";
    g_DataDirName = g_DataRoot;
    g_GameData.SetDefaults();
    g_GameData.Text(TXT_TITLE) = "Fixture Game";
    g_SaveManager = Game_SaveManager();
    ASSERT_TRUE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
    ASSERT_TRUE(g_SaveManager.LoadSlot(2, false, false, SAVE_DEFAULT_PREFIX));
    const Game_SaveSnapshot& saved = g_SaveManager.snapshots[Save_BaseFolder() + "Save/SaveData01.sav"];
    const Game_SaveSnapshot& loaded = g_SaveManager.snapshots[Save_BaseFolder() + "Save/SaveData02.sav"];

    struct Row {
        const char* what;
        std::function<std::string(const Game_SaveSnapshot&)> read;
        std::string want;
    };
    auto ints = [](std::initializer_list<int64_t> v) {
        std::string s;
        for (int64_t x : v) s += std::to_string(x) + " ";
        return s;
    };
    const Row rows[] = {
        {"variable and string", [](const Game_SaveSnapshot& s) { return std::to_string(s.variables.intSets[0][2]) + " " + s.variables.strings[1]; },
         "1234 north gate"},
        {"picture tone",
         [&](const Game_SaveSnapshot& s) {
             const auto& p = s.pictures.pictures;
             return p.empty() ? std::string("none") : ints({p[0].number, p[0].targetTone[0], p[0].targetTone[1], p[0].targetTone[2]});
         },
         "1 0 -127 127 "},
        {"screen tone", [&](const Game_SaveSnapshot& s) { return ints({s.screen.tone[0], s.screen.tone[1], s.screen.tone[2]}); },
         "0 0 -127 "},
        {"BGM and BGS (by file)",
         [&](const Game_SaveSnapshot& s) { return ints({s.screen.bgmNumber, s.screen.bgsNumber}) + s.screen.bgmFile + " " + s.screen.bgsFile; },
         "0 -3 Sound/bgm440.wav Sound/bgs550.wav"},
        {"event graphic set by the script", [](const Game_SaveSnapshot& s) { return s.map.events.size() < 2 ? std::string("none") : s.map.events[1].graphicName; },
         "CharaChip/c.png"},
        // Its page says 255: the first refresh after the load keeps what the
        // save holds.
        {"event opacity set by a move route",
         [](const Game_SaveSnapshot& s) { return s.map.events.size() < 2 ? std::string("none") : std::to_string(s.map.events[1].opacity); },
         "77"},
        {"hero and followers",
         [&](const Game_SaveSnapshot& s) {
             return ints({s.player.x, s.player.y}) + s.player.followers[0].graphicName + " " + s.player.followers[1].graphicName;
         },
         "12 14 CharaChip/d.png CharaChip/c.png"},
        {"layers left out", [&](const Game_SaveSnapshot& s) { return ints({s.screen.skipMapLayersInSave}); }, "1 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.read(saved), row.want);
        EXPECT_EQ(row.read(loaded), row.want);
    }

    // Byte for byte the two files are alike but for the time fields of the
    // screen section: the play seconds and the frame counter.
    const std::vector<uint8_t> a = PlainBody(Slot(1)), b = PlainBody(Slot(2));
    ASSERT_EQ(a.size(), b.size());
    auto le = [](int32_t v, int i) { return static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)); };
    auto timeField = [&](size_t at) {
        for (size_t p = at >= 3 ? at - 3 : 0; p <= at && p + 4 <= a.size(); ++p) {
            bool seconds = true, frames = true;
            for (int i = 0; i < 4; ++i) {
                seconds = seconds && a[p + i] == le(saved.screen.playSeconds, i) && b[p + i] == le(loaded.screen.playSeconds, i);
                frames = frames && a[p + i] == le(saved.screen.frameCount, i) && b[p + i] == le(loaded.screen.frameCount, i);
            }
            if (seconds || frames) return true;
        }
        return false;
    };
    int others = 0;
    for (size_t i = 20; i < a.size(); ++i)
        if (a[i] != b[i] && !timeField(i) && ++others <= 5) ADD_FAILURE() << "body byte " << i << ": " << int{a[i]} << " then " << int{b[i]};
    EXPECT_EQ(others, 0);
}

// The load happens when its command runs: the parallel event that would
// write slot 4 in that frame never runs in the game that is left, and the
// command after the load never runs.
TEST_F(SaveLoadGameRun, NothingRunsInTheGameThatIsLeft) {
    ASSERT_EQ(status_, 0) << Log();
    EXPECT_FALSE(std::filesystem::exists(Slot(4)));
    EXPECT_FALSE(std::filesystem::exists(Slot(3)));
}

// The map's layers come back from the map file: the save left them out and
// the script painted the ground green before the load.
TEST_F(SaveLoadGameRun, LayersLeftOutComeBackFromTheMapFile) {
    ASSERT_EQ(status_, 0) << Log();
    const std::string path = GameRun_FramePath(*dir_, kFrames - 5);
    const Surface s = GameRun_ReadFrame(path);
    ASSERT_EQ(s.width, 640) << Log();
    GameRun_KeepFrame(path);
    EXPECT_EQ(s.At(16, 16), kRed);
    EXPECT_EQ(s.At(5 * kTile + 16, 2 * kTile + 4), kRed);
}

// The music of the save plays again once loaded, and the music of the
// changed game stops.
TEST_F(SaveLoadGameRun, TheSavedMusicPlaysAgain) {
    ASSERT_EQ(status_, 0) << Log();
    const std::vector<float> left = Wave_ReadLeft(*dir_ / "out.wav");
    const size_t frame = 48000 * 17 / 1000;
    ASSERT_GT(left.size(), frame * (kFrames - 10)) << Log();
    // The last quarter second: long after the load and its 20-frame fade.
    const size_t from = left.size() - 12000, n = 9600;
    EXPECT_GT(ToneLevel(left, from, n, 440), 0.05);
    EXPECT_GT(ToneLevel(left, from, n, 550), 0.05);
    EXPECT_LT(ToneLevel(left, from, n, 660), 0.01);
    EXPECT_LT(ToneLevel(left, from, n, 770), 0.01);
    // Before the load the changed music plays (frames 40 to 50).
    EXPECT_GT(ToneLevel(left, frame * 40, frame * 10, 660), 0.05);
    EXPECT_LT(ToneLevel(left, frame * 40, frame * 10, 440), 0.01);
}

// Background sounds by list and by file name, changed in one frame without a
// fade, directly or by a load: at the end only the sound that should play is
// heard, never one that the change left behind. A map event's autorun page
// runs the script; once a load brings back variable 1 = 1, its second page
// ends the game's work.
TEST(SaveLoadSoundRun, OnlyTheBackgroundSoundThatShouldPlayIsHeard) {
    struct Case {
        const char* what;
        std::function<void(Script&)> script;
        double heard, gone;  // Hz
    } cases[] = {
        {"file sound stopped and a list sound not loaded yet played in one frame",
         [](Script& s) {
             s.MusicFile(1, "Sound/bgs550.wav").Wait(20);
             s.Add({140, (1 << 4) | (1 << 24), 0, -1}).Music(1, 1);
         },
         770, 550},
        {"load of a saved list sound while a file sound plays",
         [](Script& s) {
             s.Music(1, 1).SetInt(Var(1), 1).Wait(5).Save(1);
             s.MusicFile(1, "Sound/bgs550.wav").Wait(30).Load(1);
         },
         770, 550},
        {"load of a saved file sound while a list sound plays",
         [](Script& s) {
             s.MusicFile(1, "Sound/bgs550.wav").SetInt(Var(1), 1).Wait(5).Save(1);
             s.Music(1, 1).Wait(30).Load(1);
         },
         550, 770},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(WriteSystemDatabase(game));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGreen));
        for (const auto& [file, hz] : {std::pair{"bgs550", 550.0}, {"bgs770", 770.0}})
            ASSERT_TRUE(Writer_WriteFile(game + "Sound/" + file + ".wav", SoundWriter_Wave(Sine(hz), 1, 44100)));
        Script first;
        c.script(first);
        first.Wait(100000);
        Script second;
        second.SetInt(Var(1), 2).Wait(100000);
        MapEventData ev = GameRun_Event("sound", 1);
        ev.pages = {Page(1, first.Close()), Page(1, second.Close())};
        Condition(ev.pages[1], Var(1), 1);
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

        const std::string wav = dir / "out.wav";
        ASSERT_EQ(GameRun_Play(dir, game, kFrames, "1", "VORN_AUDIO_OUT='" + wav + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const std::vector<float> left = Wave_ReadLeft(wav);
        ASSERT_GT(left.size(), 48000 * 17 / 1000 * (kFrames - 10));
        // The last quarter second: long after the change and any fade.
        const size_t from = left.size() - 12000, n = 9600;
        EXPECT_GT(ToneLevel(left, from, n, c.heard), 0.05);
        EXPECT_LT(ToneLevel(left, from, n, c.gone), 0.01);
    }
}

// The same game with the saved BGS played from its list row: the load
// clears the row the changed game was playing before the saved one starts
// again, so the saved row is not taken for one already playing.
TEST(SaveLoadListBgsGameRun, TheSavedBgsRowPlaysAgain) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    ASSERT_TRUE(WriteGame(game, true));
    const std::string wav = dir / "out.wav";
    ASSERT_EQ(GameRun_Play(dir, game, kFrames, std::to_string(kFrames - 5), "VORN_SEED=3 VORN_AUDIO_OUT='" + wav + "'"),
              0)
        << TempDir::Read(dir.Path() + "/out.txt");
    const std::vector<float> left = Wave_ReadLeft(wav);
    const size_t frame = 48000 * 17 / 1000;
    ASSERT_GT(left.size(), frame * (kFrames - 10));
    const size_t from = left.size() - 12000, n = 9600;
    EXPECT_GT(ToneLevel(left, from, n, 440), 0.05);
    EXPECT_GT(ToneLevel(left, from, n, 550), 0.05);
    EXPECT_LT(ToneLevel(left, from, n, 770), 0.01);
}

}  // namespace

namespace {

constexpr int32_t kThisCommonSelf = 1600000;  // the running common event's self variable 0

// A ".common" file whose first event counts by 5 in its own self variable 0
// and copies the count into variable 3; the rest are `fillers` empty events
// (one record's bytes again and again: tens of thousands of records are
// quicker copied than each written).
std::vector<uint8_t> CounterFile(const std::string& name, int fillers = 0) {
    CommonEventData counter;
    counter.name = name;
    counter.commands = {Writer_MakeCommand({121, kThisCommonSelf, 5, 0, 0x100}),
                        Writer_MakeCommand({121, Var(3), kThisCommonSelf, 0, 0}), Writer_MakeCommand({0})};
    std::vector<uint8_t> file = Writer_CommonExtraFile({counter});
    PutInt(file, 4, 1 + fillers);  // the record count, after the magic number
    ByteWriter filler;
    Writer_CommonEventRecord(filler, CommonEventData());
    for (int i = 0; i < fillers; ++i) file.insert(file.end(), filler.Data().begin(), filler.Data().end());
    return file;
}

// Calls (loading it the first time) the ".common" file and writes variable 3
// into the file `out` of the write folder.
void CallAndTell(Script& s, const std::string& file, const std::string& out) {
    s.Add({300, 0, 0}, {file});
    s.SetText(Str(0), "\\v[3]").Add({122, Str(0), 6 << 8, 0}, {out});
}

// The game: CommonEvent.dat of 10,000 events, so the first ".common" file's
// counter lands at index 10,000; "fill.common" then fills indexes up to
// 99,998, and "last.common" places its counter at 99,999, the last entry the
// list may hold. The map's one event runs `pages` at once, in turn by
// variable 1.
bool WriteCommonCounterGame(const std::string& root, std::vector<EventPageData> pages) {
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.commonEvents = false;
    if (!Writer_WriteGameFolder(data, plan) || !WriteSystemDatabase(data) ||
        !GameRun_WriteOneColourTiles(data, kGreen))
        return false;
    std::vector<CommonEventData> events(10000);
    events[0].name = "first";
    if (!Writer_WriteFile(data + "BasicData/CommonEvent.dat", Writer_CommonEventFile(events))) return false;
    if (!std::filesystem::exists(root + "fill.common") &&
        !(Writer_WriteFile(root + "count.common", CounterFile("count")) &&
          Writer_WriteFile(root + "fill.common", CounterFile("fill", 89997)) &&
          Writer_WriteFile(root + "last.common", CounterFile("last"))))
        return false;
    for (size_t i = 1; i < pages.size(); ++i) Condition(pages[i], Var(1), static_cast<int32_t>(i));
    MapEventData runner = GameRun_Event("runner", 1);
    runner.pages = std::move(pages);
    return GameRun_WriteMap(data, plan, {runner});
}

}  // namespace

namespace {

// Plays the game below dir/game/ (its 100,000 common events take longer to
// build than the usual game run): nothing is reported, and each file the
// script wrote holds its count.
void PlayAndExpectCounts(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& counts) {
    ASSERT_EQ(GameRun_Play(dir, dir.Path() + "/game/", 20, "20", {}, {}, 300), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    for (const auto& [file, count] : counts) EXPECT_EQ(TempDir::Read(dir.Path() + "/" + file), count) << file;
}

}  // namespace

// Common events that ".common" files place at index 10,000 and at 99,999 count
// in their own self variables; the game saves, counts on, and a new run loads
// the save: each counts on from what it held when saved.
TEST(SaveLoadCommonSelfGameRun, EventsLoadedPastTenThousandKeepTheirOwnCountsAcrossASave) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    Script first;
    first.SetInt(Var(1), 1);
    CallAndTell(first, "count.common", "a.txt");
    first.Add({300, 0, 0}, {"fill.common"});
    CallAndTell(first, "last.common", "b.txt");
    first.Save(1);
    CallAndTell(first, "count.common", "c.txt");
    CallAndTell(first, "last.common", "d.txt");
    first.Wait(100000);
    ASSERT_TRUE(WriteCommonCounterGame(root, {Page(1, first.Close())}));
    PlayAndExpectCounts(dir, {{"a.txt", "5"}, {"b.txt", "5"}, {"c.txt", "10"}, {"d.txt", "10"}});

    // A new run loads the save (variable 1 is 1 in it), then calls the files
    // again: loaded anew, each counter takes the same index.
    Script load;
    load.Load(1);
    Script after;
    CallAndTell(after, "count.common", "e.txt");
    after.Add({300, 0, 0}, {"fill.common"});
    CallAndTell(after, "last.common", "f.txt");
    after.SetInt(Var(1), 2);
    ASSERT_TRUE(WriteCommonCounterGame(root, {Page(1, load.Close()), Page(1, after.Close()), Page(0, {})}));
    PlayAndExpectCounts(dir, {{"e.txt", "10"}, {"f.txt", "10"}});
}

namespace {

// A game whose CommonEvent.dat holds `events` common events, each a counter
// as CounterFile's first (by 5 in its own self variable 0, copied into
// variable 3). The map's one event runs `pages` at once, in turn by variable 1.
bool WriteManyCommonEventsGame(const std::string& root, int events, std::vector<EventPageData> pages) {
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.commonEvents = false;
    if (!Writer_WriteGameFolder(data, plan) || !WriteSystemDatabase(data) ||
        !GameRun_WriteOneColourTiles(data, kGreen))
        return false;
    CommonEventData counter;
    counter.commands = {Writer_MakeCommand({121, kThisCommonSelf, 5, 0, 0x100}),
                        Writer_MakeCommand({121, Var(3), kThisCommonSelf, 0, 0}), Writer_MakeCommand({0})};
    if (!Writer_WriteFile(data + "BasicData/CommonEvent.dat", Writer_CommonEventFileWithCopies({}, counter, events)))
        return false;
    for (size_t i = 1; i < pages.size(); ++i) Condition(pages[i], Var(1), static_cast<int32_t>(i));
    MapEventData runner = GameRun_Event("runner", 1);
    runner.pages = std::move(pages);
    return GameRun_WriteMap(data, plan, {runner});
}

// Calls common event `number` by its number and writes variable 3 into the
// file `out` of the write folder.
void CallNumberAndTell(Script& s, int32_t number, const std::string& out) {
    s.Add({210, 500000 + number, 0});
    s.SetText(Str(0), "\\v[3]").Add({122, Str(0), 6 << 8, 0}, {out});
}

}  // namespace

// A CommonEvent.dat of as many events as the list may hold (100,000): the
// first and the last count in their own self variables, the game saves and
// counts on, and a new run loads the save: each counts on from what it held
// when saved, nothing reported.
TEST(SaveLoadCommonSelfGameRun, AGameOfAsManyCommonEventsAsTheListHoldsLoadsItsSavesBack) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    Script first;
    first.SetInt(Var(1), 1);
    CallNumberAndTell(first, 0, "a.txt");
    CallNumberAndTell(first, CE_MAX_ENTRIES - 1, "b.txt");
    first.Save(1);
    CallNumberAndTell(first, 0, "c.txt");
    CallNumberAndTell(first, CE_MAX_ENTRIES - 1, "d.txt");
    first.Wait(100000);
    ASSERT_TRUE(WriteManyCommonEventsGame(root, CE_MAX_ENTRIES, {Page(1, first.Close())}));
    PlayAndExpectCounts(dir, {{"a.txt", "5"}, {"b.txt", "5"}, {"c.txt", "10"}, {"d.txt", "10"}});

    Script load;
    load.Load(1);
    Script after;
    CallNumberAndTell(after, 0, "e.txt");
    CallNumberAndTell(after, CE_MAX_ENTRIES - 1, "f.txt");
    after.SetInt(Var(1), 2);
    ASSERT_TRUE(
        WriteManyCommonEventsGame(root, CE_MAX_ENTRIES, {Page(1, load.Close()), Page(1, after.Close()), Page(0, {})}));
    PlayAndExpectCounts(dir, {{"e.txt", "10"}, {"f.txt", "10"}});
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Save/SaveData01.sav"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Save/SaveData01.sav.broken"));
}

// One event more: the game is refused at its start with a box that says its
// common events are too many, and nothing of the game runs: no save, no file
// its script writes.
TEST(SaveLoadCommonSelfGameRun, AGameOfMoreCommonEventsIsRefusedAtItsStartAndWritesNoSave) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    Script first;
    CallNumberAndTell(first, 0, "a.txt");
    first.Save(1);
    first.Wait(100000);
    ASSERT_TRUE(WriteManyCommonEventsGame(root, CE_MAX_ENTRIES + 1, {Page(1, first.Close())}));
    const int status = GameRun_Play(dir, root, 20, "20", {}, {}, 300);
    const std::string out = TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << "\n" << out;
    EXPECT_NE(out.find("BasicData/CommonEvent.dat"), std::string::npos) << out;
    EXPECT_NE(out.find("100000"), std::string::npos) << out;
    EXPECT_NE(out.find("100001"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/a.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Save"));
}
