#pragma once
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio/MovieDemux.h"

class Snd_MemoryTicket;
struct Snd_Feed;

// The highest frame a page of the sound track may claim, whatever the
// movie's length: its sums stay far from the end of 64 bits.
inline constexpr int64_t MOVIE_TRACK_MAX_FRAME = int64_t{1} << 62;

// A movie's Vorbis stream, if it has one, read from its own cursor over the
// file's pages and decoded as the movie plays into the ring of a fed voice.
// Every packet's place is known before it is decoded: a page's granule
// position is where its last packet ends, and the packets before it end
// earlier by their samples (a quarter of the previous packet's block and a
// quarter of its own), so a page's packets are placed counted back from its
// granule, or on from the packet before when the page tells none. A packet
// whose place is not known is never decoded; one that ends before the place
// sought is passed over, the last of them priming the decoder. A seek finds
// the track's last page that ends at or before the place by bisecting the
// file on the track's own pages. Nothing of the track is kept but the ring,
// the decoder and one page's packets, so a track costs the same whatever its
// length.
class VorbisTrack {
public:
    ~VorbisTrack();

    // Finds the stream among the file's first pages and reads its headers,
    // reading no more than their bound in bytes and in pages whatever the
    // file holds. False for a movie without a sound track it can play, or
    // when the ring and the decoder do not fit in the memory budget for
    // sounds and movies.
    bool Open(KitMovieReader* file, int pictureSerial);
    // After an Open that failed: a Vorbis stream began, but its headers are
    // damaged or past what the player plays (not a want of memory).
    bool Refused() const { return refused_; }

    int Rate() const { return static_cast<int>(vi_.rate); }
    int Serial() const { return serial_; }
    // The movie's length in the track's frames: a page claiming a frame past
    // it tells nothing.
    void SetLength(int64_t frames);
    std::shared_ptr<Snd_Feed> Feed() const { return feed_; }

    // Readies the track to hand over frames from `frame` on, the voice being
    // there already: what the ring holds or decoding on reaches soon serves;
    // a place a little ahead of the reading is reached by passing over the
    // packets before it; any other by reading again from the track's last
    // page that ends at or before it.
    void SeekTo(int64_t frame);

    // Decodes into the ring what it has room for, drawing on the frame's
    // meter; what is left goes on at the next call.
    void Fill();

private:
    struct Packet {
        std::vector<uint8_t> bytes;
        int64_t end = -1;  // the track frame its samples end at; -1 unknown
    };
    Movie_Played Played() const;
    Movie_Got ReadPage();
    void Place(std::vector<Packet>& packets, std::vector<long>& sizes, const ogg_page& page);
    bool Decode(const std::vector<uint8_t>& bytes);
    void Land(int64_t frame);
    void Fold(float** pcm, int frames, int64_t start);
    bool PushPending();

    KitMovieReader* file_ = nullptr;
    Movie_PageCursor cursor_;
    ogg_stream_state stream_{};
    int serial_ = 0;
    int pictureSerial_ = -1;
    bool refused_ = false;
    bool streamOpen_ = false;
    vorbis_info vi_{};
    vorbis_comment vc_{};
    vorbis_dsp_state vd_{};
    bool dspOpen_ = false;
    vorbis_block vb_{};
    bool blockOpen_ = false;
    int channels_ = 0;
    // The packets read and placed, not yet handed on.
    std::deque<Packet> queue_;
    int64_t lastEnd_ = -1;  // where the last packet placed ends; -1 unknown
    long lastBlock_ = 0;    // its block size; 0 before the stream's first packet
    // Decoding.
    bool primed_ = false;           // the decoder's last packet is the one before the next
    std::vector<uint8_t> primer_;   // else the last packet passed over
    int64_t primerEnd_ = -1;        // and where it ends
    int64_t decodedEnd_ = -1;       // where the last decoded packet ends
    // The reading gives every sample from this frame on: where the last
    // packet taken from the queue ends (passed over or decoded), or where the
    // reading began (the top, or the end of the page a landing found); -1
    // when not known. A place before it is reached only by landing again.
    int64_t reachFrom_ = -1;
    int64_t skipTo_ = -1;           // packets ending at or before this frame are passed over
    Movie_Bisection bisection_;
    bool landing_ = false;
    int64_t lengthFrames_ = MOVIE_TRACK_MAX_FRAME;
    bool ended_ = false;     // no packet follows
    bool finished_ = false;  // and the ring has been told
    std::vector<int16_t> pending_;
    int64_t pendingStart_ = 0;
    std::shared_ptr<Snd_Feed> feed_;
    std::shared_ptr<Snd_MemoryTicket> charge_;
};
