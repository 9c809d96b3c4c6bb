#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "SoundTestSupport.h"
#include "platform/KitTime.h"
#include "platform/ScriptWork.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/KitSound.h"
#include "platform/audio/MovieDemux.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/GraphStore.h"
#include "platform/audio/SoundData.h"
#include "support/PeakMemory.h"
#include "writer/MovieFrameWriter.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

namespace {

// Frame f of the test clip is filled with one colour that tells f.
uint32_t FrameColour(int f) { return (static_cast<uint32_t>(30 + 20 * f) << 16) | ((200u - 15u * f) << 8) | 100u; }

// The frame whose colour the graph shows at its middle, or at (x, y) (Theora
// is lossy: nearest match), -1 for none.
int ShownFrame(int graph, int x = -1, int y = -1) {
    Surface px;
    if (!Gfx_CopyGraphPixels(graph, px)) return -1;
    const uint32_t p = px.Row(y < 0 ? px.height / 2 : y)[x < 0 ? px.width / 2 : x];
    int best = -1, bestErr = 1 << 30;
    for (int f = 0; f < 10; ++f) {
        const uint32_t c = FrameColour(f);
        int err = 0;
        for (int shift : {0, 8, 16}) err += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF));
        if (err < bestErr) {
            bestErr = err;
            best = f;
        }
    }
    return bestErr <= 24 ? best : -1;
}

// The kit's clock moved on by hand, each move a frame: the movies move on
// with it, as the message pump moves them once a frame.
struct VirtualClock {
    VirtualClock() { Plat_UseVirtualClock(true); }
    ~VirtualClock() { Plat_UseVirtualClock(false); }
    void Advance(int ms) {
        Plat_AdvanceVirtualClockUs(static_cast<int64_t>(ms) * 1000);
        Plat_MovieAdvanceAll();
    }
};

TEST(KitMovie, TheoraOpensAsAnImageAndPlaysItsFramesByTheClock) {
    VirtualClock clock;
    const std::vector<uint8_t> clip = MovieWriter_Theora(64, 48, 10, 10, 1, FrameColour);
    ASSERT_FALSE(clip.empty());
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    int w = 0, h = 0;
    KitGraph_GetSize(g, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(KitMovie_GetTotalFrames(g), 10);
    EXPECT_EQ(KitMovie_GetFrameTime(g), 100000);
    EXPECT_EQ(ShownFrame(g), 0);
    EXPECT_EQ(KitMovie_GetState(g), 0);

    const int cell = KitGraph_Derive(0, 0, 32, 24, g);  // a cell shows the same pixels
    ASSERT_EQ(KitMovie_Play(g, 1, 0), 0);
    EXPECT_EQ(KitMovie_GetState(g), 1);
    clock.Advance(350);
    EXPECT_EQ(KitMovie_Tell(g), 350);
    EXPECT_EQ(ShownFrame(g), 3);
    EXPECT_EQ(ShownFrame(cell), 3);

    KitMovie_Pause(g, 0);
    clock.Advance(300);
    EXPECT_EQ(KitMovie_Tell(g), 350);
    EXPECT_EQ(KitMovie_GetState(g), 0);

    KitMovie_Seek(g, 720);
    EXPECT_EQ(ShownFrame(g), 7);
    KitMovie_Seek(g, 150);  // backwards
    EXPECT_EQ(ShownFrame(g), 1);
    KitMovie_Seek(g, 720);

    KitMovie_SetRate(g, 2.0);
    KitMovie_Play(g, 1, 0);
    clock.Advance(100);
    EXPECT_EQ(KitMovie_Tell(g), 920);
    EXPECT_EQ(ShownFrame(g), 9);
    clock.Advance(500);
    EXPECT_EQ(KitMovie_GetState(g), 0);  // ended
    EXPECT_EQ(KitMovie_Tell(g), 1000);
    KitMovie_Play(g, 1, 0);  // an ended movie starts again
    EXPECT_EQ(KitMovie_Tell(g), 0);

    EXPECT_EQ(KitMovie_SetVolume(20000, g), 0);
    KitHandle_Delete(cell);
    KitHandle_Delete(g);
    EXPECT_EQ(KitMovie_GetState(g), -1);
    EXPECT_EQ(KitMovie_Play(g, 1, 0), -1);
}

// A movie's shown frame counts in the image budget and its decoder in the
// memory budget for sounds and movies, like the file it plays: thirty large
// movies shown at once are refused once either budget is spent.
TEST(KitMovie, FramesAndDecodersAreChargedToTheBudgets) {
    const int w = 256, h = 128;
    const std::vector<uint8_t> clip = MovieWriter_Theora(w, h, 2, 10, 1, FrameColour);
    ASSERT_FALSE(clip.empty());
    const int64_t frame = int64_t{w} * h * 4;
    const int64_t images = Gfx_LiveImageBytes(), sounds = Snd_LiveMemory();
    const int first = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(first, -1);
    EXPECT_EQ(Gfx_LiveImageBytes() - images, frame);
    // The file, and at least the decoder's three reference frames of 1.5
    // bytes a pixel.
    const int64_t movie = Snd_LiveMemory() - sounds;
    EXPECT_GE(movie, static_cast<int64_t>(clip.size()) + int64_t{w} * h * 9 / 2);

    struct Case {
        const char* budget;
        int64_t imageRoom, soundRoom;  // for two more movies; the others are refused
    } cases[] = {{"image", 2 * frame + frame / 2, 0}, {"sound", 0, 2 * movie + movie / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        if (c.imageRoom) Gfx_SetImageBudget(Gfx_LiveImageBytes() + c.imageRoom);
        if (c.soundRoom) Snd_SetMemoryBudget(Snd_LiveMemory() + c.soundRoom);
        std::vector<int> opened;
        for (int i = 0; i < 30; ++i) {
            const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
            if (g != -1) opened.push_back(g);
        }
        EXPECT_EQ(opened.size(), 2u);
        for (int g : opened) KitHandle_Delete(g);
        Gfx_SetImageBudget(0);
        Snd_SetMemoryBudget(0);
    }
    KitHandle_Delete(first);
    Plat_MovieAdvanceAll();  // forgets the deleted movies
    EXPECT_EQ(Gfx_LiveImageBytes(), images);
    EXPECT_EQ(Snd_LiveMemory(), sounds);
}

TEST(KitMovie, ImagesAndDamagedClipsAreNotMovies) {
    Surface px(4, 4, 0xFF112233u);
    const int image = KitGraph_CreateFromPixels(px, false);
    EXPECT_EQ(KitMovie_Play(image, 1, 0), -1);
    EXPECT_EQ(KitMovie_GetState(image), -1);
    EXPECT_EQ(KitMovie_Tell(image), -1);
    EXPECT_EQ(KitMovie_GetTotalFrames(image), -1);
    EXPECT_EQ(KitMovie_SetRate(-1, 1.0), -1);
    KitHandle_Delete(image);

    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 4, 25, 1, FrameColour);
    const std::vector<uint8_t> headersCut(clip.begin(), clip.begin() + 40);
    EXPECT_EQ(KitGraph_CreateFromMemory(headersCut.data(), headersCut.size()), -1);
    // Pictures wider than 4096 pixels are refused before the decoder is made.
    const std::vector<uint8_t> wide = MovieWriter_Theora(4112, 16, 1, 25, 1, FrameColour);
    ASSERT_FALSE(wide.empty());
    EXPECT_EQ(KitGraph_CreateFromMemory(wide.data(), wide.size()), -1);
    const std::vector<uint8_t> widest = MovieWriter_Theora(4096, 16, 1, 25, 1, FrameColour);
    const int fits = KitGraph_CreateFromMemory(widest.data(), widest.size());
    EXPECT_NE(fits, -1);
    KitHandle_Delete(fits);
    // A Vorbis sound is an Ogg file but no movie.
    const std::vector<uint8_t> sound = SoundWriter_Vorbis(SoundWriter_Sine(4800, 1, 48000, 440), 1, 48000);
    EXPECT_EQ(KitGraph_CreateFromMemory(sound.data(), sound.size()), -1);
    // Damaged picture data keeps the last good picture; nothing crashes.
    std::vector<uint8_t> noisy = clip;
    for (size_t i = noisy.size() / 2; i < noisy.size(); i += 31) noisy[i] ^= 0xA5;
    VirtualClock clock;
    const int g = KitGraph_CreateFromMemory(noisy.data(), noisy.size());
    if (g != -1) {
        KitMovie_Play(g, 1, 0);
        clock.Advance(1000);
        KitMovie_GetState(g);
        KitHandle_Delete(g);
    }
}

}  // namespace

namespace {

float PeakOf(int frames) {
    std::vector<float> mix(static_cast<size_t>(frames) * 2);
    Plat_SoundPull(mix.data(), frames);
    float peak = 0;
    for (float v : mix) peak = std::max(peak, std::abs(v));
    return peak;
}

TEST(KitMovie, TheSoundTrackPlaysWithThePictureThroughTheMixer) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0, 0.5), 1, 48000);
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 10, 10, 1, FrameColour, tone);
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    EXPECT_EQ(KitMovie_GetTotalFrames(g), 10);
    EXPECT_EQ(KitSound_GetHandleCount(), 1);  // the track's voice
    EXPECT_EQ(PeakOf(4800), 0.0f);            // silent until played
    KitMovie_Play(g, 1, 0);
    EXPECT_GT(PeakOf(4800), 0.3f);
    KitMovie_SetVolume(0, g);
    EXPECT_EQ(PeakOf(4800), 0.0f);
    KitMovie_SetVolume(10000, g);
    KitMovie_Pause(g, 0);
    EXPECT_EQ(PeakOf(4800), 0.0f);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
}

