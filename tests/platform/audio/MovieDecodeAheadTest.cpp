#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"
#include "platform/KitTime.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/KitSound.h"
#include "platform/audio/MovieDecoder.h"
#include "platform/audio/MovieDemux.h"
#include "platform/audio/MovieInternal.h"
#include "platform/audio/SoundData.h"
#include "platform/graphics/GraphStore.h"
#include "platform/graphics/KitGraph.h"
#include "writer/SoundWriter.h"

// Movies decoded ahead on their decoders' threads, as a window run does: the
// frames go on without waiting for a picture, and what a decoder finished is
// shown at the frame after. The clock is the virtual one, so that each frame's
// place is known; holding the decoders stands for a machine that cannot keep
// up.

namespace {

// Picture group g (of four frames) is filled with a colour that tells g.
uint32_t GroupColour(int g) { return (static_cast<uint32_t>(30 + 20 * g) << 16) | ((200u - 15u * g) << 8) | 100u; }

// The group whose colour the graph shows at its middle, or at (x, y) (Theora
// is lossy: nearest match), -1 for none (a graph that holds no pixels yet
// included).
int ShownGroup(int graph, int x = -1, int y = -1) {
    Surface px;
    if (!Gfx_CopyGraphPixels(graph, px) || px.Empty()) return -1;
    const uint32_t p = px.Row(y < 0 ? px.height / 2 : y)[x < 0 ? px.width / 2 : x];
    int best = -1, bestErr = 1 << 30;
    for (int g = 0; g < 10; ++g) {
        const uint32_t c = GroupColour(g);
        int err = 0;
        for (int shift : {0, 8, 16})
            err += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF));
        if (err < bestErr) {
            bestErr = err;
            best = g;
        }
    }
    return bestErr <= 24 ? best : -1;
}

// Forty frames at ten a second, a keyframe every eight; a group of four
// frames a colour, or (`group` 1) a colour a frame, ten in turn.
std::vector<uint8_t> GroupsClip(int group = 4) {
    MovieLook look;
    look.keyframeEvery = 8;
    return MovieWriter_Theora(64, 48, 40, 10, 1, [=](int f) { return GroupColour(f / group % 10); }, {}, look);
}

// Forty frames at ten a second of the same noise but for the top left
// corner, whose colour tells the frame (read it at 16, 16): 0 to 7 in turn up
// to frame 23, 8 and 9 after; a keyframe every 8 frames, the pictures between
// coded from the one before.
std::vector<uint8_t> CornerClip() {
    MovieLook look;
    look.noise = true;
    look.stillNoise = true;
    look.keyframeEvery = 8;
    return MovieWriter_Theora(128, 96, 40, 10, 1, [](int f) { return GroupColour(f < 24 ? f % 8 : 8 + f % 2); }, {},
                              look);
}

struct DecodingAhead {
    DecodingAhead() {
        Plat_UseVirtualClock(true);
        Movie_SetDecodeAhead(true);
    }
    ~DecodingAhead() {
        Movie_HoldDecoders(false);
        Movie_HoldConversions(false);
        Movie_SetDecodeAhead(false);
        Plat_UseVirtualClock(false);
    }
    // A frame of the game: the clock moves on and the movies with it.
    void Frame(int ms) {
        Plat_AdvanceVirtualClockUs(static_cast<int64_t>(ms) * 1000);
        Plat_MovieAdvanceAll();
    }
    // Lets `graph`'s decoder finish what it was handed and shows it, a few
    // frames of no time, so that packets that waited for room are decoded too.
    void Settle(int graph) {
        for (int i = 0; i < 4; ++i) {
            KitMovie_FinishDecoding(graph);
            Plat_MovieAdvanceAll();
        }
    }
    // A frame whose picture the decoder turns into pixels and holds, not
    // handed over; then every decoder is held before its next job.
    void HoldNextPicture(int graph, int ms) {
        Movie_HoldConversions(true);
        Frame(ms);
        KitMovie_WaitConversionHeld(graph);
        Movie_HoldDecoders(true);
    }
    // The held picture is handed over (nothing else is done) and a frame of
    // no time takes what is finished.
    void HandOverHeldPicture(int graph) {
        Movie_HoldConversions(false);
        KitMovie_StepDecoding(graph, 0);
        Plat_MovieAdvanceAll();
    }
};

// A movie opened decoding ahead, its first picture shown.
int OpenShown(DecodingAhead& ahead, const std::vector<uint8_t>& clip) {
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    if (g != -1) ahead.Settle(g);
    return g;
}

// A movie opened decoding ahead and playing, its first picture shown, its
// decoder then held as a starved machine holds it.
int PlayingHeld(DecodingAhead& ahead, const std::vector<uint8_t>& clip) {
    const int g = OpenShown(ahead, clip);
    if (g == -1) return g;
    KitMovie_Play(g, 1, 0);
    Movie_HoldDecoders(true);
    return g;
}

void Erase(int graph) {
    KitHandle_Delete(graph);
    Plat_MovieAdvanceAll();
}

// A decoder that keeps up shows every picture, each at the frame after the
// one that handed it on, and a seek lands as it does waiting; the first
// picture is there at the frame after its open.
TEST(KitMovieAhead, ADecoderThatKeepsUpShowsEveryPicture) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = GroupsClip(1);
    ASSERT_FALSE(clip.empty());
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    ahead.Settle(g);
    EXPECT_EQ(ShownGroup(g), 0);
    const uint64_t decoded = Movie_PacketsDecoded(), converted = Movie_PicturesConverted();
    KitMovie_Play(g, 1, 0);
    for (int f = 1; f < 10; ++f) {
        SCOPED_TRACE(f);
        ahead.Frame(100);
        KitMovie_FinishDecoding(g);
        Plat_MovieAdvanceAll();
        EXPECT_EQ(KitMovie_Tell(g), f * 100);
        EXPECT_EQ(ShownGroup(g), f);
    }
    EXPECT_EQ(Movie_PacketsDecoded() - decoded, 9u);
    EXPECT_EQ(Movie_PicturesConverted() - converted, 9u);
    KitMovie_Pause(g, 0);
    KitMovie_Seek(g, 3700);  // from the keyframe of frame 32
    ahead.Settle(g);
    EXPECT_EQ(ShownGroup(g), 7);
    KitMovie_Seek(g, 500);  // back
    ahead.Settle(g);
    EXPECT_EQ(ShownGroup(g), 5);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}

