#include "platform/audio/MovieTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/audio/SoundData.h"
#include "platform/audio/SoundMixer.h"
#include "platform/audio/VorbisSetup.h"

namespace {

// The sound track is decoded as the movie plays, this far ahead of the voice
// that plays it, into a ring of this many seconds.
constexpr int MOVIE_TRACK_RING_SECONDS = 4;
// A place this little ahead of where the track is read is reached by passing
// over its packets from there, not by a seek.
constexpr int64_t MOVIE_TRACK_SKIP_AHEAD_US = 2000000;
// The most bytes of the file read for the track's headers at open.
constexpr uint64_t MOVIE_TRACK_HEADER_BYTES = uint64_t{4} << 20;
// The most bytes of one packet of the sound track (its headers included): a
// real one is a few KiB; a "packet" spread over pages past this ends the track.
constexpr long MOVIE_TRACK_MAX_PACKET = 4L << 20;

// The samples a packet adds: a quarter of the previous packet's block and a
// quarter of its own; none for the stream's first.
int64_t PacketSamples(long previous, long own) { return previous > 0 ? previous / 4 + own / 4 : 0; }

}  // namespace

VorbisTrack::~VorbisTrack() {
    if (blockOpen_) vorbis_block_clear(&vb_);
    if (dspOpen_) vorbis_dsp_clear(&vd_);
    if (streamOpen_) ogg_stream_clear(&stream_);
    vorbis_comment_clear(&vc_);
    vorbis_info_clear(&vi_);
}

Movie_Played VorbisTrack::Played() const {
    Movie_Played played;
    if (streamOpen_) played.Add(serial_);
    if (streamOpen_ && pictureSerial_ >= 0) played.Add(pictureSerial_);
    return played;
}

bool VorbisTrack::Open(KitMovieReader* file, int pictureSerial) {
    file_ = file;
    pictureSerial_ = pictureSerial;
    vorbis_info_init(&vi_);
    vorbis_comment_init(&vc_);
    cursor_.Reset(file, 0);
    ogg_page page;
    uint64_t at = 0;
    uint64_t pages = 0;
    // The next page of the headers' reach: their bytes and pages bound it,
    // whatever the file lays there (a run of streams' first pages, one-byte
    // pages), so an open costs the same for every file.
    const auto next = [&]() {
        return cursor_.Position() <= MOVIE_TRACK_HEADER_BYTES && ++pages <= MOVIE_HEADER_PAGES &&
               cursor_.Next(page, at, Played(), false) == Movie_Got::Some;
    };
    // Every stream begins on the file's first pages.
    while (!streamOpen_) {
        if (!next() || !ogg_page_bos(&page)) return false;
        if (page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0) {
            serial_ = ogg_page_serialno(&page);
            ogg_stream_init(&stream_, serial_);
            streamOpen_ = true;
            ogg_stream_pagein(&stream_, &page);
        }
    }
    // From here a failure but for memory is a track the player refuses.
    refused_ = true;
    int headers = 0;
    int64_t headerBytes = 0;
    VorbisSetup_Cost tables;
    while (headers < 3) {
        ogg_packet op;
        const int got = ogg_stream_packetout(&stream_, &op);
        if (got < 0) return false;
        if (got == 1) {
            // The setup header is read before libvorbis builds tables of
            // whatever size it declares.
            if (headers == 2 && !VorbisSetup_Check(op.packet, size_t(op.bytes), &tables)) return false;
            if (vorbis_synthesis_headerin(&vi_, &vc_, &op) != 0) return false;
            headerBytes += op.bytes;
            ++headers;
            continue;
        }
        do {
            if (!next()) return false;
        } while (ogg_page_serialno(&page) != serial_);
        ogg_stream_pagein(&stream_, &page);
    }
    if (vi_.channels < 1 || vi_.channels > SND_MAX_FILE_CHANNELS || vi_.rate < SND_MIN_RATE ||
        vi_.rate > SND_MAX_RATE)
        return false;
    const int channels = vi_.channels == 1 ? 1 : 2;
    const int capacity = static_cast<int>(vi_.rate) * MOVIE_TRACK_RING_SECONDS;
    // The ring, and the decoder: its buffers of two blocks a channel and the
    // tables it builds from the setup header.
    const int64_t ring = int64_t{capacity} * channels * static_cast<int64_t>(sizeof(int16_t));
    const int64_t decoder = int64_t{vi_.channels} * vorbis_info_blocksize(&vi_, 1) * 16 + 8 * headerBytes +
                            int64_t(tables.bytes);
    refused_ = false;
    charge_ = Snd_TakeMemory(ring + decoder);
    if (!charge_) return false;
    // Builds the decoding tables now: a setup header that fails here is
    // refused before anything plays.
    refused_ = true;
    if (vorbis_synthesis_init(&vd_, &vi_) != 0) return false;
    refused_ = false;
    dspOpen_ = true;
    vorbis_block_init(&vd_, &vb_);
    blockOpen_ = true;
    channels_ = channels;
    feed_ = std::make_shared<Snd_Feed>(channels, capacity);
    // From the top: the first packet of sound ends at frame 0.
    lastEnd_ = 0;
    lastBlock_ = 0;
    reachFrom_ = 0;
    return true;
}

