/*
 * Reads the VORN_ environment switches into one process-wide PlatConfig, which is loaded on first
 * use and then kept. Plat_ParseConfig takes any lookup function and checks the variables one at a
 * time. It stops at the first bad one and leaves a message. Plat_ReloadConfig runs it against the
 * real environment and then makes the write folder; on any failure the shared config falls back to
 * defaults. Plat_LaunchDir fixes the base of relative paths when it is first called, so that call
 * must come before the current folder changes.
 */
#include "platform/PlatConfig.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/MemoryCeiling.h"

namespace {

PlatConfig g_Config;
std::string g_ConfigError;
// Set after every reload, failed or not, so Plat_Config reads the environment only once until
// Plat_ReloadConfig is called again.
bool g_ConfigLoaded = false;

bool Cfg_ParseInt(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    // strtoll turns "" into 0 with end at the terminator, so without this check an empty text
    // would pass as zero.
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be used: "12x" stops at 'x' and "5 " at the space, and both are refused.
    // A value past long long sets ERANGE. On failure out is left as it was.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool Cfg_ParseRanges(const std::string& text, PlatConfig& cfg) {
    if (text == "all") {
        cfg.dumpAll = true;
        return true;
    }
    size_t pos = 0;
    // Using <= lets the item after the last comma be read, so "1,2," ends with an empty item that
    // fails, as does "1,,2".
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(pos, comma - pos);
        // A leading dash, as in "-5", leaves an empty first half, so negative frames cannot be
        // given.
        const size_t dash = item.find('-');
        PlatFrameRange r;
        if (dash == std::string::npos) {
            if (!Cfg_ParseInt(item, 0, INT64_MAX, r.first)) return false;
            r.last = r.first;
        } else if (!Cfg_ParseInt(item.substr(0, dash), 0, INT64_MAX, r.first) ||
                   !Cfg_ParseInt(item.substr(dash + 1), 0, INT64_MAX, r.last) || r.last < r.first) {
            return false;
        }
        cfg.dumpFrames.push_back(r);
        pos = comma + 1;
    }
    return true;
}

bool Cfg_ParseTime(const std::string& text, std::tm& out) {
    int y, mo, d, h, mi, s;
    char tail;
    // A seventh conversion means text followed the seconds, so "2024-05-06 07:08:09x" returns 7
    // and is refused.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 60)
        return false;
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = 0;
    // timegm normalises the day of week and of year; the moment is taken as given.
    std::tm copy = t;
    // timegm reads the fields as UTC and normalises them in place. That is why the copy, not t, is
    // checked and returned.
    if (timegm(&copy) == static_cast<time_t>(-1)) return false;
    if (copy.tm_mday != d) return false;  // 31 February and the like
    // The stored moment is the normalised one, so a second of 60 rolls over: 12:00:60 is kept as
    // 12:01:00.
    out = copy;
    return true;
}

// Wraps getenv to match the lookup signature that Plat_ParseConfig takes.
const char* Cfg_GetEnv(const char* name) { return std::getenv(name); }

// Paths in the switches are the user's, typed in the folder the player was
// started from; start-up later moves the current folder to the program's.
std::string Cfg_FromLaunchDir(const std::string& path) {
    // An empty path stays empty, so an unset switch stays unset. With launch folder "/home/run",
    // "out/a.png" becomes "/home/run/out/a.png", and a base of "/" gets no second slash.
    if (path.empty() || path[0] == '/') return path;
    const std::string& base = Plat_LaunchDir();
    return base.empty() ? path : base + (base.back() == '/' ? "" : "/") + path;
}

// The write folder is made when it is missing, so every file the player
// writes has a place; one that cannot be made stops the start.
bool Cfg_PrepareWriteDir(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    // The error_code overloads turn file-system failures into messages instead of exceptions.
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        // Checked now: a folder that cannot take the saves would fail every
        // write later, one box at a time.
        if (::access(dir.c_str(), W_OK) == 0) return true;
        error = "VORN_WRITE_DIR names '" + dir + "', which cannot be written";
        return false;
    }
    if (fs::exists(dir, ec)) {
        error = "VORN_WRITE_DIR names '" + dir + "', which is not a folder";
        return false;
    }
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        error = "VORN_WRITE_DIR: the folder '" + dir + "' cannot be made (" +
                (ec ? ec.message() : std::string("unknown reason")) + ")";
        return false;
    }
    return true;
}

}  // namespace

