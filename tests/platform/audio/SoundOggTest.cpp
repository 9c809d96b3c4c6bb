#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SoundTestSupport.h"
#include "platform/audio/SoundData.h"
#include "platform/audio/SoundMixer.h"
#include "writer/VorbisSetupWriter.h"

namespace {

TEST(KitSoundOgg, VorbisLoopCommentRules) {
    const int64_t total = 100000;
    struct Case {
        const char* name;
        std::vector<std::string> comments;
        bool loops;
        int64_t start, end;
    } cases[] = {
        {"start and length", {"LOOPSTART=44100", "LOOPLENGTH=88200"}, true, 44100, 132300},
        {"length alone loops from the top", {"LOOPLENGTH=88200"}, true, 0, 88200},
        {"start 0 and a length", {"LOOPSTART=0", "LOOPLENGTH=88200"}, true, 0, 88200},
        {"start alone loops to the end", {"LOOPSTART=44100"}, true, 44100, total},
        {"blanks and a sign before the digits", {"LOOPSTART= +441", "LOOPLENGTH=  10x"}, true, 441, 451},
        {"the last comment wins", {"LOOPSTART=5", "LOOPSTART=7", "LOOPLENGTH=3"}, true, 7, 10},
        {"no comments", {}, false, 0, 0},
        {"other comments only", {"TITLE=theme", "loopstart=5"}, false, 0, 0},
        {"negative start without length", {"LOOPSTART=-5"}, false, 0, 0},
        {"negative start with a length", {"LOOPSTART=-5", "LOOPLENGTH=20"}, true, 0, 20},
        {"zero length alone", {"LOOPLENGTH=0"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t s = -1, e = -1;
        EXPECT_EQ(Snd_LoopAreaFromComments(c.comments, total, s, e), c.loops);
        if (c.loops) {
            EXPECT_EQ(s, c.start);
            EXPECT_EQ(e, c.end);
        }
    }
}

TEST(KitSoundOgg, VorbisGivesItsRateLengthAndLoopComments) {
    SoundReset reset;
    const int frames = 44100 * 3;
    const std::vector<uint8_t> file =
        SoundWriter_Vorbis(SoundWriter_Sine(frames, 2, 44100, 440.0), 2, 44100,
                           {"TITLE=test", "LOOPSTART=44100", "LOOPLENGTH=88200"});
    ASSERT_FALSE(file.empty());
    for (int dataType : {0, 2}) {
        SCOPED_TRACE(dataType);
        const int h = LoadSound(file, 0, dataType);
        ASSERT_GT(h, 0);
        EXPECT_EQ(KitSound_GetFrequency(h), 44100);
        EXPECT_EQ(KitSound_GetLengthSample(h), frames);
        EXPECT_EQ(KitSound_GetLengthTime(h), 3000);
        EXPECT_EQ(KitSound_GetLoopStartSample(h), 44100);
        EXPECT_EQ(KitSound_GetLoopEndSample(h), 132300);
        // A sound effect's settings ignore the file's loop.
        const int se = LoadSound(file, 1, dataType);
        EXPECT_EQ(KitSound_GetLoopStartSample(se), 0);
        EXPECT_EQ(KitSound_GetLoopEndSample(se), frames);
    }
}

// Plays a sound alone and returns its left channel.
std::vector<float> PlayAlone(int h, int playType, int frames) {
    KitSound_Play(h, playType, 1);
    std::vector<float> out = PullLeft(frames);
    KitSound_Stop(h);
    return out;
}

TEST(KitSoundOgg, StreamedAndDecodedVorbisSoundTheSameAcrossTheLoopJump) {
    SoundReset reset;
    // 48 kHz so one output frame is one file frame; the loop jumps at 30000.
    const int frames = 36000;
    const std::vector<uint8_t> file = SoundWriter_Vorbis(SoundWriter_Sine(frames, 1, 48000, 300.0), 1, 48000,
                                                         {"LOOPSTART=10000", "LOOPLENGTH=20000"});
    const int decoded = LoadSound(file, 0, 0);
    const int streamed = LoadSound(file, 0, 2);
    ASSERT_GT(decoded, 0);
    ASSERT_GT(streamed, 0);
    const std::vector<float> a = PlayAlone(decoded, KITSOUND_PLAY_LOOP, 52000);
    const std::vector<float> b = PlayAlone(streamed, KITSOUND_PLAY_LOOP, 52000);
    for (int i = 0; i < 52000; ++i) ASSERT_NEAR(a[i], b[i], 2e-4) << i;
    // After the jump the sound repeats what it played from the loop start.
    for (int i = 0; i < 1000; ++i) ASSERT_NEAR(a[30000 + i], a[10000 + i], 2e-4) << i;
    for (int i = 0; i < 1000; ++i) ASSERT_NEAR(a[50000 + i], a[10000 + i], 2e-4) << i;
    // And a streamed duplicate plays on its own decoder.
    const int dup = KitSound_Duplicate(streamed, 1);
    const std::vector<float> c = PlayAlone(dup, KITSOUND_PLAY_ONCE, 2000);
    for (int i = 0; i < 2000; ++i) ASSERT_NEAR(a[i], c[i], 2e-4) << i;
}

TEST(KitSoundOgg, OpusPlaysAt48kHzWithItsExactLength) {
    SoundReset reset;
    const int frames = 30000;
    const std::vector<uint8_t> file =
        SoundWriter_Opus(SoundWriter_Sine(frames, 2, 48000, 500.0), 2, {"LOOPSTART=100"});
    ASSERT_FALSE(file.empty());
    for (int dataType : {0, 2}) {
        SCOPED_TRACE(dataType);
        const int h = LoadSound(file, 0, dataType);
        ASSERT_GT(h, 0);
        EXPECT_EQ(KitSound_GetFrequency(h), 48000);
        EXPECT_EQ(KitSound_GetLengthSample(h), frames);
        EXPECT_EQ(KitSound_GetLengthTime(h), 625);
        // Opus files give no loop area of their own.
        EXPECT_EQ(KitSound_GetLoopStartSample(h), 0);
        EXPECT_EQ(KitSound_GetLoopEndSample(h), frames);
        KitSound_Play(h, KITSOUND_PLAY_ONCE);
        const std::vector<float> out = PullLeft(frames / 2);
        float peak = 0;
        for (float v : out) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.3f);  // a 0.5 tone, give or take the codec
        EXPECT_EQ(KitSound_GetPositionSample(h), frames / 2);
        PullLeft(frames / 2);
        EXPECT_EQ(KitSound_IsPlaying(h), 0);
        KitSound_Delete(h);
    }
}

TEST(KitSoundOgg, DamagedOggFilesAreRefusedOrPlayWhatTheyHold) {
    SoundReset reset;
    const std::vector<uint8_t> vorbis = SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 300.0), 1, 48000);
    const std::vector<uint8_t> opus = SoundWriter_Opus(SoundWriter_Sine(48000, 1, 48000, 300.0), 1);
    for (const std::vector<uint8_t>* file : {&vorbis, &opus}) {
        // The headers cut off: nothing to play.
        EXPECT_EQ(LoadSound(std::vector<uint8_t>(file->begin(), file->begin() + 60)), -1);
        // Cut in the middle, or with bytes overwritten: never a crash; what loads plays to its end.
        std::vector<uint8_t> half(file->begin(), file->begin() + static_cast<long>(file->size() / 2));
        std::vector<uint8_t> noisy = *file;
        for (size_t i = noisy.size() / 3; i < noisy.size(); i += 97) noisy[i] ^= 0x5A;
        for (const std::vector<uint8_t>* bad : {&half, &noisy}) {
            for (int dataType : {0, 2}) {
                const int h = LoadSound(*bad, 0, dataType);
                if (h == -1) continue;
                KitSound_Play(h, KITSOUND_PLAY_LOOP);
                PullLeft(100000);
                KitSound_Play(h, KITSOUND_PLAY_ONCE);
                PullLeft(100000);
                EXPECT_EQ(KitSound_IsPlaying(h), 0);
                KitSound_Delete(h);
            }
        }
    }
}

