#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/DemoGame.h"
#include "writer/DataFileSeal.h"
#include "writer/SoundWriter.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A soft plucked note: a sine with its octave, a quick attack and a long decay.
void AddNote(std::vector<float>& stereo, int startFrame, int frames, double hz, double amp, double pan) {
    for (int i = 0; i < frames; ++i) {
        const size_t at = static_cast<size_t>(startFrame + i);
        if (at * 2 + 1 >= stereo.size()) break;
        const double t = static_cast<double>(i) / kRate;
        const double env = std::min(1.0, i / 200.0) * std::exp(-3.0 * t);
        const double v = amp * env * (std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t));
        stereo[at * 2] += static_cast<float>(v * (1.0 - pan));
        stereo[at * 2 + 1] += static_cast<float>(v * pan);
    }
}

// A tone of `ms` milliseconds with a short fade at both ends (mono 16-bit).
std::vector<int16_t> Blip(double hz, int ms, double amp, double glide = 0) {
    const int frames = kRate * ms / 1000;
    std::vector<int16_t> s(static_cast<size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double f = hz + glide * i / frames;
        phase += 2 * kPi * f / kRate;
        const double edge = std::min({1.0, i / 100.0, (frames - i) / 400.0});
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(32767 * amp * edge * std::sin(phase)));
    }
    return s;
}

}  // namespace

std::vector<float> Demo_MusicSamples() {
    // Four bars of a slow village air in C major at 96 beats a minute: a
    // melody over a bass line, looped whole.
    constexpr int beat = kRate * 60 / 96;
    const int melody[] = {3, 7, 10, 7, 8, 7, 3, -2, 0, 3, 7, 5, 3, 0, 3, 3};  // from A4
    const int bass[] = {-21, -16, -19, -14};
    std::vector<float> stereo(static_cast<size_t>(16 * beat) * 2, 0.0f);
    for (int i = 0; i < 16; ++i) AddNote(stereo, i * beat, beat * 2, NoteHz(melody[i]), 0.16, 0.6);
    for (int b = 0; b < 4; ++b) AddNote(stereo, b * 4 * beat, beat * 4, NoteHz(bass[b]), 0.2, 0.4);
    return stereo;
}

bool Demo_WriteSounds(const std::string& folder, std::string* error) {
    const std::filesystem::path root(folder);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {DEMO_MUSIC_FILE, SoundWriter_Vorbis(Demo_MusicSamples(), 2, kRate, {"TITLE=Vorn Village"}, 0.2f)},
        // The confirm sound stands apart from the music: high and bright.
        {DEMO_SE_CONFIRM_FILE, SoundWriter_Wave(Blip(DEMO_SE_CONFIRM_HZ, 120, 0.6), 1, kRate)},
        {DEMO_SE_CURSOR_FILE, SoundWriter_Wave(Blip(1500, 35, 0.4), 1, kRate)},
        {DEMO_SE_CANCEL_FILE, SoundWriter_Wave(Blip(700, 90, 0.5, -300), 1, kRate)},
        {DEMO_GARDEN_MOVIE_FILE,
         MovieWriter_Theora(64, 48, 3, 1, 1, [](int frame) { return DEMO_GARDEN_COLOURS[frame % 3]; })},
    };
    for (const auto& [relative, bytes] : files) {
        const std::string path = (root / relative).string();
        if (bytes.empty() || !Writer_WriteFile(path, bytes)) {
            if (error) *error = path;
            return false;
        }
    }
    return true;
}
