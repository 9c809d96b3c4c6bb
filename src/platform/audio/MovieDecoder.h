#pragma once
#include <ogg/ogg.h>
#include <theora/codec.h>
#include <theora/theoradec.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Surface.h"
#include "platform/audio/MovieInternal.h"

class Snd_MemoryTicket;

// A movie's Theora decoder, run on a thread of its own: the main thread reads
// the file and hands it the picture's packets in order, with a mark where it
// wants the picture shown; the thread decodes them, turns the marked picture
// into pixels in a buffer of its own, and the main thread swaps that buffer
// into the graph (TakePicture). All that the two threads share is behind one
// mutex; the decoder's state and its buffers are the thread's alone between
// jobs.
//
// Decoding ahead (Movie_SetDecodeAhead, a window run) the main thread never
// waits on it: it hands on only while the queue has room and shows what is
// done, so a machine that starves the thread slows its pictures, never the
// game's frames. Otherwise (headless, tests) no thread is made: every job is
// done on the caller's thread as it is handed on, so a frame shows the
// picture due exactly as if it had decoded it itself and costs its own
// processor time, whatever else the machine runs. At most 32 decoders have
// threads at once; one past them (or one the machine gives no thread) runs
// its jobs on the caller's thread.
class MovieDecoder {
public:
    // What the picture's conversion needs of the stream's headers.
    struct Format {
        th_pixel_fmt pixelFormat = TH_PF_420;
        int picX = 0, picY = 0, width = 0, height = 0;
    };

    MovieDecoder() = default;
    ~MovieDecoder();
    // Lets `decoder` go (MovieDecoderPtr does): its thread is told to stop,
    // and one under way with a job (a packet's decode, a picture's pixels)
    // is left to end it and free the decoder itself, so the caller never
    // waits on a thread the machine may starve; one between jobs is joined at
    // once.
    static void Release(MovieDecoder* decoder);
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // The jobs from here on go to a decoder made for the stream of `info` and
    // `setup` (taken over, and freed once the decoder is made), for a picture
    // of `format`; the one before is freed once its jobs are done. The
    // picture not yet shown goes with it. Decoding ahead, the thread makes
    // the decoder (its buffers are tens of MiB for an HD movie: the frame that
    // shows it does not fill them).
    void Reset(const th_info& info, th_setup_info* setup, const Format& format, bool ahead);
    // A packet to decode, the picture of frame `frame`. Waiting (`ahead`
    // false), its bytes are borrowed (`packet.packet`, or `bytes` when given)
    // and the call returns once they are decoded. Decoding ahead, they are
    // taken from `bytes`, and `charge` holds them in the memory for sounds and
    // movies until they are decoded.
    void Decode(const ogg_packet& packet, std::vector<unsigned char>&& bytes,
                std::shared_ptr<Snd_MemoryTicket> charge, bool ahead, int64_t frame);
    // Marks where the picture decoded by then is to be shown. Waiting calls
    // keep the rule of a call that stopped short: a picture is turned into
    // pixels when its place was reached (`there`), or after
    // `MOVIE_PICTURE_LATE_CALLS` marks in a row that were not. Decoding ahead,
    // the picture decoded by a mark is turned into pixels when at most one
    // more packet waits behind it (the thread keeps up), or else at every
    // second mark (it is behind, and the newest picture is worth more).
    void Show(bool there, bool ahead);
    // Forgets the packets not yet begun (passed over: a keyframe comes after
    // them), keeping a mark for each run of marks. `stale` (a jump) forgets
    // the marks too, and makes the pictures of the place left stale (Stale).
    void Drop(bool stale);
    // The place the pictures were made for is left (a seek, the movie's end):
    // the marks handed on, the finished picture not yet taken and the one
    // being turned into pixels now are never shown. The packets handed on are
    // still decoded, in order, for the pictures after them.
    void Stale();
    // The pictures that may be shown now: one before `floor` is more than a
    // keyframe's distance behind the movie's clock, and is neither turned
    // into pixels nor shown; one after `clock` (a keyframe decoded ahead of
    // its time) is held, finished, until the clock reaches it. One before
    // `from` (the place a seek asked for) is not of the place, and is let go
    // as well, without counting as late.
    void SetWindow(int64_t floor, int64_t clock, int64_t from);
    // Room for another packet decoding ahead: a few in flight, a few MiB.
    bool HasRoom() const;
    // Work handed on and not yet shown: jobs waiting or under way, a picture
    // not yet taken, or one decoded and not yet turned into pixels.
    bool Busy() const;
    // A picture decoded and not yet turned into pixels (as the jobs stand).
    bool Unshown() const;
    // Swaps the latest finished picture into `surface` (of the picture's size,
    // or empty: a graph that holds no pixels yet takes the picture's buffer);
    // false when there is none, when it is older than the floor (then it is
    // let go), or when its time has not come (then it is kept).
    bool TakePicture(Surface& surface);
    // The frame of the finished picture not yet taken, -1 for none.
    int64_t ReadyFrame() const;
    // The most frames behind the clock of a picture refused as too late.
    int64_t RefusedBehind() const;
    // Waits until every job handed on is done. Only tests and a switch from
    // decoding ahead to waiting call it; a decoder held by the test support
    // is not waited for (the wait is counted, Movie_WaitsOnHeldDecoders).
    void WaitIdle();
    // The frame of the picture last swapped into a graph, -1 before any.
    int64_t ShownFrame() const;
    // Test support: lets a held decoder do `jobs` more jobs and waits until
    // it has (or has none left).
    void Step(int jobs);
    // Test support: waits until the thread holds a picture turned into pixels
    // and not yet handed over (Movie_HoldConversions).
    void WaitConversionHeld();

private:
    struct Job {
        enum class Kind { Decode, Show, Reset } kind = Kind::Decode;
        ogg_packet packet{};  // its bytes borrowed, or in `owned`
        std::vector<unsigned char> owned;
        std::shared_ptr<Snd_MemoryTicket> charge;
        bool there = false;
        bool ahead = false;        // handed on decoding ahead
        uint64_t generation = 0;   // the generation when it was handed on
        int64_t frame = -1;        // Decode: the packet's picture
        bool keepingUp = true;  // Show: at most one packet waited behind it when it was begun
        th_info info{};                // Reset: the stream's headers
        th_setup_info* setup = nullptr;  // and its setup, taken over
        Format format;
    };

