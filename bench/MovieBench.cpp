// What showing a movie costs against libtheora's own decode of its frames, in
// one run: a movie of 1920 x 1080 and one of 1280 x 720, both of 30 frames a
// second at about 4.5 MiB and 2 MiB a second (a moving picture with texture,
// a keyframe then inter frames, as converters write one), played through the kit's movie path (its pages
// read, its packets decoded on the frame's meter, its picture turned into the
// graph's pixels) one movie frame a step, and decoded alone from packets held
// in memory. `ratio_to_decode` is the goal's measure: at most 1.4.
//
// BM_MovieLengthsAskedOfWaitingMovies: what a frame costs in which many
// waiting movies are asked their lengths.
//
// BM_MovieGameFrames: what one and four 1080p30 movies cost the game's main
// thread, on the real clock with the pictures decoded ahead on the movies'
// threads as in a window run: a game frame of 60 a second moves the movies
// on and draws each, a quarter of the screen, into a 640 x 480 back buffer
// (with no movies, four still images of the same size); the frames are paced
// as the player paces them. `main_ms` is the main thread's CPU time a frame,
// `frame_ms` its wall time (pacing aside), `fps` the frames a second held,
// `shown` the share of the movies' pictures shown and `late_frames` the
// frames that missed their 16.7 ms. Pin it to the cores to measure
// (taskset -c 0, taskset -c 0-3).
//
// BM_MovieShowFrames: see below.
//
// Run a release build:
//   cmake --build build/release-bench --target vorn_bench &&
//   build/release-bench/bench/vorn_bench --benchmark_filter=Movie
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <map>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/BackBuffer.h"
#include "platform/KitTime.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/MovieDecoder.h"
#include "platform/audio/MovieDemux.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "writer/MovieFrameWriter.h"
#include "writer/SoundWriter.h"

namespace {

constexpr int kFrames = 32;
// The game-frame bench's movies: three seconds of 1080p30.
constexpr int kLongFrames = 90;

// A film-like movie (see MovieWriter_FilmLike), made once for each size:
// keyframes alone, or a keyframe every `keyframeEvery` pictures.
const std::vector<uint8_t>& Movie(int w, int h, int frames = kFrames, int keyframeEvery = 0) {
    static std::map<std::tuple<int, int, int, int>, std::vector<uint8_t>> made;
    std::vector<uint8_t>& movie = made[{w, h, frames, keyframeEvery}];
    if (movie.empty()) movie = MovieWriter_FilmLike(w, h, frames, keyframeEvery);
    return movie;
}

// The movie's picture packets, its headers read into a decoder.
struct Packets {
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    std::vector<std::vector<uint8_t>> frames;