// Where each page of an Ogg file ends, in order.
std::vector<size_t> PageEnds(const std::vector<uint8_t>& f) {
    std::vector<size_t> ends;
    size_t at = 0;
    while (at + 27 <= f.size()) {
        const size_t segments = f[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += f[at + 27 + i];
        at += 27 + segments + body;
        ends.push_back(at);
    }
    return ends;
}

// A capture pattern and a header that claims the largest page (255 segments
// of 255 bytes) with a checksum that is wrong: a page search reads and sums
// 65 KB for nothing at each.
std::vector<uint8_t> FalsePageHeader() {
    std::vector<uint8_t> h(27 + 255, 255);
    std::memcpy(h.data(), "OggS", 4);
    h[4] = 0;
    h[26] = 255;
    return h;
}

// The decoders are handed the file's pages alone: bytes without a page after
// them, between them, or a page cut by the end cost nothing and change
// nothing: the same length, loop area and samples as the file as written,
// and the memory held is the pages' alone. A file of capture patterns at
// every few bytes, each claiming a page to checksum, is refused.
TEST(KitSoundOgg, BytesWithoutAPageNeverReachTheDecoder) {
    SoundReset reset;
    const int frames = 96000;
    // A page every tenth of a second, so the gaps below lie between pages of sound.
    const std::vector<uint8_t> vorbis = SoundWriter_Vorbis(SoundWriter_Sine(frames, 1, 48000, 300.0), 1, 48000,
                                                           {"LOOPSTART=60000", "LOOPLENGTH=30000"}, 0.3f, 4800);
    const std::vector<uint8_t> opus = SoundWriter_Opus(SoundWriter_Sine(frames, 1, 48000, 300.0), 1);
    const std::vector<size_t> ends = PageEnds(vorbis);
    ASSERT_EQ(ends.back(), vorbis.size());
    ASSERT_GE(ends.size(), 6u);
    const auto with = [](std::vector<uint8_t> f, size_t at, const std::vector<uint8_t>& bytes) {
        f.insert(f.begin() + static_cast<long>(at), bytes.begin(), bytes.end());
        return f;
    };
    std::vector<uint8_t> sparse;  // a false header every 64 KiB
    for (int i = 0; i < 128; ++i) {
        const std::vector<uint8_t> h = FalsePageHeader();
        sparse.insert(sparse.end(), h.begin(), h.end());
        sparse.resize(size_t(i + 1) << 16, 0x41);
    }
    std::vector<uint8_t> dense;  // "OggS" over and over: each one claims a page of about 9.5 KB
    for (int i = 0; i < (1 << 20); ++i) dense.insert(dense.end(), {'O', 'g', 'g', 'S'});
    const std::vector<uint8_t> firstPageCut(vorbis.begin(), vorbis.begin() + static_cast<long>(ends[0] - 1));
    const std::vector<uint8_t> tail(size_t{32} << 20, 0x41);
    const struct Case {
        const char* what;
        const std::vector<uint8_t>* plain;  // the file as written
        std::vector<uint8_t> file;
        bool refused;
    } cases[] = {
        {"Vorbis as written", &vorbis, vorbis, false},
        {"32 MiB of one byte after it", &vorbis, with(vorbis, vorbis.size(), tail), false},
        {"a page cut by the end after it", &vorbis, with(vorbis, vorbis.size(), firstPageCut), false},
        {"false page headers after it", &vorbis, with(vorbis, vorbis.size(), sparse), false},
        {"16 MiB without a page between two pages", &vorbis,
         with(vorbis, ends[ends.size() / 2], std::vector<uint8_t>(size_t{16} << 20, 0x41)), false},
        {"a false page header between two pages", &vorbis, with(vorbis, ends[ends.size() / 2], FalsePageHeader()),
         false},
        {"capture patterns at every fourth byte after it", &vorbis, with(vorbis, vorbis.size(), dense), true},
        {"Opus as written", &opus, opus, false},
        {"Opus and 32 MiB of one byte after it", &opus, with(opus, opus.size(), tail), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Streamed: the kept image is the pages, as large as the file as written.
        const int64_t before = Snd_LiveMemory();
        const int plain = LoadSound(*c.plain, 0, 2);
        ASSERT_GT(plain, 0);
        const int64_t plainHeld = Snd_LiveMemory() - before;
        std::vector<uint8_t> image = c.file;
        bool refused = false;
        KitSound_SetCreateDataType(2);
        const int h = KitSound_LoadFromImage(std::move(image), 3, -1, &refused);
        if (c.refused) {
            EXPECT_EQ(h, -1);
            EXPECT_TRUE(refused);
            KitSound_Delete(plain);
            continue;
        }
        ASSERT_GT(h, 0);
        EXPECT_EQ(Snd_LiveMemory() - before, 2 * plainHeld);
        EXPECT_EQ(KitSound_GetLengthSample(h), frames);
        EXPECT_EQ(KitSound_GetLoopStartSample(h), c.plain == &vorbis ? 60000 : 0);
        EXPECT_EQ(KitSound_GetLoopEndSample(h), c.plain == &vorbis ? 90000 : frames);
        // Played past the loop's end, so the decoder seeks back over the middle.
        const std::vector<float> want = PlayAlone(plain, KITSOUND_PLAY_LOOP, 130000);
        const std::vector<float> got = PlayAlone(h, KITSOUND_PLAY_LOOP, 130000);
        for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << i;
        KitSound_Delete(h);
        KitSound_Delete(plain);
        // Decoded whole: the same length.
        const int d = LoadSound(c.file, 0, 0);
        ASSERT_GT(d, 0);
        EXPECT_EQ(KitSound_GetLengthSample(d), frames);
        KitSound_Delete(d);
    }
}

// A load that fails tells whether the bytes were refused (they would be
// again) or the memory ran out (a later load may find it).
TEST(KitSoundOgg, AFailedLoadTellsRefusedBytesFromMemoryRunOut) {
    SoundReset reset;
    const std::vector<uint8_t> vorbis = SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 300.0), 1, 48000);
    const struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int64_t budget;  // 0: the setting's
        bool refused;
    } cases[] = {
        {"no sound at all", std::vector<uint8_t>(1000, 'x'), 0, true},
        {"nothing", {}, 0, true},
        {"the headers cut off", std::vector<uint8_t>(vorbis.begin(), vorbis.begin() + 60), 0, true},
        {"a huge codebook", VorbisSetupWriter_HugeBookStream(), 0, true},
        {"a budget smaller than the file", vorbis, int64_t(vorbis.size() / 2), false},
        {"a budget without room for the decoder's tables", vorbis, int64_t(vorbis.size() + 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Snd_SetMemoryBudget(c.budget);
        for (int dataType : {0, 2}) {
            KitSound_SetCreateDataType(dataType);
            std::vector<uint8_t> image = c.file;
            bool refused = !c.refused;
            EXPECT_EQ(KitSound_LoadFromImage(std::move(image), 3, -1, &refused), -1);
            EXPECT_EQ(refused, c.refused);
        }
        Snd_SetMemoryBudget(0);
    }
}

// One changed byte in the codebooks of the setup header: the file is a load
// failure or a sound that plays, never a crash, whether it is decoded at once
// (SE), streamed and sought (BGM, BGS) or a movie's sound track.
TEST(KitSoundOgg, DamagedSetupHeaderCodebooksAreRefusedNotCrashed) {
    SoundReset reset;
    const std::vector<uint8_t> good = SoundWriter_Vorbis(SoundWriter_Sine(96000, 1, 48000, 440.0), 1, 48000);
    const auto find = [&](const char* what, size_t n, size_t from) {
        const auto it = std::search(good.begin() + static_cast<long>(from), good.end(), what, what + n);
        return static_cast<size_t>(it - good.begin());
    };
    const size_t setup = find("\x05vorbis", 7, 0);
    const size_t book1 = find("BCV", 3, setup);
    const size_t book2 = find("BCV", 3, book1 + 1);
    ASSERT_LT(book2, good.size());
    int refused = 0;
    for (size_t at = book2 - 48; at < book2 + 48; ++at) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x80;
        FixOggCrcs(bad);
        for (int option : {0, 1}) {
            const int h = LoadSound(bad, option, option == 0 ? 2 : 0);
            if (h == -1) {
                ++refused;
                continue;
            }
            // Music loops back to its start at the end, as BGM and BGS do;
            // an effect plays from where it was put.
            KitSound_Play(h, option == 0 ? KITSOUND_PLAY_LOOP : KITSOUND_PLAY_ONCE);
            PullLeft(4800);
            KitSound_SetPositionTime(1000, h);
            KitSound_Play(h, KITSOUND_PLAY_LOOP, 0);
            PullLeft(4800);
            KitSound_Delete(h);
        }
        const int track = Plat_SoundLoadStream(bad.data(), bad.size());
        if (track == -1) {
            ++refused;
            continue;
        }
        KitSound_Play(track, KITSOUND_PLAY_ONCE);
        PullLeft(4800);
        KitSound_SetPositionTime(500, track);
        KitSound_Play(track, KITSOUND_PLAY_ONCE, 0);
        PullLeft(4800);
        KitSound_Delete(track);
    }
    EXPECT_GT(refused, 0);
    const int h = LoadSound(good, 0, 2);  // the undamaged file still plays
    ASSERT_NE(h, -1);
    KitSound_SetPositionTime(1000, h);
    KitSound_Play(h, KITSOUND_PLAY_ONCE);
    float peak = 0;
    for (float v : PullLeft(4800)) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f);
}

