#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Movies are images: KitGraph_LoadFile and KitGraph_CreateFromMemory open an Ogg
// Theora file (told by content) as a graph of the movie's frame size, and the
// calls below play it into that graph's pixels, so derived cells and every
// drawing call show the current frame. Frames advance with the kit's clock
// (virtual when headless) once a frame, at the message pump; the calls that
// ask (time, state, count) read what the movie holds, and play and seek do
// their work at once. What all movies together read and decode in a frame is
// bounded (bytes, pages, packets, pictures, probes): work past it goes on at
// the next frame (a seek of a large movie may land a frame or two late). With
// the real clock (a window run) the pictures are decoded on the movies' own
// threads and the frames never wait for them: a movie the machine cannot
// decode in time shows its pictures late, passing over those before each
// keyframe it reaches, while the game keeps its frames; headless, a frame
// shows the picture due, decoded before it goes on. The Vorbis
// track, when the file has one, plays through the sound mixer as a voice of its
// own (counted by KitSound_GetHandleCount; KitSound_DeleteAll silences it).
//
// Other containers (MP4, MPEG, AVI, WMV) are not served: loading them fails as
// for any file that is not an image. Every call on a graph that is not a movie
// (or no graph at all) returns -1 and changes nothing.

// Opens a movie file image as a graph, taking the image over instead of
// copying it (a graph as KitGraph_CreateFromMemory makes for a movie). The
// image counts in the memory budget of sounds and movies
// (VORN_SOUND_MEMORY_MB); past it, or for anything but Ogg Theora, -1.
int KitMovie_OpenFromImage(std::vector<uint8_t>&& image);

// Why a movie did not open.
enum class KitMovieFailure {
    None,
    NotAMovie,  // damaged, cut short, or no Ogg Theora this player plays
    NoMemory,   // past the memory budget of sounds or of images
};

// A movie file that the kit reads as it plays, on the main thread only.
class KitMovieReader {
public:
    virtual ~KitMovieReader() = default;
    virtual uint64_t Size() const = 0;
    // Up to n bytes from offset on into buffer; fewer (0) at the end of the
    // file or when it cannot be read.
    virtual size_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
    // Told once, when the movie opens, that the file is cut short (it ends
    // inside a page, or before its picture's last page): the movie plays to
    // the cut and ends there as at its end. The owner may report it.
    virtual void TellCut() {}
    // Told when the movie opens that it has a sound track the player refuses
    // (damaged, or past what it plays): the movie plays without sound.
    virtual void TellSoundLeftOut() {}
    // Told once that a picture's packet runs on past what a picture of the
    // movie's size takes (or past the memory for sounds and movies): the
    // movie ends there, as a cut one ends at its cut.
    virtual void TellPictureTooLarge() {}
    // Told when the open of a movie that waited for a frame with room fails
    // (its graph was handed out already and stays black, of no length).
    virtual void TellNotOpened(KitMovieFailure) {}
};

// What the memory budget of sounds and movies holds for a caller (see
// KitMovie_TakeMemory); the bytes go back when the last copy goes.
class Snd_MemoryTicket;

// Opens the movie that `file` holds as a graph that reads it while it plays,
// so a movie of any length plays in the same memory: only the decoders'
// buffers count in the memory budget of sounds and movies, and its sound
// track, when it has one, as a ring of a few seconds decoded ahead of the
// voice that plays it (a track whose ring does not fit is left out and the
// picture plays without it). Opening reads the file's first pages (up to the
// sound track's headers, within 4 MiB and 256 pages for each stream), its
// last slice and a probe per halving of the file to find the frame count,
// drawn on the frame's bound; an open that finds the bound spent reads only
// the file's first pages up to the picture's (its size), as far as an open
// looks for it, hands out a black graph whose time
// runs from then on and opens at a later frame with room (the opens that wait
// are served oldest first, ahead of the movies that play), so a frame opens any
// number of movies for a bounded cost. A question only the open answers (the
// frame count; the time, the state, a play or a seek once the movie's time
// has reached its first frame's end) opens it at once, with the same reads,
// once. The picture and the sound are then read as they play, each from its
// own place in the file, on the frame's bound shared by all movies, and each
// ends at a MiB of the file without a page of either (a seek bisects the file
// for its place: the picture's keyframe before it, the track's last page that
// ends before it). `held` is memory the reader keeps (a
// copy of the file), charged by the caller before it was made: the graph
// keeps it, with the reader, until it goes. -1 past a budget or for anything
// but Ogg Theora; `why` says which.
int KitMovie_OpenStream(std::unique_ptr<KitMovieReader> file, std::shared_ptr<Snd_MemoryTicket> held = nullptr,
                        KitMovieFailure* why = nullptr);
