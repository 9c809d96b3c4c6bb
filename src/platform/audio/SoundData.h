#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Internal to platform/audio: what a sound is made of. A Snd_Data is built once
// from a file image and never changes afterwards, so voices and their duplicates
// share it across the main and the audio thread without a lock.

enum class Snd_Format { Wave, Vorbis, Opus };

// Reads one sound's frames in order as 16-bit samples, one or two channels
// (files with more are folded down to two: even channels left, odd right).
class Snd_Decoder {
public:
    virtual ~Snd_Decoder() = default;
    // Up to `frames` frames into out; 0 at the end or on a damaged stream.
    virtual int Read(int16_t* out, int frames) = 0;
    // The next Read starts at this frame; false when the stream cannot get there.
    virtual bool Seek(int64_t frame) = 0;
};

// Sound and movie files held in memory (kept file images and decoded samples)
// share one budget: VORN_SOUND_MEMORY_MB, 1 GiB unless set. A ticket holds its
// bytes in the total until it goes.
class Snd_MemoryTicket {
public:
    explicit Snd_MemoryTicket(int64_t bytes) : bytes_(bytes) {}
    ~Snd_MemoryTicket();
    Snd_MemoryTicket(const Snd_MemoryTicket&) = delete;
    Snd_MemoryTicket& operator=(const Snd_MemoryTicket&) = delete;
    int64_t Bytes() const { return bytes_; }

private:
    int64_t bytes_;
};
// A ticket for `bytes` more, or null when they would take the total past the
// budget.
std::shared_ptr<Snd_MemoryTicket> Snd_TakeMemory(int64_t bytes);
int64_t Snd_LiveMemory();
int64_t Snd_MemoryBudget();
// Replaces the budget from the settings (tests); 0 goes back to the setting.
void Snd_SetMemoryBudget(int64_t bytes);

struct Snd_Data {
    Snd_Format format = Snd_Format::Wave;
    int rate = 0;      // the file's frames per second
    int channels = 0;  // 1 or 2 after folding
    int64_t frames = 0;
    // The loop area recorded in the file (end exclusive), -1 when none.
    int64_t fileLoopStart = -1;
    int64_t fileLoopEnd = -1;
    // Decoded sounds hold their samples; streamed ones their file image.
    std::vector<int16_t> pcm;
    std::shared_ptr<const std::vector<uint8_t>> image;
    // Where a WAVE file's samples begin in the image, and their layout.
    size_t waveOffset = 0;
    int waveFileChannels = 0;
    int waveBits = 0;
    bool waveFloat = false;
    // What one decoder opened on an Ogg image holds beside the image (the
    // Vorbis tables of its setup headers, and what the library keeps of each
    // link: SND_OGG_STREAM_BYTES and a copy of its headers): each decoder
    // holds it in the memory budget while it lives.
    int64_t decoderBytes = 0;

    // What the samples and the kept image hold in the memory budget.
    std::shared_ptr<Snd_MemoryTicket> ticket;

    bool Streamed() const { return pcm.empty() && image != nullptr; }
    // A decoder over the kept image (streamed sounds); null on failure.
    std::unique_ptr<Snd_Decoder> OpenDecoder() const;
};

// Limits a file must meet to be played.
constexpr int SND_MIN_RATE = 1000;
constexpr int SND_MAX_RATE = 384000;
constexpr int SND_MAX_FILE_CHANNELS = 8;
// What a decoder library keeps of each stream of an Ogg file it opens beside
// the Vorbis tables and the copy of its headers, charged on their own (the
// headers as it takes them apart, the link's offsets and lengths):
// libvorbisfile keeps 13.4 KB of a link of the smallest headers, libopusfile
// under 0.2 KB.
constexpr int64_t SND_OGG_STREAM_BYTES = 16384;
// Sounds created for full decoding but longer than this stay file images.
constexpr int64_t SND_DECODE_LIMIT_SECONDS = 180;

// Builds the sound from a copy of the image: tells the format by content, reads
// the header (and, when `wantLoopArea`, the file's loop area) and, when `decode`,
// decodes every frame. False with a reason for anything it cannot play;
// *outOfMemory (when given) is then true when the memory budget, not the
// bytes, stopped it.
bool Snd_Build(std::shared_ptr<const std::vector<uint8_t>> image, bool decode, bool wantLoopArea, Snd_Data& out,
               std::string& why, bool* outOfMemory = nullptr);

// The loop area of Vorbis comments by the rules of the music files' tags:
// "LOOPSTART=" and "LOOPLENGTH=" (the last of each wins, numbers read like
// strtoll); length alone loops 0 .. length, start alone start .. end. False when
// the comments give no loop area.
bool Snd_LoopAreaFromComments(const std::vector<std::string>& comments, int64_t totalFrames, int64_t& start,
                              int64_t& end);