    explicit Packets(const std::vector<uint8_t>& movie) {
        th_info_init(&info);
        th_comment_init(&comment);
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        char* buf = ogg_sync_buffer(&sync, static_cast<long>(movie.size()));
        std::copy(movie.begin(), movie.end(), buf);
        ogg_sync_wrote(&sync, static_cast<long>(movie.size()));
        ogg_stream_state os;
        bool open = false;
        int headers = 0;
        ogg_page page;
        while (ogg_sync_pageout(&sync, &page) == 1) {
            if (!open) {
                ogg_stream_init(&os, ogg_page_serialno(&page));
                open = true;
            }
            ogg_stream_pagein(&os, &page);
            ogg_packet op;
            while (ogg_stream_packetout(&os, &op) == 1) {
                if (headers < 3 && th_decode_headerin(&info, &comment, &setup, &op) > 0) ++headers;
                else frames.emplace_back(op.packet, op.packet + op.bytes);
            }
        }
        if (open) ogg_stream_clear(&os);
        ogg_sync_clear(&sync);
    }
    ~Packets() {
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
    Packets(const Packets&) = delete;
    Packets& operator=(const Packets&) = delete;

    // Decodes frame 0 untimed, then times frames 1 on.
    double DecodeSeconds(th_dec_ctx* dec) const {
        const auto in = [&](const std::vector<uint8_t>& bytes) {
            ogg_packet op{};
            op.packet = const_cast<unsigned char*>(bytes.data());
            op.bytes = static_cast<long>(bytes.size());
            ogg_int64_t granule = -1;
            th_decode_packetin(dec, &op, &granule);
            th_ycbcr_buffer out;
            th_decode_ycbcr_out(dec, out);
            benchmark::DoNotOptimize(out[0].data);
        };
        in(frames[0]);
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t f = 1; f < frames.size(); ++f) in(frames[f]);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

void BM_MoviePicture(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint8_t>& movie = Movie(w, h);
    const Packets packets(movie);
    if (packets.frames.size() != kFrames) {
        state.SkipWithError("the movie was not made");
        return;
    }
    th_dec_ctx* dec = th_decode_alloc(&packets.info, packets.setup);
    Plat_UseVirtualClock(true);
    const int g = KitGraph_CreateFromMemory(movie.data(), movie.size());
    if (g == -1 || !dec) {
        state.SkipWithError("the movie does not open");
        if (dec) th_decode_free(dec);
        Plat_UseVirtualClock(false);
        return;
    }
    const int64_t frameUs = KitMovie_GetFrameTime(g);
    double decoding = 0, showing = 0, units = 0;
    for (auto _ : state) {
        // Passes of each in turn, so that both see the same machine.
        decoding += packets.DecodeSeconds(dec);
        state.PauseTiming();
        KitMovie_Seek(g, 0);  // the first picture, untimed
        KitMovie_Play(g, 1, 0);
        state.ResumeTiming();
        const uint64_t done = KitMovie_WorkDone();
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 1; f < kFrames; ++f) {
            Plat_AdvanceVirtualClockUs(frameUs);
            Plat_MovieAdvanceAll();
        }
        showing += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        units += static_cast<double>(KitMovie_WorkDone() - done);
    }
    const double shown = static_cast<double>(state.iterations()) * (kFrames - 1);
    state.counters["decode_ms"] = decoding / shown * 1e3;
    state.counters["show_ms"] = showing / shown * 1e3;
    state.counters["ratio_to_decode"] = showing / decoding;
    // What a unit of KitMovie_WorkDone comes to here (the weights aim at 3).
    state.counters["ns_per_unit"] = units > 0 ? showing / units * 1e9 : 0;
    state.counters["MiB_per_s"] = static_cast<double>(movie.size()) / kFrames * 30 / (1024 * 1024);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
    th_decode_free(dec);
    Plat_UseVirtualClock(false);
}
BENCHMARK(BM_MoviePicture)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// A 16 x 16 movie whose comment header carries `comment` bytes of vendor
// text, laid by libogg over pages after the picture stream's first page.
std::vector<uint8_t> WithComment(const std::vector<uint8_t>& clip, size_t comment) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buf = ogg_sync_buffer(&sync, static_cast<long>(clip.size()));
    std::copy(clip.begin(), clip.end(), buf);
    ogg_sync_wrote(&sync, static_cast<long>(clip.size()));
    ogg_stream_state in, out;
    ogg_page page;
    std::vector<std::vector<uint8_t>> headers;
    size_t rest = 0, at = 0;
    bool open = false;
    while (headers.size() < 3 && ogg_sync_pageout(&sync, &page) == 1) {
        at += static_cast<size_t>(page.header_len + page.body_len);
        if (!open) {
            ogg_stream_init(&in, ogg_page_serialno(&page));
            open = true;
        }
        ogg_stream_pagein(&in, &page);
        ogg_packet op;
        while (headers.size() < 3 && ogg_stream_packetout(&in, &op) == 1)
            headers.emplace_back(op.packet, op.packet + op.bytes);
        rest = at;
    }
    std::vector<uint8_t> made;
    if (headers.size() == 3) {
        std::vector<uint8_t> c = {0x81, 't', 'h', 'e', 'o', 'r', 'a'};
        for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(comment >> (8 * i)));
        c.insert(c.end(), comment, 'v');
        c.insert(c.end(), 4, uint8_t{0});
        headers[1] = c;
        ogg_stream_init(&out, in.serialno);
        for (size_t k = 0; k < 3; ++k) {
            ogg_packet op{};
            op.packet = headers[k].data();
            op.bytes = static_cast<long>(headers[k].size());
            op.b_o_s = k == 0;
            op.packetno = static_cast<ogg_int64_t>(k);
            ogg_stream_packetin(&out, &op);
            while (ogg_stream_flush(&out, &page) != 0) {
                made.insert(made.end(), page.header, page.header + page.header_len);
                made.insert(made.end(), page.body, page.body + page.body_len);
            }
        }
        ogg_stream_clear(&out);
        made.insert(made.end(), clip.begin() + static_cast<long>(rest), clip.end());
    }
    if (open) ogg_stream_clear(&in);
    ogg_sync_clear(&sync);
    return made;
}

