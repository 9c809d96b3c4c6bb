#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/KitTime.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/MovieDemux.h"
#include "platform/audio/MovieInternal.h"
#include "platform/audio/MoviePicture.h"
#include "platform/audio/MovieTrack.h"
#include "platform/audio/SoundData.h"
#include "platform/audio/SoundMixer.h"
#include "platform/graphics/GraphStore.h"
#include "platform/graphics/ImageCodec.h"

// The kit's movie calls over the demultiplexer (MovieDemux.h), the picture
// (MoviePicture.h) and the sound track (MovieTrack.h). Each movie is moved
// on once a frame, by the message pump; the calls that only ask (the time,
// the state, the count) read what it holds, and those that change it (play,
// seek) do their work at once, on the frame's meter. A movie whose open
// waits opens at once for a question only its open answers.

namespace {

// A movie held in memory: the image handed to KitGraph_CreateFromMemory.
class ImageReader : public KitMovieReader {
public:
    explicit ImageReader(std::vector<uint8_t>&& image) : image_(std::move(image)) {}
    uint64_t Size() const override { return image_.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset >= image_.size()) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, image_.size() - offset));
        std::memcpy(buffer, image_.data() + offset, n);
        return n;
    }

private:
    std::vector<uint8_t> image_;
};

struct Movie {
    ~Movie() {
        if (sound != -1) KitSound_Delete(sound);
    }
    // A file image held in memory, in the memory budget; null for a movie
    // read from its file.
    std::shared_ptr<Snd_MemoryTicket> ticket;
    std::unique_ptr<KitMovieReader> file;  // before the stream, which reads it
    TheoraStream stream;
    std::unique_ptr<VorbisTrack> track;  // the sound track, null without one
    int sound = -1;                      // the voice that plays it, -1 without one
    std::weak_ptr<Gfx_Pixels> store;
    int width = 0, height = 0;  // the graph's size, its pixels made or not
    bool playing = false;
    double rate = 1.0;
    int64_t movieUs = 0;  // the movie's own time
    int64_t lastUs = 0;   // the kit's clock at the last update
    int volume = 10000;
    // Shown in a frame whose meter was spent: its graph is made at the size
    // its first page tells, and the rest of its open waits for a frame with
    // room, or for a question only the open answers. Its time runs from the
    // show as a movie's does, so that it opens in step with the movies shown
    // beside it. `peekUs` is its frame time; `waitOrder` tells the waiting
    // opens apart by age, as they are served oldest first.
    bool opening = false;
    int64_t peekUs = 1;
    uint64_t waitOrder = 0;
    bool toldTooLarge = false;
    bool endLeft = false;  // decoding ahead, its clock ended: its pictures were left

    // Held at the largest time rather than wrapped for a count of frames that
    // no file holds; not known while the movie waits to open.
    int64_t LengthUs() const {
        if (opening) return INT64_MAX;
        const int64_t frames = stream.TotalFrames(), us = stream.FrameUs();
        return frames > INT64_MAX / us ? INT64_MAX : frames * us;
    }

    // Tells the sound track the movie's length (which a movie counted as it
    // plays learns late), with a minute of room for a track that runs on
    // after the picture.
    void TellTrackLength() {
        if (!track) return;
        const __int128 frames = static_cast<__int128>(LengthUs()) * track->Rate() / 1000000 + 60 * track->Rate();
        track->SetLength(frames > INT64_MAX ? INT64_MAX : static_cast<int64_t>(frames));
    }
};

// Made at the first movie, so it goes at exit before anything that was there
// before it: a movie still open then closes its file in the layers above.
std::map<int, std::unique_ptr<Movie>>& Movies() {
    static std::map<int, std::unique_ptr<Movie>> movies;
    return movies;
}