// The encoder's streams at the ends and the middle of its quality range,
// mono and stereo, play decoded and streamed.
TEST(KitSoundOgg, EncoderStreamsOfEveryQualityPlay) {
    SoundReset reset;
    for (float quality : {-0.1f, 0.0f, 0.5f, 1.0f}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", " << channels << " channels");
            const std::vector<uint8_t> file =
                SoundWriter_Vorbis(SoundWriter_Sine(44100, channels, 44100, 441.0), channels, 44100, {}, quality);
            for (int dataType : {0, 2}) {
                const int h = LoadSound(file, 0, dataType);
                ASSERT_NE(h, -1);
                KitSound_Play(h, KITSOUND_PLAY_ONCE);
                const std::vector<float> left = PullLeft(4800);
                EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.3f);
                KitSound_Delete(h);
            }
        }
    }
}

// A setup header of a few bytes that declares a codebook of eight million
// entries (its tables would take 64 MiB of stack) is refused before the
// decoder sees it, alone, as a chained link, or hidden in another page, on
// every road a sound is made by; and the sound memory is as it was.
TEST(KitSoundOgg, SetupHeadersPastTheBoundsAreRefusedBeforeTheDecoder) {
    SoundReset reset;
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0), 1, 48000);
    const std::vector<uint8_t> huge = VorbisSetupWriter_HugeBookStream();
    std::vector<uint8_t> chained = tone;  // a real link, then the huge one
    chained.insert(chained.end(), huge.begin(), huge.end());
    const int64_t before = Snd_LiveMemory();
    for (const std::vector<uint8_t>* file : {&huge, static_cast<const std::vector<uint8_t>*>(&chained)}) {
        for (int dataType : {0, 2}) EXPECT_EQ(LoadSound(*file, 0, dataType), -1);
        EXPECT_EQ(Plat_SoundLoadStream(file->data(), file->size()), -1);
        EXPECT_EQ(Snd_LiveMemory(), before);
    }
    const int h = LoadSound(tone, 0, 2);
    EXPECT_NE(h, -1);
}