// A decoder that cannot keep up never holds the frames back: the movie's
// clock runs on, its picture stays, and the packets read on the way are
// passed over at each keyframe, so that when the decoder gets its turn it
// decodes from the last keyframe only (frames 32 to 35: four packets) and,
// behind (more than one packet waiting behind a picture), turns every second
// picture it is asked to show into pixels (33), then each (34, 35). Sought back while behind, or once the
// picture of its place is finished and not yet shown, it never shows a
// picture of the place it left.
TEST(KitMovieAhead, AMovieBehindItsClockPassesOverWhatItWillNotShow) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = CornerClip();
    const struct Case {
        const char* what;
        int seekMs;      // -1: none
        bool finished;   // sought once the old place's picture is finished, not yet shown
        int group;
    } cases[] = {{"caught up", -1, false, 9},
                 {"sought back while behind", 1300, false, 5},
                 {"sought back over a finished picture", 1300, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
        ASSERT_NE(g, -1);
        ahead.Settle(g);
        KitMovie_Play(g, 1, 0);
        Movie_HoldDecoders(true);
        const uint64_t decoded = Movie_PacketsDecoded(), converted = Movie_PicturesConverted();
        for (int f = 1; f <= 35; ++f) ahead.Frame(100);
        EXPECT_EQ(KitMovie_Tell(g), 3500);
        EXPECT_EQ(ShownGroup(g, 16, 16), 0);
        if (c.finished) {
            Movie_HoldDecoders(false);
            KitMovie_FinishDecoding(g);
            Movie_HoldDecoders(true);  // the seek's own pictures come after it
        }
        if (c.seekMs >= 0) {
            KitMovie_Seek(g, c.seekMs);
            EXPECT_EQ(ShownGroup(g, 16, 16), 0);
        }
        Movie_HoldDecoders(false);
        for (int i = 0; i < 4; ++i) {
            KitMovie_FinishDecoding(g);
            Plat_MovieAdvanceAll();
            const int shown = ShownGroup(g, 16, 16);
            if (c.seekMs >= 0) {
                EXPECT_LT(shown, 8);  // frames 8 to 13 on the way, never 32 to 35
            } else {
                EXPECT_TRUE(shown == 0 || shown == 9 || shown == 8) << shown;
            }
        }
        EXPECT_EQ(ShownGroup(g, 16, 16), c.group);
        if (c.seekMs < 0) {
            EXPECT_EQ(Movie_PacketsDecoded() - decoded, 4u);
            EXPECT_EQ(Movie_PicturesConverted() - converted, 3u);
        }
        KitHandle_Delete(g);
        Plat_MovieAdvanceAll();
    }
}

// Movies erased while their decoders hold packets and pictures (held, or at
// work) end their threads and give back every byte they held: of images, and
// of the memory for sounds and movies. A sound track plays on its voice as
// before.
TEST(KitMovieAhead, MoviesErasedWhileDecodingGiveBackWhatTheyHeld) {
    DecodingAhead ahead;
    KitSound_DeleteAll();
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(96000, 2, 48000, 440.0, 0.5), 2, 48000);
    MovieLook look;
    look.keyframeEvery = 8;
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(160, 96, 40, 10, 1, [](int f) { return GroupColour(f / 4); }, tone, look);
    ASSERT_FALSE(clip.empty());
    const int64_t images = Gfx_LiveImageBytes(), sounds = Snd_LiveMemory();
    for (bool hold : {true, false}) {
        SCOPED_TRACE(hold ? "held" : "at work");
        std::vector<int> movies;
        for (int i = 0; i < 3; ++i) {
            const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
            ASSERT_NE(g, -1);
            KitMovie_Play(g, 1, 0);
            movies.push_back(g);
        }
        Movie_HoldDecoders(hold);
        for (int f = 0; f < 6; ++f) ahead.Frame(100);
        EXPECT_EQ(KitSound_GetHandleCount(), 3);
        for (int g : movies) KitHandle_Delete(g);
        Plat_MovieAdvanceAll();  // forgets them
        Movie_HoldDecoders(false);
        KitSound_DeleteAll();
        EXPECT_EQ(Gfx_LiveImageBytes(), images);
        EXPECT_EQ(Snd_LiveMemory(), sounds);
    }
}

// A packet waiting for the decoder is charged to the memory for sounds and
// movies: with none left the movie reads no further and its picture stays,
// and once there is some again it goes on to the picture of its clock.
TEST(KitMovieAhead, PacketsFindingNoMemoryWaitForIt) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = CornerClip();
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    ahead.Settle(g);
    KitMovie_Play(g, 1, 0);
    const uint64_t decoded = Movie_PacketsDecoded();
    Snd_SetMemoryBudget(Snd_LiveMemory());
    for (int f = 1; f <= 5; ++f) ahead.Frame(100);
    ahead.Settle(g);
    EXPECT_EQ(Movie_PacketsDecoded() - decoded, 0u);
    EXPECT_EQ(ShownGroup(g, 16, 16), 0);
    Snd_SetMemoryBudget(0);
    ahead.Settle(g);
    EXPECT_EQ(ShownGroup(g, 16, 16), 5);
    EXPECT_EQ(Movie_PacketsDecoded() - decoded, 5u);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}

// More movies than there are decoders' threads (32) play as the others do:
// those past them decode on the main thread, on the frame's meter as all do.
TEST(KitMovieAhead, MoviesPastTheDecodersThreadsPlayToo) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = GroupsClip(1);
    std::vector<int> movies;
    for (int i = 0; i < 40; ++i) {
        const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
        ASSERT_NE(g, -1);
        KitMovie_Play(g, 1, 0);
        movies.push_back(g);
    }
    for (int f = 1; f <= 3; ++f) {
        ahead.Frame(100);
        // A frame decodes 32 pictures at most: the rest come at the next.
        for (int settle = 0; settle < 3; ++settle) {
            for (int g : movies) KitMovie_FinishDecoding(g);
            Plat_MovieAdvanceAll();
        }
        for (size_t i = 0; i < movies.size(); ++i) EXPECT_EQ(ShownGroup(movies[i]), f) << "movie " << i;
    }
    for (int g : movies) KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}