// Decoding ahead, a command that shows, plays or seeks a movie only says
// where it is to be: the reading that gets there (the first picture's
// packets, a seek's bisections and the pages up to its place, the sound
// track's ring filled) is done by the movie's move at the frames after it,
// on the frame's meter, and the picture shows when its decoder has made it,
// as every picture decoded ahead does. Up to a heavy movie's place that is
// many MiB of pages (a track of a page a second among a picture of 10 MiB a
// second reads them all), which cost the frame of the command its events'
// time. Waiting (headless), the command does it at once, so a frame shows
// the picture of its place as it always did.
bool Movie_CommandReads() { return !Movie_DecodesAhead(); }

// Puts the sound track at the movie's time.
void Movie_SeekSound(Movie& m) {
    if (m.sound == -1) return;
    const int64_t frame =
        static_cast<int64_t>(static_cast<__int128>(m.movieUs) * m.track->Rate() / 1000000);
    if (Plat_SoundFeedSeek(m.sound, frame) != 0) return;
    m.TellTrackLength();
    m.track->SeekTo(frame);
    if (Movie_CommandReads()) m.track->Fill();
}

// Makes the sound track follow the picture: playing from the movie's time at
// its rate, or stopped.
void Movie_SyncSound(Movie& m, bool reposition) {
    if (m.sound == -1) return;
    if (!m.playing || m.rate <= 0) {
        KitSound_Stop(m.sound);
        return;
    }
    KitSound_SetFrequency(-1, m.sound);
    const int own = KitSound_GetFrequency(m.sound);
    KitSound_SetFrequency(static_cast<int>(std::lround(own * m.rate)), m.sound);
    if (reposition || KitSound_IsPlaying(m.sound) != 1) {
        Movie_SeekSound(m);
        KitSound_Play(m.sound, KITSOUND_PLAY_ONCE, 0);
    }
}

// The movie's time now, without moving it on: its clock run on at its
// rate, held at its end.
int64_t Movie_TimeNow(const Movie& m) {
    int64_t us = m.movieUs;
    if (m.playing) {
        const double step = static_cast<double>(KitTime_GetMicroseconds() - m.lastUs) * m.rate;
        if (step > 0) us = step >= static_cast<double>(INT64_MAX - us) ? INT64_MAX : us + static_cast<int64_t>(step);
    }
    return std::min(us, m.LengthUs());
}

// Moves a movie's clock to now; a movie that reaches its end stops there.
void Movie_Clock(Movie& m) {
    m.movieUs = Movie_TimeNow(m);
    m.lastUs = KitTime_GetMicroseconds();
    if (m.movieUs >= m.LengthUs() && m.playing) {
        m.playing = false;  // a movie stops at its end
        Movie_SyncSound(m, false);
    }
}

// Shows the picture of `target` into the movie's graph; the graph counted
// again once a decoder's thread handed over its first picture (counted at
// the movie's size from the open, it grows only by a picture's row padding).
void Movie_ShowFrame(Movie& m, Gfx_Pixels& px, int64_t target) {
    const bool had = !px.surface.pixels.empty();
    m.stream.ShowFrame(target, px.surface);
    if (!had && !px.surface.pixels.empty()) px.Recount();
}

// Decodes what the movie's time needs, on the frame's meter: its sound
// track's ring topped up and the picture of its time.
void Movie_Decode(Movie& m) {
    if (m.opening) {
        Movie_Clock(m);
        return;
    }
    if (m.playing && m.track) {
        m.TellTrackLength();
        m.track->Fill();
    }
    std::shared_ptr<Gfx_Pixels> px = m.store.lock();
    // Decoding ahead, a movie whose clock has ended shows no picture after
    // its end, however far behind its decoder is; it is shown again from a
    // seek or a play.
    const bool over = Movie_DecodesAhead() && m.movieUs >= m.LengthUs();
    if (over && !m.endLeft) m.stream.Leave(false);
    m.endLeft = over;
    if (px && !over) {
        const int64_t target = std::min(m.movieUs / m.stream.FrameUs(), m.stream.TotalFrames() - 1);
        // A picture decoded and not yet shown is shown when its place is asked for.
        if (target != m.stream.Current() || m.stream.Unshown()) Movie_ShowFrame(m, *px, target);
        // A picture's packet that ran on past its bound ended the movie there.
        if (m.stream.PacketTooLarge() && !m.toldTooLarge) {
            m.toldTooLarge = true;
            m.file->TellPictureTooLarge();
        }
    }
    // After the frame: a movie counted as it plays learns its length there.
    Movie_Clock(m);
}

