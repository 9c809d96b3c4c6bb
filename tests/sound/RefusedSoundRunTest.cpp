// Music and sounds whose file the player refuses (an Ogg Vorbis file whose
// setup header is damaged, its pages' checksums made right again), on every
// road a game starts a sound by, through the real player: music named by its
// file (the map's, the play command's, a loaded save's) is reported at each
// play with the sound data's report and the file's name, the file read once;
// a list row's music, a background sound and a sound effect play nothing and
// are not reported, the music that played before playing on; the error log
// only notes, once a file, that the file plays nothing. A missing file,
// a row without a name and a MIDI file where none plays are reported by what
// is wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/GameData.h"
#include "support/FileEvents.h"
#include "support/GameRun.h"
#include "support/WaveRead.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

namespace {

constexpr int kRate = 44100;
constexpr int kMix = 48000;  // the run's sound, as written
constexpr int32_t Var(int n) { return 2000000 + n; }

const std::string kJapaneseTitle = "サウンドデータを正常に読み込めませんでした";
const std::string kEnglishTitle = "Could not load Sound Data";
// The player's own line for a file it refuses: no report, no box.
const std::string kRefusedNote = " は破損しているか、このプレイヤーで再生できない音声ファイルです。この音は鳴りません。";

// Two seconds of a tone, looped as music.
std::vector<uint8_t> Tone(double hz) {
    return SoundWriter_Vorbis(SoundWriter_Sine(2 * kRate, 2, kRate, hz, 0.5), 2, kRate, {}, 0.2f);
}

// The tone with 100 bytes of its setup header inverted; the pages around it
// are written anew, so their checksums hold.
std::vector<uint8_t> DamagedSetup() {
    const std::vector<uint8_t> good = Tone(440.0);
    std::vector<uint8_t> setup = VorbisSetupWriter_SetupOf(good);
    if (setup.size() < 300) return {};
    for (size_t i = 200; i < 300; ++i) setup[i] ^= 0xFF;
    return VorbisSetupWriter_Swap(good, setup);
}

struct MapAudio {
    int32_t bgm = -1, bgs = -1;  // a list row, -1 silence, -3 the file below
    std::string bgmFile, bgsFile;
};

// The sound lists: BGM 0 and BGS 0 the tone, BGM 1, BGS 1 and SE 0 the
// damaged file, BGM 2 and BGS 2 the names given. Maps 0 and 1 are one map
// file with the audio given.
bool WriteSystemDatabase(const std::string& game, const MapAudio& map0, const MapAudio& map1,
                         const std::string& bgm2, const std::string& bgs2) {
    DataBase db = Writer_EmptyDatabase(DB_KIND_SYSTEM);
    Writer_AddType(db, "Maps", "SNNNNSS", 2);
    const MapAudio* maps[] = {&map0, &map1};
    for (int m = 0; m < 2; ++m) {
        db.DB_WriteString(0, m, 0, "MapData/Map000.mps");
        db.DB_WriteInt(0, m, 1, maps[m]->bgm);
        db.DB_WriteInt(0, m, 2, maps[m]->bgs);
        db.DB_WriteInt(0, m, 3, 0);
        db.DB_WriteInt(0, m, 4, -1);
        db.DB_WriteString(0, m, 5, maps[m]->bgmFile);
        db.DB_WriteString(0, m, 6, maps[m]->bgsFile);
    }
    Writer_AddType(db, "BGM", "SNNN", 3);
    Writer_AddType(db, "BGS", "SNNN", 3);
    Writer_AddType(db, "SE", "SNNN", 1);
    const std::string files[3][3] = {
        {"BGM/tone.ogg", "BGM/bad.ogg", bgm2}, {"BGS/tone.ogg", "BGS/bad.ogg", bgs2}, {"SE/bad.ogg", "", ""}};
    for (int list = 0; list < 3; ++list)
        for (int row = 0; row < (list == 2 ? 1 : 3); ++row) {
            db.DB_WriteString(list + 1, row, 0, files[list][row]);
            db.DB_WriteInt(list + 1, row, 1, 100);
            db.DB_WriteInt(list + 1, row, 2, 100);
            db.DB_WriteInt(list + 1, row, 3, 0);
        }
    for (int t = 4; t < 7; ++t) Writer_AddType(db, "Type" + std::to_string(t), "N", 1);
    Writer_AddType(db, "Start", "NNN", 1);
    db.DB_WriteInt(7, 0, 0, 0);
    db.DB_WriteInt(7, 0, 1, 3);
    db.DB_WriteInt(7, 0, 2, 4);
    for (int t = 8; t < 14; ++t) {
        Writer_AddType(db, "Type" + std::to_string(t), "S", 1);
        db.DB_WriteString(t, 0, 0, "");  // no images
    }
    Writer_AddType(db, "Variables", "N", 4);
    for (int t = 15; t < 24; ++t) Writer_AddType(db, "Spare" + std::to_string(t), "N", 1);
    return Writer_WriteDatabase(game + "BasicData/", "SysDataBase", db);
}

// A game whose parallel common event runs `script`, then rests; `english`
// gives it an English interface.
void WriteGame(const std::string& game, std::vector<EventCommand> script, const MapAudio& map0,
               const MapAudio& map1 = {}, bool english = false, const std::string& bgm2 = "BGM/tone.ogg",
               const std::string& bgs2 = "BGS/tone.ogg") {
    GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
    if (english) {
        plan.gameDat.options[OPT_LANGUAGE] = 1;
        plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;
    }
    script.push_back(Writer_MakeCommand({180, 100000}));
    plan.parallelScript = std::move(script);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(WriteSystemDatabase(game, map0, map1, bgm2, bgs2));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF000000u));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    const std::vector<uint8_t> damaged = DamagedSetup();
    ASSERT_FALSE(damaged.empty());
    for (const char* folder : {"BGM/", "BGS/", "SE/"}) ASSERT_TRUE(Writer_WriteFile(game + folder + "bad.ogg", damaged));
    ASSERT_TRUE(Writer_WriteFile(game + "BGM/tone.ogg", Tone(440.0)));
    ASSERT_TRUE(Writer_WriteFile(game + "BGS/tone.ogg", Tone(440.0)));
}

