/*
 * Keeps every sound as a voice in one process-wide mixer, keyed by handles that put
 * KITSOUND_HANDLE_TAG over a counter that never hands an id out twice. Loaders turn a file image
 * into Snd_Data under the memory budget of sounds, give streamed sounds their own decoder, and
 * pass the voice to AddVoice. The KitSound_ calls then reach it under the mixer's lock through
 * WithVoice. Plat_SoundPull renders the playing voices and an optional extra source into clamped
 * stereo floats, while a feed lets a producer push PCM into a ring that a voice reads as it plays,
 * with silence for frames not yet pushed.
 */
#include "platform/audio/KitSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/OggPages.h"
#include "platform/audio/SoundMixer.h"
#include "platform/graphics/GraphStore.h"

namespace {

// Read by each load: data type 0 makes Snd_Load decode the sound, and option 0 makes it ask for
// the file's loop area.
int g_CreateOption = 0;
int g_CreateDataType = 0;

// Ids count up from the mixer's nextId and are never reused; once the counter reaches this,
// AddVoice answers -1 from then on.
constexpr int SND_ID_LIMIT = 0x0FFFFFFF;
// Find and KitSound_Delete reject any handle whose bits under this mask are not
// KITSOUND_HANDLE_TAG, whatever the map holds.
constexpr int SND_TAG_MASK = 0x70000000;
constexpr int SND_MIN_FREQUENCY = 100;
constexpr int SND_MAX_FREQUENCY = 200000;

Snd_Voice* Find(Snd_Mixer& m, int handle) {
    if ((handle & SND_TAG_MASK) != KITSOUND_HANDLE_TAG) return nullptr;
    auto it = m.voices.find(handle);
    return it == m.voices.end() ? nullptr : it->second.get();
}

// A linear gain of 0 or more, set through Plat_SoundSetLinearGain, wins over the volume; a
// negative one leaves the gain to the volume and the mixer's curve.
float GainOf(const Snd_Voice& v, int curve) {
    return v.linearGain >= 0.0f ? v.linearGain : KitSound_VolumeToGain(v.volume, curve);
}

// The gain is worked out before the voice goes into the map, so Render never meets a voice without
// one; on -1 the voice is freed with its unique_ptr.
int AddVoice(std::unique_ptr<Snd_Voice> v) {
    Snd_Mixer& m = Snd_TheMixer();
    std::lock_guard<std::mutex> g(m.lock);
    if (m.nextId >= SND_ID_LIMIT) return -1;
    const int handle = KITSOUND_HANDLE_TAG | m.nextId++;
    v->gain = GainOf(*v, m.curve);
    m.voices.emplace(handle, std::move(v));
    return handle;
}

int64_t MsToFrames(int64_t ms, int rate) {
    // Saturates rather than overflowing on absurd times.
    if (ms <= 0) return 0;
    // Guards ms * rate against overflow; below the bound, 1500 ms at 44100 Hz gives 1500 * 44100 /
    // 1000 = 66150 frames.
    if (ms > INT64_MAX / rate) return INT64_MAX;
    return ms * rate / 1000;
}

int64_t FramesToMs(int64_t frames, int rate) {
    if (frames <= 0 || rate <= 0) return 0;
    // The 128-bit product keeps large counts exact: a feed voice claims 2^60 frames, and 2^60 *
    // 1000 is past INT64_MAX.
    return static_cast<int64_t>(static_cast<__int128>(frames) * 1000 / rate);
}

// Runs body on the voice of a handle under the lock; -1 for a bad handle.
template <typename F>
auto WithVoice(int handle, F body) -> decltype(body(std::declval<Snd_Voice&>())) {
    // Plat_SoundCatchUp runs before the lock is taken. A missing voice answers -1, converted to
    // whatever type body returns.
    Plat_SoundCatchUp();
    Snd_Mixer& m = Snd_TheMixer();
    std::lock_guard<std::mutex> g(m.lock);
    Snd_Voice* v = Find(m, handle);
    if (!v) return -1;
    return body(*v);
}

}  // namespace

Snd_Mixer& Snd_TheMixer() {
    static Snd_Mixer mixer;
    return mixer;
}

