// Movies a game shows as pictures, through the real player: every form an
// ordinary game ships a movie in plays; a movie padded, stuffed or packed to
// take the machine's memory or time is bounded, and a damaged one is reported
// as damaged, not as a want of memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/GameData.h"
#include "platform/audio/SoundTestSupport.h"
#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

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
    return Writer_WriteGameFolder(data, plan) && GameRun_WriteOneColourTiles(data, 0xFF000000u | kGrass) &&
           GameRun_WriteMap(data, plan, {ev});
}

// Data.vorn beside the loose Data/, holding `clip` alone as Movie/clip.ogv.
void PackDataArchive(const std::string& root, const std::vector<uint8_t>& clip, PackCompression compression) {
    PackOptions options = PlainPack_Options();
    options.compression = compression;
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(Pack_BuildArchive({PackMember{"Movie/clip.ogv", clip}}, options, archive, &error)) << error;
    ASSERT_TRUE(Pack_WriteFile(root + "Data.vorn", archive, &error)) << error;
}

enum class Form { Loose, Stored, Compressed, Missing };

// Places `clip` as the game's Movie/clip.ogv in `form`.
void PlaceClip(const std::string& root, const std::vector<uint8_t>& clip, Form form) {
    if (form == Form::Missing) return;
    if (form == Form::Loose) {
        PutFile(root + "Data/Movie/clip.ogv", clip);
        return;
    }
    PackDataArchive(root, clip, form == Form::Stored ? PackCompression::Raw : PackCompression::Lz);
}

// A report box waits for a key: Z pressed now and then dismisses any.
std::string DismissReports(const TempDir& dir) {
    std::string keys;
    for (int f = 5; f < 60; f += 6) keys += "@" + std::to_string(f) + " key Z down\n@" + std::to_string(f + 2) + " key Z up\n";
    return "VORN_INPUT='" + dir.Write("input.txt", keys) + "'";
}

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

// What a game folder can do to the player through a movie, each bounded:
// - a short movie followed by a hole of a terabyte (a sparse file costs its
//   maker nothing) shows its frames at once, with or without sound: opening
//   it reads its first pages and its last few MiB, never the hole;
// - a sound track stuffed with one of its pages repeated stops being
//   collected at the memory for sounds and movies: the picture plays without
//   its sound;
// - a movie stored compressed whose unpacked size passes that memory is
//   refused before it is decoded, under each spelling of its name, with a
//   report that says so;
// - a movie cut short is reported as damaged, not as a want of memory, its
//   path spelled as the report of a missing movie spells it.
TEST(MovieGameRun, AMovieBuiltToTakeTheMachineIsBoundedAndReported) {
    const std::vector<uint8_t> silent = Clip(false), sounding = Clip(true);
    ASSERT_FALSE(silent.empty());
    // The sounding clip with its first page of samples repeated to 12 MiB.
    std::vector<uint8_t> stuffed;
    {
        const std::vector<OggPageSpan> pages = OggPages(sounding);
        const OggPageSpan* audio = OggFirstVorbisSamplePage(sounding, pages);
        ASSERT_NE(audio, nullptr);
        const auto first = sounding.begin() + static_cast<long>(audio->at);
        const auto after = first + static_cast<long>(audio->length);
        stuffed.assign(sounding.begin(), after);
        while (stuffed.size() < (size_t{12} << 20)) stuffed.insert(stuffed.end(), first, after);
        stuffed.insert(stuffed.end(), after, sounding.end());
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