// A streamed Vorbis sound holds its decoder's tables in the sound memory,
// and what the library keeps of each link, as each duplicate's decoder does.
// By hand: a book of 255 entries (lengths 7 and 8, a whole code) at 16 bytes
// an entry, and the residue's map of the book's one word, 8 + 4 bytes and 72
// for its classification; 16 KiB a link and a copy of its headers (a comment
// of 256 KiB whole). A file of three links holds three times as much, and an
// Opus file its links alone.
TEST(KitSoundOgg, AStreamedVorbisSoundChargesItsDecodersTables) {
    SoundReset reset;
    VorbisBookPlan book;
    book.entries = 255;
    book.firstLength = 7;
    const std::vector<uint8_t> file = VorbisSetupWriter_Swap(
        SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0), 1, 48000), VorbisSetupWriter_Header({book}));
    const int64_t tables = 255 * 16 + 8 + 4 + 72;
    const std::vector<uint8_t> opus = SoundWriter_Opus(SoundWriter_Sine(4800, 1, 48000, 440.0), 1);
    // A link's share, and its headers: the pages before its first page of
    // sound (the first to tell a position past 0).
    const auto link = [](const std::vector<uint8_t>& f) {
        int64_t headers = 0;
        for (const OggPageSpan& p : OggPages(f)) {
            if (p.granule > 0) break;
            headers += static_cast<int64_t>(p.length);
        }
        return 16384 + headers;
    };
    const std::vector<uint8_t> commented = VorbisSetupWriter_Swap(
        SoundWriter_Vorbis(SoundWriter_Sine(48000, 1, 48000, 440.0), 1, 48000, {"X=" + std::string(1 << 18, 'a')}),
        VorbisSetupWriter_Header({book}));
    ASSERT_GT(link(commented), 1 << 18);
    const struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int64_t decoder;  // what each decoder holds beside the image
    } cases[] = {
        {"one link", file, tables + link(file)},
        {"three links", OggChained(file, 3), 3 * (tables + link(file))},
        {"a comment of 256 KiB", commented, tables + link(commented)},
        {"Opus of three links", OggChained(opus, 3), 3 * link(opus)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t before = Snd_LiveMemory();
        const int h = LoadSound(c.file, 0, 2);
        ASSERT_NE(h, -1);
        EXPECT_EQ(Snd_LiveMemory() - before, static_cast<int64_t>(c.file.size()) + c.decoder);
        const int copy = KitSound_Duplicate(h, 0);
        ASSERT_NE(copy, -1);
        EXPECT_EQ(Snd_LiveMemory() - before, static_cast<int64_t>(c.file.size()) + 2 * c.decoder);
        KitSound_Delete(copy);
        KitSound_Delete(h);
        EXPECT_EQ(Snd_LiveMemory(), before);
    }
}