void VorbisTrack::SetLength(int64_t frames) { lengthFrames_ = std::clamp<int64_t>(frames, 0, MOVIE_TRACK_MAX_FRAME); }

void VorbisTrack::SeekTo(int64_t frame) {
    Snd_Mixer& m = Snd_TheMixer();
    std::unique_lock<std::mutex> g(m.lock);
    Snd_Feed& f = *feed_;
    const int64_t low = f.count > 0 ? f.first : !pending_.empty() ? pendingStart_ : decodedEnd_;
    // What the ring holds, or decoding on reaches within a second.
    if (!landing_ && skipTo_ < 0 && low >= 0 && frame >= low &&
        (ended_ || frame - std::max<int64_t>(decodedEnd_, 0) <= vi_.rate))
        return;
    f.count = 0;
    pending_.clear();
    const int64_t ahead =
        static_cast<int64_t>(static_cast<__int128>(MOVIE_TRACK_SKIP_AHEAD_US) * vi_.rate / 1000000);
    // Passing over reaches only a place the reading has not gone by: packets
    // already passed over are gone, and a landing may stop on the meter
    // having passed some, before anything is decoded.
    if (!landing_ && !ended_ && lastEnd_ >= 0 && reachFrom_ >= 0 && frame >= reachFrom_ &&
        frame - lastEnd_ <= ahead) {
        skipTo_ = frame;  // the packets before it are passed over, the last priming the decoder
        return;
    }
    f.ended = false;
    g.unlock();
    Land(frame);
}

void VorbisTrack::Land(int64_t frame) {
    landing_ = true;
    bisection_.Start(file_->Size(), frame);
    queue_.clear();
    primer_.clear();
    primerEnd_ = -1;
    primed_ = false;
    decodedEnd_ = -1;
    skipTo_ = frame;
    ended_ = finished_ = false;
    lastEnd_ = -1;
    lastBlock_ = 0;
    reachFrom_ = -1;
}