// Granule positions at the far end of 64 bits: the movie's length holds at
// its limit instead of wrapping, and the movie plays, seeks and ends.
TEST(KitMovie, ExtremeGranulePositionsDoNotWrapTheLength) {
    VirtualClock clock;
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 4, 25, 1, FrameColour);
    for (int64_t granule : {int64_t{1} << 62, INT64_MAX}) {
        SCOPED_TRACE(granule);
        std::vector<uint8_t> bad = clip;
        // The last page of the clip claims the granule.
        size_t last = 0;
        for (size_t at = 0; at + 4 <= bad.size(); ++at)
            if (std::memcmp(bad.data() + at, "OggS", 4) == 0) last = at;
        for (int i = 0; i < 8; ++i) bad[last + 6 + static_cast<size_t>(i)] = static_cast<uint8_t>(granule >> (8 * i));
        FixOggCrcs(bad);
        const int g = KitGraph_CreateFromMemory(bad.data(), bad.size());
        ASSERT_NE(g, -1);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), INT32_MAX);
        EXPECT_EQ(KitMovie_Play(g, 1, 0), 0);
        clock.Advance(200);
        EXPECT_EQ(KitMovie_GetState(g), 1);
        EXPECT_EQ(KitMovie_Seek(g, INT32_MAX), 0);
        EXPECT_EQ(KitMovie_Tell(g), INT32_MAX);
        KitHandle_Delete(g);
    }
}

// A movie whose sound track has a damaged codebook: the picture plays, the
// track is refused or plays, nothing crashes.
TEST(KitMovie, DamagedSoundTrackSetupIsRefusedNotCrashed) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0, 0.5), 1, 48000);
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 10, 10, 1, FrameColour, tone);
    const auto find = [&](const char* what, size_t n, size_t from) {
        const auto it = std::search(clip.begin() + static_cast<long>(from), clip.end(), what, what + n);
        return static_cast<size_t>(it - clip.begin());
    };
    const size_t book1 = find("BCV", 3, find("\x05vorbis", 7, 0));
    const size_t book2 = find("BCV", 3, book1 + 1);
    ASSERT_LT(book2, clip.size());
    int tracksRefused = 0;
    for (size_t at = book2 - 24; at < book2 + 24; ++at) {
        std::vector<uint8_t> bad = clip;
        bad[at] ^= 0x80;
        FixOggCrcs(bad);
        const int g = KitGraph_CreateFromMemory(bad.data(), bad.size());
        ASSERT_NE(g, -1);
        if (KitSound_GetHandleCount() == 0) ++tracksRefused;
        KitMovie_Play(g, 1, 0);
        PeakOf(4800);
        for (int ms : {500, 0, 250}) {
            KitMovie_Seek(g, ms);
            KitMovie_Play(g, 1, 0);
            PeakOf(4800);
        }
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
    EXPECT_GT(tracksRefused, 0);
}

// A sound track whose setup header of a few bytes declares a codebook of
// eight million entries (64 MiB of the decoder's stack) is refused before
// the decoder sees it: the movie plays its pictures without sound, and
// holds no more memory than a silent movie.
TEST(KitMovie, ASoundTrackSetupHeaderPastTheBoundsIsLeftOut) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 10, 10, 1, FrameColour, VorbisSetupWriter_HugeBookStream());
    const std::vector<uint8_t> silent = MovieWriter_Theora(32, 32, 10, 10, 1, FrameColour);
    const int64_t before = Snd_LiveMemory();
    const int quiet = KitGraph_CreateFromMemory(silent.data(), silent.size());
    ASSERT_NE(quiet, -1);
    const int64_t silentCost = Snd_LiveMemory() - before - static_cast<int64_t>(silent.size());
    KitHandle_Delete(quiet);
    Plat_MovieAdvanceAll();
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
    EXPECT_EQ(Snd_LiveMemory() - before - static_cast<int64_t>(clip.size()), silentCost);
    KitMovie_Play(g, 1, 0);
    EXPECT_EQ(PeakOf(4800), 0.0f);
    EXPECT_EQ(ShownFrame(g), 0);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}

}  // namespace

namespace {

// A movie file made up as it is read, so that a file of any size costs
// nothing: its parts in order, each repeated, then a hole of zeros. Counts
// the bytes read.
class MadeUpFile : public KitMovieReader {
public:
    struct Part {
        std::vector<uint8_t> bytes;
        uint64_t times = 1;
    };
    MadeUpFile(std::vector<Part> parts, uint64_t hole, uint64_t* read)
        : parts_(std::move(parts)), hole_(hole), read_(read) {}
    // Past `most` bytes read, the file reads as ended: a reader that would
    // read the whole of a huge file stops there, and the test sees it.
    MadeUpFile(std::vector<Part> parts, uint64_t hole, uint64_t* read, uint64_t most)
        : parts_(std::move(parts)), hole_(hole), read_(read), most_(most) {}
    uint64_t Size() const override {
        uint64_t n = hole_;
        for (const Part& p : parts_) n += p.bytes.size() * p.times;
        return n;
    }
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset >= Size() || *read_ >= most_) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, Size() - offset));
        uint8_t* out = static_cast<uint8_t*>(buffer);
        std::memset(out, 0, n);
        uint64_t base = 0;
        for (const Part& p : parts_) {
            const uint64_t len = p.bytes.size() * p.times;
            for (uint64_t at = std::max(offset, base); at < std::min(offset + n, base + len);) {
                const size_t in = static_cast<size_t>((at - base) % p.bytes.size());
                const size_t run = static_cast<size_t>(
                    std::min<uint64_t>(p.bytes.size() - in, std::min(offset + n, base + len) - at));
                std::memcpy(out + (at - offset), p.bytes.data() + in, run);
                at += run;
            }
            base += len;
        }
        *read_ += n;
        return n;
    }

private:
    std::vector<Part> parts_;
    uint64_t hole_;
    uint64_t* read_;
    uint64_t most_ = UINT64_MAX;
};

constexpr uint64_t kMiB = uint64_t{1} << 20;

// `track` with no page saying it is the stream's last.
std::vector<uint8_t> WithoutLastPageMark(std::vector<uint8_t> track) {
    for (const OggPageSpan& p : OggPages(track)) track[p.at + 5] &= static_cast<uint8_t>(~4u);
    FixOggCrcs(track);
    return track;
}

// A short movie followed by a hole of a terabyte: opening it reads its
// first pages, its last slice and a probe per halving, never the hole, with
// or without sound (a sound track whose last page is lost too), and playing
// it to its end reads little more.
TEST(KitMovie, OpeningAMovieNeverReadsTheWholeFile) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0, 0.5), 1, 48000);
    const std::vector<uint8_t> endless = WithoutLastPageMark(tone);
    const struct Case {
        const char* what;
        const std::vector<uint8_t>* track;
    } cases[] = {{"without sound", nullptr}, {"with a sound track", &tone}, {"with an endless sound track", &endless}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool withSound = c.track != nullptr;
        // Four frames at two a second: two seconds.
        const std::vector<uint8_t> clip =
            MovieWriter_Theora(32, 32, 4, 2, 1, FrameColour, withSound ? *c.track : std::vector<uint8_t>{});
        uint64_t read = 0;
        const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(
            std::vector<MadeUpFile::Part>{{clip}}, uint64_t{1} << 40, &read));
        ASSERT_NE(g, -1);
        EXPECT_LT(read, 8 * kMiB);
        EXPECT_EQ(ShownFrame(g), 0);
        EXPECT_EQ(KitSound_GetHandleCount(), withSound ? 1 : 0);
        KitMovie_Play(g, 1, 0);
        clock.Advance(1200);
        EXPECT_EQ(KitMovie_Tell(g), 1200);
        EXPECT_EQ(ShownFrame(g), 2);
        clock.Advance(1500);
        EXPECT_EQ(KitMovie_GetState(g), 0);  // ended at its last frame
        EXPECT_EQ(KitMovie_Tell(g), 2000);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), 4);
        EXPECT_EQ(ShownFrame(g), 3);
        EXPECT_LT(read, 16 * kMiB);
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
        KitSound_DeleteAll();
    }
}

// Moves the clock on in steps of 20 ms as a game's frames do, the movies
// with it, and mixes what the mixer has to give; the loudest sample mixed.
float PlayFor(VirtualClock& clock, int ms) {
    float peak = 0;
    for (int t = 0; t < ms; t += 20) {
        clock.Advance(20);
        peak = std::max(peak, PeakOf(960));
    }
    return peak;
}

// A sound track of any length costs its ring and decoder: a track that runs
// on after the picture for 64 MiB, one of its pages repeated (each page is
// valid on its own), opens reading only the file's first pages and its end,
// plays its sound, and holds no more memory than a short one, inside a budget
// far below the track's size.
TEST(KitMovie, ALongSoundTrackCostsWhatIsPlayedNotItsLength) {
    VirtualClock clock;
    KitSound_DeleteAll();
    std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(3 * 48000, 1, 48000, 440.0, 0.5), 1, 48000);
    for (const OggPageSpan& p : OggPages(tone)) tone[p.at + 5] &= static_cast<uint8_t>(~4u);  // runs on
    FixOggCrcs(tone);
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 40, 10, 1, FrameColour, tone);
    const std::vector<OggPageSpan> pages = OggPages(clip);
    const OggPageSpan* audio = OggFirstVorbisSamplePage(clip, pages);
    ASSERT_NE(audio, nullptr);
    const std::vector<uint8_t> page(clip.begin() + static_cast<long>(audio->at),
                                    clip.begin() + static_cast<long>(audio->at + audio->length));

    Snd_SetMemoryBudget(Snd_LiveMemory() + static_cast<int64_t>(4 * kMiB));
    for (uint64_t copies : {uint64_t{0}, 64 * kMiB / page.size()}) {
        SCOPED_TRACE(copies);
        const int64_t before = Snd_LiveMemory();
        uint64_t read = 0;
        PeakMemory_Start();
        const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(
            std::vector<MadeUpFile::Part>{{clip}, {page, copies}}, 0, &read));
        ASSERT_NE(g, -1);
        EXPECT_LT(read, 4 * kMiB);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), 40);
        EXPECT_EQ(KitSound_GetHandleCount(), 1);
        const int64_t held = Snd_LiveMemory() - before;
        EXPECT_LT(held, static_cast<int64_t>(2 * kMiB));
        KitMovie_Play(g, 1, 0);
        EXPECT_GT(PlayFor(clock, 2000), 0.3f);
        PlayFor(clock, 1500);  // into the pages after the picture's
        const int64_t peak = PeakMemory_Stop();
        EXPECT_EQ(Snd_LiveMemory() - before, held);
        if (PeakMemory_Counted()) {
            EXPECT_LT(peak, static_cast<int64_t>(4 * kMiB));
        }
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
        KitSound_DeleteAll();
        EXPECT_EQ(Snd_LiveMemory(), before);
    }
    Snd_SetMemoryBudget(0);
}

