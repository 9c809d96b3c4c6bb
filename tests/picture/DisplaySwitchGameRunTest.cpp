// Display switches in the real player (a lost and restored device, F11 out
// of full screen and back) over movies a game shows as pictures: each movie
// plays on from its file as it did, so the run reads and holds what it would
// without the switch, and shows and sounds the same.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/ImageCodec.h"
#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "support/Tone.h"
#include "writer/SoundWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGrass = 0x3C9A3Cu;
constexpr uint32_t kBlue = 0x2040E0u;
constexpr uint32_t kRed = 0xE02020u;
constexpr uint32_t kGreen = 0x20C040u;
constexpr int64_t kMiB = int64_t{1} << 20;

// What a switch may add to a run's reads (the still images, the tiles and the
// system images read again) and to the most memory it held: the high water
// mark of a sanitizer build moves by several MiB from run to run, as its
// allocator hands freed memory back on a clock. A movie read whole would add
// its file (30 MiB and more here) to both.
constexpr int64_t kReadSlack = 4 * kMiB;
constexpr int64_t kPeakSlack = 16 * kMiB;

void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Theora is lossy: a colour within a few steps of another is the same.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
    return true;
}

struct Measured {
    int status = -1;
    int64_t peak = -1;  // the most memory the player held, in bytes
    int64_t read = -1;  // the bytes it read, from every file
    std::map<int64_t, std::string> hashes;  // each shown frame's hash, by frame number
};

// Runs the player headless on `root` from the test's folder as GameRun_Play
// does, with the transcript, measuring the most memory it held (its own high
// water mark, read while it runs: the count a parent gets when it waits
// takes in the test's own memory, from which the player's shell was forked)
// and the bytes it read (the shell's count, which takes in the player once
// it has waited for it). A run still going after five minutes is ended.
Measured PlayMeasured(const TempDir& dir, const std::string& root, int frames, const std::string& dumpFrames,
                      const std::string& env) {
    const std::string dump = dir.Path() + "/dump";
    fs::create_directories(dump);
    const std::string command =
        "cd '" + dir.Path() + "' || exit 1; VORN_HEADLESS=1 VORN_FRAMES=" + std::to_string(frames) + " VORN_DUMP='" +
        dump + "' VORN_DUMP_FRAMES=" + dumpFrames + " VORN_WRITE_DIR='" + dir.Path() +
        "' SDL_AUDIODRIVER=dummy VORN_TRANSCRIPT='" + dir.Path() + "/transcript.txt' " + env + " '" +
        std::string(VORN_PLAYER_PATH) + "' -f '" + root + "' > out.txt 2>&1 & p=$!; n=0; " +
        "while kill -0 $p 2>/dev/null; do grep VmHWM /proc/$p/status > hwm.part 2>/dev/null && mv hwm.part hwm.txt; "
        "n=$((n+1)); [ $n -gt 6000 ] && kill $p; sleep 0.05; done; wait $p; s=$?; cat /proc/$$/io > io.txt; exit $s";
    Measured m;
    const int status = std::system(command.c_str());
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream hwm(TempDir::Read(dir.Path() + "/hwm.txt"));
    std::string key;
    int64_t kib = 0;
    if (hwm >> key >> kib && key == "VmHWM:") m.peak = kib * 1024;
    std::istringstream io(TempDir::Read(dir.Path() + "/io.txt"));
    while (io >> key) {
        int64_t value = 0;
        io >> value;
        if (key == "rchar:") m.read = value;
    }
    std::istringstream transcript(TempDir::Read(dir.Path() + "/transcript.txt"));
    for (std::string line; std::getline(transcript, line);) {
        std::istringstream words(line);
        std::string word, hash;
        int64_t n = 0;
        if (words >> word && word == "frame" && words >> n >> hash) m.hashes[n] = hash;
    }
    return m;
}

// A game below root whose data folder shows each of `names` as picture 1,
// 2, ... at (x, 100), x stepping by `step`, as it starts, then rests.
bool WriteMovieGame(const std::string& root, const std::vector<std::string>& names, int step) {
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.windowImages = true;  // the window settings a switch reads again, as every game has them
    MapEventData ev = GameRun_Event("movie", 1);
    int32_t number = 1;
    for (const std::string& name : names) {
        ev.pages[0].commands.push_back(GameRun_ShowPicture(number, step * (number - 1), 100, name));
        ++number;
    }
    ev.pages[0].commands.push_back(Writer_MakeCommand({180, 100000}));
    ev.pages[0].commands.push_back(Writer_MakeCommand({0}));
    return Writer_WriteGameFolder(data, plan) && GameRun_WriteOneColourTiles(data, 0xFF000000u | kGrass) &&
           GameRun_WriteMap(data, plan, {ev});
}