// What a frame costs a hostile game that shows `movies` movies in a frame
// whose meter is spent (each waits to open) and asks each its length, which
// opens it at once: the work of every open lands in that frame. A movie of
// 16 x 16 whose comment header is `comment` KiB. `MiB_a_frame` is what the
// frame read (its bound is 16 MiB); `frame_ms` what it took.
void BM_MovieLengthsAskedOfWaitingMovies(benchmark::State& state) {
    const int movies = static_cast<int>(state.range(0));
    const std::vector<uint8_t> clip = MovieWriter_Theora(16, 16, 4, 8, 1, [](int) { return 0x2040E0u; });
    const std::vector<uint8_t> movie = WithComment(clip, static_cast<size_t>(state.range(1)) * 1024);
    if (movie.empty()) {
        state.SkipWithError("the movie was not made");
        return;
    }
    Plat_UseVirtualClock(true);
    double seconds = 0, mib = 0, units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Plat_MovieAdvanceAll();
        Movie_ResetMeter();
        Movie_Draw(Movie_Unit::Bytes, MOVIE_FRAME_WORK.bytes);  // spent: every show waits
        std::vector<int> graphs;
        for (int n = 0; n < movies; ++n) graphs.push_back(KitMovie_OpenFromImage(std::vector<uint8_t>(movie)));
        state.ResumeTiming();
        const uint64_t done = KitMovie_WorkDone();
        const auto t0 = std::chrono::steady_clock::now();
        for (int g : graphs) benchmark::DoNotOptimize(KitMovie_GetTotalFrames(g));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        units += static_cast<double>(KitMovie_WorkDone() - done);
        state.PauseTiming();
        mib += static_cast<double>(Movie_MostInAFrame().bytes - MOVIE_FRAME_WORK.bytes) / (1024 * 1024);
        for (int g : graphs) KitHandle_Delete(g);
        state.ResumeTiming();
    }
    state.counters["frame_ms"] = seconds / static_cast<double>(state.iterations()) * 1e3;
    state.counters["MiB_a_frame"] = mib / static_cast<double>(state.iterations());
    state.counters["ns_per_unit"] = units > 0 ? seconds / units * 1e9 : 0;
    Plat_MovieAdvanceAll();
    Plat_UseVirtualClock(false);
}
BENCHMARK(BM_MovieLengthsAskedOfWaitingMovies)
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({10, 4000})
    ->Args({100, 4000})
    ->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_MovieGameFrames(benchmark::State& state) {
    const int movies = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& movie = Movie(1920, 1080, kLongFrames);
    Plat_UseVirtualClock(false);
    Movie_SetDecodeAhead(true);
    Plat_ResizeBackBuffer(640, 480);
    KitScreen_SetDrawTarget(-2);
    KitDraw_SetSampleMode(0);
    std::vector<int> graphs;
    for (int i = 0; i < 4; ++i) {
        const int g = i < movies ? KitGraph_CreateFromMemory(movie.data(), movie.size()) : KitGraph_Create(1920, 1080);
        if (g == -1) {
            state.SkipWithError("the movie does not open");
            return;
        }
        graphs.push_back(g);
    }
    const uint64_t shown0 = Movie_PicturesShown(), decoded0 = Movie_PacketsDecoded(),
                   converted0 = Movie_PicturesConverted();
    double mainSeconds = 0, frameSeconds = 0;
    int64_t frames = 0, late = 0, shownDue = 0;
    const auto clock = std::chrono::steady_clock::now;
    const auto start = clock();
    for (auto _ : state) {
        for (int i = 0; i < movies; ++i) KitMovie_Play(graphs[i], 1, 0);
        auto next = clock();
        const auto played = clock();
        // The movie's length of frames, 60 a second.
        for (int f = 0; f < kLongFrames * 2; ++f) {
            next += std::chrono::microseconds(16667);
            const double cpu0 = ThreadSeconds();
            const auto t0 = clock();
            Plat_MovieAdvanceAll();
            for (int i = 0; i < 4; ++i) KitDraw_GraphStretched((i % 2) * 320, (i / 2) * 240, (i % 2) * 320 + 320,
                                                               (i / 2) * 240 + 240, graphs[i], 0);
            const auto t1 = clock();
            mainSeconds += ThreadSeconds() - cpu0;
            frameSeconds += std::chrono::duration<double>(t1 - t0).count();
            ++frames;
            if (t1 > next) {
                ++late;
                next = t1;  // as the player's pacing, a late frame starts the next at once
            } else {
                std::this_thread::sleep_until(next);
            }
        }
        shownDue += static_cast<int64_t>(movies) *
                    std::min<int64_t>(kLongFrames, std::chrono::duration_cast<std::chrono::microseconds>(clock() - played).count() / 33333);
        for (int i = 0; i < movies; ++i) KitMovie_Seek(graphs[i], 0);
    }
    const double wall = std::chrono::duration<double>(clock() - start).count();
    state.counters["main_ms"] = mainSeconds / static_cast<double>(frames) * 1e3;
    state.counters["frame_ms"] = frameSeconds / static_cast<double>(frames) * 1e3;
    state.counters["fps"] = static_cast<double>(frames) / wall;
    state.counters["late_frames"] = static_cast<double>(late) / static_cast<double>(frames);
    state.counters["shown"] =
        shownDue ? static_cast<double>(Movie_PicturesShown() - shown0) / static_cast<double>(shownDue) : 1.0;
    if (shownDue) {
        state.counters["decoded"] = static_cast<double>(Movie_PacketsDecoded() - decoded0) / static_cast<double>(shownDue);
        state.counters["converted"] =
            static_cast<double>(Movie_PicturesConverted() - converted0) / static_cast<double>(shownDue);
    }
    for (int g : graphs) KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
    Movie_SetDecodeAhead(false);
}
BENCHMARK(BM_MovieGameFrames)->Arg(0)->Arg(1)->Arg(4)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_MovieShowFrames: movies shown in one frame of a running game, as a
// window run shows them (real clock, decoded ahead): each run opens them in
// one frame (read from their bytes in place, as the player reads a file)
// and plays them to their end and a second past it, 60 frames a second. `show_ms` is the main thread's CPU time for the frame that opens
// them, `min_fps` the fewest frames in any second from the show on,
// `lag_frames` the most movie frames a shown picture lay behind its movie's
// clock, `after_end` the pictures shown once the clock had ended. Arguments:
// movies, picture height (1080 or 720), keyframe interval (0: every picture
// a keyframe, as the quickest encoders write; 64: pictures coded from the one
// before between keyframes, as most encoders write, which a late movie can
// only pass over at a keyframe). Pin it to the cores to measure, with
// what else the machine runs (taskset -c 3, beside `taskset -c 3 sh -c
// 'while :; do :; done'`).
// The movie's bytes read in place, as the player reads its file (its open
// copies none of it).
class BytesReader : public KitMovieReader {
public:
    explicit BytesReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset >= bytes_.size()) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
        std::memcpy(buffer, bytes_.data() + offset, n);
        return n;
    }