// A starved machine holds the decoders from before the open: the frames go
// on and none of them waits or decodes (the open, a seek ahead, a seek back,
// the clock running on past the movie's end), the graph shows what it showed
// (nothing yet), and once the decoders run again, the movie having ended,
// no picture of it is shown.
TEST(KitMovieAhead, FramesNeverWaitOnAHeldDecoder) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = GroupsClip(4);
    const uint64_t waits = Movie_WaitsOnHeldDecoders(), decoded = Movie_PacketsDecoded(),
                   shown = Movie_PicturesShown();
    Movie_HoldDecoders(true);
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    KitMovie_Play(g, 1, 0);
    int frames = 0;
    for (int f = 1; f <= 50; ++f, ++frames) {
        ahead.Frame(100);
        if (f == 5) KitMovie_Seek(g, 2500);
        if (f == 10) KitMovie_Seek(g, 500);
    }
    EXPECT_EQ(frames, 50);
    EXPECT_EQ(Movie_WaitsOnHeldDecoders() - waits, 0u);
    EXPECT_EQ(Movie_PacketsDecoded() - decoded, 0u) << "the frames decode nothing themselves";
    EXPECT_EQ(ShownGroup(g), -1) << "the graph still shows what it showed";
    EXPECT_EQ(KitMovie_Tell(g), 4000);
    EXPECT_EQ(KitMovie_GetState(g), 0);
    Movie_HoldDecoders(false);
    ahead.Settle(g);
    for (int f = 0; f < 5; ++f) ahead.Frame(100);
    EXPECT_EQ(Movie_PicturesShown() - shown, 0u) << "nothing after the movie's end";
    EXPECT_EQ(ShownGroup(g), -1);
    KitHandle_Delete(g);
    Plat_MovieAdvanceAll();
}

// A picture finished after the clock has gone more than a keyframe's
// distance (here 8 frames) past it is not shown: the graph keeps the picture
// it showed, and the pictures from the last keyframe before the clock come
// in its place.
TEST(KitMovieAhead, APictureMoreThanAKeyframeBehindItsClockIsNotShown) {
    DecodingAhead ahead;
    const int g = OpenShown(ahead, GroupsClip(1));
    ASSERT_NE(g, -1);
    ASSERT_EQ(ShownGroup(g), 0);
    KitMovie_Play(g, 1, 0);
    ahead.HoldNextPicture(g, 100);  // frame 1's
    for (int f = 2; f <= 13; ++f) ahead.Frame(100);
    ahead.HandOverHeldPicture(g);
    EXPECT_EQ(ShownGroup(g), 0) << "frame 1 is 12 frames behind the clock";
    Movie_HoldDecoders(false);
    ahead.Settle(g);
    EXPECT_EQ(ShownGroup(g), 3) << "frame 13";
    Erase(g);
}

// Forty frames at ten a second of the same noise but for the top left
// corner, whose colour tells the frame (read it at 16, 16: the frame's last
// digit); keyframes 4 frames apart up to frame 16 (0, 4, 8, 12, 16), then
// none to the end: the interval after 16 is longer than every one before it.
std::vector<uint8_t> OneLongIntervalClip() {
    MovieLook look;
    look.noise = true;
    look.stillNoise = true;
    look.keyframeEvery = 64;
    look.keyframes = {4, 8, 12, 16};
    return MovieWriter_Theora(128, 96, 40, 10, 1, [](int f) { return GroupColour(f % 10); }, {}, look);
}

// The picture of the last keyframe read at or before the clock, and those
// after it, are shown however far behind the clock they are finished: none
// newer can come sooner. In a movie whose keyframes lay 4 frames apart, the
// interval from keyframe 16 on is longer than every one read before it, so a
// picture of it finished 6 frames late (more than the keyframe distance read
// so far) is still shown; one of an interval that is over (frame 9, with
// keyframe 12 read since) is not. The picture shown before is never more
// than 8 frames behind, so a late picture is refused on the keyframe
// distance alone.
TEST(KitMovieAhead, ThePictureOfTheLastKeyframeIsShownThoughItsIntervalIsTheLongest) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = OneLongIntervalClip();
    const struct Case {
        int made;   // the frame whose picture is made late (the decoder keeping up till then)
        int late;   // frames the clock has gone past it when the picture is handed over
        int shown;  // the frame shown then
    } cases[] = {{9, 6, 8}, {16, 6, 16}, {18, 6, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.made << ", " << c.late << " late");
        const int g = OpenShown(ahead, clip);
        ASSERT_NE(g, -1);
        KitMovie_Play(g, 1, 0);
        for (int f = 1; f < c.made; ++f) {
            ahead.Frame(100);
            KitMovie_FinishDecoding(g);
        }
        Plat_MovieAdvanceAll();
        ASSERT_EQ(KitMovie_ShownPicture(g), c.made - 1);
        ahead.HoldNextPicture(g, 100);
        for (int f = 1; f <= c.late; ++f) ahead.Frame(100);
        ahead.HandOverHeldPicture(g);
        EXPECT_EQ(KitMovie_ShownPicture(g), c.shown);
        EXPECT_EQ(ShownGroup(g, 16, 16), c.shown % 10);
        Movie_HoldDecoders(false);
        ahead.Settle(g);
        EXPECT_EQ(KitMovie_ShownPicture(g), c.made + c.late) << "the picture of the clock";
        Erase(g);
    }
}