EventCommand Wait(int frames) { return Writer_MakeCommand({180, frames}); }
EventCommand Play(int kind, int row) { return Writer_MakeCommand({140, (kind << 4) | (row << 8), 0, 0, 0}); }
EventCommand PlayFile(int kind, const std::string& name) {
    return Writer_MakeCommand({140, (kind << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {name});
}
EventCommand ToMap(int map) { return Writer_MakeCommand({130, -1, 3, 4, map, 0}); }

// Confirm pressed every other frame, so that each report's box is closed.
std::string ConfirmEveryOtherFrame(const TempDir& dir, int frames) {
    std::string input;
    for (int frame = 2; frame < frames; frame += 2)
        input += "@" + std::to_string(frame) + " key Z down\n@" + std::to_string(frame + 1) + " key Z up\n";
    return dir.Write("input.txt", input);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

double Rms(const std::vector<float>& left, double fromSeconds, double seconds) {
    const size_t from = static_cast<size_t>(fromSeconds * kMix), count = static_cast<size_t>(seconds * kMix);
    if (from + count > left.size()) return -1;
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(left[i]) * left[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Plays the game 150 frames, its sound written to a wave file: nothing is
// reported, and the error log notes one refused file, `file`; `left` gets
// the left channel played.
void PlayRefusingOnce(const TempDir& dir, const std::string& game, const std::string& file, std::vector<float>* left) {
    const std::string wav = dir.Path() + "/out.wav";
    ASSERT_EQ(GameRun_Play(dir, game, 150, "150", "VORN_AUDIO_OUT='" + wav + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_EQ(Count(log, "--------------------"), 0) << "no report\n" << log;
    EXPECT_EQ(Count(log, kRefusedNote), 1) << log;
    EXPECT_EQ(Count(log, file + kRefusedNote), 1) << log;
    *left = Wave_ReadLeft(wav);
}

}  // namespace

// Music named by its file, played twice: each play is reported, with the
// file's name as the game names it, in the interface's language; the file is
// opened once, and the game runs on.
TEST(RefusedSoundRun, MusicNamedByItsFileIsReportedAtEachPlay) {
    const struct Case {
        const char* road;
        std::vector<EventCommand> script;
        MapAudio map0, map1;
        bool english;
    } cases[] = {
        {"the map's music, entering two maps", {Wait(20), ToMap(1)}, {-3, -1, "BGM/bad.ogg", ""},
         {-3, -1, "BGM/bad.ogg", ""}, false},
        {"the map's music in English", {Wait(20), ToMap(1)}, {-3, -1, "BGM/bad.ogg", ""}, {-3, -1, "BGM/bad.ogg", ""},
         true},
        {"the play command", {PlayFile(0, "BGM/bad.ogg"), Wait(20), PlayFile(0, "BGM/bad.ogg")}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteGame(game, c.script, c.map0, c.map1, c.english));
        const std::string input = ConfirmEveryOtherFrame(dir, 90);
        FileEvents opens({game + "BGM"}, IN_OPEN | IN_CLOSE);
        ASSERT_TRUE(opens.Ok());
        ASSERT_EQ(GameRun_Play(dir, game, 90, "90", "VORN_INPUT='" + input + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_TRUE(std::filesystem::exists(GameRun_FramePath(dir, 90))) << "the game ran on to its last frame";
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const std::string report = (c.english ? kEnglishTitle : kJapaneseTitle) + "\r\nBGM/bad.ogg\r\n\r\n";
        EXPECT_EQ(Count(log, report), 2) << log;
        EXPECT_EQ(Count(log, "\r\n--------------------"), 2) << "no other report\n" << log;
        EXPECT_EQ(opens.Count("bad.ogg", IN_OPEN), 1);
    }
}

// A row of the music list whose file is refused: nothing is reported, and
// the music that played before plays on, from the map or from the command.
TEST(RefusedSoundRun, AListRowsRefusedMusicLeavesThePreviousMusicPlaying) {
    const struct Case {
        const char* road;
        std::vector<EventCommand> script;
    } cases[] = {
        {"the next map's music", {Wait(30), ToMap(1)}},
        {"the play command", {Wait(30), Play(0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteGame(game, c.script, {0, -1, "", ""}, {1, -1, "", ""}));
        std::vector<float> left;
        ASSERT_NO_FATAL_FAILURE(PlayRefusingOnce(dir, game, "BGM/bad.ogg", &left));
        EXPECT_GT(Rms(left, 0.2, 0.2), 0.1) << "the first music";
        EXPECT_GT(Rms(left, 1.5, 0.8), 0.1) << "the first music plays on";
    }
}

// A background sound or a sound effect whose file is refused is not
// reported: one named by its file stops the background sound that played, a
// list row's leaves it playing, an effect changes nothing.
TEST(RefusedSoundRun, RefusedBackgroundSoundsAndEffectsAreNotReported) {
    const struct Case {
        const char* road;
        std::vector<EventCommand> script;
        MapAudio map1;
        bool heardAfter;
        const char* file;
    } cases[] = {
        {"the next map's sound by file", {Wait(30), ToMap(1)}, {-1, -3, "", "BGS/bad.ogg"}, false, "BGS/bad.ogg"},
        {"the play command by file", {Wait(30), PlayFile(1, "BGS/bad.ogg")}, {}, false, "BGS/bad.ogg"},
        {"the next map's sound row", {Wait(30), ToMap(1)}, {-1, 1, "", ""}, true, "BGS/bad.ogg"},
        {"the play command's row", {Wait(30), Play(1, 1)}, {}, true, "BGS/bad.ogg"},
        {"effects by row and by file", {Wait(30), Play(2, 0), PlayFile(2, "SE/bad.ogg")}, {}, true, "SE/bad.ogg"},
        // Read again (decoded whole as an effect, streamed as a background
        // sound), refused again, and named once.
        {"one file as a background sound and as an effect",
         {Wait(30), PlayFile(1, "BGS/bad.ogg"), PlayFile(2, "BGS/bad.ogg")}, {}, false, "BGS/bad.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteGame(game, c.script, {-1, 0, "", ""}, c.map1));
        std::vector<float> left;
        ASSERT_NO_FATAL_FAILURE(PlayRefusingOnce(dir, game, c.file, &left));
        EXPECT_GT(Rms(left, 0.2, 0.2), 0.1) << "the map's background sound";
        if (c.heardAfter)
            EXPECT_GT(Rms(left, 1.5, 0.8), 0.1) << "it plays on";
        else
            EXPECT_LT(Rms(left, 1.5, 0.8), 0.001) << "it stopped";
    }
}

// A saved game whose music, named by its file, no longer loads when the save
// is loaded: the resumed music is reported as any play of it is.
TEST(RefusedSoundRun, ASavesMusicThatNoLongerLoadsIsReportedWhenResumed) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    const EventCommand marked = Writer_MakeCommand({121, Var(0), 1, 0, 0x4});
    ASSERT_NO_FATAL_FAILURE(
        WriteGame(game, {PlayFile(0, "BGM/music.ogg"), marked, Wait(10), Writer_MakeCommand({220, 0, 1})}, {}));
    ASSERT_TRUE(Writer_WriteFile(game + "BGM/music.ogg", Tone(440.0)));
    ASSERT_EQ(GameRun_Play(dir, game, 40, "40"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_TRUE(std::filesystem::exists(dir.Path() + "/Save/SaveData01.sav"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"));

    // The same game, whose map's autorun event loads slot 1 unless the save
    // is loaded already; the music file is damaged meanwhile.
    ASSERT_NO_FATAL_FAILURE(WriteGame(game, {}, {}));
    MapEventData loader = GameRun_Event("loader", 1);
    loader.pages[0].commands = {
        Writer_MakeCommand({111, 1, Var(0), 0, 0x10 | 2}),
        Writer_MakeCommand({401, 1}),
        Writer_MakeCommand({220, 1, 1}, {}, 1),
        Writer_MakeCommand({499}),
        Wait(100000),
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, Writer_DefaultGameFolder(60, 300), {loader}));
    ASSERT_TRUE(Writer_WriteFile(game + "BGM/music.ogg", DamagedSetup()));
    const std::string input = ConfirmEveryOtherFrame(dir, 60);
    ASSERT_EQ(GameRun_Play(dir, game, 60, "60", "VORN_INPUT='" + input + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_EQ(Count(log, kJapaneseTitle + "\r\nBGM/music.ogg\r\n\r\n"), 1) << log;
    EXPECT_EQ(Count(log, "\r\n--------------------"), 1) << "no other report\n" << log;
}

// A file that is missing, a list row without a file name, or a MIDI file
// where none plays, is reported by what is wrong with it; music named by a
// missing file is reported as music that cannot be loaded too.
TEST(RefusedSoundRun, AMissingOrMisplacedFileIsReportedByItsCause) {
    const struct Case {
        const char* what;
        MapAudio map;
        std::string bgm2, bgs2;
        std::string title, message;
        int reports = 1;
    } cases[] = {
        {"a missing background sound named by its file", {-1, -3, "", "BGS/none.ogg"}, "BGM/tone.ogg",
         "BGS/tone.ogg", "音声ファイル読み込みエラー", "ｻｳﾝﾄﾞ:ﾌｧｲﾙ「BGS/none.ogg」が見つかりません"},
        {"missing music named by its file", {-3, -1, "BGM/none.ogg", ""}, "BGM/tone.ogg", "BGS/tone.ogg",
         "音声ファイル読み込みエラー", "ｻｳﾝﾄﾞ:ﾌｧｲﾙ「BGM/none.ogg」が見つかりません", 2},
        {"a missing music file", {2, -1, "", ""}, "BGM/none.ogg", "BGS/tone.ogg", "音声ファイル読み込みエラー",
         "BGM/none.ogg が見つかりません"},
        {"no file name", {2, -1, "", ""}, "", "BGS/tone.ogg", "音声ファイル読み込みエラー",
         "ｼｽﾃﾑDBﾀｲﾌﾟ1-2 のファイル名を読み込もうとしましたが空欄です。ファイル名を設定してください。"},
        {"a missing MIDI file", {0, -1, "", ""}, "BGM/none.mid", "BGS/tone.ogg", "MIDI読み込みエラー",
         "[初期化]MIDIファイル Type1-2:none.mid が見つかりません"},
        {"MIDI as a background sound", {-1, 2, "", ""}, "BGM/tone.ogg", "BGS/tone.mid.ogg",
         "音声ファイル読み込みエラー  BGSにMIDIが設定されています", "BGS/tone.mid.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteGame(game, {}, c.map, {}, false, c.bgm2, c.bgs2));
        ASSERT_TRUE(Writer_WriteFile(game + "BGS/tone.mid.ogg", Tone(440.0)));
        const std::string input = ConfirmEveryOtherFrame(dir, 30);
        ASSERT_EQ(GameRun_Play(dir, game, 30, "30", "VORN_INPUT='" + input + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        EXPECT_EQ(log.rfind(c.title + "\r\n", 0), 0u) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(Count(log, "\r\n--------------------"), c.reports) << log;
        if (c.reports == 2) {
            EXPECT_EQ(Count(log, kJapaneseTitle + "\r\nBGM/none.ogg\r\n"), 1) << log;
        }
    }
}
