/*
 * All benchmarks share one lazily built Corpus: TheCorpus makes the 16 MiB data once, encodes it
 * with the archive's two encoders and with zlib, and keeps one output buffer that every decode
 * writes into. InflateMBps times zlib once per run, and RunDecoder divides each decoder's speed by
 * it, checking the decoded length on every pass and the bytes after the loop. The two path
 * benchmarks pack the same 5,000-member image; one opens members straight from the Archive object,
 * the other writes the image to a temporary folder and opens members through File_Open with full
 * paths.
 */
#include "data/FileHandle.h"
#include "data/archive/Archive.h"
#include "data/archive/ArchiveMount.h"
#include "data/archive/ArchiveCodec.h"
#include "data/archive/ArchiveStream.h"
#include "writer/archive/ArchiveEncoders.h"
#include "writer/archive/ArchivePacker.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// Decoder throughput on 16 MB of game-like data (deflated images, sound-like
// noise, text, record files), against zlib's inflate on the same bytes, and
// member opens by path in a 5,000-member archive.

namespace {

// 16 << 20 is 16,777,216 bytes, the size of the corpus every decoder must reproduce exactly.
constexpr size_t TOTAL = 16u << 20;

// len starts as compressBound's worst case; compress2 overwrites it with the bytes actually
// written, and the resize trims the buffer to that.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in, int level) {
    uLongf len = compressBound(uLong(in.size()));
    std::vector<uint8_t> out(len);
    compress2(out.data(), &len, in.data(), uLong(in.size()), level);
    out.resize(len);
    return out;
}

std::vector<uint8_t> MakeGameData() {
    // A fixed seed makes the corpus, and so every stored ratio, identical from run to run.
    std::mt19937 rng(2024);
    std::vector<uint8_t> all;
    all.reserve(TOTAL);
    static const char* words[] = {"the", "hero", "walks", "into", "a", "dark", "cave", "and", "finds", "gold",
                                  "\\cself[1]", "\\v[20]", "village", "potion", "sword", "\r\n"};
    while (all.size() < TOTAL) {
        // The kind of chunk follows the bytes built so far in 256 KiB blocks: at 300,000 bytes,
        // 300000 / 262144 = 1 and 1 % 4 = 1, so noise is appended. Chunks differ in size, so one
        // started just before a block boundary runs past it.
        switch (all.size() / (256u << 10) % 4) {
        case 0: {  // an image: gradient pixels deflated as PNG would carry them
            std::vector<uint8_t> px(64u << 10);
            // For i = 1030: (1030 % 256) / 4 = 1, plus 1030 / 1024 = 1, plus 0 to 2 of noise.
            // Values peak at 63 + 63 + 2 = 128, so the cast never wraps.
            for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i % 256) / 4 + (i / 1024) + rng() % 3);
            std::vector<uint8_t> z = Deflate(px, 6);
            all.insert(all.end(), z.begin(), z.end());
            break;
        }
        case 1: {  // compressed sound: close to noise
            for (int i = 0; i < (64 << 10); ++i) all.push_back(uint8_t(rng()));
            break;
        }
        case 2: {  // script and message text
            for (int i = 0; i < 12000; ++i) {
                const char* w = words[rng() % 16];
                // Words are copied without their terminating zero and each is followed by a space.
                all.insert(all.end(), w, w + std::char_traits<char>::length(w));
                all.push_back(' ');
            }
            break;
        }
        default: {  // record files: small integers in fixed layouts
            for (int i = 0; i < 16000; ++i) {
                // Each record is 16 bytes in the machine's byte order, so a chunk adds 16000 x 16
                // = 256,000 bytes.
                uint32_t v[4] = {uint32_t(i % 300), uint32_t(rng() % 8), 1000u + uint32_t(i % 7), 0};
                const uint8_t* p = reinterpret_cast<const uint8_t*>(v);
                all.insert(all.end(), p, p + sizeof v);
            }
            break;
        }
        }
    }
    // The last chunk overshoots TOTAL; this cuts the data to exactly 16 MiB.
    all.resize(TOTAL);
    return all;
}

// Members are initialized in declaration order, so data exists before the three encodings are made
// from it, and out is sized to hold a full decode.
struct Corpus {
    std::vector<uint8_t> data = MakeGameData();
    std::vector<uint8_t> lz = Archive_LzEncode(data.data(), data.size());
    std::vector<uint8_t> huffman = Archive_HuffmanEncode(data.data(), data.size());
    std::vector<uint8_t> deflated = Deflate(data, 6);
    std::vector<uint8_t> out = std::vector<uint8_t>(data.size());
};

// A function-local static, built on first call and then shared, so only the first benchmark to run
// pays for building and encoding the corpus.
Corpus& TheCorpus() {
    static Corpus c;
    return c;
}

void Inflate(Corpus& c) {
    uLongf len = uLongf(c.out.size());
    uncompress(c.out.data(), &len, c.deflated.data(), uLong(c.deflated.size()));
}

// Inflate's speed in MB/s, measured once in this run so the ratios compare like with like.
double InflateMBps() {
    // The lambda runs once per process; the first, untimed Inflate warms the output pages and
    // caches before the five timed passes. Example: 5 x 16.78 MB in 0.4 s gives about 210 MB/s.
    static double mbps = [] {
        Corpus& c = TheCorpus();
        Inflate(c);
        auto start = std::chrono::steady_clock::now();
        const int reps = 5;
        for (int i = 0; i < reps; ++i) Inflate(c);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return reps * double(c.data.size()) / secs / 1e6;
    }();
    return mbps;
}