// The movie of a graph; null when the graph is not a movie (or is gone,
// which also forgets the movie).
Movie* Movie_Find(int graph) {
    auto& movies = Movies();
    auto it = movies.find(graph);
    if (it == movies.end()) return nullptr;
    if (!Gfx_FindGraph(graph) || it->second->store.expired()) {
        movies.erase(it);
        return nullptr;
    }
    return it->second.get();
}

// The graph of the movie that is moved on first at the next frame: each
// frame begins with the one after the last frame's first, so that when the
// meter runs out every movie's turn still comes.
int g_FirstMovie = 0;

// The opens that began to wait so far.
uint64_t g_OpensWaited = 0;

}  // namespace

int Plat_MovieOpen(const uint8_t* data, size_t size) {
    if (!data || size < 4 || std::memcmp(data, "OggS", 4) != 0) return -1;
    return Plat_MovieOpen(std::vector<uint8_t>(data, data + size));
}

int KitMovie_OpenFromImage(std::vector<uint8_t>&& image) { return Plat_MovieOpen(std::move(image)); }

namespace {

// The picture's size and frame time, from the Theora stream's first page:
// every stream's first page stands at the file's top, before any stream's
// other pages. It is looked for as the picture's own open looks for it, as
// far into the file's first pages (MOVIE_HEADER_PAGES, and pages beginning
// within MOVIE_PICTURE_HEADER_BYTES), so that whether a movie shows never
// depends on whether the frame had room to open it; drawn on the meter.
bool Movie_Peek(KitMovieReader& file, int& w, int& h, int64_t& frameUs) {
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    Movie_PageCursor cursor;
    cursor.Reset(&file, 0, 4096);
    ogg_page page;
    uint64_t at = 0, pages = 0;
    bool found = false;
    while (!found && cursor.Position() <= MOVIE_PICTURE_HEADER_BYTES && ++pages <= MOVIE_HEADER_PAGES &&
           cursor.Next(page, at, Movie_Played{}, false) == Movie_Got::Some) {
        if (!ogg_page_bos(&page)) break;  // the first pages are over
        ogg_stream_state probe;
        ogg_stream_init(&probe, ogg_page_serialno(&page));
        ogg_stream_pagein(&probe, &page);
        ogg_packet op;
        found = ogg_stream_packetout(&probe, &op) == 1 && th_decode_headerin(&info, &comment, &setup, &op) > 0;
        ogg_stream_clear(&probe);
    }
    // The sizes the picture's own open accepts, so that no graph is made for
    // a picture it refuses.
    found = found && info.pic_width > 0 && info.pic_height > 0 && info.frame_width <= 4096 &&
            info.frame_height <= 4096 && uint64_t{info.pic_width} * info.pic_height <= 4096ull * 2304ull &&
            uint64_t{info.pic_x} + info.pic_width <= info.frame_width &&
            uint64_t{info.pic_y} + info.pic_height <= info.frame_height && info.fps_numerator > 0 &&
            info.fps_denominator > 0;
    if (found) {
        w = static_cast<int>(info.pic_width);
        h = static_cast<int>(info.pic_height);
        frameUs = std::max<int64_t>(1, static_cast<int64_t>(1000000.0 * info.fps_denominator / info.fps_numerator));
    }
    if (setup) th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    return found;
}

// The picture's pixels: an image like any other, in the image budget.
// Decoding ahead, the graph holds no pixels until its decoder's thread hands
// over its first picture (the draws clip to what the graph holds, so it shows
// nothing till then, as a late picture shows what it showed): the first touch
// of a large picture's memory costs the frame that shows it more than a
// picture's decode, and the thread makes its buffers anyway. Waiting, the
// first picture is decoded at once into pixels made black here.
std::shared_ptr<Gfx_Pixels> Movie_Pixels(Movie& m, int w, int h) {
    if (!Gfx_ImageSizeOk(w, h)) return nullptr;
    auto px = std::make_shared<Gfx_Pixels>();
    // Counted at its size from the open either way: a picture made later is
    // no way past the image budget.
    if (!Movie_DecodesAhead()) px->surface = Surface(w, h, 0xFF000000u);
    px->CountAhead(w, h);
    px->hasAlpha = false;
    m.width = w;
    m.height = h;
    return px;
}

// The sound track, when there is one: its headers now, its sound as it
// plays. A track the player refuses is told to the reader (the movie plays
// without its sound).
void Movie_OpenTrack(Movie& m) {
    auto track = std::make_unique<VorbisTrack>();
    if (track->Open(m.file.get(), m.stream.Serial())) {
        m.sound = Plat_SoundOpenFeed(track->Feed(), track->Rate());
        if (m.sound != -1) {
            m.track = std::move(track);
            m.TellTrackLength();
            // A volume set while the movie waited to open holds for its sound.
            Plat_SoundSetLinearGain(m.sound, static_cast<float>(m.volume) / 10000.0f);
        }
    } else if (track->Refused()) {
        m.file->TellSoundLeftOut();
    }
    m.stream.SoundPlayed(m.track != nullptr, m.track ? m.track->Serial() : 0);
}

// The rest of the open of a movie that waited for a frame with room: its
// picture's headers, count and first picture and its sound track. A movie
// that cannot be opened then stays black, of no length, its reader told.
void Movie_FinishOpen(Movie& m) {
    m.opening = false;
    std::shared_ptr<Gfx_Pixels> px = m.store.lock();
    if (!px) return;
    Movie_DrawOpen();
    if (!m.stream.Open(m.file.get()) || m.stream.Width() != m.width || m.stream.Height() != m.height) {
        m.file->TellNotOpened(m.stream.OutOfMemory() ? KitMovieFailure::NoMemory : KitMovieFailure::NotAMovie);
        return;
    }
    if (Movie_CommandReads()) Movie_ShowFrame(m, *px, 0);
    if (m.stream.Cut()) m.file->TellCut();
    Movie_OpenTrack(m);
    // Its picture and its sound take up its time, run on since the show (or
    // the place it was sought to while it waited); past its length it ends.
    Movie_Clock(m);
    if (m.playing) Movie_SyncSound(m, true);
}

// A movie waiting to open opens now when what is asked of it needs what only
// its open tells: whether its time (or a place) `us` lies past its end. Below
// its first frame's time no movie has ended, so every answer there is the
// same whatever its length, and the movie keeps waiting for its turn. The
// open reads what an open reads, drawn on the frame's meter and not stopped
// by it, once in the movie's life.
void Movie_OpenFor(Movie& m, int64_t us) {
    if (m.opening && us >= m.peekUs) Movie_FinishOpen(m);
}

// Opens the movie that `file` holds; `ticket` is the memory a file image
// keeps in the budget (null for a file read as it plays). `why` says why
// none opened. An open reads a bounded amount of the file, drawn on the
// frame's meter; one that finds the meter spent reads only the picture's
// first page and finishes at a later frame (Movie_FinishOpen).
int Movie_Open(std::unique_ptr<KitMovieReader> file, std::shared_ptr<Snd_MemoryTicket> ticket,
               KitMovieFailure* why = nullptr) {
    KitMovieFailure none;
    if (!why) why = &none;
    *why = KitMovieFailure::NotAMovie;
    uint8_t magic[4] = {};
    const size_t got = file ? file->ReadAt(0, magic, 4) : 0;
    Movie_Draw(Movie_Unit::Bytes, got);
    if (got != 4 || std::memcmp(magic, "OggS", 4) != 0) return -1;
    Movie_DrawOpen();
    auto m = std::make_unique<Movie>();
    m->ticket = std::move(ticket);
    m->file = std::move(file);
    std::shared_ptr<Gfx_Pixels> px;
    if (!Movie_OpenMayBegin()) {
        int w = 0, h = 0;
        if (!Movie_Peek(*m->file, w, h, m->peekUs)) return -1;
        *why = KitMovieFailure::NoMemory;
        px = Movie_Pixels(*m, w, h);
        if (!px) return -1;
        m->opening = true;
        m->waitOrder = ++g_OpensWaited;
    } else {
        if (!m->stream.Open(m->file.get())) {
            if (m->stream.OutOfMemory()) *why = KitMovieFailure::NoMemory;
            return -1;
        }
        *why = KitMovieFailure::NoMemory;
        px = Movie_Pixels(*m, m->stream.Width(), m->stream.Height());
        if (!px) return -1;
        if (Movie_CommandReads()) Movie_ShowFrame(*m, *px, 0);  // the first picture shows before playing
        if (m->stream.Cut()) m->file->TellCut();
        Movie_OpenTrack(*m);
    }
    Gfx_Graph g;
    g.store = px;
    g.w = m->width;
    g.h = m->height;
    m->store = g.store;
    m->lastUs = KitTime_GetMicroseconds();
    const int handle = Gfx_AddGraph(std::move(g));
    if (handle == -1) return -1;
    *why = KitMovieFailure::None;
    Movies()[handle] = std::move(m);
    return handle;
}

}  // namespace