// A short movie with sound whose track has no last page, followed by 64 GiB
// in which a small page of a stream nobody plays stands every MiB less 4 KiB:
// opening reads a few MiB and counts the movie's frames; the sound plays and
// ends a MiB after its last page (pages of other streams do not keep its
// reader going), so playing the movie to its end reads a few MiB more.
TEST(KitMovie, PagesOfAnotherStreamDoNotKeepTheSoundTrackReading) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> endless =
        WithoutLastPageMark(SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0, 0.5), 1, 48000));
    // Four frames at two a second: two seconds, one of them with sound.
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 4, 2, 1, FrameColour, endless);
    std::vector<uint8_t> spacer = MovieWriter_DataStream(0);  // one page of its own stream
    ASSERT_FALSE(spacer.empty());
    spacer.resize(kMiB - 4096, 0);
    uint64_t read = 0;
    const int g = KitMovie_OpenStream(
        std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}, {spacer, 64 * 1024}}, 0, &read));
    ASSERT_NE(g, -1);
    EXPECT_LT(read, 8 * kMiB);
    EXPECT_EQ(KitMovie_GetTotalFrames(g), 4);
    EXPECT_EQ(KitSound_GetHandleCount(), 1);
    KitMovie_Play(g, 1, 0);
    EXPECT_GT(PlayFor(clock, 500), 0.3f);
    PlayFor(clock, 2000);
    EXPECT_EQ(KitMovie_GetState(g), 0);
    EXPECT_EQ(KitMovie_Tell(g), 2000);
    EXPECT_LT(read, 16 * kMiB);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
    KitSound_DeleteAll();
}

// The frame count is found at open however far the movie's last picture
// lies before the file's end: a long tail of another stream's pages, or a
// hole, is bisected, a few probes read of it.
TEST(KitMovie, TheFrameCountIsFoundAtOpenPastALongTail) {
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 7, 10, 1, FrameColour);
    const std::vector<uint8_t> tailed =
        MovieWriter_Theora(32, 32, 7, 10, 1, FrameColour, MovieWriter_DataStream(size_t{12} << 20));
    const struct Case {
        const char* what;
        std::vector<MadeUpFile::Part> parts;
        uint64_t hole;
    } cases[] = {
        {"12 MiB of another stream", {{tailed}}, 0},
        {"another stream's pages for 16 GiB", {{tailed}, {std::vector<uint8_t>(tailed.end() - 65536, tailed.end()), 262144}}, 0},
        {"a hole of a terabyte", {{clip}}, uint64_t{1} << 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t read = 0;
        const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(c.parts, c.hole, &read));
        ASSERT_NE(g, -1);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), 7);
        EXPECT_LT(read, 8 * kMiB);
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
}


// The frame a page's granule position claims, written into a copy of the page.
void SetGranule(std::vector<uint8_t>& file, const OggPageSpan& page, int64_t granule) {
    for (int i = 0; i < 8; ++i) file[page.at + 6 + static_cast<size_t>(i)] = static_cast<uint8_t>(granule >> (8 * i));
}

// A tone in the seconds `loud` of a track of `seconds`, silence elsewhere.
std::vector<float> TonePattern(int rate, int seconds, const std::vector<int>& loud) {
    std::vector<float> track(static_cast<size_t>(rate) * static_cast<size_t>(seconds));
    for (int s : loud)
        for (int i = 0; i < rate; ++i) {
            const size_t at = static_cast<size_t>(s) * static_cast<size_t>(rate) + static_cast<size_t>(i);
            if (at < track.size()) track[at] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / rate));
        }
    return track;
}

// A movie of a high rate, as a converter writes it: a picture of 1.5 MiB a
// second (noise) and one page of sound a second, so that MiBs of picture lie
// between two pages of the track, and between its headers and its first page
// of sound; its track as long as the picture, or ending halfway. The track
// plays in step with the picture, from the top, after a seek ahead and after
// a seek back, and a seek reads a few steps of the file.
TEST(KitMovie, TheSoundOfAMovieOfAHighRatePlaysInStepThroughSeeks) {
    VirtualClock clock;
    KitSound_DeleteAll();
    constexpr int kRate = 24000;
    MovieLook look;
    look.noise = true;
    look.keyframeEvery = 1;
    for (int trackSeconds : {6, 3}) {
        SCOPED_TRACE(trackSeconds);
        const std::vector<uint8_t> track = SoundWriter_Vorbis(TonePattern(kRate, trackSeconds, {0, 2, 4}), 1, kRate, {}, 0.3f, kRate);
        // Six seconds at four frames a second, the colour telling the second
        // (modulo 3).
        const std::vector<uint8_t> clip =
            MovieWriter_Theora(480, 480, 24, 4, 1, [](int f) { return FrameColour(f / 4 % 3); }, track, look);
        ASSERT_GT(clip.size(), 8 * kMiB);
        // More than a MiB lies between most pages of the track and the next.
        size_t lastSound = 0;
        int far = 0;
        for (const OggPageSpan& p : OggPages(clip)) {
            if (p.serial != 1234) continue;
            if (lastSound && p.at - lastSound > kMiB) ++far;
            lastSound = p.at;
        }
        ASSERT_GE(far, trackSeconds / 2);

        uint64_t read = 0;
        const int g =
            KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
        ASSERT_NE(g, -1);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), 24);
        EXPECT_EQ(KitSound_GetHandleCount(), 1);
        KitMovie_Play(g, 1, 0);
        const struct Step {
            int seekTo;  // -1: play on from the top
            int halves;  // half seconds played from there
        } steps[] = {{-1, 6}, {4000, 2}, {1000, 4}};
        for (const Step& st : steps) {
            SCOPED_TRACE(st.seekTo);
            const uint64_t before = read;
            if (st.seekTo >= 0) KitMovie_Seek(g, st.seekTo);
            EXPECT_LT(read - before, 24 * kMiB) << "read by the seek";
            int at = std::max(0, st.seekTo);
            for (int h = 0; h < st.halves; ++h, at += 500) {
                // The first 100 ms of a half second may still hold the sound
                // of the place before.
                PlayFor(clock, 100);
                const float peak = PlayFor(clock, 400);
                EXPECT_EQ(ShownFrame(g, 32, 32), std::min(5999, at + 500) / 1000 % 3) << "at " << at;
                const bool loud = (at / 1000) % 2 == 0 && at < trackSeconds * 1000;
                if (loud) {
                    EXPECT_GT(peak, 0.3f) << "at " << at;
                } else {
                    EXPECT_LT(peak, 0.05f) << "at " << at;
                }
            }
        }
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
        KitSound_DeleteAll();
    }
}

// The sound track's pages keep the picture's reader going as the picture's
// keep the sound's: a slide show of a picture every 20 seconds over a loud
// track (noise, near 1 MiB of pages between two pictures) shows each of its
// pictures at its time.
TEST(KitMovie, TheSoundTrackKeepsThePicturesReaderGoing) {
    std::vector<float> noise(size_t{60} * 48000 * 2);
    uint32_t x = 2463534242u;
    for (float& v : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<float>(static_cast<int32_t>(x)) / 4294967296.0f;
    }
    MovieLook look;
    look.noise = true;  // pictures of their own pages
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(256, 256, 3, 1, 20, FrameColour, SoundWriter_Vorbis(noise, 2, 48000, {}, 1.0f), look);
    // More than a MiB of the track between two pictures.
    const std::vector<OggPageSpan> pages = OggPages(clip);
    std::vector<size_t> pictures;
    for (const OggPageSpan& p : pages)
        if (p.serial == 777 && p.granule > 0) pictures.push_back(p.at);
    ASSERT_EQ(pictures.size(), 3u);
    ASSERT_GT(pictures[1] - pictures[0], kMiB);
    uint64_t read = 0;
    const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
    ASSERT_NE(g, -1);
    EXPECT_EQ(ShownFrame(g, 32, 32), 0);
    KitMovie_Seek(g, 25000);
    EXPECT_EQ(ShownFrame(g, 32, 32), 1);
    KitMovie_Seek(g, 45000);
    EXPECT_EQ(ShownFrame(g, 32, 32), 2);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
    KitSound_DeleteAll();
}

// A far seek never reads the file up to the place sought in one go: a short
// movie with sound followed by 64 GiB in which a page of its own sound track
// stands every MiB less 4 KiB, its last page claiming the frame 2^44 (so that
// the movie's length admits the seek). Sought to 999,999 ms, every frame
// reads a few steps, the seek's too.
TEST(KitMovie, AFarSeekReadsAFewStepsAFrame) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> endless =
        WithoutLastPageMark(SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0, 0.5), 1, 48000));
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 4, 2, 1, FrameColour, endless);
    const std::vector<OggPageSpan> pages = OggPages(clip);
    const OggPageSpan* audio = OggFirstVorbisSamplePage(clip, pages);
    ASSERT_NE(audio, nullptr);
    std::vector<uint8_t> spacer(clip.begin() + static_cast<long>(audio->at),
                                clip.begin() + static_cast<long>(audio->at + audio->length));
    SetGranule(spacer, OggPageSpan{0, spacer.size(), audio->serial, 0, false, false}, 1000);
    FixOggCrcs(spacer);
    spacer.resize(kMiB - 4096, 0);
    const OggPageSpan* lastPicture = nullptr;
    for (const OggPageSpan& p : pages)
        if (p.serial != audio->serial) lastPicture = &p;
    std::vector<uint8_t> claim(clip.begin() + static_cast<long>(lastPicture->at),
                               clip.begin() + static_cast<long>(lastPicture->at + lastPicture->length));
    SetGranule(claim, OggPageSpan{0, claim.size(), 0, 0, false, false}, (int64_t{1} << 44) << 6);
    FixOggCrcs(claim);

    uint64_t read = 0;
    const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(
        std::vector<MadeUpFile::Part>{{clip}, {spacer, 64 * 1024}, {claim}}, 0, &read, 4096 * kMiB));
    ASSERT_NE(g, -1);
    EXPECT_GT(KitMovie_GetTotalFrames(g), 2000000);
    KitMovie_Play(g, 1, 0);
    PlayFor(clock, 200);
    uint64_t before = read;
    EXPECT_EQ(KitMovie_Seek(g, 999999), 0);
    EXPECT_LT(read - before, 64 * kMiB) << "read by the seek";
    EXPECT_EQ(KitMovie_Tell(g), 999999);
    for (int frame = 0; frame < 40; ++frame) {
        before = read;
        PlayFor(clock, 20);
        EXPECT_LT(read - before, 64 * kMiB) << "read at frame " << frame;
    }
    EXPECT_EQ(KitMovie_GetState(g), 1);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
    KitSound_DeleteAll();
}