// Times a decoder over the corpus and reports its speed against inflate's.
template <typename Decode>
void RunDecoder(benchmark::State& state, const std::vector<uint8_t>& stored, Decode decode) {
    Corpus& c = TheCorpus();
    // Fetched before start is taken, so the one-time inflate measurement stays out of this
    // decoder's seconds.
    const double inflate = InflateMBps();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A decoder is taken to succeed only when it returns exactly the corpus size; any other
        // value stops the benchmark.
        if (decode(stored.data(), stored.size(), c.out.data(), c.out.size()) != int64_t(c.data.size())) {
            state.SkipWithError("decoding failed");
            return;
        }
    }
    // Every pass writes the same buffer, so the bytes are compared once, after the loop, against
    // the last pass's output.
    if (c.out != c.data) {
        state.SkipWithError("decoded bytes differ from the corpus");
        return;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.data.size()));
    // Stored size over raw size: 8 MB stored for 16 MB of data reports 0.5.
    state.counters["stored_ratio"] = double(stored.size()) / double(c.data.size());
    // The decoder's MB/s divided by inflate's: 400 MB/s against 200 MB/s reports 2, so above 1
    // means faster than zlib.
    state.counters["vs_inflate"] = double(state.iterations()) * double(c.data.size()) / secs / 1e6 / inflate;
}

// 5,000 small raw members in 50 folders.
std::vector<uint8_t> FiveThousandMemberImage() {
    std::vector<PackMember> members;
    // Member i lands in folder i % 50 and holds 64 copies of the byte i: i = 123 gives
    // "Folder23/Member123.dat" filled with 123.
    for (int i = 0; i < 5000; ++i)
        members.push_back({"Folder" + std::to_string(i % 50) + "/Member" + std::to_string(i) + ".dat",
                           std::vector<uint8_t>(64, uint8_t(i))});
    PackOptions o;
    o.compression = PackCompression::Raw;
    std::vector<uint8_t> image;
    Pack_BuildArchive(members, o, image, nullptr);
    return image;
}

}  // namespace

static void BM_Inflate(benchmark::State& state) {
    Corpus& c = TheCorpus();
    for (auto _ : state) Inflate(c);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.data.size()));
    state.counters["stored_ratio"] = double(c.deflated.size()) / double(c.data.size());
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

static void BM_ArchiveLzDecode(benchmark::State& state) {
    RunDecoder(state, TheCorpus().lz, [](const uint8_t* in, size_t len, uint8_t* out, size_t cap) {
        return Archive_LzDecode(in, len, out, cap);
    });
}
BENCHMARK(BM_ArchiveLzDecode)->Unit(benchmark::kMillisecond);

static void BM_ArchiveHuffmanDecode(benchmark::State& state) {
    RunDecoder(state, TheCorpus().huffman, [](const uint8_t* in, size_t len, uint8_t* out, size_t cap) {
        return Archive_HuffmanDecode(in, len, out, cap);
    });
}
BENCHMARK(BM_ArchiveHuffmanDecode)->Unit(benchmark::kMillisecond);

static void BM_ArchiveOpenMemberByPath(benchmark::State& state) {
    // Static, so the image is packed and opened once across every repetition of this benchmark.
    static std::unique_ptr<Archive> archive = Archive::OpenImage(FiveThousandMemberImage(), "", true, nullptr);
    int i = 0;
    for (auto _ : state) {
        // The path differs in case from the packed names (FOLDER, member, .DAT), so the timed open
        // works on such a path; its result is not checked.
        std::string path = "FOLDER" + std::to_string(i % 50) + "/member" + std::to_string(i) + ".DAT";
        benchmark::DoNotOptimize(ArchiveStream::Open(*archive, path, nullptr));
        // A stride of 7 shares no factor with 5,000, so i visits every member before repeating,
        // and i % 50 always names the folder that member was packed in.
        i = (i + 7) % 5000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveOpenMemberByPath);

// The same through the file layer: full path, archive lookup (the last-lookup
// shortcut), member open and close, on a preloaded archive.
static void BM_ArchiveFileOpenByPath(benchmark::State& state) {
    // The setup runs once, on the first call; the archive file, extension, lookup root and preload
    // then persist for every later pass.
    static const std::string folder = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "vorn-archive-bench").string();
        std::filesystem::create_directories(dir);
        Pack_WriteFile(dir + "/Data.vorn", FiveThousandMemberImage(), nullptr);
        Archive_SetExtension("vorn");
        Archive_SetLookupRoot(dir);
        Archive_Preload(dir + "/Data.vorn");
        File_InstallStreamOps(nullptr);
        return dir;
    }();
    int i = 0;
    for (auto _ : state) {
        // The Data segment names the archive written as Data.vorn in the same folder, followed by
        // the member's own path inside it.
        std::string path = folder + "/Data/Folder" + std::to_string(i % 50) + "/Member" + std::to_string(i) + ".dat";
        int h = File_Open(path);
        // A handle of 0 marks a failed open; the loop stops at the first one.
        if (h == 0) {
            state.SkipWithError("member did not open");
            break;
        }
        KitHandle_Close(h);
        i = (i + 7) % 5000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveFileOpenByPath);
