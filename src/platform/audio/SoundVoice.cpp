/*
 * Plays one voice by reading source frames in playing order, from memory for decoded sounds or
 * through a window of decoded chunks for streamed ones, and interpolating between the two frames
 * around the playing point. The first Mix after SetPosition primes that pair from the set
 * position; later calls carry frac, idx0 and idx1 on. A one-shot that passes its last frame clears
 * playing and parks position at the sound's length.
 */
#include "platform/audio/SoundVoice.h"

#include <algorithm>

void Snd_Voice::LoopArea(int64_t& start, int64_t& end) const {
    const int64_t total = data->frames;
    // A loop end of 0 or less, or past the sound, means the sound's end; an empty area falls back
    // to the whole sound, e.g. start 100 on a 50-frame sound gives 0..50.
    end = (loopEnd <= 0 || loopEnd > total) ? total : loopEnd;
    start = std::max<int64_t>(loopStart, 0);
    if (start >= end) {
        start = 0;
        end = total;
    }
}

void Snd_Voice::SetPosition(int64_t frame) {
    position = std::clamp<int64_t>(frame, 0, data->frames);
    readPos = position;
    // Unpriming makes the next Mix read both resampler frames again from here.
    primed = false;
}

bool Snd_Voice::FetchFrame(int64_t at, float* s) {
    const int ch = data->channels;
    const int16_t* src = nullptr;
    if (!data->Streamed()) {
        if (at < 0 || at >= data->frames) return false;
        src = data->pcm.data() + static_cast<size_t>(at) * static_cast<size_t>(ch);
    } else {
        if (!decoder) return false;
        if (at < chunkStart || at >= chunkStart + chunkLen) {
            // When the decoder already stands at this frame, no seek is needed, so reading
            // straight on through a stream never seeks.
            if (decoderPos != at) {
                if (!decoder->Seek(at)) {
                    decoderPos = -1;
                    return false;
                }
            }
            chunkStart = at;
            chunkLen = decoder->Read(chunk, CHUNK);
            // -1 forces a seek next time, since the decoder's place is unknown after a failed
            // read.
            decoderPos = chunkLen > 0 ? at + chunkLen : -1;
            if (chunkLen <= 0) {
                chunkLen = 0;
                return false;
            }
        }
        src = chunk + static_cast<size_t>(at - chunkStart) * static_cast<size_t>(ch);
    }
    s[0] = src[0] * (1.0f / 32768.0f);
    // Mono frames are copied to both channels.
    s[1] = ch == 2 ? src[1] * (1.0f / 32768.0f) : s[0];
    return true;
}

bool Snd_Voice::NextFrame(float* s, int64_t& idx, int64_t ls, int64_t le) {
    if (readPos >= le) {
        if (!looping) return false;
        readPos = ls;
    }
    if (!data->Streamed() && readPos >= 0) {
        // Decoded sounds: the frame straight from memory (readPos < le <= frames).
        const int16_t* src = data->pcm.data() + static_cast<size_t>(readPos) * static_cast<size_t>(data->channels);
        s[0] = src[0] * (1.0f / 32768.0f);
        s[1] = data->channels == 2 ? src[1] * (1.0f / 32768.0f) : s[0];
    } else if (!FetchFrame(readPos, s)) {
        // The stream ended before its stated length: wrap once when looping.
        if (!looping || readPos == ls) return false;
        readPos = ls;
        if (!FetchFrame(readPos, s)) return false;
    }
    // idx records the frame just read; readPos then names the next one.
    idx = readPos++;
    return true;
}

void Snd_Voice::Mix(float* out, int frames, int outRate) {
    if (!playing || frames <= 0) return;
    // The loop area cannot change while mixing: work it out once.
    int64_t ls = 0, le = data->frames;
    if (looping) LoopArea(ls, le);
    if (!primed) {
        readPos = position;
        // A voice whose first frame cannot be read stops at once.
        if (!NextFrame(s0, idx0, ls, le)) {
            playing = false;
            position = data->frames;
            return;
        }
        s1AtEnd = !NextFrame(s1, idx1, ls, le);
        // Past the last frame the second point is silence, so the last frame fades toward zero
        // over one step.
        if (s1AtEnd) s1[0] = s1[1] = 0.0f;
        frac = 0.0;
        primed = true;
    }
    // Source frames per output frame: 24000 Hz at 48000 Hz gives 0.5, each source frame lasting
    // two output frames.
    const double step = static_cast<double>(frequency) / static_cast<double>(outRate);
    if (!data->Streamed()) {
        MixDecoded(out, frames, step, ls, le);
        return;
    }
    const float g = gain;
    for (int i = 0; i < frames; ++i) {
        const float f = static_cast<float>(frac);
        // A zero gain adds nothing, but the walk still advances.
        if (g != 0.0f) {
            out[2 * i] += (s0[0] + (s1[0] - s0[0]) * f) * g;
            out[2 * i + 1] += (s0[1] + (s1[1] - s0[1]) * f) * g;
        }
        frac += step;
        while (frac >= 1.0) {
            frac -= 1.0;
            if (s1AtEnd) {
                // A one-shot ran out: it stops at its end.
                playing = false;
                primed = false;
                position = data->frames;
                return;
            }
            s0[0] = s1[0];
            s0[1] = s1[1];
            idx0 = idx1;
            s1AtEnd = !NextFrame(s1, idx1, ls, le);
            if (s1AtEnd) s1[0] = s1[1] = 0.0f;
        }
    }
}

void Snd_Voice::MixDecoded(float* out, int frames, double step, int64_t ls, int64_t le) {
    // The same walk as the streamed one, reading the two frames around the
    // playing point straight from memory.
    const int16_t* pcm = data->pcm.data();
    const bool stereo = data->channels == 2;
    // Gain and the int16-to-float scale folded into one factor.
    const float k = gain * (1.0f / 32768.0f);
    int64_t a = idx0, b = idx1;
    bool bEnd = s1AtEnd;
    double fr = frac;
    for (int i = 0; i < frames; ++i) {
        const int16_t* pa = pcm + (stereo ? 2 * a : a);
        const int16_t* pb = pcm + (stereo ? 2 * b : b);
        const float la = pa[0], ra = stereo ? pa[1] : la;
        const float lb = bEnd ? 0.0f : pb[0], rb = bEnd ? 0.0f : (stereo ? pb[1] : lb);
        const float f = static_cast<float>(fr);
        out[2 * i] += (la + (lb - la) * f) * k;
        out[2 * i + 1] += (ra + (rb - ra) * f) * k;
        fr += step;
        while (fr >= 1.0) {
            fr -= 1.0;
            if (bEnd) {
                playing = false;
                primed = false;
                position = data->frames;
                return;
            }
            a = b;
            // As in NextFrame, the frame after the loop end is the loop start.
            if (++b >= le) {
                if (looping) b = ls;
                else bEnd = true;
            }
        }
    }
    idx0 = a;
    idx1 = b;
    s1AtEnd = bEnd;
    frac = fr;
    // Leaves the reader one past b, where NextFrame would have left it.
    readPos = b + 1;
}
