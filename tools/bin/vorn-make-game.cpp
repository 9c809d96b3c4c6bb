#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "writer/DataFileSeal.h"
#include "writer/EventWriter.h"
#include "writer/GameFolderWriter.h"
#include "writer/MovieFrameWriter.h"

// Writes a minimal game folder for whole-program runs:
//   vorn-make-game FOLDER [FRAME_RATE] [--no-common-events] [--restart-script] [--csv-import NAME] [--force]
// FOLDER must be new or empty unless --force is given.
// --restart-script: a parallel common event restarts the program at once
// (command 10001, sub-code 14).
// --csv-import NAME: a parallel common event reads the CSV file NAME (in the
// game folder) into the first 20 rows of the system database's BGM list,
// every frame (command 251).
// --midi: the game uses MIDI, so the player loads its MIDI synthesiser and a
// SoundFont at start.
// --movies N: N looping movies of 1920 x 1080, 30 frames a second, about
// 4.4 MiB a second (Movie/clip1_loop.ogv and on), shown at once in a grid of
// quarters of the screen from the first frame, to see what movies cost a game;
// --movie-size WxH makes them of another size (sides of 16 to 1920, the rate
// in step with the pixels).
// --timed-movie SECONDS: one movie of that length (1920 x 1080 or
// --movie-size, 30 frames a second, a keyframe every 64, about 5 MiB a second
// at 1080p) whose top eighth tells each picture's frame in black and white
// bars (MovieWriter_ReadTimeCode), shown once from the first frame across the
// screen's width at its top (Movie/timed.ogv), so that a run can read off the
// screen how far its picture lags its clock.
// --movie-seek MS: the timed movie is shown three seconds in instead, and
// sought to MS in the command after its show, so that test play's title
// tells what the frame that shows and seeks a movie costs the game's events.
namespace {

constexpr const char* kUsage =
    "usage: vorn-make-game FOLDER [FRAME_RATE] [--no-common-events] [--restart-script] [--csv-import NAME] [--midi]\n"
    "                      [--movies N | --timed-movie SECONDS [--movie-seek MS]] [--movie-size WxH] [--force]\n"
    "Writes a minimal game folder (a blank map) into FOLDER, which must be new or empty.\n"
    "  FRAME_RATE          1..60 (default 60)\n"
    "  --no-common-events  leave out BasicData/CommonEvent.dat\n"
    "  --restart-script    a parallel common event restarts the program at once\n"
    "  --csv-import NAME   a parallel common event imports the CSV file NAME every frame\n"
    "  --midi              the game uses MIDI (the player loads its synthesiser at start)\n"
    "  --movies N          N looping 1080p30 movies (1..4), shown in a grid from the first frame\n"
    "  --timed-movie S     one 1080p30 movie of S seconds (1..60) whose pictures tell their frame, shown once\n"
    "  --movie-seek MS     the timed movie shown three seconds in and sought to MS at once\n"
    "  --movie-size WxH    the movies' size instead (16..1920 x 16..1080)\n"
    "  --force             write into FOLDER even when it holds files (a game's are replaced)\n";

int Usage(bool asked) {
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

bool ParseRate(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 60) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int rate = 60;
    bool rateGiven = false;
    bool commonEvents = true;
    bool restart = false;
    bool force = false;
    bool midi = false;
    int movies = 0, movieW = 1920, movieH = 1080, timedSeconds = 0, seekMs = -1;
    std::string csv;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return Usage(true);
        if (std::strcmp(a, "--no-common-events") == 0) {
            commonEvents = false;
        } else if (std::strcmp(a, "--restart-script") == 0) {
            restart = true;
        } else if (std::strcmp(a, "--force") == 0) {
            force = true;
        } else if (std::strcmp(a, "--midi") == 0) {
            midi = true;
        } else if (std::strcmp(a, "--movies") == 0 && i + 1 < argc) {
            movies = std::atoi(argv[++i]);
            if (movies < 1 || movies > 4) {
                std::fprintf(stderr, "vorn-make-game: --movies takes 1 to 4\n");
                return Usage(false);
            }
        } else if (std::strcmp(a, "--timed-movie") == 0 && i + 1 < argc) {
            timedSeconds = std::atoi(argv[++i]);
            if (timedSeconds < 1 || timedSeconds > 60) {
                std::fprintf(stderr, "vorn-make-game: --timed-movie takes 1 to 60 seconds\n");
                return Usage(false);
            }
        } else if (std::strcmp(a, "--movie-seek") == 0 && i + 1 < argc) {
            seekMs = std::atoi(argv[++i]);
            if (seekMs < 0) {
                std::fprintf(stderr, "vorn-make-game: --movie-seek takes milliseconds from 0\n");
                return Usage(false);
            }
        } else if (std::strcmp(a, "--movie-size") == 0 && i + 1 < argc) {
            char x = 0;
            if (std::sscanf(argv[++i], "%d%c%d", &movieW, &x, &movieH) != 3 || x != 'x' || movieW < 16 ||
                movieW > 1920 || movieH < 16 || movieH > 1080) {
                std::fprintf(stderr, "vorn-make-game: --movie-size takes WxH, 16..1920 x 16..1080\n");
                return Usage(false);
            }
        } else if (std::strcmp(a, "--csv-import") == 0 && i + 1 < argc) {
            csv = argv[++i];
        } else if (a[0] == '-' || a[0] == '\0') {
            std::fprintf(stderr, "vorn-make-game: unknown option '%s'\n", a);
            return Usage(false);
        } else if (folder.empty()) {
            folder = a;
        } else if (!rateGiven && ParseRate(a, &rate)) {
            rateGiven = true;
        } else {
            std::fprintf(stderr, "vorn-make-game: unexpected argument '%s'\n", a);
            return Usage(false);
        }
    }
    if (folder.empty()) return Usage(false);
    if (!force && Writer_FolderIsTaken(folder)) {
        std::fprintf(stderr, "vorn-make-game: %s already holds files; give --force to write over them\n",
                     folder.c_str());
        return 1;
    }
    if (folder.back() != '/') folder += '/';
    GameFolderPlan plan = Writer_DefaultGameFolder(rate);
    plan.commonEvents = commonEvents;
    if (midi) plan.gameDat.options[3] = 1;
    if (restart) {
        EventCommand cmd;
        cmd.intArgs = {10001, 14};
        plan.parallelScript = {cmd};
    }
    if (!csv.empty()) {
        // Type 1 (the BGM list) of the system database (selector 1), from row
        // 0, 20 rows, operation 0 (import).
        EventCommand cmd;
        cmd.intArgs = {251, 1, 0, 0, 1 << 8, 20};
        cmd.stringArgs = {csv};
        plan.parallelScript.push_back(cmd);
    }
    if (seekMs >= 0 && timedSeconds == 0) {
        std::fprintf(stderr, "vorn-make-game: --movie-seek goes with --timed-movie\n");
        return Usage(false);
    }
    if (movies > 0 && timedSeconds > 0) {
        std::fprintf(stderr, "vorn-make-game: --movies and --timed-movie do not go together\n");
        return Usage(false);
    }
    std::vector<uint8_t> movie;
    if (timedSeconds > 0) {
        movie = MovieWriter_FilmLike(movieW, movieH, 30 * timedSeconds, 64, true);
        if (movie.empty()) {
            std::fprintf(stderr, "vorn-make-game: the movie encoder refused the movie\n");
            return 1;
        }
        if (seekMs >= 0) plan.parallelScript.push_back(Writer_MakeCommand({180, 180}));
        plan.parallelScript.push_back(Writer_MakeCommand(
            {150, 0, 1, 0, 1, 1, 1, 255, 0, 0, 64000 / movieW, 0, 0, 0x646464, 0}, {"Movie/timed.ogv"}));
        // The picture's movie sought (effect 19 of picture 1).
        if (seekMs >= 0) plan.parallelScript.push_back(Writer_MakeCommand({290, 19 << 4, 0, 1, 1, seekMs}));
        plan.parallelScript.push_back(Writer_MakeCommand({180, 100000}));
    }
    if (movies > 0) {
        movie = MovieWriter_FilmLike(movieW, movieH, 120);  // four seconds
        if (movie.empty()) {
            std::fprintf(stderr, "vorn-make-game: the movie encoder refused the movie\n");
            return 1;
        }
        // Each a picture of its own, at most 300 pixels wide, in the screen's
        // quarters; then the script waits, so the movies are shown once.
        const int zoom = std::min(100, 30000 / movieW);
        for (int k = 0; k < movies; ++k)
            plan.parallelScript.push_back(Writer_MakeCommand(
                {150, 0, k + 1, 0, 1, 1, 1, 255, 8 + (k % 2) * 320, 60 + (k / 2) * 240, zoom, 0, 0, 0x646464, 0},
                {"Movie/clip" + std::to_string(k + 1) + "_loop.ogv"}));
        plan.parallelScript.push_back(Writer_MakeCommand({180, 100000}));
    }
    if (!Writer_WriteGameFolder(folder, plan)) {
        std::fprintf(stderr, "vorn-make-game: could not write %s\n", folder.c_str());
        return 1;
    }
    if (timedSeconds > 0 && !Writer_WriteFile(folder + "Movie/timed.ogv", movie)) {
        std::fprintf(stderr, "vorn-make-game: could not write %sMovie/timed.ogv\n", folder.c_str());
        return 1;
    }
    for (int k = 0; k < movies; ++k) {
        const std::string path = folder + "Movie/clip" + std::to_string(k + 1) + "_loop.ogv";
        if (!Writer_WriteFile(path, movie)) {
            std::fprintf(stderr, "vorn-make-game: could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
