// Movies a game shows as pictures, through the real player: every form an
// ordinary game ships a movie in plays; a movie padded, stuffed or packed to
// take the machine's memory or time is bounded, and a damaged one is reported
// as damaged, not as a want of memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/GameData.h"
#include "interpreter/WorkMeter.h"
#include "platform/audio/MovieDemux.h"
#include "platform/audio/SoundTestSupport.h"
#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "support/Tone.h"
#include "support/SavingGame.h"
#include "writer/EventWriter.h"
#include "writer/MovieFrameWriter.h"
#include "support/WaveRead.h"
#include "writer/DatabaseWriter.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGrass = 0x3C9A3Cu;
constexpr uint32_t kRed = 0xE02020u;
constexpr uint32_t kBlue = 0x2040E0u;

std::string Out(const TempDir& dir) { return TempDir::Read(dir.Path() + "/out.txt"); }
std::string Log(const TempDir& dir) { return TempDir::Read(dir.Path() + "/Game_ErrorLog.txt"); }

uint32_t FramePixel(const TempDir& dir, int frame, int x, int y) {
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, frame));
    return s.width > x && s.height > y ? s.At(x, y) & 0xFFFFFFu : 0;
}

// Theora is lossy: a colour within a few steps of another is the same.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
    return true;
}

void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Two seconds of 64 x 64: the first frame blue, the three after it red;
// with a sound track of three seconds of a tone when asked.
std::vector<uint8_t> Clip(bool withSound) {
    const std::vector<uint8_t> tone =
        withSound ? SoundWriter_Vorbis(SoundWriter_Sine(3 * 44100, 2, 44100, 440.0, 0.3), 2, 44100)
                  : std::vector<uint8_t>{};
    return MovieWriter_Theora(64, 64, 4, 2, 1, [](int f) { return f == 0 ? kBlue : kRed; }, tone);
}

// The fixture game in the data folder `data` whose map holds `ev`, on grass;
// with `variables` above 0, the system database of a game that saves with that
// many normal variables.
bool WriteGameOf(const std::string& data, const GameFolderPlan& plan, const MapEventData& ev, int variables = 0) {
    return Writer_WriteGameFolder(data, plan) &&
           (variables == 0 || GameRun_WriteSavingSystemDatabase(data, plan, variables)) &&
           GameRun_WriteOneColourTiles(data, 0xFF000000u | kGrass) && GameRun_WriteMap(data, plan, {ev});
}

// A game below dir/game/ whose loose data folder Data/ shows each of
// `names` as picture 1, 2, ... at (100, 100) as it starts, then rests; its
// messages in Japanese, or in English when asked.
bool WriteMovieGame(const std::string& data, const std::vector<std::string>& names, bool english = false) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    if (english) {
        plan.gameDat.options[OPT_LANGUAGE] = 1;
        plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;
    }
    MapEventData ev = GameRun_Event("movie", 1);
    int32_t number = 1;
    for (const std::string& name : names) ev.pages[0].commands.push_back(GameRun_ShowPicture(number++, 100, 100, name));
    ev.pages[0].commands.push_back(Writer_MakeCommand({180, 100000}));
    ev.pages[0].commands.push_back(Writer_MakeCommand({0}));
    return WriteGameOf(data, plan, ev);
}

// Data.vorn beside the loose Data/, holding `clip` alone as Movie/`name`.
void PackDataArchive(const std::string& root, const std::vector<uint8_t>& clip, PackCompression compression,
                     const std::string& name) {
    PackOptions options = PlainPack_Options();
    options.compression = compression;
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(Pack_BuildArchive({PackMember{"Movie/" + name, clip}}, options, archive, &error)) << error;
    ASSERT_TRUE(Pack_WriteFile(root + "Data.vorn", archive, &error)) << error;
}

enum class Form { Loose, Stored, Compressed, Missing };

// Places `clip` as the game's Movie/`name` in `form`.
void PlaceClip(const std::string& root, const std::vector<uint8_t>& clip, Form form,
               const std::string& name = "clip.ogv") {
    if (form == Form::Missing) return;
    if (form == Form::Loose) {
        PutFile(root + "Data/Movie/" + name, clip);
        return;
    }
    PackDataArchive(root, clip, form == Form::Stored ? PackCompression::Raw : PackCompression::Lz, name);
}

// A report box waits for a key: Z pressed now and then dismisses any.
std::string DismissReports(const TempDir& dir) {
    std::string keys;
    for (int f = 5; f < 60; f += 6) keys += "@" + std::to_string(f) + " key Z down\n@" + std::to_string(f + 2) + " key Z up\n";
    return "VORN_INPUT='" + dir.Write("input.txt", keys) + "'";
}

// The start of a run's environment that has its peak memory written to the
// run's folder, for PeakKb to read; the sanitizer's quarantine of freed blocks
// is not the player's.
std::string PeakMemoryMeasured(const TempDir& dir) {
    return "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=1 /usr/bin/time -f %M -o '" + dir.Path() + "/peak.txt'";
}

// The peak memory in KiB of the run started with PeakMemoryMeasured(dir).
long PeakKb(const TempDir& dir) { return std::atol(TempDir::Read(dir.Path() + "/peak.txt").c_str()); }

}  // namespace

// The ordinary uses closest to the movie bounds: a movie with a sound track,
// loose or stored as it is in Data.vorn (both read as they play), and one
// stored compressed (decoded whole, well inside the memory for sounds and
// movies), each shows its frames in time with nothing reported.
TEST(MovieGameRun, AMovieWithSoundPlaysInEveryFormAGameShipsIt) {
    const struct Case {
        const char* what;
        Form form;
    } cases[] = {
        {"loose", Form::Loose},
        {"stored in Data.vorn", Form::Stored},
        {"compressed in Data.vorn", Form::Compressed},
    };
    const std::vector<uint8_t> clip = Clip(true);
    ASSERT_FALSE(clip.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteMovieGame(root + "Data/", {"Movie/clip.ogv"}));
        ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, c.form));
        ASSERT_EQ(GameRun_Play(dir, root, 100, "10,100"), 0) << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        EXPECT_TRUE(Near(FramePixel(dir, 10, 132, 132), kBlue)) << std::hex << FramePixel(dir, 10, 132, 132);
        EXPECT_TRUE(Near(FramePixel(dir, 100, 132, 132), kRed)) << std::hex << FramePixel(dir, 100, 132, 132);
    }
}

// A movie whose sound track's setup header, a few bytes, declares a codebook
// of eight million entries (its decoding tables would take 64 MiB of the
// player's stack): the track is left out before the decoder sees it, as a
// track that cannot be played is, and the movie shows its pictures in
// silence, the error log saying once that its sound is left out.
TEST(MovieGameRun, ASoundTrackDeclaringAHugeCodebookIsLeftOut) {
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(64, 64, 4, 2, 1, [](int f) { return f == 0 ? kBlue : kRed; }, VorbisSetupWriter_HugeBookStream());
    ASSERT_FALSE(clip.empty());
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    ASSERT_TRUE(WriteMovieGame(root + "Data/", {"Movie/clip.ogv"}));
    ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, Form::Loose));
    const std::string wav = dir.Path() + "/out.wav";
    ASSERT_EQ(GameRun_Play(dir, root, 100, "10,100", "VORN_AUDIO_OUT='" + wav + "'"), 0) << Out(dir);
    const std::string log = Log(dir);
    const std::string line = "Data/Movie/clip.ogv の音声は破損しているか、このプレイヤーで再生できません。";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    EXPECT_TRUE(Near(FramePixel(dir, 10, 132, 132), kBlue)) << std::hex << FramePixel(dir, 10, 132, 132);
    EXPECT_TRUE(Near(FramePixel(dir, 100, 132, 132), kRed)) << std::hex << FramePixel(dir, 100, 132, 132);
    const std::vector<float> left = Wave_ReadLeft(wav);
    ASSERT_FALSE(left.empty());
    float peak = 0;
    for (float v : left) peak = std::max(peak, std::abs(v));
    EXPECT_EQ(peak, 0.0f);
}

