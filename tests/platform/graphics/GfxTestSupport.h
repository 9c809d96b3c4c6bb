#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "data/TempDir.h"
#include "platform/BackBuffer.h"
#include "platform/PngWrite.h"
#include "platform/Surface.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"

// Every graphics test starts from a small black back buffer and the default state.
class GfxTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(8, 8); }
    void TearDown() override { Reset(8, 8); }

    static void Reset(int w, int h) {
        KitGraph_DeleteAll();
        KitSoftImage_DeleteAll();
        KitMask_SetEnabled(0);
        KitMask_DeleteScreen();
        KitMask_DeleteAll();
        KitScreen_SetDrawTarget(-2);
        KitDraw_SetBlendMode(0, 255);
        KitDraw_SetBright(255, 255, 255);
        KitDraw_SetSampleMode(0);
        Gfx_SetFileReader(nullptr);
        Plat_ResizeBackBuffer(w, h);
    }

    static Surface Solid(int w, int h, uint32_t argb) { return Surface(w, h, argb); }

};

// A surface as PNG file bytes (RGBA).
inline std::vector<uint8_t> PngBytes(const Surface& s) {
    std::string out;
    Plat_EncodePng(s, out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// A file name in this test program's own temporary folder, removed at exit.
inline std::string TempPath(const std::string& name) {
    static TempDir dir;
    return (std::filesystem::path(dir.Path()) / name).string();
}

// Where frames of a failed comparison go for a person to look at: a folder of
// this run in the system's temporary folder, never the current one.
inline std::filesystem::path FailedFramesDir() {
    return std::filesystem::temp_directory_path() / ("vorn-failed-frames-" + std::to_string(::getpid()));
}

// Compares a frame with its reference, each channel within `tolerance`. On a
// mismatch both are written as PNG beside the test's output for a person to see.
inline ::testing::AssertionResult FrameMatches(const Surface& actual, const Surface& expected, const std::string& name,
                                                int tolerance = 0) {
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << name << ": size differs";
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            uint32_t a = actual.At(x, y), e = expected.At(x, y);
            for (int s = 0; s < 32; s += 8) {
                int d = static_cast<int>((a >> s) & 255) - static_cast<int>((e >> s) & 255);
                if (std::abs(d) > tolerance) {
                    const std::filesystem::path dir = FailedFramesDir();
                    std::filesystem::create_directories(dir);
                    Plat_WritePng(actual, (dir / (name + ".png")).string());
                    Plat_WritePng(expected, (dir / (name + ".expected.png")).string());
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "%s: pixel (%d, %d) is %08X, expected %08X (frames in ",
                                  name.c_str(), x, y, a, e);
                    return ::testing::AssertionFailure() << buf << dir.string() << ")";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}
