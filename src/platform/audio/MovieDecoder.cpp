#include "platform/audio/MovieDecoder.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <new>
#include <utility>

#include "platform/PlatProcess.h"
#include "platform/PlatThread.h"
#include "platform/audio/MovieColour.h"
#include "platform/audio/SoundData.h"

namespace {

// A picture the meter stops short of the place asked for is shown anyway
// after this many calls in a row have stopped short.
constexpr int MOVIE_PICTURE_LATE_CALLS = 8;
// Decoding ahead, the packets waiting for a decoder's thread: enough to keep
// it busy from one frame to the next, few enough that a movie that falls
// behind passes over what it will not show instead of queueing it.
constexpr int MOVIE_DECODES_AHEAD = 4;
constexpr uint64_t MOVIE_BYTES_AHEAD = uint64_t{4} << 20;
// A thread that is behind turns every second picture it is asked to show into
// pixels: the newest is worth more than each on the way, but a picture is
// still shown as often as the thread can give one.
constexpr int MOVIE_BEHIND_MARKS = 2;
// The most decoders' threads at once, whatever a game opens: the movies past
// them decode on the main thread, as every movie once did.
constexpr int MOVIE_DECODER_THREADS = 32;
std::atomic<int> g_DecoderThreads{0};

// When the game's main thread waited to run during the last frame's time
// (the decoders, or other programs, took the processor it needed), the
// decoders together may spend this much processor time a frame, one job at
// a time (a job under way ends, and what it took past the share is paid from
// the next frames'); on a machine with room they are not held back.
constexpr int64_t MOVIE_BUSY_DECODE_US = 4000;
// The main thread counts as kept waiting past this much time runnable and
// not running in a frame (an idle machine gives it the processor at once).
constexpr int64_t MOVIE_MAIN_WAIT_US = 1000;
// The time over which that wait is judged and the share given: a frame at
// 60 a second.
constexpr int64_t MOVIE_PACE_PERIOD_US = 16667;
// The share is given for the time since the last look, up to this much of
// it: a game whose frames come slowly (its main thread starved beside
// other programs) still gives its decoders their share of each second,
// not a frame's share of each of its few frames; a long stall gives no
// more than a few frames' worth at once.
constexpr int64_t MOVIE_PACE_MOST_US = 8 * MOVIE_PACE_PERIOD_US;
constexpr int64_t MOVIE_NO_LIMIT_US = INT64_MAX / 4;
std::atomic<int64_t> g_DecodeBudgetUs{MOVIE_NO_LIMIT_US};
// Held to their share, the decoders run one job at a time, so that a share
// is not overrun by every thread starting a picture at once.
std::atomic<bool> g_SharedJobUnderWay{false};

// What this thread has spent on the processor, in microseconds.
int64_t ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t MonotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// How long the calling thread has been runnable and not running, in
// microseconds, as the kernel counts it; -1 where it does not.
int64_t ThreadRunDelayUs() {
    FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return -1;
    unsigned long long run = 0, wait = 0;
    const bool ok = std::fscanf(f, "%llu %llu", &run, &wait) == 2;
    std::fclose(f);
    return ok ? static_cast<int64_t>(wait / 1000) : -1;
}

// Where the pacing reads the main thread's wait and the time (the test
// support may give readings of its own), and what it read at its last look.
int64_t (*g_ReadWaited)() = ThreadRunDelayUs;
int64_t (*g_ReadNow)() = MonotonicUs;
int64_t g_PaceLastDelay = -1;
int64_t g_PaceLastAt = 0;

std::atomic<bool> g_DecodeAhead{false};
std::atomic<bool> g_StopAll{false};
std::atomic<bool> g_HoldDecoders{false};
std::atomic<bool> g_HoldConversions{false};
std::atomic<uint64_t> g_WaitsOnHeld{0};
std::atomic<uint64_t> g_PacketsDecoded{0};
std::atomic<uint64_t> g_PicturesConverted{0};
std::atomic<uint64_t> g_PicturesShown{0};

}  // namespace

void Movie_StopDecoders() { g_StopAll = true; }

void Movie_StartDecoders() { g_StopAll = false; }

void Movie_SetDecodeAhead(bool on) {
    if (on) g_StopAll = false;
    g_DecodeAhead = on;
    g_DecodeBudgetUs = MOVIE_NO_LIMIT_US;
}