// What a game folder can do to the player through a movie, each bounded:
// - a short movie followed by a hole of a terabyte (a sparse file costs its
//   maker nothing) shows its frames at once, with or without sound: opening
//   it reads its first pages and its last few MiB, never the hole;
// - a sound track stuffed with one of its pages repeated plays as it is
//   read, inside a memory for sounds and movies far smaller than it;
// - a movie stored compressed whose unpacked size passes that memory is
//   refused before it is decoded, under each spelling of its name, with a
//   report that says so;
// - a movie cut short is reported as damaged, not as a want of memory, its
//   path spelled as the report of a missing movie spells it.
TEST(MovieGameRun, AMovieBuiltToTakeTheMachineIsBoundedAndReported) {
    const std::vector<uint8_t> silent = Clip(false), sounding = Clip(true);
    ASSERT_FALSE(silent.empty());
    // The sounding clip whose track runs on after it for 12 MiB, its first
    // page of samples repeated.
    std::vector<uint8_t> stuffed;
    {
        stuffed = sounding;
        const std::vector<OggPageSpan> pages = OggPages(stuffed);
        const OggPageSpan* audio = OggFirstVorbisSamplePage(stuffed, pages);
        ASSERT_NE(audio, nullptr);
        for (const OggPageSpan& p : pages)
            if (p.serial == audio->serial) stuffed[p.at + 5] &= static_cast<uint8_t>(~4u);
        FixOggCrcs(stuffed);
        const std::vector<uint8_t> page(stuffed.begin() + static_cast<long>(audio->at),
                                        stuffed.begin() + static_cast<long>(audio->at + audio->length));
        while (stuffed.size() < (size_t{12} << 20)) stuffed.insert(stuffed.end(), page.begin(), page.end());
    }
    // A movie followed by 24 MiB of zeros, which pack to almost nothing.
    std::vector<uint8_t> padded = silent;
    padded.resize(padded.size() + (size_t{24} << 20), 0);

    const struct Case {
        const char* what;
        const std::vector<uint8_t>* clip;
        Form form;
        off_t holeTo;  // the file's size after a hole; 0 for none
        std::vector<std::string> names;
        const char* env;
        bool plays;
        bool english;
        // In the error log, in the game's language, "{}" standing for the
        // movie's path; null when nothing is. The path is spelled as a missing
        // file's report spells it: whole in English, and from the program
        // folder on in Japanese, where it opens the line.
        const char* reported;
    } cases[] = {
        {"a hole of a terabyte", &silent, Form::Loose, off_t{1} << 40, {"Movie/clip.ogv"}, "", true, false, nullptr},
        {"a hole of a terabyte after sound", &sounding, Form::Loose, off_t{1} << 40, {"Movie/clip.ogv"}, "", true,
         false, nullptr},
        {"a stuffed sound track", &stuffed, Form::Loose, 0, {"Movie/clip.ogv"}, "VORN_SOUND_MEMORY_MB=4", true, false,
         nullptr},
        {"compressed past the memory", &padded, Form::Compressed, 0, {"Movie/clip.ogv", "MOVIE/Clip.OGV"},
         "VORN_SOUND_MEMORY_MB=16", false, true,
         "Cannot play {}, a movie of 25 MiB stored compressed in an archive: unpacked, it does not fit in the "
         "memory left for sounds and movies (VORN_SOUND_MEMORY_MB)."},
        {"cut short, in English", &silent, Form::Loose, 0, {"Movie/clip.ogv"}, "", false, true,
         "Cannot play {}: it is damaged, or is not a movie this player can play."},
        {"cut short, in Japanese", &silent, Form::Loose, 0, {"Movie/clip.ogv"}, "", false, false,
         "{} は破損しているか、このプレイヤーで再生できる動画ではありません。"},
        {"missing, in English", &silent, Form::Missing, 0, {"Movie/clip.ogv"}, "", false, true, "Cannot find  {}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteMovieGame(root + "Data/", c.names, c.english));
        std::vector<uint8_t> clip = *c.clip;
        if (std::string(c.what).rfind("cut short", 0) == 0) clip.resize(1500);
        ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, c.form));
        if (c.holeTo) {
            ASSERT_EQ(::truncate((root + "Data/Movie/clip.ogv").c_str(), c.holeTo), 0);
        }

        ASSERT_EQ(GameRun_Play(dir, root, 100, "10,100", std::string(c.env) + " " + DismissReports(dir)), 0)
            << Out(dir);
        const std::string log = Log(dir);
        if (c.reported) {
            std::string reported = c.reported;
            reported.replace(reported.find("{}"), 2, (c.english ? root : std::string()) + "Data/Movie/clip.ogv");
            EXPECT_NE(log.find(reported), std::string::npos) << log;
            EXPECT_EQ(log.find(c.english ? "insufficient memory" : "メモリ不足の疑い"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
        const uint32_t first = FramePixel(dir, 10, 132, 132), later = FramePixel(dir, 100, 132, 132);
        if (c.plays) {
            EXPECT_TRUE(Near(first, kBlue)) << std::hex << first;
            EXPECT_TRUE(Near(later, kRed)) << std::hex << later;
        } else {
            EXPECT_EQ(later, kGrass) << std::hex << later;
        }
    }
}

namespace {

constexpr uint32_t kGreen = 0x20C040u;

// The root mean square of the left channel over [from, to) seconds of a run's
// sound.
double Loudness(const std::vector<float>& left, double from, double to) {
    const size_t a = static_cast<size_t>(std::max(0.0, from) * 48000), b = static_cast<size_t>(to * 48000);
    double sum = 0;
    size_t n = 0;
    for (size_t i = a; i < b && i < left.size(); ++i, ++n) sum += static_cast<double>(left[i]) * left[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : -1.0;
}

struct Shown {
    int frame;
    uint32_t colour;
};

// The movie's corner shows each colour at its frame.
void ExpectShown(const TempDir& dir, std::initializer_list<Shown> shown) {
    for (const Shown& s : shown) {
        const uint32_t px = FramePixel(dir, s.frame, 132, 132);
        EXPECT_TRUE(Near(px, s.colour)) << "frame " << s.frame << ": " << std::hex << px;
    }
}

struct Span {
    double from, to;  // seconds after the tone first sounds
    bool tone;
    const char* what;
};

// The run's sound, at least `seconds` long, starts with the movie's tone in
// its first second; from there each span holds the tone whole or silence.
void ExpectToneIn(const std::string& wav, size_t seconds, std::initializer_list<Span> spans) {
    const std::vector<float> left = Wave_ReadLeft(wav);
    ASSERT_GT(left.size(), seconds * 48000) << "no sound written";
    size_t start = 0;
    while (start < left.size() && std::abs(left[start]) < 0.05f) ++start;
    ASSERT_LT(start, size_t{48000}) << "no tone in the first second";
    const double t0 = static_cast<double>(start) / 48000;
    for (const Span& sp : spans) {
        const double heard = Loudness(left, t0 + sp.from, t0 + sp.to);
        if (sp.tone) {
            EXPECT_NEAR(heard, 0.5 / std::sqrt(2.0), 0.06) << sp.what;
        } else {
            EXPECT_LT(heard, 0.01) << sp.what;
        }
    }
}

}  // namespace

// The ordinary use closest to the bounds on a movie's sound track: a movie of
// three minutes with its sound, loose, stored or compressed in Data.vorn,
// whose track is a tone in its first second, its 91st and its last two,
// silent elsewhere (the picture blue, green and red at those times). The game
// shows it looping, seeks it to 90 s and to 178 s, lets it loop, then shows it
// again every few frames for two seconds. The sound the run writes follows
// the picture at every step, and nothing is reported.
TEST(MovieGameRun, AMovieOfMinutesPlaysInTimeWithItsSoundThroughSeeksLoopsAndShowsAgain) {
    constexpr int kRate = 22050, kSeconds = 180;
    const auto toneAt = [](double t) { return t < 1.0 || (t >= 90.0 && t < 91.0) || t >= 178.0; };
    const std::vector<float> track = ToneWhere(kRate, kSeconds, toneAt);
    const std::vector<uint8_t> clip = MovieWriter_Theora(
        64, 64, 2 * kSeconds, 2, 1,
        [](int f) { return f < 2 ? kBlue : (f >= 180 && f < 182) ? kGreen : kRed; },
        SoundWriter_Vorbis(track, 1, kRate));
    ASSERT_FALSE(clip.empty());

    const std::string name = "Movie/clip_loop.ogv";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    auto& script = ev.pages[0].commands;
    const auto effect = [](int kind, int32_t value) { return Writer_MakeCommand({290, kind << 4, 0, 1, 1, value}); };
    script.push_back(GameRun_ShowPicture(1, 100, 100, name));
    script.push_back(Writer_MakeCommand({180, 120}));
    script.push_back(effect(19, 90000));  // the movie's position
    script.push_back(Writer_MakeCommand({180, 120}));
    script.push_back(effect(19, 178000));
    script.push_back(Writer_MakeCommand({180, 240}));  // to its end, and round again
    for (int i = 0; i < 17; ++i) {
        script.push_back(GameRun_ShowPicture(1, 100, 100, name));
        script.push_back(Writer_MakeCommand({180, 6}));
    }
    script.push_back(Writer_MakeCommand({180, 100000}));
    script.push_back(Writer_MakeCommand({0}));

    for (Form form : {Form::Loose, Form::Stored, Form::Compressed}) {
        SCOPED_TRACE(static_cast<int>(form));
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
        ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, form, "clip_loop.ogv"));
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, root, 780, "30,150,270,390,560", "VORN_AUDIO_OUT='" + wav + "'"), 0) << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        ExpectShown(dir, {{30, kBlue}, {150, kGreen}, {270, kRed}, {390, kBlue}, {560, kBlue}});
        ExpectToneIn(wav, 12,
                     {
                         {0.2, 0.8, true, "its first second"},   {1.2, 1.8, false, "its second second"},
                         {2.2, 2.8, true, "sought to 90 s"},     {3.2, 3.8, false, "at 91 s"},
                         {4.2, 5.8, true, "sought to 178 s"},    {6.2, 6.8, true, "round again from its top"},
                         {7.2, 7.8, false, "its second second"}, {8.3, 9.5, true, "shown again every few frames"},
                         {11.2, 11.7, false, "after its last show"},
                     });
    }
}

// The ordinary use closest to the bounds on reading a movie: movies whose
// picture runs at 2, 5 and 10 MiB a second (the rates of 1080p movies that a
// converter writes at a good quality) with one page of sound a second, as
// that converter lays a track, so that MiBs of picture lie between two pages
// of sound. Six seconds each, a tone in their first second and their fifth (the picture
// blue and green there, red elsewhere). The game shows one looping, seeks it
// ahead, back and ahead again, lets it loop, then shows it again every few
// frames. The sound the run writes is there and follows the picture at every
// step, and nothing is reported.
TEST(MovieGameRun, MoviesOfAHighRatePlayInStepWithTheirSoundThroughSeeksLoopsAndShowsAgain) {
    constexpr int kRate = 22050, kSeconds = 6;
    const auto toneAt = [](double t) { return t < 1.0 || (t >= 4.0 && t < 5.0); };
    const std::vector<uint8_t> track =
        SoundWriter_Vorbis(ToneWhere(kRate, kSeconds, toneAt), 1, kRate, {}, 0.3f, kRate);

    const std::string name = "Movie/clip_loop.ogv";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    auto& script = ev.pages[0].commands;
    const auto effect = [](int kind, int32_t value) { return Writer_MakeCommand({290, kind << 4, 0, 1, 1, value}); };
    script.push_back(GameRun_ShowPicture(1, 100, 100, name));
    script.push_back(Writer_MakeCommand({180, 120}));
    script.push_back(effect(19, 4000));  // ahead
    script.push_back(Writer_MakeCommand({180, 90}));
    script.push_back(effect(19, 500));  // back
    script.push_back(Writer_MakeCommand({180, 90}));
    script.push_back(effect(19, 5500));  // ahead, to loop half a second later
    script.push_back(Writer_MakeCommand({180, 120}));
    for (int i = 0; i < 10; ++i) {
        script.push_back(GameRun_ShowPicture(1, 100, 100, name));
        script.push_back(Writer_MakeCommand({180, 6}));
    }
    script.push_back(Writer_MakeCommand({180, 100000}));
    script.push_back(Writer_MakeCommand({0}));

    // Pictures of noise of about 420 KB each, 5, 12.5 and 25 a second.
    const struct Movie {
        int mibPerSecond, fpsNum, fpsDen;
    } movies[] = {{2, 5, 1}, {5, 25, 2}, {10, 25, 1}};
    for (const Movie& mv : movies) {
        SCOPED_TRACE(std::to_string(mv.mibPerSecond) + " MiB a second");
        MovieLook look;
        look.noise = true;
        look.keyframeEvery = 1;
        const auto colour = [&mv](int f) {
            const double t = static_cast<double>(f) * mv.fpsDen / mv.fpsNum;
            return t < 1.0 ? kBlue : (t >= 4.0 && t < 5.0) ? kGreen : kRed;
        };
        const std::vector<uint8_t> clip =
            MovieWriter_Theora(528, 480, kSeconds * mv.fpsNum / mv.fpsDen, mv.fpsNum, mv.fpsDen, colour, track, look);
        ASSERT_GT(clip.size(), static_cast<size_t>(mv.mibPerSecond) * kSeconds << 20);
        ASSERT_LT(clip.size(), static_cast<size_t>(mv.mibPerSecond + 1) * kSeconds << 20);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
        ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, Form::Loose, "clip_loop.ogv"));
        const std::string wav = dir.Path() + "/out.wav";
        ASSERT_EQ(GameRun_Play(dir, root, 700, "30,90,150,225,270,360,450,600", "VORN_AUDIO_OUT='" + wav + "'"), 0)
            << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        ExpectShown(dir, {{30, kBlue}, {90, kRed}, {150, kGreen}, {225, kBlue},
                          {270, kRed}, {360, kBlue}, {450, kBlue}, {600, kRed}});
        ExpectToneIn(wav, 11,
                     {
                         {0.2, 0.8, true, "its first second"},      {1.2, 1.8, false, "its second second"},
                         {2.2, 2.8, true, "sought ahead to 4 s"},   {3.1, 3.4, false, "at 5 s"},
                         {3.6, 3.9, true, "sought back to 0.5 s"},  {4.2, 4.8, false, "at 1 s"},
                         {5.1, 5.4, false, "sought ahead to 5.5 s"}, {5.7, 6.3, true, "round again from its top"},
                         {6.6, 6.9, false, "its second second"},    {7.2, 8.6, true, "shown again every few frames"},
                         {9.1, 9.8, false, "after its last show"},
                     });
    }
}

