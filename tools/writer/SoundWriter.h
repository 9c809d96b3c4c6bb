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

// Ogg Vorbis with the given user comments ("LOOPSTART=44100" and the like).
std::vector<uint8_t> SoundWriter_Vorbis(const std::vector<float>& samples, int channels, int rate,
                                        const std::vector<std::string>& comments = {}, float quality = 0.3f);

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
std::vector<uint8_t> MovieWriter_Theora(int w, int h, int frames, int fpsNum, int fpsDen,
                                        const std::function<uint32_t(int frame)>& colour,
                                        const std::vector<uint8_t>& vorbisTrack = {});

// An Ogg file of one stream that no player decodes, of about `bytes` bytes
// of noise: handed to MovieWriter_Theora as its second stream, it makes a
// clip as large as a long movie without the time to encode one.
std::vector<uint8_t> MovieWriter_DataStream(size_t bytes);
