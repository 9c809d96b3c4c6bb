#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/KitTime.h"
#include "platform/PlatConfig.h"
#include "platform/audio/SoundMixer.h"

namespace {

// Frames mixed per step of the clock pull (on the stack, so no allocation).
constexpr int PULL_CHUNK = 1024;
// A stalled window run without a device drops time beyond this backlog.
constexpr int64_t MAX_BACKLOG_FRAMES = 2 * SND_MIX_RATE;

struct Snd_Device {
    bool started = false;
    SDL_AudioDeviceID device = 0;
    bool audioSubsystem = false;
    bool clockPull = false;
    int64_t startUs = 0;
    int64_t pulled = 0;  // frames the clock pull has mixed since the start
    FILE* wav = nullptr;
    uint64_t wavBytes = 0;
    bool inCatchUp = false;
};

Snd_Device& Device() {
    static Snd_Device d;
    return d;
}

void Wav_Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Wav_WriteHeader(FILE* f, uint64_t dataBytes) {
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0};
    Wav_Put32(h + 4, 36 + data);
    Wav_Put32(h + 24, SND_MIX_RATE);
    Wav_Put32(h + 28, SND_MIX_RATE * 4);
    h[32] = 4;
    h[34] = 16;
    std::memcpy(h + 36, "data", 4);
    Wav_Put32(h + 40, data);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
}

void Wav_Append(Snd_Device& d, const float* mix, int frames) {
    if (!d.wav) return;
    int16_t buf[PULL_CHUNK * 2];
    for (int i = 0; i < frames * 2; ++i) {
        const int s = static_cast<int>(std::lrint(mix[i] * 32767.0f));
        const int16_t v = static_cast<int16_t>(std::clamp(s, -32768, 32767));
        const uint16_t u = static_cast<uint16_t>(v);
        reinterpret_cast<uint8_t*>(buf)[2 * i] = static_cast<uint8_t>(u & 0xFF);
        reinterpret_cast<uint8_t*>(buf)[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    d.wavBytes += std::fwrite(buf, 1, static_cast<size_t>(frames) * 4, d.wav);
}

void SDLCALL Snd_Callback(void*, Uint8* stream, int len) {
    Snd_Mixer& m = Snd_TheMixer();
    const int frames = len / static_cast<int>(sizeof(float) * 2);
    std::lock_guard<std::mutex> g(m.lock);
    m.Render(reinterpret_cast<float*>(stream), frames);
}

// ALSA prints its own errors to stderr ("ALSA lib ... cannot find card"), many
// lines for one missing sound card, before the player can say what that means.
// Its printing is turned off for the whole process; the player's one notice
// below says it instead. ALSA is looked up at run time (SDL loads it the same
// way), so a system without it needs nothing here.
void Snd_AlsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}

void Snd_QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(Snd_AlsaSaysNothing);
    // The library stays loaded: the handler must outlive every ALSA call.
}

bool Snd_OpenDevice(Snd_Device& d, std::string& why) {
    Snd_QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    d.audioSubsystem = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) {
        why = "no audio driver";
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = SND_MIX_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Snd_Callback;
    d.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (d.device == 0) {
        why = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(d.device, 0);
    return true;
}

}  // namespace

void Plat_SoundStart() {
    Snd_Device& d = Device();
    if (d.started) return;
    d = Snd_Device();
    d.started = true;
    const PlatConfig& cfg = Plat_Config();
    if (cfg.headless) {
        d.clockPull = true;
    } else {
        std::string why;
        if (!Snd_OpenDevice(d, why)) {
            std::fprintf(stderr, "vorn-player: no audio device (%s); the game runs without sound\n", why.c_str());
            if (d.audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            d.audioSubsystem = false;
            d.clockPull = true;
        }
    }
    d.startUs = KitTime_GetMicroseconds();
    if (d.clockPull && !cfg.audioOutPath.empty()) {
        d.wav = std::fopen(cfg.audioOutPath.c_str(), "wb");
        if (d.wav) Wav_WriteHeader(d.wav, 0);
        else std::fprintf(stderr, "vorn-player: cannot write %s\n", cfg.audioOutPath.c_str());
    }
}

void Plat_SoundCatchUp() {
    Snd_Device& d = Device();
    if (!d.started || !d.clockPull || d.inCatchUp) return;
    d.inCatchUp = true;
    const int64_t elapsed = KitTime_GetMicroseconds() - d.startUs;
    const int64_t target = elapsed <= 0 ? 0 : static_cast<int64_t>(static_cast<__int128>(elapsed) * SND_MIX_RATE / 1000000);
    if (!Plat_IsVirtualClock() && target - d.pulled > MAX_BACKLOG_FRAMES) d.pulled = target - MAX_BACKLOG_FRAMES;
    float mix[PULL_CHUNK * 2];
    Snd_Mixer& m = Snd_TheMixer();
    if (!d.wav) {
        // Nothing to hear and nothing to write: silence needs no mixing.
        std::lock_guard<std::mutex> g(m.lock);
        bool busy = m.extra != nullptr;
        for (const auto& [handle, v] : m.voices) busy = busy || v->playing;
        if (!busy) d.pulled = target;
    }
    while (d.pulled < target) {
        const int n = static_cast<int>(std::min<int64_t>(PULL_CHUNK, target - d.pulled));
        {
            std::lock_guard<std::mutex> g(m.lock);
            m.Render(mix, n);
        }
        Wav_Append(d, mix, n);
        d.pulled += n;
    }
    d.inCatchUp = false;
}

void Plat_SoundEnd() {
    Snd_Device& d = Device();
    if (!d.started) return;
    Plat_SoundCatchUp();
    if (d.device != 0) SDL_CloseAudioDevice(d.device);
    if (d.audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (d.wav) {
        Wav_WriteHeader(d.wav, d.wavBytes);
        std::fclose(d.wav);
    }
    d = Snd_Device();
    KitSound_DeleteAll(0);
}
