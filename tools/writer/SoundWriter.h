#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Sound and movie files made in code for tests and the demo game: WAVE written
// byte by byte, Ogg Vorbis through libvorbisenc, Ogg Opus through libopus and
// Ogg Theora through libtheora's encoder. Samples are interleaved frames.

struct WaveLoop {
    bool present = false;
    uint32_t start = 0;
    uint32_t end = 0;  // inclusive, as the "smpl" chunk has it
};

// PCM WAVE of 8- or 16-bit samples (given as 16-bit; 8-bit keeps the high byte),
// with a "smpl" chunk holding one loop when asked.
std::vector<uint8_t> SoundWriter_Wave(const std::vector<int16_t>& samples, int channels, int rate, int bits = 16,
                                      WaveLoop loop = {});

// Ogg Vorbis with the given user comments ("LOOPSTART=44100" and the like),
// on pages of about 4 KiB as libogg lays them, or with `framesPerPage`, a
// page each time that many frames are done, as a muxer that writes a page a
// second lays a track.
std::vector<uint8_t> SoundWriter_Vorbis(const std::vector<float>& samples, int channels, int rate,
                                        const std::vector<std::string>& comments = {}, float quality = 0.3f,
                                        int64_t framesPerPage = 0);

// Ogg Opus at 48 kHz with the given comments; the last page trims the padding,
// so the file holds exactly samples.size() / channels frames.
std::vector<uint8_t> SoundWriter_Opus(const std::vector<float>& samples, int channels,
                                      const std::vector<std::string>& comments = {});

// A mono or stereo sine tone of `frames` frames at `hz` and amplitude `amp`.
std::vector<float> SoundWriter_Sine(int frames, int channels, int rate, double hz, double amp = 0.5);

// Ogg Theora of `frames` pictures of w x h (multiples of 16) at fpsNum / fpsDen
// frames a second; colour(frame) gives the 0xRRGGBB that fills picture `frame`.
// A sound track, when given, is an Ogg file whose pages are laid into the clip
// as a second stream, its first page after the clip's first: an Ogg Vorbis
// file (SoundWriter_Vorbis) as a muxer lays it, its headers after the clip's
// and each page after the picture of the time it ends at; any other stream's
// pages after the clip's last.
// With `noise`, each picture is noise but for its top left 64 x 64 pixels,
// which take the colour: a picture stream of a high rate (about 1.7 bytes a
// pixel). `keyframeEvery` frames a keyframe is forced (0: the encoder's own,
// 64); with 1 and noise, pictures of one colour are the same keyframe,
// encoded once, so that a movie of many MiB a second is made in moments.
// With `noiseRows`, only that many rows from the top are noise (0: all), so
// that a large picture makes a stream of a chosen rate; the encoder's writer
// grows its packet a few hundred bytes at a time, so a packet of many MB
// takes long to make under a sanitizer whose reallocation always copies.
// With `pagePerFrame`, each picture ends its page, as a muxer of large
// pictures lays them, so that a seek meets inter frames on pages of their own.
struct MovieLook {
    bool noise = false;
    int keyframeEvery = 0;
    int noiseRows = 0;
    bool pagePerFrame = false;
    // The same noise in every picture, so that only the corner changes and
    // the pictures after the first are coded from the one before.
    bool stillNoise = false;
    // Frames made keyframes besides those `keyframeEvery` forces: keyframes
    // that lie unevenly apart (`keyframeEvery` then counts from each).
    std::vector<int> keyframes;
};
std::vector<uint8_t> MovieWriter_Theora(int w, int h, int frames, int fpsNum, int fpsDen,
                                        const std::function<uint32_t(int frame)>& colour,
                                        const std::vector<uint8_t>& vorbisTrack = {}, MovieLook look = {});

// An Ogg file of one stream that no player decodes, of about `bytes` bytes
// of noise: handed to MovieWriter_Theora as its second stream, it makes a
// clip as large as a long movie without the time to encode one.
std::vector<uint8_t> MovieWriter_DataStream(size_t bytes);