private:
    const std::vector<uint8_t>& bytes_;
};

void BM_MovieShowFrames(benchmark::State& state) {
    const int movies = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1)), w = h * 16 / 9;
    const std::vector<uint8_t>& movie = Movie(w, h, kLongFrames, static_cast<int>(state.range(2)));
    Plat_UseVirtualClock(false);
    Movie_SetDecodeAhead(true);
    Plat_ResizeBackBuffer(640, 480);
    KitScreen_SetDrawTarget(-2);
    KitDraw_SetSampleMode(0);
    const auto clock = std::chrono::steady_clock::now;
    double showMs = 0, minFps = 1e9;
    int64_t lag = 0, afterEnd = 0;
    for (auto _ : state) {
        std::vector<int> graphs;
        auto next = clock();
        std::vector<int> perSecond;
        const auto shown = clock();
        const int frames = (kLongFrames * 2) + 60;
        std::vector<int64_t> lastShown(static_cast<size_t>(movies), -1);
        for (int f = 0; f < frames; ++f) {
            next += std::chrono::microseconds(16667);
            const double cpu0 = ThreadSeconds();
            if (f == 0) {
                for (int i = 0; i < movies; ++i) {
                    const int g = KitMovie_OpenStream(std::make_unique<BytesReader>(movie));
                    if (g == -1) {
                        state.SkipWithError("the movie does not open");
                        return;
                    }
                    KitMovie_Play(g, 1, 0);
                    graphs.push_back(g);
                }
            }
            // A picture counts as after the end when its movie had ended
            // before the frame that showed it.
            std::vector<bool> endedBefore(static_cast<size_t>(movies), false);
            for (int i = 0; i < movies && f > 0; ++i)
                endedBefore[static_cast<size_t>(i)] = KitMovie_GetState(graphs[static_cast<size_t>(i)]) == 0;
            Plat_MovieAdvanceAll();
            for (int i = 0; i < movies; ++i)
                KitDraw_GraphStretched((i % 2) * 320, (i / 2) * 240, (i % 2) * 320 + 320, (i / 2) * 240 + 240,
                                       graphs[static_cast<size_t>(i)], 0);
            if (f == 0) showMs = std::max(showMs, (ThreadSeconds() - cpu0) * 1e3);
            for (int i = 0; i < movies; ++i) {
                const int g = graphs[static_cast<size_t>(i)];
                const int64_t pic = KitMovie_ShownPicture(g);
                const bool ended = KitMovie_GetState(g) == 0;
                if (pic != lastShown[static_cast<size_t>(i)] && endedBefore[static_cast<size_t>(i)]) ++afterEnd;
                lastShown[static_cast<size_t>(i)] = pic;
                if (!ended && pic >= 0) {
                    const int64_t due = KitMovie_Tell(g) * 1000 / KitMovie_GetFrameTime(g);
                    lag = std::max(lag, due - pic);
                }
            }
            const auto t1 = clock();
            const size_t second = static_cast<size_t>(std::chrono::duration<double>(t1 - shown).count());
            if (perSecond.size() <= second) perSecond.resize(second + 1, 0);
            ++perSecond[second];
            if (t1 > next) next = t1;
            else std::this_thread::sleep_until(next);
        }
        // Whole seconds only.
        for (size_t s = 0; s + 1 < perSecond.size(); ++s) minFps = std::min(minFps, double(perSecond[s]));
        for (int g : graphs) KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
    state.counters["show_ms"] = showMs;
    state.counters["min_fps"] = minFps;
    state.counters["lag_frames"] = static_cast<double>(lag);
    state.counters["after_end"] = static_cast<double>(afterEnd);
    Movie_SetDecodeAhead(false);
}
BENCHMARK(BM_MovieShowFrames)
    ->Args({1, 720, 0})
    ->Args({4, 1080, 0})
    ->Args({1, 720, 64})
    ->Args({4, 1080, 64})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// BM_MovieShowAndSeekCommand: what the command that shows a heavy movie (or