// A seek while the decoder turns a picture of the place left into pixels:
// that picture is never shown, only those of the place sought. Back (from
// frame 36 to 13, a movie of keyframes: its flat pictures change colour each
// frame), or forward inside one run of keyframes (from 10 to 13, both after
// keyframe 8 of a movie whose pictures between are coded from the one
// before: decoding on from where the reading stands would reach the place,
// but the picture being made is still of the place left).
TEST(KitMovieAhead, ASeekWhileAPictureIsMadeNeverShowsTheOldPlace) {
    DecodingAhead ahead;
    const std::vector<uint8_t> keyframes = GroupsClip(1), runs = CornerClip();
    const struct Case {
        const char* what;
        const std::vector<uint8_t>* clip;
        int made;       // the frame whose picture is being made at the seek
        int x, y;       // where the colour tells the frame
        int was, is;    // the colours of the frames shown before and after the seek (made - 1, 13)
    } cases[] = {{"back", &keyframes, 36, -1, -1, 5, 3},
                 {"forward inside a run of keyframes", &runs, 10, 16, 16, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int g = OpenShown(ahead, *c.clip);
        ASSERT_NE(g, -1);
        KitMovie_Play(g, 1, 0);
        for (int f = 1; f < c.made; ++f) {
            ahead.Frame(100);
            KitMovie_FinishDecoding(g);
        }
        Plat_MovieAdvanceAll();
        ASSERT_EQ(KitMovie_ShownPicture(g), c.made - 1);
        ASSERT_EQ(ShownGroup(g, c.x, c.y), c.was);
        ahead.HoldNextPicture(g, 100);
        KitMovie_Pause(g, 0);
        KitMovie_Seek(g, 1300);
        const uint64_t shown = Movie_PicturesShown();
        ahead.HandOverHeldPicture(g);
        EXPECT_EQ(KitMovie_ShownPicture(g), c.made - 1) << "the picture shown before the seek stays";
        EXPECT_EQ(ShownGroup(g, c.x, c.y), c.was);
        EXPECT_EQ(Movie_PicturesShown() - shown, 0u);
        Movie_HoldDecoders(false);
        for (int i = 0; i < 6; ++i) {
            KitMovie_FinishDecoding(g);
            Plat_MovieAdvanceAll();
            EXPECT_LE(KitMovie_ShownPicture(g), 13) << "nothing past the place sought";
        }
        EXPECT_EQ(KitMovie_ShownPicture(g), 13);
        EXPECT_EQ(ShownGroup(g, c.x, c.y), c.is) << "frame 13";
        Erase(g);
    }
}

// The frame that shows a movie makes none of its picture's pixels: the graph
// has the movie's size and holds nothing (it draws nothing) until its
// decoder's thread hands over the first picture, whose buffer it takes
// whole. It is counted with the images from the show at its size, so movies
// shown in one frame cannot pass the image budget before their pictures come.
TEST(KitMovieAhead, AMovieShownHoldsNoPixelsUntilItsFirstPicture) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = GroupsClip(1);
    const int64_t images = Gfx_LiveImageBytes();
    Movie_HoldDecoders(true);
    const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
    ASSERT_NE(g, -1);
    int w = 0, h = 0;
    ASSERT_EQ(KitGraph_GetSize(g, &w, &h), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    ahead.Frame(100);
    Surface px;
    ASSERT_TRUE(Gfx_CopyGraphPixels(g, px));
    EXPECT_TRUE(px.Empty());
    EXPECT_EQ(Gfx_LiveImageBytes(), images + 64 * 48 * 4);
    Movie_HoldDecoders(false);
    ahead.Settle(g);
    EXPECT_EQ(ShownGroup(g), 0);
    EXPECT_EQ(Gfx_LiveImageBytes(), images + 64 * 48 * 4);
    Erase(g);
    EXPECT_EQ(Gfx_LiveImageBytes(), images);
}

// With room in the image budget for one movie's picture, a second movie
// shown before the first's picture has come is refused: a picture made on a
// decoder's thread is no way past the budget.
TEST(KitMovieAhead, MoviesShownBeforeTheirPicturesKeepToTheImageBudget) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = GroupsClip(1);
    Movie_HoldDecoders(true);
    Gfx_SetImageBudget(Gfx_LiveImageBytes() + 64 * 48 * 4 + 1024);
    const int first = KitGraph_CreateFromMemory(clip.data(), clip.size());
    const int second = KitGraph_CreateFromMemory(clip.data(), clip.size());
    Gfx_SetImageBudget(0);
    Movie_HoldDecoders(false);
    EXPECT_NE(first, -1);
    EXPECT_EQ(second, -1);
    if (first != -1) Erase(first);
    if (second != -1) Erase(second);
}

// Waits (bounded, never timed) until every decoder's thread has ended, those
// let go under way included.
bool DecoderThreadsEnd() {
    for (int i = 0; i < 20000 && Movie_DecoderThreads() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Movie_DecoderThreads() == 0;
}

// A movie erased while its decoder's thread is under way with a job (held
// with a picture turned into pixels, as a starved thread holds one) goes at
// once: nothing waits on the thread, and what the movie held is given back
// at the erase. The thread ends its job, then itself, and its picture is
// shown nowhere.
TEST(KitMovieAhead, AMovieErasedWhileItsDecoderWorksGoesWithoutWaiting) {
    DecodingAhead ahead;
    ASSERT_TRUE(DecoderThreadsEnd());
    const int64_t images = Gfx_LiveImageBytes(), sounds = Snd_LiveMemory();
    const uint64_t waits = Movie_WaitsOnHeldDecoders(), shown = Movie_PicturesShown();
    const int g = OpenShown(ahead, GroupsClip(1));
    ASSERT_NE(g, -1);
    KitMovie_Play(g, 1, 0);
    EXPECT_EQ(Movie_DecoderThreads(), 1);
    ahead.HoldNextPicture(g, 100);
    Erase(g);
    EXPECT_EQ(Movie_WaitsOnHeldDecoders() - waits, 0u);
    EXPECT_EQ(Gfx_LiveImageBytes(), images);
    EXPECT_EQ(Snd_LiveMemory(), sounds);
    EXPECT_EQ(Movie_DecoderThreads(), 1) << "still under way";
    Movie_HoldDecoders(false);
    Movie_HoldConversions(false);
    EXPECT_TRUE(DecoderThreadsEnd());
    Plat_MovieAdvanceAll();
    EXPECT_EQ(Movie_PicturesShown() - shown, 1u) << "the first picture alone";
}

// A movie erased while its decoder's thread is under way with a job (held
// with a picture turned into pixels) and packets queue behind that job, the
// thread's (4) and more waiting for room: the charges of every packet are
// given back at the erase, while the thread is still under way, not when it
// ends (seconds later on a starved machine, counted against the sounds
// loaded meanwhile).
TEST(KitMovieAhead, AMovieErasedWhileItsDecoderWorksGivesBackThePacketsQueuedBehindAtOnce) {
    DecodingAhead ahead;
    ASSERT_TRUE(DecoderThreadsEnd());
    const std::vector<uint8_t> clip = GroupsClip(1);
    const int64_t images = Gfx_LiveImageBytes(), sounds = Snd_LiveMemory();
    for (int frames : {4, 7}) {
        SCOPED_TRACE(testing::Message() << frames << " packets read behind the job");
        const int g = OpenShown(ahead, clip);
        ASSERT_NE(g, -1);
        KitMovie_Play(g, 1, 0);
        ahead.HoldNextPicture(g, 100);
        const int64_t held = Snd_LiveMemory();
        for (int f = 1; f <= frames; ++f) ahead.Frame(100);
        EXPECT_GT(Snd_LiveMemory(), held) << "the packets read since are charged";
        EXPECT_EQ(KitMovie_DecodedPicture(g), 1 + frames);
        Erase(g);
        EXPECT_EQ(Snd_LiveMemory(), sounds);
        EXPECT_EQ(Gfx_LiveImageBytes(), images);
        EXPECT_EQ(Movie_DecoderThreads(), 1) << "still under way";
        Movie_HoldDecoders(false);
        Movie_HoldConversions(false);
        EXPECT_TRUE(DecoderThreadsEnd());
        EXPECT_EQ(Snd_LiveMemory(), sounds);
    }
}

// A decoder that is behind, its packets passed over at a keyframe, still
// shows the picture it reached before them: each run of marks keeps one.
TEST(KitMovieAhead, ADecoderBehindShowsThePictureItReached) {
    DecodingAhead ahead;
    const int g = OpenShown(ahead, CornerClip());
    ASSERT_NE(g, -1);
    KitMovie_Play(g, 1, 0);
    Movie_HoldDecoders(true);
    // Frames 1 to 4 handed on, each with its mark; 5 to 7 wait for room.
    for (int f = 1; f <= 7; ++f) ahead.Frame(100);
    KitMovie_StepDecoding(g, 3);  // frame 1, its mark (behind: passed), frame 2
    ahead.Frame(100);             // keyframe 8: frames 3 to 7 are passed over
    KitMovie_StepDecoding(g, 1);  // the mark of the run it reached
    Plat_MovieAdvanceAll();
    EXPECT_EQ(ShownGroup(g, 16, 16), 2) << "frame 2";
    Movie_HoldDecoders(false);
    ahead.Settle(g);
    EXPECT_EQ(ShownGroup(g, 16, 16), 0) << "frame 8";
    Erase(g);
}

// Forty frames at ten a second, every one a keyframe, a colour a frame.
std::vector<uint8_t> KeyframesOnlyClip() {
    MovieLook look;
    look.keyframeEvery = 1;
    return MovieWriter_Theora(64, 48, 40, 10, 1, [](int f) { return GroupColour(f % 10); }, {}, look);
}

// A picture the decoder finished and holds now: it is let go, turns its
// picture into pixels and holds it, and is held again before its next job.
void HoldPictureMade(int graph) {
    Movie_HoldConversions(true);
    Movie_HoldDecoders(false);
    KitMovie_WaitConversionHeld(graph);
    Movie_HoldDecoders(true);
}

// A movie of keyframes alone (a keyframe distance of one frame) whose
// decoder takes a few frames' time for a picture still shows it once the
// picture shown is more than 8 frames behind its clock: a finished picture
// is refused as late then only past half a second of the movie (here 5
// frames at 10 a second). While the picture shown is closer, a late one is
// refused, so that the decoder keeps to the newest.
TEST(KitMovieAhead, AKeyframesOnlyMovieFarBehindShowsPicturesFinishedAFewFramesLate) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = KeyframesOnlyClip();
    const struct Case {
        int made;   // the frame whose picture is made (its decoder held from the open till then)
        int late;   // frames the clock has gone past it when the picture is handed over
        int shown;  // the frame shown then
    } cases[] = {{1, 2, 0}, {9, 2, 9}, {9, 5, 9}, {9, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.made << ", " << c.late << " late");
        const int g = OpenShown(ahead, clip);
        ASSERT_NE(g, -1);
        ASSERT_EQ(KitMovie_ShownPicture(g), 0);
        KitMovie_Play(g, 1, 0);
        Movie_HoldDecoders(true);
        for (int f = 1; f <= c.made; ++f) ahead.Frame(100);
        HoldPictureMade(g);
        for (int f = 1; f <= c.late; ++f) ahead.Frame(100);
        ahead.HandOverHeldPicture(g);
        EXPECT_EQ(KitMovie_ShownPicture(g), c.shown);
        EXPECT_EQ(ShownGroup(g), c.shown);
        Movie_HoldDecoders(false);
        Erase(g);
    }
}

