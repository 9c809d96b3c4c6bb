/*
 * Turns the program's arguments into CommandLineOptions, builds the help and version texts, and
 * derives the screen layout and update pacing from game settings. Parsing first copies up to
 * kMaxTokens arguments, each shortened by CutToken, and then walks only the first kExaminedTokens
 * of them. Keywords are matched against these cut copies, while folder names are read from the
 * uncut argument at the same index. The screen and pacing functions depend only on their
 * parameters and the SHELL_STANDARD_SIZES table.
 */
#include "shell/StartupOptions.h"

#include "platform/MemoryCeiling.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr size_t kMaxTokens = 50;
// The "-f" check looks at the kept tokens rather than the examined ones, so "-f" as the 40th token
// can still take the 41st as its folder.
constexpr size_t kExaminedTokens = 40;
constexpr size_t kMaxTokenBytes = 255;
constexpr const char* kVersion = "0.1.0";

std::string CutToken(const std::string& token) {
    if (token.size() <= kMaxTokenBytes) return token;
    // Steps back over UTF-8 continuation bytes so the cut lands on a lead byte. For example, if a
    // three-byte character fills bytes 254 to 256, token[255] is a continuation byte, cut moves to
    // 254, and 254 bytes are kept.
    size_t cut = kMaxTokenBytes;
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) --cut;
    return token.substr(0, cut);
}
}  // namespace

CommandLineOptions Shell_ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineOptions opt;
    std::vector<std::string> tokens;
    for (size_t i = 0; i < args.size() && i < kMaxTokens; ++i) tokens.push_back(CutToken(args[i]));
    const size_t examined = std::min(tokens.size(), kExaminedTokens);
    bool sawF = false, sawFolder = false;
    for (size_t i = 0; i < examined; ++i) {
        const std::string& t = tokens[i];
        // An empty token ends the scan, so every later token, even a keyword, is ignored.
        if (t.empty()) break;
        if (t == "Test_Of_Main") {
            opt.testPlay = 1;
        } else if (t == "Use_Debug_Window") {
            opt.debugWindow = 1;
        } else if (t == "-f") {
            // The folder must be a non-empty kept token; otherwise error is set and the scan
            // stops, leaving later tokens unread.
            if (i + 1 >= tokens.size() || tokens[i + 1].empty()) {
                opt.error = "-f";
                break;
            }
            // A folder is a path: any length the system takes, never cut.
            opt.dataDirName = args[i + 1] + "/";
            // Replaces a folder already taken as a plain argument: "A -f B" gives gameFolder "B"
            // and dataDirName "B/". A plain argument never changes dataDirName.
            opt.gameFolder = args[i + 1];
            sawF = true;
            ++i;
        } else if (t == "-h" || t == "--help") {
            opt.help = true;
        } else if (t == "--version") {
            opt.version = true;
        } else if (t.size() > 1 && t[0] == '-') {
            if (opt.unknownSwitch.empty()) opt.unknownSwitch = t;
        } else if (!sawF && !sawFolder) {
            opt.gameFolder = args[i];
            sawFolder = true;
        }
    }
    return opt;
}

std::string Shell_VersionText() { return std::string("vorn-player ") + kVersion + "\n"; }

