#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "data/TempDir.h"
#include "demo/DemoGame.h"
#include "support/WaveRead.h"

namespace {

constexpr int kRate = 48000;  // the mixer's output


double Rms(const std::vector<float>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) sum += double{s[i]} * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The strength of one frequency over a block (Goertzel), scaled like an amplitude.
double ToneLevel(const std::vector<float>& s, size_t from, size_t count, double hz) {
    const double w = 2 * 3.14159265358979323846 * hz / kRate, c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) {
        const double n = s[i] + c * a - b;
        b = a;
        a = n;
    }
    return std::sqrt(std::max(0.0, a * a + b * b - c * a * b)) * 2 / static_cast<double>(count);
}

}  // namespace

// The demo plays its music on the map, and the choice window's confirm sound
// starts with the frame in which confirm was pressed.
TEST(DemoSoundRun, MusicPlaysAndConfirmSoundsAtThePress) {
    TempDir dir;
    const std::string game = dir.Path() + "/Vorn Village";
    std::string why;
    ASSERT_TRUE(Demo_WriteGame(game, &why)) << why;
    dir.Write("write/Game.ini", "Start=0\r\n");
    // Close the title screen, walk up to the elder, talk, close his greeting,
    // then answer his question with confirm at frame 410 (as the whole-program
    // demo runs do).
    constexpr int kPress = 410;
    dir.Write("input.txt",
              "@5 key Z down\n@7 key Z up\n@40 key Up down\n@100 key Up up\n@110 key Z down\n@112 key Z up\n"
              "@260 key Z down\n@262 key Z up\n@410 key Z down\n@412 key Z up\n");
    const std::string wav = dir / "out.wav";
    const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=470 VORN_SEED=7 VORN_INPUT='" +
                                (dir / "input.txt") + "' VORN_WRITE_DIR='" + (dir / "write") + "' VORN_AUDIO_OUT='" +
                                wav + "' VORN_TRANSCRIPT='" + (dir / "transcript.txt") + "' timeout 120 '" +
                                std::string(VORN_PLAYER_PATH) + "' -f '" + game + "/' > '" + (dir / "out.txt") +
                                "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir / "out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "write/Game_ErrorLog.txt"))
        << TempDir::Read(dir / "write/Game_ErrorLog.txt");
    const std::vector<float> left = Wave_ReadLeft(wav);
    ASSERT_GT(left.size(), static_cast<size_t>(kRate * 7)) << TempDir::Read(dir / "out.txt");

    // The WAVE starts with the mixer, a little before the first frame; the
    // music starts with the map in the first frame, so its onset marks frame 1.
    // Headless, each frame lasts exactly its frame time on the virtual clock:
    // 1/60 s, 800 samples.
    const size_t frame = kRate / 60;
    size_t onset = 0;
    while (onset + frame < left.size() && Rms(left, onset, frame / 8) < 0.002) onset += frame / 8;
    ASSERT_LT(onset, static_cast<size_t>(kRate)) << "no music in the first second";
    // Music throughout: every half second up to the press sounds.
    for (int half = 0; half < 12; ++half)
        EXPECT_GT(Rms(left, onset + static_cast<size_t>(half) * kRate / 2, kRate / 2), 0.01) << half / 2.0 << " s";

    // The confirm tone, in blocks of one frame. The press takes effect in the
    // frame after the 410 shown; its sound is mixed from there on.
    int first = -1;
    for (int f = 300; f < 460 && first < 0; ++f)
        if (ToneLevel(left, onset + static_cast<size_t>(f - 1) * frame, frame, DEMO_SE_CONFIRM_HZ) > 0.05) first = f;
    EXPECT_GE(first, kPress) << "music onset at sample " << onset;
    EXPECT_LE(first, kPress + 2) << "music onset at sample " << onset << " of " << left.size();
}