// A Vorbis file whose comment header holds `hidden` links of small headers
// (OggTinyVorbisLinks) as its vendor text: their pages lie inside the
// comment's page, where only a search at every byte meets them.
std::vector<uint8_t> WithLinksInItsComment(const std::vector<uint8_t>& file, int hidden) {
    const std::vector<OggPageSpan> pages = OggPages(file);
    const std::vector<uint8_t> links = OggTinyVorbisLinks(hidden);
    std::vector<uint8_t> comment = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    for (int i = 0; i < 4; ++i) comment.push_back(static_cast<uint8_t>(links.size() >> (8 * i)));
    comment.insert(comment.end(), links.begin(), links.end());
    comment.insert(comment.end(), {0, 0, 0, 0, 1});
    const size_t id = pages[0].at + 27 + file[pages[0].at + 26];
    std::vector<uint8_t> f = OggPageOfPackets(pages[0].serial, 0, 2, 0,
                                              {std::vector<uint8_t>(file.begin() + static_cast<long>(id),
                                                                    file.begin() + static_cast<long>(pages[0].length))});
    const std::vector<uint8_t> headers =
        OggPageOfPackets(pages[0].serial, 1, 0, 0, {comment, VorbisSetupWriter_SetupOf(file)});
    f.insert(f.end(), headers.begin(), headers.end());
    // The pages of sound, numbered on from the two of the headers.
    uint32_t sequence = 2;
    for (const OggPageSpan& p : pages) {
        if (p.granule <= 0) continue;
        std::vector<uint8_t> page(file.begin() + static_cast<long>(p.at), file.begin() + static_cast<long>(p.at + p.length));
        for (size_t i = 0; i < 4; ++i) page[18 + i] = static_cast<uint8_t>(sequence >> (8 * i));
        ++sequence;
        f.insert(f.end(), page.begin(), page.end());
    }
    FixOggCrcs(f);
    return f;
}

