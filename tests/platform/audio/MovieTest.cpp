#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "SoundTestSupport.h"
#include "platform/KitTime.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/KitSound.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/GraphStore.h"
#include "platform/audio/SoundData.h"
#include "writer/SoundWriter.h"

namespace {

// Frame f of the test clip is filled with one colour that tells f.
uint32_t FrameColour(int f) { return (static_cast<uint32_t>(30 + 20 * f) << 16) | ((200u - 15u * f) << 8) | 100u; }

// The frame whose colour the graph shows (Theora is lossy: nearest match), -1 for none.
int ShownFrame(int graph) {
    Surface px;
    if (!Gfx_CopyGraphPixels(graph, px)) return -1;
    const uint32_t p = px.Row(px.height / 2)[px.width / 2];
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

struct VirtualClock {
    VirtualClock() { Plat_UseVirtualClock(true); }
    ~VirtualClock() { Plat_UseVirtualClock(false); }
    void Advance(int ms) { Plat_AdvanceVirtualClockUs(static_cast<int64_t>(ms) * 1000); }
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

}  // namespace
