#include "platform/audio/SoundVoice.h"

#include <algorithm>

void Snd_Voice::LoopArea(int64_t& start, int64_t& end) const {
    const int64_t total = data->frames;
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
            if (decoderPos != at) {
                if (!decoder->Seek(at)) {
                    decoderPos = -1;
                    return false;
                }
            }
            chunkStart = at;
            chunkLen = decoder->Read(chunk, CHUNK);
            decoderPos = chunkLen > 0 ? at + chunkLen : -1;
            if (chunkLen <= 0) {
                chunkLen = 0;
                return false;
            }
        }
        src = chunk + static_cast<size_t>(at - chunkStart) * static_cast<size_t>(ch);
    }
    s[0] = src[0] * (1.0f / 32768.0f);
    s[1] = ch == 2 ? src[1] * (1.0f / 32768.0f) : s[0];
    return true;
}

bool Snd_Voice::NextFrame(float* s, int64_t& idx) {
    int64_t ls = 0, le = data->frames;
    if (looping) LoopArea(ls, le);
    if (readPos >= le) {
        if (!looping) return false;
        readPos = ls;
    }
    if (!FetchFrame(readPos, s)) {
        // The stream ended before its stated length: wrap once when looping.
        if (!looping || readPos == ls) return false;
        readPos = ls;
        if (!FetchFrame(readPos, s)) return false;
    }
    idx = readPos++;
    return true;
}

void Snd_Voice::Mix(float* out, int frames, int outRate) {
    if (!playing || frames <= 0) return;
    if (!primed) {
        readPos = position;
        if (!NextFrame(s0, idx0)) {
            playing = false;
            position = data->frames;
            return;
        }
        s1AtEnd = !NextFrame(s1, idx1);
        if (s1AtEnd) s1[0] = s1[1] = 0.0f;
        frac = 0.0;
        primed = true;
    }
    const double step = static_cast<double>(frequency) / static_cast<double>(outRate);
    const float g = gain;
    for (int i = 0; i < frames; ++i) {
        const float f = static_cast<float>(frac);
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
            s1AtEnd = !NextFrame(s1, idx1);
            if (s1AtEnd) s1[0] = s1[1] = 0.0f;
        }
    }
}