// A seek decodes the picture from the keyframe before the place, not from
// where the movie stands or from its top: sought to near its end, back to
// its middle and on, a movie shows the frame of each place, while a movie of
// noise (every picture a keyframe) reads a small part of its file for it,
// and one of flat pictures with a keyframe every 16 frames decodes from the
// keyframe before each place.
TEST(KitMovie, ASeekDecodesThePictureFromTheKeyframeBeforeThePlace) {
    VirtualClock clock;
    MovieLook noise, flat;
    noise.noise = true;
    flat.keyframeEvery = 16;
    const struct Case {
        const char* what;
        int side;
        MovieLook look;
        uint64_t most;  // read by a seek
    } cases[] = {{"noise", 192, noise, 6 * kMiB}, {"flat, a keyframe every 16 frames", 64, flat, UINT64_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> clip =
            MovieWriter_Theora(c.side, c.side, 320, 10, 1, [](int f) { return FrameColour(f % 10); }, {}, c.look);
        if (c.most != UINT64_MAX) {
            ASSERT_GT(clip.size(), 16 * kMiB);
        }
        uint64_t read = 0;
        const int g =
            KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
        ASSERT_NE(g, -1);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), 320);
        for (int ms : {30500, 16200, 16700, 31900, 4300, 0, 12345}) {
            SCOPED_TRACE(ms);
            Plat_MovieAdvanceAll();  // each seek in a frame of its own
            const uint64_t before = read;
            KitMovie_Seek(g, ms);
            EXPECT_EQ(ShownFrame(g, 32, 32), (ms / 100) % 10);
            EXPECT_LT(read - before, c.most);
        }
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
}

// A page of the sound track that claims a frame near the end of 64 bits,
// met after a seek, is taken as telling nothing: the sound's count never
// passes the movie's length, and the movie plays and seeks on.
TEST(KitMovie, ASoundPageClaimingAFramePastTheMovieTellsNothing) {
    VirtualClock clock;
    KitSound_DeleteAll();
    constexpr int kRate = 22050;
    std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 40, 1, 1, FrameColour,
                                                   SoundWriter_Vorbis(TonePattern(kRate, 40, {0, 1, 2, 3}), 1, kRate));
    int n = 0;
    for (const OggPageSpan& p : OggPages(clip))
        if (p.serial == 1234 && ++n >= 4) SetGranule(clip, p, INT64_MAX - 4);
    FixOggCrcs(clip);
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    KitMovie_Play(g, 1, 0);
    EXPECT_GT(PlayFor(clock, 300), 0.3f);  // counted from the top
    for (int i = 0; i < 10; ++i) {
        KitMovie_Seek(g, 10000 + 500 * i);
        PlayFor(clock, 100);
        KitMovie_Seek(g, 30000);
        PlayFor(clock, 100);
        EXPECT_EQ(KitMovie_GetState(g), 1);
    }
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
    KitSound_DeleteAll();
}

// A movie whose picture fits in the memory for sounds and movies and whose
// sound track's ring does not plays without its sound: the track is left
// out, not played uncharged. With room for the ring, it plays with it.
TEST(KitMovie, ASoundTrackPastTheMemoryBudgetIsLeftOut) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(96000, 2, 48000, 440.0, 0.5), 2, 48000);
    const std::vector<uint8_t> silent = MovieWriter_Theora(64, 64, 4, 2, 1, FrameColour);
    const std::vector<uint8_t> sounding = MovieWriter_Theora(64, 64, 4, 2, 1, FrameColour, tone);
    uint64_t read = 0;
    const int64_t before = Snd_LiveMemory();
    const int picture = KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{silent}}, 0, &read));
    ASSERT_NE(picture, -1);
    const int64_t pictureOnly = Snd_LiveMemory() - before;
    KitHandle_Delete(picture);
    Plat_MovieAdvanceAll();
    ASSERT_EQ(Snd_LiveMemory(), before);
    // Four seconds of 48 kHz stereo, 16 bits: the ring alone.
    const int64_t ring = 4 * 48000 * 2 * 2;
    const struct Case {
        const char* what;
        int64_t room;
        bool sound;
    } cases[] = {{"no room for the ring", pictureOnly + ring / 2, false}, {"room for it", pictureOnly + 4 * ring, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Snd_SetMemoryBudget(before + c.room);
        const int g =
            KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{sounding}}, 0, &read));
        ASSERT_NE(g, -1);
        EXPECT_EQ(ShownFrame(g), 0);
        EXPECT_EQ(KitSound_GetHandleCount(), c.sound ? 1 : 0);
        if (c.sound) {
            EXPECT_GE(Snd_LiveMemory() - before, pictureOnly + ring);
        } else {
            EXPECT_EQ(Snd_LiveMemory() - before, pictureOnly);
        }
        KitMovie_Play(g, 1, 0);
        const float peak = PlayFor(clock, 600);
        if (c.sound) {
            EXPECT_GT(peak, 0.3f);
        } else {
            EXPECT_EQ(peak, 0.0f);
        }
        EXPECT_EQ(ShownFrame(g), 1);
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
        KitSound_DeleteAll();
        Snd_SetMemoryBudget(0);
    }
}

}  // namespace

namespace {

// A movie file whose owner hears when it is cut short.
class CutTellingFile : public MadeUpFile {
public:
    CutTellingFile(std::vector<Part> parts, uint64_t* read, int* told)
        : MadeUpFile(std::move(parts), 0, read), told_(told) {}
    void TellCut() override { ++*told_; }

private:
    int* told_;
};

// Colours that tell a picture's group of `group` frames.
uint32_t GroupColour(int f, int group) { return FrameColour(f / group % 10); }

// A sound page that holds the place sought may begin long before it: a track
// of 4 KB pages (as libogg lays them) whose long silent stretch makes one page
// span seconds. Sought into that page just before the tone comes back, or
// into the tone, the sound is there at its place at once, read from the
// track's page before (no time margin): silence up to the tone, the tone from
// there on.
TEST(KitMovie, TheSoundLandsOnThePlaceSoughtInsideAPageOfSeconds) {
    VirtualClock clock;
    KitSound_DeleteAll();
    constexpr int kRate = 22050;
    const std::vector<uint8_t> track = SoundWriter_Vorbis(TonePattern(kRate, 20, {0, 1, 12, 13, 14, 15}), 1, kRate);
    // One of the track's pages spans more than two seconds.
    int64_t last = 0, longest = 0;
    for (const OggPageSpan& p : OggPages(track))
        if (p.granule > 0) {
            longest = std::max(longest, p.granule - last);
            last = p.granule;
        }
    ASSERT_GT(longest, 2 * kRate);
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 40, 2, 1, FrameColour, track);
    uint64_t read = 0;
    const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
    ASSERT_NE(g, -1);
    KitMovie_Play(g, 1, 0);
    PlayFor(clock, 200);
    const struct Case {
        int seekTo;  // ms
        int quietMs;  // silent from there, then the tone
    } cases[] = {{11800, 200}, {12500, 0}, {11700, 300}, {3000, -1}, {13100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seekTo);
        KitMovie_Seek(g, c.seekTo);
        if (c.quietMs < 0) {
            EXPECT_LT(PlayFor(clock, 400), 0.05f);
            continue;
        }
        if (c.quietMs > 0) {
            EXPECT_LT(PlayFor(clock, c.quietMs - 40), 0.05f);
            PlayFor(clock, 60);
        }
        EXPECT_GT(PlayFor(clock, 200), 0.3f);
    }
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
    KitSound_DeleteAll();
}

