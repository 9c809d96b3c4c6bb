// A movie decoded ahead (a window run) on a machine that gives its decoder no
// thread (a thread limit, or the memory ceiling with no room left for a
// stack): the decoder does its jobs on the thread that hands them on, and the
// movie shows every picture, each at the frame after the one that handed it
// on, as a decoder that keeps up does. Nothing ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/KitTime.h"
#include "platform/PlatThread.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/MovieDecoder.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/GraphStore.h"
#include "platform/graphics/KitGraph.h"
#include "writer/SoundWriter.h"

namespace {

// Frame f of the clip is filled with a colour that tells f % 10.
uint32_t FrameColour(int f) { return (static_cast<uint32_t>(30 + 20 * f) << 16) | ((200u - 15u * f) << 8) | 100u; }

// The frame (0 to 9) whose colour the graph shows at its middle (Theora is
// lossy: the nearest), -1 for none.
int ShownFrame(int graph) {
    Surface px;
    if (!Gfx_CopyGraphPixels(graph, px) || px.Empty()) return -1;
    const uint32_t p = px.Row(px.height / 2)[px.width / 2];
    int best = -1, bestErr = 1 << 30;
    for (int f = 0; f < 10; ++f) {
        const uint32_t c = FrameColour(f);
        int err = 0;
        for (int shift : {0, 8, 16})
            err += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF));
        if (err < bestErr) {
            bestErr = err;
            best = f;
        }
    }
    return bestErr <= 24 ? best : -1;
}

struct NoThreadsDecodingAhead {
    NoThreadsDecodingAhead() {
        Plat_RefuseThreadStarts(true);
        Plat_UseVirtualClock(true);
        Movie_SetDecodeAhead(true);
    }
    ~NoThreadsDecodingAhead() {
        Movie_SetDecodeAhead(false);
        Plat_UseVirtualClock(false);
        Plat_RefuseThreadStarts(false);
    }
};

}  // namespace

TEST(KitMovieNoThread, AMovieWhoseDecoderGetsNoThreadShowsEveryPicture) {
    NoThreadsDecodingAhead noThreads;
    MovieLook look;
    look.keyframeEvery = 8;
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(64, 48, 40, 10, 1, [](int f) { return FrameColour(f % 10); }, {}, look);
    ASSERT_FALSE(clip.empty());
    const int threads = Movie_DecoderThreads();
    const uint64_t refused = Plat_RefusedThreadStarts();
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    Plat_MovieAdvanceAll();
    Plat_MovieAdvanceAll();
    EXPECT_EQ(ShownFrame(g), 0);
    EXPECT_GT(Plat_RefusedThreadStarts(), refused) << "its decoder asked for a thread";
    const uint64_t decoded = Movie_PacketsDecoded(), converted = Movie_PicturesConverted();
    KitMovie_Play(g, 1, 0);
    for (int f = 1; f < 10; ++f) {
        SCOPED_TRACE(f);
        Plat_AdvanceVirtualClockUs(100000);
        Plat_MovieAdvanceAll();  // hands frame f on: decoded and made pixels here
        Plat_MovieAdvanceAll();  // a frame of no time shows it
        EXPECT_EQ(KitMovie_Tell(g), f * 100);
        EXPECT_EQ(ShownFrame(g), f);
    }
    EXPECT_EQ(Movie_PacketsDecoded() - decoded, 9u);
    EXPECT_EQ(Movie_PicturesConverted() - converted, 9u);
    EXPECT_EQ(Movie_DecoderThreads(), threads) << "no thread was made";
    KitMovie_Pause(g, 0);
    KitMovie_Seek(g, 3700);  // from the keyframe of frame 32
    Plat_MovieAdvanceAll();
    Plat_MovieAdvanceAll();
    EXPECT_EQ(ShownFrame(g), 7);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}
