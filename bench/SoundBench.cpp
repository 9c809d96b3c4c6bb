#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/KitSound.h"
#include "writer/SoundWriter.h"

// Seconds of audio made per second of work (the mixer's goal: above 100, i.e.
// under 1 % of one core for 32 voices).
static benchmark::Counter AudioSeconds(double seconds) {
    return benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

static void BM_Mix32VoicesResampled(benchmark::State& state) {
    KitSound_DeleteAll();
    std::vector<int16_t> pcm;
    for (float v : SoundWriter_Sine(44100, 2, 44100, 330.0, 0.1)) pcm.push_back(static_cast<int16_t>(v * 32767));
    const std::vector<uint8_t> wav = SoundWriter_Wave(pcm, 2, 44100);
    KitSound_SetCreateOption(1);
    KitSound_SetCreateDataType(0);
    for (int i = 0; i < 32; ++i) {
        const int h = KitSound_LoadFromMemory(wav.data(), wav.size());
        KitSound_SetFrequency(30000 + i * 1500, h);  // every voice resampled
        KitSound_SetVolume(200, h);
        KitSound_Play(h, KITSOUND_PLAY_LOOP);
    }
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        Plat_SoundPull(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_s"] = AudioSeconds(static_cast<double>(state.iterations()) * 1024 / 48000.0);
    KitSound_DeleteAll();
}
BENCHMARK(BM_Mix32VoicesResampled);

// The same voices streamed from Ogg Vorbis images: decoding while mixing.
static void BM_Mix32VorbisStreams(benchmark::State& state) {
    KitSound_DeleteAll();
    const std::vector<uint8_t> ogg = SoundWriter_Vorbis(SoundWriter_Sine(44100 * 2, 2, 44100, 330.0, 0.1), 2, 44100);
    KitSound_SetCreateOption(0);
    KitSound_SetCreateDataType(2);
    for (int i = 0; i < 32; ++i) {
        const int h = KitSound_LoadFromMemory(ogg.data(), ogg.size());
        KitSound_SetFrequency(30000 + i * 1500, h);
        KitSound_Play(h, KITSOUND_PLAY_LOOP);
    }
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        Plat_SoundPull(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_s"] = AudioSeconds(static_cast<double>(state.iterations()) * 1024 / 48000.0);
    KitSound_DeleteAll();
}
BENCHMARK(BM_Mix32VorbisStreams);

// Decoding a whole 10-second stereo Vorbis file into memory, as sound effects are.
static void BM_VorbisDecodeWhole(benchmark::State& state) {
    KitSound_DeleteAll();
    const std::vector<uint8_t> ogg = SoundWriter_Vorbis(SoundWriter_Sine(441000, 2, 44100, 440.0, 0.3), 2, 44100);
    KitSound_SetCreateOption(1);
    KitSound_SetCreateDataType(0);
    for (auto _ : state) {
        const int h = KitSound_LoadFromMemory(ogg.data(), ogg.size());
        benchmark::DoNotOptimize(h);
        KitSound_Delete(h);
    }
    state.counters["audio_s"] = AudioSeconds(static_cast<double>(state.iterations()) * 10.0);
}
BENCHMARK(BM_VorbisDecodeWhole);

// Opening a streamed Vorbis file followed by MiB without a page, and with a
// gap of as many MiB between two of its pages (then sought over): the time
// goes with the bytes, so 32 MiB costs about twice 16 (the decoder's own
// search for the last page once cost the square: four times).
static void BM_VorbisOpenPagelessBytes(benchmark::State& state) {
    KitSound_DeleteAll();
    const std::vector<uint8_t> ogg = SoundWriter_Vorbis(SoundWriter_Sine(44100 * 2, 2, 44100, 330.0, 0.1), 2, 44100);
    const size_t junk = size_t(state.range(0)) << 20;
    std::vector<uint8_t> tailed = ogg;
    tailed.resize(ogg.size() + junk, 0x41);
    std::vector<uint8_t> gapped = ogg;
    gapped.insert(gapped.begin() + long(ogg.size() / 2), junk, 0x41);
    KitSound_SetCreateOption(0);
    KitSound_SetCreateDataType(2);
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        for (const std::vector<uint8_t>* file : {&tailed, &gapped}) {
            const int h = KitSound_LoadFromMemory(file->data(), file->size());
            KitSound_SetPositionTime(1800, h);
            KitSound_Play(h, KITSOUND_PLAY_ONCE, 0);
            Plat_SoundPull(out.data(), 1024);
            benchmark::DoNotOptimize(out.data());
            KitSound_Delete(h);
        }
    }
    state.counters["MiB"] = double(state.range(0));
}
BENCHMARK(BM_VorbisOpenPagelessBytes)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