// Every loop a movie file drives draws on one meter a frame, in its own unit:
// with each unit in turn made small, a far seek and a seek back in a movie
// with a long quiet track never spend more of it in a frame (the page or
// picture under way aside), and the picture and the sound still land, a few
// frames later, also when sought again before the landing is done.
TEST(KitMovie, EveryLoopStopsAtTheFramesBoundAndGoesOnAtTheNext) {
    VirtualClock clock;
    KitSound_DeleteAll();
    constexpr int kRate = 22050;
    MovieLook look;
    look.noise = true;
    look.keyframeEvery = 4;
    const std::vector<uint8_t> track = SoundWriter_Vorbis(TonePattern(kRate, 30, {0, 25, 26}), 1, kRate);
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(128, 128, 60, 2, 1, [](int f) { return GroupColour(f, 10); }, track, look);
    ASSERT_GT(clip.size(), 1u << 20);
    const struct Case {
        const char* unit;
        Movie_Work bound;
        uint64_t Movie_Work::*field;
        uint64_t slack;  // the page, packet or picture under way
    } cases[] = {
        {"bytes", {256 * 1024, 0, 0, 0, 0, 0}, &Movie_Work::bytes, 64 * 1024},
        {"pages", {0, 16, 0, 0, 0, 0}, &Movie_Work::pages, 0},
        {"packets", {0, 0, 24, 0, 0, 0}, &Movie_Work::packets, 0},
        {"decodes", {0, 0, 0, 8, 0, 0}, &Movie_Work::decodes, 1},
        {"pictures", {0, 0, 0, 0, 2, 0}, &Movie_Work::pictures, 1},
        {"probes", {0, 0, 0, 0, 0, 2}, &Movie_Work::probes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        uint64_t read = 0;
        const int g =
            KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
        ASSERT_NE(g, -1);
        KitMovie_Play(g, 1, 0);
        PlayFor(clock, 100);
        Movie_SetFrameBound(c.bound);
        Movie_ResetMeter();
        for (int seekTo : {25000, 3000}) {
            SCOPED_TRACE(seekTo);
            KitMovie_Seek(g, seekTo);
            PlayFor(clock, 1500);  // lands within
            const int at = seekTo + 1500;
            EXPECT_EQ(ShownFrame(g, 16, 16), at / 5000 % 10);
            EXPECT_EQ(KitMovie_Tell(g), at);
        }
        // Back at 25 s, then the tone of the 26th second is heard in its place.
        KitMovie_Seek(g, 24500);
        PlayFor(clock, 1000);
        const float tone = PlayFor(clock, 400);
        EXPECT_GT(tone, 0.3f);
        // Sought far and at once back to its top, in the frame whose meter
        // the far landing spends (as a movie shown again is sought where it
        // stands, then to its top): the tone of its first second is heard.
        KitMovie_Seek(g, 10000);
        KitMovie_Seek(g, 0);
        PlayFor(clock, 60);
        EXPECT_GT(PlayFor(clock, 240), 0.3f) << "sought back to the top";
        EXPECT_LE(Movie_MostInAFrame().*c.field, Movie_Work(c.bound).*c.field + c.slack);
        Movie_SetFrameBound({});
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
        KitSound_DeleteAll();
    }
}

// A seek decodes from the keyframe before the place, not from the page
// before it: in a movie of flat pictures, a page each, whose keyframes come
// every 8 frames (the colour telling the group of 8), a place between two
// keyframes shows its own group's colour by the next frame, never the
// picture sought before.
// And a page inside the file that claims a frame past the movie's length
// tells nothing: in a movie of noise, every picture a keyframe, whose pages
// of frames 155 to 170 (where a seek's first probe looks) are so damaged, seeks past them and into them land at once, reading little.
TEST(KitMovie, ASeekStartsBeforeTheKeyframeAndDisbelievesClaimsPastTheLength) {
    VirtualClock clock;
    MovieLook flat, noise;
    flat.keyframeEvery = 8;
    flat.pagePerFrame = true;
    noise.noise = true;
    noise.keyframeEvery = 1;
    const struct Case {
        const char* what;
        int side;
        MovieLook look;
        bool damaged;
        uint64_t most;  // read by a seek
    } cases[] = {{"flat, a keyframe every 8", 64, flat, false, UINT64_MAX},
                 {"noise, claims past the length", 192, noise, true, 6 * kMiB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> clip =
            MovieWriter_Theora(c.side, c.side, 320, 10, 1, [](int f) { return GroupColour(f, 8); }, {}, c.look);
        if (c.damaged) {
            for (const OggPageSpan& p : OggPages(clip))
                if (p.granule > 0 && (p.granule >> 6) >= 155 && (p.granule >> 6) < 170)
                    SetGranule(clip, p, int64_t{1} << 40);
            FixOggCrcs(clip);
        }
        uint64_t read = 0;
        const int g =
            KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
        ASSERT_NE(g, -1);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), 320);
        for (int ms : {30500, 25300, 4300, 31100, 16200, 21900, 0, 9900, 15500}) {
            SCOPED_TRACE(ms);
            Plat_MovieAdvanceAll();
            const uint64_t before = read;
            KitMovie_Seek(g, ms);
            Plat_MovieAdvanceAll();  // the decodes past a frame's bound go on at the next
            EXPECT_EQ(ShownFrame(g, 32, 32), ms / 100 / 8 % 10);
            EXPECT_LT(read - before, c.most);
        }
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
}

// A movie file cut short (here in the middle of a page, halfway through)
// opens, tells its reader once that it is cut, counts the frames before the
// cut and plays to there, ending as a whole movie ends at its end.
TEST(KitMovie, AMovieCutShortEndsAtTheCutAndSaysSoOnce) {
    VirtualClock clock;
    KitSound_DeleteAll();
    MovieLook look;
    look.noise = true;  // pictures of their own pages: the cut falls among them
    const std::vector<uint8_t> whole =
        MovieWriter_Theora(128, 128, 20, 2, 1, FrameColour,
                           SoundWriter_Vorbis(SoundWriter_Sine(10 * 22050, 1, 22050, 440.0, 0.5), 1, 22050), look);
    const struct Case {
        const char* what;
        size_t size;
        bool cut;
    } cases[] = {{"whole", whole.size(), false}, {"cut in half", whole.size() / 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(c.size));
        uint64_t read = 0;
        int told = 0;
        const int g = KitMovie_OpenStream(
            std::make_unique<CutTellingFile>(std::vector<MadeUpFile::Part>{{bytes}}, &read, &told));
        ASSERT_NE(g, -1);
        EXPECT_EQ(told, c.cut ? 1 : 0);
        const int frames = KitMovie_GetTotalFrames(g);
        if (c.cut) {
            EXPECT_GT(frames, 4);
            EXPECT_LT(frames, 16);
        } else {
            EXPECT_EQ(frames, 20);
        }
        KitMovie_Play(g, 1, 0);
        PlayFor(clock, frames * 500 + 1000);
        EXPECT_EQ(KitMovie_GetState(g), 0);
        EXPECT_EQ(KitMovie_Tell(g), frames * 500);
        EXPECT_EQ(told, c.cut ? 1 : 0);
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
        KitSound_DeleteAll();
    }
}

// A movie moves on once a frame: asking its time and state reads nothing of
// its file, and twenty movies sought every frame, far ahead (past a hole of
// a terabyte), far and back, share one frame's bound: the file read in a
// frame stays under it, whatever their number.
TEST(KitMovie, MoviesMoveOnOnceAFrameAndShareOneBound) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 4, 2, 1, FrameColour);
    const std::vector<OggPageSpan> pages = OggPages(clip);
    std::vector<uint8_t> claim(clip.begin() + static_cast<long>(pages.back().at), clip.end());
    SetGranule(claim, OggPageSpan{0, claim.size(), 0, 0, false, false}, (int64_t{1} << 44) << 6);
    FixOggCrcs(claim);
    uint64_t read = 0;
    std::vector<int> movies;
    for (int i = 0; i < 20; ++i) {
        const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(
            std::vector<MadeUpFile::Part>{{clip}, {std::vector<uint8_t>(1 << 20, 0), uint64_t{1} << 20}, {claim}}, 0,
            &read));
        ASSERT_NE(g, -1);
        KitMovie_Play(g, 1, 0);
        movies.push_back(g);
    }
    Plat_MovieAdvanceAll();
    // Their time moves on; asking it decodes nothing.
    Plat_AdvanceVirtualClockUs(600000);
    Movie_ResetMeter();
    const uint64_t before = read;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(KitMovie_Tell(movies[static_cast<size_t>(i) % movies.size()]), 600);
        KitMovie_GetState(movies[static_cast<size_t>(i) % movies.size()]);
    }
    EXPECT_EQ(read, before) << "read by asking";
    EXPECT_EQ(Movie_MostInAFrame().pictures, 0u) << "decoded by asking";
    Movie_ResetMeter();
    for (int frame = 0; frame < 30; ++frame) {
        // One frame: the movies moved on, then each sought.
        const uint64_t at = read;
        clock.Advance(16);
        for (int g : movies) KitMovie_Seek(g, frame % 3 == 0 ? 10000 : frame % 3 == 1 ? 500000000 : 0);
        EXPECT_LT(read - at, MOVIE_FRAME_WORK.bytes + (1u << 20)) << "frame " << frame;
    }
    EXPECT_LE(Movie_MostInAFrame().probes, MOVIE_FRAME_WORK.probes);
    for (int g : movies) KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}


// The most one open reads of the movies below: its headers, the file's last
// slice for its count and a gap without a page of its streams.
constexpr uint64_t kOneOpen = 4 * kMiB;

// The opens of a frame draw on its meter and stop when it is spent: a movie
// whose top (its headers on its first page) is followed by 64 MiB of
// streams' first pages of one byte each,
// opened under forty names in one frame, and an ordinary movie with sound
// opened after them, each hand out their graph at once, at the size of their
// pictures; no frame reads more than its bound and one open's reads, and the
// ordinary movie opens within a second, on the picture of its time (run on
// since its show), and plays its sound.
TEST(KitMovie, TheOpensOfAFrameStopWhenItsMeterIsSpent) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const OggTopAndRest flooded = OggHeadersOnOnePage(MovieWriter_Theora(32, 32, 4, 2, 1, FrameColour));
    ASSERT_FALSE(flooded.top.empty());
    const std::vector<uint8_t> first = OggPageOf(0x777, 0, 2, 0, {0x55});
    const std::vector<MadeUpFile::Part> parts = {
        {flooded.top}, {first, (64 * kMiB) / first.size()}, {flooded.rest}};
    const std::vector<uint8_t> plain = MovieWriter_Theora(
        48, 48, 8, 2, 1, FrameColour, SoundWriter_Vorbis(SoundWriter_Sine(4 * 22050, 1, 22050, 440.0, 0.5), 1, 22050));
    uint64_t read = 0;
    Plat_MovieAdvanceAll();
    Movie_ResetMeter();
    std::vector<int> movies;
    for (int i = 0; i < 40; ++i) {
        const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(parts, 0, &read));
        ASSERT_NE(g, -1) << "open " << i << " read " << read;
        int w = 0, h = 0;
        KitGraph_GetSize(g, &w, &h);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 32);
        movies.push_back(g);
    }
    const int ordinary =
        KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{plain}}, 0, &read));
    ASSERT_NE(ordinary, -1);
    int w = 0, h = 0;
    KitGraph_GetSize(ordinary, &w, &h);
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 48);
    EXPECT_LE(read, MOVIE_FRAME_WORK.bytes + kOneOpen) << "the frame of the opens";
    KitMovie_Play(ordinary, 1, 0);
    // Each flood's open spends a frame's pages: the opens go on a frame or
    // so each, every movie in its turn, the ordinary one's within a second.
    int frames = 0;
    for (; frames < 60 && KitMovie_WaitsToOpen(ordinary) == 1; ++frames) {
        const uint64_t at = read;
        clock.Advance(16);
        EXPECT_LE(read - at, MOVIE_FRAME_WORK.bytes + kOneOpen) << "frame " << frames;
    }
    EXPECT_LT(frames, 60);
    EXPECT_EQ(KitMovie_Tell(ordinary), 16 * frames) << "its time ran from its show";
    EXPECT_EQ(ShownFrame(ordinary), 16 * frames / 500);
    EXPECT_EQ(KitMovie_GetTotalFrames(ordinary), 8);
    EXPECT_EQ(KitMovie_GetState(ordinary), 1);
    EXPECT_GT(PlayFor(clock, 400), 0.3f) << "its sound";
    EXPECT_LE(Movie_MostInAFrame().bytes, MOVIE_FRAME_WORK.bytes + kOneOpen);
    for (int g : movies) KitHandle_Delete(g);
    KitHandle_Delete(ordinary);
    Plat_MovieAdvanceAll();
    KitSound_DeleteAll();
}

