#pragma once
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/Surface.h"
#include "platform/audio/MovieDecoder.h"
#include "platform/audio/MovieDemux.h"

class Snd_MemoryTicket;

// The most frames a movie may count; far beyond any real file. A movie whose
// count is not found near its end counts this many until it plays to its end.
inline constexpr int64_t MOVIE_MAX_FRAMES = int64_t{1} << 40;

// The most of the file read for the picture's headers: they stand on the
// file's first pages, beside the other streams' headers. A page beginning
// within it is read, among the first MOVIE_HEADER_PAGES.
inline constexpr uint64_t MOVIE_PICTURE_HEADER_BYTES = uint64_t{4} << 20;

// A movie's Theora stream read from its file as it plays, decoded frame by
// frame. Every frame's place comes from its page's granule position (the
// keyframe and the frames since): a frame behind, or far ahead, is reached
// from the keyframe before it, the reading starting at the stream's last
// page before that keyframe (found by bisecting the file), and a page inside
// the file that claims a frame past the movie's length tells nothing.
class TheoraStream {
public:
    ~TheoraStream() { Close(); }

    // `file` is borrowed: its owner keeps it while the stream lives.
    bool Open(KitMovieReader* file);
    // True when the last open failed for want of memory in the budget.
    bool OutOfMemory() const { return outOfMemory_; }
    // The file ends inside a page, or before the stream's last page: it was
    // cut short, and the movie ends where it is cut.
    bool Cut() const { return cut_; }
    // A packet of the stream ran on past what a picture of its size takes
    // (or past the memory for sounds and movies): the stream ended there.
    bool PacketTooLarge() const { return packetTooLarge_; }

    int Width() const { return static_cast<int>(info_.pic_width); }
    int Height() const { return static_cast<int>(info_.pic_height); }
    int64_t FrameUs() const { return frameUs_; }
    int64_t TotalFrames() const { return totalFrames_; }
    int64_t Current() const { return current_; }
    // The current frame is decoded but not yet turned into pixels; decoding
    // ahead, also while packets wait to be decoded or a picture to be shown.
    bool Unshown() const;
    // Decoding ahead, the place the pictures were made for is left: the
    // movie was sought (`sought`: its place is then read from its keyframe)
    // or its clock has ended. No picture decoded or being made for the old
    // place is shown after this.
    void Leave(bool sought);
    // Test support: waits until the decoder has done the jobs handed to it;
    // lets a held decoder do `jobs` more jobs; waits until its thread holds
    // a picture turned into pixels (Movie_HoldConversions).
    void FinishDecoding() { decoder_->WaitIdle(); }
    void StepDecoding(int jobs) { decoder_->Step(jobs); }
    int64_t ShownFrame() const { return decoder_->ShownFrame(); }
    void WaitConversionHeld() { decoder_->WaitConversionHeld(); }
    int Serial() const { return serial_; }

    // The sound track's pages keep the picture's reader going too.
    void SoundPlayed(bool played, int serial) {
        soundSerial_ = serial;
        hasSound_ = played;
        soundKnown_ = true;
    }

    // The frame a page of the stream completes, -1 for another stream's
    // page, one without a position, or one that claims a frame past the movie.
    int64_t PageFrame(const ogg_page& page) const;

    // Decodes towards frame `target`, drawing on the frame's meter, and
    // writes the picture of `target` into `surface` once it is decoded (the
    // stream's last when it ends before); the calls that follow go on towards
    // where they are asked. The decoding is done by the stream's decoder
    // thread (MovieDecoder.h): decoding ahead, the call hands it the packets
    // it has room for and shows the pictures it has finished, and a stream
    // that falls behind passes over the packets before each keyframe it
    // reads on its way, and a picture more than a keyframe's distance behind
    // `target` is not shown; otherwise the decoding is done in the call.
    // False when nothing new was shown.
    bool ShowFrame(int64_t target, Surface& surface);

private:
    void Close();
    Movie_Played Played() const;
    Movie_Got PageOut(ogg_page& page, bool metered);
    bool StepSeek();
    int64_t GranuleFrame(ogg_int64_t granule) const;
    void Hand(bool ahead, bool all);
    void PassOver(bool ahead);
    void Abandon();
    int64_t KeyframeDistance() const;
    int64_t KeyframeAtOrBefore(int64_t target) const;
    int64_t OldestWorthShowing(int64_t target) const;
    int64_t ReadAhead(int64_t target) const;
    void WatchEarlyKeyframe(int64_t target);
    void NoteShown(int64_t target);
    void WatchFallingBehind(int64_t target, bool ahead);
    void SkipToKeyframe(bool ahead);
    int64_t Reach(int64_t target, bool ahead) const;
    bool JumpTo(uint64_t at);
    void NoteSound(const ogg_page& page);
    bool Restart();
    Movie_Got NextPacket(ogg_packet& op);
    int64_t MaxPacketBytes() const;
    bool HoldsPacketBytes();
    int64_t CountFrames();
    int64_t LastFrameIn(uint64_t start, uint64_t end, bool& any, bool& lastEos, bool& cutInPage);
    int64_t DecoderBytes() const;