// shows it and seeks it far in) costs the main thread, decoding ahead as a
// window run does: a 1920 x 1088 movie of about 10 MiB a second with a sound
// track of a page a second and a keyframe every 64 pictures, read from its
// bytes in place. `command_ms` is the main thread's CPU time in the show (the
// open and the play) and the seek, `frame_ms` the most it spent in any of the
// frames after it until the picture of the place showed (or two seconds),
// `picture_frames` how many frames that took. Argument: the place sought in
// ms (0: the show alone). `command_wall_ms` is the command's wall time (on
// a busy machine, what the game's events took). Making the movie takes a
// minute; VORN_BENCH_MOVIE=FILE keeps it in FILE for the next run.
namespace {
const std::vector<uint8_t>& HeavyMovie() {
    static std::vector<uint8_t> movie;
    const char* kept = std::getenv("VORN_BENCH_MOVIE");
    if (movie.empty() && kept) {
        std::ifstream in(kept, std::ios::binary);
        movie.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (movie.empty()) {
        const int seconds = 20, rate = 48000;
        std::vector<float> tone(static_cast<size_t>(seconds) * rate);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * ((i / rate) % 2 ? 880.0 : 440.0) * i / rate));
        MovieLook look;
        look.noise = true;
        look.keyframeEvery = 64;
        look.noiseRows = 112;
        movie = MovieWriter_Theora(
            1920, 1088, 30 * seconds, 30, 1, [](int f) { return (f / 30) % 2 ? 0xFF0000u : 0x0000FFu; },
            SoundWriter_Vorbis(tone, 1, rate, {}, 0.3f, rate), look);
        if (kept) std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()),
                                                              static_cast<std::streamsize>(movie.size()));
    }
    return movie;
}
}  // namespace