// A movie of ten pictures of the same noise, a page each, the colour of its
// top left corner telling the picture (FrameColour): only the corner changes,
// so its first picture is its only keyframe.
std::vector<uint8_t> CornerClip() {
    MovieLook look;
    look.noise = true;
    look.stillNoise = true;
    look.keyframeEvery = 64;
    look.pagePerFrame = true;
    return MovieWriter_Theora(128, 128, 10, 10, 1, FrameColour, {}, look);
}

int ShownCorner(int graph) { return ShownFrame(graph, 16, 16); }

// Pictures 1 to 9 of `clip` are coded from the one before.
bool OneKeyframe(const std::vector<uint8_t>& clip) {
    for (const OggPageSpan& p : OggPages(clip))
        if (p.granule > 64 && (p.granule & 63) == 0) return false;
    return true;
}

// Each picture decoded on the way to a place is drawn from the frame's
// meter: a paused movie sought to its eighth picture, seven on from the one
// shown, with a frame's pictures bounded to b, decodes b pictures further each
// frame until it stands there, showing its first picture until then and the
// eighth from the frame that reaches it.
TEST(KitMovie, EachPictureDecodedOnTheWayToAPlaceIsDrawnFromTheMeter) {
    VirtualClock clock;
    const std::vector<uint8_t> clip = CornerClip();
    ASSERT_TRUE(OneKeyframe(clip));
    for (uint64_t b : {1u, 2u, 3u}) {
        SCOPED_TRACE(b);
        uint64_t read = 0;
        const int g =
            KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
        ASSERT_NE(g, -1);
        ASSERT_EQ(ShownCorner(g), 0);
        Movie_SetFrameBound({0, 0, 0, 0, b, 0});
        Plat_MovieAdvanceAll();
        KitMovie_Seek(g, 700);
        const int step = static_cast<int>(b);
        for (int frame = 0; frame < 8; ++frame) {
            const int reached = std::min(7, step * (frame + 1));
            EXPECT_EQ(KitMovie_DecodedPicture(g), reached) << "frame " << frame;
            EXPECT_EQ(ShownCorner(g), reached == 7 ? 7 : 0) << "frame " << frame;
            Plat_MovieAdvanceAll();
        }
        Movie_SetFrameBound({});
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
}

// The movie moved on first in a frame turns, so that when the meter runs
// out inside every frame each movie still moves on: three playing movies of
// ten pictures a second, a frame's pictures bounded to one and a frame of a
// tenth of a second, each have decoded their fourth picture after nine frames
// (a picture for each of their three turns), the last opened too.
TEST(KitMovie, EveryMovieTakesItsTurnWhenTheMeterRunsOutEachFrame) {
    VirtualClock clock;
    const std::vector<uint8_t> clip = CornerClip();
    ASSERT_TRUE(OneKeyframe(clip));
    uint64_t read = 0;
    std::vector<int> movies;
    for (int i = 0; i < 3; ++i) {
        const int g =
            KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
        ASSERT_NE(g, -1);
        ASSERT_EQ(ShownCorner(g), 0);
        KitMovie_Play(g, 1, 0);
        movies.push_back(g);
    }
    Movie_SetFrameBound({0, 0, 0, 0, 1, 0});
    for (int frame = 0; frame < 9; ++frame) clock.Advance(100);
    for (size_t i = 0; i < movies.size(); ++i) EXPECT_EQ(KitMovie_DecodedPicture(movies[i]), 3) << "movie " << i;
    Movie_SetFrameBound({});
    for (int g : movies) KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}

// A reader that counts what it is told.
class TellingFile : public MadeUpFile {
public:
    TellingFile(std::vector<Part> parts, uint64_t* read, int* tooLarge, int* soundLeftOut)
        : MadeUpFile(std::move(parts), 0, read), tooLarge_(tooLarge), soundLeftOut_(soundLeftOut) {}
    void TellPictureTooLarge() override { ++*tooLarge_; }
    void TellSoundLeftOut() override { ++*soundLeftOut_; }

private:
    int* tooLarge_;
    int* soundLeftOut_;
};

// `clip` (a movie of a page a picture) with its second picture's packet run
// on over `bytes` of pages of 255 segments of 255 bytes, numbered on from
// the first picture's page so that they join.
std::vector<uint8_t> WithAnEndlessSecondPicture(const std::vector<uint8_t>& clip, size_t bytes) {
    const std::vector<OggPageSpan> pages = OggPages(clip);
    size_t first = 0;
    while (first < pages.size() && pages[first].granule <= 0) ++first;
    const OggPageSpan& shown = pages[first];
    uint32_t sequence = 0;
    for (int i = 0; i < 4; ++i) sequence |= static_cast<uint32_t>(clip[shown.at + 18 + static_cast<size_t>(i)]) << (8 * i);
    std::vector<uint8_t> out(clip.begin(), clip.begin() + static_cast<long>(shown.at + shown.length));
    const std::vector<uint8_t> body(255 * 255, 0x5A);
    for (size_t n = 0; n * body.size() < bytes; ++n) {
        const std::vector<uint8_t> page = OggPageOf(shown.serial, ++sequence, n == 0 ? 0 : 1, -1, body, true);
        out.insert(out.end(), page.begin(), page.end());
    }
    out.insert(out.end(), clip.begin() + static_cast<long>(shown.at + shown.length), clip.end());
    return out;
}

// The bytes held for one picture's packet are bounded by what a picture of
// the movie's size takes, and charged to the memory for sounds and movies: a
// movie whose second picture's packet runs on over 16 MiB of pages ends
// after its first picture, as a cut movie ends at its cut, tells its reader
// once, and holds about its bound (a MiB) as it plays; with a quarter of a
// MiB left in that memory it ends there holding less than a MiB.
TEST(KitMovie, APicturesPacketRunningOnPastItsBoundEndsTheMovieThere) {
    VirtualClock clock;
    MovieLook look;
    look.pagePerFrame = true;
    const std::vector<uint8_t> clip =
        WithAnEndlessSecondPicture(MovieWriter_Theora(32, 32, 8, 2, 1, FrameColour, {}, look), 16 * kMiB);
    const struct Case {
        const char* what;
        int64_t room;  // left in the memory for sounds and movies; 0: its default
        int64_t most;  // held while it plays
    } cases[] = {{"the memory's default", 0, int64_t{4} << 20}, {"a quarter of a MiB left", 256 * 1024, 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t read = 0;
        int tooLarge = 0, soundLeftOut = 0;
        const int g = KitMovie_OpenStream(
            std::make_unique<TellingFile>(std::vector<MadeUpFile::Part>{{clip}}, &read, &tooLarge, &soundLeftOut));
        ASSERT_NE(g, -1);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), 8);
        if (c.room) Snd_SetMemoryBudget(Snd_LiveMemory() + c.room);
        KitMovie_Play(g, 1, 0);
        PeakMemory_Start();
        PlayFor(clock, 5000);
        const int64_t peak = PeakMemory_Stop();
        Snd_SetMemoryBudget(0);
        EXPECT_EQ(KitMovie_GetState(g), 0);
        EXPECT_EQ(KitMovie_Tell(g), 500);
        EXPECT_EQ(ShownFrame(g), 0);
        EXPECT_EQ(tooLarge, 1);
        EXPECT_EQ(soundLeftOut, 0);
        if (PeakMemory_Counted()) {
            EXPECT_LT(peak, c.most);
        }
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
}

// A sound track the player refuses (its setup header damaged, or declaring
// more than the player plays) is left out and told to the reader when the
// movie opens: the pictures play in silence. A movie without a track, or
// with one that plays, tells nothing.
TEST(KitMovie, ARefusedSoundTrackIsToldToTheReader) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0, 0.5), 1, 48000);
    const std::vector<uint8_t> sounding = MovieWriter_Theora(32, 32, 10, 10, 1, FrameColour, tone);
    const struct Case {
        const char* what;
        std::vector<uint8_t> clip;
        int told;
    } cases[] = {
        {"its setup header damaged", WithDamagedSoundSetup(sounding), 1},
        {"a codebook past the bounds",
         MovieWriter_Theora(32, 32, 10, 10, 1, FrameColour, VorbisSetupWriter_HugeBookStream()), 1},
        {"an intact track", sounding, 0},
        {"no track", MovieWriter_Theora(32, 32, 10, 10, 1, FrameColour), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.clip.empty());
        uint64_t read = 0;
        int tooLarge = 0, soundLeftOut = 0;
        const int g = KitMovie_OpenStream(
            std::make_unique<TellingFile>(std::vector<MadeUpFile::Part>{{c.clip}}, &read, &tooLarge, &soundLeftOut));
        ASSERT_NE(g, -1);
        EXPECT_EQ(soundLeftOut, c.told);
        EXPECT_EQ(KitSound_GetHandleCount(), c.what == std::string("an intact track") ? 1 : 0);
        KitMovie_Play(g, 1, 0);
        PlayFor(clock, 600);
        EXPECT_EQ(ShownFrame(g), 6);
        EXPECT_EQ(soundLeftOut, c.told);
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
        KitSound_DeleteAll();
    }
}

// `clip` whose picture's identification header claims `w` x `h` (frame and
// picture alike).
std::vector<uint8_t> ClaimingSize(std::vector<uint8_t> clip, uint32_t w, uint32_t h) {
    const uint8_t id[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    const auto it = std::search(clip.begin(), clip.end(), id, id + 7);
    if (it == clip.end()) return {};
    const auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) *(it + static_cast<long>(at) + i) = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
    };
    put(10, w / 16, 2);
    put(12, h / 16, 2);
    put(14, w, 3);
    put(17, h, 3);
    put(20, 0, 1);
    put(21, 0, 1);
    FixOggCrcs(clip);
    return clip;
}

// `clip` with bytes of its picture's setup header turned over.
std::vector<uint8_t> WithDamagedPictureSetup(std::vector<uint8_t> clip) {
    const uint8_t setup[] = {0x82, 't', 'h', 'e', 'o', 'r', 'a'};
    const auto it = std::search(clip.begin(), clip.end(), setup, setup + 7);
    if (clip.end() - it < 100) return {};
    for (auto at = it + 7; at < it + 100; ++at) *at ^= 0xFF;
    FixOggCrcs(clip);
    return clip;
}