std::string Shell_UsageText() {
    // The least memory ceiling is shifted right by 20 so it prints in MiB, and it is computed each
    // time the text is built.
    return "Usage: vorn-player [GAME_FOLDER] [-f GAME_FOLDER] [Test_Of_Main] [Use_Debug_Window]\n"
           "       vorn-player --help | --version\n"
           "\n"
           "GAME_FOLDER is the game's root (holding Data/ or the data archives) or its data\n"
           "folder (holding BasicData); relative to the current folder. Without one, the\n"
           "current folder is the root and Data/ the data folder.\n"
           "\n"
           "  -f GAME_FOLDER     the game folder (the same as naming it alone)\n"
           "  Test_Of_Main       test play: debug pages, checks and the kit log\n"
           "  Use_Debug_Window   open the debug window beside the game window\n"
           "  -h, --help         print this text\n"
           "  --version          print the player's version\n"
           "\n"
           "A game starts in full screen when its Game.ini (in its write folder) says\n"
           "WindowModeFlag=0; once F11 has been pressed, the player writes WindowModeFlag=1\n"
           "there when the game ends (a window at the next start).\n"
           "\n"
           "To quit, close the window or press Alt+F4, or press Ctrl+C in the terminal the\n"
           "player was started from: the game ends through its normal shutdown.\n"
           "\n"
           "Environment:\n"
           "  VORN_WRITE_DIR=DIR       folder for everything the game writes (default: the game's\n"
           "                           root, or $XDG_DATA_HOME/vorn-player/<game>-<hash>/, by\n"
           "                           default under ~/.local/share, when the root is not written)\n"
           "  VORN_HEADLESS=1          run without a window or sound, on a virtual clock\n"
           "  VORN_FRAMES=N            stop after N frames\n"
           "  VORN_INPUT=FILE          scripted input by frame number (headless)\n"
           "  VORN_DUMP=DIR            folder for PNG frame dumps (headless)\n"
           "  VORN_DUMP_FRAMES=LIST    frames to dump: \"1,5,10-20\" or \"all\"\n"
           "  VORN_TRANSCRIPT=FILE     record frames, message boxes, clipboard and the like (headless)\n"
           "  VORN_SEED=N              a fixed random seed\n"
           "  VORN_FIXED_TIME=Y-M-D H:M:S  the local time pinned to this moment\n"
           "  VORN_AUDIO_OUT=FILE.wav  write the mixed sound to a WAVE file when no device plays it\n"
           "  VORN_MOVIE_WORK=FILE     keep the most work movies did in one frame in FILE\n"
           "  VORN_IMAGE_MEMORY_MB=N   memory for all decoded images, in MiB (default 1024)\n"
           "  VORN_SOUND_MEMORY_MB=N   memory for all sound and movie files held, in MiB (default 1024)\n"
           "  VORN_WRITE_QUOTA_MB=N    what a game may write in one run, in MiB (default 1024)\n"
           "  VORN_MEMORY_MB=N         memory for the whole player, in MiB (default 4096, or half\n"
           "                           the machine's memory where that is less); at least " +
           std::to_string(Plat_LeastMemoryCeiling() >> 20) +
           "\n"
           "                           here: 128 MiB, and one thread stack (usually 8 MiB) for each\n"
           "                           processor up to 32 and for twelve more threads\n"
           "  VORN_NO_THREADS=1        start no thread of the player's own, as on a machine that\n"
           "                           gives none: the caller does the work or fails it\n"
           "  VORN_CA_FILE=FILE        extra trusted certificates (PEM) for HTTPS transfers\n"
           "  VORN_SOUNDFONT=FILE      the General MIDI SoundFont to play MIDI music with; without\n"
           "                           it, the game's own .sf2/.sf3 (first in Data.vorn, then in\n"
           "                           Data/, then in the game's folder), else the system's\n"
           "                           (/usr/share/sounds/sf2, /usr/share/sounds/sf3)\n"
           "  VORN_RENDERER=software|accelerated  present the window without GL, or through GL\n"
           "                           (default: GL only with a GPU and a display that can use it)\n";
}

ScreenSetup Shell_ComputeScreen(int tileOption, int width, int height, int snapOption) {
    ScreenSetup s;
    if (tileOption == 48 || tileOption == 40 || tileOption == 32 || tileOption == 16) s.tileSize = tileOption;
    if (snapOption >= 1) {
        int best = 0;
        long long bestSum = -1;
        for (int i = 0; i < static_cast<int>(std::size(SHELL_STANDARD_SIZES)); ++i) {
            const long long sum = std::llabs(static_cast<long long>(width) - SHELL_STANDARD_SIZES[i].width) +
                                  std::llabs(static_cast<long long>(height) - SHELL_STANDARD_SIZES[i].height);
            // Distance is the sum of the width and height gaps, and the strict less-than keeps the
            // earlier of equally near sizes. For 900x500 the gap is 66 to 854x480 and 72 to
            // 848x480, so it snaps to 854x480.
            if (bestSum < 0 || sum < bestSum) {
                bestSum = sum;
                best = i;
            }
        }
        width = SHELL_STANDARD_SIZES[best].width;
        height = SHELL_STANDARD_SIZES[best].height;
    }
    // Only an exact 320x240 is doubled, giving 640x480; without snapping, 321x240 stays at scale
    // 1.
    s.scale = width == 320 && height == 240 ? 2 : 1;
    s.width = width * s.scale;
    s.height = height * s.scale;
    return s;
}

// Integer division after clamping: 30 gives 2, 45 gives 1, 0 or less gives 60, and above 60 gives
// 1.
int Shell_FramesPerUpdate(int frameRate) { return 60 / std::clamp(frameRate, 1, 60); }
