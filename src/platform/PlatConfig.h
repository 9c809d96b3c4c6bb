#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Run-time switches taken from the environment (never from the command line,
// which belongs to the game):
//   VORN_HEADLESS=1          no display, virtual clock, scripted input
//   VORN_FRAMES=N            the pump reports quit after N presented frames
//   VORN_INPUT=FILE          scripted input keyed by frame number (headless)
//   VORN_DUMP=DIR            folder for PNG frame dumps (headless)
//   VORN_DUMP_FRAMES=LIST    frames to dump: "1,5,10-20" or "all"
//   VORN_TRANSCRIPT=FILE     headless transcript (message boxes, clipboard, frame hashes...)
//   VORN_SEED=N              fixed seed in place of the tick count
//   VORN_FIXED_TIME=Y-M-D H:M:S  local time pinned to this moment
//   VORN_WRITE_DIR=DIR       folder for everything the player writes (made when missing)
//   VORN_AUDIO_OUT=FILE.wav  the mixed sound, written as WAVE when no device plays it
//   VORN_MOVIE_WORK=FILE     the most movie work done in one frame (bytes, pages, packets...), kept up to date
//   VORN_IMAGE_MEMORY_MB=N   budget for decoded images in MiB (default 1024)
//   VORN_SOUND_MEMORY_MB=N   budget for sound and movie files held in memory, in MiB (default 1024)
//   VORN_WRITE_QUOTA_MB=N    what a game may write in one run, in MiB (default 1024)
//   VORN_MEMORY_MB=N         the memory ceiling of the whole player, in MiB (default: see MemoryCeiling.h)
//   VORN_RENDERER=software|accelerated  how the window is presented (default: chosen by the machine)
// Relative paths are taken from the folder the player was started from.
// How the window's picture is put on the screen: left to the machine (see
// RendererChoice.h), or as the user asked.
enum class PlatRenderer : uint8_t { Automatic, Software, Accelerated };

struct PlatFrameRange {
    int64_t first = 0;
    int64_t last = 0;
};

struct PlatConfig {
    bool headless = false;
    int64_t frames = -1;  // -1: no limit
    std::string inputPath;
    std::string dumpDir;
    bool dumpAll = false;
    std::vector<PlatFrameRange> dumpFrames;
    std::string transcriptPath;
    bool hasSeed = false;
    uint32_t seed = 0;
    bool hasFixedTime = false;
    std::tm fixedTime{};
    std::string writeDir;
    std::string audioOutPath;
    std::string movieWorkPath;
    int64_t imageBudgetBytes = int64_t{1024} << 20;
    int64_t soundBudgetBytes = int64_t{1024} << 20;
    int64_t writeQuotaBytes = int64_t{1024} << 20;
    int64_t memoryCeilingBytes = 0;  // 0: the machine's default
    PlatRenderer renderer = PlatRenderer::Automatic;

    bool WantsDump(int64_t frame) const;
};

// The configuration read from the environment at first use. `Plat_ConfigError`
// is empty when every variable was understood; otherwise KitSys_Init refuses to
// start and reports it.
const PlatConfig& Plat_Config();
const std::string& Plat_ConfigError();

// Reads the environment again (tests change variables between runs) and makes
// a missing write folder.
void Plat_ReloadConfig();

// The current folder when first asked (main asks before start-up changes it):
// the base of relative paths in the switches.
const std::string& Plat_LaunchDir();

// Parses one configuration from a lookup function; exposed for tests.
bool Plat_ParseConfig(const char* (*lookup)(const char* name), PlatConfig& out, std::string& error);