void VorbisTrack::Fill() {
    if (!feed_ || finished_) return;
    for (;;) {
        if (!PushPending()) return;  // the ring is full
        if (!queue_.empty()) {
            Packet& next = queue_.front();
            const bool pass = next.end < 0 || (skipTo_ >= 0 && next.end <= skipTo_);
            if (!Movie_Left(Movie_Unit::Packets) || (!pass && !Movie_Left(Movie_Unit::Decodes))) return;
            Movie_Draw(Movie_Unit::Packets);
            Packet p = std::move(next);
            queue_.pop_front();
            reachFrom_ = p.end;
            if (pass) {
                // Before the place, or of no known place: never decoded.
                primer_ = std::move(p.bytes);
                primerEnd_ = p.end;
                primed_ = false;
                continue;
            }
            skipTo_ = -1;
            if (!primed_) {
                // Decoding begins again: the packet before primes the decoder
                // (its own samples come before the place and give none).
                vorbis_synthesis_restart(&vd_);
                decodedEnd_ = -1;
                if (!primer_.empty() && primerEnd_ >= 0) {
                    Movie_Draw(Movie_Unit::Decodes);
                    if (Decode(primer_)) {
                        vorbis_synthesis_read(&vd_, vorbis_synthesis_pcmout(&vd_, nullptr));
                        decodedEnd_ = primerEnd_;
                    }
                }
                primer_.clear();
            }
            Movie_Draw(Movie_Unit::Decodes);
            if (!Decode(p.bytes)) {
                primed_ = false;  // a damaged packet: the next begins again
                continue;
            }
            primed_ = true;
            float** pcm = nullptr;
            const int ready = vorbis_synthesis_pcmout(&vd_, &pcm);
            // The samples end where the packet ends; they begin where the
            // packet before ended (the last packet may give fewer).
            const int64_t start = decodedEnd_ >= 0 ? decodedEnd_ : p.end - ready;
            const int64_t count = std::clamp<int64_t>(p.end - start, 0, ready);
            if (count > 0) Fold(pcm, static_cast<int>(count), start);
            vorbis_synthesis_read(&vd_, ready);
            decodedEnd_ = p.end;
            continue;
        }
        if (ended_) {
            Snd_Mixer& m = Snd_TheMixer();
            std::lock_guard<std::mutex> g(m.lock);
            feed_->ended = true;
            finished_ = true;
            return;
        }
        if (landing_) {
            const auto frameOf = [this](const ogg_page& page) -> int64_t {
                if (ogg_page_serialno(&page) != serial_) return -1;
                const ogg_int64_t gp = ogg_page_granulepos(&page);
                return gp >= 0 && gp <= lengthFrames_ ? gp : -1;
            };
            if (!bisection_.Step(*file_, frameOf, Played())) return;  // on at the next frame
            landing_ = false;
            const bool found = bisection_.Found() >= 0;
            cursor_.Reset(file_, found ? bisection_.At() : 0);
            ogg_stream_reset(&stream_);
            // From the top the first packet of sound ends at frame 0; from a
            // page, its packets are placed by its granule.
            lastEnd_ = found ? -1 : 0;
            lastBlock_ = 0;
            reachFrom_ = found ? bisection_.Found() : 0;
            continue;
        }
        const Movie_Got got = ReadPage();
        if (got == Movie_Got::Later) return;  // on at the next frame
        if (got == Movie_Got::End) ended_ = true;
    }
}

// Reads the track's next page and queues its packets, each placed.
Movie_Got VorbisTrack::ReadPage() {
    ogg_page page;
    uint64_t at = 0;
    for (;;) {
        const Movie_Got got = cursor_.Next(page, at, Played());
        if (got != Movie_Got::Some) return got;
        if (ogg_page_serialno(&page) != serial_) continue;
        ogg_stream_pagein(&stream_, &page);
        std::vector<Packet> packets;
        std::vector<long> blocks;
        for (;;) {
            ogg_packet op;
            const int r = ogg_stream_packetout(&stream_, &op);
            if (r == 0) break;
            if (r < 0) continue;  // a gap in the stream
            const long block = vorbis_packet_blocksize(&vi_, &op);
            if (block <= 0) continue;  // a header, or no packet of sound
            packets.push_back(Packet{std::vector<uint8_t>(op.packet, op.packet + op.bytes), -1});
            blocks.push_back(block);
        }
        // A packet spread over pages past any real one's size.
        if (stream_.body_fill - stream_.body_returned > MOVIE_TRACK_MAX_PACKET) return Movie_Got::End;
        Place(packets, blocks, page);
        for (Packet& p : packets) queue_.push_back(std::move(p));
        return ogg_page_eos(&page) ? Movie_Got::End : Movie_Got::Some;
    }
}

