#include "platform/midi/KitMidi.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/mman.h>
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
    std::shared_ptr<Snd_MemoryTicket> heldCharge;  // its bytes, when held in memory
    // The SoundFont, open as long as the synthesiser: it reads samples from
    // it whenever a preset needs them.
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

// Opens a SoundFont the user or the system names, following links (their
// names often are links), only a regular file, never waiting on a FIFO. A
// descriptor, or -1.
int OpenNamedSoundFont(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// fluidsynth reads the SoundFont at load and again whenever a preset needs
// its samples (then from the mixer's thread). It gets the descriptor opened
// and checked here, by a name that only our own loader knows: a path through
// the descriptor of a regular file, so no file anywhere answers it. A font
// that our loader cannot load is then offered to the library's other
// loaders under that name, and they find nothing to open and say nothing.
std::atomic<int> g_FontFd{-1};
const char kFontPrefix[] = "/proc/self/fd/";
const char kFontSuffix[] = "/soundfont";

std::string FontName(int fd) { return kFontPrefix + std::to_string(fd) + kFontSuffix; }

struct FontReader {
    int fd;
    int64_t pos = 0;
};

void* FontOpen(const char* name) {
    const int fd = g_FontFd.load();
    if (fd < 0 || !name || FontName(fd) != name) return nullptr;
    return new FontReader{fd};
}

int FontRead(void* buf, fluid_long_long_t count, void* handle) {
    auto* r = static_cast<FontReader*>(handle);
    auto* p = static_cast<uint8_t*>(buf);
    while (count > 0) {
        const ssize_t n = ::pread(r->fd, p, size_t(count), off_t(r->pos));
        if (n <= 0) return FLUID_FAILED;
        p += n;
        r->pos += n;
        count -= n;
    }
    return FLUID_OK;
}

int FontSeek(void* handle, fluid_long_long_t offset, int origin) {
    auto* r = static_cast<FontReader*>(handle);
    int64_t base = 0;
    if (origin == SEEK_CUR) {
        base = r->pos;
    } else if (origin == SEEK_END) {
        struct stat st {};
        if (::fstat(r->fd, &st) != 0) return FLUID_FAILED;
        base = st.st_size;
    } else if (origin != SEEK_SET) {
        return FLUID_FAILED;
    }
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) return FLUID_FAILED;
    r->pos = base + offset;
    return FLUID_OK;
}

fluid_long_long_t FontTell(void* handle) { return static_cast<FontReader*>(handle)->pos; }

int FontClose(void* handle) {
    delete static_cast<FontReader*>(handle);
    return FLUID_OK;
}

// Opens the synthesiser on the SoundFont open at `fd` (taken over). A game's
// font (`charged`) is measured and charged to the sound budget first, with
// `held` (memory the font's bytes take, when they were read into memory).
int OpenOnFont(int fd, const std::string& shown, bool charged, std::shared_ptr<Snd_MemoryTicket> held,
               std::string* error) {
    if (g_Midi) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, QuietLog, nullptr);
    auto m = std::make_unique<MidiPlayer>();
    m->settings = new_fluid_settings();
    auto fail = [&](int code, const std::string& why) {
        if (error) *error = why;
        if (fd >= 0) ::close(fd);
        g_FontFd.store(-1);
        if (m->synth) delete_fluid_synth(m->synth);
        if (m->settings) delete_fluid_settings(m->settings);
        return code;
    };
    if (!m->settings) return fail(-1, "the synthesiser's settings could not be made");
    fluid_settings_setnum(m->settings, "synth.sample-rate", KitSound_GetMixRate());
    fluid_settings_setnum(m->settings, "synth.gain", MIDI_SYNTH_GAIN);
    fluid_settings_setint(m->settings, "synth.cpu-cores", 1);
    fluid_settings_setstr(m->settings, "player.timing-source", "sample");
    fluid_settings_setint(m->settings, "player.reset-synth", 1);
    // Samples are read as the presets that play need them, never the whole
    // font at once, and never locked in memory (allowed to the superuser).
    fluid_settings_setint(m->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(m->settings, "synth.lock-memory", 0);
    const std::string cannot = "the SoundFont \"" + shown + "\" could not be loaded";
    if (fd < 0) return fail(-1, cannot);
    if (charged) {
        // A game's SoundFont is the game's data: its samples are charged to
        // the sound budget before the synthesiser reads any of them.
        int64_t tables = 0;
        const int64_t measured = SoundFont_SampleBytes(fd, &tables);
        if (measured == SOUNDFONT_REFUSED_SAMPLE)
            return fail(-1, cannot + " (a compressed sample's Vorbis setup header declares codebooks past any encoder's)");
        if (measured < 0) return fail(-1, cannot + " (it is no SoundFont)");
        // The decoder's tables of one compressed sample come on top (an
        // encoder's take under a MiB: the report names them past that).
        const int64_t bytes = measured > SOUNDFONT_PAST_ANY_BUDGET - tables ? SOUNDFONT_PAST_ANY_BUDGET : measured + tables;
        const bool bigTables = tables >= (1 << 20);
        m->fontCharge = Snd_TakeMemory(bytes);
        if (!m->fontCharge)
            return fail(KITMIDI_OVER_BUDGET, "the SoundFont \"" + shown + "\" needs " +
                                                 std::to_string(((bigTables ? bytes : measured) + (1 << 20) - 1) >> 20) +
                                                 (bigTables ? " MiB for its samples and their decoding tables"
                                                            : " MiB for its samples") +
                                                 ", past the memory budget for sounds (" +
                                                 std::to_string(Snd_MemoryBudget() >> 20) + " MiB, VORN_SOUND_MEMORY_MB)");
    }
    m->heldCharge = std::move(held);
    m->synth = new_fluid_synth(m->settings);
    if (!m->synth) return fail(-1, cannot);
    fluid_sfloader_t* loader = new_fluid_defsfloader(m->settings);
    if (!loader) return fail(-1, cannot);
    fluid_sfloader_set_callbacks(loader, FontOpen, FontRead, FontSeek, FontTell, FontClose);
    fluid_synth_add_sfloader(m->synth, loader);  // asked first; the synthesiser frees it
    g_FontFd.store(fd);
    if (fluid_synth_sfload(m->synth, FontName(fd).c_str(), 1) == FLUID_FAILED) return fail(-1, cannot);
    m->fontFd = fd;
    PinAllChannelPresets(m->synth);
    g_Midi = m.release();
    KitSound_SetExtraSource(MixMidi, g_Midi);
    return 0;
}

}  // namespace