namespace {

// The most movie work a run did in one frame, as VORN_MOVIE_WORK wrote it:
// the unit's figure, -1 when none was written.
int64_t MostInAFrame(const std::string& file, const std::string& unit) {
    std::ifstream in(file);
    std::string name;
    int64_t value = 0;
    while (in >> name >> value)
        if (name == unit) return value;
    return -1;
}

// A frame's bound on movie work (16 MiB read, 512 sound packets decoded),
// with room for an open's own reads.
constexpr int64_t kMostBytesAFrame = int64_t{20} << 20;
constexpr int64_t kMostDecodesAFrame = 513;

}  // namespace

namespace {

// The movies of the seek runs: a 1280 x 720 movie of 1.5 MB pictures (4.5 MiB
// a second) with one page of sound a second, and a 320 x 240 movie whose
// quiet track lies in 4 KB pages, so that the page holding a place begins
// seconds before it. Twenty seconds each, the corner blue for five seconds,
// red, then green from 15 s; a tone in the first second and from 15 s to 16 s.
constexpr int kSeekRate = 22050, kSeekSeconds = 20;
struct SeekMovie {
    const char* what;
    int w, h, fps;
    bool noise;
    int64_t framesPerPage;  // 0: 4 KB pages
};
const SeekMovie kSeekMovies[] = {
    {"1280 x 720 of 4.5 MiB a second, a page of sound a second", 1280, 720, 3, true, kSeekRate},
    {"320 x 240, a quiet track in 4 KB pages", 320, 240, 3, false, 0},
};

std::vector<uint8_t> SeekClip(const SeekMovie& c) {
    const auto toneAt = [](double t) { return t < 1.0 || (t >= 15.0 && t < 16.0); };
    const auto colourAt = [](double t) { return t < 5.0 ? kBlue : t < 15.0 ? kRed : kGreen; };
    MovieLook look;
    look.noise = c.noise;
    look.keyframeEvery = c.noise ? 1 : 0;
    const std::vector<uint8_t> track =
        SoundWriter_Vorbis(ToneWhere(kSeekRate, kSeekSeconds, toneAt), 1, kSeekRate, {}, 0.3f, c.framesPerPage);
    return MovieWriter_Theora(
        c.w, c.h, kSeekSeconds * c.fps, c.fps, 1, [&](int f) { return colourAt(static_cast<double>(f) / c.fps); },
        track, look);
}

}  // namespace

// The movies of the seek runs sought far ahead soon after they are shown and
// back again, each landing its picture and its sound on the place in step
// within a few frames. Sought to 15 s one second in, and back to 0.5 s a
// second later. The run's work in a frame stays under the frame's bound.
TEST(MovieGameRun, MoviesSoughtEarlyLandPictureAndSoundInStep) {
    const std::string name = "Movie/seek.ogv";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    auto& script = ev.pages[0].commands;
    const auto effect = [](int kind, int32_t value) { return Writer_MakeCommand({290, kind << 4, 0, 1, 1, value}); };
    script.push_back(GameRun_ShowPicture(1, 100, 100, name));
    script.push_back(Writer_MakeCommand({180, 60}));
    script.push_back(effect(19, 15000));
    script.push_back(Writer_MakeCommand({180, 60}));
    script.push_back(effect(19, 500));
    script.push_back(Writer_MakeCommand({180, 100000}));
    script.push_back(Writer_MakeCommand({0}));
    for (const SeekMovie& c : kSeekMovies) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> clip = SeekClip(c);
        ASSERT_FALSE(clip.empty());
        if (c.noise) {
            ASSERT_GT(clip.size() / static_cast<size_t>(kSeekSeconds * c.fps), size_t{1} << 20);
        }
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
        ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, Form::Loose, "seek.ogv"));
        const std::string wav = dir.Path() + "/out.wav", work = dir.Path() + "/work.txt";
        ASSERT_EQ(GameRun_Play(dir, root, 300, "40,80,110,150,170",
                               "VORN_AUDIO_OUT='" + wav + "' VORN_MOVIE_WORK='" + work + "'"),
                  0)
            << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        ExpectShown(dir, {{40, kBlue}, {80, kGreen}, {110, kGreen}, {150, kBlue}, {170, kBlue}});
        ExpectToneIn(wav, 4,
                     {
                         {0.2, 0.8, true, "its first second"},
                         {1.1, 1.9, true, "sought to 15 s"},
                         {2.15, 2.4, true, "sought back to 0.5 s"},
                         {2.6, 3.8, false, "from 1 s"},
                     });
        EXPECT_GT(MostInAFrame(work, "bytes"), 0);
        EXPECT_LE(MostInAFrame(work, "bytes"), kMostBytesAFrame);
        EXPECT_LE(MostInAFrame(work, "decodes"), kMostDecodesAFrame);
    }
}

// A movie cut in half plays to the cut and ends there, its last picture
// shown, as a whole movie ends at its end; the error log says once that it
// is cut, though the game shows it twice.
TEST(MovieGameRun, AMovieCutInHalfEndsAtTheCutWithOneLogLine) {
    constexpr int kRate = 22050;
    MovieLook look;
    look.noise = true;  // pictures of their own pages: the cut falls among them
    const std::vector<uint8_t> whole = MovieWriter_Theora(
        128, 128, 20, 2, 1, [](int f) { return f < 4 ? kBlue : kRed; },
        SoundWriter_Vorbis(ToneWhere(kRate, 10, [](double) { return true; }), 1, kRate), look);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[OPT_LANGUAGE] = 1;
    plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;
    MapEventData ev = GameRun_Event("movie", 1);
    auto& script = ev.pages[0].commands;
    script.push_back(GameRun_ShowPicture(1, 100, 100, "Movie/cut.ogv"));
    script.push_back(Writer_MakeCommand({180, 30}));
    script.push_back(GameRun_ShowPicture(1, 100, 100, "Movie/cut.ogv"));
    script.push_back(Writer_MakeCommand({180, 100000}));
    script.push_back(Writer_MakeCommand({0}));
    ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
    PutFile(root + "Data/Movie/cut.ogv", cut);
    const std::string wav = dir.Path() + "/out.wav";
    ASSERT_EQ(GameRun_Play(dir, root, 900, "60,800", "VORN_AUDIO_OUT='" + wav + "'"), 0) << Out(dir);
    const std::string log = Log(dir);
    const std::string line = "The movie " + root + "Data/Movie/cut.ogv is cut short";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    EXPECT_TRUE(Near(FramePixel(dir, 60, 132, 132), kBlue)) << std::hex << FramePixel(dir, 60, 132, 132);
    EXPECT_TRUE(Near(FramePixel(dir, 800, 132, 132), kRed)) << std::hex << FramePixel(dir, 800, 132, 132);
    // The sound ends with the picture, at the cut, before 10 s.
    const std::vector<float> left = Wave_ReadLeft(wav);
    ASSERT_GT(left.size(), size_t{12} * 48000);
    EXPECT_GT(Loudness(left, 1.0, 3.0), 0.1);
    EXPECT_LT(Loudness(left, 10.5, 12.0), 0.01);
}

namespace {

// The frame's bound on movie work in every unit, as a game run's record of
// the most done in a frame must keep it: nothing past it, but for the page,
// packet or picture under way when the meter ran out and the fixed reads of
// an open or of a return to the top (the few header pages), which are drawn
// but never stopped.
void ExpectUnderTheFramesBound(const std::string& work) {
    EXPECT_GT(MostInAFrame(work, "bytes"), 0) << "no record written";
    EXPECT_LE(MostInAFrame(work, "bytes"), kMostBytesAFrame);
    EXPECT_LE(MostInAFrame(work, "decodes"), kMostDecodesAFrame);
    EXPECT_LE(MostInAFrame(work, "pages"), 4096 + 16);
    EXPECT_LE(MostInAFrame(work, "packets"), 8192 + 255);
    EXPECT_LE(MostInAFrame(work, "pictures"), 32 + 1);
    EXPECT_LE(MostInAFrame(work, "probes"), 64);
}

}  // namespace