    void Push(Job&& job);
    bool Held() const;
    void Run();
    void Work(Job& job);
    void Convert(uint64_t generation);

    mutable std::mutex mu_;
    std::condition_variable wake_;  // the thread: a job, or the end
    std::condition_variable idle_;  // the main thread: a job done
    std::deque<Job> jobs_;
    int decodesQueued_ = 0;
    uint64_t bytesQueued_ = 0;
    bool working_ = false;
    bool stop_ = false;
    bool unshown_ = false;      // as the thread stands, after its last job
    uint64_t generation_ = 0;   // raised when the place is left
    int64_t floor_ = -1;        // the oldest picture worth showing
    int64_t ceiling_ = INT64_MAX;  // the newest picture whose time has come
    int64_t from_ = -1;            // the oldest picture of the place sought
    int64_t refusedBehind_ = 0;    // the most frames behind of a picture refused
    Surface ready_;             // a finished picture, not yet taken
    int64_t readyFrame_ = -1;
    int64_t shownFrame_ = -1;
    bool hasReady_ = false;
    int steps_ = 0;             // test support: jobs a held decoder may do
    bool conversionHeld_ = false;
    std::thread thread_;
    bool started_ = false;
    bool orphaned_ = false;  // let go under way: the thread frees the decoder
    std::shared_ptr<Snd_MemoryTicket> underWay_;  // the charge of the packet being decoded
    bool inline_ = false;  // no thread could be made: jobs run on the caller's

    // The thread's own, between jobs.
    th_dec_ctx* dec_ = nullptr;
    Format format_;
    int lateMarks_ = 0;
    int64_t decodedFrame_ = -1;  // the picture the decoder holds
    Surface work_;
};

struct MovieDecoderRelease {
    void operator()(MovieDecoder* decoder) const { MovieDecoder::Release(decoder); }
};
using MovieDecoderPtr = std::unique_ptr<MovieDecoder, MovieDecoderRelease>;

// Test support: holds every decoder's thread before its next job (decoding
// ahead only), to stand for a machine that cannot keep up; holds it after it
// turned a picture into pixels and before it hands it over; counts the times
// something waited on a held decoder (a frame must never); and counts the
// packets decoded, the pictures turned into pixels and those shown (swapped
// into their graphs), by all of them.
void Movie_HoldDecoders(bool hold);
void Movie_HoldConversions(bool hold);
uint64_t Movie_WaitsOnHeldDecoders();
// Test support: the decoders' threads that have not ended yet, those let go
// under way with a job included.
int Movie_DecoderThreads();
uint64_t Movie_PacketsDecoded();
uint64_t Movie_PicturesConverted();
uint64_t Movie_PicturesShown();