void Movie_SetPaceReadings(int64_t (*waitedUs)(), int64_t (*nowUs)()) {
    g_ReadWaited = waitedUs ? waitedUs : ThreadRunDelayUs;
    g_ReadNow = nowUs ? nowUs : MonotonicUs;
    g_PaceLastDelay = -1;
    g_PaceLastAt = 0;
    g_DecodeBudgetUs = MOVIE_NO_LIMIT_US;
}

bool Movie_DecodersHeldToShare() { return g_DecodeBudgetUs < MOVIE_NO_LIMIT_US / 2; }

void Movie_PaceDecoders() {
    if (!g_DecodeAhead) return;
    // Judged once a frame's time, however often the pump is called in it (a
    // game's pacing pumps in a loop while it waits for the frame's moment):
    // a wait spread over many calls is a wait all the same.
    const int64_t now = g_ReadNow();
    if (g_PaceLastDelay >= 0 && now - g_PaceLastAt < MOVIE_PACE_PERIOD_US) return;
    const int64_t delay = g_ReadWaited();
    const int64_t span = std::clamp<int64_t>(now - g_PaceLastAt, MOVIE_PACE_PERIOD_US, MOVIE_PACE_MOST_US);
    const bool kept = delay >= 0 && g_PaceLastDelay >= 0 &&
                      delay - g_PaceLastDelay > MOVIE_MAIN_WAIT_US * span / MOVIE_PACE_PERIOD_US;
    g_PaceLastDelay = delay;
    g_PaceLastAt = now;
    if (!kept) {
        g_DecodeBudgetUs = MOVIE_NO_LIMIT_US;
        return;
    }
    const int64_t share = MOVIE_BUSY_DECODE_US * span / MOVIE_PACE_PERIOD_US;
    int64_t left = g_DecodeBudgetUs;
    // The time's share is added to what is left (a debt included: one
    // picture of a large movie takes longer than a share), up to a share.
    while (!g_DecodeBudgetUs.compare_exchange_weak(left, std::min(left, int64_t{0}) + share)) {
    }
}
bool Movie_DecodesAhead() { return g_DecodeAhead; }
void Movie_HoldDecoders(bool hold) { g_HoldDecoders = hold; }
void Movie_HoldConversions(bool hold) { g_HoldConversions = hold; }
uint64_t Movie_WaitsOnHeldDecoders() { return g_WaitsOnHeld; }
int Movie_DecoderThreads() { return g_DecoderThreads; }
uint64_t Movie_PacketsDecoded() { return g_PacketsDecoded; }
uint64_t Movie_PicturesConverted() { return g_PicturesConverted; }
uint64_t Movie_PicturesShown() { return g_PicturesShown; }

void MovieDecoder::Release(MovieDecoder* decoder) {
    if (!decoder) return;
    // Given back here, after the lock.
    std::shared_ptr<Snd_MemoryTicket> charge;
    std::deque<Job> queued;
    bool letGo = false;
    {
        std::lock_guard<std::mutex> lock(decoder->mu_);
        decoder->stop_ = true;
        if (decoder->started_ && decoder->working_) {
            // Its thread is under way with a job (one picture's decode or
            // pixels, longer on a starved machine): it ends the job, sees the
            // stop and frees the decoder. Nothing of the decoder is touched
            // here after the lock goes; the charges of the packet under way
            // and of those waiting behind it are given back now, as the movie
            // goes (they waited for the thread to end, seconds on a starved
            // machine, counted against the sounds loaded meanwhile).
            charge = std::move(decoder->underWay_);
            queued.swap(decoder->jobs_);
            decoder->decodesQueued_ = 0;
            decoder->bytesQueued_ = 0;
            decoder->orphaned_ = true;
            decoder->thread_.detach();
            letGo = true;
        }
    }
    for (Job& job : queued)
        if (job.setup) th_setup_free(job.setup);
    if (!letGo) delete decoder;  // between jobs: its thread ends at once
}

MovieDecoder::~MovieDecoder() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
        // A thread held by the test support would hold this wait as long.
        if (thread_.joinable() && (conversionHeld_ || working_)) ++g_WaitsOnHeld;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
        g_DecoderThreads.fetch_sub(1);
    }
    for (Job& job : jobs_)
        if (job.setup) th_setup_free(job.setup);
    if (dec_) th_decode_free(dec_);
}

void MovieDecoder::Reset(const th_info& info, th_setup_info* setup, const Format& format, bool ahead) {
    Job job;
    job.kind = Job::Kind::Reset;
    job.ahead = ahead;
    job.info = info;
    job.setup = setup;
    job.format = format;
    Push(std::move(job));
}

