#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Surface.h"
#include "platform/PlatTestSupport.h"

// Font files the set-up script installs. Tests reach them by path and skip,
// saying which package is missing, rather than depend on what else is installed.
inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

inline bool FileExists(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

#define REQUIRE_FONT_FILE(path, package)                                                         \
    do {                                                                                         \
        if (!FileExists(path)) GTEST_SKIP() << "font file " << (path) << " missing: install " << (package); \
    } while (0)

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder for one test's files.
inline std::string FontTest_TempDir(const char* name) { return PlatTempDir(name).string(); }

// The bounding box of pixels that differ from `background`; false when none.
struct InkBox {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive-exclusive
};
bool FontTest_Ink(const Surface& s, uint32_t background, InkBox* box);