// A movie whose every picture comes more than half a second late (its
// decoder held 8 frames of 10 a second over each, keyframes alone) refuses
// the first as late and shows those after it as late as that: a machine that
// slow sees the movie move, 8 frames behind, not a picture that stands still.
TEST(KitMovieAhead, AMovieWhosePicturesAllComeLateShowsThemAfterRefusingOne) {
    DecodingAhead ahead;
    const int g = OpenShown(ahead, KeyframesOnlyClip());
    ASSERT_NE(g, -1);
    KitMovie_Play(g, 1, 0);
    ahead.HoldNextPicture(g, 100);  // frame 1's
    for (int f = 2; f <= 9; ++f) ahead.Frame(100);
    ahead.HandOverHeldPicture(g);
    EXPECT_EQ(KitMovie_ShownPicture(g), 0) << "frame 1, 8 frames late: refused";
    HoldPictureMade(g);  // frame 9's, the keyframe read last
    for (int f = 10; f <= 17; ++f) ahead.Frame(100);
    ahead.HandOverHeldPicture(g);
    EXPECT_EQ(KitMovie_ShownPicture(g), 9) << "as late as the one refused";
    EXPECT_EQ(ShownGroup(g), 9);
    Movie_HoldDecoders(false);
    Erase(g);
}

// Forty-eight frames at ten a second of the same noise but for the top left
// corner, whose colour tells the frame (read it at 16, 16: the frame's last
// digit); a keyframe every 32 (frames 0 and 32), the pictures between coded
// from the one before.
std::vector<uint8_t> LongIntervalClip() {
    MovieLook look;
    look.noise = true;
    look.stillNoise = true;
    look.keyframeEvery = 32;
    return MovieWriter_Theora(128, 96, 48, 10, 1, [](int f) { return GroupColour(f % 10); }, {}, look);
}

// A movie far behind its clock (its decoder held since its first picture)
// reads on past the clock to its next keyframe and hands it to the decoder
// early (8 frames ahead, with frame 24), passing over the packets before it:
// let decode it then, its picture is held, finished, until the clock reaches
// frame 32, and shown in that frame, not before and not after.
TEST(KitMovieAhead, AKeyframeDecodedAheadIsShownAtItsTime) {
    DecodingAhead ahead;
    const int g = PlayingHeld(ahead, LongIntervalClip());
    ASSERT_NE(g, -1);
    for (int f = 1; f <= 24; ++f) ahead.Frame(100);
    EXPECT_EQ(KitMovie_DecodedPicture(g), 32) << "the reading stands at the keyframe";
    const uint64_t decoded = Movie_PacketsDecoded(), shown = Movie_PicturesShown(),
                   waits = Movie_WaitsOnHeldDecoders();
    KitMovie_StepDecoding(g, 100);
    EXPECT_EQ(Movie_PacketsDecoded() - decoded, 1u) << "the keyframe alone: the packets before it passed over";
    for (int f = 24; f <= 32; ++f) {
        SCOPED_TRACE(f);
        if (f > 24) ahead.Frame(100);
        Plat_MovieAdvanceAll();
        EXPECT_EQ(KitMovie_Tell(g), f * 100);
        EXPECT_EQ(KitMovie_ShownPicture(g), f < 32 ? 0 : 32);
        EXPECT_EQ(Movie_PicturesShown() - shown, f < 32 ? 0u : 1u);
    }
    EXPECT_EQ(ShownGroup(g, 16, 16), 2);
    EXPECT_EQ(Movie_WaitsOnHeldDecoders() - waits, 0u);
    Erase(g);
}

