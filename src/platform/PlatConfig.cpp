#include "platform/PlatConfig.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

PlatConfig g_Config;
std::string g_ConfigError;
bool g_ConfigLoaded = false;

bool Cfg_ParseInt(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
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
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(pos, comma - pos);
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
    if (timegm(&copy) == static_cast<time_t>(-1)) return false;
    if (copy.tm_mday != d) return false;  // 31 February and the like
    out = copy;
    return true;
}

const char* Cfg_GetEnv(const char* name) { return std::getenv(name); }

}  // namespace

bool PlatConfig::WantsDump(int64_t frame) const {
    if (dumpDir.empty()) return false;
    if (dumpAll) return true;
    for (const PlatFrameRange& r : dumpFrames)
        if (frame >= r.first && frame <= r.last) return true;
    return false;
}

bool Plat_ParseConfig(const char* (*lookup)(const char*), PlatConfig& cfg, std::string& error) {
    cfg = PlatConfig();
    error.clear();
    auto get = [&](const char* name) -> std::string {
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
    if (!frames.empty() && !Cfg_ParseInt(frames, 0, INT64_MAX, cfg.frames)) {
        error = "VORN_FRAMES must be a frame count, not '" + frames + "'";
        return false;
    }
    cfg.inputPath = get("VORN_INPUT");
    cfg.dumpDir = get("VORN_DUMP");
    const std::string dumpFrames = get("VORN_DUMP_FRAMES");
    if (!dumpFrames.empty() && !Cfg_ParseRanges(dumpFrames, cfg)) {
        error = "VORN_DUMP_FRAMES must be a list such as 1,5,10-20 or 'all', not '" + dumpFrames + "'";
        return false;
    }
    if (cfg.dumpDir.empty() && !dumpFrames.empty()) {
        error = "VORN_DUMP_FRAMES needs VORN_DUMP (the folder for the pictures)";
        return false;
    }
    cfg.transcriptPath = get("VORN_TRANSCRIPT");
    const std::string seed = get("VORN_SEED");
    if (!seed.empty()) {
        int64_t v = 0;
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
    cfg.writeDir = get("VORN_WRITE_DIR");
    cfg.audioOutPath = get("VORN_AUDIO_OUT");
    return true;
}

void Plat_ReloadConfig() {
    if (!Plat_ParseConfig(Cfg_GetEnv, g_Config, g_ConfigError)) {
        // Keep what the headless switch asked for, so a bad knob never opens a window in CI.
        const char* h = std::getenv("VORN_HEADLESS");
        g_Config = PlatConfig();
        g_Config.headless = h && std::strcmp(h, "0") != 0;
    }
    g_ConfigLoaded = true;
}

const PlatConfig& Plat_Config() {
    if (!g_ConfigLoaded) Plat_ReloadConfig();
    return g_Config;
}

const std::string& Plat_ConfigError() {
    Plat_Config();
    return g_ConfigError;
}