// A full-screen start, as Game.ini in the write folder asks.
void StartInFullScreen(const TempDir& dir) { dir.Write("Game.ini", "WindowModeFlag=0\r\n"); }

uint32_t FramePixel(const TempDir& dir, int frame, int x, int y) {
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, frame));
    return s.width > x && s.height > y ? s.At(x, y) & 0xFFFFFFu : 0;
}

// The two runs show the same frames from `from` on, and at least one frame.
void ExpectSameFramesFrom(const Measured& without, const Measured& with, int64_t from) {
    int compared = 0;
    for (const auto& [n, hash] : without.hashes) {
        if (n < from) continue;
        auto it = with.hashes.find(n);
        ASSERT_NE(it, with.hashes.end()) << "frame " << n << " missing";
        EXPECT_EQ(it->second, hash) << "frame " << n;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// The run with the switches read and held what the run without them did,
// within what reading the still images again takes.
void ExpectSameCost(const Measured& without, const Measured& with) {
    ASSERT_GT(without.read, 0) << "no count of bytes read";
    ASSERT_GT(without.peak, 0) << "no count of memory held";
    EXPECT_LT(std::abs(with.read - without.read), kReadSlack)
        << "read " << with.read << " bytes with the switches, " << without.read << " without";
    EXPECT_LT(with.peak - without.peak, kPeakSlack)
        << "held " << with.peak << " bytes at most with the switches, " << without.peak << " without";
}

std::string Script(const TempDir& dir, const std::string& name, const std::string& lines) {
    return "VORN_INPUT='" + dir.Write(name, lines) + "'";
}

}  // namespace

// The ordinary use the switches meet: a 1280 x 720 movie of 1.5 MB pictures
// (4.5 MiB a second, about 36 MiB in all) with its sound, shown looping.
// Eight seconds, blue for two, red to 5 s, green after; a tone in its first
// second and its fifth. Run once with the device lost and restored two
// seconds in, once started in full screen with F11 pressed there and twice
// more (a window, a maximised window, a window), each beside the same run
// without them: the runs read the same bytes and held the same memory
// within a few MiB, show the same frames after the switch and write the same
// sound.
TEST(DisplaySwitchGameRun, AnHdMovieThroughADisplaySwitchPlaysAsWithoutIt) {
    constexpr int kRate = 22050, kSeconds = 8, kFps = 3;
    const auto toneAt = [](double t) { return t < 1.0 || (t >= 4.0 && t < 5.0); };
    MovieLook look;
    look.noise = true;
    look.keyframeEvery = 1;
    const std::vector<uint8_t> clip = MovieWriter_Theora(
        1280, 720, kSeconds * kFps, kFps, 1,
        [](int f) { return f < 2 * kFps ? kBlue : f < 5 * kFps ? kRed : kGreen; },
        SoundWriter_Vorbis(ToneWhere(kRate, kSeconds, toneAt), 1, kRate, {}, 0.3f, kRate), look);
    ASSERT_GT(static_cast<int64_t>(clip.size()), 30 * kMiB);

    const struct Case {
        const char* what;
        bool fullScreen;
        const char* script;
    } cases[] = {
        {"the device lost and restored", false, "@120 lose-device\n"},
        {"F11 out of full screen, then twice in a window", true,
         "@120 key F11 down\n@121 key F11 up\n@180 key F11 down\n@181 key F11 up\n"
         "@240 key F11 down\n@241 key F11 up\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Measured runs[2];
        std::string sound[2];
        for (int with = 0; with < 2; ++with) {
            TempDir dir;
            const std::string root = dir.Path() + "/game/";
            ASSERT_TRUE(WriteMovieGame(root, {"Movie/hd_loop.ogv"}, 0));
            PutFile(root + "Data/Movie/hd_loop.ogv", clip);
            if (c.fullScreen) StartInFullScreen(dir);
            const std::string wav = dir.Path() + "/out.wav";
            runs[with] = PlayMeasured(dir, root, 420, "60,200,400",
                                      "VORN_AUDIO_OUT='" + wav + "' " + (with ? Script(dir, "input.txt", c.script) : ""));
            ASSERT_EQ(runs[with].status, 0) << TempDir::Read(dir.Path() + "/out.txt");
            EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt"))
                << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
            // Played on: blue, red, then green.
            EXPECT_TRUE(Near(FramePixel(dir, 60, 32, 132), kBlue)) << std::hex << FramePixel(dir, 60, 32, 132);
            EXPECT_TRUE(Near(FramePixel(dir, 200, 32, 132), kRed)) << std::hex << FramePixel(dir, 200, 32, 132);
            EXPECT_TRUE(Near(FramePixel(dir, 400, 32, 132), kGreen)) << std::hex << FramePixel(dir, 400, 32, 132);
            sound[with] = TempDir::Read(wav);
        }
        ExpectSameCost(runs[0], runs[1]);
        ExpectSameFramesFrom(runs[0], runs[1], 121);
        ASSERT_FALSE(sound[0].empty());
        EXPECT_TRUE(sound[0] == sound[1]) << "the sound differs";
    }
}

// Movies from every place a game keeps them, shown at once: a loose file, a
// member of Data.vorn (stored as it is, or compressed and so decoded whole
// when opened), the game's own copy in its write folder, a second spelling
// of the loose file's name (a movie of its own), and a movie past the
// largest image file (a hole after its pictures), which a read whole could
// not hold. Each but the compressed member is 24 MiB, most of it a stream
// the player has no decoder for. The game starts in full screen; the device
// is lost and restored, F11 pressed twice, and the device lost again. Beside
// the same run without them, it read and held the same within a few MiB and
// shows the same frames from the first switch on, every movie playing.
TEST(DisplaySwitchGameRun, MoviesFromEveryPlaceAGameKeepsThemPlayOnThroughSwitches) {
    const auto colour = [](int f) { return f < 2 ? kBlue : kRed; };
    const std::vector<uint8_t> big = MovieWriter_Theora(64, 64, 8, 2, 1, colour, MovieWriter_DataStream(size_t{24} << 20));
    const std::vector<uint8_t> packable =
        MovieWriter_Theora(64, 64, 8, 2, 1, colour, MovieWriter_DataStream(size_t{8} << 20));
    const std::vector<uint8_t> small = MovieWriter_Theora(64, 64, 8, 2, 1, colour);
    ASSERT_GT(big.size(), size_t{24} << 20);
    const std::vector<std::string> names = {
        "Movie/loose_loop.ogv",   "Movie/archived_loop.ogv", "Movie/written_loop.ogv",
        "Movie//loose_loop.ogv", "Movie/huge_loop.ogv",
    };
    constexpr int kStep = 100;
    const struct Case {
        const char* what;
        PackCompression compression;
        const std::vector<uint8_t>* member;
    } cases[] = {
        {"the member stored as it is", PackCompression::Raw, &big},
        {"the member compressed", PackCompression::Lz, &packable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Measured runs[2];
        for (int with = 0; with < 2; ++with) {
            TempDir dir;
            const std::string root = dir.Path() + "/game/";
            ASSERT_TRUE(WriteMovieGame(root, names, kStep));
            PutFile(root + "Data/Movie/loose_loop.ogv", big);
            PackOptions options = PlainPack_Options();
            options.compression = c.compression;
            std::vector<uint8_t> archive;
            std::string error;
            ASSERT_TRUE(Pack_BuildArchive({PackMember{"Movie/archived_loop.ogv", *c.member}}, options, archive, &error))
                << error;
            ASSERT_TRUE(Pack_WriteFile(root + "Data.vorn", archive, &error)) << error;
            PutFile(dir.Path() + "/Data/Movie/written_loop.ogv", big);
            PutFile(root + "Data/Movie/huge_loop.ogv", small);
            fs::resize_file(root + "Data/Movie/huge_loop.ogv", GFX_MAX_IMAGE_FILE_BYTES + (uint64_t{1} << 20));
            StartInFullScreen(dir);
            const std::string script = with ? Script(dir, "input.txt",
                                                     "@60 lose-device\n@90 key F11 down\n@91 key F11 up\n"
                                                     "@120 key F11 down\n@121 key F11 up\n@150 lose-device\n")
                                            : "";
            runs[with] = PlayMeasured(dir, root, 240, "30,170", script);
            ASSERT_EQ(runs[with].status, 0) << TempDir::Read(dir.Path() + "/out.txt");
            EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt"))
                << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
            for (size_t k = 0; k < names.size(); ++k) {
                SCOPED_TRACE(names[k]);
                const int x = kStep * static_cast<int>(k) + 32;
                EXPECT_TRUE(Near(FramePixel(dir, 30, x, 132), kBlue)) << std::hex << FramePixel(dir, 30, x, 132);
                EXPECT_TRUE(Near(FramePixel(dir, 170, x, 132), kRed)) << std::hex << FramePixel(dir, 170, x, 132);
            }
        }
        ExpectSameCost(runs[0], runs[1]);
        ExpectSameFramesFrom(runs[0], runs[1], 61);
    }
}