// A movie behind its clock whose pictures still move on (its decoder let do
// two jobs a frame once it is 12 frames behind: a packet and a mark, the
// pictures moving on about as fast as the clock) reads its next keyframe at
// its time, so that the pictures before it are still shown: passed
// over for the keyframe, they would show less of the movie than the
// keyframe's early decode gains.
TEST(KitMovieAhead, AMovieBehindWhosePicturesMoveOnReadsItsKeyframeAtItsTime) {
    DecodingAhead ahead;
    const int g = PlayingHeld(ahead, LongIntervalClip());
    ASSERT_NE(g, -1);
    for (int f = 1; f <= 31; ++f) {
        ahead.Frame(100);
        if (f > 12) KitMovie_StepDecoding(g, 2);
        EXPECT_LT(KitMovie_DecodedPicture(g), 32) << "frame " << f;
    }
    EXPECT_EQ(KitMovie_DecodedPicture(g), 31);
    EXPECT_GT(KitMovie_ShownPicture(g), 12);
    EXPECT_LT(KitMovie_ShownPicture(g), 32);
    Movie_HoldDecoders(false);
    Erase(g);
}

// A keyframe's picture decoded ahead and held for its time is never shown
// once the movie leaves that place before it: sought (past it: the place is
// read again from that keyframe, and only its own picture shown), ended (the
// clock past its end in one long frame), or erased.
TEST(KitMovieAhead, AKeyframeDecodedAheadIsNeverShownAfterTheMovieLeavesIt) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = LongIntervalClip();
    const int64_t images = Gfx_LiveImageBytes(), sounds = Snd_LiveMemory();
    for (const char* what : {"sought", "ended", "erased"}) {
        SCOPED_TRACE(what);
        const int g = PlayingHeld(ahead, clip);
        ASSERT_NE(g, -1);
        for (int f = 1; f <= 24; ++f) ahead.Frame(100);
        KitMovie_StepDecoding(g, 100);
        Plat_MovieAdvanceAll();
        ASSERT_EQ(KitMovie_ShownPicture(g), 0);
        const uint64_t shown = Movie_PicturesShown();
        const std::string w = what;
        if (w == "sought") KitMovie_Seek(g, 3500);  // read again from keyframe 32
        if (w == "ended") ahead.Frame(3000);
        if (w == "erased") Erase(g);
        if (w != "erased") {
            EXPECT_NE(KitMovie_ShownPicture(g), 32);
        }
        Movie_HoldDecoders(false);
        if (w == "erased") {
            EXPECT_EQ(Movie_PicturesShown() - shown, 0u);
            EXPECT_EQ(Gfx_LiveImageBytes(), images);
            EXPECT_EQ(Snd_LiveMemory(), sounds);
            continue;
        }
        for (int i = 0; i < 6; ++i) {
            KitMovie_FinishDecoding(g);
            Plat_MovieAdvanceAll();
            EXPECT_NE(KitMovie_ShownPicture(g), 32);
        }
        if (w == "sought") {
            EXPECT_EQ(KitMovie_ShownPicture(g), 35);
            EXPECT_EQ(Movie_PicturesShown() - shown, 1u) << "the place's own picture alone";
        } else {
            EXPECT_EQ(KitMovie_GetState(g), 0);
            EXPECT_EQ(Movie_PicturesShown() - shown, 0u) << "nothing after the movie's end";
        }
        Erase(g);
    }
}

// A hundred and twenty-eight frames at ten a second of the same noise but
// for the top left corner, whose colour tells the frame's last digit (read
// it at 16, 16); a keyframe every 32 frames (3.2 s), the pictures between
// coded from the one before.
std::vector<uint8_t> StarvedClip() {
    MovieLook look;
    look.noise = true;
    look.stillNoise = true;
    look.keyframeEvery = 32;
    return MovieWriter_Theora(128, 96, 128, 10, 1, [](int f) { return GroupColour(f % 10); }, {}, look);
}

// A decoder given a small share of what its movie needs (a picture's decode
// and its mark each frame of the clock: two jobs a frame; here one job in
// every `every` frames) steps from keyframe to keyframe: after the show, a
// seek forward and a seek back, the first picture shown is of the place
// (never of the keyframe before it), within a keyframe's distance and half a
// second (32 + 5 frames); from then on the picture shown is never ahead of
// the clock nor further behind it than that, moves on in order, and once the
// clock has passed the movie's end nothing more of it is shown.
TEST(KitMovieAhead, ADecoderFarBelowItsMovieNeedsStepsFromKeyframeToKeyframe) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = StarvedClip();
    ASSERT_FALSE(clip.empty());
    constexpr int64_t bound = 32 + 5;
    const struct Share {
        int every;  // frames of the clock for one job of the decoder
    } shares[] = {{2}, {4}, {8}};
    for (const Share& share : shares) {
        SCOPED_TRACE(testing::Message() << "one job in " << share.every << " frames");
        const int g = OpenShown(ahead, clip);
        ASSERT_NE(g, -1);
        KitMovie_Play(g, 1, 0);
        Movie_HoldDecoders(true);
        int frame = 0;
        // `frames` frames of the clock from place `place` on.
        const auto run = [&](const char* what, int64_t place, int frames) {
            SCOPED_TRACE(what);
            const uint64_t before = Movie_PicturesShown();
            int64_t last = place == 0 ? 0 : -1;  // the open showed its first picture
            bool seen = place == 0;
            for (int i = 1; i <= frames; ++i) {
                ahead.Frame(100);
                if (++frame % share.every == 0) KitMovie_StepDecoding(g, 1);
                const int64_t clock = std::min<int64_t>(place + i, 127);
                const int64_t shown = KitMovie_ShownPicture(g);
                SCOPED_TRACE(testing::Message() << "clock " << clock << ", shown " << shown);
                if (Movie_PicturesShown() != before) seen = true;
                if (seen) {
                    ASSERT_GE(shown, place) << "a picture of the place left";
                    ASSERT_LE(shown, clock) << "ahead of its time";
                    ASSERT_GE(shown, last) << "out of order";
                    last = shown;
                }
                if (i > bound) {
                    ASSERT_TRUE(seen) << "no picture of the place yet";
                    ASSERT_LE(clock - shown, bound);
                }
            }
            EXPECT_TRUE(seen);
            EXPECT_EQ(ShownGroup(g, 16, 16), static_cast<int>(last % 10));
        };
        run("shown", 0, 60);
        KitMovie_Seek(g, 9000);
        run("sought forward", 90, 37);
        const uint64_t shown = Movie_PicturesShown();
        const int64_t lastShown = KitMovie_ShownPicture(g);
        for (int i = 0; i < 40; ++i) {
            ahead.Frame(100);
            KitMovie_StepDecoding(g, 1);
        }
        EXPECT_EQ(KitMovie_GetState(g), 0);
        EXPECT_EQ(Movie_PicturesShown(), shown) << "nothing after the end";
        EXPECT_EQ(KitMovie_ShownPicture(g), lastShown);
        KitMovie_Seek(g, 2000);
        KitMovie_Play(g, 1, 0);
        run("sought back", 20, 60);
        Movie_HoldDecoders(false);
        Erase(g);
    }
}