int Plat_MovieOpen(std::vector<uint8_t>&& bytes) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return -1;
    auto ticket = Snd_TakeMemory(static_cast<int64_t>(bytes.size()));
    if (!ticket) return -1;
    return Movie_Open(std::make_unique<ImageReader>(std::move(bytes)), std::move(ticket));
}

int KitMovie_OpenStream(std::unique_ptr<KitMovieReader> file, std::shared_ptr<Snd_MemoryTicket> held,
                        KitMovieFailure* why) {
    return Movie_Open(std::move(file), std::move(held), why);
}

std::shared_ptr<Snd_MemoryTicket> KitMovie_TakeMemory(uint64_t bytes) {
    if (bytes > static_cast<uint64_t>(INT64_MAX)) return nullptr;
    return Snd_TakeMemory(static_cast<int64_t>(bytes));
}

void Plat_MovieAdvanceAll() {
    Movie_NewFrame();
    Movie_PaceDecoders();
    auto& movies = Movies();
    for (auto it = movies.begin(); it != movies.end();) {
        if (!Gfx_FindGraph(it->first) || it->second->store.expired()) it = movies.erase(it);
        else ++it;
    }
    if (movies.empty()) return;
    // The opens that wait go first, the oldest first, while the meter has
    // room: a frame begins with a full meter, so one with k opens waiting
    // before it opens within k + 1 frames, however many movies are shown
    // after it or spend the meter as they play.
    std::vector<Movie*> waiting;
    for (auto& entry : movies)
        if (entry.second->opening) waiting.push_back(entry.second.get());
    std::sort(waiting.begin(), waiting.end(),
              [](const Movie* a, const Movie* b) { return a->waitOrder < b->waitOrder; });
    for (Movie* m : waiting) {
        if (!Movie_OpenMayBegin()) break;
        Movie_FinishOpen(*m);
    }
    auto first = movies.upper_bound(g_FirstMovie);
    if (first == movies.end()) first = movies.begin();
    g_FirstMovie = first->first;
    auto it = first;
    do {
        Movie_Clock(*it->second);
        Movie_Decode(*it->second);
        if (++it == movies.end()) it = movies.begin();
    } while (it != first);
}

