#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/midi/SoundFontSize.h"
#include "writer/SoundFontWriter.h"
#include "writer/SoundWriter.h"

// What a game's SoundFont 3 costs to measure before it loads: a 40 MB font
// of four-second Vorbis samples (about 1,100 of them), against reading the
// same file once from the page cache. The measure reads the file once and
// checksums every page: the two MiB/s counters (of the file) show what a
// start pays for it (about 60 ms for the 40 MB in the sanitizer build).
namespace {

std::string g_FontFolder;  // removed at exit

std::string FortyMegabyteFont() {
    static const std::string path = [] {
        char folder[] = "/tmp/vorn-bench-XXXXXX";
        if (!::mkdtemp(folder)) return std::string();
        g_FontFolder = folder;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_FontFolder, ec);
        });
        std::vector<float> pcm(44100 * 4);
        uint32_t x = 1;
        for (float& v : pcm) {
            x = x * 1664525u + 1013904223u;
            v = 0.3f * float(int32_t(x) >> 8) / float(1 << 23);
        }
        const std::vector<uint8_t> stream = SoundWriter_Vorbis(pcm, 1, 44100, {}, 0.0f);
        SoundFontPlan plan;
        plan.vorbisFrames = uint32_t(pcm.size());
        for (size_t total = 0; total < 40'000'000; total += stream.size()) plan.vorbisStreams.push_back(stream);
        const std::string file = g_FontFolder + "/General.sf3";
        return Writer_WriteSoundFont(file, plan) ? file : std::string();
    }();
    return path;
}

void BM_ReadSoundFont3(benchmark::State& state) {
    const std::string path = FortyMegabyteFont();
    std::vector<char> block(1 << 20);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) bytes += n;
        ::close(fd);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadSoundFont3)->Unit(benchmark::kMillisecond);

void BM_MeasureSoundFont3(benchmark::State& state) {
    const std::string path = FortyMegabyteFont();
    int64_t bytes = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(SoundFont_SampleBytes(fd));
        bytes += ::lseek(fd, 0, SEEK_END);
        ::close(fd);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MeasureSoundFont3)->Unit(benchmark::kMillisecond);

}  // namespace