void Snd_Mixer::Render(float* out, int frames) {
    // out is interleaved stereo, frames * 2 floats, cleared first because each voice adds into it.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    for (auto& [handle, v] : voices)
        if (v->playing) v->Mix(out, frames, SND_MIX_RATE);
    if (extra) extra(out, frames, SND_MIX_RATE, extraUser);
    // Sums of voices can pass full scale; each sample is clamped to -1..1 only after the extra
    // source has added its part.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    mixedFrames += frames;
}

int KitSound_SetCreateOption(int option) {
    g_CreateOption = option;
    return 0;
}

int KitSound_SetCreateDataType(int type) {
    g_CreateDataType = type;
    return 0;
}

namespace {

// `refused`: set when the bytes are no sound (not when memory runs out).
int Snd_Load(std::vector<uint8_t>&& bytes, bool decode, bool wantLoopArea, bool* refused = nullptr) {
    bool noSound = false;
    if (!refused) refused = &noSound;
    *refused = false;
    // No bytes counts as no sound, so refused is set, unlike a memory failure.
    if (bytes.empty()) {
        *refused = true;
        return -1;
    }
    // The image counts while the sound is built; then what it keeps does.
    auto building = Snd_TakeMemory(static_cast<int64_t>(bytes.size()));
    // When the budget cannot take the image, the load fails with refused left false.
    if (!building) return -1;
    // The decoders are handed an Ogg file's pages alone (OggPages.h): what
    // lies between and after them would cost their page searches the
    // square of its length.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0 && !OggPages_Keep(bytes)) {
        *refused = true;
        return -1;
    }
    auto image = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    auto data = std::make_shared<Snd_Data>();
    std::string why;
    bool outOfMemory = false;
    // A build that fails for memory leaves refused false; any other failure sets it.
    if (!Snd_Build(std::move(image), decode, wantLoopArea, *data, why, &outOfMemory)) {
        *refused = !outOfMemory;
        return -1;
    }
    // What stays is the decoded PCM plus the image when the data keeps it; the build charge is
    // dropped first, so the two are never counted at once.
    const int64_t kept = static_cast<int64_t>(data->pcm.size() * sizeof(int16_t)) +
                         (data->image ? static_cast<int64_t>(data->image->size()) : 0);
    building.reset();
    data->ticket = Snd_TakeMemory(kept);
    if (!data->ticket) return -1;
    auto v = std::make_unique<Snd_Voice>();
    v->data = data;
    v->frequency = data->rate;
    // A streamed sound decodes while it plays, so each voice needs a decoder of its own; when one
    // cannot be opened, no handle is made.
    if (data->Streamed()) {
        v->decoder = data->OpenDecoder();
        if (!v->decoder) return -1;
    }
    // A loop area read from the file becomes the voice's starting loop area; the loop setters may
    // change it later.
    if (data->fileLoopStart >= 0) {
        v->loopStart = data->fileLoopStart;
        v->loopEnd = data->fileLoopEnd;
    }
    Plat_SoundCatchUp();
    return AddVoice(std::move(v));
}

}  // namespace

namespace {

std::vector<uint8_t> CopyOf(const void* image, size_t size) {
    // A null image yields no bytes, which Snd_Load refuses.
    if (!image) return {};
    const uint8_t* p = static_cast<const uint8_t*>(image);
    return std::vector<uint8_t>(p, p + size);
}

}  // namespace

int KitSound_LoadFromMemory(const void* image, size_t size, int, int) {
    // Both int arguments are ignored; decoding and the loop area follow the create settings.
    return Snd_Load(CopyOf(image, size), g_CreateDataType == 0, g_CreateOption == 0);
}

int KitSound_LoadFromImage(std::vector<uint8_t>&& image, int, int, bool* refused) {
    return Snd_Load(std::move(image), g_CreateDataType == 0, g_CreateOption == 0, refused);
}

int KitSound_CreateDataType() { return g_CreateDataType; }

// Streams never decode ahead and never look for a loop area, whatever the create settings.
int Plat_SoundLoadStream(const uint8_t* image, size_t size) { return Snd_Load(CopyOf(image, size), false, false); }

int Plat_SoundLoadStream(std::vector<uint8_t>&& image) { return Snd_Load(std::move(image), false, false); }

int Plat_SoundSetLinearGain(int handle, float gain) {
    return WithVoice(handle, [&](Snd_Voice& v) {
        // After this, GainOf keeps returning the linear gain, so later volume or curve changes
        // leave this voice's gain alone.
        v.linearGain = std::clamp(gain, 0.0f, 1.0f);
        v.gain = v.linearGain;
        return 0;
    });
}