void MovieDecoder::Decode(const ogg_packet& packet, std::vector<unsigned char>&& bytes,
                          std::shared_ptr<Snd_MemoryTicket> charge, bool ahead, int64_t frame) {
    Job job;
    job.kind = Job::Kind::Decode;
    job.frame = frame;
    job.packet = packet;
    job.ahead = ahead;
    job.owned = std::move(bytes);
    job.charge = std::move(charge);
    if (ahead || !job.owned.empty()) {
        job.packet.packet = job.owned.data();
        job.packet.bytes = static_cast<long>(job.owned.size());
    }
    Push(std::move(job));
    if (!ahead) WaitIdle();
}

void MovieDecoder::Show(bool there, bool ahead) {
    Job job;
    job.kind = Job::Kind::Show;
    job.there = there;
    job.ahead = ahead;
    Push(std::move(job));
}

void MovieDecoder::Drop(bool stale) {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        // Passing over keeps the marks (one for a run of them), so that a
        // thread that is behind still shows what it decoded.
        const bool keep = it->kind == Job::Kind::Reset ||
                          (!stale && it->kind == Job::Kind::Show &&
                           (it == jobs_.begin() || std::prev(it)->kind != Job::Kind::Show));
        if (keep) {
            ++it;
            continue;
        }
        if (it->kind == Job::Kind::Decode) {
            --decodesQueued_;
            bytesQueued_ -= it->owned.size();
        }
        it = jobs_.erase(it);
    }
    if (!stale) return;
    hasReady_ = false;
    unshown_ = false;  // the decoder's picture is of the place left
    ++generation_;
}

void MovieDecoder::Stale() {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = jobs_.begin(); it != jobs_.end();)
        it = it->kind == Job::Kind::Show ? jobs_.erase(it) : std::next(it);
    hasReady_ = false;
    unshown_ = false;
    ++generation_;
}

void MovieDecoder::SetWindow(int64_t floor, int64_t clock, int64_t from) {
    std::lock_guard<std::mutex> lock(mu_);
    floor_ = floor;
    ceiling_ = clock;
    from_ = from;
}

bool MovieDecoder::HasRoom() const {
    std::lock_guard<std::mutex> lock(mu_);
    return decodesQueued_ < MOVIE_DECODES_AHEAD && bytesQueued_ < MOVIE_BYTES_AHEAD;
}

bool MovieDecoder::Busy() const {
    std::lock_guard<std::mutex> lock(mu_);
    return !jobs_.empty() || working_ || hasReady_ || unshown_;
}

bool MovieDecoder::Unshown() const {
    std::lock_guard<std::mutex> lock(mu_);
    return unshown_;
}

bool MovieDecoder::TakePicture(Surface& surface) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!hasReady_) return false;
    // Decoded ahead of its time: shown at the frame that reaches it.
    if (readyFrame_ > ceiling_) return false;
    hasReady_ = false;
    if (readyFrame_ < from_) return false;  // on the way to the place sought
    // Too late to be shown: the clock has gone a keyframe's distance on.
    if (readyFrame_ < floor_) {
        refusedBehind_ = std::max(refusedBehind_, ceiling_ - readyFrame_);
        return false;
    }
    // A graph that holds no pixels yet (decoding ahead, till the first
    // picture) takes the picture's buffer whole.
    if (surface.Empty() && surface.pixels.empty()) {
        std::swap(surface, ready_);
        shownFrame_ = readyFrame_;
        ++g_PicturesShown;
        return true;
    }
    // A graph whose pixels were made over at another size keeps them.
    if (surface.width != ready_.width || surface.height != ready_.height || surface.stride != ready_.stride ||
        surface.pixels.size() != ready_.pixels.size())
        return false;
    surface.pixels.swap(ready_.pixels);
    shownFrame_ = readyFrame_;
    ++g_PicturesShown;
    return true;
}

int64_t MovieDecoder::RefusedBehind() const {
    std::lock_guard<std::mutex> lock(mu_);
    return refusedBehind_;
}

int64_t MovieDecoder::ReadyFrame() const {
    std::lock_guard<std::mutex> lock(mu_);
    return hasReady_ ? readyFrame_ : -1;
}

int64_t MovieDecoder::ShownFrame() const {
    std::lock_guard<std::mutex> lock(mu_);
    return shownFrame_;
}