// A sound file holds one stream, a game's chained music a few links: up to
// 64 streams play, whole and in order, streamed or decoded at once. Past 64,
// counted before a decoder library sees the file, it is refused as damaged
// bytes are, on every road a sound is made by, and the sound memory is as it
// was: chained links (30,000 of small headers, whose search by libvorbisfile
// takes a frame of its stack each), many Opus links, and first pages hidden
// in another page's body, where a decoder's search for links may land.
TEST(KitSoundOgg, ChainedLinksPlayUpToABoundAndAreRefusedPastIt) {
    SoundReset reset;
    const int frames = 2400;
    const std::vector<uint8_t> vorbis = SoundWriter_Vorbis(SoundWriter_Sine(frames, 1, 48000, 440.0), 1, 48000);
    const std::vector<uint8_t> opus = SoundWriter_Opus(SoundWriter_Sine(frames, 1, 48000, 440.0), 1);
    const struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int64_t length;  // in frames; 0: refused
    } cases[] = {
        {"three Vorbis links", OggChained(vorbis, 3), 3 * frames},
        {"64 Vorbis links", OggChained(vorbis, 64), 64 * frames},
        {"65 Vorbis links", OggChained(vorbis, 65), 0},
        {"three Opus links", OggChained(opus, 3), 3 * frames},
        {"64 Opus links", OggChained(opus, 64), 64 * frames},
        {"65 Opus links", OggChained(opus, 65), 0},
        {"30,000 Vorbis links of small headers", OggTinyVorbisLinks(30000), 0},
        {"200,000 Opus links", OggTinyOpusLinks(200000), 0},
        {"63 first pages hidden in a comment", WithLinksInItsComment(vorbis, 63), frames},
        {"64 first pages hidden in a comment", WithLinksInItsComment(vorbis, 64), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t before = Snd_LiveMemory();
        for (int dataType : {0, 2}) {
            std::vector<uint8_t> image = c.file;
            bool refused = false;
            KitSound_SetCreateDataType(dataType);
            const int h = KitSound_LoadFromImage(std::move(image), 3, -1, &refused);
            if (c.length == 0) {
                EXPECT_EQ(h, -1);
                EXPECT_TRUE(refused);
                continue;
            }
            ASSERT_GT(h, 0) << dataType;
            EXPECT_EQ(KitSound_GetLengthSample(h), c.length);
            // The last link is heard: the tone runs to the end.
            KitSound_SetPositionTime((c.length - frames / 2) * 1000 / 48000, h);
            KitSound_Play(h, KITSOUND_PLAY_ONCE, 0);
            const std::vector<float> left = PullLeft(frames / 4);
            EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.2f);
            KitSound_Delete(h);
        }
        if (c.length == 0) {
            EXPECT_EQ(Plat_SoundLoadStream(c.file.data(), c.file.size()), -1);
        }
        EXPECT_EQ(Snd_LiveMemory(), before);
    }
}