// Places the packets completed on a page: counted back from its granule
// position, which is where the last of them ends; or on from the packet
// before when the page tells none (or is the track's last, whose position
// may cut its last packet short). A claim past the movie tells nothing.
void VorbisTrack::Place(std::vector<Packet>& packets, std::vector<long>& blocks, const ogg_page& page) {
    const size_t n = packets.size();
    if (n == 0) return;
    const ogg_int64_t gp = ogg_page_granulepos(&page);
    const bool told = gp >= 0 && gp <= lengthFrames_;
    if (told && !(ogg_page_eos(&page) && lastEnd_ >= 0)) {
        packets[n - 1].end = gp;
        for (size_t i = n - 1; i > 0; --i) packets[i - 1].end = packets[i].end - PacketSamples(blocks[i - 1], blocks[i]);
    } else if (lastEnd_ >= 0) {
        int64_t end = lastEnd_;
        long previous = lastBlock_;
        for (size_t i = 0; i < n; ++i) {
            end += PacketSamples(previous, blocks[i]);
            previous = blocks[i];
            packets[i].end = told ? std::min<int64_t>(end, gp) : end;
        }
        if (end > MOVIE_TRACK_MAX_FRAME)
            for (Packet& p : packets) p.end = -1;
    }
    lastEnd_ = packets[n - 1].end;
    lastBlock_ = blocks[n - 1];
}

bool VorbisTrack::Decode(const std::vector<uint8_t>& bytes) {
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(bytes.data());
    op.bytes = static_cast<long>(bytes.size());
    op.granulepos = -1;
    if (vorbis_synthesis(&vb_, &op) != 0) return false;
    return vorbis_synthesis_blockin(&vd_, &vb_) == 0;
}

// Decoded frames from track frame `start` on (those before the track's
// start dropped), folded to one or two channels (even channels left, odd
// right), into pending_.
void VorbisTrack::Fold(float** pcm, int frames, int64_t start) {
    const int skip = start < 0 ? static_cast<int>(std::min<int64_t>(frames, -start)) : 0;
    pendingStart_ = start + skip;
    pending_.resize(static_cast<size_t>(frames - skip) * static_cast<size_t>(channels_));
    for (int i = skip; i < frames; ++i) {
        float acc[2] = {0, 0};
        int cnt[2] = {0, 0};
        for (int ch = 0; ch < vi_.channels; ++ch) {
            const int side = channels_ == 1 ? 0 : ch & 1;
            acc[side] += pcm[ch][i];
            ++cnt[side];
        }
        for (int c = 0; c < channels_; ++c) {
            const float v = cnt[c] ? acc[c] / static_cast<float>(cnt[c]) : 0.0f;
            const float clamped = v == v ? std::clamp(v, -1.0f, 1.0f) : 0.0f;  // NaN from a broken stream
            pending_[static_cast<size_t>(i - skip) * static_cast<size_t>(channels_) + static_cast<size_t>(c)] =
                static_cast<int16_t>(std::lrint(clamped * 32767.0f));
        }
    }
}

// Hands pending frames to the ring; false when some are left (it is full).
bool VorbisTrack::PushPending() {
    if (pending_.empty()) return true;
    const int frames = static_cast<int>(pending_.size() / static_cast<size_t>(channels_));
    int used = 0;
    {
        Snd_Mixer& m = Snd_TheMixer();
        std::lock_guard<std::mutex> g(m.lock);
        used = feed_->Push(pendingStart_, pending_.data(), frames);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(used) * channels_);
    pendingStart_ += used;
    return pending_.empty();
}