// Ranges are inclusive at both ends: with {10,20}, frames 10 and 20 dump and 21 does not. Without
// a dump folder nothing dumps, even with dumpAll set.
bool PlatConfig::WantsDump(int64_t frame) const {
    if (dumpDir.empty()) return false;
    if (dumpAll) return true;
    for (const PlatFrameRange& r : dumpFrames)
        if (frame >= r.first && frame <= r.last) return true;
    return false;
}

bool Plat_ParseConfig(const char* (*lookup)(const char*), PlatConfig& cfg, std::string& error) {
    // Both outputs are reset first, so nothing from an earlier parse carries over. A failure
    // returns with cfg partly filled.
    cfg = PlatConfig();
    error.clear();
    auto get = [&](const char* name) -> std::string {
        // An unset variable and one set to the empty string are treated alike: both keep the
        // default.
        const char* v = lookup(name);
        return v ? std::string(v) : std::string();
    };
    const std::string headless = get("VORN_HEADLESS");
    if (!headless.empty()) {
        if (headless != "0" && headless != "1") {
            error = "VORN_HEADLESS must be 0 or 1, not '" + headless + "'";
            return false;
        }
        cfg.headless = headless == "1";
    }
    const std::string frames = get("VORN_FRAMES");
    // Zero is accepted. When the variable is unset, frames keeps -1.
    if (!frames.empty() && !Cfg_ParseInt(frames, 0, INT64_MAX, cfg.frames)) {
        error = "VORN_FRAMES must be a frame count, not '" + frames + "'";
        return false;
    }
    cfg.inputPath = Cfg_FromLaunchDir(get("VORN_INPUT"));
    cfg.dumpDir = Cfg_FromLaunchDir(get("VORN_DUMP"));
    const std::string dumpFrames = get("VORN_DUMP_FRAMES");
    if (!dumpFrames.empty() && !Cfg_ParseRanges(dumpFrames, cfg)) {
        error = "VORN_DUMP_FRAMES must be a list such as 1,5,10-20 or 'all', not '" + dumpFrames + "'";
        return false;
    }
    // The list is checked before the folder, so a badly formed list is reported as such even
    // without VORN_DUMP.
    if (cfg.dumpDir.empty() && !dumpFrames.empty()) {
        error = "VORN_DUMP_FRAMES needs VORN_DUMP (the folder for the pictures)";
        return false;
    }
    cfg.transcriptPath = Cfg_FromLaunchDir(get("VORN_TRANSCRIPT"));
    const std::string seed = get("VORN_SEED");
    if (!seed.empty()) {
        int64_t v = 0;
        // The upper bound is UINT32_MAX, so the cast below loses nothing.
        if (!Cfg_ParseInt(seed, 0, UINT32_MAX, v)) {
            error = "VORN_SEED must be a number 0..4294967295, not '" + seed + "'";
            return false;
        }
        cfg.hasSeed = true;
        cfg.seed = static_cast<uint32_t>(v);
    }
    const std::string fixed = get("VORN_FIXED_TIME");
    if (!fixed.empty()) {
        if (!Cfg_ParseTime(fixed, cfg.fixedTime)) {
            error = "VORN_FIXED_TIME must look like 2024-05-06 07:08:09, not '" + fixed + "'";
            return false;
        }
        cfg.hasFixedTime = true;
    }
    cfg.writeDir = Cfg_FromLaunchDir(get("VORN_WRITE_DIR"));
    cfg.audioOutPath = Cfg_FromLaunchDir(get("VORN_AUDIO_OUT"));
    cfg.movieWorkPath = Cfg_FromLaunchDir(get("VORN_MOVIE_WORK"));
    const std::string imageMemory = get("VORN_IMAGE_MEMORY_MB");
    if (!imageMemory.empty()) {
        int64_t mb = 0;
        // At most 1<<30 MiB, so mb << 20 is at most 2^50 and fits in int64. For example, 256 gives
        // 268435456 bytes.
        if (!Cfg_ParseInt(imageMemory, 1, int64_t{1} << 30, mb)) {
            error = "VORN_IMAGE_MEMORY_MB must be a size in MiB from 1, not '" + imageMemory + "'";
            return false;
        }
        cfg.imageBudgetBytes = mb << 20;
    }
    const std::string soundMemory = get("VORN_SOUND_MEMORY_MB");
    if (!soundMemory.empty()) {
        int64_t mb = 0;
        if (!Cfg_ParseInt(soundMemory, 1, int64_t{1} << 30, mb)) {
            error = "VORN_SOUND_MEMORY_MB must be a size in MiB from 1, not '" + soundMemory + "'";
            return false;
        }
        cfg.soundBudgetBytes = mb << 20;
    }
    const std::string writeQuota = get("VORN_WRITE_QUOTA_MB");
    if (!writeQuota.empty()) {
        int64_t mb = 0;
        if (!Cfg_ParseInt(writeQuota, 1, int64_t{1} << 20, mb)) {
            error = "VORN_WRITE_QUOTA_MB must be a size in MiB from 1 to 1048576, not '" + writeQuota + "'";
            return false;
        }
        cfg.writeQuotaBytes = mb << 20;
    }
    const std::string memory = get("VORN_MEMORY_MB");
    if (!memory.empty()) {
        int64_t mb = 0;
        // Below the least the libraries the player starts would fail their
        // own way, not through the ceiling's report.
        const int64_t least = Plat_LeastMemoryCeiling() >> 20;
        if (!Cfg_ParseInt(memory, least, int64_t{1} << 20, mb)) {
            error = "VORN_MEMORY_MB must be a size in MiB from " + std::to_string(least) +
                    " (the least the player starts with on this machine) to 1048576, not '" + memory + "'";
            return false;
        }
        cfg.memoryCeilingBytes = mb << 20;
    }
    const std::string renderer = get("VORN_RENDERER");
    // An unset or empty value leaves the renderer Automatic.
    if (renderer == "software") {
        cfg.renderer = PlatRenderer::Software;
    } else if (renderer == "accelerated") {
        cfg.renderer = PlatRenderer::Accelerated;
    } else if (!renderer.empty()) {
        error = "VORN_RENDERER must be software or accelerated, not '" + renderer + "'";
        return false;
    }
    return true;
}