// Both decoder libraries find a link's length by stepping back, a page at a
// time, from its end to its stream's last page that tells a position, each
// step reading a chunk of 64 KiB: a sound followed by 8 MiB of empty pages
// that tell none took seconds to open, 128 MiB hours. Up to 1,024 such pages
// after the links in all play as the file does without them; past that (in
// all: three links of 400 each too), also of another stream or hidden in
// another page's body, the file is refused before either library sees it.
TEST(KitSoundOgg, PagesTellingNoPositionAfterTheLinksAreBounded) {
    SoundReset reset;
    const int frames = 4800;
    const std::vector<uint8_t> vorbis = SoundWriter_Vorbis(SoundWriter_Sine(frames, 1, 48000, 440.0), 1, 48000);
    const std::vector<uint8_t> opus = SoundWriter_Opus(SoundWriter_Sine(frames, 1, 48000, 440.0), 1);
    const uint32_t vs = OggPages(vorbis)[0].serial, os = OggPages(opus)[0].serial;
    const auto chained = [&](int each) {
        std::vector<uint8_t> f;
        for (uint32_t i = 0; i < 3; ++i) {
            const std::vector<uint8_t> link = WithPagesTellingNothing(OggWithSerial(opus, 50 + i), 50 + i, each);
            f.insert(f.end(), link.begin(), link.end());
        }
        return f;
    };
    const struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int links;  // that play; 0: refused
    } cases[] = {
        {"1,024 after it", WithPagesTellingNothing(opus, os, 1024), 1},
        {"1,025", WithPagesTellingNothing(opus, os, 1025), 0},
        {"1,025 of another stream", WithPagesTellingNothing(opus, os + 1, 1025), 0},
        {"1,025 hidden in a page of another stream", WithPagesTellingNothing(opus, os, 1025, true), 0},
        {"8 MiB of them", WithPagesTellingNothing(opus, os, (8 << 20) / 27), 0},
        {"three links, 400 after each", chained(400), 0},
        {"Vorbis and 2 MiB of them", WithPagesTellingNothing(vorbis, vs, (2 << 20) / 27), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int dataType : {0, 2}) {
            std::vector<uint8_t> image = c.file;
            bool refused = false;
            KitSound_SetCreateDataType(dataType);
            const int h = KitSound_LoadFromImage(std::move(image), 3, -1, &refused);
            if (c.links == 0) {
                EXPECT_EQ(h, -1);
                EXPECT_TRUE(refused);
                continue;
            }
            ASSERT_GT(h, 0) << dataType;
            EXPECT_EQ(KitSound_GetLengthSample(h), c.links * frames);
            KitSound_Delete(h);
        }
    }
}

}  // namespace