// The ordinary use closest to the frame's bound on movie work: four 1920 x
// 1080 movies of about 10 MiB a second shown at once, each picture a keyframe
// of about 1.3 MB, its top rows noise, eight a second, with a page of sound a
// second.
// Three seconds, the corner blue, red, then green a second each; a tone of a
// quarter of the loudness in the first second and the last, so that the four
// in step sound as one tone at full loudness. The four show the picture of
// their time, loop together, and their sound plays in step: the meter never
// ran out in any unit, so it held none of them back.
TEST(MovieGameRun, FourHdMoviesShownAtOnceKeepTheirTimeAndTheirSound) {
    constexpr int kRate = 22050, kSeconds = 3, kFps = 8;
    const auto toneAt = [](double t) { return t < 1.0 || t >= 2.0; };
    std::vector<float> quarter = ToneWhere(kRate, kSeconds, toneAt);
    for (float& s : quarter) s *= 0.25f;
    MovieLook look;
    look.noise = true;
    look.keyframeEvery = 1;
    look.noiseRows = 400;
    const std::vector<uint8_t> clip = MovieWriter_Theora(
        1920, 1088, kSeconds * kFps, kFps, 1, [](int f) { return f < kFps ? kBlue : f < 2 * kFps ? kRed : kGreen; },
        SoundWriter_Vorbis(quarter, 1, kRate, {}, 0.3f, kRate), look);
    ASSERT_GT(clip.size(), size_t{9} * kSeconds << 20);
    ASSERT_LT(clip.size(), size_t{11} * kSeconds << 20);

    // Four files, as a game holds four movies: the same one under four names
    // is one picture in the graphic cache.
    const auto name = [](int n) { return "hd" + std::to_string(n + 1) + "_loop.ogv"; };
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    for (int n = 0; n < 4; ++n)
        ev.pages[0].commands.push_back(GameRun_ShowPicture(n + 1, 160 * n, 100, "Movie/" + name(n)));
    ev.pages[0].commands.push_back(Writer_MakeCommand({180, 100000}));
    ev.pages[0].commands.push_back(Writer_MakeCommand({0}));
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
    for (int n = 0; n < 4; ++n) ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, Form::Loose, name(n)));
    const std::string wav = dir.Path() + "/out.wav", work = dir.Path() + "/work.txt";
    ASSERT_EQ(GameRun_Play(dir, root, 250, "30,90,150,210",
                           "VORN_AUDIO_OUT='" + wav + "' VORN_MOVIE_WORK='" + work + "'"),
              0)
        << Out(dir);
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE("movie " + std::to_string(n + 1));
        const Shown shown[] = {{30, kBlue}, {90, kRed}, {150, kGreen}, {210, kBlue}};  // the last round again
        for (const Shown& s : shown) {
            const uint32_t px = FramePixel(dir, s.frame, 160 * n + 32, 132);
            EXPECT_TRUE(Near(px, s.colour)) << "frame " << s.frame << ": " << std::hex << px;
        }
    }
    ExpectToneIn(wav, 4,
                 {
                     {0.2, 0.8, true, "its first second"},
                     {1.2, 1.8, false, "its second second"},
                     {2.2, 2.8, true, "its last second"},
                     {3.2, 3.8, true, "round again from its top"},
                 });
    // Every unit under the frame's bound: none ran out. The bytes but for the
    // four opens of the first frame, each of which reads its own fixed share
    // (the file's last half MiB for its length, its first picture of 1.3 MB,
    // its headers) whatever the meter holds.
    EXPECT_LE(MostInAFrame(work, "bytes"), static_cast<int64_t>(MOVIE_FRAME_WORK.bytes) + 4 * (int64_t{2} << 20));
    EXPECT_LT(MostInAFrame(work, "pages"), static_cast<int64_t>(MOVIE_FRAME_WORK.pages));
    EXPECT_LT(MostInAFrame(work, "packets"), static_cast<int64_t>(MOVIE_FRAME_WORK.packets));
    EXPECT_LT(MostInAFrame(work, "decodes"), static_cast<int64_t>(MOVIE_FRAME_WORK.decodes));
    EXPECT_LT(MostInAFrame(work, "pictures"), static_cast<int64_t>(MOVIE_FRAME_WORK.pictures));
    EXPECT_LT(MostInAFrame(work, "probes"), static_cast<int64_t>(MOVIE_FRAME_WORK.probes));
}

// The movies of the seek runs, sought as a game also loops one and shows
// it again: each lands its picture and its sound on the place in step within
// a few frames. Shown, sought to 19 s a second in, it loops at 20 s (its top
// blue with a tone); shown again 1.5 s later, and sought to 14 s a second
// after that: red and silent, then green with the tone from 15 s.
TEST(MovieGameRun, MoviesSoughtLoopedAndShownAgainLandInStep) {
    const std::string name = "Movie/seek_loop.ogv";  // "_loop" makes it loop
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    const auto effect = [](int kind, int32_t value) { return Writer_MakeCommand({290, kind << 4, 0, 1, 1, value}); };
    const auto wait = [](int32_t frames) { return Writer_MakeCommand({180, frames}); };
    ev.pages[0].commands = {
        GameRun_ShowPicture(1, 100, 100, name), wait(60), effect(19, 19000), wait(150),
        GameRun_ShowPicture(1, 100, 100, name), wait(60), effect(19, 14000), wait(100000), Writer_MakeCommand({0}),
    };
    for (const SeekMovie& c : kSeekMovies) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> clip = SeekClip(c);
        ASSERT_FALSE(clip.empty());
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
        ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, Form::Loose, "seek_loop.ogv"));
        const std::string wav = dir.Path() + "/out.wav", work = dir.Path() + "/work.txt";
        ASSERT_EQ(GameRun_Play(dir, root, 460, "30,90,150,240,300,360,440",
                               "VORN_AUDIO_OUT='" + wav + "' VORN_MOVIE_WORK='" + work + "'"),
                  0)
            << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        ExpectShown(dir, {{30, kBlue},
                          {90, kGreen},  // sought to 19 s
                          {150, kBlue},  // round again
                          {240, kBlue},  // shown again
                          {300, kRed},   // sought to 14 s
                          {360, kGreen},
                          {440, kGreen}});
        ExpectToneIn(wav, 7,
                     {
                         {0.2, 0.8, true, "its first second"},
                         {1.2, 1.8, false, "sought to 19 s"},
                         {2.2, 2.8, true, "round again from its top"},
                         {3.1, 3.4, false, "its second second"},
                         {3.7, 4.3, true, "shown again"},
                         {4.6, 5.4, false, "sought to 14 s"},
                         {5.6, 6.4, true, "at 15 s"},
                         {6.6, 7.4, false, "from 16 s"},
                     });
        ExpectUnderTheFramesBound(work);
    }
}

// The movies of the seek runs, saved while they play and loaded back: the
// load seeks each to the place it was saved at, landing its picture and its
// sound there in step within a few frames. Shown, sought to 14 s a second in,
// saved half a second later (at 14.5 s, red and silent), sought back to 0.5 s
// (the tone), and loaded a second after that: red and silent again for half
// a second (the load's fade over within it), then green with the tone from
// 15 s to 16 s.
TEST(MovieGameRun, MoviesSoughtSavedAndLoadedLandInStep) {
    constexpr int32_t kSaved = 2000001;  // variable 1: 1 in the save
    const std::string name = "Movie/seek.ogv";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    const auto effect = [](int kind, int32_t value) { return Writer_MakeCommand({290, kind << 4, 0, 1, 1, value}); };
    const auto wait = [](int32_t frames) { return Writer_MakeCommand({180, frames}); };
    ev.pages[0].commands = {
        GameRun_ShowPicture(1, 100, 100, name), wait(60), effect(19, 14000), wait(30),
        Writer_MakeCommand({121, kSaved, 1, 0, 0x4}), Writer_MakeCommand({220, 0, 1}),  // save slot 1
        effect(19, 500), wait(60), Writer_MakeCommand({220, 1, 1}),                     // load it
        wait(100000), Writer_MakeCommand({0}),
    };
    // The loaded game, whose variable 1 is 1, rests.
    EventPageData rest;
    rest.startKind = 1;
    rest.condOps[0] = 0x11;  // used, ">="
    rest.condVars[0] = kSaved;
    rest.condValues[0] = 1;
    rest.commands = {wait(100000), Writer_MakeCommand({0})};
    ev.pages.push_back(rest);
    for (const SeekMovie& c : kSeekMovies) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> clip = SeekClip(c);
        ASSERT_FALSE(clip.empty());
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev, 2));
        ASSERT_NO_FATAL_FAILURE(PlaceClip(root, clip, Form::Loose, "seek.ogv"));
        const std::string wav = dir.Path() + "/out.wav", work = dir.Path() + "/work.txt";
        ASSERT_EQ(GameRun_Play(dir, root, 330, "30,80,120,145,172,180,190,280",
                               "VORN_AUDIO_OUT='" + wav + "' VORN_MOVIE_WORK='" + work + "'"),
                  0)
            << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        ExpectShown(dir, {{30, kBlue},
                          {80, kRed},    // sought to 14 s
                          {120, kBlue},  // sought back to 0.5 s
                          {145, kBlue},
                          {172, kRed},  // loaded at 14.5 s, its fade done
                          {180, kRed},
                          {190, kGreen},  // 15 s
                          {280, kGreen}});
        ExpectToneIn(wav, 5,
                     {
                         {0.2, 0.8, true, "its first second"},
                         {1.1, 1.4, false, "sought to 14 s"},
                         {1.6, 1.9, true, "sought back to 0.5 s after the save"},
                         {2.1, 2.4, false, "at 1 s"},
                         {2.6, 2.9, false, "loaded at 14.5 s"},
                         {3.1, 3.9, true, "at 15 s"},
                         {4.1, 4.8, false, "from 16 s"},
                     });
        ExpectUnderTheFramesBound(work);
    }
}

namespace {

// The pages of `serial` that follow sequence number `sequence`: `bytes` of
// one-byte sound packets, 255 a page, each page telling no position (granule
// -1). Each packet names the long block with no floor: silence of a block.
std::vector<uint8_t> EmptyPacketPages(uint32_t serial, uint32_t sequence, size_t bytes) {
    std::vector<uint8_t> out;
    uint8_t header[27] = {'O', 'g', 'g', 'S', 0, 0};
    for (int i = 6; i < 14; ++i) header[i] = 0xFF;
    for (int i = 0; i < 4; ++i) header[14 + i] = static_cast<uint8_t>(serial >> (8 * i));
    header[26] = 255;
    while (out.size() < bytes) {
        for (int i = 0; i < 4; ++i) header[18 + i] = static_cast<uint8_t>(sequence >> (8 * i));
        ++sequence;
        out.insert(out.end(), header, header + 27);
        out.insert(out.end(), 255, uint8_t{1});   // the lacing: 255 packets of one byte
        out.insert(out.end(), 255, uint8_t{0x02});  // audio, mode 1 (the long block), its floor unused
    }
    return out;
}

}  // namespace