// Charges `bytes` to the memory budget of sounds and movies before a copy of a
// movie file is made; null when they would take it past the budget.
std::shared_ptr<Snd_MemoryTicket> KitMovie_TakeMemory(uint64_t bytes);

// The work all movies have done inside scripts' commands since the player
// started (every read, page, packet, decode, picture and probe, and each
// open begun or finished), in units of about 3 ns (KITMOVIE_WORK_UNIT_NS): a
// caller that reads it before and after a command learns what movies did
// inside it. What movies do in frames the engine pumps within a command (a
// report's box, paced by the clock) is not in it.
inline constexpr uint64_t KITMOVIE_WORK_UNIT_NS = 3;
uint64_t KitMovie_WorkDone();

// Starts or resumes playing (play type and flag are accepted; a movie plays once
// and stops at its end). 0, or -1 for a graph that is not a movie.
int KitMovie_Play(int graph, int playType = 1, int flag = 0);
int KitMovie_Pause(int graph, int flag = 0);
// Moves to a time in milliseconds (clamped to 0..length) and shows that frame.
int KitMovie_Seek(int graph, int ms);
// The time shown, in milliseconds.
int KitMovie_Tell(int graph);
// 1 playing, 0 paused or ended, -1 not a movie.
int KitMovie_GetState(int graph);
// What KitMovie_Tell answers, and KitMovie_GetState in `state`, as far as
// they are known without opening a movie that waits to open: its time runs
// on from its show, not yet held at its length. For the picture layer's own
// reading of every movie once a frame, so that the movies shown in one frame
// still open in their turns; a game's questions go through the calls above.
int KitMovie_TellAsFarAsKnown(int graph, int* state);
// 0..10000 (clamped): the linear gain times 10000 of the movie's sound.
int KitMovie_SetVolume(int volume, int graph);
// Speed factor (1.0 normal); 0 and below pause the clock of the movie.
int KitMovie_SetRate(int graph, double rate);
int KitMovie_GetTotalFrames(int graph);
// Microseconds per frame.
int KitMovie_GetFrameTime(int graph);
// Test support: the picture the decoding stands at, which may be ahead of the
// one shown while the movie catches up, and, decoding ahead, ahead of the
// clock (a late movie reads on to its next keyframe); -1 when `graph` is no
// movie.
int64_t KitMovie_DecodedPicture(int graph);
// Test and measure support: the picture last shown in the graph (its frame),
// -1 before any, or when `graph` is no movie.
int64_t KitMovie_ShownPicture(int graph);
// 1 while the movie waits to open, 0 once it has opened (or its open failed),
// -1 when `graph` is no movie. Asking opens nothing.
int KitMovie_WaitsToOpen(int graph);

// Test support: waits until the decoder's thread of `graph` has done what it
// was handed (the next frame shows what it finished).
void KitMovie_FinishDecoding(int graph);
// Test support: lets the held decoder of `graph` do `jobs` more jobs (packets
// or marks) and waits until it has; waits until its thread holds a picture it
// turned into pixels (Movie_HoldConversions).
void KitMovie_StepDecoding(int graph, int jobs);
void KitMovie_WaitConversionHeld(int graph);