// Ten seconds at ten frames a second whose pictures are noise (about 130 KB
// each) but for the top left corner, in the colour of the picture's second
// (GroupColour(second), read at 16, 16); a keyframe every 16; a sound track
// of a page a second, each laid after the pictures of its time, as a muxer
// lays it: 1.3 MB of pictures between two pages of sound.
std::vector<uint8_t> HeavyClip() {
    constexpr int rate = 22050, seconds = 10;
    MovieLook look;
    look.noise = true;
    look.keyframeEvery = 16;
    return MovieWriter_Theora(
        320, 240, seconds * 10, 10, 1, [](int f) { return GroupColour(f / 10 % 10); },
        SoundWriter_Vorbis(SoundWriter_Sine(rate * seconds, 1, rate, 440), 1, rate, {}, 0.3f, rate), look);
}

// Decoding ahead, a command that shows a movie, plays it or seeks it says
// where it is to be and reads nothing of its pictures or its sound: all it
// reads is the open's own, the file's magic (4 bytes), the first slice of
// the picture's headers and of the sound's (64 KiB each) and the count's last
// slice (512 KiB, and room for a page of 65,307 bytes): 721,383 bytes at
// most, no packet, no probe. The frames after it read on to the place, and
// the picture shown is of the place: the first, or the one sought, in the
// colour of its second.
TEST(KitMovieAhead, TheCommandsThatShowAndSeekAMovieLeaveItsReadingToTheFrames) {
    DecodingAhead ahead;
    const std::vector<uint8_t> clip = HeavyClip();
    ASSERT_GT(clip.size(), size_t{10} << 20);
    const struct Case {
        const char* what;
        int playedMs;    // played this long, then the command; -1: the command shows it
        int seekMs;      // -1: none
        uint64_t bytes;  // the most the command reads
        int64_t place;   // the picture then shown
    } cases[] = {
        {"shown and played from the top", -1, -1, 721383, 0},
        {"shown, played and sought far in", -1, 8000, 721383, 80},
        {"a movie playing sought far in", 1000, 8500, 0, 85},
        {"a movie playing sought back", 6000, 1500, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int g = -1;
        if (c.playedMs >= 0) {
            g = OpenShown(ahead, clip);
            ASSERT_NE(g, -1);
            KitMovie_Play(g, 1, 0);
            for (int t = 0; t < c.playedMs; t += 100) ahead.Frame(100);
            ahead.Settle(g);
        }
        Movie_ResetMeter();
        if (g == -1) {
            g = KitGraph_CreateFromMemory(clip.data(), clip.size());
            ASSERT_NE(g, -1);
            KitMovie_Play(g, 1, 0);
        }
        if (c.seekMs >= 0) KitMovie_Seek(g, c.seekMs);
        const Movie_Work spent = Movie_MostInAFrame();
        EXPECT_LE(spent.bytes, c.bytes);
        EXPECT_EQ(spent.packets, 0u);
        EXPECT_EQ(spent.decodes, 0u);
        EXPECT_EQ(spent.pictures, 0u);
        EXPECT_EQ(spent.probes, 0u);
        EXPECT_EQ(KitMovie_Tell(g), c.seekMs >= 0 ? c.seekMs : 0) << "the command's place, at once";
        EXPECT_EQ(KitMovie_GetState(g), 1);
        KitMovie_Pause(g, 0);
        for (int i = 0; i < 8 && KitMovie_ShownPicture(g) != c.place; ++i) {
            KitMovie_FinishDecoding(g);
            Plat_MovieAdvanceAll();
        }
        EXPECT_EQ(KitMovie_ShownPicture(g), c.place);
        EXPECT_EQ(ShownGroup(g, 16, 16), static_cast<int>(c.place / 10));
        Erase(g);
    }
}

// The reader of a movie held in memory, which keeps what it was told.
class TellingReader : public KitMovieReader {
public:
    explicit TellingReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset >= bytes_.size()) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
        std::memcpy(buffer, bytes_.data() + offset, n);
        return n;
    }
    void TellCut() override { ++cut; }
    void TellSoundLeftOut() override { ++soundLeftOut; }
    int cut = 0, soundLeftOut = 0;

private:
    const std::vector<uint8_t>& bytes_;
};

// What the command that shows a movie tells of a file it cannot play, or
// plays only in part, is the same decoding ahead as waiting: the headers it
// must judge are read in the command either way.
TEST(KitMovieAhead, TheShowTellsWhatAMovieCannotPlayAsWaiting) {
    const std::vector<uint8_t> silent = GroupsClip();
    const std::vector<uint8_t> sounding = MovieWriter_Theora(
        64, 48, 40, 10, 1, [](int f) { return GroupColour(f / 4 % 10); },
        SoundWriter_Vorbis(SoundWriter_Sine(22050 * 4, 1, 22050, 440), 1, 22050));
    // The picture's setup header with a hundred bytes turned over.
    std::vector<uint8_t> badSetup = silent;
    {
        const uint8_t setup[] = {0x82, 't', 'h', 'e', 'o', 'r', 'a'};
        const auto it = std::search(badSetup.begin(), badSetup.end(), setup, setup + 7);
        ASSERT_GT(badSetup.end() - it, 200);
        for (auto at = it + 40; at < it + 140; ++at) *at ^= 0xFF;
        FixOggCrcs(badSetup);
    }
    const std::vector<uint8_t> headersCut(silent.begin(), silent.begin() + 40);
    const std::vector<uint8_t> noisy = CornerClip();
    const std::vector<uint8_t> cut(noisy.begin(), noisy.begin() + static_cast<long>(noisy.size() / 2));
    const std::vector<uint8_t> sound = SoundWriter_Vorbis(SoundWriter_Sine(4800, 1, 48000, 440), 1, 48000);
    const std::vector<uint8_t> badSound = WithDamagedSoundSetup(sounding);
    ASSERT_FALSE(badSound.empty());
    const struct Case {
        const char* what;
        const std::vector<uint8_t>* clip;
        bool opens;
        KitMovieFailure why;
        int cut, soundLeftOut;  // times told
    } cases[] = {
        {"whole", &silent, true, KitMovieFailure::None, 0, 0},
        {"a sound file", &sound, false, KitMovieFailure::NotAMovie, 0, 0},
        {"cut inside its headers", &headersCut, false, KitMovieFailure::NotAMovie, 0, 0},
        {"its picture's setup damaged", &badSetup, false, KitMovieFailure::NotAMovie, 0, 0},
        {"cut in half", &cut, true, KitMovieFailure::None, 1, 0},
        {"its sound's setup damaged", &badSound, true, KitMovieFailure::None, 0, 1},
    };
    for (const bool decodeAhead : {false, true}) {
        SCOPED_TRACE(decodeAhead ? "decoding ahead" : "waiting");
        Plat_UseVirtualClock(true);
        Movie_SetDecodeAhead(decodeAhead);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            auto reader = std::make_unique<TellingReader>(*c.clip);
            TellingReader* told = reader.get();
            KitMovieFailure why = KitMovieFailure::NoMemory;
            const int g = KitMovie_OpenStream(std::move(reader), nullptr, &why);
            EXPECT_EQ(g != -1, c.opens);
            EXPECT_EQ(why, c.why);
            if (g == -1) continue;
            EXPECT_EQ(told->cut, c.cut);
            EXPECT_EQ(told->soundLeftOut, c.soundLeftOut);
            Erase(g);
        }
        Movie_SetDecodeAhead(false);
        Plat_UseVirtualClock(false);
    }
}