int KitMovie_Play(int graph, int, int) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    Movie_Clock(*m);
    Movie_OpenFor(*m, m->movieUs);
    if (m->movieUs >= m->LengthUs()) m->movieUs = 0;  // an ended movie plays again from the top
    m->playing = true;
    m->lastUs = KitTime_GetMicroseconds();
    Movie_SyncSound(*m, true);
    return 0;
}

int KitMovie_Pause(int graph, int) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    Movie_Clock(*m);
    m->playing = false;
    Movie_SyncSound(*m, false);
    return 0;
}

int KitMovie_Seek(int graph, int ms) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    Movie_Clock(*m);
    Movie_OpenFor(*m, m->movieUs);  // whether it has ended, so that it stays stopped
    const int64_t was = m->movieUs;
    m->movieUs = std::clamp<int64_t>(static_cast<int64_t>(ms) * 1000, 0, m->LengthUs());
    // Nothing of the place left is shown after a seek, not even a picture
    // being made now.
    if (!m->opening && m->movieUs / m->stream.FrameUs() != was / m->stream.FrameUs()) m->stream.Leave(true);
    if (Movie_CommandReads()) Movie_Decode(*m);
    Movie_SeekSound(*m);
    // A track that had ended before the place it left plays again from there.
    if (m->playing) Movie_SyncSound(*m, false);
    return 0;
}