// A movie built to spend a frame's decoding: four seconds of 64 x 64 (blue
// its first second, then red) whose sound track's headers name long blocks
// of 8,192 and whose track is then 8 MiB of one-byte packets, 255 a page,
// no page telling a position, the picture's last page after them claiming a
// movie of 2^44 frames (its red pictures with it). Shown, then sought to
// 100 s a second in: the game keeps making its frames, the picture stays
// shown, and no frame spends more than the frame's bound: a return to the
// top reads the picture's headers again, and no further.
TEST(MovieGameRun, AMovieOfMillionsOfEmptySoundPacketsSpendsAFramesBoundAtMost) {
    std::vector<uint8_t> headers = SoundWriter_Vorbis(SoundWriter_Sine(4410, 1, 44100, 440.0), 1, 44100);
    {
        const std::vector<OggPageSpan> pages = OggPages(headers);
        ASSERT_GE(pages.size(), 3u);
        size_t end = 0;  // its headers alone: the pages before the first that tells a position
        for (const OggPageSpan& p : pages) {
            if (p.granule != 0) break;
            end = p.at + p.length;
        }
        headers.resize(end);
    }
    std::vector<uint8_t> clip =
        MovieWriter_Theora(64, 64, 8, 2, 1, [](int f) { return f < 2 ? kBlue : kRed; }, headers);
    const std::vector<OggPageSpan> pages = OggPages(clip);
    ASSERT_GE(pages.size(), 4u);
    // The identification header's block sizes: 256 and 8,192.
    const uint8_t idHeader[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto id = std::search(clip.begin(), clip.end(), idHeader, idHeader + 7);
    ASSERT_NE(id, clip.end());
    *(id + 28) = 0xD8;
    uint32_t soundSerial = 0, soundPages = 0;
    for (const OggPageSpan& p : pages)
        if (static_cast<size_t>(id - clip.begin()) > p.at && static_cast<size_t>(id - clip.begin()) < p.at + p.length)
            soundSerial = p.serial;
    for (const OggPageSpan& p : pages) soundPages += p.serial == soundSerial;
    const OggPageSpan last = pages.back();
    ASSERT_NE(last.serial, soundSerial);
    for (int i = 0; i < 8; ++i) clip[last.at + 6 + i] = static_cast<uint8_t>(((int64_t{1} << 44) << 6) >> (8 * i));
    const std::vector<uint8_t> stuffing = EmptyPacketPages(soundSerial, soundPages, size_t{8} << 20);
    clip.insert(clip.begin() + static_cast<long>(last.at), stuffing.begin(), stuffing.end());
    FixOggCrcs(clip);

    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    ev.pages[0].commands = {GameRun_ShowPicture(1, 100, 100, "Movie/stuffed.ogv"), Writer_MakeCommand({180, 60}),
                            Writer_MakeCommand({290, 19 << 4, 0, 1, 1, 100000}), Writer_MakeCommand({180, 100000}),
                            Writer_MakeCommand({0})};
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
    PutFile(root + "Data/Movie/stuffed.ogv", clip);
    const std::string work = dir.Path() + "/work.txt";
    ASSERT_EQ(GameRun_Play(dir, root, 300, "30,290", "VORN_MOVIE_WORK='" + work + "'", {}, 90), 0) << Out(dir);
    EXPECT_TRUE(Near(FramePixel(dir, 30, 132, 132), kBlue)) << std::hex << FramePixel(dir, 30, 132, 132);
    const uint32_t after = FramePixel(dir, 290, 132, 132);
    EXPECT_TRUE(Near(after, kBlue) || Near(after, kRed)) << std::hex << after;
    ExpectUnderTheFramesBound(work);
}

// Forty pictures of one small movie, sought every frame for two seconds
// between far places (18 s and 1 s of twenty), then left at 12 s: the game
// keeps making its frames, each showing every picture at one of the places,
// no frame spends more than the frame's bound, and every picture lands on its
// last place within a few frames. The movie: 64 x 64 at 2 frames a second,
// blue for its first five seconds, green to 15 s, then red, with a tone.
TEST(MovieGameRun, FortyMoviesSoughtEveryFrameShareAFramesBound) {
    constexpr int kRate = 22050, kSeconds = 20;
    const std::vector<uint8_t> clip = MovieWriter_Theora(
        64, 64, 2 * kSeconds, 2, 1, [](int f) { return f < 10 ? kBlue : f < 30 ? kGreen : kRed; },
        SoundWriter_Vorbis(SoundWriter_Sine(kSeconds * kRate, 1, kRate, 440.0), 1, kRate));
    ASSERT_FALSE(clip.empty());
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    auto& script = ev.pages[0].commands;
    for (int n = 0; n < 40; ++n)
        script.push_back(GameRun_ShowPicture(n + 1, 64 * (n % 10), 64 * (n / 10), "Movie/small.ogv"));
    for (int frame = 0; frame < 120; ++frame) {
        script.push_back(Writer_MakeCommand({290, 19 << 4, 0, 1, 40, frame % 2 ? 1000 : 18000}));
        script.push_back(Writer_MakeCommand({180, 1}));
    }
    script.push_back(Writer_MakeCommand({290, 19 << 4, 0, 1, 40, 12000}));
    script.push_back(Writer_MakeCommand({180, 100000}));
    script.push_back(Writer_MakeCommand({0}));
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
    PlaceClip(root, clip, Form::Loose, "small.ogv");
    const std::string work = dir.Path() + "/work.txt";
    ASSERT_EQ(GameRun_Play(dir, root, 150, "60,145", "VORN_MOVIE_WORK='" + work + "'", {}, 90), 0) << Out(dir);
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE("movie " + std::to_string(n + 1));
        const int x = 64 * (n % 10) + 32, y = 64 * (n / 10) + 32;
        const uint32_t seeking = FramePixel(dir, 60, x, y), left = FramePixel(dir, 145, x, y);
        EXPECT_TRUE(Near(seeking, kBlue) || Near(seeking, kRed)) << std::hex << seeking;
        EXPECT_TRUE(Near(left, kGreen)) << std::hex << left;
    }
    ExpectUnderTheFramesBound(work);
}

// A movie's colours and chroma as a game shows them, in each pixel format a
// Theora file may hold: a picture of odd size placed at an odd offset inside
// its frame, the frame laid in squares of 16 of red, green and blue (each
// square flat in every plane, so the encoder keeps it), shows each square's
// colour as the studio-range BT.601 matrix gives it (worked by hand) on both
// sides of every edge between squares, where a chroma sample taken from the
// wrong place would mix one square's luma with another's chroma (off by
// more than a hundred in a channel; the encoder's own error stays under 20).
TEST(MovieGameRun, AMoviesColoursAndChromaShowInEveryPixelFormat) {
    struct Colour {
        uint8_t y, cb, cr;
        uint32_t rgb;
    };
    // 1.164 (Y - 16) + 1.596 (Cr - 128), - 0.813 (Cr - 128) - 0.391 (Cb - 128), + 2.018 (Cb - 128)
    const Colour squares[3] = {{81, 90, 240, 0xFE0000u}, {145, 54, 34, 0x00FF01u}, {41, 240, 110, 0x0000FFu}};
    const auto squareAt = [&](int fx, int fy) -> const Colour& { return squares[(fx / 16 + fy / 16) % 3]; };
    const int kPicX = 5, kPicY = 3, kPicW = 37, kPicH = 41;
    for (int chroma : {420, 422, 444}) {
        SCOPED_TRACE(chroma);
        MovieFrameLayout layout;
        layout.frameWidth = layout.frameHeight = 48;
        layout.picX = kPicX;
        layout.picY = kPicY;
        layout.picWidth = kPicW;
        layout.picHeight = kPicH;
        layout.chroma = chroma;
        layout.fpsNum = 2;
        layout.quality = 63;
        const int xdec = chroma == 444 ? 0 : 1, ydec = chroma == 420 ? 1 : 0;
        const std::vector<uint8_t> clip =
            MovieWriter_TheoraFrames(layout, 4, [&](int, uint8_t* y, uint8_t* cb, uint8_t* cr) {
                for (int fy = 0; fy < 48; ++fy)
                    for (int fx = 0; fx < 48; ++fx) {
                        const Colour& c = squareAt(fx, fy);
                        y[fy * 48 + fx] = c.y;
                        if ((fx & xdec) == 0 && (fy & ydec) == 0) {
                            const int at = (fy >> ydec) * (48 >> xdec) + (fx >> xdec);
                            cb[at] = c.cb;
                            cr[at] = c.cr;
                        }
                    }
            });
        ASSERT_FALSE(clip.empty());
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteMovieGame(root + "Data/", {"Movie/squares.ogv"}));
        PutFile(root + "Data/Movie/squares.ogv", clip);
        ASSERT_EQ(GameRun_Play(dir, root, 30, "20"), 0) << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        GameRun_KeepFrame(GameRun_FramePath(dir, 20));
        const Surface shown = GameRun_ReadFrame(GameRun_FramePath(dir, 20));
        ASSERT_GE(shown.width, 100 + kPicW);
        ASSERT_GE(shown.height, 100 + kPicH);
        for (int edge : {15, 16, 31, 32})
            for (int across = 0; across < 48; ++across)
                for (const auto& [fx, fy] : {std::pair{edge, across}, std::pair{across, edge}}) {
                    const int x = fx - kPicX, y = fy - kPicY;
                    if (x < 0 || y < 0 || x >= kPicW || y >= kPicH) continue;
                    const uint32_t got = shown.At(100 + x, 100 + y) & 0xFFFFFFu, want = squareAt(fx, fy).rgb;
                    for (int shift : {0, 8, 16})
                        ASSERT_LE(std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)), 32)
                            << "frame pixel " << fx << "," << fy << std::hex << ": " << got << " for " << want;
                }
    }
}

namespace {

// A game below dir/game/ whose Data/ it writes, in English, running `script`
// as it starts, then resting.
void WriteScriptedGame(const std::string& root, std::vector<EventCommand> script) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[OPT_LANGUAGE] = 1;
    plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;
    MapEventData ev = GameRun_Event("movie", 1);
    script.push_back(Writer_MakeCommand({180, 100000}));
    script.push_back(Writer_MakeCommand({0}));
    ev.pages[0].commands = std::move(script);
    ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev));
}

// How often `line` stands in `log`.
int Times(const std::string& log, const std::string& line) {
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

}  // namespace