void BM_MovieShowAndSeekCommand(benchmark::State& state) {
    const int seekMs = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& movie = HeavyMovie();
    Plat_UseVirtualClock(false);
    Movie_SetDecodeAhead(true);
    const auto clock = std::chrono::steady_clock::now;
    double commandMs = 0, wallMs = 0, frameMs = 0, pictureFrames = 0;
    for (auto _ : state) {
        Plat_MovieAdvanceAll();
        const double cpu0 = ThreadSeconds();
        const auto wall0 = clock();
        const int g = KitMovie_OpenStream(std::make_unique<BytesReader>(movie));
        if (g == -1) {
            state.SkipWithError("the movie does not open");
            return;
        }
        KitMovie_Play(g, 1, 0);
        if (seekMs > 0) KitMovie_Seek(g, seekMs);
        commandMs = std::max(commandMs, (ThreadSeconds() - cpu0) * 1e3);
        wallMs = std::max(wallMs, std::chrono::duration<double, std::milli>(clock() - wall0).count());
        const int64_t want = int64_t{seekMs} * 30 / 1000;
        int f = 0;
        for (; f < 120 && KitMovie_ShownPicture(g) < want; ++f) {
            const double c0 = ThreadSeconds();
            Plat_MovieAdvanceAll();
            frameMs = std::max(frameMs, (ThreadSeconds() - c0) * 1e3);
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        pictureFrames = std::max(pictureFrames, double(f));
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
    state.counters["command_ms"] = commandMs;
    state.counters["command_wall_ms"] = wallMs;
    state.counters["frame_ms"] = frameMs;
    state.counters["picture_frames"] = pictureFrames;
    state.counters["bytes"] = static_cast<double>(movie.size());
    Movie_SetDecodeAhead(false);
}
BENCHMARK(BM_MovieShowAndSeekCommand)->Arg(0)->Arg(15000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