void MovieDecoder::WaitIdle() {
    std::unique_lock<std::mutex> lock(mu_);
    if (g_StopAll) return;  // the threads have ended their work
    if (started_ && Held()) {
        ++g_WaitsOnHeld;  // a machine that starves the thread would hold this wait as long
        return;
    }
    g_DecodeBudgetUs = MOVIE_NO_LIMIT_US;  // no frame comes to renew it while this waits
    idle_.wait(lock, [this] { return inline_ || !started_ || (jobs_.empty() && !working_); });
}

void MovieDecoder::Step(int jobs) {
    std::unique_lock<std::mutex> lock(mu_);
    steps_ = jobs;
    g_DecodeBudgetUs = MOVIE_NO_LIMIT_US;
    wake_.notify_all();
    idle_.wait(lock, [this] { return !started_ || g_StopAll || ((steps_ == 0 || jobs_.empty()) && !working_); });
    steps_ = 0;
}

void MovieDecoder::WaitConversionHeld() {
    std::unique_lock<std::mutex> lock(mu_);
    idle_.wait(lock, [this] { return conversionHeld_; });
}

// The test support holds the thread before a job handed on decoding ahead.
bool MovieDecoder::Held() const {
    return g_HoldDecoders && steps_ == 0 && !jobs_.empty() && jobs_.front().ahead;
}

void MovieDecoder::Push(Job&& job) {
    std::unique_lock<std::mutex> lock(mu_);
    job.generation = generation_;
    // Waiting, the jobs are done here, as they are handed on: nothing the
    // frame does hangs on a thread the machine may starve. (A thread made
    // while decoding ahead finishes its jobs first.)
    if (!started_ && !job.ahead) {
        lock.unlock();
        Work(job);
        return;
    }
    if (!started_ && !inline_) {
        // A machine that gives no more threads leaves it to decode here.
        if (g_DecoderThreads.fetch_add(1) < MOVIE_DECODER_THREADS)
            started_ = Plat_StartThread(thread_, [this] { Run(); });
        if (!started_) {
            g_DecoderThreads.fetch_sub(1);
            inline_ = true;  // decoded here, as before
        }
    }
    if (inline_) {
        lock.unlock();
        Work(job);
        return;
    }
    // Marks in a row stand for one: the next picture is shown at the latest.
    if (job.kind == Job::Kind::Show && job.ahead && !jobs_.empty() && jobs_.back().kind == Job::Kind::Show &&
        jobs_.back().ahead && jobs_.back().generation == job.generation) {
        jobs_.back().there = job.there;
        return;
    }
    if (job.kind == Job::Kind::Decode) {
        ++decodesQueued_;
        bytesQueued_ += job.owned.size();
    }
    jobs_.push_back(std::move(job));
    lock.unlock();
    wake_.notify_one();
}

// The thread runs at the game's own priority: below it, any ordinary
// program would starve the pictures. What keeps the game's frames is what it
// is asked to do: only the packets from the last keyframe before the clock,
// and only the pictures that can still be shown in time turned into pixels.
void MovieDecoder::Run() {
    // The scheduler's own slice, not the short one the game's main thread
    // asked for (and this thread inherited): the main thread's turns come
    // first when its frame is due.
    Plat_AskSchedulerSlice(0);
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        // Asked to stop, it stops between jobs, however many wait. While the
        // game's frames are kept waiting, the frame's share of decoding spent
        // holds it until the next frame.
        const auto limited = [this] {
            return g_DecodeBudgetUs < MOVIE_NO_LIMIT_US / 2 && !jobs_.empty() && jobs_.front().ahead;
        };
        const auto held = [&] {
            return Held() || (limited() && (g_DecodeBudgetUs <= 0 || g_SharedJobUnderWay));
        };
        while (!stop_ && !g_StopAll && (jobs_.empty() || held())) {
            if (held() || !jobs_.empty()) wake_.wait_for(lock, std::chrono::milliseconds(1));
            else wake_.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (stop_ || g_StopAll) break;
        bool sharing = false;
        if (limited()) {
            bool none = false;
            if (!g_SharedJobUnderWay.compare_exchange_strong(none, true)) continue;  // another took the turn
            sharing = true;
        }
        if (steps_ > 0) --steps_;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        if (job.kind == Job::Kind::Decode) {
            --decodesQueued_;
            bytesQueued_ -= job.owned.size();
        }
        // Keeping up, the next frame's packet may already wait behind a
        // picture; a thread that is behind has more.
        job.keepingUp = decodesQueued_ <= 1;
        working_ = true;
        underWay_ = std::move(job.charge);
        lock.unlock();
        const int64_t cpu = ThreadCpuUs();
        Work(job);
        g_DecodeBudgetUs -= ThreadCpuUs() - cpu;
        if (sharing) g_SharedJobUnderWay = false;
        job = Job{};  // its bytes and their charge go before the job counts as done
        lock.lock();
        underWay_.reset();
        working_ = false;
        idle_.notify_all();
    }
    if (!orphaned_) return;  // its owner joins it
    // Let go while under way: nobody else holds the decoder now.
    lock.unlock();
    g_DecoderThreads.fetch_sub(1);
    delete this;
}