// What the error log says of a movie it says once, however often the game
// opens the file: shown, erased (the image cache lets it go at the frame's
// end), and shown again, three times. A movie cut in half says it is cut; one
// whose sound track's setup header is damaged says that its sound is left
// out, and plays its pictures.
TEST(MovieGameRun, AMovieIsToldOfOnceHoweverOftenItOpens) {
    constexpr int kRate = 22050;
    MovieLook look;
    look.noise = true;
    const std::vector<uint8_t> whole = MovieWriter_Theora(
        128, 128, 20, 2, 1, [](int f) { return f < 4 ? kBlue : kRed; },
        SoundWriter_Vorbis(ToneWhere(kRate, 10, [](double) { return true; }), 1, kRate), look);
    const struct Case {
        const char* what;
        std::vector<uint8_t> clip;
        const char* line;  // after the movie's path
    } cases[] = {
        {"cut in half", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)),
         " is cut short"},
        {"its sound's setup damaged", WithDamagedSoundSetup(Clip(true)),
         " is damaged or cannot be played by this player: the movie plays without its sound."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.clip.empty());
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        std::vector<EventCommand> script;
        for (int round = 0; round < 3; ++round) {
            script.push_back(GameRun_ShowPicture(1, 100, 100, "Movie/told.ogv"));
            script.push_back(Writer_MakeCommand({180, 20}));
            if (round < 2) {
                script.push_back(Writer_MakeCommand({150, 2, 1, 0}));
                script.push_back(Writer_MakeCommand({180, 5}));
            }
        }
        ASSERT_NO_FATAL_FAILURE(WriteScriptedGame(root, script));
        PutFile(root + "Data/Movie/told.ogv", c.clip);
        ASSERT_EQ(GameRun_Play(dir, root, 90, "10,23,60,80"), 0) << Out(dir);
        const std::string log = Log(dir);
        EXPECT_EQ(Times(log, root + "Data/Movie/told.ogv" + c.line), 1) << log;
        // Each show shows the movie, erased between them.
        EXPECT_TRUE(Near(FramePixel(dir, 10, 132, 132), kBlue)) << std::hex << FramePixel(dir, 10, 132, 132);
        EXPECT_EQ(FramePixel(dir, 23, 132, 132), kGrass) << std::hex << FramePixel(dir, 23, 132, 132);
        EXPECT_TRUE(Near(FramePixel(dir, 80, 132, 132), kBlue)) << std::hex << FramePixel(dir, 80, 132, 132);
    }
}

// A movie whose top (its headers on its first page) is followed by 24 MiB of
// streams' first pages of one byte each (and then its pictures), shown under forty spellings of its name in
// one frame, each of which opens the file anew: every open reads a bounded
// share of the file, the opens of a frame stop when its meter is spent and
// the rest open at the frames after, so no frame spends more than its bound
// and one open's reads. An ordinary HD movie with sound shown after them in
// the same frame (1280 x 720 of 4.5 MiB a second, a page of sound a second)
// opens a few frames on and plays its pictures and its sound.
TEST(MovieGameRun, AMovieOfEndlessFirstPagesUnderManyNamesSpendsAFramesBound) {
    constexpr int kRate = 22050, kSeconds = 4, kFps = 3;
    const OggTopAndRest small = OggHeadersOnOnePage(Clip(false));
    ASSERT_FALSE(small.top.empty());
    std::vector<uint8_t> flooded = small.top;
    {
        const std::vector<uint8_t> first = OggPageOf(0x777, 0, 2, 0, {0x55});
        flooded.reserve((size_t{24} << 20) + small.rest.size());
        while (flooded.size() < (size_t{24} << 20)) flooded.insert(flooded.end(), first.begin(), first.end());
        flooded.insert(flooded.end(), small.rest.begin(), small.rest.end());
    }
    MovieLook look;
    look.noise = true;
    look.keyframeEvery = 1;
    const std::vector<uint8_t> hd = MovieWriter_Theora(
        1280, 720, kSeconds * kFps, kFps, 1, [](int f) { return f < 2 * kFps ? kBlue : kRed; },
        SoundWriter_Vorbis(ToneWhere(kRate, kSeconds, [](double) { return true; }), 1, kRate, {}, 0.3f, kRate), look);
    ASSERT_GT(hd.size(), size_t{4} << 20);
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    std::vector<EventCommand> script;
    std::string spelling = "Movie/flood.ogv";
    for (int n = 0; n < 40; ++n, spelling = "./" + spelling)
        script.push_back(GameRun_ShowPicture(n + 1, 0, 0, spelling));
    script.push_back(GameRun_ShowPicture(41, 100, 100, "Movie/hd.ogv"));
    ASSERT_NO_FATAL_FAILURE(WriteScriptedGame(root, script));
    PutFile(root + "Data/Movie/flood.ogv", flooded);
    PutFile(root + "Data/Movie/hd.ogv", hd);
    const std::string wav = dir.Path() + "/out.wav", work = dir.Path() + "/work.txt";
    ASSERT_EQ(GameRun_Play(dir, root, 300, "60,250",
                           "VORN_AUDIO_OUT='" + wav + "' VORN_MOVIE_WORK='" + work + "'"),
              0)
        << Out(dir);
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
    EXPECT_TRUE(Near(FramePixel(dir, 60, 132, 132), kBlue)) << std::hex << FramePixel(dir, 60, 132, 132);
    EXPECT_TRUE(Near(FramePixel(dir, 250, 132, 132), kRed)) << std::hex << FramePixel(dir, 250, 132, 132);
    ExpectToneIn(wav, 4, {{0.5, 3.5, true, "the HD movie's sound"}});
    // Its bytes under the frame's bound and one open's (kMostBytesAFrame);
    // its pages under the bound and one open's: the headers' 256 pages each
    // for the picture and the sound, and the file's last slice parsed for
    // the count, here all one-byte pages.
    EXPECT_GT(MostInAFrame(work, "bytes"), 0);
    EXPECT_LE(MostInAFrame(work, "bytes"), kMostBytesAFrame);
    EXPECT_LE(MostInAFrame(work, "pages"), 4096 + 2 * 256 + (576 << 10) / 29);
    EXPECT_LE(MostInAFrame(work, "probes"), 64);
}

// A movie whose second picture's packet runs on over 48 MiB of pages (255
// segments of 255 bytes, numbered so that they join), shown on three pictures
// under three spellings: each holds no more than a picture of its size takes
// for the packet, so the run's peak memory stays within a few MiB of the same
// game showing the movie without that packet; the movie ends at its first
// picture, as a cut one ends at its cut, and the error log says so.
TEST(MovieGameRun, APictureRunningOnOverPagesEndsTheMovieAndHoldsLittle) {
    MovieLook look;
    look.pagePerFrame = true;
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(64, 64, 8, 2, 1, [](int f) { return f == 0 ? kBlue : kRed; }, {}, look);
    std::vector<uint8_t> endless;
    {
        const std::vector<OggPageSpan> pages = OggPages(clip);
        size_t first = 0;
        while (first < pages.size() && pages[first].granule <= 0) ++first;
        ASSERT_LT(first + 1, pages.size());
        const OggPageSpan& shown = pages[first];
        uint32_t sequence = 0;
        for (int i = 0; i < 4; ++i)
            sequence |= static_cast<uint32_t>(clip[shown.at + 18 + static_cast<size_t>(i)]) << (8 * i);
        endless.assign(clip.begin(), clip.begin() + static_cast<long>(shown.at + shown.length));
        const std::vector<uint8_t> body(255 * 255, 0x5A);
        for (size_t n = 0; n * body.size() < (size_t{48} << 20); ++n) {
            const std::vector<uint8_t> page = OggPageOf(shown.serial, ++sequence, n == 0 ? 0 : 1, -1, body, true);
            endless.insert(endless.end(), page.begin(), page.end());
        }
        endless.insert(endless.end(), clip.begin() + static_cast<long>(shown.at + shown.length), clip.end());
    }
    const struct Case {
        const char* what;
        const std::vector<uint8_t>* movie;
    } cases[] = {{"ordinary", &clip}, {"its second picture endless", &endless}};
    long peakKb[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_NO_FATAL_FAILURE(WriteScriptedGame(root, {GameRun_ShowPicture(1, 100, 100, "Movie/long.ogv"),
                                                         GameRun_ShowPicture(2, 200, 100, "./Movie/long.ogv"),
                                                         GameRun_ShowPicture(3, 300, 100, "././Movie/long.ogv")}));
        PutFile(root + "Data/Movie/long.ogv", *c.movie);
        ASSERT_EQ(GameRun_Play(dir, root, 150, "140", PeakMemoryMeasured(dir)), 0) << Out(dir);
        peakKb[k] = PeakKb(dir);
        EXPECT_GT(peakKb[k], 0);
        const std::string log = Log(dir);
        const std::string line = root + "Data/Movie/long.ogv holds a picture larger than its size allows";
        EXPECT_EQ(Times(log, line), c.movie == &endless ? 1 : 0) << log;
        for (int n = 0; n < 3; ++n) {
            const uint32_t px = FramePixel(dir, 140, 132 + 100 * n, 132);
            EXPECT_TRUE(Near(px, c.movie == &endless ? kBlue : kRed)) << n << ": " << std::hex << px;
        }
    }
    EXPECT_LT(peakKb[1] - peakKb[0], 24 * 1024) << peakKb[0] << " KiB without the packet";
}