int KitMovie_Tell(int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    Movie_OpenFor(*m, Movie_TimeNow(*m));
    return static_cast<int>(std::min<int64_t>(Movie_TimeNow(*m) / 1000, INT32_MAX));
}

int KitMovie_TellAsFarAsKnown(int graph, int* state) {
    if (state) *state = -1;
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    const int64_t us = Movie_TimeNow(*m);
    if (state) *state = m->playing && us < m->LengthUs() ? 1 : 0;
    return static_cast<int>(std::min<int64_t>(us / 1000, INT32_MAX));
}

int64_t KitMovie_DecodedPicture(int graph) {
    const Movie* m = Movie_Find(graph);
    return m ? m->stream.Current() : -1;
}

int64_t KitMovie_ShownPicture(int graph) {
    const Movie* m = Movie_Find(graph);
    return m ? m->stream.ShownFrame() : -1;
}

int KitMovie_WaitsToOpen(int graph) {
    const Movie* m = Movie_Find(graph);
    return m ? (m->opening ? 1 : 0) : -1;
}

void KitMovie_FinishDecoding(int graph) {
    if (Movie* m = Movie_Find(graph)) m->stream.FinishDecoding();
}

void KitMovie_StepDecoding(int graph, int jobs) {
    if (Movie* m = Movie_Find(graph)) m->stream.StepDecoding(jobs);
}

void KitMovie_WaitConversionHeld(int graph) {
    if (Movie* m = Movie_Find(graph)) m->stream.WaitConversionHeld();
}

int KitMovie_GetState(int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    Movie_OpenFor(*m, Movie_TimeNow(*m));
    return m->playing && Movie_TimeNow(*m) < m->LengthUs() ? 1 : 0;
}

int KitMovie_SetVolume(int volume, int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    m->volume = std::clamp(volume, 0, 10000);
    if (m->sound != -1) Plat_SoundSetLinearGain(m->sound, static_cast<float>(m->volume) / 10000.0f);
    return 0;
}

int KitMovie_SetRate(int graph, double rate) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    Movie_Clock(*m);
    m->rate = (rate > 0 && std::isfinite(rate)) ? std::min(rate, 64.0) : 0.0;
    Movie_SyncSound(*m, false);
    return 0;
}

int KitMovie_GetTotalFrames(int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    if (m->opening) Movie_FinishOpen(*m);  // only its open counts them
    return static_cast<int>(std::min<int64_t>(m->stream.TotalFrames(), INT32_MAX));
}

int KitMovie_GetFrameTime(int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    return static_cast<int>(std::min<int64_t>(m->opening ? m->peekUs : m->stream.FrameUs(), INT32_MAX));
}
