#include "platform/midi/KitMidi.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <climits>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/SafeFile.h"
#include "platform/audio/KitSound.h"
#include "platform/audio/SoundData.h"
#include "platform/midi/SmfFile.h"
#include "platform/midi/SoundFontSize.h"

namespace {

constexpr int MIDI_DRUM_CHANNEL = 9;
constexpr int MIDI_SCRATCH_FRAMES = 1024;
// The synthesiser's own gain: General MIDI SoundFonts are quiet at its default.
constexpr double MIDI_SYNTH_GAIN = 0.5;
// Events the synthesiser takes per mixed block of at most MIDI_SCRATCH_FRAMES:
// far above any real song, it keeps a flood of notes at one tick from stalling
// the mixer. Past it only note releases still pass, so nothing hangs on.
constexpr int MIDI_EVENTS_PER_BLOCK = 2048;
// The synthesiser's player takes at most this many tracks; a file of more it
// cannot load, and it would try again at every loop.
constexpr int MIDI_MAX_TRACKS = 127;
// Work per file: a file with more events than this, or with more than this
// many events per millisecond of its length, is registered but plays silence
// (the looped player walks every event once a pass).
constexpr int64_t MIDI_MAX_EVENTS = 1 << 20;
constexpr int64_t MIDI_MAX_EVENTS_PER_MS = 100;
// A registered file is copied and parsed again by the synthesiser's player;
// real songs are a few hundred kilobytes.
constexpr size_t MIDI_MAX_FILE_BYTES = size_t{16} << 20;

// A registered file. Entries that register the same bytes share one copy,
// charged once to the sound memory budget.
struct MidiFile {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::shared_ptr<Snd_MemoryTicket> charge;
    SmfInfo info;
};

struct MidiPlayer {
    std::mutex lock;  // main thread controls; the mixer only tries it
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::map<int, MidiFile> list;
    std::atomic<float> gain{1.0f};
    std::atomic<int> keyShift{0};
    bool paused = false;
    int playingId = 0;
    std::shared_ptr<Snd_MemoryTicket> fontCharge;  // a game's SoundFont's samples
    // The SoundFont, open as long as the synthesiser: it reads samples from
    // the file by this descriptor's name whenever a preset needs them.
    int fontFd = -1;
    bool silent = false;  // playing a file the synthesiser is not given: nothing sounds
    int blockEvents = 0;  // events handed on within the block being mixed
    double tempo = 1.0;
    const SmfInfo* playingInfo = nullptr;
    float left[MIDI_SCRATCH_FRAMES];
    float right[MIDI_SCRATCH_FRAMES];
};

MidiPlayer* g_Midi = nullptr;

// Every channel silent and its controllers back to their defaults, so that no
// note outlives a stop, a pause, a seek or a new play.
void SilenceAll(fluid_synth_t* synth) {
    int channels = fluid_synth_count_midi_channels(synth);
    for (int ch = 0; ch < channels; ++ch) {
        fluid_synth_all_sounds_off(synth, ch);
        fluid_synth_cc(synth, ch, 121, 0);  // reset all controllers
        fluid_synth_cc(synth, ch, 123, 0);  // all notes off
    }
}

// Samples are loaded as presets are selected, and the synthesiser would let
// a preset's samples go when its channel changes program or is reset, which
// it may do while a voice it has just silenced still reads them. So every
// preset a channel has held stays pinned until the synthesiser goes: what
// that holds is at most the whole font, which is what a game's font is
// charged.
void PinChannelPreset(fluid_synth_t* synth, int channel) {
    int font = 0, bank = 0, program = 0;
    if (fluid_synth_get_program(synth, channel, &font, &bank, &program) == FLUID_OK)
        fluid_synth_pin_preset(synth, font, bank, program);
}

void PinAllChannelPresets(fluid_synth_t* synth) {
    const int channels = fluid_synth_count_midi_channels(synth);
    for (int ch = 0; ch < channels; ++ch) PinChannelPreset(synth, ch);
}

// The player hands every event here instead of to the synthesiser: notes of
// every channel but the drums are moved by the key shift.
int PlaybackEvent(void* data, fluid_midi_event_t* event) {
    MidiPlayer* m = static_cast<MidiPlayer*>(data);
    int type = fluid_midi_event_get_type(event);
    if (++m->blockEvents > MIDI_EVENTS_PER_BLOCK) {
        // Releases cost at most one pass over the voices each and keep every
        // note that did start from hanging on.
        const bool release = type == 0x80 || (type == 0x90 && fluid_midi_event_get_velocity(event) == 0);
        if (!release) return FLUID_OK;
    }
    int channel = fluid_midi_event_get_channel(event);
    int shift = m->keyShift.load(std::memory_order_relaxed);
    if ((type == 0x90 || type == 0x80) && shift != 0 && channel != MIDI_DRUM_CHANNEL) {
        int key = fluid_midi_event_get_key(event) + shift;
        if (key < 0 || key > 127) return FLUID_OK;  // moved off the keyboard: the note and its release both drop
        int velocity = fluid_midi_event_get_velocity(event);
        if (type == 0x90 && velocity > 0) return fluid_synth_noteon(m->synth, channel, key, velocity);
        return fluid_synth_noteoff(m->synth, channel, key);
    }
    const int handled = fluid_synth_handle_midi_event(m->synth, event);
    if (type == 0xC0) PinChannelPreset(m->synth, channel);
    return handled;
}

// On the audio thread, under the mixer's lock: never waits for the main thread.
void MixMidi(float* out, int frames, int /*rate*/, void* user) {
    MidiPlayer* m = static_cast<MidiPlayer*>(user);
    std::unique_lock<std::mutex> g(m->lock, std::try_to_lock);
    if (!g.owns_lock() || m->paused || !m->player) return;
    if (fluid_player_get_status(m->player) != FLUID_PLAYER_PLAYING) return;
    float gain = m->gain.load(std::memory_order_relaxed);
    while (frames > 0) {
        int n = std::min(frames, MIDI_SCRATCH_FRAMES);
        m->blockEvents = 0;
        fluid_synth_write_float(m->synth, n, m->left, 0, 1, m->right, 0, 1);
        for (int i = 0; i < n; ++i) {
            out[2 * i] += m->left[i] * gain;
            out[2 * i + 1] += m->right[i] * gain;
        }
        out += 2 * n;
        frames -= n;
    }
}

void DropPlayer(MidiPlayer* m) {
    if (m->player) {
        fluid_player_stop(m->player);
        delete_fluid_player(m->player);
        m->player = nullptr;
    }
    SilenceAll(m->synth);
    m->paused = false;
    m->silent = false;
    m->playingId = 0;
    m->playingInfo = nullptr;
}

void QuietLog(int, const char*, void*) {}

// Whether the synthesiser's player may be given the file. An empty song (no
// tick, or no millisecond at its tempo) would be restarted without end inside
// one mixed block, and so would a file of more tracks than the player takes.
bool Playable(const SmfInfo& info) {
    if (info.totalTicks <= 0 || info.trackCount > MIDI_MAX_TRACKS || info.eventCount > MIDI_MAX_EVENTS) return false;
    const int64_t ms = info.LengthMs();
    return ms > 0 && info.eventCount / ms <= MIDI_MAX_EVENTS_PER_MS;
}

}  // namespace