// Four movies of 1920 x 1088 shown in one frame, each of whose first pages
// after its picture's are four thousand one-byte first pages of another
// stream, so that the first one's open spends the frame's pages and the
// others wait to open; read in the same frame, each one's length (property
// 22) is its own, 4 pictures at 8 a second: 500 ms, never 0, and its place
// (property 21) 0. The game shows a mark at x = each length, and each movie
// shows its picture a few frames on.
TEST(MovieGameRun, FourHdMoviesShownInOneFrameReadTheirLengthsAtOnce) {
    constexpr int32_t kSelf = 1100000;  // the running map event's self variables
    const uint32_t colours[4] = {kBlue, kRed, kGreen, 0xE0E020u};
    const std::vector<uint8_t> first = OggPageOf(0x777, 0, 2, 0, {0x55});
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    std::vector<EventCommand> script;
    for (int n = 0; n < 4; ++n)
        script.push_back(GameRun_ShowPicture(n + 1, 150 * n, 0, "Movie/hd" + std::to_string(n + 1) + ".ogv"));
    for (int n = 0; n < 4; ++n) {
        script.push_back(Writer_MakeCommand({124, kSelf + n, 4 << 12, n + 1, 22}));
        script.push_back(Writer_MakeCommand({124, kSelf + 4 + n, 4 << 12, n + 1, 21}));
    }
    for (int n = 0; n < 4; ++n) {
        script.push_back(GameRun_ShowPicture(11 + n, kSelf + n, 300 + 20 * n, "Picture/mark.png"));
        script.push_back(GameRun_ShowPicture(21 + n, kSelf + 4 + n, 400 + 20 * n, "Picture/mark.png"));
    }
    ASSERT_NO_FATAL_FAILURE(WriteScriptedGame(root, script));
    ASSERT_TRUE(GameRun_WriteImage(root + "Data/Picture/mark.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; }));
    for (int n = 0; n < 4; ++n) {
        const uint32_t colour = colours[n];
        const OggTopAndRest split =
            OggHeadersOnOnePage(MovieWriter_Theora(1920, 1088, 4, 8, 1, [colour](int) { return colour; }));
        ASSERT_FALSE(split.top.empty());
        std::vector<uint8_t> movie = split.top;
        for (int i = 0; i < 4200; ++i) movie.insert(movie.end(), first.begin(), first.end());
        movie.insert(movie.end(), split.rest.begin(), split.rest.end());
        ASSERT_LT(movie.size(), size_t{1} << 20);
        PutFile(root + "Data/Movie/hd" + std::to_string(n + 1) + ".ogv", movie);
    }
    const std::string work = dir.Path() + "/work.txt";
    ASSERT_EQ(GameRun_Play(dir, root, 40, "2,30", "VORN_MOVIE_WORK='" + work + "'"), 0) << Out(dir);
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
    GameRun_KeepFrame(GameRun_FramePath(dir, 30));
    for (int frame : {2, 30}) {
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE("frame " + std::to_string(frame) + ", movie " + std::to_string(n + 1));
            const uint32_t white = 0xFFFFFFu;
            EXPECT_EQ(FramePixel(dir, frame, 504, 304 + 20 * n), white) << "its length's mark";
            EXPECT_NE(FramePixel(dir, frame, 4, 304 + 20 * n), white) << "a mark at 0";
            EXPECT_EQ(FramePixel(dir, frame, 4, 404 + 20 * n), white) << "its place's mark";
        }
    }
    for (int n = 0; n < 4; ++n) {
        const uint32_t px = FramePixel(dir, 30, 150 * n + 20, 100);
        EXPECT_TRUE(Near(px, colours[n])) << "movie " << n + 1 << ": " << std::hex << px;
    }
    // The first open spent the frame's pages; the three others' were added
    // by their questions, each one open's reads.
    EXPECT_GT(MostInAFrame(work, "pages"), static_cast<int64_t>(MOVIE_FRAME_WORK.pages));
    EXPECT_LE(MostInAFrame(work, "bytes"), 4 * (int64_t{1} << 20));
}

// A movie saved while its open waits is saved as an open one would be: a
// movie of 400 ms shown after forty spellings of a movie whose open spends a
// frame's pages, so that it waits some forty frames, is saved half a second
// after its show, then loaded: it had ended, so it stays at its end, and its
// place (property 21) read five frames after the load is its length, 400,
// not a place a few frames from its top (as a save of a movie still playing
// at 500 ms would have it, played again from its top).
TEST(MovieGameRun, AMovieSavedWhileItsOpenWaitsIsSavedAsAnOpenOne) {
    constexpr int32_t kSaved = 2000001;  // variable 1: 1 in the save
    constexpr int32_t kSelf = 1100000;   // the running map event's self variable 0
    const OggTopAndRest small = OggHeadersOnOnePage(Clip(false));
    ASSERT_FALSE(small.top.empty());
    std::vector<uint8_t> flooded = small.top;
    const std::vector<uint8_t> first = OggPageOf(0x777, 0, 2, 0, {0x55});
    while (flooded.size() < (size_t{600} << 10)) flooded.insert(flooded.end(), first.begin(), first.end());
    flooded.insert(flooded.end(), small.rest.begin(), small.rest.end());
    const auto wait = [](int32_t frames) { return Writer_MakeCommand({180, frames}); };
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    std::string spelling = "Movie/flood.ogv";
    for (int n = 0; n < 40; ++n, spelling = "./" + spelling)
        ev.pages[0].commands.push_back(GameRun_ShowPicture(n + 1, 0, 0, spelling));
    for (const EventCommand& c :
         {GameRun_ShowPicture(50, 200, 200, "Movie/short.ogv"), wait(30), Writer_MakeCommand({121, kSaved, 1, 0, 0x4}),
          Writer_MakeCommand({220, 0, 1}), wait(2), Writer_MakeCommand({220, 1, 1}), wait(100000),
          Writer_MakeCommand({0})})
        ev.pages[0].commands.push_back(c);
    // The loaded game, whose variable 1 is 1, reads the movie's place and
    // shows a mark at x = that place.
    EventPageData loaded;
    loaded.startKind = 1;
    loaded.condOps[0] = 0x11;  // used, ">="
    loaded.condVars[0] = kSaved;
    loaded.condValues[0] = 1;
    loaded.commands = {wait(5), Writer_MakeCommand({124, kSelf, 4 << 12, 50, 21}),
                       GameRun_ShowPicture(60, kSelf, 440, "Picture/mark.png"), wait(100000), Writer_MakeCommand({0})};
    ev.pages.push_back(loaded);
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev, 2));
    ASSERT_TRUE(GameRun_WriteImage(root + "Data/Picture/mark.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; }));
    PutFile(root + "Data/Movie/flood.ogv", flooded);
    PutFile(root + "Data/Movie/short.ogv",
            MovieWriter_Theora(64, 64, 4, 10, 1, [](int f) { return f < 2 ? kBlue : kRed; }));
    ASSERT_EQ(GameRun_Play(dir, root, 130, "120"), 0) << Out(dir);
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
    GameRun_KeepFrame(GameRun_FramePath(dir, 120));
    EXPECT_EQ(FramePixel(dir, 120, 404, 444), 0xFFFFFFu) << "the mark at its length";
    EXPECT_TRUE(Near(FramePixel(dir, 120, 232, 232), kRed)) << std::hex << FramePixel(dir, 120, 232, 232);
}

// A movie whose open waits is not kept waiting by movies shown before or
// after it: a game shows twelve spellings of a movie whose open spends a
// frame's pages (and which then spend frames reading on to their first
// picture), thirteen frames later an ordinary movie (which waits), then the
// first again under a new spelling every frame for thirty frames, each
// spending the next frame's pages. The ordinary movie opens the frame after
// its show and shows its first picture, blue, five frames on; no frame reads
// more than its bound and an open's reads.
TEST(MovieGameRun, AMovieWaitingToOpenIsNotKeptWaitingByMoviesShownAfterIt) {
    const OggTopAndRest small = OggHeadersOnOnePage(Clip(false));
    ASSERT_FALSE(small.top.empty());
    std::vector<uint8_t> flooded = small.top;
    const std::vector<uint8_t> first = OggPageOf(0x777, 0, 2, 0, {0x55});
    while (flooded.size() < (size_t{600} << 10)) flooded.insert(flooded.end(), first.begin(), first.end());
    flooded.insert(flooded.end(), small.rest.begin(), small.rest.end());
    std::vector<EventCommand> script;
    std::string spelling = "Movie/flood.ogv";
    int number = 1;
    for (; number <= 12; ++number, spelling = "./" + spelling)
        script.push_back(GameRun_ShowPicture(number, 0, 0, spelling));
    script.push_back(Writer_MakeCommand({180, 13}));
    script.push_back(GameRun_ShowPicture(100, 200, 200, "Movie/clip.ogv"));
    for (; number <= 42; ++number, spelling = "./" + spelling) {
        script.push_back(GameRun_ShowPicture(number, 0, 0, spelling));
        script.push_back(Writer_MakeCommand({180, 1}));
    }
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    ASSERT_NO_FATAL_FAILURE(WriteScriptedGame(root, script));
    PutFile(root + "Data/Movie/flood.ogv", flooded);
    PutFile(root + "Data/Movie/clip.ogv", Clip(false));
    const std::string work = dir.Path() + "/work.txt";
    ASSERT_EQ(GameRun_Play(dir, root, 50, "12,19,40", "VORN_MOVIE_WORK='" + work + "'"), 0) << Out(dir);
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
    GameRun_KeepFrame(GameRun_FramePath(dir, 19));
    EXPECT_EQ(FramePixel(dir, 12, 232, 232), kGrass & 0xFFFFFFu) << "shown before its time";
    for (int frame : {19, 40})
        EXPECT_TRUE(Near(FramePixel(dir, frame, 232, 232), kBlue))
            << "frame " << frame << ": " << std::hex << FramePixel(dir, frame, 232, 232);
    EXPECT_LE(MostInAFrame(work, "bytes"), kMostBytesAFrame);
}

namespace {

// `clip` (a picture stream alone) with its comment header made `bytes` of
// vendor text, laid over full pages of 255 segments after the stream's first
// page, the setup header after it on the comment's last page: a movie as
// valid as the clip, whose headers take 4 MiB.
std::vector<uint8_t> WithLargeComment(const std::vector<uint8_t>& clip, size_t bytes) {
    const std::vector<OggPageSpan> pages = OggPages(clip);
    const auto [packets, at] = OggHeaderPackets(clip, pages);
    if (packets.size() != 3 || at >= pages.size()) return {};
    const uint32_t serial = pages[0].serial;
    std::vector<uint8_t> out = OggPageOfPackets(serial, 0, 2, 0, {packets[0]});
    // The comment header: its mark, the vendor's length and text, no comments.
    std::vector<uint8_t> comment = {0x81, 't', 'h', 'e', 'o', 'r', 'a'};
    for (int i = 0; i < 4; ++i) comment.push_back(static_cast<uint8_t>(bytes >> (8 * i)));
    comment.insert(comment.end(), bytes, 'v');
    comment.insert(comment.end(), 4, uint8_t{0});
    uint32_t sequence = 1;
    size_t done = 0;
    for (; comment.size() - done > 254 * 255; done += 255 * 255) {
        const std::vector<uint8_t> chunk(comment.begin() + static_cast<long>(done),
                                         comment.begin() + static_cast<long>(done + 255 * 255));
        const std::vector<uint8_t> page = OggPageOf(serial, sequence++, done == 0 ? 0 : 1, -1, chunk, true);
        out.insert(out.end(), page.begin(), page.end());
    }
    std::vector<uint8_t> lacing, body(comment.begin() + static_cast<long>(done), comment.end());
    for (const size_t n : {comment.size() - done, packets[2].size()}) {
        lacing.insert(lacing.end(), n / 255, uint8_t{255});
        lacing.push_back(static_cast<uint8_t>(n % 255));
    }
    body.insert(body.end(), packets[2].begin(), packets[2].end());
    if (lacing.size() > 255) return {};
    const std::vector<uint8_t> last = OggPageLaced(serial, sequence, done == 0 ? 0 : 1, 0, lacing, body);
    out.insert(out.end(), last.begin(), last.end());
    out.insert(out.end(), clip.begin() + static_cast<long>(pages[at].at), clip.end());
    return out;
}

}  // namespace

// A movie whose comment header (text no player reads) takes 4 MiB, shown
// under twenty-four spellings, each a movie of its own that opens in its
// turn: none keeps its headers' bytes once open, so the run's peak memory
// stays within 16 MiB of the same game showing the movie with an ordinary
// comment (it grew by the 4 MiB of the comment and the 4 MiB of the stream
// buffer that held it for each movie, 192 MiB in all); every one shows its
// pictures, blue then red.
TEST(MovieGameRun, AMovieWithHeadersOfMegabytesKeepsNoneOfThemOnceOpen) {
    const std::vector<uint8_t> clip = Clip(false);
    const std::vector<uint8_t> large = WithLargeComment(clip, (size_t{4} << 20) - (64 << 10));
    ASSERT_GT(large.size(), (size_t{4} << 20) - (64 << 10));
    ASSERT_LT(large.size(), size_t{4} << 20);
    const struct Case {
        const char* what;
        const std::vector<uint8_t>* movie;
    } cases[] = {{"ordinary", &clip}, {"a comment of 4 MiB", &large}};
    long peakKb[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        std::vector<EventCommand> script;
        std::string spelling = "Movie/large.ogv";
        for (int n = 0; n < 24; ++n, spelling = "./" + spelling)
            script.push_back(GameRun_ShowPicture(n + 1, 80 * (n % 8), 80 * (n / 8), spelling));
        ASSERT_NO_FATAL_FAILURE(WriteScriptedGame(root, script));
        PutFile(root + "Data/Movie/large.ogv", *c.movie);
        ASSERT_EQ(GameRun_Play(dir, root, 150, "100", PeakMemoryMeasured(dir)), 0) << Out(dir);
        peakKb[k] = PeakKb(dir);
        EXPECT_GT(peakKb[k], 0);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        for (int n = 0; n < 24; ++n) {
            const uint32_t px = FramePixel(dir, 100, 80 * (n % 8) + 32, 80 * (n / 8) + 32);
            EXPECT_TRUE(Near(px, kRed)) << n << ": " << std::hex << px;
        }
    }
    EXPECT_LT(peakKb[1] - peakKb[0], 16 * 1024) << peakKb[0] << " KiB with an ordinary comment";
}

// The probes that find a movie's frame count are counted as every bisection's
// are: the clip followed by a hole to a terabyte, shown as the game starts,
// opens at once; its last slice (512 KiB) holds none of its pages, so the
// count halves the rest, 2^40 - 2^19 bytes, until a span of 128 KiB is left:
// 23 probes (the 23rd halves 2^18 - 1), each finding nothing, and the movie
// plays, blue then red. Without the hole the last slice tells the count and
// no probe is made.
TEST(MovieGameRun, TheProbesThatCountAMoviesFramesAreCounted) {
    const struct Case {
        const char* what;
        off_t holeTo;
        int64_t probes;
    } cases[] = {{"a hole of a terabyte", off_t{1} << 40, 23}, {"no hole", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        ASSERT_TRUE(WriteMovieGame(root + "Data/", {"Movie/clip.ogv"}));
        ASSERT_NO_FATAL_FAILURE(PlaceClip(root, Clip(false), Form::Loose));
        if (c.holeTo) {
            ASSERT_EQ(::truncate((root + "Data/Movie/clip.ogv").c_str(), c.holeTo), 0);
        }
        const std::string work = dir.Path() + "/work.txt";
        ASSERT_EQ(GameRun_Play(dir, root, 100, "10,100", "VORN_MOVIE_WORK='" + work + "'"), 0) << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        EXPECT_EQ(MostInAFrame(work, "probes"), c.probes);
        EXPECT_TRUE(Near(FramePixel(dir, 10, 132, 132), kBlue)) << std::hex << FramePixel(dir, 10, 132, 132);
        EXPECT_TRUE(Near(FramePixel(dir, 100, 132, 132), kRed)) << std::hex << FramePixel(dir, 100, 132, 132);
    }
}

// Whether a movie shows never hangs on the frame's room to open it: the clip
// after another stream's first page of 30,000 bytes (streams' first pages may
// stand in any order at the file's top), shown alone, when it opens at once,
// or after a movie whose open spends the frame's pages, when it waits to
// open, shows blue, then red, with nothing reported.
TEST(MovieGameRun, AMovieWhosePictureBeginsAfterALargeFirstPageShowsWhetherOrNotItWaits) {
    const std::vector<uint8_t> clip = Clip(false);
    std::vector<uint8_t> late = OggPageOf(0x777, 0, 2, 0, std::vector<uint8_t>(30000, 0x55));
    late.insert(late.end(), clip.begin(), clip.end());
    const OggTopAndRest small = OggHeadersOnOnePage(clip);
    ASSERT_FALSE(small.top.empty());
    std::vector<uint8_t> flooded = small.top;
    const std::vector<uint8_t> first = OggPageOf(0x778, 0, 2, 0, {0x55});
    while (flooded.size() < (size_t{600} << 10)) flooded.insert(flooded.end(), first.begin(), first.end());
    flooded.insert(flooded.end(), small.rest.begin(), small.rest.end());
    const struct Case {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {{"alone", {"Movie/late.ogv"}}, {"waiting", {"Movie/flood.ogv", "Movie/late.ogv"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        std::vector<EventCommand> script;
        for (const std::string& name : c.names) {
            const auto number = static_cast<int32_t>(script.size()) + 1;
            script.push_back(GameRun_ShowPicture(number, 100 * number, 100, name));
        }
        ASSERT_NO_FATAL_FAILURE(WriteScriptedGame(root, script));
        PutFile(root + "Data/Movie/late.ogv", late);
        PutFile(root + "Data/Movie/flood.ogv", flooded);
        ASSERT_EQ(GameRun_Play(dir, root, 100, "10,100", DismissReports(dir)), 0) << Out(dir);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
        const int x = 100 * static_cast<int>(c.names.size()) + 32;
        EXPECT_TRUE(Near(FramePixel(dir, 10, x, 132), kBlue)) << std::hex << FramePixel(dir, 10, x, 132);
        EXPECT_TRUE(Near(FramePixel(dir, 100, x, 132), kRed)) << std::hex << FramePixel(dir, 100, x, 132);
    }
}

// A script that shows forty movies whose comment headers take 4 MiB each,
// each under a spelling of its own (a movie of its own), and reads each one's
// length (property 22) at once, in one run of commands: the first shows open
// while the frame's movie meter has room, and every later one waits to open
// and is opened by the question. Forty opens of a 4 MiB file come to over
// 40 x 4,194,304 = 168 million units, past the interpreter's meter of 100
// million a frame, so the run is spread over frames: no frame's movie work
// goes past the meter's worth and one command's, the open of one movie (its
// file read at most twice, 2 x 4 MiB; an open begun and finished, 2 x
// 300,000; its first picture of 16 x 16, 10,000 + 2 x 256; its pages,
// under 1,000 of 64).
// Every length read is the movie's own, 4 pictures at 8 a second: 500 ms,
// which the game shows as a mark at x = 500 a row for each.
TEST(MovieGameRun, ManyMoviesOpenedByTheirLengthsInOneRunOfCommandsSpreadOverFrames) {
    constexpr int kMovies = 40;
    constexpr int32_t kLength = 2000001;  // normal variables 1 to 40
    const std::vector<uint8_t> clip = MovieWriter_Theora(16, 16, 4, 8, 1, [](int) { return kBlue; });
    const std::vector<uint8_t> large = WithLargeComment(clip, (size_t{4} << 20) - (64 << 10));
    ASSERT_GT(large.size(), (size_t{4} << 20) - (64 << 10));
    ASSERT_LT(large.size(), size_t{4} << 20);
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    std::vector<EventCommand>& script = ev.pages[0].commands;
    std::string spelling = "Movie/large.ogv";
    for (int n = 0; n < kMovies; ++n, spelling = "./" + spelling) {
        script.push_back(GameRun_ShowPicture(n + 1, 600, 400, spelling));
        script.push_back(Writer_MakeCommand({124, kLength + n, 4 << 12, n + 1, 22}));
    }
    for (int n = 0; n < kMovies; ++n)
        script.push_back(GameRun_ShowPicture(101 + n, kLength + n, 10 * n, "Picture/mark.png"));
    script.push_back(Writer_MakeCommand({180, 100000}));
    script.push_back(Writer_MakeCommand({0}));
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    ASSERT_TRUE(WriteGameOf(root + "Data/", plan, ev, 64));
    ASSERT_TRUE(GameRun_WriteImage(root + "Data/Picture/mark.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; }));
    PutFile(root + "Data/Movie/large.ogv", large);
    const std::string work = dir.Path() + "/work.txt";
    ASSERT_EQ(GameRun_Play(dir, root, 20, "15", "VORN_MOVIE_WORK='" + work + "'"), 0) << Out(dir);
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << Log(dir);
    GameRun_KeepFrame(GameRun_FramePath(dir, 15));
    for (int n = 0; n < kMovies; ++n) {
        SCOPED_TRACE("movie " + std::to_string(n + 1));
        EXPECT_EQ(FramePixel(dir, 15, 504, 10 * n + 4), 0xFFFFFFu) << "its length's mark";
        EXPECT_NE(FramePixel(dir, 15, 4, 10 * n + 4), 0xFFFFFFu) << "a mark at 0";
    }
    const int64_t oneCommand = 2 * (int64_t{4} << 20) + 2 * 300000 + 10000 + 2 * 256 + 1000 * 64;
    const int64_t units = MostInAFrame(work, "units");
    EXPECT_GT(units, 0);
    EXPECT_LE(units, int64_t{INTERP_WORK_BUDGET} + oneCommand);
}