// A reader that counts the opens it is told failed.
class NotOpenedTellingFile : public MadeUpFile {
public:
    NotOpenedTellingFile(std::vector<Part> parts, uint64_t* read, int* told)
        : MadeUpFile(std::move(parts), 0, read), told_(told) {}
    void TellNotOpened(KitMovieFailure) override { ++*told_; }

private:
    int* told_;
};

// A movie opened in a frame whose meter is spent takes its size from its
// first page alone and opens at the next frame: an ordinary one is handed out
// at once, black at its size, and shows its first picture after the next
// frame; one claiming a picture larger than the player plays, or one whose
// first pages hold no picture stream, is refused at once, as at any open;
// one whose damage lies past its first page is handed out and, when its open
// fails at the next frame, stays black, of no length, its reader told once.
TEST(KitMovie, AnOpenInAFrameWhoseMeterIsSpentTakesItsSizeFromItsFirstPage) {
    VirtualClock clock;
    const std::vector<uint8_t> clip = MovieWriter_Theora(48, 32, 4, 2, 1, FrameColour);
    const struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;
        bool plays;
    } cases[] = {
        {"ordinary", clip, true, true},
        {"claiming 4096 x 4096", ClaimingSize(clip, 4096, 4096), false, false},
        {"its first pages another stream's", MovieWriter_DataStream(64 * 1024), false, false},
        {"its setup header damaged", WithDamagedPictureSetup(clip), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        Plat_MovieAdvanceAll();
        Movie_Draw(Movie_Unit::Bytes, MOVIE_FRAME_WORK.bytes);
        uint64_t read = 0;
        int told = 0;
        const int g = KitMovie_OpenStream(
            std::make_unique<NotOpenedTellingFile>(std::vector<MadeUpFile::Part>{{c.bytes}}, &read, &told));
        if (!c.opens) {
            EXPECT_EQ(g, -1);
            // Its first pages and no further, as its open would read them, 4
            // KiB at a time: the data stream's second page (no first page)
            // ends at byte 37 + 60,263, in the fifteenth slice; and the 4
            // bytes that tell an Ogg file.
            EXPECT_LE(read, 15u * 4096 + 4);
            if (g != -1) KitHandle_Delete(g);
            Plat_MovieAdvanceAll();
            continue;
        }
        ASSERT_NE(g, -1);
        int w = 0, h = 0;
        KitGraph_GetSize(g, &w, &h);
        EXPECT_EQ(w, 48);
        EXPECT_EQ(h, 32);
        EXPECT_EQ(ShownFrame(g), -1) << "black until it opens";
        EXPECT_EQ(KitMovie_GetFrameTime(g), 500000);
        KitMovie_Play(g, 1, 0);
        EXPECT_EQ(KitMovie_GetState(g), 1);
        Plat_MovieAdvanceAll();
        EXPECT_EQ(ShownFrame(g), c.plays ? 0 : -1);
        EXPECT_EQ(KitMovie_GetTotalFrames(g), c.plays ? 4 : 0);
        clock.Advance(600);
        EXPECT_EQ(KitMovie_GetState(g), c.plays ? 1 : 0);
        EXPECT_EQ(told, c.plays ? 0 : 1);
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
}

// Only the picture of the movie's time is turned into pixels: paused at its
// first frame and sought ahead by 29 frames with eight pictures a frame to
// decode, a movie keeps showing its first picture while it decodes its way
// there (frames 8, 16 and 24 are never shown) and shows frame 29 at the
// frame that reaches it; sought then to where a call stopped short, it shows
// the picture decoded there at once. A movie that never catches up (played
// eight frames a step with two pictures a frame) still shows a new picture
// every few frames.
TEST(KitMovie, OnlyThePictureOfTheMoviesTimeIsShown) {
    VirtualClock clock;
    // A still texture, so that the encoder codes what follows a keyframe as
    // inter frames, around a square in the middle whose colour tells the frame.
    MovieFrameLayout layout;
    layout.frameWidth = 64;
    layout.frameHeight = 48;
    layout.fpsNum = 10;
    const std::vector<uint8_t> clip =
        MovieWriter_TheoraFrames(layout, 320, [](int f, uint8_t* y, uint8_t* cb, uint8_t* cr) {
            const uint32_t rgb = FrameColour(f % 10);
            const double r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
            const auto byte = [](double v) { return static_cast<uint8_t>(std::lround(v)); };
            for (int py = 0; py < 48; ++py)
                for (int px = 0; px < 64; ++px) {
                    const bool square = px >= 16 && px < 48 && py >= 8 && py < 40;
                    y[py * 64 + px] = square ? byte(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255)
                                             : static_cast<uint8_t>((px * 37 + py * 91) * 13 % 200 + 20);
                    if ((px & 1) == 0 && (py & 1) == 0) {
                        cb[py / 2 * 32 + px / 2] = square ? byte(128 + (-37.797 * r - 74.203 * g + 112 * b) / 255) : 128;
                        cr[py / 2 * 32 + px / 2] = square ? byte(128 + (112 * r - 93.786 * g - 18.214 * b) / 255) : 128;
                    }
                }
        });
    ASSERT_FALSE(clip.empty());
    {
        const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
        ASSERT_NE(g, -1);
        Movie_SetFrameBound({0, 0, 0, 0, 8, 0});
        Plat_MovieAdvanceAll();
        KitMovie_Seek(g, 2900);
        std::vector<int> shown = {ShownFrame(g)};
        for (int frame = 0; frame < 4; ++frame) {
            clock.Advance(16);
            shown.push_back(ShownFrame(g));
        }
        EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 9, 9}));
        // Sought where the decoding stopped short: that picture shows at once.
        clock.Advance(16);
        KitMovie_Seek(g, 6000);
        EXPECT_EQ(ShownFrame(g), 9);
        KitMovie_Seek(g, 3700);
        EXPECT_EQ(ShownFrame(g), 7);
        Movie_SetFrameBound({});
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
    {
        const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
        ASSERT_NE(g, -1);
        Movie_SetFrameBound({0, 0, 0, 0, 2, 0});
        KitMovie_SetRate(g, 8.0);
        KitMovie_Play(g, 1, 0);
        int changes = 0, last = ShownFrame(g);
        for (int frame = 0; frame < 30; ++frame) {
            clock.Advance(100);
            const int now = ShownFrame(g);
            if (now != last) ++changes;
            last = now;
        }
        EXPECT_GE(changes, 3);
        Movie_SetFrameBound({});
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
    {
        // Three pictures a frame to show, two to decode: it falls behind by one
        // a frame (never far enough to seek), and its picture changes at the
        // eighth frame, the sixteenth, and so on, and at no other.
        const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
        ASSERT_NE(g, -1);
        Movie_SetFrameBound({0, 0, 0, 0, 2, 0});
        KitMovie_SetRate(g, 3.0);
        KitMovie_Play(g, 1, 0);
        std::vector<int> changedAt;
        int last = ShownFrame(g);
        for (int frame = 1; frame <= 40; ++frame) {
            clock.Advance(100);
            const int now = ShownFrame(g);
            if (now != last) changedAt.push_back(frame);
            last = now;
        }
        EXPECT_EQ(changedAt, (std::vector<int>{8, 16, 24, 32, 40}));
        Movie_SetFrameBound({});
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
}

// A movie whose open waits answers every question as an open one does. Up
// to its first frame's time its place and state are what they are whatever
// its length, and asking them reads nothing; its frame count is answered at
// once, its open's reads drawn on the frame's meter, once; past its end (its
// time having run on while it waited) it answers its length and a stopped
// state, played again it starts from its top, and sought it stays stopped at
// the place; a volume set while it waited holds for its sound once it opens.
TEST(KitMovie, AMovieWaitingToOpenAnswersAsAnOpenOne) {
    VirtualClock clock;
    KitSound_DeleteAll();
    // Four pictures at ten a second: 400 ms; a second of tone.
    const std::vector<uint8_t> clip = MovieWriter_Theora(
        48, 32, 4, 10, 1, FrameColour, SoundWriter_Vorbis(SoundWriter_Sine(22050, 1, 22050, 440.0, 0.5), 1, 22050));
    ASSERT_FALSE(clip.empty());
    Plat_MovieAdvanceAll();
    Movie_ResetMeter();
    Movie_Draw(Movie_Unit::Bytes, MOVIE_FRAME_WORK.bytes);
    uint64_t read = 0;
    const auto open = [&]() {
        return KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{clip}}, 0, &read));
    };
    const int counted = open(), ended = open(), sought = open();
    ASSERT_NE(counted, -1);
    ASSERT_NE(ended, -1);
    ASSERT_NE(sought, -1);
    ASSERT_EQ(KitMovie_WaitsToOpen(sought), 1);
    KitMovie_Play(sought, 1, 0);
    ASSERT_EQ(KitMovie_WaitsToOpen(counted), 1);
    ASSERT_EQ(KitMovie_WaitsToOpen(ended), 1);
    KitMovie_SetVolume(0, ended);
    KitMovie_Play(counted, 1, 0);
    KitMovie_Play(ended, 1, 0);
    Plat_AdvanceVirtualClockUs(50000);
    const uint64_t peeked = read;
    int w = 0, h = 0;
    KitGraph_GetSize(counted, &w, &h);
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(KitMovie_GetFrameTime(counted), 100000);
    EXPECT_EQ(KitMovie_Tell(counted), 50);
    EXPECT_EQ(KitMovie_GetState(counted), 1);
    EXPECT_EQ(read, peeked) << "read to tell a place within the first frame";
    EXPECT_EQ(KitMovie_WaitsToOpen(counted), 1);

    const uint64_t drawn = Movie_MostInAFrame().bytes;
    EXPECT_EQ(KitMovie_GetTotalFrames(counted), 4);
    EXPECT_EQ(KitMovie_WaitsToOpen(counted), 0);
    EXPECT_GT(read, peeked);
    EXPECT_EQ(Movie_MostInAFrame().bytes - drawn, read - peeked) << "every byte of the open drawn";
    const uint64_t opened = read;
    EXPECT_EQ(KitMovie_GetTotalFrames(counted), 4);
    EXPECT_EQ(read, opened) << "opened twice";
    KitHandle_Delete(counted);

    // Run on past its end while it waited: as the picture layer reads it each
    // frame, its time goes on; asked, it has ended at its length.
    Plat_AdvanceVirtualClockUs(550000);
    int state = -1;
    EXPECT_EQ(KitMovie_TellAsFarAsKnown(ended, &state), 600);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(read, opened) << "read to tell as far as known";
    EXPECT_EQ(KitMovie_Tell(ended), 400);
    EXPECT_EQ(KitMovie_GetState(ended), 0);
    KitMovie_Seek(sought, 200);
    EXPECT_EQ(KitMovie_Tell(sought), 200);
    EXPECT_EQ(KitMovie_GetState(sought), 0) << "an ended movie sought plays on";
    KitHandle_Delete(sought);
    KitMovie_Play(ended, 1, 0);
    EXPECT_EQ(KitMovie_Tell(ended), 0);
    EXPECT_EQ(KitMovie_GetState(ended), 1);
    EXPECT_LT(PlayFor(clock, 300), 0.01f) << "the volume set while it waited";
    KitMovie_SetVolume(10000, ended);
    EXPECT_GT(PlayFor(clock, 300), 0.3f);
    KitHandle_Delete(ended);
    Plat_MovieAdvanceAll();
    KitSound_DeleteAll();
}