namespace {

// The game folder the SoundFont was looked for in: a SoundFont found there is
// a game's file and opens without following any link.
std::string& SoundFontGameFolder() {
    static std::string folder;
    return folder;
}

// Opens the SoundFont for reading before fluidsynth sees it: a game's own
// through the no-link reader, any other (the user's, the system's, whose
// names are often links) following links; either way only a regular file,
// and never waiting on a FIFO. A descriptor, or -1.
int OpenSoundFont(const std::string& path) {
    const std::string& game = SoundFontGameFolder();
    const size_t slash = path.find_last_of('/');
    if (!game.empty() && slash != std::string::npos && path.compare(0, slash + 1, game) == 0) {
        SafeFileError e = SAFE_OK;
        std::FILE* f = SafeFile_OpenRead(game, path.substr(slash + 1), &e);
        if (!f) return -1;
        const int fd = ::fcntl(::fileno(f), F_DUPFD_CLOEXEC, 0);
        std::fclose(f);
        return fd;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string KitMidi_FindSoundFont(const std::string& gameFolder) {
    std::error_code ec;
    auto isFile = [&ec](const std::filesystem::path& p) { return std::filesystem::is_regular_file(p, ec); };
    SoundFontGameFolder().clear();
    if (const char* env = std::getenv("VORN_SOUNDFONT"); env && *env) {
        if (isFile(env)) return env;
    }
    if (!gameFolder.empty()) {
        std::vector<std::string> found;
        for (std::filesystem::directory_iterator it(gameFolder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // A link in the game's folder is never followed.
            std::error_code kindError;
            if ((ext == ".sf2" || ext == ".sf3") && std::filesystem::is_regular_file(it->symlink_status(kindError)))
                found.push_back(it->path().filename().string());
        }
        std::sort(found.begin(), found.end());
        if (!found.empty()) {
            std::string folder = gameFolder;
            if (folder.back() != '/') folder += '/';
            SoundFontGameFolder() = folder;
            return folder + found.front();
        }
    }
    return KitMidi_SystemSoundFont();
}

std::string KitMidi_SystemSoundFont() {
    std::error_code ec;
    for (const char* p : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                          "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"}) {
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return "";
}

bool KitMidi_IsGameSoundFont(const std::string& path) {
    const std::string& game = SoundFontGameFolder();
    const size_t slash = path.find_last_of('/');
    return !game.empty() && slash != std::string::npos && slash + 1 == game.size() && path.compare(0, slash + 1, game) == 0;
}

int KitMidi_Open(const std::string& soundFontPath, std::string* error) {
    if (g_Midi) return 0;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, QuietLog, nullptr);
    auto m = std::make_unique<MidiPlayer>();
    m->settings = new_fluid_settings();
    if (!m->settings) {
        if (error) *error = "the synthesiser's settings could not be made";
        return -1;
    }
    fluid_settings_setnum(m->settings, "synth.sample-rate", KitSound_GetMixRate());
    fluid_settings_setnum(m->settings, "synth.gain", MIDI_SYNTH_GAIN);
    fluid_settings_setint(m->settings, "synth.cpu-cores", 1);
    fluid_settings_setstr(m->settings, "player.timing-source", "sample");
    fluid_settings_setint(m->settings, "player.reset-synth", 1);
    // Samples are read as the presets that play need them, never the whole
    // font at once, and never locked in memory (allowed to the superuser).
    fluid_settings_setint(m->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(m->settings, "synth.lock-memory", 0);
    // fluidsynth opens a file by name, at load and again whenever a preset
    // needs samples: it gets the one already opened and checked, through its
    // descriptor's name, which stays open with the synthesiser.
    const int fd = soundFontPath.empty() ? -1 : OpenSoundFont(soundFontPath);
    auto fail = [&](int code, const std::string& why) {
        if (error) *error = why;
        if (fd >= 0) ::close(fd);
        if (m->synth) delete_fluid_synth(m->synth);
        delete_fluid_settings(m->settings);
        return code;
    };
    const std::string cannot = "the SoundFont \"" + soundFontPath + "\" could not be loaded";
    if (fd >= 0 && KitMidi_IsGameSoundFont(soundFontPath)) {
        // A game's SoundFont is the game's data: its samples are charged to
        // the sound budget before the synthesiser reads any of them.
        const int64_t bytes = SoundFont_SampleBytes(fd);
        if (bytes < 0) return fail(-1, cannot + " (it is no SoundFont)");
        m->fontCharge = Snd_TakeMemory(bytes);
        if (!m->fontCharge)
            return fail(KITMIDI_OVER_BUDGET, "the SoundFont \"" + soundFontPath + "\" needs " +
                                                 std::to_string((bytes + (1 << 20) - 1) >> 20) +
                                                 " MiB for its samples, past the memory budget for sounds (" +
                                                 std::to_string(Snd_MemoryBudget() >> 20) + " MiB, VORN_SOUND_MEMORY_MB)");
    }
    m->synth = new_fluid_synth(m->settings);
    const std::string opened = fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string();
    const bool loaded = m->synth && fd >= 0 && fluid_synth_sfload(m->synth, opened.c_str(), 1) != FLUID_FAILED;
    if (!loaded) return fail(-1, cannot);
    m->fontFd = fd;
    PinAllChannelPresets(m->synth);
    g_Midi = m.release();
    KitSound_SetExtraSource(MixMidi, g_Midi);
    return 0;
}

bool KitMidi_IsOpen() { return g_Midi != nullptr; }

void KitMidi_Close() {
    if (!g_Midi) return;
    KitSound_SetExtraSource(nullptr, nullptr);  // the mixer is out of our callback once this returns
    {
        std::lock_guard<std::mutex> g(g_Midi->lock);
        DropPlayer(g_Midi);
    }
    delete_fluid_synth(g_Midi->synth);
    delete_fluid_settings(g_Midi->settings);
    if (g_Midi->fontFd >= 0) ::close(g_Midi->fontFd);
    delete g_Midi;
    g_Midi = nullptr;
}

int KitMidi_AddListFromMemory(const void* image, size_t size, int id, std::string* error) {
    if (!g_Midi) return -1;
    MidiFile file;
    std::string why;
    if (size > MIDI_MAX_FILE_BYTES) {
        if (error) *error = "file larger than 16 MiB";
        return -1;
    }
    if (!image) {
        if (error) *error = "no data";
        return -1;
    }
    const uint8_t* p = static_cast<const uint8_t*>(image);
    {
        // The same file under another entry (a game that names one song for
        // many) shares that entry's copy and charge.
        std::lock_guard<std::mutex> g(g_Midi->lock);
        for (const auto& [otherId, other] : g_Midi->list) {
            if (other.bytes->size() != size || std::memcmp(other.bytes->data(), p, size) != 0) continue;
            MidiFile same = other;
            if (g_Midi->playingId == id) DropPlayer(g_Midi);
            g_Midi->list[id] = std::move(same);
            return 0;
        }
    }
    if (!Smf_Parse(p, size, file.info, why)) {
        if (error) *error = why.empty() ? "no data" : why;
        return -1;
    }
    file.charge = Snd_TakeMemory(static_cast<int64_t>(size));
    if (!file.charge) {
        if (error) *error = "over the memory budget for sounds";
        return -1;
    }
    file.bytes = std::make_shared<const std::vector<uint8_t>>(p, p + size);
    std::lock_guard<std::mutex> g(g_Midi->lock);
    if (g_Midi->playingId == id) DropPlayer(g_Midi);  // the player holds the old file's info
    g_Midi->list[id] = std::move(file);
    return 0;
}

int KitMidi_DeleteListItem(int id) {
    if (!g_Midi) return -1;
    std::lock_guard<std::mutex> g(g_Midi->lock);
    if (g_Midi->playingId == id) DropPlayer(g_Midi);
    return g_Midi->list.erase(id) ? 0 : -1;
}

int KitMidi_ClearList() {
    if (!g_Midi) return -1;
    std::lock_guard<std::mutex> g(g_Midi->lock);
    DropPlayer(g_Midi);
    g_Midi->list.clear();
    return 0;
}

int KitMidi_Play(int id, int64_t startMs, int keyShift) {
    if (!g_Midi) return -1;
    MidiPlayer* m = g_Midi;
    std::lock_guard<std::mutex> g(m->lock);
    DropPlayer(m);
    auto it = m->list.find(id);
    if (it == m->list.end()) return -1;
    const MidiFile& file = it->second;
    if (!Playable(file.info)) {
        m->silent = true;
        m->playingId = id;
        m->playingInfo = &file.info;
        return 0;
    }
    m->player = new_fluid_player(m->synth);
    if (!m->player) return -1;
    if (fluid_player_add_mem(m->player, file.bytes->data(), file.bytes->size()) != FLUID_OK) {
        DropPlayer(m);
        return -1;
    }
    fluid_player_set_playback_callback(m->player, PlaybackEvent, m);
    fluid_player_set_loop(m->player, -1);
    fluid_player_set_tempo(m->player, FLUID_PLAYER_TEMPO_INTERNAL, m->tempo);
    m->keyShift.store(std::clamp(keyShift, -24, 24), std::memory_order_relaxed);
    if (fluid_player_play(m->player) != FLUID_OK) {
        DropPlayer(m);
        return -1;
    }
    int64_t tick = file.info.MsToTicks(startMs);
    if (tick > 0 && tick < file.info.totalTicks) {
        // The player reads the file at its first step and refuses a seek before
        // that: one short step (its sound dropped), then the seek, whose notes
        // are silenced.
        m->blockEvents = 0;
        fluid_synth_write_float(m->synth, 64, m->left, 0, 1, m->right, 0, 1);
        fluid_player_seek(m->player, int(std::min<int64_t>(tick, INT_MAX)));
        SilenceAll(m->synth);
    }
    m->playingId = id;
    m->playingInfo = &file.info;
    return 0;
}

int KitMidi_Stop() {
    if (!g_Midi) return -1;
    std::lock_guard<std::mutex> g(g_Midi->lock);
    DropPlayer(g_Midi);
    return 0;
}

int KitMidi_Pause() {
    if (!g_Midi) return -1;
    std::lock_guard<std::mutex> g(g_Midi->lock);
    if (!g_Midi->player && !g_Midi->silent) return -1;
    g_Midi->paused = true;
    SilenceAll(g_Midi->synth);
    return 0;
}

int KitMidi_Restart() {
    if (!g_Midi) return -1;
    std::lock_guard<std::mutex> g(g_Midi->lock);
    if (!g_Midi->player && !g_Midi->silent) return -1;
    g_Midi->paused = false;
    return 0;
}

int KitMidi_SetMasterVolume(int volume) {
    if (!g_Midi) return -1;
    int v = std::clamp(volume, -127, 0);
    g_Midi->gain.store(float(v + 127) / 127.0f, std::memory_order_relaxed);
    return 0;
}

int KitMidi_SetMasterTempo(float tempo) {
    if (!g_Midi) return -1;
    double t = tempo > 0.001f ? std::min(double(tempo), 1000.0) : 0.001;  // NaN lands on the minimum too
    std::lock_guard<std::mutex> g(g_Midi->lock);
    g_Midi->tempo = t;
    if (g_Midi->player) fluid_player_set_tempo(g_Midi->player, FLUID_PLAYER_TEMPO_INTERNAL, t);
    return 0;
}

int KitMidi_GetPlayerStatus(void* record, int size) {
    if (!record || size < int(sizeof(KitMidiPlayerStatus))) return -1;
    KitMidiPlayerStatus s;
    if (g_Midi) {
        std::lock_guard<std::mutex> g(g_Midi->lock);
        if ((g_Midi->player || g_Midi->silent) && g_Midi->playingInfo) {
            s.state = g_Midi->paused ? KITMIDI_PAUSED : KITMIDI_PLAYING;
            int64_t tick = g_Midi->player ? std::max(0, fluid_player_get_current_tick(g_Midi->player)) : 0;
            // Looped: the tick counts on from the top of the file at each pass.
            if (g_Midi->playingInfo->totalTicks > 0) tick %= g_Midi->playingInfo->totalTicks + 1;
            s.tick = int32_t(tick);
            s.timeMs = int32_t(std::min<int64_t>(g_Midi->playingInfo->TicksToMs(tick), INT32_MAX));
            s.listId = g_Midi->playingId;
            s.keyShift = g_Midi->keyShift.load();
        }
    }
    std::memcpy(record, &s, sizeof s);
    return 0;
}

int KitMidi_GetSmfInformation(void* record, int size, int id) {
    if (!record || size < int(sizeof(KitMidiSmfInformation)) || !g_Midi) return -1;
    std::lock_guard<std::mutex> g(g_Midi->lock);
    auto it = g_Midi->list.find(id);
    if (it == g_Midi->list.end()) return -1;
    const SmfInfo& info = it->second.info;
    KitMidiSmfInformation r;
    r.totalTicks = int32_t(std::min<int64_t>(info.totalTicks, INT32_MAX));
    r.lengthMs = int32_t(std::min<int64_t>(info.LengthMs(), INT32_MAX));
    r.division = info.division;
    r.format = info.format;
    r.trackCount = info.trackCount;
    r.firstTempo = int32_t(info.tempo.empty() ? 500000 : info.tempo.front().usPerQuarter);
    std::memcpy(record, &r, sizeof r);
    return 0;
}