int Snd_Feed::Push(int64_t start, const int16_t* frames, int n) {
    // first is the frame number at the ring's head and wanted is the next frame the voice will
    // read; held frames behind wanted are dropped before anything is added.
    if (count > 0 && first < wanted) {  // frames the voice has gone past
        const int drop = static_cast<int>(std::min<int64_t>(count, wanted - first));
        head = (head + drop) % capacity;
        count -= drop;
        first += drop;
    }
    int used = 0;
    // Pushed frames the voice has already passed are counted as taken without being stored.
    if (start < wanted) {
        used = static_cast<int>(std::min<int64_t>(n, wanted - start));
        start += used;
    }
    if (used == n) return n;
    // The ring holds only consecutive frames: a push that does not follow the held ones throws
    // them away and restarts the ring at start.
    if (count > 0 && start != Next()) count = 0;  // not what follows: start again from here
    if (count == 0) {
        head = 0;
        first = start;
    }
    // Only what fits is taken, and the return tells the producer how many frames were consumed:
    // with capacity 100, 90 held and 20 pushed, 10 are taken and 10 is returned.
    const int take = std::min(n - used, capacity - count);
    const size_t ch = static_cast<size_t>(channels);
    for (int i = 0; i < take;) {
        const int at = (head + count) % capacity;
        const int run = std::min(take - i, capacity - at);
        std::memcpy(ring.data() + static_cast<size_t>(at) * ch, frames + static_cast<size_t>(used + i) * ch,
                    static_cast<size_t>(run) * ch * sizeof(int16_t));
        count += run;
        i += run;
    }
    return used + take;
}

int Snd_Feed::Read(int16_t* out, int n) {
    const size_t ch = static_cast<size_t>(channels);
    if (count > 0 && first < wanted) {
        const int drop = static_cast<int>(std::min<int64_t>(count, wanted - first));
        head = (head + drop) % capacity;
        count -= drop;
        first += drop;
    }
    // An ended feed with nothing held answers 0, its end of track.
    if (count == 0 && ended) return 0;
    int done = 0;
    if (count == 0 || first > wanted) {  // not pushed yet: silence up to what is
        // Frames not pushed yet read as silence: with wanted 100, first 130 and n 64, 30 silent
        // frames come first, then the ring.
        done = count == 0 ? n : static_cast<int>(std::min<int64_t>(n, first - wanted));
        std::memset(out, 0, static_cast<size_t>(done) * ch * sizeof(int16_t));
    }
    while (done < n && count > 0) {
        const int run = std::min({n - done, count, capacity - head});
        std::memcpy(out + static_cast<size_t>(done) * ch, ring.data() + static_cast<size_t>(head) * ch,
                    static_cast<size_t>(run) * ch * sizeof(int16_t));
        head = (head + run) % capacity;
        count -= run;
        first += run;
        done += run;
    }
    // While the feed has not ended, a short ring is padded with silence so the voice's clock keeps
    // moving.
    if (done < n && !ended) {
        std::memset(out + static_cast<size_t>(done) * ch, 0, static_cast<size_t>(n - done) * ch * sizeof(int16_t));
        done = n;
    }
    // wanted moves past the silence too, so frames pushed later for those places are dropped.
    wanted += done;
    return done;
}

namespace {

// The length a fed voice claims: its track's is not known while it plays.
constexpr int64_t SND_FEED_FRAMES = int64_t{1} << 60;

// The voice's side of a feed.
class FeedDecoder : public Snd_Decoder {
public:
    explicit FeedDecoder(std::shared_ptr<Snd_Feed> feed) : feed_(std::move(feed)) {}
    int Read(int16_t* out, int frames) override { return feed_->Read(out, frames); }
    // A seek only moves wanted; the next Push or Read drops the held frames or restarts the ring
    // to match.
    bool Seek(int64_t frame) override {
        feed_->wanted = frame;
        return true;
    }
    Snd_Feed& Feed() { return *feed_; }

private:
    std::shared_ptr<Snd_Feed> feed_;
};

}  // namespace