const std::string& Plat_LaunchDir() {
    // Kept in a function-local static, so later changes of the current folder do not move it. If
    // getcwd fails, for example on a path longer than the buffer, the result is empty and paths
    // stay relative.
    static const std::string dir = [] {
        char buf[4096];
        return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
    }();
    return dir;
}

void Plat_ReloadConfig() {
    // The write folder is prepared only after a successful parse, and either failure leaves its
    // message in g_ConfigError.
    if (!Plat_ParseConfig(Cfg_GetEnv, g_Config, g_ConfigError) ||
        (!g_Config.writeDir.empty() && !Cfg_PrepareWriteDir(g_Config.writeDir, g_ConfigError))) {
        // Keep what the headless switch asked for, so a bad knob never opens a window in CI.
        const char* h = std::getenv("VORN_HEADLESS");
        g_Config = PlatConfig();
        // Any set value other than "0", even one the parser refused such as "yes", counts as
        // headless here.
        g_Config.headless = h && std::strcmp(h, "0") != 0;
    }
    g_ConfigLoaded = true;
}

const PlatConfig& Plat_Config() {
    if (!g_ConfigLoaded) Plat_ReloadConfig();
    return g_Config;
}

const std::string& Plat_ConfigError() {
    // Forces a first load, so the message matches the environment even when Plat_Config has not
    // yet been called.
    Plat_Config();
    return g_ConfigError;
}