std::string KitMidi_FindSoundFont() {
    std::error_code ec;
    if (const char* env = std::getenv("VORN_SOUNDFONT"); env && *env) {
        if (std::filesystem::is_regular_file(env, ec)) return env;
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

int KitMidi_Open(const std::string& soundFontPath, std::string* error) {
    if (g_Midi) return 0;
    return OpenOnFont(soundFontPath.empty() ? -1 : OpenNamedSoundFont(soundFontPath), soundFontPath, false, nullptr,
                      error);
}

int KitMidi_OpenGameFont(std::FILE* file, const std::string& shown, std::string* error) {
    int fd = -1;
    if (file) {
        struct stat st {};
        if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode)) fd = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 0);
        std::fclose(file);
    }
    if (g_Midi) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    return OpenOnFont(fd, shown, true, nullptr, error);
}

int KitMidi_OpenGameFontFrom(uint64_t size, const std::function<bool(void*, size_t)>& read, const std::string& shown,
                             std::string* error) {
    if (g_Midi) return 0;
    // The font's bytes are held in memory of our own for as long as the
    // synthesiser reads them: charged with its samples, before any is read.
    std::shared_ptr<Snd_MemoryTicket> held =
        size <= uint64_t(INT64_MAX) ? Snd_TakeMemory(int64_t(size)) : nullptr;
    if (!held) {
        if (error)
            *error = "the SoundFont \"" + shown + "\" needs " + std::to_string((size + (1 << 20) - 1) >> 20) +
                     " MiB to be held in memory, past the memory budget for sounds (" +
                     std::to_string(Snd_MemoryBudget() >> 20) + " MiB, VORN_SOUND_MEMORY_MB)";
        return KITMIDI_OVER_BUDGET;
    }
    const std::string cannot = "the SoundFont \"" + shown + "\" could not be loaded";
    const int fd = ::memfd_create("vorn-soundfont", MFD_CLOEXEC);
    if (fd < 0) {
        if (error) *error = cannot;
        return -1;
    }
    std::vector<uint8_t> block(size_t{1} << 20);
    for (uint64_t done = 0; done < size;) {
        const size_t n = size_t(std::min<uint64_t>(block.size(), size - done));
        bool ok = read(block.data(), n);
        for (size_t w = 0; ok && w < n;) {
            const ssize_t r = ::write(fd, block.data() + w, n - w);
            if (r <= 0) ok = false;
            else w += size_t(r);
        }
        if (!ok) {
            ::close(fd);
            if (error) *error = cannot + " (it could not be read)";
            return -1;
        }
        done += n;
    }
    return OpenOnFont(fd, shown, true, std::move(held), error);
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
    g_FontFd.store(-1);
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