int Plat_SoundOpenFeed(std::shared_ptr<Snd_Feed> feed, int rate) {
    // Only mono or stereo feeds at a rate within the mixer's range are opened; nothing is charged
    // to the memory budget.
    if (!feed || rate < SND_MIN_RATE || rate > SND_MAX_RATE || (feed->channels != 1 && feed->channels != 2))
        return -1;
    auto data = std::make_shared<Snd_Data>();
    data->format = Snd_Format::Vorbis;
    data->rate = rate;
    data->channels = feed->channels;
    data->frames = SND_FEED_FRAMES;
    data->image = std::make_shared<const std::vector<uint8_t>>();  // nothing kept: a duplicate cannot open
    auto v = std::make_unique<Snd_Voice>();
    v->data = std::move(data);
    v->frequency = rate;
    v->decoder = std::make_unique<FeedDecoder>(std::move(feed));
    Plat_SoundCatchUp();
    return AddVoice(std::move(v));
}

int Plat_SoundFeedSeek(int handle, int64_t frame) {
    return WithVoice(handle, [&](Snd_Voice& v) {
        auto* fed = dynamic_cast<FeedDecoder*>(v.decoder.get());
        if (!fed) return -1;
        // The read-ahead is discarded and wanted follows v.Position() after the move, so the
        // producer's next pushes land where the voice reads.
        v.SetPosition(frame);
        v.chunkLen = 0;  // what the voice read ahead belongs to the old place
        v.decoderPos = -1;
        fed->Feed().wanted = v.Position();
        return 0;
    });
}

int KitSound_LoadFile(const std::string& path, int bufferCount) {
    std::vector<uint8_t> bytes;
    // An unreadable or empty file gives -1; KitSound_LoadFromImage is handed -1 as its other int.
    if (!Gfx_ReadFile(path, bytes) || bytes.empty()) return -1;
    return KitSound_LoadFromImage(std::move(bytes), bufferCount, -1);
}

int KitSound_Duplicate(int handle, int) {
    std::unique_ptr<Snd_Voice> copy;
    {
        Snd_Mixer& m = Snd_TheMixer();
        std::lock_guard<std::mutex> g(m.lock);
        Snd_Voice* src = Find(m, handle);
        if (!src) return -1;
        copy = std::make_unique<Snd_Voice>();
        // The copy shares the source's data and takes its volume, frequency and loop area; play
        // state, looping and linear gain are not copied, so AddVoice sets its gain from volume and
        // curve.
        copy->data = src->data;
        copy->volume = src->volume;
        copy->frequency = src->frequency;
        copy->loopStart = src->loopStart;
        copy->loopEnd = src->loopEnd;
    }
    // Opening a stream decoder parses headers: done outside the lock.
    if (copy->data->Streamed()) {
        copy->decoder = copy->data->OpenDecoder();
        if (!copy->decoder) return -1;
    }
    return AddVoice(std::move(copy));
}

int KitSound_Play(int handle, int playType, int fromTop) {
    return WithVoice(handle, [&](Snd_Voice& v) {
        v.looping = playType == KITSOUND_PLAY_LOOP;
        if (fromTop != 0) v.SetPosition(0);
        else v.SetPosition(v.Position());  // read again under this play's loop rule
        v.playing = true;
        return 0;
    });
}

int KitSound_Stop(int handle, int) {
    return WithVoice(handle, [](Snd_Voice& v) {
        // Stopping keeps the position, so a play that is not from the top resumes there.
        v.playing = false;
        return 0;
    });
}

int KitSound_IsPlaying(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) { return v.playing ? 1 : 0; });
}

float KitSound_VolumeToGain(int volume, int curve) {
    if (volume <= 0) return 0.0f;
    if (volume >= 255) return 1.0f;
    // With volume 128 the ratio is about 0.502: curve 0 gives a gain of about 0.332, curve 1 about
    // 0.709.
    const double ratio = volume / 255.0;
    // dB = k log10(ratio): gain = ratio^(k / 20).
    const double exponent = curve == 1 ? 0.5 : 1.6;
    return static_cast<float>(std::pow(ratio, exponent));
}

int KitSound_SetVolume(int volume, int handle) {
    const int curve = Snd_TheMixer().curve;
    return WithVoice(handle, [&](Snd_Voice& v) {
        v.volume = std::clamp(volume, 0, 255);
        v.gain = GainOf(v, curve);
        return 0;
    });
}

int KitSound_GetVolume(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) { return v.volume; });
}

int KitSound_SetVolumeCurve(int old) {
    Snd_Mixer& m = Snd_TheMixer();
    std::lock_guard<std::mutex> g(m.lock);
    // Any nonzero argument picks curve 1, and every voice's gain is recomputed under the same lock
    // Render runs under.
    m.curve = old != 0 ? 1 : 0;
    for (auto& [h, v] : m.voices) v->gain = GainOf(*v, m.curve);
    return 0;
}

