#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// Ogg Theora made from pictures given plane by plane, through libtheora's
// encoder: any of its pixel formats, a picture placed at an offset inside a
// larger frame, and a rate or a quality, so that a movie can be made as the
// common converters write one (a 1920 x 1080 picture in a 1920 x 1088 frame,
// a few MiB a second) or to place each chroma sample exactly.
struct MovieFrameLayout {
    int frameWidth = 0, frameHeight = 0;  // multiples of 16
    int picX = 0, picY = 0;               // the picture's place in the frame, from its top left
    int picWidth = 0, picHeight = 0;      // 0: the frame's
    int chroma = 420;                     // 420, 422 or 444
    int fpsNum = 30, fpsDen = 1;
    int quality = 48;                     // 0..63, when no bitrate is asked
    int64_t bitsPerSecond = 0;            // a rate the encoder holds to, 0 for the quality
    int keyframeEvery = 0;                // 0: the encoder's own, 64
    bool fastest = false;                 // the encoder's quickest search (large movies made in moments)
};

// fill(frame, y, cb, cr) writes picture `frame` into planes of the whole
// frame's size (chroma halved across for 4:2:0 and 4:2:2, down for 4:2:0),
// rows packed. Empty when the encoder refuses the layout.
std::vector<uint8_t> MovieWriter_TheoraFrames(const MovieFrameLayout& layout, int frames,
                                              const std::function<void(int frame, uint8_t* y, uint8_t* cb,
                                                                       uint8_t* cr)>& fill);

// A w x h picture at 30 frames a second that moves a few pixels a frame over
// smooth shading and a fine texture. The rate is 5 MiB a second at 1920 x
// 1080, in step with the pixels. With `keyframeEvery` 0 it is made with the
// encoder's quickest search, which finds no motion: every picture is a
// keyframe (made in moments). Otherwise the encoder searches for the motion,
// so that the decoder does what it does for a film (motion vectors, residue,
// blocks of every kind), a keyframe every `keyframeEvery` pictures (about as
// long to make as to watch at 1080p).
std::vector<uint8_t> MovieWriter_FilmLike(int w, int h, int frames, int keyframeEvery = 0, bool timeCode = false);

// With `timeCode`, the picture's top eighth is a row of MOVIE_TIME_CODE_BITS
// bars, flat black or white, that tell the frame's number in binary, the
// lowest bit at the left: a run that looks at the screen reads which
// picture it shows (MovieWriter_ReadTimeCode).
inline constexpr int MOVIE_TIME_CODE_BITS = 10;
// The frame a row of pixels across the band tells (`grey` each bar's middle
// brightness, 0..255, left to right), -1 when a bar is neither black nor white.
int MovieWriter_ReadTimeCode(const int (&grey)[MOVIE_TIME_CODE_BITS]);