    std::shared_ptr<Snd_MemoryTicket> decoderCharge_;
    KitMovieReader* file_ = nullptr;
    Movie_PageCursor cursor_;
    ogg_stream_state stream_{};
    int serial_ = 0;
    bool streamOpen_ = false;
    th_info info_{};
    th_comment comment_{};
    th_setup_info* setup_ = nullptr;
    bool decoderReady_ = false;  // the decoder was made for the headers read last
    ogg_packet pending_{};
    bool havePending_ = false;
    int headers_ = 0;
    int64_t current_ = -1;
    bool decoding_ = false;  // a keyframe has been decoded since the top or the jump
    int64_t keyframe_ = 0;   // the frame decoding starts at after a jump
    // Packets read and not yet handed to the decoder: a keyframe passed
    // since, kept until a packet needs it (`holdBack_`), and, decoding ahead,
    // those the decoder had no room for, each charged to the memory for sounds
    // and movies; a keyframe read drops them.
    struct Waiting {
        ogg_packet packet{};
        std::vector<unsigned char> bytes;
        std::shared_ptr<Snd_MemoryTicket> charge;
        int64_t frame = -1;
        bool key = false;
    };
    std::deque<Waiting> waiting_;
    uint64_t waitingBytes_ = 0;
    bool holdBack_ = false;
    bool mustJump_ = false;  // sought: the place is read from its keyframe
    bool leaving_ = false;   // the seek under way was asked for so
    // The keyframes read one after the other: the last, the one before it,
    // and the most frames between two (0 before two).
    int64_t lastKeyframe_ = -1;
    int64_t keyframeBefore_ = -1;
    int64_t keyframeDistance_ = 0;
    // Decoding ahead: packets read past the frame asked for (`handTo_`) wait
    // for their time, but for a keyframe handed early (`earlyKey_`, handed
    // at frame `earlyAt_` of the clock; `earlyDone_` once its picture is
    // finished); where the reading first passed the clock (-1: it has not);
    // the frame of the picture shown last (-1 before any at this place), and
    // the clock and the picture when a keyframe's picture was shown last (or
    // the place was new); how many frames ahead of its time a keyframe is
    // handed on.
    int64_t handTo_ = INT64_MAX;
    int64_t earlyKey_ = -1;
    int64_t earlyAt_ = 0;
    bool earlyDone_ = false;
    int64_t aheadFrom_ = -1;
    int64_t lastShown_ = -1;
    int64_t paceClock_ = 0;
    int64_t paceShown_ = 0;
    int64_t keyLead_ = 0;
    // Decoding ahead: the reading passes over every packet up to the
    // keyframe at or after the clock (`skipping_`: the decoder cannot reach
    // the clock through the pictures before it); the frame of the last
    // packet and of the last keyframe handed to the decoder at this place
    // (-1: none); the place a seek asked for, before which nothing is shown
    // (-1: no seek since the reading last moved).
    bool skipping_ = false;
    int64_t handedFrame_ = -1;
    int64_t handedKey_ = -1;
    int64_t placeFrom_ = -1;
    bool checked_ = false;       // a place far ahead was found to need no jump:
    int64_t checkedTarget_ = 0;  // this one
    // A seek under way: finding the page of the place, then the stream's
    // last page before its keyframe.
    enum class Seek { None, Place, BeforeKeyframe };
    Seek seek_ = Seek::None;
    int64_t seekTarget_ = 0;
    int64_t seekKeyframe_ = 0;
    Movie_Bisection bisection_;
    int soundSerial_ = 0;
    bool hasSound_ = false;
    bool soundKnown_ = false;
    int64_t frameUs_ = 1;
    int64_t totalFrames_ = 0;
    bool countKnown_ = false;
    bool outOfMemory_ = false;
    bool cut_ = false;
    bool packetTooLarge_ = false;
    // The stream's buffer for a packet under way, charged as it grows.
    std::vector<std::shared_ptr<Snd_MemoryTicket>> packetCharges_;
    int64_t packetCharged_ = 0;
    // Last, so that it is let go before anything else of the stream goes (its
    // thread uses nothing of the stream's).
    MovieDecoderPtr decoder_{new MovieDecoder};
};