void MovieDecoder::Work(Job& job) {
    switch (job.kind) {
    case Job::Kind::Reset: {
        if (dec_) th_decode_free(dec_);
        // No decoder (no memory for it): no picture comes, the graph stays.
        dec_ = th_decode_alloc(&job.info, job.setup);
        th_setup_free(std::exchange(job.setup, nullptr));
        format_ = job.format;
        lateMarks_ = 0;
        std::lock_guard<std::mutex> lock(mu_);
        unshown_ = false;  // the picture went with its decoder
        break;
    }
    case Job::Kind::Decode: {
        if (!dec_) break;
        ogg_int64_t granule = -1;
        const int r = th_decode_packetin(dec_, &job.packet, &granule);
        ++g_PacketsDecoded;
        // A damaged packet, or none (a repeated frame): the last picture
        // stays, and stands for this frame.
        if (r >= 0) decodedFrame_ = job.frame;
        if (r == 0) {
            std::lock_guard<std::mutex> lock(mu_);
            // A packet begun before the place was left makes a picture of it.
            if (job.generation == generation_) unshown_ = true;
        }
        break;
    }
    case Job::Kind::Show: {
        {
            // A stale mark, or a picture too late to be shown: not worth its pixels.
            std::lock_guard<std::mutex> lock(mu_);
            if (!unshown_ || job.generation != generation_) break;
            if (job.ahead && decodedFrame_ < from_) break;
            if (job.ahead && decodedFrame_ < floor_) {
                refusedBehind_ = std::max(refusedBehind_, ceiling_ - decodedFrame_);
                break;
            }
            if (stop_ || g_StopAll) break;  // asked to stop: no picture's pixels are made
        }
        // Waiting, the rule of a call that stopped short; decoding ahead, a
        // picture followed by more to decode is passed over for the newest,
        // but every second one is shown while the thread is behind.
        const bool due = job.ahead ? job.keepingUp : job.there;
        const int late = job.ahead ? MOVIE_BEHIND_MARKS : MOVIE_PICTURE_LATE_CALLS;
        if (!due && ++lateMarks_ < late) break;
        Convert(job.generation);
        break;
    }
    }
}

// Turns the decoder's picture into pixels in a buffer of this thread's, then
// hands it over as the finished picture, unless a seek made it stale since.
void MovieDecoder::Convert(uint64_t generation) {
    bool done = false;
    th_ycbcr_buffer planes;
    if (dec_ && th_decode_ycbcr_out(dec_, planes) == 0) {
        try {
            if (work_.width != format_.width || work_.height != format_.height)
                work_ = Surface(format_.width, format_.height);
            done = Movie_ConvertPicture(planes, format_.pixelFormat, format_.picX, format_.picY, work_);
        } catch (const std::bad_alloc&) {
            work_ = Surface();  // no memory for the buffer: the picture shown stays
        }
    }
    lateMarks_ = 0;
    std::unique_lock<std::mutex> lock(mu_);
    unshown_ = false;
    if (!done) return;
    ++g_PicturesConverted;
    // Held by the test support as a starved machine holds it: a thread let
    // go meanwhile (its movie erased) stays under way until the hold ends.
    while (g_HoldConversions && started_ && !g_StopAll) {
        conversionHeld_ = true;
        idle_.notify_all();
        wake_.wait_for(lock, std::chrono::milliseconds(1));
    }
    conversionHeld_ = false;
    // Left since it was asked for (a seek, the movie's end): never shown.
    if (generation != generation_) return;
    std::swap(work_, ready_);
    readyFrame_ = decodedFrame_;
    hasReady_ = true;
}