// An open draws every byte it reads from the frame's meter, however few pages
// hold them: movies whose first pages after their picture's are a MiB of
// another stream's first pages of 64 KiB each, twenty opened in one frame:
// the bytes drawn are the bytes read, the opens stop when the frame's bytes
// are spent (some open at once, the rest wait for the frames after) and no
// frame reads more than its bound and one open's reads.
TEST(KitMovie, AnOpenDrawsItsBytesHoweverFewPagesHoldThem) {
    VirtualClock clock;
    const OggTopAndRest split = OggHeadersOnOnePage(MovieWriter_Theora(32, 32, 4, 2, 1, FrameColour));
    ASSERT_FALSE(split.top.empty());
    const std::vector<uint8_t> large = OggPageOf(0x777, 0, 2, 0, std::vector<uint8_t>(254 * 255, 0x55));
    const std::vector<MadeUpFile::Part> parts = {{split.top}, {large, kMiB / large.size() + 1}, {split.rest}};
    Plat_MovieAdvanceAll();
    Movie_ResetMeter();
    uint64_t read = 0;
    std::vector<int> movies;
    for (int i = 0; i < 20; ++i) {
        const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(parts, 0, &read));
        ASSERT_NE(g, -1) << "open " << i;
        movies.push_back(g);
    }
    const auto waiting = [&]() {
        int n = 0;
        for (int g : movies) n += KitMovie_WaitsToOpen(g) == 1;
        return n;
    };
    EXPECT_EQ(Movie_MostInAFrame().bytes, read) << "bytes read and not drawn";
    EXPECT_LE(read, MOVIE_FRAME_WORK.bytes + kOneOpen);
    EXPECT_GT(waiting(), 0);
    EXPECT_LT(waiting(), 20);
    int frames = 0;
    for (; frames < 20 && waiting() > 0; ++frames) {
        const uint64_t at = read;
        clock.Advance(16);
        EXPECT_LE(read - at, MOVIE_FRAME_WORK.bytes + kOneOpen) << "frame " << frames;
    }
    EXPECT_EQ(waiting(), 0);
    for (int g : movies) EXPECT_EQ(KitMovie_GetTotalFrames(g), 4);
    for (int g : movies) KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}

// The opens that wait are served first, the oldest first: while movies that
// opened before spend every frame's meter reading on to their first picture
// (past a MiB of other streams' one-byte pages), a movie shown in each of
// twelve frames waits at its show and opens at the next frame, and of three
// shown in one frame the first opens within a frame, the second within two,
// the third within three, none before an older one.
TEST(KitMovie, TheOpensThatWaitAreServedOldestFirst) {
    VirtualClock clock;
    const OggTopAndRest flooded = OggHeadersOnOnePage(MovieWriter_Theora(32, 32, 4, 2, 1, FrameColour));
    ASSERT_FALSE(flooded.top.empty());
    const std::vector<uint8_t> first = OggPageOf(0x777, 0, 2, 0, {0x55});
    const std::vector<MadeUpFile::Part> spender = {{flooded.top}, {first, (4 * kMiB) / first.size()}, {flooded.rest}};
    const std::vector<uint8_t> plain = MovieWriter_Theora(48, 48, 8, 2, 1, FrameColour);
    uint64_t read = 0;
    Plat_MovieAdvanceAll();
    std::vector<int> spenders, shown;
    for (int i = 0; i < 12; ++i) {
        const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(spender, 0, &read));
        ASSERT_NE(g, -1);
        KitMovie_Play(g, 1, 0);
        spenders.push_back(g);
    }
    for (int frame = 0; frame < 40; ++frame) {
        bool any = false;
        for (int g : spenders) any = any || KitMovie_WaitsToOpen(g) == 1;
        if (!any) break;
        clock.Advance(16);
    }
    for (int g : spenders) ASSERT_EQ(KitMovie_WaitsToOpen(g), 0);
    const auto show = [&]() {
        const int g = KitMovie_OpenStream(std::make_unique<MadeUpFile>(std::vector<MadeUpFile::Part>{{plain}}, 0, &read));
        shown.push_back(g);
        return g;
    };
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        clock.Advance(16);
        const int g = show();
        ASSERT_NE(g, -1);
        ASSERT_EQ(KitMovie_WaitsToOpen(g), 1) << "the meter was left unspent";
        clock.Advance(16);
        EXPECT_EQ(KitMovie_WaitsToOpen(g), 0);
    }
    clock.Advance(16);
    const int a = show(), b = show(), c = show();
    const std::vector<int> three = {a, b, c};
    for (int g : three) ASSERT_EQ(KitMovie_WaitsToOpen(g), 1);
    std::vector<int> openedAt(3, -1);
    for (int frame = 1; frame <= 6; ++frame) {
        clock.Advance(16);
        for (size_t i = 0; i < 3; ++i)
            if (openedAt[i] == -1 && KitMovie_WaitsToOpen(three[i]) == 0) openedAt[i] = frame;
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(openedAt[i], 1) << "movie " << i;
        EXPECT_LE(openedAt[i], static_cast<int>(i) + 1) << "movie " << i;
        if (i > 0) {
            EXPECT_LE(openedAt[i - 1], openedAt[i]) << "movie " << i;
        }
    }
    for (int g : spenders) KitHandle_Delete(g);
    for (int g : shown) KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}

}  // namespace

namespace {

// A movie whose sound track goes on as 30,000 chained links of small headers,
// their pages laid among the pictures' as a muxer lays a track: no decoder
// library looks for the links of a movie's track, which plays its own stream
// (the first link) and ends with it. The movie holds what it holds with that
// link alone, and plays to its end.
TEST(KitMovie, AChainedSoundTrackPlaysItsFirstLinkAndHoldsNoMore) {
    VirtualClock clock;
    KitSound_DeleteAll();
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0, 0.5), 1, 48000);
    std::vector<uint8_t> chained = tone;
    const std::vector<uint8_t> links = OggTinyVorbisLinks(30000);
    chained.insert(chained.end(), links.begin(), links.end());
    const std::vector<uint8_t> single = MovieWriter_Theora(32, 32, 20, 10, 1, FrameColour, tone);
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 20, 10, 1, FrameColour, chained);
    ASSERT_GT(clip.size(), single.size() + links.size() - 1);
    int64_t held[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& file = i == 0 ? single : clip;
        const int64_t before = Snd_LiveMemory();
        const int g = KitGraph_CreateFromMemory(file.data(), file.size());
        ASSERT_NE(g, -1);
        EXPECT_EQ(KitSound_GetHandleCount(), 1);  // the track's voice
        held[i] = Snd_LiveMemory() - before - static_cast<int64_t>(file.size());
        KitMovie_Play(g, 1, 0);
        EXPECT_GT(PlayFor(clock, 800), 0.3f);
        PlayFor(clock, 2000);
        EXPECT_EQ(KitMovie_GetState(g), 0);
        EXPECT_GE(KitMovie_Tell(g), 1900);
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
        KitSound_DeleteAll();
    }
    EXPECT_EQ(held[1], held[0]);
}

}  // namespace

// The work movies do is counted in the interpreter's units, each draw at its
// weight: an open in a frame whose meter is spent reads the 4 bytes that tell
// an Ogg file, then one slice of 4 KiB holding its first page, parses that
// page (64), and counts as an open begun (300,000): 4 + 4,096 + 64 + 300,000.
// Then one of each unit drawn by hand: a byte, a page, a packet, a sound
// packet decoded, a picture decoded and a probe, 1 + 64 + 64 + 3,000 +
// 10,000 + 1,000; and a picture of a 1920 x 1088 frame, 10,000 + 2 units a
// pixel, 2 x 2,088,960.
TEST(KitMovie, TheWorkMoviesDoIsCountedAtEachDrawsWeight) {
    VirtualClock clock;
    const std::vector<uint8_t> clip = MovieWriter_Theora(48, 32, 40, 2, 1, FrameColour);
    ASSERT_GT(clip.size(), 4096u + 4u);
    Plat_MovieAdvanceAll();
    Movie_Draw(Movie_Unit::Bytes, MOVIE_FRAME_WORK.bytes);
    // Counted as a script's command does it; none of it under a pause.
    const uint64_t outside = KitMovie_WorkDone();
    Movie_DrawPicture(64);
    {
        ScriptWorkScope command;
        ScriptWorkPause engine;
        Movie_DrawPicture(64);
    }
    EXPECT_EQ(KitMovie_WorkDone(), outside);
    ScriptWorkScope command;
    const uint64_t before = KitMovie_WorkDone();
    const int g = KitMovie_OpenFromImage(std::vector<uint8_t>(clip));
    ASSERT_NE(g, -1);
    EXPECT_EQ(KitMovie_WaitsToOpen(g), 1);
    EXPECT_EQ(KitMovie_WorkDone() - before, 304164u);
    const uint64_t drawn = KitMovie_WorkDone();
    for (Movie_Unit u : {Movie_Unit::Bytes, Movie_Unit::Pages, Movie_Unit::Packets, Movie_Unit::Decodes,
                         Movie_Unit::Pictures, Movie_Unit::Probes})
        Movie_Draw(u);
    EXPECT_EQ(KitMovie_WorkDone() - drawn, 14129u);
    const uint64_t pictured = KitMovie_WorkDone();
    Movie_DrawPicture(1920 * 1088);
    EXPECT_EQ(KitMovie_WorkDone() - pictured, 4187920u);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}