// Readings the pacing of the decoders takes in place of the kernel's: a
// frame's time passes at each look, and the main thread's wait to run grows
// by `g_WaitEachFrameUs` (from `g_WaitedUs`, what it waited before).
int64_t g_PaceClockUs = 0, g_WaitedUs = 0, g_WaitEachFrameUs = 0, g_PaceStepUs = 16667;
int64_t PaceClock() { return g_PaceClockUs += g_PaceStepUs; }
int64_t MainThreadWaited() { return g_WaitedUs += g_WaitEachFrameUs; }

struct PacedByTest {
    explicit PacedByTest(int64_t waitedBefore) {
        g_PaceClockUs = 0;
        g_WaitedUs = waitedBefore;
        g_WaitEachFrameUs = 0;
        g_PaceStepUs = 16667;
        Movie_SetPaceReadings(MainThreadWaited, PaceClock);
    }
    ~PacedByTest() { Movie_SetPaceReadings(nullptr, nullptr); }
};

// Waits (bounded, never timed) until the decoders have decoded `packets`
// packets since the program began.
bool PacketsDecodedReach(uint64_t packets) {
    for (int i = 0; i < 20000 && Movie_PacketsDecoded() < packets; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Movie_PacketsDecoded() >= packets;
}

// On a machine with room (the main thread kept waiting to run less than 1 ms
// in the last frame's time) the decoders are not held back, however long the
// main thread waited before (here 50 ms, as a start on a busy machine
// leaves it); kept waiting more in a frame, they are held to a share of the
// processor until a frame with room. Not held back, a decoder's thread works
// while another's job is under way (held with a picture made, as a starved
// thread holds it): held to a share, they would work one job at a time.
TEST(KitMovieAhead, OnAMachineWithRoomTheDecodersAreNotHeldBack) {
    DecodingAhead ahead;
    PacedByTest paced(50000);
    const struct Frame {
        const char* what;
        int64_t waitedUs;  // in the frame's time
        bool held;
    } frames[] = {{"the first look", 100, false},     {"room", 100, false},
                  {"room, close to kept", 900, false}, {"kept waiting", 2500, true},
                  {"kept waiting, less", 1200, true},  {"room again", 300, false}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        g_WaitEachFrameUs = f.waitedUs;
        Plat_MovieAdvanceAll();
        EXPECT_EQ(Movie_DecodersHeldToShare(), f.held);
    }
    g_WaitEachFrameUs = 100;
    const std::vector<uint8_t> clip = GroupsClip(1);
    const int a = OpenShown(ahead, clip), b = OpenShown(ahead, clip);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    KitMovie_Play(a, 1, 0);
    Movie_HoldConversions(true);
    ahead.Frame(100);
    KitMovie_WaitConversionHeld(a);  // a's job under way: frame 1's picture, made and held
    KitMovie_Play(b, 1, 0);
    const uint64_t decoded = Movie_PacketsDecoded();
    ahead.Frame(100);
    EXPECT_FALSE(Movie_DecodersHeldToShare());
    EXPECT_TRUE(PacketsDecodedReach(decoded + 1)) << "b's frame 1, beside a's job";
    Movie_HoldConversions(false);
    Erase(a);
    Erase(b);
}

// The main thread's wait is judged against the time gone by since the last
// look, not a frame's: a game whose frames come slowly (here a look every
// 100 ms, six frames' time) is kept waiting only past 1 ms of each frame's
// time in it (6 ms), as its decoders are then given a share of that whole
// time, not of one frame.
TEST(KitMovieAhead, TheDecodersShareIsOfTheTimeGoneBy) {
    DecodingAhead ahead;
    PacedByTest paced(0);
    const struct Look {
        int64_t stepUs;    // since the last look
        int64_t waitedUs;  // in that time
        bool held;
    } looks[] = {{16667, 100, false}, {100000, 2000, false}, {100000, 5900, false},
                 {100000, 6500, true}, {16667, 2000, true},  {100000, 2000, false}};
    for (const Look& l : looks) {
        SCOPED_TRACE(testing::Message() << l.waitedUs << " us waited in " << l.stepUs << " us");
        g_PaceStepUs = l.stepUs;
        g_WaitEachFrameUs = l.waitedUs;
        Plat_MovieAdvanceAll();
        EXPECT_EQ(Movie_DecodersHeldToShare(), l.held);
    }
}

// The decoders' threads run at the game's own priority: one below it gets
// almost nothing beside any ordinary program on a busy machine.
TEST(KitMovieAhead, DecodersRunAtTheGamesPriority) {
    DecodingAhead ahead;
    const int g = OpenShown(ahead, GroupsClip(1));  // its thread has run
    ASSERT_NE(g, -1);
    errno = 0;
    const int game = getpriority(PRIO_PROCESS, 0);
    int threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const id_t tid = static_cast<id_t>(std::stoul(task.path().filename().string()));
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, tid);
        if (errno != 0) continue;  // ended meanwhile
        ++threads;
        EXPECT_EQ(nice, game) << "thread " << tid;
    }
    EXPECT_GE(threads, 2);
    Erase(g);
}

}  // namespace