int KitSound_SetFrequency(int hz, int handle) {
    return WithVoice(handle, [&](Snd_Voice& v) {
        // -1 goes back to the sound's own rate; any other value is clamped to 100..200000 Hz.
        v.frequency = hz == -1 ? v.data->rate : std::clamp(hz, SND_MIN_FREQUENCY, SND_MAX_FREQUENCY);
        return 0;
    });
}

int KitSound_GetFrequency(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) { return v.frequency; });
}

int KitSound_SetLoopStartTime(int64_t ms, int handle) {
    return WithVoice(handle, [&](Snd_Voice& v) {
        v.loopStart = MsToFrames(ms, v.data->rate);
        return 0;
    });
}

int KitSound_SetLoopStartSample(int64_t frame, int handle) {
    return WithVoice(handle, [&](Snd_Voice& v) {
        v.loopStart = std::max<int64_t>(frame, 0);
        return 0;
    });
}

int KitSound_SetLoopEndSample(int64_t frame, int handle) {
    return WithVoice(handle, [&](Snd_Voice& v) {
        // 0 or below is stored as -1.
        v.loopEnd = frame <= 0 ? -1 : frame;
        return 0;
    });
}

int64_t KitSound_GetLoopStartSample(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) -> int64_t {
        int64_t s = 0, e = 0;
        // Both loop getters answer what LoopArea works out, not the stored fields directly.
        v.LoopArea(s, e);
        return s;
    });
}

int64_t KitSound_GetLoopEndSample(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) -> int64_t {
        int64_t s = 0, e = 0;
        v.LoopArea(s, e);
        return e;
    });
}

int KitSound_SetPositionTime(int64_t ms, int handle) {
    return WithVoice(handle, [&](Snd_Voice& v) {
        v.SetPosition(MsToFrames(ms, v.data->rate));
        return 0;
    });
}

int64_t KitSound_GetPositionTime(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) -> int64_t { return FramesToMs(v.Position(), v.data->rate); });
}

int64_t KitSound_GetLengthTime(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) -> int64_t { return FramesToMs(v.data->frames, v.data->rate); });
}

int64_t KitSound_GetPositionSample(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) -> int64_t { return v.Position(); });
}

int64_t KitSound_GetLengthSample(int handle) {
    return WithVoice(handle, [](Snd_Voice& v) -> int64_t { return v.data->frames; });
}

int KitSound_Delete(int handle) {
    std::unique_ptr<Snd_Voice> gone;
    {
        Snd_Mixer& m = Snd_TheMixer();
        std::lock_guard<std::mutex> g(m.lock);
        auto it = m.voices.find(handle);
        if ((handle & SND_TAG_MASK) != KITSOUND_HANDLE_TAG || it == m.voices.end()) return -1;
        gone = std::move(it->second);
        m.voices.erase(it);
    }
    return 0;  // the voice is freed here, outside the lock
}

int KitSound_DeleteAll(int) {
    std::map<int, std::unique_ptr<Snd_Voice>> gone;
    Snd_Mixer& m = Snd_TheMixer();
    std::lock_guard<std::mutex> g(m.lock);
    // gone is declared before the guard, so the voices are destroyed after the lock is released.
    gone.swap(m.voices);
    return 0;
}

int KitSound_GetHandleCount() {
    Snd_Mixer& m = Snd_TheMixer();
    std::lock_guard<std::mutex> g(m.lock);
    return static_cast<int>(m.voices.size());
}

void KitSound_SetExtraSource(KitSound_SourceFn fn, void* user) {
    Snd_Mixer& m = Snd_TheMixer();
    std::lock_guard<std::mutex> g(m.lock);
    // Render calls it after the voices and before the clamp, under the mixer's lock, with the user
    // pointer given here.
    m.extra = fn;
    m.extraUser = user;
}

int KitSound_GetMixRate() { return SND_MIX_RATE; }

void Plat_SoundPull(float* out, int frames) {
    Snd_Mixer& m = Snd_TheMixer();
    std::lock_guard<std::mutex> g(m.lock);
    // The whole render runs under the mixer's lock, so no KitSound_ call changes a voice partway
    // through a block.
    m.Render(out, frames);
}
